/*
 * Runs a customer look-up window: a search fills the upper list, and a click on one of its rows
 * starts six queries that fill the grids on the tabs. The constructor builds and connects the
 * widgets, and the click handlers do the rest. The queries share the one pQuery and so run one
 * after another. The column lists give the grids their headings and also go into the SQL, so their
 * order decides what stands in each grid column. The tab grids are emptied before each new search,
 * column change or pick, so that they never show another customer's rows.
 */
#include "modules/sjcx/custfileview/U_custfileview.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/querypage.h"

#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace querypage;

namespace {

// The picked entry is put behind "H_用户信息." in the where clause, so each must be a column of that
// table and not just a caption.
const QStringList kSearchColumns = {
    QStringLiteral("用户编号"), QStringLiteral("户主姓名"), QStringLiteral("联系人"),
    QStringLiteral("联系电话"), QStringLiteral("家庭住址"), QStringLiteral("本组序号"),
    QStringLiteral("安装日期")};

// 用户编号 and 水表编号 must stay first: SGridClick reads them as cells 1 and 2, and the search writes
// them out itself and takes the others from H_用户信息 with mid(2).
const QStringList kCustomerColumns = {
    QStringLiteral("用户编号"), QStringLiteral("水表编号"), QStringLiteral("户主姓名"),
    QStringLiteral("联系人"), QStringLiteral("联系电话"), QStringLiteral("家庭住址"),
    QStringLiteral("本组序号"), QStringLiteral("安装日期")};

// Joined with commas into the select on F_排污营业, so an entry is a heading and a column name at
// once; renaming one for display would break the query.
const QStringList kSewageColumns = {
    QStringLiteral("用户编号"), QStringLiteral("申请户主"), QStringLiteral("水表编号"),
    QStringLiteral("联系电话"), QStringLiteral("联系地址"), QStringLiteral("申请理由"),
    QStringLiteral("申请日期"), QStringLiteral("水表底数"), QStringLiteral("开始示数"),
    QStringLiteral("终止示数"), QStringLiteral("排污核减"), QStringLiteral("勘查人员"),
    QStringLiteral("勘查日期"), QStringLiteral("归档备注"), QStringLiteral("归档日期"),
    QStringLiteral("传票状态"), QStringLiteral("传票ID")};

// Selected from F_故障营业 in this order. Grid columns count from 1, so 合计费用 is column 15 and 传票ID
// column 25.
const QStringList kFaultColumns = {
    QStringLiteral("用户编号"), QStringLiteral("申请户主"), QStringLiteral("坏表编号"),
    QStringLiteral("联系电话"), QStringLiteral("联系地址"), QStringLiteral("申请理由"),
    QStringLiteral("申请日期"), QStringLiteral("坏表底数"), QStringLiteral("坏表示数"),
    QStringLiteral("勘查人员"), QStringLiteral("勘查日期"), QStringLiteral("用水性质"),
    QStringLiteral("已用水费"), QStringLiteral("材料费用"), QStringLiteral("合计费用"),
    QStringLiteral("收款人员"), QStringLiteral("缴费日期"), QStringLiteral("新表编号"),
    QStringLiteral("新表底数"), QStringLiteral("施工人员"), QStringLiteral("施工日期"),
    QStringLiteral("归档情况"), QStringLiteral("归档备注"), QStringLiteral("传票状态"),
    QStringLiteral("传票ID")};

const QStringList kHolderColumns = {
    QStringLiteral("用户编号"), QStringLiteral("原用户名"), QStringLiteral("现用户名"),
    QStringLiteral("更名备注"), QStringLiteral("更名时间")};

} // namespace

// The layout has to come first: it creates the widgets that the heading and bind calls below work
// on.
TCustfileviewFrm::TCustfileviewFrm()
{
    setObjectName(QStringLiteral("CustfileviewFrm"));
    setWindowTitle(QStringLiteral("用户档案查询"));
    FileLayout page = addFileLayout(this, kSearchColumns, QStringLiteral("用户信息"));
    Pan_AA = page.search.panel;
    CmbBox_AA = page.search.column;
    Edit_AA = page.search.value;
    Bt_AA = page.find;
    Bt_AB = page.close;
    SGrid = page.list;
    PageControl = page.details;
    SGrid_A = addGridPage(PageControl, "Sheet_A", QStringLiteral("用户水表信息"), "SGrid_A");
    SGrid_B = addGridPage(PageControl, "Sheet_B", QStringLiteral("用户抄表信息"), "SGrid_B");
    SGrid_C = addGridPage(PageControl, "Sheet_C", QStringLiteral("本年度收费情况"), "SGrid_C");
    SGrid_D = addGridPage(PageControl, "Sheet_D", QStringLiteral("排污信息"), "SGrid_D");
    SGrid_E = addGridPage(PageControl, "Sheet_E", QStringLiteral(" 故障信息"), "SGrid_E");
    SGrid_F = addGridPage(PageControl, "Sheet_F", QStringLiteral("用户过户信息"), "SGrid_F");
    PageControl->setCurrentIndex(0);

    // Headings are set without a query, so the empty grids show their columns as soon as the
    // window opens.
    setHeadings(SGrid, kCustomerColumns);
    setHeadings(SGrid_A, meterColumns());
    setHeadings(SGrid_B, accountColumns());
    setHeadings(SGrid_C, receiptColumns());
    setHeadings(SGrid_D, kSewageColumns);
    setHeadings(SGrid_E, kFaultColumns);
    setHeadings(SGrid_F, kHolderColumns);

    bind(Bt_AA, &QPushButton::clicked, &TCustfileviewFrm::Bt_AAClick);
    // Qt emits activated only when the user chooses an entry, so a setCurrentIndex call in code
    // does not clear the value or the details.
    bind(CmbBox_AA, &QComboBox::activated, &TCustfileviewFrm::CmbBox_AAChange);
    bind(SGrid, &ui::StringGrid::cellClicked, &TCustfileviewFrm::SGridClick);
    bind(Bt_AB, &QPushButton::clicked, &TCustfileviewFrm::Bt_ABClick);
}

