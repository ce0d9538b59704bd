#pragma once

// The two reading plans of the query tests, made through the plan-table unit over
// the accounts of seedCustomers() (M003B, suspended, is in neither), with the billed
// values the tests add up by hand:
//
//   plan            meter  customer  group  抄表水量  开票金额  收费与否  制据日期
//   spring          M001   C001      东区   100       105       未收      2017/05/20
//   2017N03_N05     M002   C002      西区   50        40        已收      2017/05/20
//                   M003A  C003      东区   0         0         未收      2017/05/20
//   summer          M001   C001      东区   150       60        未收      2017/08/20
//   2017N06_N08     M002   C002      西区   40        30        未收      2017/08/20
//                   M003A  C003      东区   10        12        未收      (null)

#include "runtime/billing/plantables.h"

#include "platform/db/connection.h"

#include <optional>

namespace testsupport {

struct QueryPlans
{
    std::optional<billing::Plan> spring;
    std::optional<billing::Plan> summer;
};

// The categories 居民 and 商业, a master meter for 东区 and for 西区, then the plans.
QueryPlans seedPlans(db::Connection &connection);

} // namespace testsupport
