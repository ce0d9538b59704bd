#pragma once

// The charges that a reading puts on a bill row of CB_<plan>_A. The entry of readings
// and the bill formula of one meter charge one volume alike through these pieces:
//
//   抄表水费 = (抄表水量 + 贴补水量 applied) × 水费单价
//   容量水费 = I_容量水费.容量水费 of the row's category and meter model × the plan's months
//   水资源费 = (抄表水量 + 贴补水量 applied) × B_用水性质.水资源费 of the row's category
//
// An extra volume below 0 is a deduction (a sewage discharge exempted after a plan had
// billed it, or before the bill that charges it was read): a bill applies of it only
// what leaves its volume, and in the charge mode 基数*用水单价 its base, at 0 or more; the
// submission carries the rest to the next plan. An extra volume of 0 or more is applied
// whole.
//
// Whole volumes and month counts times two-decimal rates: every charge is exact in
// the two-decimal columns. The base volume (最小需量), the bill total and the sewage
// charge are the bill formula's, not the reading's.

#include "runtime/billing/plantables.h"

#include <QString>

namespace billing {

// The part of the bill row's 贴补水量 (alias) that its bill charges, read volume (SQL)
// being its volume read: all of it when it is 0 or more; of a deduction (below 0) no more
// than the read volume, and in the charge mode 基数*用水单价 no more than the whole tons
// of 最小需量, so that neither the volume nor the base charged falls below 0.
QString appliedExtraExpression(const QString &alias, const QString &read);
// The water charge over the bill row named by alias: (抄表水量+applied 贴补水量)*水费单价,
// or with volume (SQL) in place of the stored 抄表水量.
QString waterChargeExpression(const QString &alias, const QString &volume = {});
// The months a bill row is charged capacity for: 终抄月份-始抄月份+1, or +13 for a
// plan across the new year.
QString billedMonthsExpression(const QString &alias);

// One update that charges the rows of the plan's bill table (alias a) matching
// condition (SQL over a, every value already quoted) for the volume they hold. A row
// whose category and model have no tariff row keeps its 容量水费, one whose category
// is gone keeps its 水资源费; 抄表水费 is always recomputed. Ends with ";\n".
// The same update may write the reading itself: assignments (e.g. "a.本期示数=130,
// a.抄表水量=30") come first, and the charges are then computed from volume, the SQL of
// the volume written (a multi-table update does not promise to read a column after
// another of its assignments set it).
QString readingCharges(const Plan &plan, const QString &condition,
                       const QString &assignments = {}, const QString &volume = {});

} // namespace billing
