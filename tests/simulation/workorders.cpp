// The work orders: sewage adjustment, suspension, resumption, closure, meter swap and
// installation, each stage (application, survey, payment, construction, archive) a step
// of its own, any number of plan steps between them, and followed in the simulation's
// own books.

#include "tests/simulation/simulationprivate.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"
#include "runtime/dateentry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace simulation {

using testsupport::rows;
using testsupport::scalar;

namespace {

struct OrderKindText
{
    const char16_t *library, *table, *title, *meterColumn;
};

const OrderKindText &kindText(WorkOrder::Kind kind)
{
    static const OrderKindText texts[] = {
        {u"ywgl/sewagemgr.so", u"F_排污营业", u"用户排污", u"水表编号"},
        {u"ywgl/suspendmgr.so", u"F_暂停营业", u"用户暂停", u"水表编号"},
        {u"ywgl/closuremgr.so", u"F_销户营业", u"用户销户", u"水表编号"},
        {u"ywgl/resumesvc.so", u"F_暂停恢复", u"暂停恢复", u"水表编号"},
        {u"ywgl/faultdesk.so", u"F_故障营业", u"故障换表", u"坏表编号"},
        {u"ywgl/newhookup.so", u"F_报装申请", u"用户新装", u"水表编号"},
    };
    return texts[int(kind)];
}

} // namespace

QString WorkOrder::title() const
{
    return QString::fromUtf16(kindText(kind).title);
}

QString WorkOrder::table() const
{
    return QString::fromUtf16(kindText(kind).table);
}

bool WorkOrder::chargesWater() const
{
    return kind == Kind::Suspension || kind == Kind::Closure;
}

Meter *Simulation::Private::pickMeter(const std::function<bool(const Meter &)> &eligible)
{
    QList<Meter *> candidates;
    for (Meter &m : meters) {
        if (!orderOn(m) && eligible(m))
            candidates << &m;
    }
    return candidates.isEmpty() ? nullptr : random.pick(candidates);
}

WorkOrder *Simulation::Private::orderOn(const Meter &m)
{
    for (WorkOrder &order : orders) {
        if (!order.abandoned && order.customer == m.customer && order.meter == m.number)
            return &order;
    }
    return nullptr;
}

bool Simulation::Private::abandonedOn(const Meter &m, WorkOrder::Kind kind) const
{
    for (const WorkOrder &order : orders) {
        if (order.abandoned && order.kind == kind && order.customer == m.customer
            && order.meter == m.number)
            return true;
    }
    return false;
}

Meter *Simulation::Private::accountOf(const WorkOrder &order)
{
    return account(order.customer, order.meter);
}

QString Simulation::Private::stageOf(const WorkOrder &order)
{
    return scalar(checker(), u"select 传票状态 from %1 where 传票ID=%2"_qs.arg(order.table(),
                                                                            quoted(order.id)));
}

// A work order of a kind switched on, at whatever moment the step comes: an order
// already under way goes one stage further, or a new one is applied for.
void Simulation::Private::workOrder()
{
    QList<qsizetype> underWay, belowReading;
    for (qsizetype i = 0; i < orders.size(); ++i) {
        if (orders[i].abandoned)
            continue;
        underWay << i;
        // A survey while the register stands below the account's reading (see Kinds).
        const Meter *m = orders[i].stage == u"勘查"_qs ? accountOf(orders[i]) : nullptr;
        if (m && m->physical < m->rolled)
            belowReading << i;
    }
    if (!underWay.isEmpty() && random.chance(60)) {
        const bool below = settings.kinds.surveyBelowAccountReading && !belowReading.isEmpty()
                           && random.chance(50);
        advanceOrder(random.pick(below ? belowReading : underWay));
        return;
    }
    QList<std::function<void()>> kinds;
    using Kind = WorkOrder::Kind;
    if (settings.kinds.sewage && (openPlans().isEmpty() || settings.kinds.sewageInPlan))
        kinds << [this] { applyFor(Kind::Sewage); };
    if (settings.kinds.suspension) {
        kinds << [this] { applyFor(Kind::Suspension); } << [this] { applyFor(Kind::Resumption); };
        // A suspended customer comes back sooner or later.
        for (const Meter &m : std::as_const(meters)) {
            if (m.state == kSuspended)
                kinds << [this] { applyFor(Kind::Resumption); }
                      << [this] { applyFor(Kind::Resumption); };
        }
    }
    if (settings.kinds.closure)
        kinds << [this] { applyFor(Kind::Closure); };
    if (settings.kinds.reprint)
        kinds << [this] { reprint(); };
    if (settings.kinds.meterSwap)
        kinds << [this] { applyFor(Kind::Swap); } << [this] { applyFor(Kind::Swap); };
    if (settings.kinds.newInstallation)
        kinds << [this] { applyFor(Kind::Installation); };
    if (!kinds.isEmpty())
        kinds.at(random.between(0, int(kinds.size()) - 1))();
}

