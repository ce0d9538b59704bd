/*
 * Maintains the table I_容量水费, one fee for each pair of 用水性质 and 水表型号, on three pages that add,
 * modify and delete. The constructor builds the pages and binds the handlers; openModule then
 * loads the choices and the first list. Showing a page empties its entries, and the modify and
 * delete pages reload their lists as well. Each write goes through refill as a batch that ends
 * with kListSelect, so the grid shows the table as it is after the write. All statements run on
 * the shared pQuery, so a result has to be used before the next statement is opened.
 */
#include "modules/xtsz/capacityfee/U_capacityfee.h"

#include "runtime/U_subsoft.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The column order is part of the contract: the grids show these as columns 1 to 3, and the click
// handlers copy them to the entries by position. It is appended to write statements as it is, so
// the writer supplies the semicolon before it.
const QString kListSelect =
    QStringLiteral("select 用水性质,水表型号,容量水费 from I_容量水费 order by  用水性质, 水表型号");
const QString kFeeUnit = QStringLiteral("元/月");

// The box is editable so that a value outside the list can be typed. NoInsert keeps Enter from
// adding such a text to the items.
QComboBox *newChoice(QWidget *parent, const char *name)
{
    auto *box = named(new QComboBox(parent), name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(8);
    return box;
}

// Checks and statements both read the boxes through this, so a box with only blanks counts as
// empty and "dn20 " is looked up as "dn20".
QString trimmedChoice(const QComboBox *box)
{
    return box->currentText().trimmed();
}

// The message for the first of category, model and fee that is empty, or none.
QString missingEntry(const QComboBox *category, const QComboBox *model, const QLineEdit *fee)
{
    if (trimmedChoice(category).isEmpty())
        return QStringLiteral("请选择用水性质！");
    if (trimmedChoice(model).isEmpty())
        return QStringLiteral("请选择水表型号！");
    if (trimmedText(fee).isEmpty())
        return QStringLiteral("请输入容量水费！");
    return {};
}

// The condition that picks the tariff row of a category and a model.
QString pairCondition(const QString &category, const QString &model)
{
    // The text begins with a blank so that it can follow a table name directly. The database
    // compares the values by its own collation, so RESIDENT finds the row of resident.
    return QStringLiteral(" where 用水性质=") + quoted(category) + QStringLiteral(" and 水表型号=")
        + quoted(model);
}

} // namespace

