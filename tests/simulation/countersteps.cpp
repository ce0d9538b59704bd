// The counters and the finance side: collection, posting, prepayment reversal,
// prepaid receipts, change of holder and reprints.

#include "tests/simulation/simulationprivate.h"

#include "runtime/U_subsoft.h"
#include "runtime/dateentry.h"
#include "runtime/receipts/receiptpage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace simulation {

using testsupport::rows;
using testsupport::scalar;

namespace {

// What a counter's list shows of an open bill, which its collection re-checks.
QString shownFigures(const model::Bill &bill)
{
    // Joins the four figures into one string, so a change in a single one makes the texts differ.
    // The separators keep the result non-empty, so it never equals the null string that a lookup
    // of a missing bill gives.
    return QStringList{bill.openLateFee.toString(), bill.openTotal.toString(),
                       bill.openInvoice.toString(), bill.openRemainder.toString()}
        .join(u'|');
}

} // namespace

// A cashier's counter stays open all day. A list may be held (listed, not yet
// collected) while other steps run; it is collected as it stands at a later step, and
// only if every bill it shows is still open as shown.
void Simulation::Private::collect(const QString &cashier, const QString &chosen)
{
    // A reference into the map, so the page opened below is kept for the cashier's later calls. A
    // QPointer turns null once its widget is destroyed, and the counter is then opened afresh.
    QPointer<QWidget> &page = counters[cashier];
    if (!page) {
        page = open(u"dtsf/countercash.so"_qs, connectionOf(cashier), cashier);
        // The day starts with the first receipt number of the cashier's pad.
        dialogs.queueInput(cashier == kCashierA ? u"10001"_qs : u"50001"_qs);
        click(page, "Bt_AC");
    }
    // Reads the simulation's own model, not the database or the page. Keys are plan name and bill
    // key joined by a bar, which the end of this method splits again, so neither part may contain
    // one.
    const auto openBillsOf = [this](const QString &customer) {
        QMap<QString, QString> shown;
        for (const PlanState &plan : std::as_const(plans)) {
            for (auto it = plan.bills.cbegin(); it != plan.bills.cend(); ++it) {
                if (it->customer == customer && it->open == u"未收"_qs)
                    shown.insert(plan.name + u'|' + it.key(), shownFigures(*it));
            }
        }
        return shown;
    };
    // Has to be worked out before take() below removes the entry. A customer chosen by the caller
    // overrides a held list, which is dropped.
    const bool held = chosen.isEmpty() && holding.contains(cashier);
    QMap<QString, QString> listed = holding.take(cashier);
    // A held list skips this block when heldListChanged is on and is collected as it was listed.
    // With the setting off, it is listed again for the same customer, so the figures are fresh.
    if (!held || !settings.kinds.heldListChanged) {
        const QStringList customers = openCustomers();
        const QString customer =
            !chosen.isEmpty() ? chosen
            : held            ? control(page, "Edit_AA")->text()
                              : (customers.isEmpty() ? QString() : random.pick(customers));
        if (customer.isEmpty())
            return;
        control<QRadioButton>(page, "RadBox_AB")->setChecked(true);
        control(page, "Edit_AA")->setText(customer);
        click(page, "Bt_AA");
        listed = openBillsOf(customer);
        // About three listings in ten stop here with nothing collected. The cashier's next call
        // without a chosen customer finds the entry and goes on to the collection. A call that
        // names a customer, as at the year's end, collects at once.
        if (!held && chosen.isEmpty() && settings.kinds.heldListChanged && random.chance(30)) {
            holding.insert(cashier, listed);
            note(QStringLiteral("坐收水费 %1: list %2 and hold it (due %3)")
                     .arg(cashier, customer, control(page, "Edit_AF")->text()));
            return;
        }
    }
    // Read back from the page, because a held list was made in an earlier call and its customer is
    // not known here otherwise.
    const QString customer = control(page, "Edit_AA")->text();
    const QString due = control(page, "Edit_AF")->text();
    control(page, "Edit_AK")->setText(due);
    click(page, "Bt_AD");
    // Collected only when every bill listed is still open with the figures shown.
    const QMap<QString, QString> now = openBillsOf(customer);
    // The click has not touched the model, so this compares the listing with the bills just before
    // the collection. A bill that has gone yields a null string and counts as changed. One opened
    // since the listing is not looked at and stays open in the model.
    bool unchanged = true;
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        unchanged &= now.value(it.key()) == it.value();
    note(QStringLiteral("坐收水费 %1: collect %2 for %3%4")
             .arg(cashier, due, customer, unchanged ? QString() : u", changed meanwhile"_qs));
    // The model keeps every bill open here, so the program must have collected nothing for the
    // books to agree.
    if (!unchanged)
        return;
    // The unchanged check has just found each listed bill in a current plan, so planNamed() can be
    // dereferenced. A key "P|7" leads to bill 7 of plan P.
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        model::collect(planNamed(it.key().section(u'|', 0, 0))->bills[it.key().section(u'|', 1)]);
}

