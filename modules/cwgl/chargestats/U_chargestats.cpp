/*
 * Sums the receipts between two dates of one year and lists the receipts behind a chosen line. The
 * summary click checks the dates, queries that year's journal table, fills the upper grid and
 * appends a total. A click on a summary line takes its first three cells as keys for a second
 * query, which fills the lower grid in the same way. Both queries go through the shared pQuery,
 * and the database is only read. The two export buttons write out whichever rows their grid holds
 * at that moment.
 */
#include "modules/cwgl/chargestats/U_chargestats.h"

#include "runtime/U_subsoft.h"
#include "runtime/dateentry.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/reportgrid.h"

#include "platform/ui/stringgrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Data columns count from 1, so these are the places of the amount in the select lists: fourth in
// the summary, seventh in the detail. A column added before the amount in a query moves the number
// here too.
constexpr int kSummaryAmountColumn = 4;
constexpr int kDetailAmountColumn = 7;

} // namespace

TChargestatsFrm::TChargestatsFrm()
{
    setObjectName(QStringLiteral("ChargestatsFrm"));
    // The order matters: the top panel installs the form's layout, the lists are added to that
    // layout, and the handlers need the widgets of both.
    createTopPanel();
    createLists();
    connectHandlers();
}

void TChargestatsFrm::createTopPanel()
{
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("汇总日期："), this));
    top->addWidget(DtEdit1 = newDateEdit(this, "DtEdit1"));
    top->addWidget(new QLabel(QStringLiteral("~"), this));
    top->addWidget(DtEdit2 = newDateEdit(this, "DtEdit2"));
    top->addWidget(new QLabel(QStringLiteral("说明：不可跨年度查询收费情况"), this));
    top->addStretch();
    top->addWidget(Bt_A = named(new QPushButton(QStringLiteral("收费汇总"), this), "Bt_A"));
    top->addWidget(Bt_B = named(new QPushButton(QStringLiteral("导出统计表"), this), "Bt_B"));
    top->addWidget(bsSkinButton1 =
                       named(new QPushButton(QStringLiteral("导出明细表"), this), "bsSkinButton1"));
    top->addWidget(Bt_C = named(new QPushButton(QStringLiteral("关闭"), this), "Bt_C"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
}

void TChargestatsFrm::createLists()
{
    // The cast is unchecked and holds because createTopPanel gave the form a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    SGrid_A = addListBox(this, layout, QStringLiteral("收费统计表"), "SGrid_A");
    SGrid_B = addListBox(this, layout, QStringLiteral("收费统计明细"), "SGrid_B");
    layOutEmpty(SGrid_A, {QStringLiteral("类型"), QStringLiteral("收费人"),
                          QStringLiteral("收费项目"), QStringLiteral("已收金额")});
    // These headings follow the order of the columns selected in SGrid_AClick; change the two
    // together.
    layOutEmpty(SGrid_B, {QStringLiteral("类型"), QStringLiteral("用户编号"),
                          QStringLiteral("户主姓名"), QStringLiteral("收费人"),
                          QStringLiteral("结算方式"), QStringLiteral("收费类型"),
                          QStringLiteral("收款金额"), QStringLiteral("票据编号"),
                          QStringLiteral("票据状态"), QStringLiteral("销账人"),
                          QStringLiteral("收款时间"), QStringLiteral("收款交接"),
                          QStringLiteral("时间备注"), QStringLiteral("备注"),
                          QStringLiteral("收费方式")});
}

void TChargestatsFrm::connectHandlers()
{
    bind(Bt_A, &QPushButton::clicked, &TChargestatsFrm::Bt_AClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TChargestatsFrm::SGrid_AClick);
    bind(Bt_B, &QPushButton::clicked, &TChargestatsFrm::Bt_BClick);
    bind(bsSkinButton1, &QPushButton::clicked, &TChargestatsFrm::bsSkinButton1Click);
    bind(Bt_C, &QPushButton::clicked, &TChargestatsFrm::Bt_CClick);
}

std::optional<std::pair<QDate, QDate>> TChargestatsFrm::checkedRange()
{
    // A date that fails the check has already brought up its tip, so the callers just return on an
    // empty result.
    const std::optional<QDate> first = checkedDate(DtEdit1, QStringLiteral("汇总日期"));
    if (!first)
        return std::nullopt;
    const std::optional<QDate> second = checkedDate(DtEdit2, QStringLiteral("汇总日期"));
    if (!second)
        return std::nullopt;
    // One year's journal holds one year: a range into the next would lose its end.
    if (first->year() != second->year()) {
        showTip(QStringLiteral("不可跨年度查询收费情况！"));
        // Both dates are valid here, so the focus goes to the end date as the one to correct;
        // 2023/12/20 to 2024/01/10 stops at this point.
        DtEdit2->setFocus();
        return std::nullopt;
    }
    return std::make_pair(*first, *second);
}

void TChargestatsFrm::Bt_AClick()
{
    const auto range = checkedRange();
    if (!range)
        return;
    // The start date alone picks the table, which is sound because checkedRange keeps both dates
    // in one year. Both end dates are included, and voided receipts (作废) are left out of the sums.
    // When the query fails, as for a year without a journal, the lines below are not reached and
    // the grid keeps its rows.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 类型,收费人,收费类型 as 收费项目,sum(收款金额) as 已收金额 from ")
                   + YearTableName(range->first)
                   + QStringLiteral(" where 类型!='作废' and 收款时间 between ")
                   + quoted(shortDate(range->first)) + QStringLiteral(" and ")
                   + quoted(shortDate(range->second))
                   + QStringLiteral("  group by 类型,收费人,收费类型 order by 收费人,收费类型 "));
    FillGridFromDataSet(*pQuery, SGrid_A);
    // Added up from the grid before the total row exists, so the total cannot count itself: lines
    // of 150, 105, 120 and 110 give 485.
    const db::Decimal total = columnTotal(SGrid_A, kSummaryAmountColumn);
    appendTotalRow(SGrid_A, {{1, QStringLiteral("合计")}, {kSummaryAmountColumn, total.toString()}});
}

