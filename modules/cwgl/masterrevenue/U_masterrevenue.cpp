/*
 * Shows the stored revenue figures of a plan, one row per 总表名称, and writes a manual 加减水损 back to a
 * row. Bt_AClick lists a finished plan as it stands and recomputes an open one first; listing()
 * supplies the select in both cases. A click on a row copies group, plan and adjustment into
 * Pan_C, from where Bt_EClick updates the table of that plan and then runs the report of the plan
 * in the box. The handlers share pQuery, so the grid has to be filled before another statement
 * replaces its result.
 */
#include "modules/cwgl/masterrevenue/U_masterrevenue.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/planreport.h"
#include "runtime/billing/plantables.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/reportgrid.h"

#include "platform/db/decimal.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Grid columns of the select in listing(), counted from 1: 加减水损 is its 17th column. A column
// inserted before it there must shift these numbers too, or a click on a row copies the wrong
// cells.
constexpr int kGroupColumn = 1;
constexpr int kPlanColumn = 2;
constexpr int kAdjustmentColumn = 17;
// 加减水损 is numeric(18,2).
constexpr int kAdjustmentDigits = 16;

// Has to stay a single select at the end of a batch, because the callers append it to the
// statements that change the table and then read its rows.
QString listing(const billing::Plan &plan)
{
    return QStringLiteral("select 总表名称,抄表计划,用户水费,容量水费,水资源费,排污水费,实收金额,供水总量,"
                          "固定水价,户头金额,水损奖惩,水工应得,水厂提留,水工实得,水厂实得,本期水损,"
                          "加减水损,计算水损,考核水损,收费户数,平均水价 from ")
           + plan.summaryTable() + QStringLiteral(" order by 总表名称");
}

} // namespace

// The order matters: createTopPanel installs the layout that the next two methods fetch through
// layout(), and connectHandlers needs every widget to exist.
TMasterrevenueFrm::TMasterrevenueFrm()
{
    setObjectName(QStringLiteral("MasterrevenueFrm"));
    setWindowTitle(QStringLiteral("总表收益报表统计"));
    createTopPanel();
    createGrid();
    createAdjustmentPanel();
    connectHandlers();
}

void TMasterrevenueFrm::createTopPanel()
{
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("抄表计划："), this));
    top->addWidget(CmbBox_A = named(new QComboBox(this), "CmbBox_A"));
    CmbBox_A->setMinimumWidth(160);
    top->addWidget(Bt_A = named(new QPushButton(QStringLiteral("总表报表"), this), "Bt_A"));
    top->addWidget(Bt_B = named(new QPushButton(QStringLiteral("导出列表"), this), "Bt_B"));
    top->addWidget(Bt_C = named(new QPushButton(QStringLiteral("关闭"), this), "Bt_C"));
    top->addWidget(Bt_D = named(new QPushButton(QStringLiteral("核加水损"), this), "Bt_D"));
    top->addStretch();
    (new QVBoxLayout(this))->addLayout(top);
}

void TMasterrevenueFrm::createGrid()
{
    // The cast holds because createTopPanel has installed a QVBoxLayout on this form.
    SGrid_A = addListBox(this, static_cast<QVBoxLayout *>(layout()),
                         QStringLiteral("总表收益报表"), "SGrid_A");
    SGrid_A->setSelectionBehavior(QAbstractItemView::SelectRows);
    // These headings stand only until the first report, which replaces them with the column names
    // of listing().
    layOutEmpty(SGrid_A,
                {QStringLiteral("水表编号"), QStringLiteral("总表名称"), QStringLiteral("总表别名"),
                 QStringLiteral("上期计划"), QStringLiteral("本期计划"), QStringLiteral("上期示数"),
                 QStringLiteral("本期示数"), QStringLiteral("贴补水量"), QStringLiteral("供水总量"),
                 QStringLiteral("收费水量"), QStringLiteral("户贴补水"), QStringLiteral("收费水量"),
                 QStringLiteral("水资源费"), QStringLiteral("滞纳金"), QStringLiteral("容量水费"),
                 QStringLiteral("排污水费"), QStringLiteral("用户水费"), QStringLiteral("收费户数"),
                 QStringLiteral("实收金额"), QStringLiteral("本期水损")});
}

void TMasterrevenueFrm::createAdjustmentPanel()
{
    Pan_C = named(new QWidget(this), "Pan_C");
    auto *row = new QHBoxLayout(Pan_C);
    row->addWidget(new QLabel(QStringLiteral("总表名称："), Pan_C));
    row->addWidget(Edit_A = newEdit(Pan_C, "Edit_A", true));
    row->addWidget(new QLabel(QStringLiteral("抄表计划："), Pan_C));
    row->addWidget(Edit_B = newEdit(Pan_C, "Edit_B", true));
    row->addWidget(new QLabel(QStringLiteral("核加水损："), Pan_C));
    row->addWidget(Edit_C = newEdit(Pan_C, "Edit_C"));
    row->addWidget(Bt_E = named(new QPushButton(QStringLiteral("水损核加"), Pan_C), "Bt_E"));
    row->addStretch();
    layout()->addWidget(Pan_C);
    Pan_C->hide();
}

