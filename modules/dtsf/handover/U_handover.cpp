/*
 * Builds a two-tab form on which the current operator reads their own receipts for one chosen day,
 * grouped with totals on the first tab and row by row on the second. The constructor creates both
 * pages before it wires the buttons, since the wiring uses the button pointers. Each query button
 * turns its page's date into a shared table-and-filter fragment, completes the SQL around it, runs
 * it on the one query object both pages use, and fills that page's grid. A rejected date ends the
 * click before any query runs.
 */
#include "modules/dtsf/handover/U_handover.h"

#include "runtime/U_subsoft.h"
#include "runtime/dateentry.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/reportgrid.h"

#include "platform/ui/stringgrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Grid positions of columns in the summary SELECT, where the first selected column, 类型, is at 1,
// so 收费笔数 is at 5 and 收费总额 at 6. Reordering that SELECT means changing these and the headings too.
constexpr int kKindColumn = 1;
constexpr int kCountColumn = 5;
constexpr int kAmountColumn = 6;

// A page: a row of controls along the top and the grid below.
void addPage(QTabWidget *pages, QWidget *page, const QString &caption,
             std::initializer_list<QWidget *> controls, ui::StringGrid *grid)
{
    auto *top = new QHBoxLayout;
    for (QWidget *control : controls)
        top->addWidget(control);
    // The stretch takes the spare width, so the controls stay packed at the left in the order
    // given.
    top->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    pages->addTab(page, caption);
}

} // namespace

