/*
 * Shows prepaid balances on one tab and, on the other, the balances that fall below a percentage
 * of what a reading plan billed. The constructor builds and connects both tabs; openModule() then
 * loads the balance list and the names of the plans. On the first tab a search refills the
 * balances and a click on a row fetches that customer's prepayment journal. On the second, the
 * plan and the percentage are checked before the server compares balances with bills. The queries
 * share the one pQuery, so each must be done with before the next begins.
 */
#include "modules/sjcx/depositview/U_depositview.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/querypage.h"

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

// Both must be columns of H_用户信息, because the search puts that table's name in front of the picked
// one.
const QStringList kSearchColumns = {QStringLiteral("用户编号"), QStringLiteral("户主姓名")};

// The condition is either empty or a whole where clause with a blank in front, as it is added
// straight behind the joins. These go by customer and not by meter: two balance rows and two
// accounts give 2 x 2 = 4 rows. A customer missing from one of the three tables is not listed.
QString balanceList(const QString &condition)
{
    return QStringLiteral("select E_预存水费.用户编号,H_用户信息.户主姓名,G_抄表信息.所属总表,"
                          "H_用户信息.本组序号,E_预存水费.预存金额 from E_预存水费 "
                          "join H_用户信息 on H_用户信息.用户编号=E_预存水费.用户编号 "
                          "join G_抄表信息 on G_抄表信息.用户编号=E_预存水费.用户编号")
           + condition + QStringLiteral(" order by 所属总表,本组序号");
}

} // namespace

TDepositviewFrm::TDepositviewFrm()
{
    setObjectName(QStringLiteral("DepositviewFrm"));
    // Needed before the pages, which take it as their parent and add themselves to it as tabs.
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createBalancePage();
    createShortfallPage();
    PageControl->setCurrentIndex(0);

    // The pages must exist by now, since bind needs the finished buttons and grids.
    bind(Bt_AA, &QPushButton::clicked, &TDepositviewFrm::Bt_AAClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TDepositviewFrm::SGrid_AClick);
    bind(Bt_Fx, &QPushButton::clicked, &TDepositviewFrm::Bt_FxClick);
    bind(Bt_C, &QPushButton::clicked, &TDepositviewFrm::Bt_CClick);
    bind(bsSkinButton3, &QPushButton::clicked, &TDepositviewFrm::bsSkinButton3Click);
    // Each tab has its own close button; both close the whole window.
    for (QPushButton *close : {Bt_AB, bsSkinButton2})
        bind(close, &QPushButton::clicked, &TDepositviewFrm::Bt_ABClick);
}

void TDepositviewFrm::createBalancePage()
{
    Sht1 = named(new QWidget(PageControl), "Sht1");
    SearchRow search = addSearchRow(Sht1, "Pan_A", "CmbBox_AA", "Edit_AA", kSearchColumns);
    CmbBox_AA = search.column;
    Edit_AA = search.value;
    Bt_AA = named(new QPushButton(QStringLiteral("查询"), search.panel), "Bt_AA");
    Bt_AB = named(new QPushButton(QStringLiteral("关闭"), search.panel), "Bt_AB");
    Bt_C = named(new QPushButton(QStringLiteral("导出到Excel"), search.panel), "Bt_C");
    search.addButtons({Bt_AA, Bt_AB, Bt_C});
    // This grid gets no setHeadings call, unlike the other two: its query runs as soon as the
    // module opens.
    GridBox balances = addGridBox(Sht1, QStringLiteral("用户预存信息"), "SGrid_A");
    SGrid_A = balances.grid;
    GridBox journal = addGridBox(Sht1, QStringLiteral("预存历史流水"), "SGrid_B");
    SGrid_B = journal.grid;
    setHeadings(SGrid_B,
                {QStringLiteral("用户编号"), QStringLiteral("户主姓名"), QStringLiteral("所属总表"),
                 QStringLiteral("预存金额"), QStringLiteral("预存日期"), QStringLiteral("预存人员"),
                 QStringLiteral("本组序号"), QStringLiteral("备注")},
                10, 70, {70, 70, 70, 70, 70, 70, 70, 120});
    auto *layout = new QVBoxLayout(Sht1);
    layout->addWidget(search.panel);
    // The stretch factors share the spare height 3 to 2 between the balances and the journal.
    layout->addWidget(balances.box, 3);
    layout->addWidget(journal.box, 2);
    PageControl->addTab(Sht1, QStringLiteral("用户预存余额及预存记录"));
}

