#pragma once

// The bill of a customer meter: the one formula that turns a plan's bill row into what
// the customer owes, applied to one meter (the correction of a reading) or to every
// meter of a plan not billed yet (the settlement).
//
// On the bill rows of CB_<plan>_A it covers, the formula
//   - takes the prepaid balance of the row's customer meter (E_预存水费 of its 用户编号
//     and 水表编号: a closed account's balance stays its own when the meter number is
//     fitted at another customer) as it stands now, plus what an earlier bill of the
//     row deducted from it, so a re-bill uses the balance once;
//   - computes 本期金额 by the charge mode (a row with another mode keeps its total):
//       基数*用水单价            (最小需量+贴补水量)*水费单价 + 容量水费+水资源费+上期欠费+滞纳金
//                                (a deduction, 贴补水量 below 0, only as far as readingcharge.h
//                                applies it)
//       (基数+用水量)*用水单价   最小需量*水费单价 + 抄表水费 + the same four
//       用水量*用水单价          抄表水费 + the same four
//   - invoices it in whole yuan (开票金额, halves away from zero), the remainder to
//     累积欠费, and deducts whole yuan from the balance, FLOOR(balance) at most, only
//     from an invoice above 0, so the cents stay in the balance;
//   - writes the balance back (the customer meter's row goes only at exactly 0; a debt,
//     below 0, stays), replaces the meter's open bill of the plan in K_欠费用户
//     ("已收" when the balance covers it all, else "未收") and writes the prepaid part
//     as a receipt row of the journal.
// A row whose total comes out empty or below 0 gets no bill: nothing could collect it.
//
// Each function gives one batch for Runner::guarded: it refuses unless the plan is
// still 录入示数 (which also keeps two settlements of one plan apart), so the whole
// bill is written or none of it.

#include "runtime/billing/plantables.h"

#include <QString>

namespace billing {

// The charge modes of 收费模式.
inline constexpr char16_t kModeBase[] = u"基数*用水单价";
inline constexpr char16_t kModeBaseAndVolume[] = u"(基数+用水量)*用水单价";
inline constexpr char16_t kModeVolume[] = u"用水量*用水单价";

// Which reading a correction changes.
enum class Reading { Previous, Current };

// The receipts of one meter for a plan as the operator was shown them before a
// correction: the journals the plan's bills can have been collected in and what their
// rows of the meter for the plan held then.
struct ReceiptsSeen
{
    QStringList journals; // SF_<yyyy> from the plan's first year on, oldest first
    QString fingerprint;  // changes whenever one of those rows is added or changed
};

// Reads the journals and the fingerprint (two selects). Call it before the question
// of collectedReceipts is asked, and ensureJournal() before it. Raises db::DbError.
ReceiptsSeen receiptsSeen(const Runner &run, db::Query &query, const Plan &plan,
                          const QString &meter);

// The correction of one meter's reading and its new bill: refused when the meter's
// receipts of the plan changed since seen was read (a collection posted meanwhile is
// never voided unseen); then the reading, the volume (本期示数-上期示数) and its charge,
// the voiding of the meter's earlier receipts of the plan in every journal of seen,
// then the formula, its prepaid receipt going into journal. Refused when the new total
// is empty or below 0. Ends with the select of the meter's rows (the columns of
// correctionColumns()). journal is a name from ensureJournal(); today is yyyy/MM/dd.
QString meterRebilling(const Plan &plan, const QString &meter, Reading reading,
                       qint64 value, const ReceiptsSeen &seen, const QString &journal,
                       const QString &today);
// The 32 columns the correction lists, comma separated.
QString correctionColumns();

// The receipts of the meter for the plan collected at the counter (or otherwise in
// cash) and not voided, in every journal of journals: "select 票据编号,收款金额,收款时间
// ..." oldest first.
QString collectedReceipts(const Plan &plan, const QString &meter, const QStringList &journals);

// The settlement of a plan: the formula over every bill row of a group locked for
// billing that has no bill yet (no open bill of the plan, 收费与否 not set). Rows
// already billed, open or collected, are left as they are, so settling again bills
// nobody twice. Ends with the summary select (settlementColumns(), one row per
// group and a last row "合计").
QString planSettlement(const Plan &plan, const QString &journal, const QString &today);
// The same for a plan of many groups as parts of one transaction (Runner::parts):
// first the rows are fixed, a part per entry of groupParts (from partsOfGroups over
// billGroupCounts()), then billed in the same parts, and the last part is the
// summary select. An empty entry stands for all groups.
QStringList planSettlementParts(const Plan &plan, const QString &journal, const QString &today,
                                const QList<QStringList> &groupParts);
// "select count(*) ..." of the rows planSettlement would bill now.
QString unsettledCount(const Plan &plan);

// Open bills being re-totalled (a late fee switched on or off) whose plan has been
// submitted: the submission carried their old remainder into the reading account
// (G_抄表信息.累积欠费), from which the next plan takes it, so the change of the remainder
// has to follow it there: into the customer's account under the bill's meter or, when
// a swap moved the account, under the meter fitted since (F_故障归档).
// Run after 本期金额 is recomputed and before 累积欠费 is. bills
// is a where clause over K_欠费用户 (unqualified columns, values quoted).
QString carriedRemainderChange(const QString &bills);

// Refusal texts.
QString notReadingMessage();   // the plan is no longer being read
QString negativeBillMessage(); // a corrected total empty or below 0
QString receiptsChangedMessage(); // the meter's receipts changed since the question

} // namespace billing
