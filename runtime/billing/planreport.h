#pragma once

// What the two plan reports (the operating report and the master-meter revenue
// report) share: the plan box, the lookup of the picked plan, and running a summary
// recompute only while the plan is still open.

#include "runtime/billing/plantables.h"

#include "platform/db/query.h"

#include <QString>

#include <optional>

class QComboBox;

namespace billing {

// Every plan name in name order as the items of box, nothing picked; an empty plan
// table gives one blank item.
void fillPlanBox(const Runner &run, db::Query &query, QComboBox *box);

// The plan name for a report, with its tables; nullopt after telling the operator
// that it is gone or its tables are lost.
std::optional<Plan> reportedPlan(const Runner &run, db::Query &query, const QString &name);

// Runs batch, which recomputes a summary of plan and may end with a listing (open),
// after locking the plan row inside the same batch: a plan that was submitted since
// it was looked up keeps the figures its submission stored, and the operator is told
// so (a plan deleted meanwhile is refused too). True when the batch ran.
bool recomputeWhileOpen(const Runner &run, db::Query &query, const Plan &plan,
                        const QString &batch, bool open);
// The text of that refusal.
QString submittedMeanwhileMessage();

} // namespace billing
