/*
 * Builds a three-page form that adds, renames and deletes the rows of E_水表型号. Each change is sent
 * as one SQL batch ending in the list select, so refill both carries it out and redraws the grid
 * of that page. On the rename and delete pages a click in the grid copies the model's name into
 * the edit's text and into its hint; the hint stays as the stored key while the text may be
 * retyped. Checks and refills share pQuery, so a result has to be used before the next statement
 * runs.
 */
#include "modules/xtsz/metermodels/U_metermodels.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Loads a list by itself and also closes the rename batch, where it follows the updates after a
// semicolon.
const QString kListSelect = QStringLiteral("select * from E_水表型号 order by 水表型号");
const QString kExists = QStringLiteral("你输入的水表型号已经存在,请重新输入水表型号!");

// Empties the edit and the name it carries.
void clearPick(QLineEdit *edit)
{
    // A hint left behind would still count as a pick: But_BAClick and But_CAClick take the row to
    // change from it, not from the text.
    edit->clear();
    setHint(edit, QString());
}

// The picked row's model becomes the text and the hint of edit.
void pickInto(const ui::StringGrid *grid, QLineEdit *edit)
{
    const int row = pickedRow(grid);
    // Without a picked row the edit keeps whatever it held, including an earlier pick.
    if (row < 0)
        return;
    edit->setText(grid->cell(1, row));
    // Text and hint start out equal. Typing changes the text alone, so after picking DN20 and
    // typing LXS-20 the hint still says DN20.
    setHint(edit, grid->cell(1, row));
}

} // namespace

