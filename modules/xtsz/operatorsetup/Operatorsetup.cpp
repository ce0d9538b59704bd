/*
 * Maintains the operators in B_操作用户 on three pages, for adding, changing and deleting, each with
 * its own grid of the whole list. Changes go out as one batch ending in the list select, and
 * runAndRefill shows the result in the three grids together. A click on the change or delete page
 * stores the operator's ID in the shared hidden et_id, which the page's show handler empties
 * again. Menu rights are kept by name, not by ID, so renaming and deleting also clean up A_菜单权限.
 * Dragging rows on the change page sets the order of the operators.
 */
#include "modules/xtsz/operatorsetup/Operatorsetup.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/rightslist.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The column order matters: 序号, 用户名 and ID land in grid columns 1, 2 and 3, where pickOperator and
// G2MouseUp read them. ID settles the order between equal numbers.
const QString kListSelect = QStringLiteral("select 序号,用户名,ID from B_操作用户 order by 序号,ID");
// The operator of this name cannot be added, renamed or deleted here, but its password can be
// changed.
const QString kReservedName = QStringLiteral("系统管理");
// The login's password box takes no more; a longer password could never be typed there.
constexpr int kPasswordLength = 20;

QLineEdit *newPasswordEdit(const char *name)
{
    // Created without a parent; the form layout gives it one when the row is added.
    auto *edit = named(new QLineEdit, name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kPasswordLength);
    return edit;
}

// Why name cannot be an operator's name, or nothing. An empty name would read as
// "no operator" in the operation log, and ";" separates the entries of 权限人.
QString nameProblem(const QString &name)
{
    // Expects a trimmed name, so a name of blanks arrives here as empty.
    if (name.isEmpty())
        return QStringLiteral("用户名不能为空！");
    if (name.contains(u';'))
        return QStringLiteral("用户名不能包含分号(;)！");
    return {};
}

// A page: the list of all operators on the left, its entry group on the right.
struct OperatorPage
{
    QWidget *page;
    ui::StringGrid *grid;
    QFormLayout *entry;
};

OperatorPage addOperatorPage(QTabWidget *pages, const char *pageName, const QString &caption,
                             const char *gridName, const QString &entryCaption)
{
    OperatorPage result;
    result.page = named(new QWidget(pages), pageName);
    auto *list = new QGroupBox(QStringLiteral("所有用户信息"), result.page);
    result.grid = named(new ui::StringGrid(list), gridName);
    // One column more than the list select returns: the data starts at column 1.
    result.grid->setColCount(4);
    result.grid->setColumnWidth(1, 50);
    result.grid->setColumnWidth(2, 140);
    result.grid->setColumnWidth(3, 50);
    (new QVBoxLayout(list))->addWidget(result.grid);
    auto *entry = new QGroupBox(entryCaption, result.page);
    result.entry = new QFormLayout(entry);
    auto *layout = new QHBoxLayout(result.page);
    layout->addWidget(list, 3);
    layout->addWidget(entry, 2, Qt::AlignTop);
    pages->addTab(result.page, caption);
    return result;
}

// After operator id was renamed from oldName: the entries of the old name would hand
// its rights to whoever is given that name later, so they go, unless the new name is
// the old one as the database compares names (a change of case only).
QString staleRightsRemoval(const QString &oldName, const QString &id)
{
    // Has to run after the update that renames the operator, because the inner select reads the
    // name now stored under id. From op1 to op2 it finds op2, which differs from op1, and the old
    // entries go. From op1 to OP1 a database that ignores case sees no difference and the rights
    // stay. Run before the update, it would find the old name and remove nothing.
    return QStringLiteral("update A_菜单权限 set 权限人=") + rights::withoutEntriesExpression(oldName)
        + QStringLiteral(" where ") + rights::holdsCondition(oldName)
        + QStringLiteral(" and (select 用户名 from B_操作用户 where ID=") + quoted(id)
        + QStringLiteral(")<>") + quoted(oldName) + u';';
}