// Between plans: every order that waited for a plan's submission is tried again.
void Simulation::Private::retryWaiting()
{
    QStringList ids;
    for (const WorkOrder &order : std::as_const(orders)) {
        if (order.waited && !order.abandoned)
            ids << order.table() + order.id;
    }
    for (const QString &id : std::as_const(ids)) {
        for (qsizetype i = 0; i < orders.size(); ++i) {
            if (orders[i].table() + orders[i].id == id && !orders[i].abandoned) {
                step([&] { advanceOrder(i); });
                break;
            }
        }
    }
}

// --- application ----------------------------------------------------------------------

void Simulation::Private::applyFor(WorkOrder::Kind kind)
{
    using Kind = WorkOrder::Kind;
    if (kind == Kind::Installation) {
        applyForInstallation();
        return;
    }
    const QStringList openBills = rows(checker(), u"select distinct 水表编号 from K_欠费用户 "
                                                  "where 收费与否='未收'"_qs);
    const auto eligible = [&](const Meter &m) {
        if (abandonedOn(m, kind))
            return false;
        switch (kind) {
        case Kind::Sewage:
            return m.state == kNormal && !m.frozen;
        case Kind::Suspension:
            return m.state == kNormal && !m.frozen;
        case Kind::Closure:
            return m.state != kClosed && !m.frozen;
        case Kind::Resumption:
            return m.state == kSuspended;
        case Kind::Swap:
            return (m.state == kNormal || (m.state == kSuspended && settings.kinds.swapSuspended))
                   && !m.frozen && !stock.isEmpty()
                   && (settings.kinds.swapWithOpenBills || !openBills.contains(m.number));
        case Kind::Installation:
            break;
        }
        return false;
    };
    // A register that turned over since the account's reading is surveyed below it: such
    // meters are picked first half the time.
    Meter *picked = nullptr;
    if (settings.kinds.surveyBelowAccountReading && random.chance(50))
        picked = pickMeter([&](const Meter &m) { return m.physical < m.rolled && eligible(m); });
    if (!picked)
        picked = pickMeter(eligible);
    if (!picked)
        return;
    Meter &m = *picked;
    WorkOrder order;
    order.kind = kind;
    order.customer = m.customer;
    order.meter = m.number;
    const OrderKindText &text = kindText(kind);
    const QString before = scalar(checker(), u"select ifnull(max(传票ID),0) from "_qs + order.table());
    QPointer<QWidget> page = open(QString::fromUtf16(text.library));
    showIn(page, "Sheet_A");
    control<QComboBox>(page, "CmbBox_AA")->setCurrentText(u"用户编号"_qs);
    control(page, "Edit_AA")->setText(m.customer);
    click(page, "Bt_AA");
    const int found = rowOf(page, "SGrid_A", m.number, 5);
    if (found < 0)
        throw Failure(QStringLiteral("%1 does not find meter %2").arg(order.title(), m.number));
    clickRow(page, "SGrid_A", found);
    control(page, "Edit_AG")->setText(kind == Kind::Swap ? u"表芯卡死"_qs
                                      : kind == Kind::Sewage ? u"管道冲洗"_qs
                                                             : u"外出"_qs);
    click(page, "Bt_AB");
    close(page);
    order.id = newOrder(order.table(), m, QString::fromUtf16(text.meterColumn));
    if (order.id.toLongLong() <= before.toLongLong())
        throw Failure(QStringLiteral("no %1 order for %2: %3")
                          .arg(order.title(), m.number, dialogs.lastMessage()));
    order.stage = u"勘查"_qs;
    order.applied = m.rolled;
    order.category = m.category;
    note(QStringLiteral("%1 %2: apply, order %3 at reading %4")
             .arg(order.title(), m.number, order.id)
             .arg(m.rolled));
    orders << order;
}