// Leaves SGrid alone, so that another row can still be picked from the list.
void TCustfileviewFrm::emptyDetails()
{
    for (ui::StringGrid *grid : {SGrid_A, SGrid_B, SGrid_C, SGrid_D, SGrid_E, SGrid_F})
        emptyRows(grid);
}

// Joins customers to their reading accounts: a customer with two meters gives two rows, one
// without an account gives none. An empty value matches every text, but a row whose column is null
// still stays out.
void TCustfileviewFrm::Bt_AAClick()
{
    // Empty while nothing is picked; the statement would then lack a column name in front of
    // "like".
    const QString column = pickedColumn(CmbBox_AA, kSearchColumns);
    if (column.isEmpty()) {
        showTip(noColumnMessage());
        return;
    }
    // The file of the customer picked before goes first: a failed search must not leave
    // it beside the list it no longer belongs to.
    emptyDetails();
    // 用户编号 exists in both tables, so it needs its table name or the server would refuse it as
    // ambiguous.
    OpenAndFillGrid(OperatorName, *pQuery,
                    QStringLiteral("select H_用户信息.用户编号,G_抄表信息.水表编号,")
                        + qualified(QStringLiteral("H_用户信息"), kCustomerColumns.mid(2))
                        + QStringLiteral(" from H_用户信息,G_抄表信息 where "
                                         "H_用户信息.用户编号=G_抄表信息.用户编号 and H_用户信息.")
                        + column + QStringLiteral(" like ") + containsPattern(trimmedText(Edit_AA)),
                    SGrid);
}

// The typed value was meant for the column chosen before, so it goes together with the details;
// the list stays until the next search.
void TCustfileviewFrm::CmbBox_AAChange()
{
    Edit_AA->clear();
    emptyDetails();
}

// The meter keys only the first look-up, the customer number the other five. A click on M003B thus
// shows that one meter in SGrid_A, but the accounts of both M003A and M003B in SGrid_B.
void TCustfileviewFrm::SGridClick()
{
    const int row = pickedRow(SGrid);
    if (row < 0)
        return;
    const QString customer = SGrid->cell(1, row);
    const QString meter = SGrid->cell(2, row);
    // A look-up that fails stops the others: none of the grids may still show the
    // file of the customer picked before.
    emptyDetails();
    showQuery(OperatorName, *pQuery,
              QStringLiteral("select ") + meterColumns().join(u',')
                  + QStringLiteral(" from E_水表信息 where 水表编号=") + quoted(meter),
              SGrid_A);
    // 户主姓名 comes from the customer table and the columns from the fourth on through mid(3), so
    // accountColumns() must begin with the three columns written out here.
    showQuery(OperatorName, *pQuery,
              QStringLiteral("select G_抄表信息.水表编号,G_抄表信息.用户编号,H_用户信息.户主姓名,")
                  + qualified(QStringLiteral("G_抄表信息"), accountColumns().mid(3))
                  + QStringLiteral(" from G_抄表信息,H_用户信息 where "
                                   "G_抄表信息.用户编号=H_用户信息.用户编号 and "
                                   "G_抄表信息.用户编号=")
                  + quoted(customer),
              SGrid_B);
    // The select list is a separate one from the headings receiptColumns(), and the two must keep
    // the same order: 备注 is shown under the heading 水表编号.
    showQuery(OperatorName, *pQuery,
              QStringLiteral("select ") + receiptSelectList() + QStringLiteral(" from ")
                  + YearTableName() + QStringLiteral(" where 用户编号=") + quoted(customer)
                  + QStringLiteral(" order by 收款时间"),
              SGrid_C);
    showQuery(OperatorName, *pQuery,
              QStringLiteral("select ") + kSewageColumns.join(u',')
                  + QStringLiteral(" from F_排污营业 where 用户编号=") + quoted(customer)
                  + QStringLiteral(" order by 传票ID"),
              SGrid_D);
    showQuery(OperatorName, *pQuery,
              QStringLiteral("select ") + kFaultColumns.join(u',')
                  + QStringLiteral(" from F_故障营业 where 用户编号=") + quoted(customer)
                  + QStringLiteral(" order by 传票ID"),
              SGrid_E);
    // No order is asked for, so several changes of holder may come in any sequence.
    showQuery(OperatorName, *pQuery,
              QStringLiteral("select ") + kHolderColumns.join(u',')
                  + QStringLiteral(" from F_过户更名 where 用户编号=") + quoted(customer),
              SGrid_F);
}

void TCustfileviewFrm::Bt_ABClick()
{
    close();
}

// This is the text the host gets from describe(); the window title set in the constructor is a
// different one.
WATER_MODULE(TCustfileviewFrm, "客户查询")
