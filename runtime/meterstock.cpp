#include "runtime/meterstock.h"

#include "runtime/U_subsoft.h"
#include "runtime/guardedbatch.h"

#include <algorithm>

namespace meterstock {

namespace {

const QString kStateVariable = QStringLiteral("@wh_meter_in_state");

QString stateList(const QStringList &states) {
  QStringList literals;
  for (const QString &state : states)
    literals << quoted(state);
  return literals.join(u',');
}

// Lock the meter's rows, count those in one of the states, refuse unless there
// is one.
QString expectStateWhere(const QString &number, const QString &stateCondition) {
  return guard::lockInto(kStateVariable, QStringLiteral("count(*)"),
                         QStringLiteral("E_水表信息 where 水表编号 = ") +
                             quoted(number) + QStringLiteral(" and ") +
                             stateCondition) +
         guard::refuseUnless(kStateVariable + QStringLiteral(" > 0"),
                             stateChangedMessage());
}

QString inStates(const QStringList &states) {
  return QStringLiteral("coalesce(水表状态, '') in (") + stateList(states) +
         u')';
}

const QStringList &heldStates() {
  static const QStringList held{kReserved, kIssued, kInService, kSuspended,
                                kResumed};
  return held;
}

} // namespace

QString expectState(const QString &number, const QStringList &expected) {
  return expectStateWhere(number, inStates(expected));
}

QString move(const QString &number, const QString &from, const QString &to) {
  return move(number, QStringList{from}, to);
}

QString move(const QString &number, const QStringList &from,
             const QString &to) {
  return expectState(number, from) +
         QStringLiteral("update E_水表信息 set 水表状态 = ") + quoted(to) +
         QStringLiteral(" where 水表编号 = ") + quoted(number) +
         QStringLiteral(";\n");
}

bool deletable(const QString &state) {
  return !heldStates().contains(state.trimmed());
}

QString remove(const QString &number, const QString &shownState) {
  return expectStateWhere(number, inStates({shownState.trimmed()}) +
                                      QStringLiteral(" and not ") +
                                      inStates(heldStates())) +
         QStringLiteral("delete from E_水表信息 where 水表编号 = ") +
         quoted(number) + QStringLiteral(";\n");
}

QString stateChangedMessage() {
  return QStringLiteral(
      "该水表的状态已经改变（可能已被其他工作站处理），请刷新列表后重新选择！");
}

// --- Intake
// -------------------------------------------------------------------

namespace {

// The delivery's suffixes as numbers: "1" + suffix keeps the leading zeros, the
// leading 1 is cut off again when the number is written.
qint64 guardedFirst(const Delivery &delivery) {
  return (QStringLiteral("1") + delivery.firstSuffix).toLongLong();
}

qint64 guardLimit(const Delivery &delivery) {
  qint64 limit = 2;
  for (qsizetype digit = 0; digit < delivery.firstSuffix.size(); ++digit)
    limit *= 10;
  return limit;
}

QString numberOf(const Delivery &delivery, qint64 guarded) {
  return delivery.prefix + QString::number(guarded).mid(1);
}

} // namespace

Numbering numbering(const Delivery &delivery) {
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

QString numberTooLongMessage() {
  return QStringLiteral(
      "水表编号（前缀加表号）不能超过16个字符，请缩短前缀或表号！");
}

QString suffixOverflowMessage() {
  return QStringLiteral("添加只数超出了开始表号的位数所能编的号码，请增加开始表"
                        "号的位数或减少添加只数！");
}

QString intakeStatement(const Delivery &delivery, const QString &operatorName) {
  // The numbers are made by the server. The cast puts them in the columns'
  // character set, so that the meter-number index serves the lookups.
  const QString limit =
      QStringLiteral("SET STATEMENT max_recursive_iterations = %1 FOR ")
          .arg(std::max(delivery.count, 1));
  const QString numbers =
      QStringLiteral(
          "with recursive wh_i(i) as (select 0 union all select i + 1 from "
          "wh_i "
          "where i < %1), wh_n(水表编号) as (select cast(concat(%2, "
          "substr(cast(%3 + i as char), 2)) as char charset gbk) from wh_i) ")
          .arg(QString::number(delivery.count - 1), quoted(delivery.prefix),
               QString::number(guardedFirst(delivery)));
  // The locking read takes the numbers present and the gaps of those still
  // free, so a second workstation's intake of the same numbers waits for this
  // one.
  const QString present =
      limit + numbers +
      QStringLiteral(
          "select distinct e.水表编号 from wh_n join E_水表信息 e "
          "on e.水表编号 = wh_n.水表编号 order by e.水表编号 for update;\n");
  const QString values = QStringList{quoted(delivery.model),
                                     quoted(delivery.initialReading),
                                     quoted(delivery.maximumReading),
                                     quoted(operatorName),
                                     quoted(delivery.initialDate),
                                     quoted(delivery.calibrationDate),
                                     quoted(kInStock),
                                     quoted(delivery.manufacturer)}
                             .join(u',');
  const QString insert =
      limit +
      QStringLiteral("insert into E_水表信息 "
                     "(水表编号,规格型号,初始示数,最大示数,入库人员,"
                     "初始日期,校验日期,水表状态,生产厂家) ") +
      numbers + QStringLiteral("select wh_n.水表编号,") + values +
      QStringLiteral(" from wh_n where not exists (select 1 from E_水表信息 e "
                     "where e.水表编号 = wh_n.水表编号);\n");
  return present + insert;
}

} // namespace meterstock