// --- the next stage -------------------------------------------------------------------

void Simulation::Private::advanceOrder(qsizetype at)
{
    WorkOrder &order = orders[at];
    using Kind = WorkOrder::Kind;
    if (order.kind == Kind::Installation) {
        advanceInstallation(at);
        return;
    }
    const QString stage = order.stage;
    if (stage == u"勘查"_qs)
        surveyOrder(order);
    else if (stage == u"缴费"_qs)
        payOrder(order);
    else if (stage == u"施工"_qs)
        constructOrder(order);
    else
        archiveOrder(at);
}

void Simulation::Private::surveyOrder(WorkOrder &order)
{
    using Kind = WorkOrder::Kind;
    Meter *m = accountOf(order);
    if (!m)
        throw Failure(QStringLiteral("order %1 names no account").arg(order.id));
    // A register that turned over since the account's reading waits unless surveys may
    // count across the top (see Kinds). A discharge needs room below the top, and its
    // end must count from the account's reading as the water that went through.
    if (m->physical < m->rolled && !settings.kinds.surveyBelowAccountReading)
        return;
    const qint64 since = model::advance(m->rolled, m->physical, m->largest);
    if (order.kind == Kind::Sewage
        && (m->physical + 30 > m->largest
            || model::surveyAdvance(m->rolled, m->physical + 30, m->largest) != since + 30))
        return;
    // A register that turned over since the application reads below the base the order
    // took then: left out (see Kinds).
    if (order.kind != Kind::Resumption && m->physical < order.applied
        && !settings.kinds.surveyAcrossTurnover) {
        note(QStringLiteral("%1 %2: order %3 left unsurveyed, the register turned over since "
                            "the application at %4")
                 .arg(order.title(), order.meter, order.id)
                 .arg(order.applied));
        order.abandoned = true;
        return;
    }
    if (order.kind == Kind::Swap && m->rolled != order.applied
        && !settings.kinds.swapAcrossSubmission) {
        // The account's reading moved since the application: left out (see Kinds).
        note(QStringLiteral("故障换表 %1: order %2 left unsurveyed, the account's reading moved "
                            "from %3 to %4")
                 .arg(order.meter, order.id)
                 .arg(order.applied)
                 .arg(m->rolled));
        order.abandoned = true;
        return;
    }
    order.counted = m->rolled;
    if (order.kind == Kind::Sewage) {
        // The discharge: from a reading on the way from the account's to the register now
        // (across the top when the register turned over since), to the register after it.
        order.start = model::readingAfter(m->rolled, random.between(0, int(since)), m->largest);
        const int discharge = random.between(5, 30);
        m->physical += discharge;
        m->flow += discharge;
        order.end = m->physical;
        order.charged = random.chance(25);
    } else {
        order.survey = m->physical;
    }
    // A suspension or closure charges the water up to the survey: not while a plan still
    // to be submitted bills the meter, which would charge the same water. A reading
    // below the account's counts only as a turn-over the register can have made.
    const PlanState *plan = holder(order.meter);
    const bool planWaits = order.chargesWater() && plan;
    const bool countable =
        order.kind == Kind::Resumption
        || (order.kind == Kind::Sewage
                ? model::surveyAdvance(order.counted, order.start, m->largest)
                      && model::surveyAdvance(order.start, order.end, m->largest)
                : model::surveyAdvance(order.counted, order.survey, m->largest).has_value());
    if (settings.kinds.surveyBelowAccountReading && order.kind != Kind::Resumption && !planWaits
        && random.chance(25))
        misreadSurvey(order, *m);
    const qsizetype shown =
        typeSurvey(order, order.kind == Kind::Sewage ? order.start : order.survey);
    const QString stage = stageOf(order);
    const bool done = stage != u"勘查"_qs;
    if (order.kind == Kind::Sewage) {
        note(QStringLiteral("用户排污 %1: survey, discharge %2 to %3 over the account's %4%5%6")
                 .arg(order.meter)
                 .arg(order.start)
                 .arg(order.end)
                 .arg(m->rolled)
                 .arg(order.charged ? u" charged"_qs : QString())
                 .arg(done ? QString() : u", refused"_qs));
    } else {
        note(QStringLiteral("%1 %2: survey at %3 over the account's %4%5")
                 .arg(order.title(), order.meter)
                 .arg(order.survey)
                 .arg(m->rolled)
                 .arg(done ? QString() : u", refused"_qs));
    }
    if (done && (planWaits || !countable))
        throw Failure(QStringLiteral("the survey of %1 order %2 at reading %3 over the account's "
                                     "%4 was taken %5")
                          .arg(order.title(), order.id)
                          .arg(order.kind == Kind::Sewage ? order.start : order.survey)
                          .arg(m->rolled)
                          .arg(planWaits ? u"while plan %1 bills the meter"_qs.arg(plan->name)
                                         : u"though it is no turn-over of the register"_qs));
    if (!done && !planWaits && countable)
        throw Failure(QStringLiteral("the survey of %1 order %2 at reading %3 (the account's %4, "
                                     "the application's %5) was refused: %6")
                          .arg(order.title(), order.id)
                          .arg(order.kind == Kind::Sewage ? order.start : order.survey)
                          .arg(m->rolled)
                          .arg(order.applied)
                          .arg(dialogs.lastMessage()));
    if (!done) {
        if (planWaits && !refused(shown, billing::planHoldsMeterMessage(plan->name, u"勘查"_qs)))
            throw Failure(QStringLiteral("the survey of %1 order %2 waits without naming plan %3: %4")
                              .arg(order.title(), order.id, plan->name, dialogs.lastMessage()));
        if (!planWaits && !refused(shown, belowAccountReadingMessage(order, *m)))
            throw Failure(QStringLiteral("the survey of %1 order %2 below the account's reading "
                                         "%3 was refused with: %4")
                              .arg(order.title(), order.id)
                              .arg(m->rolled)
                              .arg(dialogs.lastMessage()));
        order.waited = planWaits;
        return;
    }
    order.waited = false;
    order.stage = stage;
    if (order.chargesWater()) {
        // The charge: the water from the account's reading to the survey reading, at the
        // price of the category the order took at its application.
        const Decimal expected =
            model::serviceCharge(order.counted, order.survey, m->largest,
                                 tariff.categories.value(order.category).price);
        const QString charged = scalar(checker(), u"select 应缴水费 from %1 where 传票ID=%2"_qs.arg(
                                                      order.table(), quoted(order.id)));
        if (money(charged) != expected)
            throw Failure(QStringLiteral("%1 of %2 from reading %3 to %4 charges %5, the tariff "
                                         "gives %6")
                              .arg(order.title(), order.meter)
                              .arg(order.counted)
                              .arg(order.survey)
                              .arg(charged, expected.toString()));
    }
    if (order.kind == Kind::Swap) {
        const QString used = scalar(checker(), u"select concat(已用水量,' from ',坏表底数) from %1 "
                                                 "where 传票ID=%2"_qs.arg(order.table(), quoted(order.id)));
        if (used.section(u' ', 0, 0).toLongLong()
            != model::advance(order.counted, order.survey, m->largest))
            throw Failure(QStringLiteral("故障换表 of %1 from reading %2 to %3 counts %4 t used")
                              .arg(order.meter)
                              .arg(order.counted)
                              .arg(order.survey)
                              .arg(used));
    }
    // The valve shut, the broken register standing: nothing more goes through it until
    // the archive.
    if (order.kind != Kind::Sewage && order.kind != Kind::Resumption)
        m->frozen = true;
}