// The picked operator's name goes into edit and its hint, its ID into idEdit.
bool pickOperator(const ui::StringGrid *grid, QLineEdit *edit, QLineEdit *idEdit)
{
    const int row = pickedRow(grid);
    if (row < 0)
        return false;
    edit->setText(grid->cell(2, row));
    // The hint keeps the stored name, so bt_modClick can tell a rename from a mere password change
    // after the text is edited.
    setHint(edit, grid->cell(2, row));
    idEdit->setText(grid->cell(3, row));
    return true;
}

} // namespace

Toperatorsetupfrm::Toperatorsetupfrm()
{
    setObjectName(QStringLiteral("operatorsetupfrm"));
    createComponents();
    connectHandlers();
}

void Toperatorsetupfrm::createComponents()
{
    Pan = named(new QWidget(this), "Pan");
    // The panel keeps this size; when the form is resized, FormResize moves it to the centre
    // instead of stretching it.
    Pan->resize(620, 440);
    PageControl = named(new QTabWidget(Pan), "PageControl");

    OperatorPage add = addOperatorPage(PageControl, "sht_add", QStringLiteral("新增用户"), "G1",
                                       QStringLiteral("添加用户信息"));
    sht_add = add.page;
    G1 = add.grid;
    add.entry->addRow(QStringLiteral("姓名"), et_xm1 = named(new QLineEdit, "et_xm1"));
    add.entry->addRow(QStringLiteral("密码"), et_mm1 = newPasswordEdit("et_mm1"));
    add.entry->addRow(bt_add = named(new QPushButton(QStringLiteral("增加")), "bt_add"));

    OperatorPage mod = addOperatorPage(PageControl, "sht_mod", QStringLiteral("修改用户"), "G2",
                                       QStringLiteral("修改用户信息"));
    sht_mod = mod.page;
    G2 = mod.grid;
    // Only this grid lets rows be dragged; the other two take up the new order when they are
    // refilled.
    G2->setRowMoving(true);
    mod.entry->addRow(QStringLiteral("姓名"), et_xm2 = named(new QLineEdit, "et_xm2"));
    mod.entry->addRow(QStringLiteral("密码"), et_mm2 = newPasswordEdit("et_mm2"));
    mod.entry->addRow(bt_mod = named(new QPushButton(QStringLiteral("修改")), "bt_mod"));

    OperatorPage del = addOperatorPage(PageControl, "sht_del", QStringLiteral("删除用户"), "G3",
                                       QStringLiteral("修改用户信息"));
    sht_del = del.page;
    G3 = del.grid;
    del.entry->addRow(QStringLiteral("姓名"), et_xm3 = named(new QLineEdit, "et_xm3"));
    et_xm3->setReadOnly(true);
    del.entry->addRow(bt_del = named(new QPushButton(QStringLiteral("删除")), "bt_del"));

    // Belongs to Pan rather than to a page because the change and delete pages both use it.
    et_id = named(new QLineEdit(Pan), "et_id");
    et_id->hide();
    bt_qx = named(new QPushButton(QStringLiteral("关闭"), Pan), "bt_qx");
    auto *layout = new QVBoxLayout(Pan);
    layout->addWidget(PageControl);
    layout->addWidget(bt_qx, 0, Qt::AlignRight);
}

void Toperatorsetupfrm::connectHandlers()
{
    bind(bt_add, &QPushButton::clicked, &Toperatorsetupfrm::bt_addClick);
    // The add page needs no show handler: it has no pick to drop, and its edits are cleared on
    // opening and after a successful add.
    bindPageShow(this, PageControl, sht_mod, &Toperatorsetupfrm::sht_modShow);
    bind(G2, &ui::StringGrid::cellClicked, &Toperatorsetupfrm::G2Click);
    bind(bt_mod, &QPushButton::clicked, &Toperatorsetupfrm::bt_modClick);
    // A move only renumbers the rows on screen. Writing waits for the mouse release, so a drag
    // costs one batch however many moves it reported.
    bind(G2, &ui::StringGrid::rowMoved, &Toperatorsetupfrm::G2RowMoved);
    bind(G2, &ui::StringGrid::mouseReleased, &Toperatorsetupfrm::G2MouseUp);
    bindPageShow(this, PageControl, sht_del, &Toperatorsetupfrm::sht_delShow);
    bind(G3, &ui::StringGrid::cellClicked, &Toperatorsetupfrm::G3Click);
    bind(bt_del, &QPushButton::clicked, &Toperatorsetupfrm::bt_delClick);
    bind(bt_qx, &QPushButton::clicked, [this] { close(); });
}