// The pages must exist before connectHandlers, which binds to the widget pointers that they set.
// No data is read here; that waits for openModule.
TCapacityfeeFrm::TCapacityfeeFrm()
{
    setObjectName(QStringLiteral("CapacityfeeFrm"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createAddPage();
    createModifyPage();
    createDeletePage();
    connectHandlers();
}

void TCapacityfeeFrm::createAddPage()
{
    EntryPage entry = addEntryPage(PageControl, "Sheet_A", QStringLiteral("添加容量水费"),
                                   QStringLiteral("容量水费汇总"), "SGrid_A");
    Sheet_A = entry.page;
    SGrid_A = entry.grid;
    entry.addField(QStringLiteral("用水性质："), CmbBox_AA = newChoice(entry.panel, "CmbBox_AA"));
    entry.addField(QStringLiteral("水表型号："), CmbBox_AB = newChoice(entry.panel, "CmbBox_AB"));
    entry.addField(QStringLiteral("容量水费："), Edit_AA = newEdit(entry.panel, "Edit_AA"), kFeeUnit);
    Bt_AB = named(new QPushButton(QStringLiteral("添加"), entry.panel), "Bt_AB");
    Bt_AA = named(new QPushButton(QStringLiteral("关闭"), entry.panel), "Bt_AA");
    entry.addButtons({Bt_AB, Bt_AA});
}

void TCapacityfeeFrm::createModifyPage()
{
    EntryPage entry = addEntryPage(PageControl, "Sheet_B", QStringLiteral("修改容量水费"),
                                   QStringLiteral("容量水费汇总"), "SGrid_B");
    Sheet_B = entry.page;
    SGrid_B = entry.grid;
    entry.addField(QStringLiteral("用水性质："), CmbBox_BA = newChoice(entry.panel, "CmbBox_BA"));
    entry.addField(QStringLiteral("水表型号："), CmbBox_BB = newChoice(entry.panel, "CmbBox_BB"));
    entry.addField(QStringLiteral("容量水费："), Edit_BA = newEdit(entry.panel, "Edit_BA"), kFeeUnit);
    Bt_BB = named(new QPushButton(QStringLiteral("修改"), entry.panel), "Bt_BB");
    Bt_BA = named(new QPushButton(QStringLiteral("关闭"), entry.panel), "Bt_BA");
    entry.addButtons({Bt_BB, Bt_BA});
}

// The delete page has plain edits instead of choices, because a clicked row normally fills them.
// Category and model identify the row to delete; the fee is only shown.
void TCapacityfeeFrm::createDeletePage()
{
    EntryPage entry = addEntryPage(PageControl, "Sheet_C", QStringLiteral("删除容量水费"),
                                   QStringLiteral("容量水费汇总"), "SGrid_C");
    Sheet_C = entry.page;
    SGrid_C = entry.grid;
    entry.addField(QStringLiteral("用水性质："), Edit_CA = newEdit(entry.panel, "Edit_CA"));
    entry.addField(QStringLiteral("水表型号："), Edit_CB = newEdit(entry.panel, "Edit_CB"));
    entry.addField(QStringLiteral("容量水费："), Edit_CC = newEdit(entry.panel, "Edit_CC", true),
                   kFeeUnit);
    Bt_CA = named(new QPushButton(QStringLiteral("删除"), entry.panel), "Bt_CA");
    Bt_CB = named(new QPushButton(QStringLiteral("关闭"), entry.panel), "Bt_CB");
    entry.addButtons({Bt_CA, Bt_CB});
}

void TCapacityfeeFrm::connectHandlers()
{
    bindPageShow(this, PageControl, Sheet_A, &TCapacityfeeFrm::Sheet_AShow);
    bindPageShow(this, PageControl, Sheet_B, &TCapacityfeeFrm::Sheet_BShow);
    bindPageShow(this, PageControl, Sheet_C, &TCapacityfeeFrm::Sheet_CShow);
    bind(Bt_AB, &QPushButton::clicked, &TCapacityfeeFrm::Bt_ABClick);
    bind(SGrid_B, &ui::StringGrid::cellClicked, &TCapacityfeeFrm::SGrid_BClick);
    bind(Bt_BB, &QPushButton::clicked, &TCapacityfeeFrm::Bt_BBClick);
    bind(SGrid_C, &ui::StringGrid::cellClicked, &TCapacityfeeFrm::SGrid_CClick);
    bind(Bt_CA, &QPushButton::clicked, &TCapacityfeeFrm::Bt_CAClick);
    // The three close buttons share one handler.
    for (QPushButton *close : {Bt_AA, Bt_BA, Bt_CB})
        bind(close, &QPushButton::clicked, &TCapacityfeeFrm::Bt_AAClick);
}

// Sheet_AShow doesn't load a list, so the add page's grid is filled here. It is also called
// directly, because making the current page current again emits no change signal, and the page
// must start with empty entries.
void TCapacityfeeFrm::openModule()
{
    fillChoices();
    refill(kListSelect, SGrid_A);
    PageControl->setCurrentWidget(Sheet_A);
    Sheet_AShow();
}

// One opened result fills the boxes of both pages before the next select replaces it. This runs
// only from openModule, so a model or category added later is not in the lists until then, though
// it can be typed.
void TCapacityfeeFrm::fillChoices()
{
    LogAndOpen(OperatorName, *pQuery, QStringLiteral("select * from E_水表型号 order by 水表型号"));
    fillComboFromDataSet(*pQuery, CmbBox_AB, QStringLiteral("水表型号"));
    fillComboFromDataSet(*pQuery, CmbBox_BB, QStringLiteral("水表型号"));
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 用水性质 from B_用水性质 order by 用水性质"));
    fillComboFromDataSet(*pQuery, CmbBox_AA, QStringLiteral("用水性质"));
    fillComboFromDataSet(*pQuery, CmbBox_BA, QStringLiteral("用水性质"));
}

void TCapacityfeeFrm::refill(const QString &statement, ui::StringGrid *grid)
{
    LogAndOpen(OperatorName, *pQuery, statement);
    FillGridFromDataSet(*pQuery, grid);
}

// clearEditText removes the text and leaves the items. A successful add uses this too, to make
// room for the next pair.
void TCapacityfeeFrm::Sheet_AShow()
{
    CmbBox_AA->clearEditText();
    CmbBox_AB->clearEditText();
    Edit_AA->clear();
}

// The entries pass three checks: present, not negative, and a pair not yet in the table. Each
// refusal returns before anything is written and leaves the entries for correction.
void TCapacityfeeFrm::Bt_ABClick()
{
    if (const QString missing = missingEntry(CmbBox_AA, CmbBox_AB, Edit_AA); !missing.isEmpty()) {
        showTip(missing);
        return;
    }
    if (!entry::checkFields({{Edit_AA, entry::Rule::NotNegative, QStringLiteral("容量水费")}}))
        return;
    const QString category = trimmedChoice(CmbBox_AA);
    const QString model = trimmedChoice(CmbBox_AB);
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 用水性质,水表型号,容量水费 from I_容量水费")
                   + pairCondition(category, model));
    if (!pQuery->isEmpty()) {
        showTip(QStringLiteral("该用水性质下水表型号的容量水费已经设置,请重新设置!"));
        return;
    }
    // The fee is sent as the trimmed text, and the table settles the precision: 7.125 is stored as
    // 7.13.
    refill(QStringLiteral("insert into I_容量水费(用水性质,水表型号,容量水费) values(")
               + quoted(category) + u',' + quoted(model) + u',' + quoted(trimmedText(Edit_AA))
               + QStringLiteral(");") + kListSelect,
           SGrid_A);
    Sheet_AShow();
}

void TCapacityfeeFrm::Sheet_BShow()
{
    CmbBox_BA->clearEditText();
    CmbBox_BB->clearEditText();
    Edit_BA->clear();
    refill(kListSelect, SGrid_B);
}

// The values are set as text, not chosen from the items, so a row whose category is missing from
// the list can still be edited. Data starts at column 1, and a negative row means there is nothing
// to copy.
void TCapacityfeeFrm::SGrid_BClick()
{
    const int row = pickedRow(SGrid_B);
    if (row < 0)
        return;
    CmbBox_BA->setEditText(SGrid_B->cell(1, row));
    CmbBox_BB->setEditText(SGrid_B->cell(2, row));
    Edit_BA->setText(SGrid_B->cell(3, row));
}

// Only the fee changes; the pair serves as the key. If no row has that pair, the update touches
// nothing, no message appears and the entries are emptied all the same.
void TCapacityfeeFrm::Bt_BBClick()
{
    if (const QString missing = missingEntry(CmbBox_BA, CmbBox_BB, Edit_BA); !missing.isEmpty()) {
        showTip(missing);
        return;
    }
    if (!entry::checkFields({{Edit_BA, entry::Rule::NotNegative, QStringLiteral("容量水费")}}))
        return;
    refill(QStringLiteral("update I_容量水费 set 容量水费=") + quoted(trimmedText(Edit_BA))
               + pairCondition(trimmedChoice(CmbBox_BA), trimmedChoice(CmbBox_BB)) + u';'
               + kListSelect,
           SGrid_B);
    // Cleared one by one, since Sheet_BShow would run the list select a second time.
    CmbBox_BA->clearEditText();
    CmbBox_BB->clearEditText();
    Edit_BA->clear();
}

void TCapacityfeeFrm::Sheet_CShow()
{
    clearEdits({Edit_CA, Edit_CB, Edit_CC});
    refill(kListSelect, SGrid_C);
}

void TCapacityfeeFrm::SGrid_CClick()
{
    copyRowToEdits(SGrid_C, {Edit_CA, Edit_CB, Edit_CC});
}

// There is no check for missing entries: with nothing picked the question shows empty brackets,
// and OK deletes only rows whose category and model are both empty. The question and the condition
// use the same trimmed values, so the user confirms exactly what is deleted.
void TCapacityfeeFrm::Bt_CAClick()
{
    const QString category = trimmedText(Edit_CA);
    const QString model = trimmedText(Edit_CB);
    const QString question = QStringLiteral("数据删除不可回复,你确实要删除 用水性质:[") + category
        + QStringLiteral("]下的水表型号:[") + model + QStringLiteral("]的容量水费吗?");
    if (ShowMessageBox(question, QStringLiteral("提示"), ui::MbOkCancel) == ui::IdOk) {
        refill(QStringLiteral("delete from I_容量水费") + pairCondition(category, model) + u';'
                   + kListSelect,
               SGrid_C);
    }
    // Emptied after a cancel as well, so the next deletion needs a new pick.
    clearEdits({Edit_CA, Edit_CB, Edit_CC});
}

void TCapacityfeeFrm::Bt_AAClick()
{
    close();
}

// The text is what the host gives as the module's description.
WATER_MODULE(TCapacityfeeFrm, "容量水费")
