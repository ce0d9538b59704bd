/*
 * Finds water meters whose chosen column contains the typed text and shows, for a meter clicked in
 * the list, its customer, its reading account and its receipts in three detail grids. Bt_AAClick
 * fills the list; SGridClick takes the meter number from the list's first column and runs three
 * look-ups in turn. They share one pQuery, so each grid is filled before the next statement
 * replaces the result. The detail grids belong to the last pick: a new search, a new choice of
 * column and a new pick all empty them.
 */
#include "modules/sjcx/meterview/U_meterview.h"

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

// Headings of SGrid_A and, through mid(1), also its select list, so the order here decides which
// value lands under which heading. mid(1) leaves out the first entry because the meter number
// comes from G_抄表信息, not from H_用户信息.
const QStringList kCustomerColumns = {
    QStringLiteral("水表编号"), QStringLiteral("用户编号"), QStringLiteral("户主姓名"),
    QStringLiteral("联系人"), QStringLiteral("联系电话"), QStringLiteral("家庭住址"),
    QStringLiteral("本组序号"), QStringLiteral("安装日期")};

} // namespace

TMeterviewFrm::TMeterviewFrm()
{
    setObjectName(QStringLiteral("MeterviewFrm"));
    setWindowTitle(QStringLiteral("水表查询"));
    FileLayout page = addFileLayout(this, meterColumns(), QStringLiteral("水表信息"));
    Pan_AA = page.search.panel;
    CmbBox_AA = page.search.column;
    Edit_AA = page.search.value;
    Bt_AA = page.find;
    Bt_AB = page.close;
    SGrid = page.list;
    PageControl = page.details;
    SGrid_A = addGridPage(PageControl, "Sheet_A", QStringLiteral("水表用户信息"), "SGrid_A");
    SGrid_B = addGridPage(PageControl, "Sheet_B", QStringLiteral("水表用户抄表信息"), "SGrid_B");
    SGrid_C = addGridPage(PageControl, "Sheet_C", QStringLiteral("本年度收费情况"), "SGrid_C");
    PageControl->setCurrentIndex(0);

    setHeadings(SGrid, meterColumns());
    setHeadings(SGrid_A, kCustomerColumns);
    setHeadings(SGrid_B, accountColumns());
    setHeadings(SGrid_C, receiptColumns());

    bind(Bt_AA, &QPushButton::clicked, &TMeterviewFrm::Bt_AAClick);
    bind(CmbBox_AA, &QComboBox::activated, &TMeterviewFrm::CmbBox_AAChange);
    bind(SGrid, &ui::StringGrid::cellClicked, &TMeterviewFrm::SGridClick);
    bind(Bt_AB, &QPushButton::clicked, &TMeterviewFrm::Bt_ABClick);
}

void TMeterviewFrm::emptyDetails()
{
    for (ui::StringGrid *grid : {SGrid_A, SGrid_B, SGrid_C})
        emptyRows(grid);
}

void TMeterviewFrm::Bt_AAClick()
{
    const QString column = pickedColumn(CmbBox_AA, meterColumns());
    if (column.isEmpty()) {
        showTip(noColumnMessage());
        return;
    }
    // The value as typed: a trailing blank is part of what is looked for.
    OpenAndFillGrid(OperatorName, *pQuery,
                    QStringLiteral("select ") + meterColumns().join(u',')
                        + QStringLiteral(" from E_水表信息 where ") + column + QStringLiteral(" like ")
                        + containsPattern(Edit_AA->text()),
                    SGrid);
    emptyDetails();
}

void TMeterviewFrm::CmbBox_AAChange()
{
    Edit_AA->clear();
    emptyDetails();
}

void TMeterviewFrm::SGridClick()
{
    const int row = pickedRow(SGrid);
    if (row < 0)
        return;
    const QString meter = quoted(SGrid->cell(1, row));
    // A look-up that fails stops the others: none of the grids may still show what
    // belonged to the meter picked before.
    emptyDetails();
    // An inner join: a meter without a row in G_抄表信息 gives an empty grid, not an error.
    showQuery(OperatorName, *pQuery,
              QStringLiteral("select G_抄表信息.水表编号,")
                  + qualified(QStringLiteral("H_用户信息"), kCustomerColumns.mid(1))
                  + QStringLiteral(" from H_用户信息,G_抄表信息 where "
                                   "H_用户信息.用户编号=G_抄表信息.用户编号 and "
                                   "G_抄表信息.水表编号=")
                  + meter,
              SGrid_A);
    // The first three columns are written out because 户主姓名 comes from the customer table; mid(3)
    // supplies the rest, so accountColumns() must keep starting with these three.
    showQuery(OperatorName, *pQuery,
              QStringLiteral("select G_抄表信息.水表编号,G_抄表信息.用户编号,H_用户信息.户主姓名,")
                  + qualified(QStringLiteral("G_抄表信息"), accountColumns().mid(3))
                  + QStringLiteral(" from G_抄表信息,H_用户信息 where "
                                   "G_抄表信息.用户编号=H_用户信息.用户编号 and "
                                   "G_抄表信息.水表编号=")
                  + meter,
              SGrid_B);
    // Receipts carry the meter number in 备注, and the match is on the whole text: a receipt of the
    // same customer with another remark is not listed.
    showQuery(OperatorName, *pQuery,
              QStringLiteral("select ") + receiptSelectList() + QStringLiteral(" from ")
                  + YearTableName() + QStringLiteral(" where 备注=") + meter
                  + QStringLiteral(" order by 收款时间"),
              SGrid_C);
}

void TMeterviewFrm::Bt_ABClick()
{
    close();
}

WATER_MODULE(TMeterviewFrm, "水表查询")