// Opens the survey of order, types reading (a sewage order's start, with its end and
// whether the discharge is charged) and commits it; the number of messages shown before.
qsizetype Simulation::Private::typeSurvey(const WorkOrder &order, qint64 reading)
{
    using Kind = WorkOrder::Kind;
    QPointer<QWidget> page = open(QString::fromUtf16(kindText(order.kind).library));
    if (order.kind == Kind::Sewage)
        showIn(page, "Sheet_BA");
    pickOrder(page, "Sheet_BA", "SGrid_B", order.id);
    if (order.kind == Kind::Sewage) {
        control(page, "Edit_BAD")->setText(QString::number(reading));
        control(page, "Edit_BAE")->setText(QString::number(order.end));
        control<QCheckBox>(page, "RadBox_BAA")->setChecked(order.charged);
    } else {
        control(page, "Edit_BAC")->setText(QString::number(reading));
        if (order.kind != Kind::Swap)
            control(page, "DtEdit_BAA")->setText(shortDate(clock.date()));
    }
    const qsizetype shown = dialogs.messages().size();
    click(page, "Bt_BAB");
    close(page);
    return shown;
}

// What a survey says to a reading below the account's that is no turn-over the register
// can have made (a sewage order's start; a discharge from there that is none either is
// refused for its readings first).
QString Simulation::Private::belowAccountReadingMessage(const WorkOrder &order, const Meter &m)
{
    if (order.kind != WorkOrder::Kind::Sewage)
        return u"你输入的坏表示数小于上次抄表底数，请查实后重新输入！"_qs;
    if (!model::surveyAdvance(order.start, order.end, m.largest))
        return u"你输入的排污开始示数和终止示数不正确，请查实后重新输入！"_qs;
    return u"排污开始示数不能小于水表底数（否则贴补水量为负），请查实后重新输入！"_qs;
}