// 收费销账 of a cashier's counter receipts of today; the posted rows must be exactly the
// rows its list showed, whatever happened between the list and the posting.
void Simulation::Private::post(const QString &cashier, const QDate &chosen)
{
    const QDate date = chosen.isValid() ? chosen : clock.date();
    // Ordering by all seven columns gives equal sets of rows the same sequence, which lets the
    // lists be compared directly further down.
    const QString listedRows = u"select 类型,用户编号,收费人,收费类型,收款金额,票据编号,备注 from %1 "
                               "where 收款时间=%2 and 收费人=%3 and 收款交接='未入账' and "
                               "类型='已收' and 收费方式='坐收' order by 1,2,3,4,5,6,7"_qs;
    QPointer<QWidget> &page = postings[cashier];
    // A page held from an earlier call skips this block and keeps the day it was listed for,
    // whatever date was worked out above.
    if (!page) {
        page = open(u"cwgl/chargewriteoff.so"_qs);
        control(page, "DtEdit_AA")->setText(shortDate(date));
        control<QComboBox>(page, "CmbBox_AA")->setCurrentText(cashier);
        click(page, "Bt_AA");
        const QStringList listed = rows(
            checker(), listedRows.arg(YearTableName(date), quoted(shortDate(date)), quoted(cashier)));
        // Kept on the page because the posting may come in a later call. A list held over midnight
        // must still be checked against its own day and journal, not those of the current clock.
        page->setProperty("listed", listed);
        page->setProperty("journal", YearTableName(date));
        page->setProperty("day", shortDate(date));
        if (!chosen.isValid() && settings.kinds.postingListChanged && random.chance(40)) {
            note(QStringLiteral("收费销账 %1: list %2 receipt(s) and hold the list")
                     .arg(cashier)
                     .arg(listed.size()));
            return;
        }
    }
    const QStringList listed = page->property("listed").toStringList();
    const QString journal = page->property("journal").toString();
    const QString day = page->property("day").toString();
    const QString query = listedRows.arg(journal, quoted(day), quoted(cashier));
    const QStringList before = rows(checker(), query);
    click(page, "Bt_AB");
    const QStringList after = rows(checker(), query);
    close(page);
    // What was posted is what no longer matches the query after the click. One occurrence is
    // removed per remaining row, so duplicates count properly: A, A, B before and A after gives A,
    // B as posted.
    QStringList posted = before;
    for (const QString &row : after)
        posted.removeOne(row);
    note(QStringLiteral("收费销账 %1: post %2 listed, %3 posted")
             .arg(cashier)
             .arg(listed.size())
             .arg(posted.size()));
    // Posting nothing at all is accepted, since the program may refuse a list that has changed.
    // Posting part of the list, or a row outside it, fails.
    if (!posted.isEmpty() && posted != listed)
        throw Failure(QStringLiteral("the posting marked other receipts than it listed:\n  "
                                     "listed %1\n  posted %2")
                          .arg(listed.join(u"; "_qs), posted.join(u"; "_qs)));
}

// A prepayment reversed: the balance of its account goes down by its amount.
void Simulation::Private::reverseDeposit()
{
    // The fixed order lets the same case number pick the same flow again. The columns are used by
    // position below, and ifnull gives an empty meter number where the flow has none.
    const QStringList flows = rows(checker(), u"select 用户编号,预存标识,ifnull(水表编号,''),预存金额 "
                                              "from E_预存流水 order by 2"_qs);
    if (flows.isEmpty())
        return;
    const QStringList flow = random.pick(flows).split(u'|');
    QPointer<QWidget> page = open(u"cwgl/depositreverse.so"_qs);
    control(page, "Et_Yhbh")->setText(flow.value(0));
    click(page, "Bt_CxA");
    const int row = rowOf(page, "SGrid_A", flow.value(1), 6);
    if (row < 0)
        throw Failure(QStringLiteral("prepayment %1 is not listed").arg(flow.value(1)));
    clickRow(page, "SGrid_A", row);
    click(page, "Bt_Cz");
    close(page);
    note(QStringLiteral("预存冲正 %1 %2 of %3").arg(flow.value(0), flow.value(1), flow.value(3)));
    Meter *m = account(flow.value(0), flow.value(2));
    if (!m)
        throw Failure(QStringLiteral("prepayment %1 names no account").arg(flow.value(1)));
    // The model takes off the full amount with no lower limit, so 50.00 reversed on a balance of
    // 20.00 leaves -30.00.
    m->balance -= money(flow.value(3));
}

// Receipts of the bills paid in full from the balance: printing writes nothing.
void Simulation::Private::prepaidReceipts()
{
    const QStringList paid = rows(checker(), u"select distinct 抄表计划 from K_欠费用户 where "
                                             "收费与否='已收' order by 1"_qs);
    if (paid.isEmpty())
        return;
    const QString chosen = random.pick(paid);
    QPointer<QWidget> page = open(u"dtsf/prepayfull.so"_qs);
    control<QComboBox>(page, "CmbBox_C")->setCurrentText(chosen);
    click(page, "Bt_C");
    click(page, "Bt_B");
    close(page);
    note(QStringLiteral("预存全收出票 %1").arg(chosen));
}

