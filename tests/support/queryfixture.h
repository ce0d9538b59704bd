#pragma once

// The small account of the query tests: three customers on the books (C003 with two
// meters), one customer without a reading account, one meter in stock, this year's
// receipts, work orders and open bills, all with values chosen to be added up by
// hand.
//
//   customer  holder  meters          group  本组序号
//   C001      张三    M001            东区   1
//   C002      李四    M002            西区   2
//   C003      王五    M003A, M003B    东区   3 (M003B 4 in the plans)
//   C004      赵六    (none)
//   meter M900 正品, in stock
//
// Open bills (K_欠费用户), plan 2017N03_2017N05:
//   C001 M001 东区 未收 开票金额 105 扣除预存 20
//   C002 M002 西区 未收 开票金额 40  扣除预存 (null)
//   C003 M003A 东区 已收 开票金额 0  扣除预存 50
// and plan 2017N06_2017N08: C001 M001 东区 未收 开票金额 60 扣除预存 0.

#include "platform/db/connection.h"

#include <QString>

namespace testsupport {

inline constexpr char kPlanSpring[] = "2017N03_2017N05";
inline constexpr char kPlanSummer[] = "2017N06_2017N08";

// Customers, reading accounts, meters (H_, G_, E_水表信息).
void seedCustomers(db::Connection &connection);
// Rows of the journal of this year (YearTableName()): C001 a water charge of M001 and
// a work-order fee, C003 a water charge of each meter.
void seedReceipts(db::Connection &connection);
// A sewage order of C001, a faulty-meter order of C003, a change of holder of C002.
void seedWorkOrders(db::Connection &connection);
// The open bills above.
void seedOpenBills(db::Connection &connection);

} // namespace testsupport