void TChargestatsFrm::SGrid_AClick()
{
    const int row = pickedRow(SGrid_A);
    if (row < 0)
        return;
    // Read again from the edits, which can have changed since the summary was made; the detail
    // follows the dates as they stand now.
    const auto range = checkedRange();
    if (!range)
        return;
    // Kind, cashier and item of the picked line together identify its group. No test for 作废 is
    // needed, as the summary has no such lines to pick. On the total line the kind is 合计, which
    // matches no receipt, so the detail comes out empty with a total of 0.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 类型,用户编号,户主姓名,收费人,结算方式,收费类型,收款金额,票据编号,"
                              "票据状态,销账人,收款时间,收款交接,时间备注,备注,收费方式 from ")
                   + YearTableName(range->first) + QStringLiteral(" where 类型=")
                   + quoted(SGrid_A->cell(1, row)) + QStringLiteral(" and 收费人=")
                   + quoted(SGrid_A->cell(2, row)) + QStringLiteral(" and 收费类型=")
                   + quoted(SGrid_A->cell(3, row)) + QStringLiteral(" and 收款时间 between ")
                   + quoted(shortDate(range->first)) + QStringLiteral(" and ")
                   + quoted(shortDate(range->second))
                   + QStringLiteral(" order by 收费人,收费类型 "));
    FillGridFromDataSet(*pQuery, SGrid_B);
    const db::Decimal total = columnTotal(SGrid_B, kDetailAmountColumn);
    appendTotalRow(SGrid_B, {{1, QStringLiteral("合计")}, {kDetailAmountColumn, total.toString()}});
}

void TChargestatsFrm::Bt_BClick()
{
    // Exports the grid as shown, total row included, without querying again.
    exportGridThroughDialog(SGrid_A);
}

void TChargestatsFrm::bsSkinButton1Click()
{
    exportGridThroughDialog(SGrid_B);
}

void TChargestatsFrm::Bt_CClick()
{
    close();
}

WATER_MODULE(TChargestatsFrm, "收费统计")