// 过户更名: the holder changes; bills, receipts and balances stay with the meter.
void Simulation::Private::changeHolder()
{
    // Closed meters are left out. The pointers lead into meters, which must not change while they
    // are in use, and the pick below needs at least one meter that is not closed.
    QList<const Meter *> holders;
    for (const Meter &m : std::as_const(meters)) {
        if (m.state != kClosed)
            holders << &m;
    }
    const Meter &m = *random.pick(holders);
    const QString holder = u"户%1-%2"_qs.arg(m.customer).arg(random.between(1, 99));
    QPointer<QWidget> page = open(u"ywgl/ownertransfer.so"_qs);
    control<QComboBox>(page, "CmbBox_A")->setCurrentText(u"用户编号"_qs);
    control(page, "Edit_A")->setText(m.customer);
    click(page, "Bt_A");
    clickRow(page, "SGrid_A", 1);
    control(page, "Edit_E")->setText(holder);
    control(page, "Edit_H")->setText(u"买卖过户"_qs);
    click(page, "Bt_B");
    close(page);
    note(QStringLiteral("过户更名 %1: %2").arg(m.customer, holder));
}

// 补打发票 of a group of a plan: every collected bill shows what was collected, in cash
// and from the balance.
void Simulation::Private::reprint()
{
    QStringList collected;
    for (const QString &name : planNames()) {
        // Asks the plan's bill table itself, so plans without a collected bill are passed over.
        if (scalar(checker(), u"select count(*) from %1 where 收费与否='已收'"_qs.arg(billTable(name)))
            != u"0"_qs)
            collected << name;
    }
    if (collected.isEmpty())
        return;
    const QString chosen = random.pick(collected);
    const PlanState *plan = planNamed(chosen);
    if (!plan)
        return;
    const QString group = random.pick(plan->groups);
    QPointer<QWidget> page = open(u"cwgl/billreprint.so"_qs);
    // The plan goes first, so that its handlers have run before the group is looked up in the
    // second box.
    for (const auto &[box, text] : {std::pair{"CmbBox_A", chosen}, std::pair{"CmbBox_B", group}}) {
        auto *list = control<QComboBox>(page, box);
        const int index = list->findText(text);
        if (index < 0)
            throw Failure(QStringLiteral("补打发票 does not offer %1").arg(text));
        list->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt sends for a user's choice,
        // so it is emitted by hand.
        emit list->activated(index);
        testsupport::processEvents();
    }
    control(page, "Edit_A")->clear();
    click(page, "Bt_A");
    // Counted before printing. If the click adds no job, the page list stays empty instead of
    // repeating the pages of an earlier print.
    const qsizetype jobs = dialogs.receiptJobs().size();
    click(page, "Bt_B");
    close(page);
    const QList<receipts::ReceiptPage> pages =
        dialogs.receiptJobs().size() > jobs
            ? receipts::pagesFromVariant(dialogs.receiptJobs().last())
            : QList<receipts::ReceiptPage>();
    note(QStringLiteral("补打发票 %1 %2: %3 page(s)").arg(chosen, group).arg(pages.size()));
    // Both sums are keyed by the receipt's remark, which is matched with the meter number printed
    // on the page. Several receipts of one meter add up: 10.00 and 20.00 in cash are expected as
    // 30.00.
    QHash<QString, Decimal> cash, prepaid; // meter
    for (const Receipt &r : receipts()) {
        if (r.kind == u"已收"_qs && r.chargeType == chosen)
            (r.method == u"预存"_qs ? prepaid : cash)[r.remark] += r.amount;
    }
    const auto text = [](const receipts::ReceiptPage &page, const char *item) {
        const receipts::PlacedText *placed = page.find(QLatin1String(item));
        if (!placed)
            throw Failure(QStringLiteral("a reprinted receipt has no %1").arg(QLatin1String(item)));
        return placed->text.trimmed();
    };
    for (const receipts::ReceiptPage &p : pages) {
        const QString meter = text(p, "Dt_Sbbh");
        const QString paid = scalar(checker(), u"select ifnull(收费与否,'') from %1 where 水表编号=%2"_qs
                                                   .arg(billTable(chosen), quoted(meter)));
        // A group can also hold bills not yet collected, and their pages are not compared.
        if (paid != u"已收"_qs)
            continue;
        // A meter without receipts of one sort gets a default Decimal from the lookup. With 30.00
        // in cash and 12.50 from the balance, Dt_Kpje must read 30.00 and Dt_Kcyc 12.50; a right
        // total split differently still fails.
        if (money(text(p, "Dt_Kpje")) != cash.value(meter)
            || money(text(p, "Dt_Kcyc")) != prepaid.value(meter))
            throw Failure(QStringLiteral("the reprint of %1 in plan %2 shows %3 in cash and %4 "
                                         "from the balance, collected were %5 and %6")
                              .arg(meter, chosen, text(p, "Dt_Kpje"), text(p, "Dt_Kcyc"),
                                   cash.value(meter).toString(), prepaid.value(meter).toString()));
    }
}

} // namespace simulation
