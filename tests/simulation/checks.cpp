/*
 * Audits the database the simulated program works on, by reading its tables through the checker
 * connection and setting them against each other and against what the simulation holds in memory.
 * One check asks whether the stored money and readings agree among themselves, another whether
 * each bill column matches the simulation's tariff, and a third whether the water that passed a
 * meter is accounted for once. These three only read; they collect their findings in a list and
 * throw a single Failure at the end, whereas the check for error boxes throws at the first and
 * moves a mark forward. Rows arrive as text split at '|', so the column order of each select must
 * match the indexes used on it.
 */
#include "tests/simulation/simulationprivate.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"

#include "platform/ui/dialogs.h"

namespace simulation {

using testsupport::rows;
using testsupport::scalar;

namespace {

// billRow reads these ten columns by position, so both must change together. The ifnull turns a
// mark that was never set into an empty text, which counts as neither 未收 nor 已收.
const QString kBillColumns =
    QStringLiteral("ifnull(收费与否,''),上期欠费,本期金额,扣除预存,开票金额,累积欠费,上期示数,"
                   "本期示数,抄表水量,贴补水量");

// `from` is the index of the first bill column, after the key fields: 1 for a plan row (meter
// first), 2 for an open bill (plan and meter first). value() returns an empty string past the end,
// so a short row gives zero readings instead of an assertion.
BillRow billRow(const QStringList &fields, int from)
{
    BillRow row;
    row.paid = fields.value(from);
    row.carriedIn = money(fields.value(from + 1));
    row.total = money(fields.value(from + 2));
    row.prepaid = money(fields.value(from + 3));
    row.invoice = money(fields.value(from + 4));
    row.remainder = money(fields.value(from + 5));
    row.previous = fields.value(from + 6).toLongLong();
    row.current = fields.value(from + 7).toLongLong();
    row.volume = fields.value(from + 8).toLongLong();
    row.extra = fields.value(from + 9).toLongLong();
    return row;
}

} // namespace

// --- the checks ---------------------------------------------------------------------

// An error box is a statement that failed: never part of a legal step.
void Simulation::Private::checkMessages()
{
    const QList<testsupport::ShownMessage> &shown = dialogs.messages();
    // seenMessages counts the messages already examined, so each call looks only at those shown
    // since the last one.
    for (qsizetype i = seenMessages; i < shown.size(); ++i) {
        // Noted before the test below, so that the trail of steps ends with the very message that
        // caused the failure. The note is cut to 200 characters; the Failure carries the full
        // text.
        steps << QStringLiteral("      message: ") + shown[i].text.left(200);
        if ((shown[i].flags & ui::MbIconError) && !expectedFailure(shown[i].text))
            throw Failure(QStringLiteral("an error box: ") + shown[i].text);
    }
    // Reached only when nothing was thrown. After a failure the mark stays where it was, and a
    // further call would meet the same box again.
    seenMessages = shown.size();
}

// Puts the rows of all journals into one list, each receipt remembering its journal for the
// reports. Void receipts are included, so callers have to filter by kind.
QList<Receipt> Simulation::Private::receipts()
{
    QList<Receipt> all;
    for (const QString &journal : journals()) {
        for (const QString &line :
             rows(checker(), QStringLiteral("select ifnull(类型,''),ifnull(收费类型,''),"
                                            "ifnull(备注,''),ifnull(收费方式,''),收款金额,"
                                            "ifnull(收款交接,''),ifnull(用户编号,''),"
                                            "ifnull(收费人,'') from ")
                                 + journal)) {
            const QStringList f = line.split(u'|');
            Receipt receipt;
            receipt.journal = journal;
            receipt.kind = f.value(0);
            // For a bill's receipt this column holds the plan's name and 备注 the meter number;
            // together they form the plan|meter key. For a work order 备注 holds the kind and a
            // number instead.
            receipt.chargeType = f.value(1);
            receipt.remark = f.value(2);
            receipt.method = f.value(3);
            receipt.amount = money(f.value(4));
            receipt.handover = f.value(5);
            receipt.customer = f.value(6);
            receipt.cashier = f.value(7);
            all << receipt;
        }
    }
    return all;
}

// Per customer meter:
//   money    opening arrears + everything billed since (charges and late fees, that is
//            本期金额 less the remainder it carried in) = cash received + taken from the
//            prepaid balance + open invoices + the remainder carried now;
//   prepaid  prepayments kept (a reversal removes one) - deductions = the balance row;
//   water    the books carry the last reading the plans rolled forward, each plan row
//            starts where the last one ended, and every bill bills the advance of its
//            readings, the same readings as its plan row;
//   journal  receipts are not negative unless void; an open bill has no receipt, a
//            collected one exactly one of the amount its plan row shows; the prepaid
//            receipts of a bill add up to what it took from the balance.
void Simulation::Private::checkBooks()
{
    QStringList problems;
    // The meter number has to stay first and be followed by a space: the report at the end cuts it
    // out of the first problem to decide which rows to print as evidence.
    const auto problem = [&](const Meter &m, const QString &text) {
        problems << QStringLiteral("%1 (%2): %3").arg(m.number, m.customer, text);
    };

    QHash<QString, QStringList> readings; // meter -> 水表示数|累积欠费
    for (const QString &line :
         rows(checker(), u"select 水表编号,水表示数,累积欠费,贴补水量 from G_抄表信息"_qs)) {
        const QStringList f = line.split(u'|');
        // With the key cut off, index 0 is 水表示数, 1 is 累积欠费 and 2 is 贴补水量. The loop over the meters
        // uses these positions.
        readings.insert(f.value(0), f.mid(1));
    }
    // Two views of the same money: `balances` is what is left on each meter number now,
    // `prepayments` the sum of the entries that were paid in or reversed. A number without rows
    // later reads as zero.
    QHash<QString, Decimal> balances, prepayments;
    for (const QString &line : rows(checker(), u"select 水表编号,sum(预存金额) from E_预存水费 "
                                                "group by 水表编号"_qs))
        balances.insert(line.section(u'|', 0, 0), money(line.section(u'|', 1)));
    for (const QString &line : rows(checker(), u"select 水表编号,sum(预存金额) from E_预存流水 "
                                                "group by 水表编号"_qs))
        prepayments.insert(line.section(u'|', 0, 0), money(line.section(u'|', 1)));
    QHash<QString, BillRow> openBills; // plan|meter
    for (const QString &line :
         rows(checker(), u"select 抄表计划,水表编号,"_qs + kBillColumns + u" from K_欠费用户"_qs)) {
        const QStringList f = line.split(u'|');
        const QString key = f.value(0) + u'|' + f.value(1);
        // Tested before the insert, because a QHash keeps one value per key and the second bill
        // would silently replace the first.
        if (openBills.contains(key))
            problems << QStringLiteral("two open bills of plan %1 for meter %2")
                            .arg(f.value(0), f.value(1));
        openBills.insert(key, billRow(f, 2));
    }
    const QList<Receipt> journal = receipts();
    // Kept apart because they mean different things in the sums: a cash receipt is new money,
    // while a 预存 receipt only moves money that was already counted when it was prepaid.
    QHash<QString, QList<Receipt>> cash, prepaidReceipts; // plan|meter
    for (const Receipt &r : journal) {
        if (r.kind != u"作废"_qs && r.amount < Decimal())
            problems << QStringLiteral("a negative receipt of %1 in %2 (%3)")
                            .arg(r.amount.toString(), r.journal, r.remark);
        // Only receipts that stand as collected enter the sums, so a voided one neither counts as
        // money nor as a second receipt of its bill.
        if (r.kind != u"已收"_qs)
            continue;
        const QString key = r.chargeType + u'|' + r.remark;
        if (r.method == u"预存"_qs)
            prepaidReceipts[key] << r;
        else
            cash[key] << r;
    }
    struct PlanRows
    {
        QString name;
        bool open;
        QHash<QString, BillRow> rows;
    };
    // Loaded once for all plans, since the loop below goes through every plan for each meter and
    // would otherwise query each bill table again and again.
    QList<PlanRows> planRows;
    for (const QString &line :
         rows(checker(), u"select 计划名称,计划状态 from J_抄表计划 order by 计划名称"_qs)) {
        PlanRows p;
        p.name = line.section(u'|', 0, 0);
        // While its state is 录入示数 a plan has not been submitted. Its rows already hold the
        // remainder taken from the account, but do not count as billed unless a bill is found for
        // them.
        p.open = line.section(u'|', 1) == u"录入示数"_qs;
        for (const QString &row : rows(checker(), u"select 水表编号,"_qs + kBillColumns
                                                      + u" from "_qs + billTable(p.name))) {
            const QStringList f = row.split(u'|');
            p.rows.insert(f.value(0), billRow(f, 1));
        }
        planRows << p;
    }

    for (const Meter &m : std::as_const(meters)) {
        const QStringList g = readings.value(m.number);
        if (g.value(0).toLongLong() != m.rolled)
            problem(m, QStringLiteral("the books carry reading %1, the plans rolled forward %2")
                           .arg(g.value(0))
                           .arg(m.rolled));
        if (g.value(2).toLongLong() != m.extra)
            problem(m, QStringLiteral("the account holds extra volume %1, the work orders left %2")
                           .arg(g.value(2))
                           .arg(m.extra));
        // The opening arrears count as billed, since later receipts may pay them off. They start
        // the left side of the balance; the other three sums make up the right.
        Decimal billed = m.arrears, collected, deducted, owed;
        // Stays empty when no open plan has a row for this account; the remainder is then read
        // from the account itself.
        std::optional<Decimal> carried;
        QList<std::pair<QString, qint64>> numbers = m.former;
        // Bills made before a meter swap stay under the old number, so the account is followed
        // through all its numbers. Each number keeps the top of its own register, which the check
        // of the advance needs.
        numbers.append({m.number, m.largest});
        for (const auto &[number, largest] : std::as_const(numbers)) {
            for (const PlanRows &p : std::as_const(planRows)) {
                if (!p.rows.contains(number))
                    continue;
                const BillRow row = p.rows.value(number);
                const QString key = p.name + u'|' + number;
                if (number != m.number && p.open)
                    problem(m, QStringLiteral("plan %1 bills %2, a meter the account no longer has")
                                   .arg(p.name, number));
                const bool open = openBills.contains(key);
                // A row counts as billed when an open bill exists for it or when it carries a
                // mark. A row with neither is still waiting: it must have no receipt and adds
                // nothing to the sums.
                const bool settled = open || row.paid == u"未收"_qs || row.paid == u"已收"_qs;
                const QList<Receipt> received = cash.value(key);
                // A remainder that changed after the open plan took it (a late fee on an
                // earlier plan's open bill) waits in the account for the next submission.
                const Decimal carriedSince = money(g.value(1)) - row.carriedIn;
                if (!settled) {
                    if (!received.isEmpty())
                        problem(m, QStringLiteral("plan %1 has no bill but a receipt").arg(p.name));
                    // The two terms add up to the remainder the account holds now: a row that took
                    // in 10.00 while the account has since risen to 11.50 gives 10.00 + 1.50 =
                    // 11.50.
                    if (p.open)
                        carried = row.carriedIn + carriedSince;
                    continue;
                }
                // While a bill is open its own row supplies the amounts; once it is gone, the plan
                // row is the record that remains.
                const BillRow bill = open ? openBills.value(key) : row;
                // The total includes the remainder of an earlier bill, which was counted there.
                // With a first bill of 50.40 that leaves 0.40 and a second of 30.40 that includes
                // it, the sum is 50.40 + 30.00 = 80.40; without the subtraction the 0.40 would
                // count twice.
                billed += bill.total - bill.carriedIn;
                deducted += bill.prepaid;
                for (const Receipt &r : received)
                    collected += r.amount;
                if (open && bill.paid == u"未收"_qs)
                    owed += bill.invoice;
                // The bill of an open plan already absorbed the remainder it took in, so only the
                // later change is added: a bill that leaves 0.40, with 1.50 added to the account
                // since, gives 1.90.
                if (p.open)
                    carried = bill.remainder + carriedSince;
                // The customer is charged from the open bill while the books roll forward from the
                // plan row, so differing readings or volumes would put the two out of step.
                if (open && (bill.current != row.current || bill.volume != row.volume
                             || bill.extra != row.extra))
                    problem(m, QStringLiteral("the open bill of plan %1 bills reading %2 (%3 t), "
                                              "the plan holds %4 (%5 t)")
                                   .arg(p.name)
                                   .arg(bill.current)
                                   .arg(bill.volume)
                                   .arg(row.current)
                                   .arg(row.volume));
                // A meter nobody read is billed with 本期示数 0 and no water.
                const bool unread = bill.current == 0 && bill.volume == 0;
                // An unread bill is left out because its 0 is no reading: going from 120 to 0
                // would be taken for an advance of the register. For the others the top of the
                // register that was billed is used, not that of the meter now in service.
                if (!unread && bill.volume != model::advance(bill.previous, bill.current, largest))
                    problem(m, QStringLiteral("plan %1 bills %2 t from %3 to %4")
                                   .arg(p.name)
                                   .arg(bill.volume)
                                   .arg(bill.previous)
                                   .arg(bill.current));
                // The journal.
                if (open && bill.paid == u"未收"_qs && !received.isEmpty())
                    problem(m, QStringLiteral("the bill of plan %1 is open and collected").arg(p.name));
                // No open bill although the plan row still says 未收: the debt would be visible in
                // the plan but could not be found among the unpaid bills.
                if (!open && row.paid == u"未收"_qs)
                    problem(m, QStringLiteral("the bill of plan %1 is neither open nor collected")
                                   .arg(p.name));
                // A bill with nothing to invoice, for instance one the prepaid balance covered in
                // full, may be marked collected without a cash receipt, so the rule applies to
                // amounts above zero only.
                if (!open && row.paid == u"已收"_qs && row.invoice > Decimal()) {
                    if (received.size() != 1)
                        problem(m, QStringLiteral("the collected bill of plan %1 has %2 receipts")
                                       .arg(p.name)
                                       .arg(received.size()));
                    else if (received.first().amount != row.invoice)
                        problem(m, QStringLiteral("plan %1 shows %2 collected, its receipt %3")
                                       .arg(p.name, row.invoice.toString(),
                                            received.first().amount.toString()));
                }
                // Compared even if the bill took nothing from the balance, so a stray prepaid
                // receipt is reported as well as a missing one.
                Decimal prepaidReceived;
                for (const Receipt &r : prepaidReceipts.value(key))
                    prepaidReceived += r.amount;
                if (prepaidReceived != bill.prepaid)
                    problem(m, QStringLiteral("plan %1 took %2 from the balance, its prepaid "
                                              "receipts say %3")
                                   .arg(p.name, bill.prepaid.toString(), prepaidReceived.toString()));
            }
        }
        const Decimal remainder = carried.value_or(money(g.value(1)));
        // Nothing may appear or vanish on the way: 80.40 billed is balanced by, say, 50.00
        // collected, 10.00 taken from the balance, 20.00 still open and 0.40 carried. The
        // comparison is exact, with no tolerance.
        if (billed != collected + deducted + owed + remainder)
            problem(m, QStringLiteral("billed %1 (opening arrears included) but collected %2 + "
                                      "prepaid %3 + open %4 + carried %5")
                           .arg(billed.toString(), collected.toString(), deducted.toString(),
                                owed.toString(), remainder.toString()));
        // A swap moves the balance to the new number; the prepayments stay where they were.
        Decimal balance, prepaid = m.opened;
        for (const auto &[number, largest] : std::as_const(numbers)) {
            balance += balances.value(number);
            prepaid += prepayments.value(number);
        }
        // The opening balance plus all prepayments, less what the bills deducted, must be what is
        // left: 0 + 100.00 - 30.00 leaves 70.00. Summing over all numbers of the account makes the
        // result independent of which number an entry was booked under.
        if (prepaid - deducted != balance)
            problem(m, QStringLiteral("prepaid %1, deducted %2, but the balance is %3")
                           .arg(prepaid.toString(), deducted.toString(), balance.toString()));
        // The bills take the balance of the meter in service: none stays behind a swap.
        for (const auto &[number, largest] : std::as_const(m.former)) {
            if (balances.value(number) != Decimal())
                problem(m, QStringLiteral("a balance of %1 stays under %2, a meter the account "
                                          "no longer has")
                               .arg(balances.value(number).toString(), number));
        }
    }
    // Every work order past its payment has exactly one receipt, of what the order shows.
    QHash<QString, QList<Decimal>> orderReceipts; // 备注: the kind and the order's id
    // Groups the counter receipts by remark. Receipts of other business get in too, but do no
    // harm: only remarks built from an order are looked up.
    for (const Receipt &r : journal) {
        if (r.kind == u"已收"_qs && r.method == u"坐收"_qs)
            orderReceipts[r.remark] << r.amount;
    }
    // One entry per kind of work order: its table, the word that opens the remark of its receipts,
    // and the column with the amount paid. A new kind of order is checked only once it is listed
    // here.
    static const struct
    {
        const char16_t *table, *kind, *amount;
    } kOrders[] = {{u"F_暂停营业", u"暂停", u"应缴水费"}, {u"F_暂停恢复", u"恢复", u"应缴费用"},
                   {u"F_销户营业", u"销户", u"应缴水费"}, {u"F_故障营业", u"故障", u"合计费用"},
                   {u"F_报装申请", u"新装", u"预收费用"}};
    for (const auto &order : kOrders) {
        // An installation made in one step (简化新装) names its receipt by its voucher
        // number instead.
        const QString voucher =
            order.kind == QStringView(u"新装") ? u"ifnull(传票号,'')"_qs : u"''"_qs;
        // The three states are those in which payment is already due to be on record. Orders other
        // than installations select an empty constant for the voucher, so that each row comes back
        // with three fields.
        for (const QString &line :
             rows(checker(), u"select 传票ID,ifnull(%1,0),%3 from %2 where 传票状态 in "
                             "('施工','归档','已归档')"_qs.arg(QString::fromUtf16(order.amount),
                                                           QString::fromUtf16(order.table), voucher))) {
            const QStringList f = line.split(u'|');
            QString remark = QString::fromUtf16(order.kind) + f.value(0);
            // The id is tried first and the voucher number only when no receipt goes by the id: an
            // installation with id 7 and voucher 2024001 is looked up as 新装7, then as 新装2024001.
            if (!orderReceipts.contains(remark) && !f.value(2).isEmpty())
                remark = QString::fromUtf16(order.kind) + f.value(2);
            const QList<Decimal> paid = orderReceipts.value(remark);
            // Unlike a bill, an order of zero still needs its one receipt. The size is tested
            // first, so first() is not called on an empty list.
            if (paid.size() != 1 || paid.first() != money(f.value(1)))
                problems << QStringLiteral("order %1 shows %2 paid, its receipts say %3")
                                .arg(remark, f.value(1),
                                     paid.isEmpty() ? u"nothing"_qs : paid.first().toString()
                                         + (paid.size() > 1 ? u" and more"_qs : QString()));
        }
    }
    // All queries below serve the report alone and cost nothing when the books are in order.
    if (problems.isEmpty())
        return;
    // What the rows of the first meter named say (and of the numbers its account had
    // before), for the report.
    const QString meter = problems.first().section(u' ', 0, 0);
    QStringList numbers{meter};
    for (const Meter &m : std::as_const(meters)) {
        if (m.number == meter) {
            for (const auto &[number, largest] : m.former)
                numbers << number;
        }
    }
    QStringList quotedNumbers;
    for (const QString &number : std::as_const(numbers))
        quotedNumbers << quoted(number);
    const QString inNumbers = u" in ("_qs + quotedNumbers.join(u',') + u')';
    QStringList evidence;
    // The heading in the Failure below lists these columns by hand in the same order, so a column
    // added here has to be added there. The late fee is shown although the sums above do not read
    // it, as it helps to explain a total.
    const QString columns = u"ifnull(收费与否,''),上期欠费,滞纳金,本期金额,扣除预存,开票金额,累积欠费,"
                            "上期示数,本期示数,抄表水量"_qs;
    for (const PlanRows &p : std::as_const(planRows)) {
        for (const QString &row : rows(checker(), u"select 水表编号,%1 from %2 where 水表编号%3"_qs.arg(
                                                      columns, billTable(p.name), inNumbers)))
            evidence << p.name + u" plan row: "_qs + row;
    }
    for (const QString &row :
         rows(checker(), u"select 抄表计划,水表编号,%1 from K_欠费用户 where 水表编号%2"_qs.arg(columns, inNumbers)))
        evidence << u"open bill: "_qs + row;
    for (const Receipt &r : journal) {
        // Bill receipts name the meter in their remark, so this picks out those of the account
        // under any number it has had. Void ones are printed as well, which shows a reversal that
        // went only halfway.
        if (numbers.contains(r.remark))
            evidence << u"receipt %1: %2 %3 %4 %5 %6 %7"_qs.arg(r.journal, r.remark, r.kind,
                                                                 r.chargeType, r.method,
                                                                 r.amount.toString(), r.handover);
    }
    throw Failure(QStringLiteral("the books do not balance:\n  ") + problems.join(u"\n  "_qs)
                  + u"\n  rows of %1 (水表编号|收费与否|上期欠费|滞纳金|本期金额|扣除预存|开票金额|累积欠费|"
                    "上期示数|本期示数|抄表水量):\n    "_qs.arg(meter)
                  + evidence.join(u"\n    "_qs));
}

// --- the charges --------------------------------------------------------------------

namespace {

// A column of a bill row and what the simulation's own tariff says it should hold.
struct BillColumn
{
    // `number` decides how values are compared: as amounts, so that 12.5 and 12.50 are equal, or
    // as plain text. `expected` computes the value from the simulation's bill when the row is
    // checked.
    const char16_t *column;
    bool number;
    std::function<QString(const model::Bill &)> expected;
};

QString whole(qint64 value)
{
    return QString::number(value);
}

// The columns a plan row and an open bill share, as the bill stands before its late
// fee and collection; then those that differ.
const QList<BillColumn> &sharedColumns()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. A meter that was not read is expected to show 0 for both its reading and its volume,
    // whatever the bill in memory holds.
    static const QList<BillColumn> columns = {
        {u"用户编号", false, [](const model::Bill &b) { return b.customer; }},
        {u"所属总表", false, [](const model::Bill &b) { return b.group; }},
        {u"用水性质", false, [](const model::Bill &b) { return b.category; }},
        {u"收费模式", false, [](const model::Bill &b) { return b.mode; }},
        {u"上期示数", true, [](const model::Bill &b) { return whole(b.previous); }},
        {u"本期示数", true, [](const model::Bill &b) { return whole(b.read ? b.current : 0); }},
        {u"抄表水量", true, [](const model::Bill &b) { return whole(b.read ? b.volume : 0); }},
        {u"贴补水量", true, [](const model::Bill &b) { return whole(b.extra); }},
        {u"水费单价", true, [](const model::Bill &b) { return b.price.toString(); }},
        {u"抄表水费", true, [](const model::Bill &b) { return b.water.toString(); }},
        {u"容量水费", true, [](const model::Bill &b) { return b.capacity.toString(); }},
        {u"水资源费", true, [](const model::Bill &b) { return b.resource.toString(); }},
        {u"最小需量", true, [](const model::Bill &b) { return b.base.toString(); }},
        {u"上期欠费", true, [](const model::Bill &b) { return b.carriedIn.toString(); }},
        {u"扣除预存", true, [](const model::Bill &b) { return b.deducted.toString(); }},
    };
    return columns;
}

const QList<BillColumn> &planRowColumns()
{
    static const QList<BillColumn> columns = [] {
        // Works on a copy, so the shared list is not changed. The order of the finished list fixes
        // both the select and the comparison, which is why a column can be added here without
        // touching either.
        QList<BillColumn> list = sharedColumns();
        list += QList<BillColumn>{
            {u"水表型号", false, [](const model::Bill &b) { return b.model; }},
            {u"滞纳金", true, [](const model::Bill &b) { return b.lateFee.toString(); }},
            {u"本期金额", true, [](const model::Bill &b) { return b.total.toString(); }},
            {u"开票金额", true, [](const model::Bill &b) { return b.invoice.toString(); }},
            {u"累积欠费", true, [](const model::Bill &b) { return b.remainder.toString(); }},
            {u"收费与否", false, [](const model::Bill &b) { return b.paid; }},
        };
        return list;
    }();
    return columns;
}

const QList<BillColumn> &openBillColumns()
{
    static const QList<BillColumn> columns = [] {
        QList<BillColumn> list = sharedColumns();
        // The names repeat those of the plan row, but the values come from the bill's open fields:
        // the two rows can differ in late fee, total, invoice, remainder and mark, and each is
        // held to its own figures.
        list += QList<BillColumn>{
            {u"滞纳金", true, [](const model::Bill &b) { return b.openLateFee.toString(); }},
            {u"本期金额", true, [](const model::Bill &b) { return b.openTotal.toString(); }},
            {u"开票金额", true, [](const model::Bill &b) { return b.openInvoice.toString(); }},
            {u"累积欠费", true, [](const model::Bill &b) { return b.openRemainder.toString(); }},
            {u"收滞金额", true, [](const model::Bill &b) { return b.openBase.toString(); }},
            {u"收费与否", false, [](const model::Bill &b) { return b.open; }},
        };
        return list;
    }();
    return columns;
}

// Field i of the result belongs to column i of the list, which differences() depends on. Null is
// read as an empty text, so an unset column and an empty one are treated alike.
QString selectList(const QList<BillColumn> &columns)
{
    QStringList names;
    for (const BillColumn &c : columns)
        names << u"ifnull(%1,'')"_qs.arg(QString::fromUtf16(c.column));
    return names.join(u',');
}

// What differs between a row read back (fields from the first) and the bill.
QStringList differences(const QList<BillColumn> &columns, const QStringList &fields,
                        const model::Bill &bill)
{
    QStringList found;
    // The caller has to cut off the key fields first, so that both lists start at the same column.
    // A field that is missing reads as empty and is reported unless the tariff also gives nothing.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const BillColumn &c = columns[i];
        const QString stored = fields.value(i).trimmed();
        const QString expected = c.expected(bill);
        const bool same = c.number ? money(stored) == money(expected) : stored == expected;
        if (!same)
            found << u"%1 %2 (the tariff gives %3)"_qs.arg(QString::fromUtf16(c.column),
                                                         stored.isEmpty() ? u"empty"_qs : stored,
                                                         expected.isEmpty() ? u"empty"_qs : expected);
    }
    return found;
}

} // namespace

