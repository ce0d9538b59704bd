/*
 * Lists the volumes and charges of a plan per 总表名称, with a pair of columns for each category in
 * the plan's summary table. Bt_AClick drives it: an open plan must first have its master readings
 * complete and is then recomputed, while a finished one goes straight to the listing. Both paths
 * end in the same select, built by listing() from the categories read for that plan. The steps run
 * one after the other on the shared pQuery, so each result has to be used before the next
 * statement.
 */
#include "modules/cwgl/plantreport/U_plantreport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/planreport.h"
#include "runtime/billing/plantables.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/reportgrid.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {


// The listing of a plan: the group, then the column pair of each category that the
// plan's own summary table has, then the fixed figures.
QString listing(const billing::Plan &plan, const QStringList &categories)
{
    // The width of the report follows the plan: with two categories it has 3 + 2 * 2 + 8 = 15
    // columns, with none it has 11.
    QStringList columns = {QStringLiteral("总表名称"), QStringLiteral("管理人员"),
                           QStringLiteral("抄表计划")};
    // Volume and charge of a category stay side by side. The names come from the billing helpers
    // and must match the columns of the summary table, or the whole select fails.
    for (const QString &category : categories)
        columns << billing::volumeColumn(category) << billing::chargeColumn(category);
    columns << QStringLiteral("供水总量") << QStringLiteral("收费水量") << QStringLiteral("用户水费")
            << QStringLiteral("容量水费") << QStringLiteral("水资源费") << QStringLiteral("排污水费")
            << QStringLiteral("滞纳金") << QStringLiteral("实收金额");
    return QStringLiteral("select ") + columns.join(u',') + QStringLiteral(" from ")
           + plan.summaryTable() + QStringLiteral(" order by 总表名称");
}

} // namespace

// createTopPanel comes first because it installs the layout that createGrid adds to; the handlers
// are bound last, when the buttons exist.
TPlantreportFrm::TPlantreportFrm()
{
    setObjectName(QStringLiteral("PlantreportFrm"));
    setWindowTitle(QStringLiteral("水厂经营报表统计"));
    createTopPanel();
    createGrid();
    connectHandlers();
}

void TPlantreportFrm::createTopPanel()
{
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("抄表计划："), this));
    top->addWidget(CmbBox_A = named(new QComboBox(this), "CmbBox_A"));
    CmbBox_A->setMinimumWidth(160);
    top->addWidget(Bt_A = named(new QPushButton(QStringLiteral("经营报表"), this), "Bt_A"));
    top->addWidget(Bt_B = named(new QPushButton(QStringLiteral("导出列表"), this), "Bt_B"));
    top->addWidget(Bt_C = named(new QPushButton(QStringLiteral("关闭"), this), "Bt_C"));
    top->addStretch();
    (new QVBoxLayout(this))->addLayout(top);
}

void TPlantreportFrm::createGrid()
{
    SGrid_A = named(new ui::StringGrid(this), "SGrid_A");
    SGrid_A->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The stretch of 1 gives the grid the height that the row of buttons leaves over.
    static_cast<QVBoxLayout *>(layout())->addWidget(SGrid_A, 1);
    // Headings for the empty grid only; the report brings its own columns, whose number depends on
    // the categories.
    layOutEmpty(SGrid_A,
                {QStringLiteral("水表编号"), QStringLiteral("总表名称"), QStringLiteral("总表别名"),
                 QStringLiteral("上期计划"), QStringLiteral("本期计划"), QStringLiteral("上期示数"),
                 QStringLiteral("本期示数"), QStringLiteral("贴补水量"), QStringLiteral("供水总量"),
                 QStringLiteral("收费水量"), QStringLiteral("户贴补水"), QStringLiteral("实收水量"),
                 QStringLiteral("水资源费"), QStringLiteral("滞纳金"), QStringLiteral("容量水费"),
                 QStringLiteral("排污水费"), QStringLiteral("水费金额"), QStringLiteral("收费户数"),
                 QStringLiteral("实收金额"), QStringLiteral("本期水损")});
}

void TPlantreportFrm::connectHandlers()
{
    bind(Bt_A, &QPushButton::clicked, &TPlantreportFrm::Bt_AClick);
    bind(Bt_B, &QPushButton::clicked, &TPlantreportFrm::Bt_BClick);
    bind(Bt_C, &QPushButton::clicked, &TPlantreportFrm::Bt_CClick);
}

void TPlantreportFrm::openModule()
{
    billing::fillPlanBox(billing::Runner{OperatorName}, *pQuery, CmbBox_A);
}

// Stops early without touching the grid when no plan is chosen, the plan cannot be had, readings
// are missing or the recompute fails, so an earlier report then stays visible.
void TPlantreportFrm::Bt_AClick()
{
    const QString name = CmbBox_A->currentText().trimmed();
    if (name.isEmpty()) {
        showTip(QStringLiteral("请选手你要结算的计划"));
        return;
    }
    const billing::Runner run{OperatorName};
    const std::optional<billing::Plan> plan = billing::reportedPlan(run, *pQuery, name);
    if (!plan)
        return;
    // The category columns are those the plan's table was made with: a category added
    // since has no column there and must not break the report of an older plan.
    const QStringList categories = billing::summaryCategories(run, *pQuery, *plan);
    // A finished plan skips both the check and the recompute, so its stored figures are shown
    // unchanged.
    if (plan->state() != QStringView(billing::kStateDone)) {
        // Each row of this result stands for a missing reading. The check must come before the
        // recompute, which would otherwise work out supply volumes from incomplete readings.
        run.open(*pQuery, billing::missingMasterReadings(*plan));
        if (!pQuery->isEmpty()) {
            ShowMessageBox(billing::missingMasterReadingsNotice(*plan), QStringLiteral("提示!"),
                           ui::MbOk);
            return;
        }
        // This batch carries no listing of its own; the select follows separately below, where a
        // finished plan needs it as well.
        if (!billing::recomputeWhileOpen(run, *pQuery, *plan,
                                         billing::volumeSummary(*plan, categories), false)) {
            return;
        }
    }
    run.open(*pQuery, listing(*plan, categories));
    // Filled before the test for an empty result, so that the rows of the plan shown before are
    // gone when the message appears.
    FillGridFromDataSet(*pQuery, SGrid_A);
    if (pQuery->isEmpty())
        showTip(billing::noFirstLevelMastersMessage(*plan, QStringLiteral("经营报表")));
}

void TPlantreportFrm::Bt_BClick()
{
    // Exports what the grid holds at that moment, which need not be the plan now chosen in the
    // box.
    exportGridThroughDialog(SGrid_A);
}

void TPlantreportFrm::Bt_CClick()
{
    close();
}

WATER_MODULE(TPlantreportFrm, "经营报表")
