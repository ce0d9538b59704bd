/*
 * Builds a two-page query window over the rows of K_欠费用户 and fills its grids on request. The
 * constructor creates the widgets and binds the buttons, then openModule fills the plan and group
 * boxes from the data. Both queries get their SQL from arrearsSelect and run through the one
 * pQuery dataset, so a result has to be used up before the next statement opens. The plan query
 * also adds up totals, and the exports work from what the grids hold at that moment.
 */
#include "modules/sjcx/arrearsview/U_arrearsview.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/progress.h"
#include "runtime/querypage.h"

#include "platform/db/decimal.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace querypage;

namespace {

// These entries stand for no filter. The handlers compare the box's text with them, so the same
// constants must fill the boxes and be tested.
const QString kAllCustomers = QStringLiteral("<所有用户>");
const QString kAllGroups = QStringLiteral("<所有总表>");

// The columns both lists show, in order.
const QString kArrearsColumns = QStringLiteral(
    "收费与否,用户编号,水表编号,用户姓名,所属总表,用水性质,本组序号,始抄月份,终抄月份,"
    "上期示数,本期示数,抄表水量,贴补水量,水费单价,抄表水费,容量水费,水资源费,最低水费,"
    "排污水费,上期欠费,滞纳金,本期金额,扣除预存,开票金额,预存余额,累积欠费,抄表人员,"
    "报修电话,收费人员,时间跨度,制据日期,抄表计划,票据编号,票据状态");

// Headings shown until the first query. There are 21 of them, while a filled grid takes the 34
// names of kArrearsColumns, so positions shift: 用户编号 is the first heading here but the second in
// the query.
const QStringList kDesignedHeadings = {
    QStringLiteral("用户编号"), QStringLiteral("水表编号"), QStringLiteral("用户姓名"),
    QStringLiteral("所属总表"), QStringLiteral("本组序号"), QStringLiteral("上期示数"),
    QStringLiteral("本期示数"), QStringLiteral("抄表水量"), QStringLiteral("水费单价"),
    QStringLiteral("抄表水费"), QStringLiteral("容量水费"), QStringLiteral("水资源费"),
    QStringLiteral("最小需量"), QStringLiteral("排污水费"), QStringLiteral("上期欠费"),
    QStringLiteral("滞纳金"), QStringLiteral("开票金额"), QStringLiteral("累积欠费"),
    QStringLiteral("管理人员"), QStringLiteral("报修电话"), QStringLiteral("时间跨度")};

const QString kExportName = QStringLiteral("欠费用户明细");

// The condition is put in as it stands, so it must be empty or start with a space and its own
// where. The order by keeps the bills of a group together in their sequence.
QString arrearsSelect(const QString &condition)
{
    return QStringLiteral("select ") + kArrearsColumns + QStringLiteral(" from K_欠费用户")
           + condition + QStringLiteral(" order by 所属总表,本组序号");
}

// An amount of the list: empty counts 0.
db::Decimal amount(db::Query &dataSet, const QString &field)
{
    const QString text = dataSet.fieldByName(field).asString();
    if (text.isEmpty())
        return {};
    // Text that does not parse ends the work with an exception naming the field and the value, so
    // it can't slip into a total as 0.
    const std::optional<db::Decimal> value = db::Decimal::parse(text);
    if (!value)
        throw std::runtime_error(
            QStringLiteral("%1 的值 %2 不是金额").arg(field, text).toStdString());
    return *value;
}

} // namespace