void TDepositviewFrm::createShortfallPage()
{
    Sht2 = named(new QWidget(PageControl), "Sht2");
    auto *panel = new QWidget(Sht2);
    Cb_Readplan = newPickList(panel, "Cb_Readplan");
    Cb_Readplan->setMinimumWidth(140);
    Et_Bfb = newEdit(panel, "Et_Bfb");
    Bt_Fx = named(new QPushButton(QStringLiteral("分析"), panel), "Bt_Fx");
    bsSkinButton2 = named(new QPushButton(QStringLiteral("关闭"), panel), "bsSkinButton2");
    bsSkinButton3 = named(new QPushButton(QStringLiteral("导出到Excel"), panel), "bsSkinButton3");
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("抄表计划："), panel));
    row->addWidget(Cb_Readplan);
    row->addWidget(new QLabel(QStringLiteral("预存分析百分比："), panel));
    row->addWidget(Et_Bfb);
    row->addWidget(new QLabel(QStringLiteral("%"), panel));
    for (QPushButton *button : {Bt_Fx, bsSkinButton2, bsSkinButton3})
        row->addWidget(button);
    row->addStretch();
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addLayout(row);
    panelLayout->addWidget(new QLabel(
        QStringLiteral("说明：如果提取用户预存占有比上次计划高20%，则在预存分析百分比中要输入120"),
        panel));

    GridBox shortfall = addGridBox(Sht2, QStringLiteral("预存不足用户"), "SGrid_C");
    SGrid_C = shortfall.grid;
    // Same order as the select in Bt_FxClick; a column moved in one place has to be moved in the
    // other.
    setHeadings(SGrid_C, {QStringLiteral("用户编号"), QStringLiteral("用户姓名"),
                          QStringLiteral("抄表计划"), QStringLiteral("开票金额"),
                          QStringLiteral("预存金额"), QStringLiteral("所属总表"),
                          QStringLiteral("本组序号")});
    auto *layout = new QVBoxLayout(Sht2);
    layout->addWidget(panel);
    layout->addWidget(shortfall.box, 1);
    PageControl->addTab(Sht2, QStringLiteral("用户预存余额分析"));
}

// The balances are loaded first because the loop over the plans reads from pQuery row by row;
// another query started on it inside the loop would take those rows away.
void TDepositviewFrm::openModule()
{
    OpenAndFillGrid(OperatorName, *pQuery, balanceList({}), SGrid_A);
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 计划名称 from J_抄表计划 order by 抄表日期"));
    for (pQuery->first(); !pQuery->eof(); pQuery->next())
        Cb_Readplan->addItem(pQuery->field(0).asString());
    // A combo box selects its first entry by itself when it is filled. Taking that back makes the
    // user choose a plan, as Bt_FxClick refuses an empty text.
    Cb_Readplan->setCurrentIndex(-1);
}

// For an empty value the where clause is left out altogether instead of matching everything with
// like, so customers whose chosen column is null are listed too.
void TDepositviewFrm::Bt_AAClick()
{
    const QString column = pickedColumn(CmbBox_AA, kSearchColumns);
    if (column.isEmpty()) {
        showTip(QStringLiteral("选择需要查询水表的条件！"));
        return;
    }
    const QString value = trimmedText(Edit_AA);
    OpenAndFillGrid(OperatorName, *pQuery,
                    balanceList(value.isEmpty() ? QString()
                                                : QStringLiteral(" where H_用户信息.") + column
                                                      + QStringLiteral(" like ")
                                                      + containsPattern(value)),
                    SGrid_A);
}

