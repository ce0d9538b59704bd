#pragma once

// What every installation does when it is archived, the staged one and the one-step
// one alike: the order's meter goes on the books for the order's customer.

#include "platform/db/decimal.h"

#include <QString>

namespace installation {

// The amount received (预收费用) covers the three fees: what exceeds them becomes the
// customer's prepaid balance, and a shortfall would be a balance below zero that no
// bill collects. Both installations refuse it with advanceBelowFeesMessage().
bool advanceCoversFees(db::Decimal openingFee, db::Decimal materialFee, db::Decimal otherFee,
                       db::Decimal advance);
// "预收费用必须不小于前三项费用之和！"
QString advanceBelowFeesMessage();

// Statements that stop the batch when the initial reading (初始示数) of the meter
// numbered meter (SQL), which becomes the new account's reading, lies above the
// meter's register (最大示数). The meter's row stays locked.
QString initialReadingGuard(const QString &meter);

// orderCondition below finds one order: one column of F_报装申请 compared with a
// quoted value, e.g. workorder::byId() or "传票号='XZ-100001-1'".

// Statements that stop the batch unless the meter of the order found by orderCondition
// is still reserved for it ("待装") and has no open reading account (a closed "销户"
// one of a former customer does not count), so one meter never goes to two customers.
// The meter is locked.
QString meterReadyGuard(const QString &orderCondition);

// Statements that put the order found by orderCondition on the books, in this order:
// - the reading account of its customer and meter: the order's 用水性质, 最小需量,
//   所属总表 and 收费模式, 抄表计划 "New" (the next reading plan takes it), the meter's
//   初始示数 as 水表示数, 抄表时间 archiveMonth, 贴补水量 0, 累积欠费 0, 抄表状态 "正常";
// - the customer (户主姓名 from 申请户主, 安装日期 from 施工日期) when its number has
//   no customer row yet; an existing customer is left as it is;
// - the meter in use ("在用");
// - the prepaid balance of that customer meter: 预收费用 less the three fees, added to
//   its row, or a new row.
// Nothing else is touched (other accounts without a plan keep theirs).
QString archiveStatements(const QString &orderCondition, int archiveMonth);

} // namespace installation
