/*
 * Lists the bills of one plan that were settled from prepayment and prints a receipt for each
 * ticked row. Bt_CClick gets its condition from filter(), looks up the plan's bill table and fills
 * the grid with every row ticked; SGrid_AClick turns single ticks off and on; RvSystemPrint
 * collects the ticked rows and passes them to the receipts functions. These steps share m_listed,
 * the number of bills the last query returned: rows beyond it are neither ticked nor printed.
 * Printing works from the grid, so a query has to come first.
 */
#include "modules/dtsf/prepayfull/U_prepayfull.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"
#include "runtime/clock.h"
#include "runtime/dateentry.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/querypage.h"
#include "runtime/receipts/listreceipts.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Not a column but a marker: filter() and CmbBox_BChange() compare the box text with it, so the
// entry in the box must be this same string.
const QString kAllUsers = QStringLiteral("<所有用户>");
const QString kOrderColumn = QStringLiteral("本组序号");
// These captions are also the column names used in the where clause.
const QStringList kConditions{QStringLiteral("所属总表"), QStringLiteral("用户编号"), kOrderColumn};
const QString kTick = QStringLiteral("√");
// The first selected column, 收费与否, arrives here under the heading 是否出票; Bt_CClick then overwrites
// its value with the tick. Both column lists must keep it in first place.
constexpr int kTickColumn = 1;

const QString kListColumns = QStringLiteral(
    "收费与否 as 是否出票,用户编号,水表编号,用户姓名,所属总表,用水性质,本组序号,始抄月份,终抄月份,"
    "上期示数,本期示数,抄表水量,贴补水量,水费单价,抄表水费,容量水费,水资源费,最低水费,排污水费,"
    "上期欠费,滞纳金,本期金额,扣除预存,开票金额,预存余额,累积欠费,抄表人员,报修电话,收费人员,"
    "时间跨度,制据日期,抄表计划,票据编号,票据状态,贴补说明");
// Serves only to give the list its headings before the first query. It reads another table,
// K_欠费用户, hence the slightly different columns.
const QString kHeadingColumns = QStringLiteral(
    "收费与否 as 是否出票,用户编号,水表编号,用户姓名,所属总表,用水性质,本组序号,始抄月份,终抄月份,"
    "上期示数,本期示数,抄表水量,贴补水量,水费单价,抄表水费,容量水费,水资源费,最小需量,排污水费,"
    "上期欠费,滞纳金,本期金额,扣除预存,开票金额,预存余额,累积欠费,抄表人员,报修电话,收费人员,"
    "时间跨度,制据日期,票据编号,票据状态");
const QString kPrepaid = QStringLiteral("收费方式 = '预存'");

// The entries of a value, each ended by "/": "23/24/" gives 23 and 24, "23/24" only
// 23; a "/" that starts what is left ends the list.
QStringList valueEntries(QString value)
{
    // For "C23/C2/" the first slash is at 3, giving C23 and leaving "C2/"; that gives C2 and
    // leaves nothing, so indexOf returns -1 and the loop ends. In "2//3/" the rest after 2 starts
    // with a slash at 0, so 3 is dropped.
    QStringList entries;
    for (qsizetype slash = value.indexOf(u'/'); slash > 0; slash = value.indexOf(u'/')) {
        entries << value.left(slash);
        value = value.mid(slash + 1);
    }
    return entries;
}

void addLabelled(QWidget *parent, QHBoxLayout *row, const QString &caption, QWidget *control)
{
    row->addWidget(new QLabel(caption, parent));
    row->addWidget(control);
}

} // namespace

TPrepayfullFrm::TPrepayfullFrm()
{
    setObjectName(QStringLiteral("PrepayfullFrm"));
    // The widgets must exist before connectHandlers() binds to them.
    createScreen();
    connectHandlers();
}

