/*
 * Serves a report from picking a plan to recomputing its summary. The picked name goes through
 * reportedPlan(), and the Plan it returns is what recomputeWhileOpen() takes. That Plan's state
 * may be out of date by then, so the recompute reads the state again in SQL.
 */
#include "runtime/billing/planreport.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"

#include <QComboBox>

namespace billing {

void fillPlanBox(const Runner &run, db::Query &query, QComboBox *box)
{
    run.open(query, QStringLiteral("select 计划名称 from J_抄表计划 order by 计划名称"));
    fillComboFromDataSet(query, box, QStringLiteral("计划名称"));
    // Qt selects the first item added to an empty box, so the selection is cleared after filling.
    box->setCurrentIndex(-1);
}

std::optional<Plan> reportedPlan(const Runner &run, db::Query &query, const QString &name)
{
    std::optional<Plan> plan = findPlan(run, query, name);
    if (!plan || !plan->hasTables()) {
        showTip(QStringLiteral("抄表计划[%1]不存在或者它的数据表已经丢失,请重新选择!").arg(name));
        return std::nullopt;
    }
    return plan;
}

QString submittedMeanwhileMessage()
{
    return QStringLiteral("该计划已经提交或删除,报表不再重新计算,请重新统计!");
}

bool recomputeWhileOpen(const Runner &run, db::Query &query, const Plan &plan,
                        const QString &batch, bool open)
{
    // A plan row with a null state reads as '' and passes; with no row, max() gives null and the
    // batch is refused.
    const QString guard =
        guard::resetVariable(QStringLiteral("@wh_plan_state"))
        + guard::lockInto(QStringLiteral("@wh_plan_state"),
                          QStringLiteral("max(coalesce(计划状态,''))"),
                          QStringLiteral("J_抄表计划 where 计划名称=") + quoted(plan.name()))
        + guard::refuseUnless(QStringLiteral("@wh_plan_state is not null and @wh_plan_state <> ")
                                  + quoted(QString::fromUtf16(kStateDone)),
                              submittedMeanwhileMessage());
    return run.guarded(query, guard + batch, open);
}

} // namespace billing