// Every bill, open bill, account and balance as the simulation's own tariff and the
// steps it took say they should stand, to the cent.
void Simulation::Private::checkCharges()
{
    QStringList problems;
    // The accounts.
    QHash<QString, QStringList> accounts;
    for (const QString &line :
         rows(checker(), u"select 水表编号,ifnull(用户编号,''),ifnull(所属总表,''),ifnull(用水性质,''),"
                         "ifnull(收费模式,''),ifnull(最小需量,0),ifnull(抄表状态,''),"
                         "ifnull(累积欠费,0) from G_抄表信息"_qs)) {
        // Without the key, the seven fields stand in the same order as `expected` and `names`
        // below; the three have to be changed together.
        accounts.insert(line.section(u'|', 0, 0), line.split(u'|').mid(1));
    }
    // The loop below starts from the simulation's meters and would never come across an account
    // that only the books have; the count reveals it.
    if (accounts.size() != meters.size())
        problems << u"the books hold %1 reading accounts, the simulation made %2"_qs
                        .arg(accounts.size())
                        .arg(meters.size());
    QHash<QString, Decimal> balances;
    for (const QString &line :
         rows(checker(), u"select 水表编号,sum(预存金额) from E_预存水费 group by 水表编号"_qs))
        balances.insert(line.section(u'|', 0, 0), money(line.section(u'|', 1)));
    for (const Meter &m : std::as_const(meters)) {
        const QStringList g = accounts.value(m.number);
        const QStringList expected = {m.customer, m.group, m.category, m.mode,
                                      QString::number(m.baseVolume), m.state, m.carried.toString()};
        static const QStringList names = {u"用户编号"_qs, u"所属总表"_qs, u"用水性质"_qs, u"收费模式"_qs,
                                          u"最小需量"_qs, u"抄表状态"_qs, u"累积欠费"_qs};
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Indexes 4 and 6 are 最小需量 and 累积欠费, compared as amounts so that the way zeros are
            // written does not matter. The rest must match as text.
            const bool number = i == 4 || i == 6;
            const QString stored = g.value(i).trimmed();
            if (number ? money(stored) != money(expected[i]) : stored != expected[i])
                problems << u"%1 (%2): the account holds %3 %4, the simulation expects %5"_qs.arg(
                    m.number, m.customer, names[i], stored, expected[i]);
        }
        Decimal balance;
        // Adds up the balance over every number belonging to this account, so money booked under a
        // number from before a swap is included.
        for (auto it = balances.cbegin(); it != balances.cend(); ++it) {
            if (m.holds(it.key()))
                balance += it.value();
        }
        if (balance != m.balance)
            problems << u"%1 (%2): the prepaid balance is %3, the simulation expects %4"_qs.arg(
                m.number, m.customer, balance.toString(), m.balance.toString());
    }
    // The plans and their bills.
    QStringList stored;
    for (const QString &line : rows(checker(), u"select 计划名称,计划状态,ifnull(加锁总表,'') from "
                                               "J_抄表计划 order by 计划名称"_qs))
        stored << line;
    QStringList expected;
    for (const PlanState &plan : std::as_const(plans)) {
        // The order in which groups were locked has no meaning, so both sides are sorted and
        // joined by commas: a stored B&A and a simulated A, B both become A,B.
        QStringList locked;
        for (const QString &group : std::as_const(plan.locked))
            locked << group;
        std::sort(locked.begin(), locked.end());
        expected << plan.name + u'|' + (plan.submitted ? u"完成"_qs : u"录入示数"_qs) + u'|'
                        + locked.join(u',');
    }
    std::sort(expected.begin(), expected.end());
    for (QString &line : stored) {
        QStringList locked = line.section(u'|', 2).split(u'&', Qt::SkipEmptyParts);
        std::sort(locked.begin(), locked.end());
        line = line.section(u'|', 0, 1) + u'|' + locked.join(u',');
    }
    if (stored != expected)
        problems << u"the plans are %1, the simulation made %2"_qs.arg(stored.join(u"; "_qs),
                                                                      expected.join(u"; "_qs));
    // Points into the bills held by `plans`, which must not be changed while this table is in use.
    // It is filled during the pass over the plan rows and then read for the open bills.
    QHash<QString, const model::Bill *> open; // plan|meter
    for (const PlanState &plan : std::as_const(plans)) {
        // Each comparison runs both ways: rows the simulation does not know turn up while reading,
        // and bills that have no row are found afterwards as those missing from this set.
        QSet<QString> seen;
        for (const QString &line :
             rows(checker(), u"select 水表编号,%1 from %2"_qs.arg(selectList(planRowColumns()),
                                                               billTable(plan.name)))) {
            const QStringList f = line.split(u'|');
            const QString meter = f.value(0);
            seen << meter;
            const auto bill = plan.bills.constFind(meter);
            if (bill == plan.bills.cend()) {
                problems << u"plan %1 bills meter %2, which the simulation left out"_qs.arg(plan.name,
                                                                                          meter);
                continue;
            }
            for (const QString &difference : differences(planRowColumns(), f.mid(1), *bill))
                problems << u"plan %1, meter %2: %3"_qs.arg(plan.name, meter, difference);
            // A non-empty mark means the simulation expects this bill to be among the unpaid ones.
            // Bills without it are left out, so a row found for one of them is reported as
            // unexpected.
            if (!bill->open.isEmpty())
                open.insert(plan.name + u'|' + meter, &*bill);
        }
        for (auto it = plan.bills.cbegin(); it != plan.bills.cend(); ++it) {
            if (!seen.contains(it.key()))
                problems << u"plan %1 has no bill for meter %2"_qs.arg(plan.name, it.key());
        }
    }
    QSet<QString> openSeen;
    for (const QString &line :
         rows(checker(), u"select 抄表计划,水表编号,%1 from K_欠费用户"_qs.arg(
                             selectList(openBillColumns())))) {
        const QStringList f = line.split(u'|');
        const QString key = f.value(0) + u'|' + f.value(1);
        openSeen << key;
        // value() returns a null pointer for an unknown key, which means that the bill should not
        // be open, or not exist at all. The key was noted before this, so the pass below is not
        // affected.
        const model::Bill *bill = open.value(key);
        if (!bill) {
            problems << u"an open bill of plan %1 for meter %2 that the simulation does not expect"_qs
                            .arg(f.value(0), f.value(1));
            continue;
        }
        for (const QString &difference : differences(openBillColumns(), f.mid(2), *bill))
            problems << u"open bill of plan %1, meter %2: %3"_qs.arg(f.value(0), f.value(1),
                                                                    difference);
    }
    for (auto it = open.cbegin(); it != open.cend(); ++it) {
        if (!openSeen.contains(it.key()))
            problems << u"no open bill for %1"_qs.arg(it.key());
    }
    if (!problems.isEmpty())
        throw Failure(u"the charges are not what the tariff gives:\n  "_qs + problems.join(u"\n  "_qs));
}

