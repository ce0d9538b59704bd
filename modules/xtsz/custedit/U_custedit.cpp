/*
 * Runs a three-page Qt form whose pages share one query, *pQuery: each statement opened on it
 * replaces the previous result, so a grid or combo box is filled straight after the statement that
 * feeds it. The constructor builds and connects the widgets, and openModule then loads the choice
 * lists and a list with headings alone. A search fills SGrid_A, a click there switches to Sheet_B,
 * and showing that page copies the picked row into its fields, from which the save takes its keys.
 * On the batch page the grid itself is the record of what to change: fillBatchGrid marks the rows,
 * clicks toggle the marks, and Bt_CBClick turns each marked row into one update. Updates travel in
 * one text with the select that refreshes the list.
 */
#include "modules/xtsz/custedit/U_custedit.h"

#include "runtime/U_subsoft.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The column order is a contract. Field n lands in grid column n, so Sheet_BShow copies columns 1
// to 13 by position, Bt_CBClick reads the meter number from column 1 and the customer number from
// column 2, and kMarkColumn is the next free one. The text ends inside its where clause, which
// lets callers append " and ..." directly.
const QString kListSelect = QStringLiteral(
    "select b.水表编号,b.用户编号,a.户主姓名,a.联系人,a.联系电话,a.本组序号,a.家庭住址,"
    "b.用水性质,b.最小需量,b.所属总表,b.收费模式,b.收费方式,b.抄表状态 "
    "from H_用户信息 as a,G_抄表信息 as b where a.用户编号=b.用户编号");
// Matches no row: shows the list's header only.
const QString kEmptyList = kListSelect + QStringLiteral(" and a.用户编号 is null");

// Both the change page and the batch page offer these texts, and the chosen text itself is written
// to 收费模式, so rewording one changes what gets stored.
const QStringList kChargeModes = {QStringLiteral("(基数+用水量)*用水单价"),
                                  QStringLiteral("用水量*用水单价"), QStringLiteral("基数*用水单价")};
const QString kTip = QStringLiteral("提示");

// The search and change pages line their boxes up at one width.
QComboBox *wideCombo(QWidget *parent, const char *name, const QStringList &items = {})
{
    auto *box = newCombo(parent, name, items);
    box->setMinimumWidth(150);
    return box;
}
// markedRowCount and Bt_CBClick compare cells with exactly this text, while SGrid_CClick takes any
// non-blank cell as marked.
const QString kMarked = QStringLiteral("√");
// One past the 13 columns of kListSelect; a column added to the select has to move this as well.
constexpr int kMarkColumn = 14;

// currentText also returns what was typed into the box, so a value missing from its list passes
// through as entered.
QString trimmedText(const QComboBox *box)
{
    return box->currentText().trimmed();
}

// "contains value" for LIKE: % and _ typed by the operator are taken literally.
QString containing(const QString &value)
{
    QString escaped = value;
    // The escape character is doubled first. Done after the other two, it would also double the
    // marks they insert and so cancel them. For 5_1 the result is the pattern %5!_1%, which finds
    // 5_1 but not 5x1.
    escaped.replace(u'!', QStringLiteral("!!"));
    escaped.replace(u'%', QStringLiteral("!%"));
    escaped.replace(u'_', QStringLiteral("!_"));
    return QStringLiteral(" like ") + quoted(u'%' + escaped + u'%') + QStringLiteral(" escape '!'");
}

// The group is compared whole because one name can begin another: 东区 must not bring in the meters
// of 东区一. The other three conditions match any part of the value. A condition that is none of the
// four adds nothing, so the search then lists every customer meter.
QString searchCondition(const QString &condition, const QString &value)
{
    if (condition == QStringLiteral("所属总表"))
        return QStringLiteral(" and b.所属总表 =") + quoted(value);
    if (condition == QStringLiteral("水表编号"))
        return QStringLiteral(" and b.水表编号") + containing(value);
    if (condition == QStringLiteral("用户编号"))
        return QStringLiteral(" and a.用户编号") + containing(value);
    if (condition == QStringLiteral("户主姓名"))
        return QStringLiteral(" and a.户主姓名") + containing(value);
    return {};
}

// Used both to list a group and to list it again after a batch change. There is no order by, so
// the row of a given meter can't be assumed.
QString groupList(const QString &group)
{
    return kListSelect + QStringLiteral(" and b.所属总表 =") + quoted(group);
}