THandoverFrm::THandoverFrm()
{
    setObjectName(QStringLiteral("HandoverFrm"));
    setWindowTitle(QStringLiteral("收费交割汇总"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createSummaryPage();
    createDetailPage();
    connectHandlers();
    PageControl->setCurrentWidget(Sheet_A);
}

void THandoverFrm::createSummaryPage()
{
    Sheet_A = named(new QWidget(PageControl), "Sheet_A");
    DtEdit_AA = newDateEdit(Sheet_A, "DtEdit_AA");
    Bt_AA = named(new QPushButton(QStringLiteral("汇总"), Sheet_A), "Bt_AA");
    Bt_AB = named(new QPushButton(QStringLiteral("关闭"), Sheet_A), "Bt_AB");
    SGrid_A = named(new ui::StringGrid(Sheet_A), "SGrid_A");
    addPage(PageControl, Sheet_A, QStringLiteral("收费款项交割汇总"),
            {new QLabel(QStringLiteral("财务日期："), Sheet_A), DtEdit_AA, Bt_AA, Bt_AB}, SGrid_A);
    layOutEmpty(SGrid_A, {QStringLiteral("类型"), QStringLiteral("收费人"),
                          QStringLiteral("结算方式"), QStringLiteral("收费类型"),
                          QStringLiteral("收费笔数"), QStringLiteral("收费总额"),
                          QStringLiteral("收款时间")});
}

void THandoverFrm::createDetailPage()
{
    Sheet_B = named(new QWidget(PageControl), "Sheet_B");
    DtEdit_BA = newDateEdit(Sheet_B, "DtEdit_BA");
    Bt_BC = named(new QPushButton(QStringLiteral("统计"), Sheet_B), "Bt_BC");
    Bt_BB = named(new QPushButton(QStringLiteral("导出到Excel"), Sheet_B), "Bt_BB");
    Bt_BA = named(new QPushButton(QStringLiteral("关闭"), Sheet_B), "Bt_BA");
    SGrid_B = named(new ui::StringGrid(Sheet_B), "SGrid_B");
    addPage(PageControl, Sheet_B, QStringLiteral("收费明细汇总"),
            {new QLabel(QStringLiteral("账务日期："), Sheet_B), DtEdit_BA, Bt_BC, Bt_BB, Bt_BA},
            SGrid_B);
    layOutEmpty(SGrid_B, {QStringLiteral("类型"), QStringLiteral("用户编号"),
                          QStringLiteral("户主姓名"), QStringLiteral("水表编号"),
                          QStringLiteral("收费人"), QStringLiteral("收费方式"),
                          QStringLiteral("结算方式"), QStringLiteral("抄表计划"),
                          QStringLiteral("收款金额"), QStringLiteral("票据编号"),
                          QStringLiteral("票据状态"), QStringLiteral("收款时间"),
                          QStringLiteral("收款交接")});
}

void THandoverFrm::connectHandlers()
{
    bind(Bt_AA, &QPushButton::clicked, &THandoverFrm::Bt_AAClick);
    bind(Bt_BC, &QPushButton::clicked, &THandoverFrm::Bt_BCClick);
    bind(Bt_BB, &QPushButton::clicked, &THandoverFrm::Bt_BBClick);
    // Both pages' close buttons share one handler, which closes the whole form, not just a tab.
    for (QPushButton *close : {Bt_AB, Bt_BA})
        bind(close, &QPushButton::clicked, &THandoverFrm::Bt_BAClick);
}

// Returns the text that follows FROM: the table for the date's year plus a filter on operator and
// day. It ends inside the WHERE clause, so a caller may append a further "and", a GROUP BY or an
// ORDER BY, starting with a space. An unusable date gives nullopt.
std::optional<QString> THandoverFrm::journalOfDay(QLineEdit *dateBox, const QString &what)
{
    const std::optional<QDate> day = checkedDate(dateBox, what);
    if (!day)
        return std::nullopt;
    return YearTableName(*day) + QStringLiteral(" where 收费人=") + quoted(OperatorName)
        + QStringLiteral(" and 收款时间 =") + quoted(shortDate(*day));
}

void THandoverFrm::Bt_AAClick()
{
    const std::optional<QString> day = journalOfDay(DtEdit_AA, QStringLiteral("财务日期"));
    if (!day)
        return;
    // Rows of type 作废 are left out here but not in the detail query, so the two pages can differ.
    // For example, receipts of 30 and 20 in one group plus a voided 10 give a count of 2 and a sum
    // of 50.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("SELECT 类型, 收费人, 结算方式, 收费类型, COUNT(*) AS 收费笔数, "
                              "SUM(收款金额) AS 收费总额,收款时间 FROM ")
                   + *day
                   + QStringLiteral("  and not(类型 = '作废') GROUP BY 类型, 收费人, 结算方式, "
                                    "收费类型,收款时间"));
    FillGridFromDataSet(*pQuery, SGrid_A);
    // The grid is filled before this test, so an empty day still goes through the fill but gets no
    // total row.
    if (pQuery->isEmpty())
        return;
    const db::Decimal receipts = columnTotal(SGrid_A, kCountColumn, kKindColumn);
    const db::Decimal amount = columnTotal(SGrid_A, kAmountColumn, kKindColumn);
    appendTotalRow(SGrid_A, {{kKindColumn, QStringLiteral("收费合计")},
                             {kCountColumn, receipts.toString()},
                             {kAmountColumn, amount.toString()}});
}

void THandoverFrm::Bt_BCClick()
{
    const std::optional<QString> day = journalOfDay(DtEdit_BA, QStringLiteral("账务日期"));
    if (!day)
        return;
    // The column order must match the headings set in createDetailPage. Two columns are renamed on
    // the way: 备注 is shown as 水表编号 and 收费类型 as 抄表计划.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("SELECT 类型,用户编号,户主姓名,备注 as 水表编号,收费人,收费方式,结算方式,"
                              "收费类型 as 抄表计划,收款金额,票据编号,票据状态,收款时间,收款交接 FROM ")
                   + *day + QStringLiteral(" order by 类型"));
    FillGridFromDataSet(*pQuery, SGrid_B);
}

void THandoverFrm::Bt_BBClick()
{
    // Exports from the grid without querying again, so a date changed since the last 统计 click has
    // no effect on the output.
    exportGridThroughDialog(SGrid_B);
}

void THandoverFrm::Bt_BAClick()
{
    close();
}

WATER_MODULE(THandoverFrm, "收费汇总")