void Toperatorsetupfrm::openModule()
{
    clearEdits({et_xm1, et_mm1});
    runAndRefill(kListSelect, true);
    PageControl->setCurrentWidget(sht_add);
}

void Toperatorsetupfrm::runAndRefill(const QString &statement, bool withHeader)
{
    RunSql(*pQuery, statement, true);
    // The three grids are filled from the same result, so a change made on one page shows on the
    // others and G1's row count is right for the next add.
    for (ui::StringGrid *grid : {G1, G2, G3})
        RefillGrid(*pQuery, grid, withHeader);
}

// Shows the message itself, so callers simply return. The exception goes by ID, which lets an
// operator keep its name or change its case.
bool Toperatorsetupfrm::nameTaken(const QString &name, const QString &exceptId)
{
    QString lookup = QStringLiteral("SELECT 序号,用户名, 密码,ID FROM B_操作用户 where 用户名=")
        + quoted(name);
    if (!exceptId.isEmpty())
        lookup += QStringLiteral(" and ID<>") + quoted(exceptId);
    RunSql(*pQuery, lookup, true);
    if (pQuery->isEmpty())
        return false;
    showTip(QStringLiteral("对不起，该用户已经添加，不可重复添加!"));
    return true;
}

void Toperatorsetupfrm::bt_addClick()
{
    const QString name = trimmedText(et_xm1);
    const QString password = trimmedText(et_mm1);
    if (name == kReservedName) {
        showTip(QStringLiteral("对不起，系统管理属于系统必有用户，不可进行添加！"));
        return;
    }
    if (const QString problem = nameProblem(name); !problem.isEmpty()) {
        showTip(problem);
        return;
    }
    // The login never accepts an empty password: such an operator could never log in.
    if (password.isEmpty()) {
        showTip(QStringLiteral("密码不能为空！"));
        et_mm1->setFocus();
        return;
    }
    // Checked last, after the tests that need no database.
    if (nameTaken(name))
        return;
    // The row count includes the heading row, so it is already the next number: with three
    // operators listed it is 4, and the new one gets 序号 4 at the end of the list.
    runAndRefill(QStringLiteral("insert into B_操作用户(序号,用户名,密码) values(")
                     + quoted(QString::number(G1->rowCount())) + u',' + quoted(name) + u','
                     + quoted(HashPassword(password)) + QStringLiteral(");") + kListSelect,
                 false);
    showTip(QStringLiteral("新用户添加成功，请设置用户的使用权限，否则该用户无可用功能！"));
    clearEdits({et_xm1, et_mm1});
}

// Also ends a successful change. Emptying et_id matters because an ID picked on the delete page
// would otherwise still be in it, and 修改 would act on that operator.
void Toperatorsetupfrm::sht_modShow()
{
    clearEdits({et_xm2, et_mm2, et_id});
    setHint(et_xm2, QString());
}

void Toperatorsetupfrm::G2Click()
{
    // A password typed for the operator picked before must not be applied to the new one.
    if (pickOperator(G2, et_xm2, et_id))
        et_mm2->clear();
}