// The content is created as a child of the page and moves into the new box, which owns it from
// then on. The caller still has to place the returned box in a layout.
QWidget *captioned(const QString &caption, QWidget *content, QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    (new QVBoxLayout(box))->addWidget(content);
    content->setParent(box);
    return box;
}

} // namespace

// Needs no database: the choice lists and the first grid contents come later, in openModule.
// PageControl is made first because the pages are its children, and the order of the three calls
// is the order of the tabs.
TCusteditFrm::TCusteditFrm()
{
    setWindowTitle(QStringLiteral("客户信息修改"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createSearchPage();
    createChangePage();
    createBatchPage();
    // Comes last because it takes the widget pointers the page functions set. It also means that
    // the page change QTabWidget signals when its first tab is added reaches no handler yet.
    connectHandlers();
}

void TCusteditFrm::createSearchPage()
{
    Sheet_A = named(new QWidget(PageControl), "Sheet_A");
    SGrid_A = named(new ui::StringGrid(Sheet_A), "SGrid_A");
    auto *search = new QWidget(Sheet_A);
    // These texts must equal the ones searchCondition compares with; an item it doesn't know would
    // search without a filter.
    CmbBox_AA = wideCombo(search, "CmbBox_AA",
                         {QStringLiteral("户主姓名"), QStringLiteral("水表编号"),
                          QStringLiteral("所属总表"), QStringLiteral("用户编号")});
    Edit_AA = newEdit(search, "Edit_AA");
    But_AA = named(new QPushButton(QStringLiteral("查询"), search), "But_AA");
    But_AB = named(new QPushButton(QStringLiteral("关闭"), search), "But_AB");
    auto *row = new QHBoxLayout(search);
    row->addWidget(new QLabel(QStringLiteral("查询条件："), search));
    row->addWidget(CmbBox_AA);
    row->addWidget(new QLabel(QStringLiteral("查询值："), search));
    row->addWidget(Edit_AA);
    row->addStretch();
    row->addWidget(But_AA);
    row->addWidget(But_AB);
    auto *page = new QVBoxLayout(Sheet_A);
    // The stretch of 1 gives the list the spare height, while the search row keeps its own.
    page->addWidget(captioned(QStringLiteral("客户信息汇总"), SGrid_A, Sheet_A), 1);
    page->addWidget(captioned(QStringLiteral("客户信息查找"), search, Sheet_A));
    PageControl->addTab(Sheet_A, QStringLiteral("查找客户信息"));
}

void TCusteditFrm::createChangePage()
{
    Sheet_B = named(new QWidget(PageControl), "Sheet_B");
    Pan_B = named(new QWidget(Sheet_B), "Pan_B");
    // The entries create the controls and set the members as the list is built, so the members are
    // valid only after this statement. The order here decides the place on the page and nothing
    // else; Sheet_BShow has its own order, which follows the list's columns.
    const QList<QPair<QString, QWidget *>> fields = {
        {QStringLiteral("用户编号："), Edit_BA = newEdit(Pan_B, "Edit_BA", true)},
        {QStringLiteral("水表编号："), Edit_BB = newEdit(Pan_B, "Edit_BB", true)},
        {QStringLiteral("户主姓名："), Edit_BC = newEdit(Pan_B, "Edit_BC")},
        {QStringLiteral("联系人："), Edit_BD = newEdit(Pan_B, "Edit_BD")},
        {QStringLiteral("联系电话："), Edit_BE = newEdit(Pan_B, "Edit_BE")},
        {QStringLiteral("本组序号："), Edit_BF = newEdit(Pan_B, "Edit_BF")},
        {QStringLiteral("家庭住址："), Edit_BG = newEdit(Pan_B, "Edit_BG")},
        {QStringLiteral("用水性质："), CmbBox_BH = wideCombo(Pan_B, "CmbBox_BH")},
        {QStringLiteral("最小需量："), Edit_BI = newEdit(Pan_B, "Edit_BI")},
        {QStringLiteral("所属总表："), CmbBox_BJ = wideCombo(Pan_B, "CmbBox_BJ")},
        {QStringLiteral("收费模式："), CmbBox_BK = wideCombo(Pan_B, "CmbBox_BK", kChargeModes)},
        {QStringLiteral("收费方式："),
         CmbBox_BL = wideCombo(Pan_B, "CmbBox_BL", {QStringLiteral("走收"), QStringLiteral("坐收")})},
        {QStringLiteral("使用状态："), Edit_BM = newEdit(Pan_B, "Edit_BM", true)},
    };
    auto *grid = new QGridLayout(Pan_B);
    // Two columns of label and control, filled top to bottom.
    const int perColumn = (fields.size() + 1) / 2;
    // With 13 fields perColumn is 7: field 6 goes to row 6, column 0, and field 7 (用水性质) starts
    // the second pair at row 0, column 2.
    for (int i = 0; i < fields.size(); ++i) {
        const int row = i % perColumn;
        const int col = (i / perColumn) * 2;
        grid->addWidget(new QLabel(fields[i].first, Pan_B), row, col, Qt::AlignRight);
        grid->addWidget(fields[i].second, row, col + 1);
    }
    Bt_BA = named(new QPushButton(QStringLiteral("修改"), Pan_B), "Bt_BA");
    Bt_BB = named(new QPushButton(QStringLiteral("关闭"), Pan_B), "Bt_BB");
    // Row perColumn is the first one below the fields, as their rows run from 0 to perColumn - 1.
    grid->addWidget(Bt_BA, perColumn, 1, Qt::AlignRight);
    grid->addWidget(Bt_BB, perColumn, 3, Qt::AlignLeft);
    // Sheet_B has no layout, so nothing else sizes this panel. Sheet_BShow centres it each time
    // the page is shown.
    Pan_B->adjustSize();
    PageControl->addTab(Sheet_B, QStringLiteral("修改客户信息"));
}

void TCusteditFrm::createBatchPage()
{
    Sheet_C = named(new QWidget(PageControl), "Sheet_C");
    auto *top = new QHBoxLayout;
    CmbBox_CA = wideCombo(Sheet_C, "CmbBox_CA");
    Bt_CA = named(new QPushButton(QStringLiteral("确定"), Sheet_C), "Bt_CA");
    top->addWidget(new QLabel(QStringLiteral("批量修改信息总表："), Sheet_C));
    top->addWidget(CmbBox_CA);
    top->addWidget(Bt_CA);
    top->addStretch();
    SGrid_C = named(new ui::StringGrid(Sheet_C), "SGrid_C");
    auto *bottom = new QHBoxLayout;
    CmbBox_CB = wideCombo(Sheet_C, "CmbBox_CB", kChargeModes);
    Edit_CA = newEdit(Sheet_C, "Edit_CA");
    CmbBox_CC = wideCombo(Sheet_C, "CmbBox_CC");
    Bt_CB = named(new QPushButton(QStringLiteral("批量修改"), Sheet_C), "Bt_CB");
    Bt_CC = named(new QPushButton(QStringLiteral("关闭"), Sheet_C), "Bt_CC");
    bottom->addWidget(new QLabel(QStringLiteral("收费模式："), Sheet_C));
    bottom->addWidget(CmbBox_CB);
    bottom->addWidget(new QLabel(QStringLiteral("最小需量："), Sheet_C));
    bottom->addWidget(Edit_CA);
    bottom->addWidget(new QLabel(QStringLiteral("用水性质："), Sheet_C));
    bottom->addWidget(CmbBox_CC);
    bottom->addStretch();
    bottom->addWidget(Bt_CB);
    bottom->addWidget(Bt_CC);
    auto *page = new QVBoxLayout(Sheet_C);
    // The two rows were created without a parent; addLayout hands them to the page's layout, which
    // then owns them.
    page->addLayout(top);
    page->addWidget(SGrid_C, 1);
    page->addLayout(bottom);
    PageControl->addTab(Sheet_C, QStringLiteral("批量修改信息"));
}

// The page handlers are tied to showing a page, not to the click that led there, so a page reached
// by its tab is prepared in the same way. The grid handlers take no row and ask pickedRow for it.
void TCusteditFrm::connectHandlers()
{
    bindPageShow(this, PageControl, Sheet_A, &TCusteditFrm::Sheet_AShow);
    bindPageShow(this, PageControl, Sheet_B, &TCusteditFrm::Sheet_BShow);
    bindPageShow(this, PageControl, Sheet_C, &TCusteditFrm::Sheet_CShow);
    bind(But_AA, &QPushButton::clicked, &TCusteditFrm::But_AAClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TCusteditFrm::SGrid_AClick);
    bind(Bt_BA, &QPushButton::clicked, &TCusteditFrm::Bt_BAClick);
    bind(Bt_CA, &QPushButton::clicked, &TCusteditFrm::Bt_CAClick);
    bind(SGrid_C, &ui::StringGrid::cellClicked, &TCusteditFrm::SGrid_CClick);
    bind(Bt_CB, &QPushButton::clicked, &TCusteditFrm::Bt_CBClick);
    // The batch page closes the form like the other two pages.
    for (QPushButton *button : {But_AB, Bt_BB, Bt_CC})
        bind(button, &QPushButton::clicked, [this] { close(); });
}

void TCusteditFrm::openModule()
{
    // The lists go first because they use the same query: the empty list has to be its latest
    // result when SGrid_A is filled from it.
    fillLists();
    LogAndOpen(OperatorName, *pQuery, kEmptyList);
    FillGridFromDataSet(*pQuery, SGrid_A);
    PageControl->setCurrentWidget(Sheet_A);
}

// Runs once per opening, so categories and groups added while the form is open don't appear in the
// boxes until it is opened again.
void TCusteditFrm::fillLists()
{
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 用水性质 from B_用水性质 order by 用水性质"));
    for (QComboBox *box : {CmbBox_BH, CmbBox_CC}) {
        fillComboFromDataSet(*pQuery, box, QStringLiteral("用水性质"));
        // A combo box selects its first item when items are added to it while empty. Left that
        // way, CmbBox_CC would hold a category nobody chose and pass the empty check of the batch
        // change.
        box->setCurrentIndex(-1);
    }
    // A name that stands on several rows is offered several times; each of these items selects the
    // same group, since meters refer to it by name.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 总表名称 from D_总表信息 order by 总表名称"));
    for (QComboBox *box : {CmbBox_BJ, CmbBox_CA}) {
        fillComboFromDataSet(*pQuery, box, QStringLiteral("总表名称"));
        box->setCurrentIndex(-1);
    }
}

// --- search page ------------------------------------------------------------------

void TCusteditFrm::Sheet_AShow()
{
    // Clears the search entries but leaves SGrid_A alone, so coming back from another page still
    // shows the last result. But_AAClick calls this too, after a search that went through.
    CmbBox_AA->setCurrentIndex(-1);
    CmbBox_AA->clearEditText();
    Edit_AA->clear();
}

void TCusteditFrm::But_AAClick()
{
    const QString condition = trimmedText(CmbBox_AA);
    const QString value = trimmedText(Edit_AA);
    // Without this check an empty condition would add no filter and list everybody. An empty value
    // is let through.
    if (condition.isEmpty()) {
        showTip(QStringLiteral("请选择需要查询的条件！"));
        return;
    }
    // A search that finds no row also counts as done and clears the entries; on false they stay as
    // typed, ready to be corrected.
    if (!OpenAndFillGrid(OperatorName, *pQuery,
                         kListSelect + searchCondition(condition, value)
                             + QStringLiteral(" order by b.水表编号"),
                         SGrid_A))
        return;
    Sheet_AShow();
}

void TCusteditFrm::SGrid_AClick()
{
    // Loads nothing itself: showing the page runs Sheet_BShow, which reads the picked row.
    PageControl->setCurrentWidget(Sheet_B);
}

// --- change page ------------------------------------------------------------------

void TCusteditFrm::Sheet_BShow()
{
    // With no customer listed the fields take the blank row.
    const int row = std::max(pickedRow(SGrid_A), 1);
    // The fields in the order of the list's columns.
    const QList<QWidget *> fields = {Edit_BB, Edit_BA, Edit_BC,   Edit_BD,   Edit_BE,
                                     Edit_BF, Edit_BG, CmbBox_BH, Edit_BI,   CmbBox_BJ,
                                     CmbBox_BK, CmbBox_BL, Edit_BM};
    // Column 0 carries no field of the query, hence col - 1: column 10, 所属总表, goes to fields[9],
    // CmbBox_BJ. For the combo boxes setEditText is used because it shows the stored text even
    // when the list has no such item, and saving then writes it back unchanged.
    for (int col = 1; col <= fields.size(); ++col) {
        const QString text = SGrid_A->cell(col, row);
        if (auto *edit = qobject_cast<QLineEdit *>(fields[col - 1]))
            edit->setText(text);
        else if (auto *box = qobject_cast<QComboBox *>(fields[col - 1]))
            box->setEditText(text);
    }
    centreInParent(Pan_B);
}

// Works through its checks before asking, so the question appears only for data that can be
// written. Any answer but OK leaves both tables and the fields as they are.
void TCusteditFrm::Bt_BAClick()
{
    // Without a customer picked the updates would match no row, and saying the data
    // was changed would be wrong.
    if (trimmedText(Edit_BA).isEmpty() && trimmedText(Edit_BB).isEmpty()) {
        showTip(QStringLiteral("请先在查找页选择需要修改的客户！"));
        return;
    }
    // An empty number stands for the 0 the server stored for an empty text.
    if (!entry::checkFields({{Edit_BF, entry::Rule::WholeNumber, QStringLiteral("本组序号")},
                             {Edit_BI, entry::Rule::WholeNumber, QStringLiteral("最小需量")}}))
        return;
    const QString sequence = entry::numberOrZero(Edit_BF);
    const QString baseVolume = entry::numberOrZero(Edit_BI);
    if (ShowMessageBox(QStringLiteral("你确实要保存该用户的信息吗?"), kTip, ui::MbOkCancel) != ui::IdOk)
        return;
    // Three statements in one text. The holder data is keyed by customer number and so holds for
    // all meters of that customer, while the billing data goes to one meter. The select comes last
    // because its result is what the grid is filled from. 抄表状态 is shown on the page but not
    // written.
    const QString statement =
        QStringLiteral("update H_用户信息 set 户主姓名=") + quoted(trimmedText(Edit_BC))
        + QStringLiteral(",联系人=") + quoted(trimmedText(Edit_BD))
        + QStringLiteral(",联系电话=") + quoted(trimmedText(Edit_BE))
        + QStringLiteral(",本组序号=") + quoted(sequence)
        + QStringLiteral(",家庭住址=") + quoted(trimmedText(Edit_BG))
        + QStringLiteral(" where 用户编号=") + quoted(trimmedText(Edit_BA))
        + QStringLiteral(";\nupdate G_抄表信息 set 用水性质=") + quoted(trimmedText(CmbBox_BH))
        + QStringLiteral(",最小需量=") + quoted(baseVolume)
        + QStringLiteral(",所属总表=") + quoted(trimmedText(CmbBox_BJ))
        + QStringLiteral(",收费模式=") + quoted(trimmedText(CmbBox_BK))
        + QStringLiteral(",收费方式=") + quoted(trimmedText(CmbBox_BL))
        // The customer meter picked: a number back from stock may stand on a closed
        // account of another customer too, whose tariff is not this one's.
        + QStringLiteral(" where 水表编号=") + quoted(trimmedText(Edit_BB))
        + QStringLiteral(" and 用户编号=") + quoted(trimmedText(Edit_BA))
        + QStringLiteral(";\n") + kEmptyList;
    LogAndOpen(OperatorName, *pQuery, statement);
    // The result is the empty list, so the rows with the old values are gone before the search
    // page returns; seeing the new data takes a new search.
    FillGridFromDataSet(*pQuery, SGrid_A);
    PageControl->setCurrentWidget(Sheet_A);
    showTip(QStringLiteral("客户信息数据已经成功修改，下次抄表时按照新信息计算!"));
}

// --- batch page -------------------------------------------------------------------

void TCusteditFrm::Sheet_CShow()
{
    // Each visit starts without meters, so marks from an earlier visit can't be applied. CmbBox_CA
    // keeps its text, and Bt_CA lists the group again.
    LogAndOpen(OperatorName, *pQuery, kEmptyList);
    fillBatchGrid();
}

// Fills SGrid_C from the query with its mark column, every listed meter marked.
void TCusteditFrm::fillBatchGrid()
{
    FillGridFromDataSet(*pQuery, SGrid_C);
    // The query supplies columns 1 to 13, so the mark column is added after each fill: 15 columns
    // in all, the last with index 14.
    SGrid_C->setColCount(kMarkColumn + 1);
    SGrid_C->setColumnWidth(kMarkColumn, 70);
    SGrid_C->setCell(kMarkColumn, 0, QStringLiteral("是否修改信息"));
    // An empty result still leaves one blank row below the heading. Marked, it would count as a
    // meter and produce an update with empty numbers.
    if (SGrid_C->cell(1, 1).isEmpty())
        return;
    for (int row = 1; row < SGrid_C->rowCount(); ++row)
        SGrid_C->setCell(kMarkColumn, row, kMarked);
}

void TCusteditFrm::Bt_CAClick()
{
    const QString group = trimmedText(CmbBox_CA);
    if (group.isEmpty())
        return;
    LogAndOpen(OperatorName, *pQuery, groupList(group));
    fillBatchGrid();
    // Kept apart from CmbBox_CA because the text there can be changed after listing, while the
    // marks still belong to the meters listed here.
    m_listedGroup = group;
}

// Turns the mark of the clicked row on or off; nothing is written until Bt_CBClick. A negative row
// means that none is picked.
void TCusteditFrm::SGrid_CClick()
{
    const int row = pickedRow(SGrid_C);
    if (row < 0)
        return;
    const bool marked = !SGrid_C->cell(kMarkColumn, row).trimmed().isEmpty();
    SGrid_C->setCell(kMarkColumn, row, marked ? QString() : kMarked);
}

// Row 0 is the heading. The comparison is the one Bt_CBClick uses, so the number in the question
// equals the number of updates sent.
int TCusteditFrm::markedRowCount() const
{
    int count = 0;
    for (int row = 1; row < SGrid_C->rowCount(); ++row)
        count += SGrid_C->cell(kMarkColumn, row) == kMarked ? 1 : 0;
    return count;
}

// Empty values would blank category and charge mode across a whole group, so they
// are refused, and the change is confirmed with its extent.
std::optional<QString> TCusteditFrm::checkedBatchValues(const QString &category,
                                                        const QString &mode, int meters)
{
    // The category is checked first, then the mode, then the volume, and the first failure ends
    // the call with one message. An empty result tells the caller to write nothing; an empty
    // volume is no failure and comes back as zero.
    if (category.isEmpty()) {
        showTip(QStringLiteral("请选择需要修改的用水性质！"));
        CmbBox_CC->setFocus();
        return std::nullopt;
    }
    if (mode.isEmpty()) {
        showTip(QStringLiteral("请选择需要修改的收费模式！"));
        CmbBox_CB->setFocus();
        return std::nullopt;
    }
    if (!entry::checkFields({{Edit_CA, entry::Rule::WholeNumber, QStringLiteral("最小需量")}}))
        return std::nullopt;
    const QString baseVolume = entry::numberOrZero(Edit_CA);
    // With two of the meters of 东区 marked, %1 becomes 东区 and %2 becomes 2. The name is that of the
    // listed group, not the current text of CmbBox_CA.
    const QString question =
        QStringLiteral("你确实要把总表“%1”中选中的%2块水表的收费模式、最小需量和用水性质全部修改吗?")
            .arg(m_listedGroup)
            .arg(meters);
    if (ShowMessageBox(question, kTip, ui::MbOkCancel) != ui::IdOk)
        return std::nullopt;
    return baseVolume;
}

void TCusteditFrm::Bt_CBClick()
{
    const QString group = trimmedText(CmbBox_CA);
    const QString mode = trimmedText(CmbBox_CB);
    const QString category = trimmedText(CmbBox_CC);
    QString batch;
    // Without marks the values are neither checked nor confirmed, batch stays empty, and the click
    // just lists the group again.
    if (const int meters = markedRowCount(); meters > 0) {
        const std::optional<QString> baseVolume = checkedBatchValues(category, mode, meters);
        if (!baseVolume)
            return;
        for (int row = 1; row < SGrid_C->rowCount(); ++row) {
            if (SGrid_C->cell(kMarkColumn, row) != kMarked)
                continue;
            // Both numbers are needed: a meter number can stand on two accounts, and by itself it
            // would change the billing data of the other one too.
            batch += QStringLiteral("update G_抄表信息 set 用水性质=") + quoted(category)
                + QStringLiteral(",最小需量=") + quoted(*baseVolume)
                + QStringLiteral(",收费模式=") + quoted(mode) + QStringLiteral(" where 水表编号=")
                + quoted(SGrid_C->cell(1, row).trimmed()) + QStringLiteral(" and 用户编号=")
                + quoted(SGrid_C->cell(2, row).trimmed()) + QStringLiteral(";\n");
        }
    }
    // The select follows the updates, so the grid shows the values as stored. fillBatchGrid marks
    // every row again, including those left out of this change.
    LogAndOpen(OperatorName, *pQuery, batch + groupList(group));
    fillBatchGrid();
    m_listedGroup = group;
}

WATER_MODULE(TCusteditFrm, "修改用户信息")