// A reading typed below the account's that the register cannot have turned over to: the
// water across the top would be more than half its range (half the time the least such
// reading, just past the half). Refused, and neither the order nor the account changes.
void Simulation::Private::misreadSurvey(const WorkOrder &order, const Meter &m)
{
    const qint64 held = m.rolled;
    const qint64 lowest = std::max<qint64>(1, held - m.largest + m.largest / 2 + 1);
    if (lowest >= held)
        return;
    const qint64 misread =
        random.chance(50) ? lowest : lowest + random.between(0, int(held - 1 - lowest));
    WorkOrder typed = order;
    (order.kind == WorkOrder::Kind::Sewage ? typed.start : typed.survey) = misread;
    const QString orderRow =
        u"select * from %1 where 传票ID=%2"_qs.arg(order.table(), quoted(order.id));
    const QString accountRow = u"select * from G_抄表信息 where 水表编号="_qs + quoted(m.number);
    const QStringList before = rows(checker(), orderRow) + rows(checker(), accountRow);
    const qsizetype shown = typeSurvey(typed, misread);
    note(QStringLiteral("%1 %2: survey misread at %3 over the account's %4")
             .arg(order.title(), order.meter)
             .arg(misread)
             .arg(held));
    const QString expected = belowAccountReadingMessage(typed, m);
    if (!refused(shown, expected))
        throw Failure(QStringLiteral("the survey of %1 order %2 at reading %3, no turn-over from "
                                     "the account's %4 of a register up to %5, was not refused "
                                     "with \"%6\": %7")
                          .arg(order.title(), order.id)
                          .arg(misread)
                          .arg(held)
                          .arg(m.largest)
                          .arg(expected, dialogs.lastMessage()));
    if (rows(checker(), orderRow) + rows(checker(), accountRow) != before)
        throw Failure(QStringLiteral("the refused survey of %1 order %2 at reading %3 changed the "
                                     "order or the account")
                          .arg(order.title(), order.id)
                          .arg(misread));
}