void TPrepayfullFrm::createScreen()
{
    auto *top = new QHBoxLayout;
    addLabelled(this, top, QStringLiteral("抄表计划："),
                CmbBox_C = querypage::newPickList(this, "CmbBox_C"));
    CmbBox_C->setMinimumWidth(160);
    addLabelled(this, top, QStringLiteral("查询条件："),
                CmbBox_B = querypage::newPickList(this, "CmbBox_B", QStringList{kAllUsers}
                                                                      + kConditions));
    CmbBox_B->setMinimumWidth(120);
    addLabelled(this, top, QStringLiteral("查询值："), Edit_A = newEdit(this, "Edit_A"));
    top->addWidget(Bt_C = named(new QPushButton(QStringLiteral("查询"), this), "Bt_C"));
    top->addStretch();
    auto *help = new QLabel(QStringLiteral("说明：查询条件为本组序号时，查询值输入23/24/表示查询23号和24号"
                                           "用户，查询单个用户输入如2/"),
                            this);
    markAsHelp(help);

    const querypage::GridBox list =
        querypage::addGridBox(this, QStringLiteral("待出票用户用户"), "SGrid_A");
    SGrid_A = list.grid;
    SGrid_A->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto *bottom = new QHBoxLayout;
    addLabelled(this, bottom, QStringLiteral("出票数："),
                ticketCount = named(new QLabel(QStringLiteral("0"), this), "ticketCount"));
    addLabelled(this, bottom, QStringLiteral("首张票据编号："),
                firstNumber = named(new QLabel(QStringLiteral("0"), this), "firstNumber"));
    bottom->addWidget(RadBox_A = named(new QCheckBox(QStringLiteral("打印票据背景"), this),
                                       "RadBox_A"));
    bottom->addStretch();
    bottom->addWidget(bsSkinButton1 = named(new QPushButton(QStringLiteral("设置首张票据编号"), this),
                                            "bsSkinButton1"));
    bottom->addWidget(Bt_B = named(new QPushButton(QStringLiteral("票据打印"), this), "Bt_B"));
    bottom->addWidget(Bt_A = named(new QPushButton(QStringLiteral("关闭"), this), "Bt_A"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(help);
    layout->addWidget(list.box, 1);
    layout->addLayout(bottom);
}

void TPrepayfullFrm::connectHandlers()
{
    // activated comes only from the user's choice, so a setCurrentIndex in code does not clear the
    // value box.
    bind(CmbBox_B, &QComboBox::activated, &TPrepayfullFrm::CmbBox_BChange);
    bind(Bt_C, &QPushButton::clicked, &TPrepayfullFrm::Bt_CClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TPrepayfullFrm::SGrid_AClick);
    bind(bsSkinButton1, &QPushButton::clicked, &TPrepayfullFrm::bsSkinButton1Click);
    bind(Bt_B, &QPushButton::clicked, &TPrepayfullFrm::Bt_BClick);
    bind(Bt_A, &QPushButton::clicked, &TPrepayfullFrm::Bt_AClick);
}

void TPrepayfullFrm::openModule()
{
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("SELECT 计划名称 FROM J_抄表计划 GROUP BY 计划名称 order by 计划名称 desc"));
    fillComboFromDataSet(*pQuery, CmbBox_C, QStringLiteral("计划名称"));
    // No plan is preselected, so Bt_CClick can insist on a deliberate choice. The combo has to be
    // filled before the next statement reuses pQuery.
    CmbBox_C->setCurrentIndex(-1);
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select ") + kHeadingColumns
                   + QStringLiteral(" from K_欠费用户 where 所属总表 is null"));
    FillGridFromDataSet(*pQuery, SGrid_A);
}

void TPrepayfullFrm::CmbBox_BChange()
{
    // A value typed for one condition means nothing for another, and all users need none.
    Edit_A->clear();
    Edit_A->setEnabled(CmbBox_B->currentText() != kAllUsers);
}

std::optional<QString> TPrepayfullFrm::filter()
{
    // This plain condition is also the result when the value holds no complete entry: "23" without
    // its slash lists all prepaid bills, just like an empty box.
    const QString base = QStringLiteral(" where ") + kPrepaid + u' ';
    if (CmbBox_B->currentText().trimmed() == kAllUsers)
        return base;
    const QStringList entries = valueEntries(trimmedText(Edit_A));
    if (entries.isEmpty())
        return base;
    const QString column = querypage::pickedColumn(CmbBox_B, kConditions);
    if (column.isEmpty()) {
        showTip(querypage::noColumnMessage());
        return std::nullopt;
    }
    // At most nine digits, so the number conversion below cannot overflow.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    QStringList branches;
    for (const QString &entry : entries) {
        QString value = quoted(entry);
        // The server would read "2x" as place 2.
        if (column == kOrderColumn) {
            // Blanks around an entry are allowed: "23/ 24/" yields " 24", which becomes 24. Going
            // through a number also drops a plus sign and leading zeros, so "+07" is sent as 7.
            if (!whole.match(entry.trimmed()).hasMatch()) {
                showTip(QStringLiteral("本组序号【%1】不是整数，请重新输入！").arg(entry));
                Edit_A->setFocus();
                return std::nullopt;
            }
            value = QString::number(entry.trimmed().toLongLong());
        }
        // SQL binds "and" tighter than "or", so each branch repeats the prepaid condition.
        // "23/24/" gives 收费方式 = '预存' and 本组序号=23 or 收费方式 = '预存' and 本组序号=24; stated once, it would
        // let cash bills with number 24 through.
        branches << kPrepaid + QStringLiteral(" and ") + column + u'=' + value + u' ';
    }
    return QStringLiteral(" where ") + branches.join(QStringLiteral(" or "));
}