TMetermodelsFrm::TMetermodelsFrm()
{
    setObjectName(QStringLiteral("MetermodelsFrm"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    // The pages need PageControl, and connectHandlers needs the widgets of all three pages: the
    // pointers have no value until these calls set them.
    createAddPage();
    createRenamePage();
    createDeletePage();
    connectHandlers();
}

void TMetermodelsFrm::createAddPage()
{
    EntryPage entry = addEntryPage(PageControl, "Sheet_A", QStringLiteral("添加水表型号"),
                                   QStringLiteral("水表型号汇总"), "SGrid_A");
    Sheet_A = entry.page;
    SGrid_A = entry.grid;
    entry.addField(QStringLiteral("水表型号："), Edit_AA = named(new QLineEdit(entry.panel), "Edit_AA"));
    But_AA = named(new QPushButton(QStringLiteral("添加"), entry.panel), "But_AA");
    But_AB = named(new QPushButton(QStringLiteral("关闭"), entry.panel), "But_AB");
    entry.addButtons({But_AA, But_AB});
}

void TMetermodelsFrm::createRenamePage()
{
    EntryPage entry = addEntryPage(PageControl, "Sheet_B", QStringLiteral("修改水表型号"),
                                   QStringLiteral("水表型号汇总"), "SGrid_B");
    Sheet_B = entry.page;
    SGrid_B = entry.grid;
    entry.addField(QStringLiteral("水表型号："), Edit_BA = named(new QLineEdit(entry.panel), "Edit_BA"));
    But_BA = named(new QPushButton(QStringLiteral("修改"), entry.panel), "But_BA");
    But_BB = named(new QPushButton(QStringLiteral("关闭"), entry.panel), "But_BB");
    entry.addButtons({But_BA, But_BB});
}

void TMetermodelsFrm::createDeletePage()
{
    EntryPage entry = addEntryPage(PageControl, "Sheet_C", QStringLiteral("删除水表型号"),
                                   QStringLiteral("水表型号汇总"), "SGrid_C");
    Sheet_C = entry.page;
    SGrid_C = entry.grid;
    entry.addField(QStringLiteral("水表型号："), Edit_CA = named(new QLineEdit(entry.panel), "Edit_CA"));
    // The name can come only from a click in the grid, so the confirmation question shows the same
    // model that the hint hands to the delete.
    Edit_CA->setReadOnly(true);
    But_CA = named(new QPushButton(QStringLiteral("删除"), entry.panel), "But_CA");
    But_CB = named(new QPushButton(QStringLiteral("关闭"), entry.panel), "But_CB");
    entry.addButtons({But_CA, But_CB});
}

void TMetermodelsFrm::connectHandlers()
{
    bindPageShow(this, PageControl, Sheet_A, &TMetermodelsFrm::Sheet_AShow);
    bindPageShow(this, PageControl, Sheet_B, &TMetermodelsFrm::Sheet_BShow);
    bindPageShow(this, PageControl, Sheet_C, &TMetermodelsFrm::Sheet_CShow);
    bind(But_AA, &QPushButton::clicked, &TMetermodelsFrm::But_AAClick);
    bind(But_AB, &QPushButton::clicked, &TMetermodelsFrm::But_ABClick);
    bind(SGrid_B, &ui::StringGrid::cellClicked, &TMetermodelsFrm::SGrid_BClick);
    bind(But_BA, &QPushButton::clicked, &TMetermodelsFrm::But_BAClick);
    bind(But_BB, &QPushButton::clicked, &TMetermodelsFrm::But_BBClick);
    bind(SGrid_C, &ui::StringGrid::cellClicked, &TMetermodelsFrm::SGrid_CClick);
    bind(But_CA, &QPushButton::clicked, &TMetermodelsFrm::But_CAClick);
    bind(But_CB, &QPushButton::clicked, &TMetermodelsFrm::But_CBClick);
}

void TMetermodelsFrm::openModule()
{
    refill(kListSelect, SGrid_A);
    PageControl->setCurrentWidget(Sheet_A);
    // Called directly because a QTabWidget signals no page change when the page asked for is
    // already the current one.
    Sheet_AShow();
}

void TMetermodelsFrm::refill(const QString &statement, ui::StringGrid *grid)
{
    // The grid has to be filled before anything else runs on pQuery, which modelExists uses as
    // well.
    LogAndOpen(OperatorName, *pQuery, statement);
    FillGridFromDataSet(*pQuery, grid);
}

// The except condition lets a model change the case of its own name. From DN15 to dn15 the lookup
// asks for rows equal to 'dn15' but different from 'DN15'; a server that ignores case finds none,
// so the rename goes ahead.
bool TMetermodelsFrm::modelExists(const QString &name, const QString &except)
{
    QString lookup = QStringLiteral("select * from E_水表型号 where 水表型号=") + quoted(name);
    if (!except.isEmpty())
        lookup += QStringLiteral(" and 水表型号<>") + quoted(except);
    LogAndOpen(OperatorName, *pQuery, lookup);
    return !pQuery->isEmpty();
}

void TMetermodelsFrm::Sheet_AShow()
{
    Edit_AA->clear();
}

void TMetermodelsFrm::But_AAClick()
{
    const QString name = trimmedText(Edit_AA);
    if (name.isEmpty()) {
        showTip(QStringLiteral("水表型号没有输入，请输入再添加!"));
        return;
    }
    if (modelExists(name)) {
        Edit_AA->clear();
        showTip(kExists);
        return;
    }
    // The select after the insert brings the new model into the grid at its sorted place without a
    // second round trip.
    refill(QStringLiteral("insert into E_水表型号(水表型号) values(") + quoted(name)
               + QStringLiteral(");select * from E_水表型号 order by  水表型号"),
           SGrid_A);
    // Comes after refill so that a name whose insert fails stays in the edit for correction, as
    // the over-long case in the tests expects.
    Edit_AA->clear();
}

void TMetermodelsFrm::Sheet_BShow()
{
    clearPick(Edit_BA);
    refill(kListSelect, SGrid_B);
}

void TMetermodelsFrm::SGrid_BClick()
{
    pickInto(SGrid_B, Edit_BA);
}

void TMetermodelsFrm::But_BAClick()
{
    // The text supplies the new name and the hint the old one. With neither given, the complaint
    // about the missing new name comes first.
    const QString newName = trimmedText(Edit_BA);
    const QString oldName = hint(Edit_BA);
    if (newName.isEmpty()) {
        showTip(QStringLiteral("请输入需要修改的水表型号！"));
        return;
    }
    if (oldName.isEmpty()) {
        showTip(QStringLiteral("请选择需要修改的水表型号！"));
        return;
    }
    // Models are keyed by name: a rename onto another model's name would merge the
    // two, and their meters with them.
    if (modelExists(newName, oldName)) {
        showTip(kExists);
        return;
    }
    // Meters refer to their model by name, so the second update moves them along in the same
    // batch. Without it they would keep a 规格型号 that is no longer in the model list.
    refill(QStringLiteral("update E_水表型号 set 水表型号=") + quoted(newName)
               + QStringLiteral(" where 水表型号=") + quoted(oldName)
               + QStringLiteral(";update E_水表信息 set 规格型号=") + quoted(newName)
               + QStringLiteral(" where 规格型号=") + quoted(oldName) + u';' + kListSelect,
           SGrid_B);
    clearPick(Edit_BA);
}

void TMetermodelsFrm::Sheet_CShow()
{
    clearPick(Edit_CA);
    refill(kListSelect, SGrid_C);
}

void TMetermodelsFrm::SGrid_CClick()
{
    pickInto(SGrid_C, Edit_CA);
}

void TMetermodelsFrm::But_CAClick()
{
    const QString question = QStringLiteral("删除后数据不可恢复！你确实需要删除水表型号[")
        + trimmedText(Edit_CA) + QStringLiteral("]?");
    if (ShowMessageBox(question, QStringLiteral("提示"), ui::MbOkCancel) == ui::IdOk) {
        // Only the model's own row goes; meters in E_水表信息 keep the deleted name as their 规格型号.
        refill(QStringLiteral("delete from E_水表型号 where 水表型号=") + quoted(hint(Edit_CA))
                   + QStringLiteral(";select * from E_水表型号 order by  水表型号 "),
               SGrid_C);
    }
    // Runs after a cancel too, so another attempt needs a new click in the grid.
    clearPick(Edit_CA);
}

WATER_MODULE(TMetermodelsFrm, "水表型号")