void Simulation::Private::payOrder(WorkOrder &order)
{
    using Kind = WorkOrder::Kind;
    const QString today = shortDate(clock.date());
    QPointer<QWidget> page = open(QString::fromUtf16(kindText(order.kind).library));
    pickOrder(page, "Sheet_CA", "SGrid_C", order.id);
    QString paid;
    if (order.kind == Kind::Swap) {
        control<QComboBox>(page, "CmbBox_CAG")->setCurrentText(kCashierA);
        paid = QString::number(random.between(0, 80));
        control(page, "Edit_CAE")->setText(paid);
        QTest::keyClick(control(page, "Edit_CAE"), Qt::Key_Return);
    } else {
        // The charge shown, in whole yuan; where none is shown the cashier asks a fee.
        QLineEdit *amount = control(page, "Edit_CAD");
        paid = amount->text().trimmed().isEmpty()
                   ? QString::number(random.between(0, 30))
                   : QString::number(qint64(money(amount->text()).units() / 10000));
        amount->setText(paid);
        control(page, "DtEdit_CAA")->setText(today);
    }
    click(page, "Bt_CAB");
    close(page);
    order.stage = stageOf(order);
    note(QStringLiteral("%1 %2: paid %3").arg(order.title(), order.meter, paid));
    if (order.stage != u"施工"_qs)
        throw Failure(QStringLiteral("the payment of %1 order %2 was refused: %3")
                          .arg(order.title(), order.id, dialogs.lastMessage()));
}

void Simulation::Private::constructOrder(WorkOrder &order)
{
    using Kind = WorkOrder::Kind;
    QPointer<QWidget> page = open(QString::fromUtf16(kindText(order.kind).library));
    pickOrder(page, "Sheet_DA", "SGrid_D", order.id);
    if (order.kind == Kind::Swap) {
        if (stock.isEmpty())
            throw Failure(QStringLiteral("no meter in stock for order %1").arg(order.id));
        std::tie(order.fitted, order.first) = stock.takeFirst();
        control<QComboBox>(page, "CmbBox_DAA")->setCurrentText(order.fitted);
        testsupport::processEvents();
        click(page, "Bt_DAB");
    } else {
        control(page, "Edit_DAD")->setText(order.kind == Kind::Resumption ? u"已开阀"_qs
                                                                          : u"已关阀"_qs);
        click(page, "Bt_DAB");
    }
    close(page);
    order.stage = stageOf(order);
    note(QStringLiteral("%1 %2: construction%3")
             .arg(order.title(), order.meter,
                  order.fitted.isEmpty() ? QString() : u", fitted "_qs + order.fitted));
    if (order.stage != u"归档"_qs)
        throw Failure(QStringLiteral("the construction of %1 order %2 was refused: %3")
                          .arg(order.title(), order.id, dialogs.lastMessage()));
}

