#include "runtime/meterstock.h"

#include "runtime/U_subsoft.h"
#include "runtime/guardedbatch.h"

#include <algorithm>

namespace meterstock {

namespace {

const QString kStateVariable = QStringLiteral("@wh_meter_in_state");

QString stateList(const QStringList &states)
{
    QStringList literals;
    for (const QString &state : states)
        literals << quoted(state);
    return literals.join(u',');
}

// Lock the meter's rows, count those in one of the states, refuse unless there
// is one.
QString expectStateWhere(const QString &number, const QString &stateCondition)
{
    return guard::lockInto(kStateVariable, QStringLiteral("count(*)"),
                           QStringLiteral("E_水表信息 where 水表编号 = ") + quoted(number)
                               + QStringLiteral(" and ") + stateCondition)
           + guard::refuseUnless(kStateVariable + QStringLiteral(" > 0"), stateChangedMessage());
}

QString inStates(const QStringList &states)
{
    return QStringLiteral("coalesce(水表状态, '') in (") + stateList(states) + u')';
}

const QStringList &heldStates()
{
    static const QStringList held{kReserved, kIssued, kInService, kSuspended, kResumed};
    return held;
}

} // namespace

QString expectState(const QString &number, const QStringList &expected)
{
    return expectStateWhere(number, inStates(expected));
}

QString move(const QString &number, const QString &from, const QString &to)
{
    return move(number, QStringList{from}, to);
}

QString move(const QString &number, const QStringList &from, const QString &to)
{
    return expectState(number, from) + QStringLiteral("update E_水表信息 set 水表状态 = ")
           + quoted(to) + QStringLiteral(" where 水表编号 = ") + quoted(number)
           + QStringLiteral(";\n");
}

QString moveWhileIn(const QString &number, const QStringList &from, const QString &to)
{
    return QStringLiteral("update E_水表信息 set 水表状态 = ") + quoted(to)
           + QStringLiteral(" where 水表编号 = ") + quoted(number) + QStringLiteral(" and ")
           + inStates(from) + QStringLiteral(";\n");
}

QString sendToCalibration(const QString &number)
{
    return moveWhileIn(number,
                       {kIssued, kInService, kSuspended, kResumed, kAwaitingReturn, QString()},
                       kAwaitingCalibration);
}

bool deletable(const QString &state)
{
    return !heldStates().contains(state.trimmed());
}

QString remove(const QString &number, const QString &shownState)
{
    return expectStateWhere(number, inStates({shownState.trimmed()}) + QStringLiteral(" and not ")
                                        + inStates(heldStates()))
           + QStringLiteral("delete from E_水表信息 where 水表编号 = ") + quoted(number)
           + QStringLiteral(";\n");
}

QString stateChangedMessage()
{
    return QStringLiteral("该水表的状态已经改变（可能已被其他工作站处理），请刷新列表后重新选择！");
}

// --- Intake -----------------------------------------------------------------------------
namespace {

// The delivery's suffixes as numbers: "1" + suffix keeps the leading zeros, the
// leading 1 is cut off again when the number is written.
qint64 guardedFirst(const Delivery &delivery)
{
    return (QStringLiteral("1") + delivery.firstSuffix).toLongLong();
}

qint64 guardLimit(const Delivery &delivery)
{
    qint64 limit = 2;
    for (qsizetype digit = 0; digit < delivery.firstSuffix.size(); ++digit)
        limit *= 10;
    return limit;
}

QString numberOf(const Delivery &delivery, qint64 guarded)
{
    return delivery.prefix + QString::number(guarded).mid(1);
}

} // namespace

Numbering numbering(const Delivery &delivery)
{
    Numbering result;
    if (delivery.prefix.size() + delivery.firstSuffix.size() > kNumberWidth) {
        result.problem = numberTooLongMessage();
        return result;
    }
    const qint64 first = guardedFirst(delivery);
    const qint64 last = first + std::max(delivery.count, 1) - 1;
    // Past the largest suffix of its width the numbering would wrap round to
    // numbers of another series; such a delivery is refused whole.
    if (last >= guardLimit(delivery)) {
        result.problem = suffixOverflowMessage();
        return result;
    }
    result.first = numberOf(delivery, first);
    result.last = numberOf(delivery, last);
    return result;
}

QString numberTooLongMessage()
{
    return QStringLiteral("水表编号（前缀加表号）不能超过16个字符，请缩短前缀或表号！");
}

QString suffixOverflowMessage()
{
    return QStringLiteral("添加只数超出了开始表号的位数所能编的号码，请增加开始表"
                          "号的位数或减少添加只数！");
}

namespace {

// The running numbers 0 .. count - 1 as a derived table wh_s(i): a cross join of the
// ten digits, one copy per decimal place. The server makes ten thousand numbers this
// way in a few milliseconds (a recursive query takes tens).
QString runningNumbers(int count)
{
    QStringList places;
    QStringList terms;
    qint64 weight = 1;
    int place = 0;
    do {
        places << QStringLiteral("wh_d wh_d%1").arg(place);
        terms << QStringLiteral("%1 * wh_d%2.d").arg(weight).arg(place);
        weight *= 10;
        ++place;
    } while (weight < count);
    return QStringLiteral("(select ") + terms.join(QStringLiteral(" + "))
        + QStringLiteral(" as i from ") + places.join(QStringLiteral(", "))
        + QStringLiteral(") wh_s");
}

// A meter may come without a date: the server refuses an empty text for a date.
QString dateOrNull(const QString &date)
{
    return date.isEmpty() ? QStringLiteral("null") : quoted(date);
}

} // namespace

QString intakeStatement(const Delivery &delivery, const QString &operatorName)
{
    // The numbers are made once by the server into a table of this session; its
    // column takes the account set's character set, so the meter-number index serves
    // the lookups. A temporary table does not end the batch's transaction.
    const QString numbers =
        QStringLiteral(
            "drop temporary table if exists wh_intake;\n"
            "create temporary table wh_intake (水表编号 varchar(16) not null) engine=memory;\n"
            "insert into wh_intake with wh_d(d) as (select 0 union all select 1 union all "
            "select 2 union all select 3 union all select 4 union all select 5 union all "
            "select 6 union all select 7 union all select 8 union all select 9) "
            "select concat(%1, substr(cast(%2 + i as char), 2)) from %3 where i < %4;\n")
            .arg(quoted(delivery.prefix), QString::number(guardedFirst(delivery)),
                 runningNumbers(delivery.count), QString::number(delivery.count));
    // The locking read takes the numbers present and the gaps of those still free, so a
    // second workstation's intake of the same numbers waits for this one.
    const QString present = QStringLiteral(
        "select distinct e.水表编号 from wh_intake n join E_水表信息 e on e.水表编号 = n.水表编号 "
        "order by e.水表编号 for update;\n");
    const QString values = QStringList{quoted(delivery.model),
                                       quoted(delivery.initialReading),
                                       quoted(delivery.maximumReading),
                                       quoted(operatorName),
                                       dateOrNull(delivery.initialDate),
                                       dateOrNull(delivery.calibrationDate),
                                       quoted(kInStock),
                                       quoted(delivery.manufacturer)}
                               .join(u',');
    const QString insert =
        QStringLiteral("insert into E_水表信息 (水表编号,规格型号,初始示数,最大示数,入库人员,"
                       "初始日期,校验日期,水表状态,生产厂家) select n.水表编号,")
        + values
        + QStringLiteral(" from wh_intake n where not exists (select 1 from E_水表信息 e "
                         "where e.水表编号 = n.水表编号);\n"
                         "drop temporary table wh_intake;\n");
    return numbers + present + insert;
}

} // namespace meterstock
