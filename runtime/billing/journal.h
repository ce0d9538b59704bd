#pragma once

// The yearly receipt journal SF_<yyyy>: the one place that writes its rows.
//
// 收款金额 holds whole yuan. The server would round a fraction into the int column
// silently (100.50 stored as 101), so an amount with cents never reaches it: a typed
// amount is checked on screen with centsProblem(), and journalInsert() refuses one
// that slipped through before any statement is built.
//
// The journal of a year is created when missing. A table definition commits at once,
// so ensureJournal() runs before the batch that writes the row, never inside it; a
// session left open across New Year then writes into the new year's journal.

#include "runtime/clock.h"

#include "platform/db/decimal.h"
#include "platform/db/query.h"

#include <QDate>
#include <QString>

#include <optional>
#include <stdexcept>

namespace billing {

// The column list of a journal table, as account-set creation makes it.
QString journalColumns();

// Creates SF_<year of date> with journalColumns() when it is missing (CREATE TABLE IF
// NOT EXISTS, with its indexes) and returns its name. Raises db::DbError.
QString ensureJournal(db::Query &query, const QDate &date = workstation::today());

// True when amount is a whole number of yuan.
bool isWholeYuan(const db::Decimal &amount);
// The check of a typed amount that goes into the journal: nullopt when text is empty
// or a whole number of yuan; otherwise the message to show, naming caption, e.g.
// "预收费用必须是整元金额（不能有角分）！" or "预收费用必须是数字！".
std::optional<QString> centsProblem(const QString &caption, const QString &text);

// The check of a payment date (收款时间) typed for the journal: nullopt when date is not
// after today and, with journalYear (not 0), lies in that year, the year of the
// journal that holds or takes the row; otherwise the message naming caption, e.g.
// "缴费日期不能晚于今天！". A date of another year would sit in the wrong year's
// journal, where the day's and year's totals never find it.
std::optional<QString> paymentDateProblem(const QString &caption, const QDate &date,
                                          int journalYear);

// Raised by journalInsert() for an amount with cents.
class CentsRefused : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// One row of the journal. Empty texts are stored as NULL, except where noted.
struct JournalRow
{
    QString kind;            // 类型: '已收', '作废', '托收', ...
    QString customerNumber;  // 用户编号
    QString holderName;      // 户主姓名
    QString cashier;         // 收费人
    QString settlement;      // 结算方式: '现金', ...
    QString chargeType;      // 收费类型: '新装', '水费', '预存', ...
    db::Decimal amount;      // 收款金额, whole yuan
    QString receiptNumber;   // 票据编号
    QString receiptState;    // 票据状态
    QString postedBy;        // 销账人
    QString receivedAt;      // 收款时间 'yyyy/MM/dd[ hh:mm:ss]'; empty: the server's now()
    QString handover;        // 收款交接
    QString timeRemark;      // 时间备注 (a date text) or empty
    QString remark;          // 备注
    QString method;          // 收费方式: '坐收', '走收', ...
};

// "insert into <journal> (...) values (...);\n" with every value quoted: one
// statement holding the row's final values. Raises CentsRefused when row.amount has
// cents. journal is a name from ensureJournal() or YearTableName().
QString journalInsert(const QString &journal, const JournalRow &row);

} // namespace billing