void TPrepayfullFrm::Bt_CClick()
{
    const QString name = CmbBox_C->currentText().trimmed();
    if (name.isEmpty()) {
        showTip(QStringLiteral("请先选择需要集体出票的抄表计划！"));
        return;
    }
    const std::optional<QString> where = filter();
    // filter() has already told the operator why. As with the other refusals here, the previous
    // list and m_listed stay as they were.
    if (!where)
        return;
    const billing::Runner run{OperatorName};
    const std::optional<billing::Plan> plan = billing::findPlan(run, *pQuery, name);
    // A plan can still have its row in J_抄表计划 while its tables are gone, so both are tested before
    // the table name is used.
    if (!plan || !plan->hasTables()) {
        showTip(querypage::missingPlanMessage(name));
        return;
    }
    run.open(*pQuery, QStringLiteral("select ") + kListColumns + QStringLiteral(" from ")
                          + plan->billTable() + u' ' + *where
                          + QStringLiteral(" order by 所属总表,本组序号"));
    // Set along with the grid, since the later steps trust it to match the rows shown. With no
    // bills it is 0, and the blank row the grid keeps gets no tick.
    m_listed = pQuery->recordCount();
    FillGridFromDataSet(*pQuery, SGrid_A);
    ticketCount->setText(QString::number(m_listed));
    for (int row = 1; row <= m_listed; ++row)
        SGrid_A->setCell(kTickColumn, row, kTick);
}

void TPrepayfullFrm::SGrid_AClick()
{
    const int row = pickedRow(SGrid_A);
    // Leaves out the heading row and the blank row of an empty list.
    if (row < 1 || row > m_listed)
        return;
    SGrid_A->setCell(kTickColumn, row,
                     SGrid_A->cell(kTickColumn, row) == kTick ? QString() : kTick);
}

void TPrepayfullFrm::bsSkinButton1Click()
{
    const std::optional<QString> number =
        ui::inputBox(QStringLiteral("输入信息"),
                     QStringLiteral("请再下面输入框中输入需要打印的首张票据编号！"),
                     QStringLiteral("0"));
    // Cancelling the box puts 0 back. The number is only displayed; RvSystemPrint does not read
    // it.
    firstNumber->setText(number.value_or(QStringLiteral("0")));
}

void TPrepayfullFrm::Bt_BClick()
{
    RvSystemPrint();
}

void TPrepayfullFrm::RvSystemPrint()
{
    QList<int> rows;
    // Checks the grid's own size as well as m_listed, so no row outside the grid is read.
    for (int row = 1; row <= m_listed && row < SGrid_A->rowCount(); ++row) {
        if (SGrid_A->cell(kTickColumn, row) == kTick)
            rows << row;
    }
    if (rows.isEmpty()) {
        showTip(QStringLiteral("没有需要出票的用户，请先查询并勾选需要出票的用户！"));
        return;
    }
    const receipts::ListedReceipts listed = receipts::listedReceipts(
        receipts::Prepaid, SGrid_A, rows, OperatorName, shortDate(workstation::today()));
    // Refused bills are named but do not stop the batch: the remaining ones still go to print.
    if (!listed.refusedMeters.isEmpty())
        showTip(receipts::refusedAmountsMessage(listed.refusedMeters));
    if (listed.receipts.isEmpty())
        return;
    const QList<receipts::ReceiptPage> pages = receipts::composePages(
        receipts::readLayout(), listed.receipts, RadBox_A->isChecked());
    const receipts::PrintOutcome outcome =
        receipts::printReceipts(QStringLiteral("预存全收出票"), ui::PrintMode::WithDialog, pages);
    // The outcome carries a text only when there is something to tell; a batch without a problem
    // ends silently.
    if (!outcome.problem.isEmpty())
        showTip(outcome.problem);
}

void TPrepayfullFrm::Bt_AClick()
{
    close();
}

WATER_MODULE(TPrepayfullFrm, "预存全收出票")