// The archive moves the account: refused, naming the plan, while a plan still to be
// submitted bills the meter, and tried again later; a sewage order or swap counts from
// the reading the account holds then, and is refused for good once a plan read past
// what it counts to.
void Simulation::Private::archiveOrder(qsizetype at)
{
    using Kind = WorkOrder::Kind;
    WorkOrder order = orders.at(at);
    Meter *found = accountOf(order);
    if (!found)
        throw Failure(QStringLiteral("order %1 names no account").arg(order.id));
    Meter &m = *found;
    QPointer<QWidget> page = open(QString::fromUtf16(kindText(order.kind).library));
    switch (order.kind) {
    case Kind::Sewage:
        showIn(page, "Sheet_BA");
        pickOrder(page, "Sheet_C", "SGrid_C", order.id);
        control(page, "Edit_CAC")->setText(u"已处理"_qs);
        break;
    case Kind::Swap:
        pickOrder(page, "Sheet_E", "SGrid_E", order.id);
        control(page, "Edit_EAC")->setText(
            u"换表前用水%1吨"_qs.arg(model::advance(m.rolled, order.survey, m.largest)));
        break;
    default:
        pickOrder(page, "Sheet_EA", "SGrid_E", order.id);
        control(page, "Edit_EAC")->setText(u"完成"_qs);
        break;
    }
    const qsizetype shown = dialogs.messages().size();
    click(page, order.kind == Kind::Sewage ? "Bt_CAA" : "bsSkinButton1");
    close(page);
    const bool done = archived(order.table(), order.id);
    const bool counts = order.kind == Kind::Sewage || order.kind == Kind::Swap;
    const qint64 countedTo = order.kind == Kind::Sewage
                                 ? (order.charged ? order.end : order.start)
                                 : order.survey;
    // Counted round the register from the order's base: the account's reading must lie
    // between it and the reading the order counts to.
    const bool fits = !counts
                      || model::advance(order.counted, m.rolled, m.largest)
                             <= model::advance(order.counted, countedTo, m.largest);
    note(QStringLiteral("%1 %2: archive at the account's reading %3%4")
             .arg(order.title(), m.number)
             .arg(m.rolled)
             .arg(done ? QString() : u", refused"_qs));
    if (holder(m.number)) {
        expectArchive(m, done, shown);
        if (settings.kinds.archiveAfterSubmission) {
            orders[at].waited = true;
        } else {
            // Not tried again: the order stays unarchived.
            orders[at].abandoned = true;
            m.frozen = false;
        }
        return;
    }
    if (done != fits)
        throw Failure(QStringLiteral("the %1 order %2 of %3 was %4 at reading %5")
                          .arg(order.title(), order.id, m.number,
                               done ? u"archived"_qs : u"refused"_qs)
                          .arg(m.rolled));
    if (!done) {
        // A plan billed the water the order counts: it stays unarchived for good.
        note(QStringLiteral("%1 %2: order %3 given up").arg(order.title(), order.meter, order.id));
        orders[at].abandoned = true;
        return;
    }
    orders.removeAt(at);
    switch (order.kind) {
    case Kind::Sewage:
        m.extra += model::advance(m.rolled, countedTo, m.largest);
        m.rolled = order.end;
        break;
    case Kind::Swap:
        // A suspended account stays suspended, its new meter with it, until a resumption.
        m.extra += model::advance(m.rolled, countedTo, m.largest);
        fitMeter(m, order.fitted, order.first);
        break;
    case Kind::Suspension:
    case Kind::Closure:
        m.feeVolume += model::advance(order.counted, order.survey, m.largest);
        m.rolled = order.survey;
        m.state = order.kind == Kind::Suspension ? kSuspended : kClosed;
        m.frozen = order.kind == Kind::Closure;
        break;
    case Kind::Resumption:
        m.outOfService += model::advance(m.rolled, order.survey, m.largest);
        m.rolled = order.survey;
        m.state = kNormal;
        break;
    case Kind::Installation:
        break;
    }
}

// The account goes on under the new meter from its first reading; the balance follows.
void Simulation::Private::fitMeter(Meter &m, const QString &fitted, qint64 first)
{
    m.former.append({m.number, m.largest});
    m.number = fitted;
    m.largest = 99999;
    m.model = u"LXS-15"_qs;
    m.physical = m.rolled = first;
    m.frozen = false;
}

// --- installation ---------------------------------------------------------------------

// 用户新装: a new customer in a group applies; the survey, the payment (the advance less
// the fees becomes the opening balance), the construction (a meter from stock) and the
// archive (the account, from the meter's first reading) follow as steps of their own.
void Simulation::Private::applyForInstallation()
{
    if (stock.isEmpty())
        return;
    WorkOrder order;
    order.kind = WorkOrder::Kind::Installation;
    order.group = random.pick(groups);
    QPointer<QWidget> page = open(u"ywgl/newhookup.so"_qs);
    showIn(page, "Sheet_AA");
    click(page, "Bt_AAC");
    order.customer = control(page, "Edit_AB")->text().trimmed();
    control(page, "Edit_AC")->setText(u"新户"_qs + order.customer);
    control(page, "Edit_AD")->setText(u"新户"_qs);
    control(page, "Edit_AE")->setText(u"13800000000"_qs);
    control(page, "Edit_AF")->setText(order.group + u"1栋"_qs);
    control(page, "Edit_AG")->setText(u"DL"_qs + order.customer);
    control<QComboBox>(page, "CmbBox_AA")->setCurrentText(u"居民"_qs);
    control<QComboBox>(page, "CmbBox_AB")->setCurrentText(QString::fromUtf16(model::kModeVolume));
    click(page, "Bt_AAA");
    close(page);
    order.id = scalar(checker(), u"select ifnull(max(传票ID),'') from F_报装申请 where 用户编号=%1 "
                                 "and 传票状态='勘查'"_qs.arg(quoted(order.customer)));
    if (order.id.isEmpty())
        throw Failure(QStringLiteral("no installation order for %1: %2")
                          .arg(order.customer, dialogs.lastMessage()));
    order.stage = u"勘查"_qs;
    note(QStringLiteral("用户新装 %1: apply, order %2 in %3").arg(order.customer, order.id, order.group));
    orders << order;
}