void Toperatorsetupfrm::bt_modClick()
{
    const QString name = trimmedText(et_xm2);
    const QString password = trimmedText(et_mm2);
    const QString id = trimmedText(et_id);
    // The name as stored when the row was clicked, against which the edited text is compared.
    const QString oldName = hint(et_xm2);
    // The reserved operator keeps its name, and no other operator may take it.
    if (name != oldName && (oldName == kReservedName || name == kReservedName)) {
        showTip(QStringLiteral("对不起，系统管理属于系统必有用户，不可进行修改用户名！"));
        return;
    }
    // Nothing picked: there is no row to change, and saying it was changed would be wrong.
    if (id.isEmpty())
        return;
    if (const QString problem = nameProblem(name); !problem.isEmpty()) {
        showTip(problem);
        return;
    }
    // Rights are keyed by name: taking another operator's name would take its rights.
    if (nameTaken(name, id))
        return;
    // A blank password leaves the stored one as it is: the 密码 assignment joins the statement only
    // if something was typed.
    QString batch = QStringLiteral("update B_操作用户 set 用户名=") + quoted(name);
    if (!password.isEmpty())
        batch += QStringLiteral(",密码=") + quoted(HashPassword(password));
    batch += QStringLiteral(" where ID=") + quoted(id) + u';';
    // Joins the batch behind the update, as staleRightsRemoval requires. With an unchanged name
    // the rights are not touched.
    if (name != oldName)
        batch += staleRightsRemoval(oldName, id);
    runAndRefill(batch + kListSelect, true);
    showTip(QStringLiteral("用户信息修改成功，请重新设置用户权限！"));
    sht_modShow();
}

void Toperatorsetupfrm::G2RowMoved(int from, int to)
{
    RowsMoved = true;
    // Only the rows between the two ends have shifted. A drag from row 5 to row 2 renumbers rows 2
    // to 5, and the rest still carry their own position.
    for (int row = std::min(from, to); row <= std::max(from, to); ++row)
        G2->setCell(1, row, QString::number(row));
}

void Toperatorsetupfrm::G2MouseUp()
{
    const bool moved = RowsMoved;
    // Reset before anything is sent, so a plain click that follows does not write the order again,
    // even if this batch fails.
    RowsMoved = false;
    if (!moved)
        return;
    QString batch;
    // Starts below the heading row and writes the number of each operator, moved or not, so the
    // stored numbers run from 1 without gaps. The row is found by the ID in column 3, since names
    // can change.
    for (int row = 1; row < G2->rowCount(); ++row) {
        batch += QStringLiteral("update B_操作用户 set 序号= ") + quoted(G2->cell(1, row))
            + QStringLiteral(" where id=") + quoted(G2->cell(3, row)) + QStringLiteral(" ;");
    }
    runAndRefill(batch + kListSelect, false);
}

void Toperatorsetupfrm::sht_delShow()
{
    // et_id is shared with the change page, so a pick made there must not be left for 删除 to act
    // on.
    clearEdits({et_xm3, et_id});
    setHint(et_xm3, QString());
}

void Toperatorsetupfrm::G3Click()
{
    // The result can be ignored: without a picked row the edits stay as they are, and this page
    // has no password to clear.
    pickOperator(G3, et_xm3, et_id);
}

void Toperatorsetupfrm::bt_delClick()
{
    const QString name = trimmedText(et_xm3);
    const QString id = trimmedText(et_id);
    if (name == kReservedName) {
        showTip(QStringLiteral("对不起，系统管理属于系统必有用户，不可进行删除操作！"));
        return;
    }
    // Nothing was picked, so the question is not even asked.
    if (id.isEmpty())
        return;
    if (ShowTipBox(QStringLiteral("删除后不可恢复，确实需要删除选中的用户信息吗？"), ui::MbYesNo)
        != ui::IdYes)
        return;
    // The rights go in the same batch as the operator. Entries left under the name would pass to
    // whoever is given that name later.
    runAndRefill(QStringLiteral("delete  from B_操作用户 where id = ") + quoted(id)
                     + QStringLiteral(" ;") + rights::revokeEverywhereStatement(name) + u';'
                     + kListSelect,
                 false);
    showTip(QStringLiteral("用户信息已经成功删除，请重新设置用户权限！"));
    // Drops the deleted operator's name and ID, so a second click on 删除 finds nothing picked.
    sht_delShow();
}

void Toperatorsetupfrm::FormResize()
{
    centreInParent(Pan);
}

void Toperatorsetupfrm::resizeEvent(QResizeEvent *event)
{
    // The base class handles the new size first; the panel is then centred in it.
    ModuleForm::resizeEvent(event);
    FormResize();
}

WATER_MODULE(Toperatorsetupfrm, "用户设置")