// Per customer account: the water that went through its registers is billed once,
// whatever document bills it:
//   flow = what submitted plans billed (volume read and extra volume charged, rows
//          rolled forward) + what work-order fees charged + what sewage orders exempted
//        + water out of service (recorded while suspended; the resumption's survey
//          re-bases the account without charging it, by design)
//        + the extra volume the account holds for its next plan
//        + what the register shows beyond the reading the account carries.
void Simulation::Private::checkEveryTon()
{
    QHash<QString, qint64> planned; // meter number -> volume the submitted plans billed
    // Only submitted plans count. Water read into a plan that is still open has not been charged
    // yet and has to show up in the other terms of the sum.
    for (const QString &name : planNames(u"完成"_qs)) {
        // A zero reading alone does not prove that nobody read the meter, as a new register may
        // really stand at 0. Only a row that started above zero is taken as unread.
        const QString unread = u"(a.本期示数=0 and a.抄表水量=0 and a.上期示数<>0)"_qs;
        // No mark on the row and no open bill for the same plan and meter: the plan was submitted,
        // but this row led to no bill.
        const QString unbilled = u"(a.收费与否 is null and not exists (select 1 from K_欠费用户 k "
                                 "where k.抄表计划=%1 and k.水表编号=a.水表编号))"_qs.arg(quoted(name));
        // The read volume counts unless the row is unread; the extra volume counts only if a bill
        // was made and the meter was either read or is in the base mode. With 30 t read and 5 t
        // extra, a billed row gives 35 and an unbilled one 30; an unread but billed row gives 5 in
        // the base mode and 0 otherwise.
        for (const QString &line : rows(
                 checker(),
                 u"select a.水表编号,if(%1,0,a.抄表水量)+if(not %2 and (not %1 or a.收费模式=%3),"
                 "a.贴补水量,0) from %4 a where a.本期金额>=0 and not (%1 and %2)"_qs
                     .arg(unread, unbilled, quoted(QString::fromUtf16(model::kModeBase)),
                          billTable(name)))) {
            planned[line.section(u'|', 0, 0)] += line.section(u'|', 1).toLongLong();
        }
    }
    // A discharge may run across the top of the register.
    QList<QStringList> discharges; // meter number, start, end
    // An order that has not been archived contributes nothing here, so its water has to be covered
    // by one of the other terms.
    for (const QString &line :
         rows(checker(), u"select 水表编号,开始示数,终止示数 from F_排污营业 where "
                         "传票状态='已归档' and 排污核减='否'"_qs))
        discharges << line.split(u'|');
    QHash<QString, QStringList> accounts;
    for (const QString &line : rows(checker(), u"select 水表编号,水表示数,贴补水量 from G_抄表信息"_qs))
        accounts.insert(line.section(u'|', 0, 0), line.split(u'|').mid(1));
    QStringList problems;
    for (const Meter &m : std::as_const(meters)) {
        qint64 billed = 0, exempted = 0;
        for (auto it = planned.cbegin(); it != planned.cend(); ++it) {
            if (m.holds(it.key()))
                billed += it.value();
        }
        for (const QStringList &discharge : std::as_const(discharges)) {
            // largestOf gives no value for a meter of another account, which skips the discharge.
            // Otherwise it supplies the top of the register the discharge ran through, which after
            // a swap need not be the present one.
            if (const auto largest = m.largestOf(discharge.value(0)))
                exempted += model::advance(discharge.value(1).toLongLong(),
                                           discharge.value(2).toLongLong(), *largest);
        }
        const QStringList g = accounts.value(m.number);
        const qint64 extra = g.value(1).toLongLong();
        // Water that ran after the last reading the account took over. It has not been charged by
        // anything, yet it is part of the flow, so without this term the sum would fall short
        // between two plans.
        const qint64 beyond = model::advance(g.value(0).toLongLong(), m.physical, m.largest);
        // Each ton belongs in exactly one term: 100 t of flow may be 60 billed, 10 in fees, 5
        // exempted, 5 held as extra volume and 20 still beyond the reading. A sum above the flow
        // means water counted twice, one below it water that was lost.
        const qint64 counted = billed + m.feeVolume + exempted + m.outOfService + extra + beyond;
        if (counted != m.flow)
            problems << u"%1 (%2): %3 t went through the meter, but plans billed %4, fees charged "
                        "%5, sewage exempted %6, out of service %7, extra volume held %8 and the "
                        "register is %9 beyond the account's reading"_qs.arg(m.number, m.customer)
                            .arg(m.flow)
                            .arg(billed)
                            .arg(m.feeVolume)
                            .arg(exempted)
                            .arg(m.outOfService)
                            .arg(extra)
                            .arg(beyond);
    }
    if (!problems.isEmpty())
        throw Failure(u"water is not billed exactly once:\n  "_qs + problems.join(u"\n  "_qs));
}

} // namespace simulation