void TMasterrevenueFrm::connectHandlers()
{
    bind(Bt_A, &QPushButton::clicked, &TMasterrevenueFrm::Bt_AClick);
    bind(Bt_B, &QPushButton::clicked, &TMasterrevenueFrm::Bt_BClick);
    bind(Bt_C, &QPushButton::clicked, &TMasterrevenueFrm::Bt_CClick);
    bind(Bt_D, &QPushButton::clicked, &TMasterrevenueFrm::Bt_DClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TMasterrevenueFrm::SGrid_AClick);
    bind(Bt_E, &QPushButton::clicked, &TMasterrevenueFrm::Bt_EClick);
}

void TMasterrevenueFrm::openModule()
{
    billing::fillPlanBox(billing::Runner{OperatorName}, *pQuery, CmbBox_A);
}

void TMasterrevenueFrm::Bt_AClick()
{
    const QString name = CmbBox_A->currentText().trimmed();
    if (name.isEmpty()) {
        showTip(QStringLiteral("请选手你要处理的计划"));
        return;
    }
    const billing::Runner run{OperatorName};
    const std::optional<billing::Plan> plan = billing::reportedPlan(run, *pQuery, name);
    if (!plan)
        return;
    // The figures of a finished plan are only read, so later changes to the master meter data do
    // not alter them.
    if (plan->state() == QStringView(billing::kStateDone)) {
        // For an open plan the summary and the listing go out as one batch, leaving the fresh rows
        // in pQuery. If that fails, the grid keeps what it showed before.
        run.open(*pQuery, listing(*plan));
    } else if (!billing::recomputeWhileOpen(run, *pQuery, *plan,
                                            billing::lossAndPaySummary(*plan) + listing(*plan),
                                            true)) {
        return;
    }
    // The grid is filled even from an empty result, so the rows of an earlier report do not remain
    // behind the message.
    FillGridFromDataSet(*pQuery, SGrid_A);
    if (pQuery->isEmpty())
        showTip(billing::noFirstLevelMastersMessage(*plan, QStringLiteral("收益报表")));
}

void TMasterrevenueFrm::Bt_BClick()
{
    exportGridThroughDialog(SGrid_A);
}

void TMasterrevenueFrm::Bt_CClick()
{
    close();
}

void TMasterrevenueFrm::Bt_DClick()
{
    if (Pan_C->isVisible()) {
        Pan_C->hide();
        return;
    }
    Pan_C->show();
    // Emptied on each showing, so a row picked while the panel was hidden is lost and must be
    // clicked again. Until then the empty group makes Bt_EClick do nothing.
    clearEdits({Edit_A, Edit_B, Edit_C});
}

void TMasterrevenueFrm::SGrid_AClick()
{
    const int row = pickedRow(SGrid_A);
    if (row < 0)
        return;
    Edit_A->setText(SGrid_A->cell(kGroupColumn, row));
    Edit_B->setText(SGrid_A->cell(kPlanColumn, row));
    Edit_C->setText(SGrid_A->cell(kAdjustmentColumn, row));
}

// Stores the typed figure in place of the old adjustment, not on top of it: after -1.5, entering
// 0.05 on a loss of 30 gives 30.05. For a finished plan it is stored, but the figures derived from
// it stay as they are.
void TMasterrevenueFrm::Bt_EClick()
{
    const QString group = trimmedText(Edit_A);
    const QString planName = trimmedText(Edit_B);
    if (group.isEmpty() || trimmedText(Edit_C).isEmpty())
        return;
    // Checked here and sent as an exact number, so the server never has to make sense
    // of a text and a cent is never rounded away.
    // The adjustment adds or takes away loss: the one typed figure that may be negative.
    if (!entry::checkFields({{Edit_C, entry::Rule::Amount, QStringLiteral("核加水损"),
                              kAdjustmentDigits, entry::Sign::Any}})) {
        return;
    }
    // The parse result is used without a test of its own and relies on checkFields having accepted
    // the field just before.
    const db::Decimal adjustment = *db::Decimal::parse(trimmedText(Edit_C));
    const billing::Runner run{OperatorName};
    // The plan comes from the picked row and not from CmbBox_A, which may have been changed since
    // the click.
    const std::optional<billing::Plan> plan = billing::reportedPlan(run, *pQuery, planName);
    if (!plan)
        return;
    run.open(*pQuery, QStringLiteral("update ") + plan->summaryTable()
                          + QStringLiteral(" set 加减水损=") + adjustment.toString()
                          + QStringLiteral(" where 总表名称=") + quoted(group) + QStringLiteral(";\n")
                          + listing(*plan));
    FillGridFromDataSet(*pQuery, SGrid_A);
    // Recomputes the pay with the new adjustment if the plan in the box is open: a loss of 30 with
    // 2 added becomes 32. When the box names another plan, that one is listed, and the adjusted
    // plan waits for its own next report.
    Bt_AClick();
    Pan_C->hide();
}

// The text is the description under which the host knows the module.
WATER_MODULE(TMasterrevenueFrm, "收益报表")
