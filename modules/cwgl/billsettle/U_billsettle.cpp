/*
 * Settles the water bills of one meter-reading plan from a single tab with a plan list, a settle
 * button and a summary grid. Opening the form fills the list; a settle click looks the chosen plan
 * up again, checks its tables and state, counts what is unsettled and asks before it runs the
 * settlement. The statements that do the billing come from the billing functions, and this form
 * runs them in parts and shows the outcome. The steps share pQuery, so each result has to be read
 * before the next statement replaces it.
 */
#include "modules/cwgl/billsettle/U_billsettle.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/billformula.h"
#include "runtime/billing/journal.h"
#include "runtime/billing/plantables.h"
#include "runtime/clock.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/progress.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TBillsettleFrm::TBillsettleFrm()
{
    setObjectName(QStringLiteral("BillsettleFrm"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    // Has to come before the bind calls, which use the buttons created there.
    createPage();
    bind(Bt_A, &QPushButton::clicked, &TBillsettleFrm::Bt_AClick);
    bind(Bt_B, &QPushButton::clicked, &TBillsettleFrm::Bt_BClick);
}

void TBillsettleFrm::createPage()
{
    Sheet_A = named(new QWidget(PageControl), "Sheet_A");
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("抄表计划："), Sheet_A));
    top->addWidget(CmbBox_A = newCombo(Sheet_A, "CmbBox_A"));
    CmbBox_A->setMinimumWidth(160);
    top->addWidget(Bt_A = named(new QPushButton(QStringLiteral("水费结算"), Sheet_A), "Bt_A"));
    top->addStretch();
    top->addWidget(Bt_B = named(new QPushButton(QStringLiteral("关闭"), Sheet_A), "Bt_B"));

    auto *box = new QGroupBox(QStringLiteral("结算汇总"), Sheet_A);
    SGrid_A = named(new ui::StringGrid(box), "SGrid_A");
    (new QVBoxLayout(box))->addWidget(SGrid_A);

    auto *layout = new QVBoxLayout(Sheet_A);
    layout->addLayout(top);
    layout->addWidget(box, 1);
    PageControl->addTab(Sheet_A, QStringLiteral("水费结算"));
}

void TBillsettleFrm::openModule()
{
    fillPlans();
}

void TBillsettleFrm::fillPlans()
{
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 计划名称 from J_抄表计划 where 计划状态='录入示数' "
                              "order by 计划名称"));
    fillComboFromDataSet(*pQuery, CmbBox_A, QStringLiteral("计划名称"));
    // Filling may leave a plan selected; -1 clears it, so that settling needs a deliberate choice.
    CmbBox_A->setCurrentIndex(-1);
}

void TBillsettleFrm::Bt_AClick()
{
    const QString name = CmbBox_A->currentText().trimmed();
    if (name.isEmpty()) {
        showTip(QStringLiteral("请选择你要结算水费的抄表计划！"));
        return;
    }
    const billing::Runner run{OperatorName};
    const std::optional<billing::Plan> plan = billing::findPlan(run, *pQuery, name);
    if (!plan || !plan->hasTables()) {
        showTip(QStringLiteral("抄表计划[%1]不存在或者它的数据表已经丢失,请重新选择!").arg(name));
        fillPlans();
        return;
    }
    // The list holds plans that were in the reading state when it was filled. The state is checked
    // again because it can have changed since, and the refill then drops such a plan.
    if (plan->state() != QString::fromUtf16(billing::kStateReading)) {
        showTip(billing::notReadingMessage());
        fillPlans();
        return;
    }
    run.open(*pQuery, billing::unsettledCount(*plan));
    // The count stays text because it also goes into the question below; an empty result counts as
    // 0.
    const QString count = pQuery->isEmpty() ? QStringLiteral("0") : pQuery->field(0).asString();
    if (count == QStringLiteral("0")) {
        showTip(QStringLiteral("抄表计划[%1]没有要结算的水费：总表还没有提交出票，"
                               "或者已经全部结算！")
                    .arg(name));
        return;
    }
    if (ShowMessageBox(QStringLiteral("确实要结算抄表计划[%1]的%2户水费吗？").arg(name, count),
                       QStringLiteral("提示"), ui::MbYesNo)
        != ui::IdYes)
        return;
    progress::Work work(QStringLiteral("水费结算"), QStringLiteral("结算抄表计划[%1]的水费").arg(name),
                        0, QStringLiteral("步"));
    if (!work.started())
        return;
    // Settled before the parts are built, since the journal's name goes into their statements.
    const QString journal = billing::ensureJournal(*pQuery);
    const QString today = workstation::today().toString(QStringLiteral("yyyy/MM/dd"));
    const QStringList parts = billing::planSettlementParts(
        *plan, journal, today,
        billing::partsOfGroups(run, *pQuery, billing::billGroupCounts(*plan)));
    // The work began with a total of 0, as the number of parts is known only now.
    work.advance(0, int(parts.size()));
    if (!run.guardedParts(*pQuery, parts, true, [&](int done) { work.advance(done); }))
        return;
    // Relies on pQuery still holding the summary left by the settlement, so no other query may run
    // in between.
    FillGridFromDataSet(*pQuery, SGrid_A);
    showTip(QStringLiteral("抄表计划[%1]水费结算成功！").arg(name));
}

void TBillsettleFrm::Bt_BClick()
{
    close();
}

WATER_MODULE(TBillsettleFrm, "水费结算")