void TDepositviewFrm::SGrid_AClick()
{
    // Row 0 holds the headings, and a negative row means that none is current.
    if (SGrid_A->currentRow() < 1)
        return;
    const QString customer = SGrid_A->cell(1, SGrid_A->currentRow());
    // Joined by customer like the balances, so each journal row appears once per reading account:
    // two rows and two accounts give four lines. 预存标识 is renamed to agree with the heading 备注.
    showQuery(OperatorName, *pQuery,
              QStringLiteral("select E_预存流水.用户编号,H_用户信息.户主姓名,G_抄表信息.所属总表,"
                             "E_预存流水.预存金额,E_预存流水.预存日期,E_预存流水.预存人员,"
                             "H_用户信息.本组序号,E_预存流水.预存标识 as 备注 from E_预存流水 "
                             "join H_用户信息 on H_用户信息.用户编号=E_预存流水.用户编号 "
                             "join G_抄表信息 on G_抄表信息.用户编号=E_预存流水.用户编号 "
                             "where E_预存流水.用户编号=")
                  + quoted(customer) + QStringLiteral(" order by 所属总表,本组序号"),
              SGrid_B);
    // Set again after each query, so that 备注 keeps its width whatever filling the grid did to the
    // columns.
    SGrid_B->setColumnWidth(8, 120);
}

// Each check returns before SGrid_C is touched, so a refused analysis leaves the last list in
// place.
void TDepositviewFrm::Bt_FxClick()
{
    const QString planName = Cb_Readplan->currentText();
    if (planName.isEmpty()) {
        showTip(QStringLiteral("对不起，还没有选择需要分析的参照抄表计划！"));
        return;
    }
    const QString percentage = trimmedText(Et_Bfb);
    if (percentage.isEmpty()) {
        showTip(QStringLiteral("对不起，还没有输入余额所占的比例！"));
        return;
    }
    // Gives no value for a text such as 12x. What enters the statement is the parsed number
    // written out again, not the text as typed.
    const std::optional<db::Decimal> share = typedNumber(percentage);
    if (!share) {
        showTip(notANumberMessage(QStringLiteral("预存分析百分比")));
        return;
    }
    const std::optional<billing::Plan> plan =
        billing::findPlan(billing::Runner{OperatorName, true}, *pQuery, planName);
    // The plan names are read only when the module opens, so a plan or its table may have gone
    // since; without this check the query would fail on a missing table.
    if (!plan || !plan->hasBillTable()) {
        showTip(missingPlanMessage(planName));
        return;
    }
    const QString bills = plan->billTable();
    // A bill of 40 at 120 percent gives a limit of 40*120/100 = 48. A balance of 48 is not below
    // it and stays out; at 120.01 the limit is 48.004 and the customer is listed. A bill of 0
    // gives the limit 0, which no positive balance falls below.
    OpenAndFillGrid(OperatorName, *pQuery,
                    QStringLiteral("select %1.用户编号,%1.用户姓名,%1.抄表计划,%1.开票金额,"
                                   "E_预存水费.预存金额,%1.所属总表,%1.本组序号 from %1 "
                                   "join E_预存水费 on E_预存水费.用户编号=%1.用户编号 "
                                   "where E_预存水费.预存金额<%1.开票金额*%2/100 "
                                   "order by %1.所属总表,%1.本组序号")
                        .arg(bills, share->toString()),
                    SGrid_C);
}

// Exports the rows now in the grid without a new query, so after a search only the balances found
// are written.
void TDepositviewFrm::Bt_CClick()
{
    exportGrid(SGrid_A, QStringLiteral("用户预存余额明细"), true);
}

void TDepositviewFrm::bsSkinButton3Click()
{
    exportGrid(SGrid_C, QStringLiteral("预存不足用户信息"), true);
}

void TDepositviewFrm::Bt_ABClick()
{
    close();
}

WATER_MODULE(TDepositviewFrm, "预存查询")