TArrearsviewFrm::TArrearsviewFrm()
{
    setObjectName(QStringLiteral("ArrearsviewFrm"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createCustomerPage();
    createPlanPage();
    PageControl->setCurrentIndex(0);

    // Both pages must exist by now, since the button pointers are set while they are built.
    bind(Bt_AA, &QPushButton::clicked, &TArrearsviewFrm::Bt_AAClick);
    bind(Bt_BA, &QPushButton::clicked, &TArrearsviewFrm::Bt_BAClick);
    bind(Bt_AC, &QPushButton::clicked, &TArrearsviewFrm::Bt_ACClick);
    bind(bsSkinButton1, &QPushButton::clicked, &TArrearsviewFrm::bsSkinButton1Click);
    for (QPushButton *close : {Bt_AB, Bt_BB})
        bind(close, &QPushButton::clicked, &TArrearsviewFrm::Bt_ABClick);
}

void TArrearsviewFrm::createCustomerPage()
{
    Sheet_A = named(new QWidget(PageControl), "Sheet_A");
    SearchRow search = addSearchRow(Sheet_A, "Pan_A", "CmbBox_AA", "Edit_AA",
                                    {kAllCustomers, QStringLiteral("用户编号"),
                                     QStringLiteral("用户姓名")});
    CmbBox_AA = search.column;
    CmbBox_AA->setCurrentIndex(0);
    Edit_AA = search.value;
    Bt_AA = named(new QPushButton(QStringLiteral("查询"), search.panel), "Bt_AA");
    Bt_AC = named(new QPushButton(QStringLiteral("导出欠费"), search.panel), "Bt_AC");
    Bt_AB = named(new QPushButton(QStringLiteral("关闭"), search.panel), "Bt_AB");
    search.addButtons({Bt_AA, Bt_AC, Bt_AB});
    GridBox list = addGridBox(Sheet_A, QStringLiteral("用户欠费信息"), "SGrid_A");
    SGrid_A = list.grid;
    setHeadings(SGrid_A, kDesignedHeadings, 8, 65);
    auto *layout = new QVBoxLayout(Sheet_A);
    layout->addWidget(search.panel);
    layout->addWidget(list.box, 1);
    PageControl->addTab(Sheet_A, QStringLiteral("用户欠费查询"));
}

void TArrearsviewFrm::createPlanPage()
{
    Sheet_B = named(new QWidget(PageControl), "Sheet_B");
    auto *panel = new QWidget(Sheet_B);
    CmbBox_BA = newCombo(panel, "CmbBox_BA");
    CmbBox_BA->setMinimumWidth(140);
    CmbBox_BB = newCombo(panel, "CmbBox_BB");
    CmbBox_BB->setMinimumWidth(120);
    Bt_BA = named(new QPushButton(QStringLiteral("汇总查询"), panel), "Bt_BA");
    bsSkinButton1 = named(new QPushButton(QStringLiteral("导出欠费"), panel), "bsSkinButton1");
    Bt_BB = named(new QPushButton(QStringLiteral("关闭"), panel), "Bt_BB");
    auto *row = new QHBoxLayout(panel);
    row->addWidget(new QLabel(QStringLiteral("欠费计划："), panel));
    row->addWidget(CmbBox_BA);
    row->addWidget(new QLabel(QStringLiteral("欠费总表："), panel));
    row->addWidget(CmbBox_BB);
    for (QPushButton *button : {Bt_BA, bsSkinButton1, Bt_BB})
        row->addWidget(button);
    row->addStretch();

    GridBox list = addGridBox(Sheet_B, QStringLiteral("用户欠费信息"), "SGrid_B");
    SGrid_B = list.grid;
    setHeadings(SGrid_B, kDesignedHeadings, 8, 65);

    auto *totals = named(new QWidget(Sheet_B), "Pan_B");
    Lab_BA = named(new QLabel(QStringLiteral("当前欠费户数：0户"), totals), "Lab_BA");
    Lab_BB = named(new QLabel(QStringLiteral("当前应收欠费合计：0元"), totals), "Lab_BB");
    Lab_BC = named(new QLabel(QStringLiteral("当前实收欠费合计：0元"), totals), "Lab_BC");
    auto *totalsRow = new QHBoxLayout(totals);
    for (QLabel *label : {Lab_BA, Lab_BB, Lab_BC})
        totalsRow->addWidget(label);
    totalsRow->addStretch();

    auto *layout = new QVBoxLayout(Sheet_B);
    layout->addWidget(panel);
    layout->addWidget(list.box, 1);
    layout->addWidget(totals);
    PageControl->addTab(Sheet_B, QStringLiteral("欠费用户明细汇总"));
}

void TArrearsviewFrm::openModule()
{
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 抄表计划 from K_欠费用户 group by 抄表计划 order by 抄表计划"));
    // pQuery serves both lists in turn, so the plans are copied into their box before the second
    // statement replaces them.
    fillComboFromDataSet(*pQuery, CmbBox_BA, QStringLiteral("抄表计划"));
    CmbBox_BA->setCurrentIndex(-1);
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 所属总表 from K_欠费用户 group by 所属总表 order by 所属总表"));
    fillComboFromDataSet(*pQuery, CmbBox_BB, QStringLiteral("所属总表"));
    CmbBox_BB->insertItem(0, kAllGroups);
    // Cleared last, because QComboBox selects an entry by itself when an empty box gets its first
    // one. Starting blank makes the user choose a group, even if the choice is all of them.
    CmbBox_BB->setCurrentIndex(-1);
}

void TArrearsviewFrm::Bt_AAClick()
{
    const QString column = CmbBox_AA->currentText();
    const QString value = trimmedText(Edit_AA);
    // Tested first, so what stands in Edit_AA does not matter when all customers are wanted.
    if (column == kAllCustomers) {
        OpenAndFillGrid(OperatorName, *pQuery, arrearsSelect({}), SGrid_A);
        return;
    }
    // The column name goes into the SQL as text, so just these two names may pass.
    if (column != QStringLiteral("用户编号") && column != QStringLiteral("用户姓名")) {
        showTip(noColumnMessage());
        return;
    }
    if (value.isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入你要查询欠费用户的查询信息！"), QStringLiteral("警告"),
                       ui::MbOk);
        return;
    }
    // The equals sign finds whole values: C001 under 用户编号 lists the bills of that customer, while
    // part of a name finds nothing.
    showQuery(OperatorName, *pQuery,
              arrearsSelect(QStringLiteral(" where ") + column + u'=' + quoted(value)), SGrid_A);
}

void TArrearsviewFrm::Bt_BAClick()
{
    // The text is read and not the index, so a plan typed by hand is accepted and may match no
    // bill.
    const QString plan = CmbBox_BA->currentText().trimmed();
    const QString group = CmbBox_BB->currentText().trimmed();
    if (plan.isEmpty()) {
        showTip(QStringLiteral("请选择你需要查询欠费是那一起计划的欠费！"));
        return;
    }
    if (group.isEmpty()) {
        showTip(QStringLiteral("请选择你需要查询欠费是哪个总表的欠费！"));
        return;
    }
    QString condition = QStringLiteral(" where 抄表计划=") + quoted(plan);
    if (group != kAllGroups)
        condition += QStringLiteral(" and 所属总表=") + quoted(group);
    progress::ListWork work(SGrid_B);
    if (!work.started())
        return;
    work.wait([&] { LogAndOpen(OperatorName, *pQuery, arrearsSelect(condition)); });
    // Totals first: a value that is no amount stops here with grid and labels as they were.
    db::Decimal receivable;
    db::Decimal collected;
    int count = 0;
    for (pQuery->first(); !pQuery->eof(); pQuery->next()) {
        const db::Decimal invoiced = amount(*pQuery, QStringLiteral("开票金额"));
        // The receivable sum is the invoiced amount plus the part deducted from the prepaid
        // balance: 105 invoiced with 70 deducted gives 175 receivable and 105 collected. An empty
        // deduction adds nothing.
        receivable += invoiced + amount(*pQuery, QStringLiteral("扣除预存"));
        collected += invoiced;
        ++count;
    }
    // The loop has run to the end of the dataset, so the grid takes a second pass over the same
    // result, and grid and totals describe the same rows.
    FillGridFromDataSet(*pQuery, SGrid_B);
    Lab_BA->setText(QStringLiteral("当前欠费户数:%1户").arg(count));
    Lab_BB->setText(QStringLiteral("当前应收欠费合计:%1元").arg(receivable.toString()));
    Lab_BC->setText(QStringLiteral("当前实收欠费合计:%1元").arg(collected.toString()));
}

void TArrearsviewFrm::Bt_ACClick()
{
    // exportGrid is given the grid and no query, so the file holds the rows last shown, even if
    // the search boxes have changed since.
    exportGrid(SGrid_A, kExportName, false);
}

void TArrearsviewFrm::bsSkinButton1Click()
{
    exportGrid(SGrid_B, kExportName, false);
}

void TArrearsviewFrm::Bt_ABClick()
{
    close();
}

WATER_MODULE(TArrearsviewFrm, "欠费查询")
