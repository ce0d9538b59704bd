/*
 * Derives customer numbers from a row count and builds the SQL that looks for numbers in use. A
 * proposal runs two statements on the one query object: the count gives the starting number, then
 * the taken numbers from there upward are read and stepped over. The count must therefore be taken
 * out of the query before the second statement replaces its rows. freeNumberGuard is separate and
 * belongs in the batch that saves.
 */
#include "runtime/customernumbers.h"

#include "runtime/U_subsoft.h"
#include "runtime/guardedbatch.h"

#include "platform/db/dberror.h"

#include <QSet>

namespace customernumbers {

namespace {

// Customer numbers held by an order or a customer, as whole numbers from `from` up.
// Text that is no plain number cannot collide with a proposed number and is passed
// over; trailing blanks do not count, as the text comparison ignores them too.
QString takenFrom(const QString &table, qint64 from)
{
    // At most 18 digits fit a qint64, so the conversion in firstFreeNumber cannot overflow.
    return QStringLiteral("select 用户编号 from %1 where trim(用户编号) regexp '^[0-9]{1,18}$' "
                          "and cast(trim(用户编号) as decimal(20,0)) >= %2")
        .arg(table)
        .arg(from);
}

} // namespace

QString countStatement()
{
    return QStringLiteral("select count(用户编号) as YhCount  from  F_报装申请 ");
}

qint64 countFrom(const db::Query &query)
{
    return query.fieldByName(QStringLiteral("YhCount")).asInteger();
}

qint64 numberFromCount(qint64 count)
{
    // A count of 0 gives 100001, a count of 25 gives 100026.
    return count + kFirstCustomerNumber;
}

QString voucherNumber(const QString &customerNumber)
{
    return QStringLiteral("XZ-") + customerNumber + QStringLiteral("-1");
}

QString extraMeterVoucherNumber(const QString &customerNumber)
{
    return QStringLiteral("ZB-") + customerNumber + QStringLiteral("-1");
}

QString takenNumbersStatement(qint64 from)
{
    return takenFrom(QStringLiteral("F_报装申请"), from) + QStringLiteral(" union ")
        + takenFrom(QStringLiteral("H_用户信息"), from);
}

qint64 firstFreeNumber(qint64 from, db::Query &takenNumbers)
{
    QSet<qint64> taken;
    for (takenNumbers.first(); !takenNumbers.eof(); takenNumbers.next())
        taken.insert(takenNumbers.field(0).asString().trimmed().toLongLong());
    // Gaps are used: from 100026 with 100026, 100027 and 100030 taken, the result is 100028. An
    // empty result returns from itself.
    qint64 number = from;
    while (taken.contains(number))
        ++number;
    return number;
}

qint64 proposeNumber(const QString &operatorName, db::Query &query)
{
    LogAndOpen(operatorName, query, countStatement());
    return proposeNumberFromCount(operatorName, query, countFrom(query));
}

qint64 proposeNumberFromCount(const QString &operatorName, db::Query &query, qint64 count)
{
    const qint64 from = numberFromCount(count);
    LogAndOpen(operatorName, query, takenNumbersStatement(from));
    return firstFreeNumber(from, query);
}

QString freeNumberGuard(const QString &customerNumber, const QString &voucher)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the voucher text
    // would stay as it is. The customer number is looked for in both tables, the voucher number
    // only among the orders.
    return QStringLiteral("select count(*) into @wh_taken_orders from F_报装申请 where 传票号 = %1 "
                          "or 用户编号 = %2 for update;\n"
                          "select count(*) into @wh_taken_customers from H_用户信息 where "
                          "用户编号 = %2 for update;\n")
               .arg(quoted(voucher), quoted(customerNumber))
        + guard::refuseUnless(QStringLiteral("@wh_taken_orders + @wh_taken_customers = 0"),
                              numberTakenMessage());
}

QString numberTakenMessage()
{
    return QStringLiteral("该用户编号已经被使用，请关闭本页面后重新打开，以取得新的用户编号！");
}

} // namespace customernumbers