void Simulation::Private::advanceInstallation(qsizetype at)
{
    WorkOrder &order = orders[at];
    const QString today = shortDate(clock.date());
    QPointer<QWidget> page = open(u"ywgl/newhookup.so"_qs);
    QString done;
    if (order.stage == u"勘查"_qs) {
        pickOrder(page, "Sheet_BA", "SGrid_B", order.id);
        control<QComboBox>(page, "CmbBox_BAA")->setCurrentText(order.group);
        control(page, "Edit_BAD")->setText(QString::number(random.between(21, 99)));
        control<QComboBox>(page, "CmbBox_BAB")->setCurrentText(u"LXS-15"_qs);
        control(page, "Edit_BAE")->setText(u"0"_qs);
        control<QComboBox>(page, "CmbBox_BAC")->setCurrentText(u"同意"_qs);
        control<QComboBox>(page, "CmbBox_BAD")->setCurrentText(kCashierA);
        control(page, "Edit_BAG")->setText(u"可装"_qs);
        click(page, "Bt_BAB");
        done = u"survey"_qs;
    } else if (order.stage == u"缴费"_qs) {
        pickOrder(page, "Sheet_CA", "SGrid_C", order.id);
        const int opening = int(money(control(page, "Edit_CAD")->text()).units() / 10000);
        const int material = random.between(0, 60), other = random.between(0, 20);
        const int advance = opening + material + other + random.between(0, 200);
        control(page, "Edit_CAE")->setText(QString::number(material));
        control(page, "Edit_CAF")->setText(QString::number(other));
        control(page, "Edit_CAG")->setText(QString::number(advance));
        control<QComboBox>(page, "CmbBox_CAA")->setCurrentText(kCashierA);
        control(page, "DtEdit_CAA")->setText(today);
        click(page, "Bt_CAA");
        order.opened = Decimal::fromInt(advance - opening - material - other);
        done = u"paid %1 less fees %2"_qs.arg(advance).arg(opening + material + other);
    } else if (order.stage == u"施工"_qs) {
        if (stock.isEmpty()) {
            close(page);
            return;
        }
        std::tie(order.fitted, order.first) = stock.takeFirst();
        pickOrder(page, "Sheet_DA", "SGrid_D", order.id);
        control<QComboBox>(page, "CmbBox_DAA")->setCurrentText(order.fitted);
        control<QComboBox>(page, "CmbBox_DAB")->setCurrentText(kCashierA);
        click(page, "Bt_DAA");
        done = u"construction, fitted %1"_qs.arg(order.fitted);
    } else {
        pickOrder(page, "Sheet_E", "SGrid_E", order.id);
        control<QComboBox>(page, "CmbBox_EAA")->setCurrentText(kCashierA);
        control(page, "Edit_EAE")->setText(u"满意"_qs);
        control(page, "DtEdit_EAA")->setText(today);
        click(page, "bsSkinButton1");
        done = u"archive"_qs;
    }
    close(page);
    const QString stage = stageOf(order);
    note(QStringLiteral("用户新装 %1: %2").arg(order.customer, done));
    static const QStringList kNext = {u"勘查"_qs, u"缴费"_qs, u"施工"_qs, u"归档"_qs, u"已归档"_qs};
    if (stage != kNext.value(kNext.indexOf(order.stage) + 1))
        throw Failure(QStringLiteral("the installation of %1 stays at %2: %3")
                          .arg(order.customer, stage, dialogs.lastMessage()));
    order.stage = stage;
    if (stage != u"已归档"_qs)
        return;
    Meter m;
    m.customer = order.customer;
    m.number = order.fitted;
    m.group = order.group;
    m.largest = 99999;
    m.physical = m.rolled = order.first;
    m.category = u"居民"_qs;
    m.model = u"LXS-15"_qs;
    m.mode = QString::fromUtf16(model::kModeVolume);
    m.opened = order.opened;
    m.balance = order.opened;
    meters << m;
    orders.removeAt(at);
}

} // namespace simulation
