/*
 * Moves customers from one master-meter group to another. Choosing a source group lists its
 * customers on the left, rows are collected into the right grid, and saving writes the target
 * group into G_抄表信息 for each of them. Until then the right grid alone holds the pending selection.
 * It ends in one blank row, which adding, removing and saving all count on. The queries share
 * pQuery, so each result is copied into a widget before the next one is opened.
 */
#include "modules/zbgl/mastersplit/U_mastersplit.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"

#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Titles for grid columns 1 to 3, in the order the queries select them; column 0 has none. Column
// 1, the customer number, is the key for the duplicate check and the updates.
const QStringList kTitles{QStringLiteral("用户编号"), QStringLiteral("户主姓名"),
                          QStringLiteral("所属总表")};
// The width of G_抄表信息.所属总表.
constexpr int kGroupWidth = 16;

// The row a double click or a button acts on: the grid's current data row, the
// first one when none is current yet.
int actedRow(const ui::StringGrid *grid)
{
    // Both -1 (no current row) and 0 (the header) become 1. The result can still lie beyond the
    // last row of a grid holding only its header, so the caller has to check it.
    return std::max(grid->currentRow(), 1);
}

} // namespace

// The order matters: createButtons lays out the splitter built here, and connectHandlers uses the
// combos, grids and buttons, so it comes last.
TMastersplitFrm::TMastersplitFrm()
{
    setObjectName(QStringLiteral("MastersplitFrm"));
    bsSkinSplitter1 = named(new QSplitter(Qt::Horizontal, this), "bsSkinSplitter1");
    bsSkinSplitter1->addWidget(createSide(QStringLiteral("待分割总表用户"),
                                          QStringLiteral("待割总表："), "CmbBox_AA", &CmbBox_AA,
                                          "SGrid_A", &SGrid_A));
    bsSkinSplitter1->addWidget(createSide(QStringLiteral("目标总表用户"),
                                          QStringLiteral("目标总表："), "CmbBox_AB", &CmbBox_AB,
                                          "SGrid_B", &SGrid_B));
    bsSkinSplitter1->setStretchFactor(1, 1);
    createButtons();
    connectHandlers();
}

// Builds one half of the splitter. The box is returned, while the combo and grid go out through
// the pointers, so the same code fills the members of either side.
QWidget *TMastersplitFrm::createSide(const QString &caption, const QString &label,
                                     const char *comboName, QComboBox **combo, const char *gridName,
                                     ui::StringGrid **grid)
{
    auto *box = new QGroupBox(caption, this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(label, box));
    top->addWidget(*combo = newCombo(box, comboName), 1);
    *grid = named(new ui::StringGrid(box), gridName);
    (*grid)->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *layout = new QVBoxLayout(box);
    layout->addLayout(top);
    layout->addWidget(*grid, 1);
    // Sets up the four columns before their widths are assigned.
    resetGrid(*grid);
    (*grid)->setColumnWidth(0, 10);
    for (int col = 1; col <= 3; ++col)
        (*grid)->setColumnWidth(col, 70);
    return box;
}

void TMastersplitFrm::createButtons()
{
    bsSkinButton1 = named(new QPushButton(QStringLiteral("加入到目标总表"), this), "bsSkinButton1");
    bsSkinButton2 = named(new QPushButton(QStringLiteral("从目标总表删除"), this), "bsSkinButton2");
    bsSkinButton3 = named(new QPushButton(QStringLiteral("保存分割"), this), "bsSkinButton3");
    bsSkinButton4 = named(new QPushButton(QStringLiteral("关闭"), this), "bsSkinButton4");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {bsSkinButton1, bsSkinButton2, bsSkinButton3, bsSkinButton4})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bsSkinSplitter1, 1);
    layout->addLayout(buttons);
}

void TMastersplitFrm::connectHandlers()
{
    // Reacts to typing as well as choosing, so the source list is queried again on each change of
    // text. The target combo has no handler; its text is read only when saving.
    bind(CmbBox_AA, &QComboBox::editTextChanged, &TMastersplitFrm::CmbBox_AAChange);
    bind(SGrid_A, &ui::StringGrid::cellDoubleClicked, &TMastersplitFrm::SGrid_ADblClick);
    bind(SGrid_B, &ui::StringGrid::cellDoubleClicked, &TMastersplitFrm::SGrid_BDblClick);
    bind(bsSkinButton1, &QPushButton::clicked, &TMastersplitFrm::bsSkinButton1Click);
    bind(bsSkinButton2, &QPushButton::clicked, &TMastersplitFrm::bsSkinButton2Click);
    bind(bsSkinButton3, &QPushButton::clicked, &TMastersplitFrm::bsSkinButton3Click);
    bind(bsSkinButton4, &QPushButton::clicked, &TMastersplitFrm::bsSkinButton4Click);
}

// Brings a grid to its empty state: the titles and one blank row. For the target grid, a row count
// of 2 therefore means that nothing has been collected.
void TMastersplitFrm::resetGrid(ui::StringGrid *grid)
{
    grid->setColCount(4);
    grid->setRowCount(2);
    for (int col = 1; col <= 3; ++col)
        grid->setCell(col, 0, kTitles[col - 1]);
    // Setting the row count doesn't by itself guarantee that texts from earlier use are gone from
    // row 1.
    grid->clearRow(1);
}

