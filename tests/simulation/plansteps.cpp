// The reading plan's steps: creation, reading, correction, locking, settlement, late
// fees and submission, each driven through its screen and followed in the simulation's
// own tariff model.

#include "tests/simulation/simulationprivate.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/billformula.h"
#include "runtime/billing/plantables.h"
#include "runtime/dateentry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>

namespace simulation {

using testsupport::rows;
using testsupport::scalar;

void Simulation::Private::chooseGroups(QWidget *page, const QStringList &planGroups)
{
    auto *all = control<QListWidget>(page, "ListBox_AA");
    if (planGroups.size() == all->count()) {
        click(page, "Bt_AA");
    } else {
        for (const QString &group : planGroups) {
            const QList<QListWidgetItem *> found = all->findItems(group, Qt::MatchExactly);
            if (found.isEmpty())
                throw Failure(QStringLiteral("抄表计划 does not offer the group %1").arg(group));
            all->setCurrentItem(found.first());
            found.first()->setSelected(true);
            click(page, "Bt_AB");
        }
    }
}

bool Simulation::Private::createPlan(const QString &name, int startMonth, int endMonth,
                                     const QStringList &planGroups, int cutAt, bool race)
{
    QPointer<QWidget> page = open(u"csgl/readplan.so"_qs);
    const auto month = [](int m) { return u"%1"_qs.arg(m, 2, 10, QLatin1Char('0')); };
    control<QComboBox>(page, "CmbBox_AA")->setCurrentText(month(startMonth));
    control<QComboBox>(page, "CmbBox_AB")->setCurrentText(month(endMonth));
    chooseGroups(page, planGroups);
    note(QStringLiteral("抄表计划: create %1 of %2").arg(name, planGroups.join(u',')));
    const qsizetype shown = dialogs.messages().size();
    press(page, "Bt_AD", cutAt, race ? std::function<void()>([&] {
        racePlan(name, startMonth, endMonth, planGroups);
    }) : std::function<void()>());
    close(page);
    // All or nothing: a creation cut off leaves no plan row (its tables, if any, are
    // cleared by the next creation).
    if (scalar(checker(), u"select count(*) from J_抄表计划 where 计划名称="_qs + quoted(name))
        != u"1"_qs) {
        if (cutAt > 0)
            return false;
        throw Failure(QStringLiteral("plan %1 was not made: %2").arg(name, dialogs.lastMessage()));
    }
    PlanState plan;
    plan.name = name;
    plan.groups = planGroups;
    plan.months = model::planMonths(startMonth, endMonth);
    // Every account in service in the groups is billed, no other: not a suspended or
    // closed one, nor one that another plan still bills.
    // Nor one whose suspension or closure has charged its water up to the survey: the
    // operator is told which were left out.
    QSet<QString> leftOut;
    for (Meter &m : meters) {
        if (m.state != kNormal || !planGroups.contains(m.group))
            continue;
        const WorkOrder *order = orderOn(m);
        const bool surveyedOut = order && order->chargesWater() && order->stage != u"勘查"_qs;
        if (holder(m.number) || surveyedOut)
            leftOut << m.number;
        else
            plan.bills.insert(m.number, model::planned(m.account(), plan.months, tariff));
    }
    // The message names the first ten it left out and counts the rest.
    constexpr qsizetype kNamed = 10;
    QSet<QString> named;
    qsizetype unnamed = 0;
    const QList<testsupport::ShownMessage> &messages = dialogs.messages();
    static const QRegularExpression meterNamed(QStringLiteral("水表\\[([^\\]]+)\\]"));
    static const QRegularExpression restCounted(QStringLiteral("另有(\\d+)块水表没有列出"));
    for (qsizetype i = shown; i < messages.size(); ++i) {
        if (!messages[i].text.contains(u"没有放进新的抄表计划"_qs))
            continue;
        for (const QRegularExpressionMatch &match : meterNamed.globalMatch(messages[i].text))
            named << match.captured(1);
        unnamed = restCounted.match(messages[i].text).captured(1).toLongLong();
    }
    if (!leftOut.contains(named) || named.size() + unnamed != leftOut.size()
        || named.size() != std::min(leftOut.size(), kNamed))
        throw Failure(QStringLiteral("plan %1 says it left out %2%3, the simulation expects %4")
                          .arg(name, QStringList(named.begin(), named.end()).join(u' '),
                               unnamed ? u" and %1 more"_qs.arg(unnamed) : QString(),
                               QStringList(leftOut.begin(), leftOut.end()).join(u' ')));
    plans << plan;
    return true;
}

bool Simulation::Private::mustRead(const PlanState &plan, const QString &meter) const
{
    return !settings.kinds.unreadMeters
           || (plan.bills.value(meter).extra != 0 && !settings.kinds.unreadWithExtraVolume);
}

void Simulation::Private::readGroup(PlanState &plan, const QString &group, bool closing)
{
    if (plan.locked.contains(group))
        return;
    QPointer<QWidget> page = open(u"csgl/volentry.so"_qs);
    control<QComboBox>(page, "CmbBox_AA")->setCurrentText(plan.name);
    control<QComboBox>(page, "CmbBox_AB")->setCurrentText(group);
    click(page, "Bt_AA");
    QStringList read;
    for (auto it = plan.bills.begin(); it != plan.bills.end(); ++it) {
        const QString &number = it.key();
        model::Bill &bill = it.value();
        if (bill.group != group || plan.entered.contains(number))
            continue;
        if (!(closing && mustRead(plan, number))
            && !random.chance(settings.kinds.unreadMeters ? 70 : 85))
            continue;
        const Meter *m = meterNumbered(number);
        if (!m)
            throw Failure(QStringLiteral("plan %1 bills %2, which no account has").arg(plan.name, number));
        const int row = rowOf(page, "SGrid_A", number, 1);
        if (row < 0)
            throw Failure(QStringLiteral("meter %1 is not listed for reading").arg(number));
        // A turn-over is confirmed with 是 (the answer every question gets).
        const qsizetype shown = dialogs.messages().size();
        typeReading(page, "SGrid_A", row, m->physical);
        plan.entered.insert(number);
        const bool billed = !bill.paid.isEmpty();
        if (refused(shown, u"该用户本期已经出账单,示数只能在[修改底数]中修改后重新出票！"_qs) != billed)
            throw Failure(QStringLiteral("the reading of %1 was %2")
                              .arg(number, billed ? u"taken over a bill made by a correction"_qs
                                                  : u"refused: "_qs + dialogs.lastMessage()));
        if (billed) {
            // Billed by a correction already: the reading stays what the correction wrote.
            read << u"%1=%2 refused"_qs.arg(number).arg(m->physical);
            continue;
        }
        model::enterReading(bill, m->physical, tariff);
        read << u"%1=%2"_qs.arg(number).arg(m->physical);
    }
    close(page);
    if (!read.isEmpty())
        note(QStringLiteral("水量录入 %1 %2: %3").arg(plan.name, group, read.join(u' ')));
}

void Simulation::Private::readMasters(PlanState &plan)
{
    QPointer<QWidget> page = open(u"csgl/volentry.so"_qs);
    control<QTabWidget>(page, "PageControl")->setCurrentWidget(control<QWidget>(page, "Sheet_B"));
    testsupport::processEvents();
    control<QComboBox>(page, "CmbBox_BA")->setCurrentText(plan.name);
    click(page, "Bt_BA");
    QStringList read;
    const QString table = quotedName(u"CB_"_qs + plan.name + u"_C"_qs);
    for (const QString &line :
         rows(checker(), u"select 总表别名,上期示数 from %1 where 本期示数=0"_qs.arg(table))) {
        const QString alias = line.section(u'|', 0, 0);
        const int row = rowOf(page, "SGrid_B", alias, 2);
        if (row < 0)
            throw Failure(QStringLiteral("master meter %1 is not listed").arg(alias));
        const qint64 value = line.section(u'|', 1).toLongLong() + random.between(200, 900);
        typeReading(page, "SGrid_B", row, value);
        read << u"%1=%2"_qs.arg(alias).arg(value);
    }
    close(page);
    if (!read.isEmpty())
        note(QStringLiteral("水量录入 %1 masters: %2").arg(plan.name, read.join(u' ')));
}

void Simulation::Private::lockGroup(PlanState &plan, const QString &group)
{
    if (plan.locked.contains(group))
        return;
    for (auto it = plan.bills.cbegin(); it != plan.bills.cend(); ++it) {
        if (it->group == group && !plan.entered.contains(it.key()) && it->paid.isEmpty()
            && mustRead(plan, it.key()))
            return;
    }
    QPointer<QWidget> page = open(u"csgl/volentry.so"_qs);
    control<QComboBox>(page, "CmbBox_AA")->setCurrentText(plan.name);
    control<QComboBox>(page, "CmbBox_AB")->setCurrentText(group);
    click(page, "Bt_AC");
    close(page);
    plan.locked.insert(group);
    note(QStringLiteral("水量录入 %1: lock %2").arg(plan.name, group));
}

void Simulation::Private::correct(PlanState &plan, const QString &meter, qint64 value)
{
    QPointer<QWidget> page = open(u"cwgl/baseedit.so"_qs);
    control<QComboBox>(page, "CmbBox_B")->setCurrentIndex(0);
    control<QComboBox>(page, "CmbBox_C")->setCurrentText(plan.name);
    click(page, "Bt_C");
    const int row = rowOf(page, "SGrid_A", meter, 2);
    if (row < 0)
        throw Failure(QStringLiteral("meter %1 is not listed for correction").arg(meter));
    clickRow(page, "SGrid_A", row);
    control<QRadioButton>(page, "RadBox_B")->setChecked(true);
    control(page, "Edit_F")->setText(QString::number(value));
    const qsizetype shown = dialogs.messages().size();
    click(page, "Bt_B");
    close(page);
    note(QStringLiteral("修改底数 %1 %2: 本期 %3").arg(plan.name, meter).arg(value));
    // The new bill as the tariff makes it; a total below 0 is refused and nothing changes.
    model::Bill bill = plan.bills.value(meter);
    model::correctReading(bill, value);
    Meter *m = meterNumbered(meter);
    Decimal balance = m->balance;
    const bool billable = model::billFormula(bill, balance);
    const QString expected = billable ? u"底数修改成功，该户可以重新出票！"_qs
                                      : billing::negativeBillMessage();
    if (!refused(shown, expected))
        throw Failure(QStringLiteral("the correction of %1 to %2 said %3, the tariff gives a total "
                                     "of %4")
                          .arg(meter)
                          .arg(value)
                          .arg(dialogs.lastMessage(), model::billTotal(bill).toString()));
    if (!billable)
        return;
    plan.bills.insert(meter, bill);
    m->balance = balance;
}

// A reading taken again, lower than the register (a misread, or a reading phoned in
// before the reader came): it never turns the register over.
void Simulation::Private::correctReading(PlanState &plan)
{
    const QString thisYear = YearTableName(clock.date());
    const QList<Receipt> journal = receipts();
    QList<std::pair<QString, qint64>> candidates; // meter, the register
    for (auto it = plan.bills.cbegin(); it != plan.bills.cend(); ++it) {
        const Meter *m = meterNumbered(it.key());
        if (!m || m->physical < it->previous)
            continue;
        if (!plan.locked.contains(it->group) && !settings.kinds.correctBeforeLock)
            continue;
        if (!settings.kinds.correctAcrossYearEnd) {
            bool earlier = false;
            for (const Receipt &r : journal) {
                earlier |= r.chargeType == plan.name && r.remark == it.key() && r.kind == u"已收"_qs
                           && r.journal.compare(thisYear, Qt::CaseInsensitive) != 0;
            }
            if (earlier)
                continue;
        }
        candidates.append({it.key(), m->physical});
    }
    if (candidates.isEmpty())
        return;
    const auto [meter, physical] = random.pick(candidates);
    const qint64 previous = plan.bills.value(meter).previous;
    correct(plan, meter, previous + random.between(0, int(physical - previous)));
}

bool Simulation::Private::settle(PlanState &plan, int cutAt)
{
    QStringList due; // the rows it bills: a locked group's rows not billed yet
    for (auto it = plan.bills.cbegin(); it != plan.bills.cend(); ++it) {
        if (plan.locked.contains(it->group) && it->paid.isEmpty())
            due << quoted(it.key());
    }
    QPointer<QWidget> page = open(u"cwgl/billsettle.so"_qs);
    control<QComboBox>(page, "CmbBox_A")->setCurrentText(plan.name);
    press(page, "Bt_A", cutAt);
    close(page);
    note(QStringLiteral("水费结算 %1: %2").arg(plan.name, dialogs.lastMessage().left(60)));
    if (!due.isEmpty()) {
        // All or nothing.
        const int billed = scalar(checker(), u"select count(*) from %1 where 收费与否 is not null "
                                             "and 水表编号 in (%2)"_qs
                                                 .arg(billTable(plan.name), due.join(u',')))
                               .toInt();
        if (billed == 0 && cutAt > 0)
            return false;
        if (billed != due.size())
            throw Failure(QStringLiteral("the settlement of plan %1 billed %2 of the %3 rows due")
                              .arg(plan.name)
                              .arg(billed)
                              .arg(due.size()));
    }
    // Every row of a locked group not billed yet gets its bill; a total below 0 gets
    // none and counts as settled.
    for (auto it = plan.bills.begin(); it != plan.bills.end(); ++it) {
        model::Bill &bill = it.value();
        if (!plan.locked.contains(bill.group) || !bill.paid.isEmpty())
            continue;
        Meter *m = account(bill.customer, it.key());
        Decimal balance = m->balance;
        if (model::billFormula(bill, balance)) {
            m->balance = balance;
        } else {
            bill.total = model::billTotal(bill);
            bill.paid = u"不出票"_qs;
        }
    }
    return true;
}

void Simulation::Private::lateFee()
{
    QList<std::pair<PlanState *, QString>> bills; // plan, meter
    for (PlanState &plan : plans) {
        for (auto it = plan.bills.cbegin(); it != plan.bills.cend(); ++it) {
            if (it->open == u"未收"_qs)
                bills.append({&plan, it.key()});
        }
    }
    if (bills.isEmpty())
        return;
    const auto [plan, meter] = random.pick(bills);
    const QString customer = plan->bills.value(meter).customer;
    QPointer<QWidget> page = open(u"cwgl/latefeeset.so"_qs);
    const bool whole = random.chance(20);
    const bool on = !(plan->bills.value(meter).lateFeeOn && random.chance(50));
    QDate start;
    if (!on) {
        control<QComboBox>(page, whole ? "CmbBox_BA" : "CmbBox_BB")->setCurrentText(plan->name);
        if (!whole)
            control(page, "Edit_BB")->setText(customer);
        click(page, whole ? "Bt_BA" : "Bt_BB");
        note(QStringLiteral("设置滞纳金: off %1 %2").arg(plan->name, whole ? u"all"_qs : customer));
    } else {
        start = clock.date().addDays(-random.between(3, 120));
        control<QComboBox>(page, whole ? "CmbBox_AA" : "CmbBox_AB")->setCurrentText(plan->name);
        control(page, whole ? "DtEdit_AA" : "DtEdit_AB")->setText(shortDate(start));
        if (!whole)
            control(page, "Edit_AB")->setText(customer);
        click(page, whole ? "Bt_AA" : "Bt_AB");
        note(QStringLiteral("设置滞纳金: on %1 %2 from %3")
                 .arg(plan->name, whole ? u"all"_qs : customer, shortDate(start)));
    }
    close(page);
    for (auto it = plan->bills.begin(); it != plan->bills.end(); ++it) {
        model::Bill &bill = it.value();
        if (bill.open != u"未收"_qs || (!whole && bill.customer != customer))
            continue;
        const Decimal before = bill.openRemainder;
        if (on)
            model::lateFeeOn(bill, start, clock.date());
        else
            model::lateFeeOff(bill);
        // A submitted plan carried the old remainder into the account already: the
        // change follows it there.
        if (plan->submitted)
            account(bill.customer, it.key())->carried += bill.openRemainder - before;
    }
}

bool Simulation::Private::submit(PlanState &plan, int cutAt)
{
    QPointer<QWidget> page = open(u"csgl/readplan.so"_qs);
    control<QTabWidget>(page, "PageControl")->setCurrentWidget(control<QWidget>(page, "Sheet_C"));
    testsupport::processEvents();
    const int row = rowOf(page, "SGrid_B", plan.name, 1);
    if (row < 0)
        throw Failure(QStringLiteral("plan %1 is not listed for submission").arg(plan.name));
    clickRow(page, "SGrid_B", row);
    press(page, "Bt_CA", cutAt);
    close(page);
    note(QStringLiteral("抄表计划: submit %1: %2").arg(plan.name, dialogs.lastMessage().left(60)));
    // All or nothing: a submission cut off leaves the plan and every account as they were.
    if (planNames(u"录入示数"_qs).contains(plan.name))
        return false;
    plan.submitted = true;
    // The roll-forward: a bill not below 0 carries its reading (a meter nobody read keeps
    // its last one), its remainder (the open bill's, where a late fee lives, with any
    // change made to the account's arrears since the plan took them) and clears the
    // extra volume it charged. A row the plan never billed keeps the account's arrears
    // and extra volume; one neither read nor billed is left alone.
    for (auto it = plan.bills.cbegin(); it != plan.bills.cend(); ++it) {
        const model::Bill &bill = *it;
        if (bill.total < Decimal())
            continue;
        const bool unbilled = bill.paid.isEmpty() && bill.open.isEmpty();
        const bool unread = !bill.read && bill.previous != 0;
        if (unread && unbilled)
            continue;
        Meter *m = account(bill.customer, it.key());
        if (!unread)
            m->rolled = bill.read ? bill.current : 0;
        if (unbilled)
            continue;
        m->carried = (bill.open == u"未收"_qs ? bill.openRemainder : bill.remainder) + m->carried
                     - bill.carriedIn;
        if (bill.extraCharged() && m->extra == bill.extra)
            m->extra = 0;
    }
    return true;
}

// The month ends for a plan: every group read (or left unread), its masters read,
// locked and settled, and the plan submitted.
void Simulation::Private::closeMonth(PlanState &plan)
{
    const QString name = plan.name;
    for (const QString &group : plan.groups) {
        step([&] { readGroup(*planNamed(name), group, true); });
        step([&] { lockGroup(*planNamed(name), group); });
    }
    step([&] { readMasters(*planNamed(name)); });
    step([&] {
        if (!settle(*planNamed(name), cutAt(4)))
            settle(*planNamed(name));
    });
    // A deletion asked for once the bills are made out: refused. A plan that none of
    // them left is deleted, made again and closed anew.
    if (settings.kinds.deleteCollectedPlan && random.chance(30))
        deleteCollected(name);
    else if (settings.kinds.planDeletion && random.chance(15))
        step([&] { deletePlan(planNamed(name)); });
    if (!planNamed(name)) {
        step([&] { createPending(); });
        closeMonth(plans.last());
        return;
    }
    // Corrections after the lock, of bills open and collected, before the submission.
    for (int s = random.between(0, 3); s > 0; --s) {
        step([&] { correctReading(*planNamed(name)); });
        step([&] { collect(random.chance(50) ? kCashierA : kCashierB); });
    }
    step([&] {
        if (!submit(*planNamed(name), cutAt(4)))
            submit(*planNamed(name));
    });
    if (!planNamed(name)->submitted)
        throw Failure(QStringLiteral("plan %1 could not be submitted: %2")
                          .arg(name, dialogs.lastMessage()));
}

// Between a submission and the next plan: the counters go on, work orders are done.
void Simulation::Private::betweenPlans()
{
    setClock(clock.addSecs(random.between(3600, 12 * 3600)));
    retryWaiting();
    for (int s = random.between(2, 5); s > 0; --s) {
        setClock(clock.addSecs(random.between(3600, 36 * 3600)));
        const int roll = random.between(1, 100);
        step([&] {
            if (s == 1 && settings.kinds.masterClosure && random.chance(25))
                closeMaster();
            else if (roll <= 20)
                workOrder();
            else if (roll <= 30)
                planLife();
            else if (roll <= 55)
                collect(random.chance(50) ? kCashierA : kCashierB);
            else if (roll <= 75)
                post(random.chance(50) ? kCashierA : kCashierB);
            else if (roll <= 85)
                changeHolder();
            else if (settings.kinds.lateFees)
                lateFee();
        });
    }
}

void Simulation::Private::randomStep()
{
    const int roll = random.between(1, 145);
    const QList<PlanState *> open = openPlans();
    if (roll <= 45 && open.isEmpty())
        return;
    PlanState *plan = roll <= 45 ? random.pick(open) : nullptr;
    const QString group = plan ? random.pick(plan->groups) : QString();
    if (roll <= 18)
        readGroup(*plan, group, false);
    else if (roll <= 26)
        lockGroup(*plan, group);
    else if (roll <= 34)
        correctReading(*plan);
    else if (roll <= 39)
        settle(*plan, cutAt(4));
    else if (roll <= 45) {
        if (settings.kinds.lateFees)
            lateFee();
    } else if (roll <= 60)
        collect(kCashierA);
    else if (roll <= 75)
        collect(kCashierB);
    else if (roll <= 83)
        post(random.chance(50) ? kCashierA : kCashierB);
    else if (roll <= 88)
        reverseDeposit();
    else if (roll <= 92)
        prepaidReceipts();
    else if (roll <= 95) {
        if (!open.isEmpty())
            readMasters(*random.pick(open));
    } else if (roll <= 97)
        changeHolder();
    else if (roll <= 130)
        workOrder();
    else
        planLife();
}

} // namespace simulation