void TMastersplitFrm::openModule()
{
    // Several master meters can share a group name; grouping lists each name once.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 总表名称 from D_总表信息 group by 总表名称"));
    for (QComboBox *box : {CmbBox_AA, CmbBox_AB}) {
        // Filling the source combo would otherwise trigger CmbBox_AAChange, which reopens pQuery
        // while the names are still being read from it.
        const QSignalBlocker quiet(box);
        fillComboFromDataSet(*pQuery, box, QStringLiteral("总表名称"));
        box->setCurrentIndex(-1);
    }
}

// Lists the customers of the typed group. Blank text leaves the current list alone, and a partly
// typed name that matches no group yields no customers. The grouping shows a customer with several
// reading accounts in the group as one row.
void TMastersplitFrm::CmbBox_AAChange()
{
    const QString group = CmbBox_AA->currentText().trimmed();
    if (group.isEmpty())
        return;
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select H_用户信息.用户编号,H_用户信息.户主姓名,G_抄表信息.所属总表 "
                              "from H_用户信息 join G_抄表信息 on "
                              "H_用户信息.用户编号=G_抄表信息.用户编号 "
                              "where G_抄表信息.所属总表=")
                   + quoted(group)
                   + QStringLiteral(" group by H_用户信息.用户编号,H_用户信息.户主姓名,"
                                    "G_抄表信息.所属总表"));
    FillGridFromDataSet(*pQuery, SGrid_A);
}

// Copies the acted row into the blank last row of the target grid and appends a new blank one. The
// first customer goes from a count of 2 into row 1, after which the count is 3 and row 2 is blank.
// The source row stays where it is.
void TMastersplitFrm::SGrid_ADblClick()
{
    const int from = actedRow(SGrid_A);
    if (from >= SGrid_A->rowCount())
        return;
    const QString customer = SGrid_A->cell(1, from);
    // The blank last row takes part, so a blank source row is refused too.
    for (int row = 1; row < SGrid_B->rowCount(); ++row) {
        if (SGrid_B->cell(1, row) == customer) {
            showTip(QStringLiteral("你要分割的用户已经存在！"));
            return;
        }
    }
    const int last = SGrid_B->rowCount() - 1;
    for (int col = 0; col < std::min(SGrid_A->colCount(), SGrid_B->colCount()); ++col)
        SGrid_B->setCell(col, last, SGrid_A->cell(col, from));
    SGrid_B->setRowCount(last + 2);
    SGrid_B->clearRow(last + 1);
}

// Removes a collected customer by moving the rows below it up by one. With two customers the count
// is 4 and the blank row is 3; removing row 1 copies rows 2 and 3 to 1 and 2, and the count
// becomes 3. The blank row moves up too, so the grid still ends in one. Without a current row
// nothing is removed.
void TMastersplitFrm::SGrid_BDblClick()
{
    const int removed = SGrid_B->currentRow();
    const int blank = SGrid_B->rowCount() - 1;
    if (removed < 1 || removed >= blank)
        return; // the header, or the blank last row
    for (int row = removed; row < blank; ++row) {
        for (int col = 0; col < SGrid_B->colCount(); ++col)
            SGrid_B->setCell(col, row, SGrid_B->cell(col, row + 1));
    }
    SGrid_B->setRowCount(blank);
}

void TMastersplitFrm::bsSkinButton1Click()
{
    SGrid_ADblClick();
}

void TMastersplitFrm::bsSkinButton2Click()
{
    SGrid_BDblClick();
}

// Checks that something is collected and that the target name is usable before sending anything; a
// refusal leaves the collected rows in place for another try.
void TMastersplitFrm::bsSkinButton3Click()
{
    const QString target = CmbBox_AB->currentText().trimmed();
    if (SGrid_B->rowCount() <= 2 || target.isEmpty()) {
        showTip(QStringLiteral("你还有数据没有收集全,请检查好没有收集的数据!"));
        return;
    }
    if (target.size() > kGroupWidth) {
        showTip(QStringLiteral("目标总表的名称不能超过16个字符，请重新输入！"));
        CmbBox_AB->setFocus();
        return;
    }
    if (const auto problem = billing::groupNameProblem(target)) {
        showTip(*problem);
        CmbBox_AB->setFocus();
        return;
    }
    // Every reading account of a collected customer moves, whatever group it was
    // in.
    QString statement;
    // Stops before the blank last row: three customers make a count of 5, so rows 1 to 3 each get
    // an update.
    for (int row = 1; row <= SGrid_B->rowCount() - 2; ++row)
        statement += QStringLiteral("update G_抄表信息 set 所属总表=") + quoted(target)
                     + QStringLiteral(" where 用户编号=") + quoted(SGrid_B->cell(1, row))
                     + QStringLiteral(";\n");
    // Comes after the updates in the same text, so the source grid is filled from a result that
    // reflects the move.
    statement
        += QStringLiteral("select H_用户信息.用户编号,H_用户信息.户主姓名,G_抄表信息.所属总表 from "
                          "H_用户信息 "
                          "join G_抄表信息 on H_用户信息.用户编号=G_抄表信息.用户编号 where "
                          "G_抄表信息.所属总表 is null");
    LogAndOpen(OperatorName, *pQuery, statement);
    // The source list shows the accounts that have no group (usually none); the
    // target list starts empty again, ending in its blank row.
    FillGridFromDataSet(*pQuery, SGrid_A);
    // Back at a row count of 2, an immediate second save is refused instead of repeating the
    // updates.
    resetGrid(SGrid_B);
}

void TMastersplitFrm::bsSkinButton4Click()
{
    close();
}

WATER_MODULE(TMastersplitFrm, "总表分割")
