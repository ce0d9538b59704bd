/*
 * Lets the operator add, change and delete the rows of B_用水性质 on three tab pages. The constructor
 * builds the pages and then connects the handlers, and openModule fills the first grid. On the
 * modify and delete pages a grid click copies a row into the edits, and the button turns the edits
 * into a statement. Writes go through refill as one batch that ends with kListSelect, so the grid
 * shows the table as it stands after the write. The queries here share pQuery, so a result has to
 * be used before the next statement runs.
 */
#include "modules/xtsz/usetype/U_usetype.h"

#include "runtime/U_subsoft.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The columns stand in the order of the edits handed to copyRowToEdits, the name first and then
// the three prices, so a change of order here needs the same change there. There is no closing
// semicolon because the text is used alone and also as the end of a batch.
const QString kListSelect =
    QStringLiteral("select 用水性质,水费单价,排污水费,水资源费 from B_用水性质 order by 用水性质");
const QString kPriceUnit = QStringLiteral("元/吨");

// A negative price would make every later bill of the category negative.
bool pricesChecked(const QLineEdit *water, const QLineEdit *sewage, const QLineEdit *resource)
{
    using entry::Rule;
    // The label given with each edit is the one the user reads in the refusal: -2 in the first
    // gives 水费单价不能是负数！. Text that is no number, such as abc, is not stopped here; the test expects
    // the server to refuse it.
    return entry::checkFields({{water, Rule::NotNegative, QStringLiteral("水费单价")},
                               {sewage, Rule::NotNegative, QStringLiteral("排污水费")},
                               {resource, Rule::NotNegative, QStringLiteral("水资源费")}});
}

} // namespace

TUsetypeFrm::TUsetypeFrm()
{
    setObjectName(QStringLiteral("UsetypeFrm"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createAddPage();
    createModifyPage();
    createDeletePage();
    // The widget pointers have no initial value in the class and are set by the three page
    // builders, so the handlers can only be connected after them.
    connectHandlers();
}

void TUsetypeFrm::createAddPage()
{
    EntryPage entry = addEntryPage(PageControl, "Sheet_A", QStringLiteral("添加用水性质"),
                                   QStringLiteral("用水性质汇总"), "SGrid_A");
    Sheet_A = entry.page;
    SGrid_A = entry.grid;
    // The assignment inside the argument list sets the member and hands the same widget to the
    // layout, which is how each edit on these pages gets its pointer.
    entry.addField(QStringLiteral("用水性质："), Edit_AA = newEdit(entry.panel, "Edit_AA"));
    entry.addField(QStringLiteral("水费单价："), Edit_AB = newEdit(entry.panel, "Edit_AB"), kPriceUnit);
    entry.addField(QStringLiteral("排污水费："), Edit_AC = newEdit(entry.panel, "Edit_AC"), kPriceUnit);
    entry.addField(QStringLiteral("水资源费："), Edit_AD = newEdit(entry.panel, "Edit_AD"), kPriceUnit);
    Bt_AB = named(new QPushButton(QStringLiteral("添加"), entry.panel), "Bt_AB");
    Bt_AA = named(new QPushButton(QStringLiteral("关闭"), entry.panel), "Bt_AA");
    entry.addButtons({Bt_AB, Bt_AA});
}

void TUsetypeFrm::createModifyPage()
{
    EntryPage entry = addEntryPage(PageControl, "Sheet_B", QStringLiteral("修改用水性质"),
                                   QStringLiteral("用水性质汇总"), "SGrid_B");
    Sheet_B = entry.page;
    SGrid_B = entry.grid;
    // The name is read-only because it is the key in the update's where clause. If it could be
    // typed, a changed name would address another row or none, not rename the picked one.
    entry.addField(QStringLiteral("用水性质："), Edit_BA = newEdit(entry.panel, "Edit_BA", true));
    entry.addField(QStringLiteral("水费单价："), Edit_BB = newEdit(entry.panel, "Edit_BB"), kPriceUnit);
    entry.addField(QStringLiteral("排污水费："), Edit_BC = newEdit(entry.panel, "Edit_BC"), kPriceUnit);
    entry.addField(QStringLiteral("水资源费："), Edit_BD = newEdit(entry.panel, "Edit_BD"), kPriceUnit);
    Bt_BB = named(new QPushButton(QStringLiteral("修改"), entry.panel), "Bt_BB");
    Bt_BA = named(new QPushButton(QStringLiteral("关闭"), entry.panel), "Bt_BA");
    entry.addButtons({Bt_BB, Bt_BA});
}

void TUsetypeFrm::createDeletePage()
{
    EntryPage entry = addEntryPage(PageControl, "Sheet_C", QStringLiteral("删除用水性质"),
                                   QStringLiteral("用水性质汇总"), "SGrid_C");
    Sheet_C = entry.page;
    SGrid_C = entry.grid;
    entry.addField(QStringLiteral("用水性质："), Edit_CA = newEdit(entry.panel, "Edit_CA", true));
    // The prices on this page are there to recognise the row by. The delete uses the name alone.
    entry.addField(QStringLiteral("水费单价："), Edit_CB = newEdit(entry.panel, "Edit_CB", true),
                   kPriceUnit);
    entry.addField(QStringLiteral("排污水费："), Edit_CC = newEdit(entry.panel, "Edit_CC", true),
                   kPriceUnit);
    entry.addField(QStringLiteral("水资源费："), Edit_CD = newEdit(entry.panel, "Edit_CD", true),
                   kPriceUnit);
    Bt_CA = named(new QPushButton(QStringLiteral("删除"), entry.panel), "Bt_CA");
    Bt_CB = named(new QPushButton(QStringLiteral("关闭"), entry.panel), "Bt_CB");
    entry.addButtons({Bt_CA, Bt_CB});
}

void TUsetypeFrm::connectHandlers()
{
    bindPageShow(this, PageControl, Sheet_A, &TUsetypeFrm::Sheet_AShow);
    bindPageShow(this, PageControl, Sheet_B, &TUsetypeFrm::Sheet_BShow);
    bindPageShow(this, PageControl, Sheet_C, &TUsetypeFrm::Sheet_CShow);
    bind(Bt_AB, &QPushButton::clicked, &TUsetypeFrm::Bt_ABClick);
    bind(SGrid_B, &ui::StringGrid::cellClicked, &TUsetypeFrm::SGrid_BClick);
    bind(Bt_BB, &QPushButton::clicked, &TUsetypeFrm::Bt_BBClick);
    bind(SGrid_C, &ui::StringGrid::cellClicked, &TUsetypeFrm::SGrid_CClick);
    bind(Bt_CA, &QPushButton::clicked, &TUsetypeFrm::Bt_CAClick);
    // The close button is Bt_AA and Bt_BA on the first two pages but Bt_CB on the third, where
    // Bt_CA deletes.
    for (QPushButton *close : {Bt_AA, Bt_BA, Bt_CB})
        bind(close, &QPushButton::clicked, &TUsetypeFrm::Bt_AAClick);
}

void TUsetypeFrm::openModule()
{
    // Sheet_AShow only empties the edits, unlike the show handlers of the other two pages, so the
    // first list has to be read here.
    refill(kListSelect, SGrid_A);
    PageControl->setCurrentWidget(Sheet_A);
    // When Sheet_A is already the current page, setCurrentWidget changes nothing, so the show
    // handler is called directly.
    Sheet_AShow();
}

void TUsetypeFrm::refill(const QString &statement, ui::StringGrid *grid)
{
    // The statement is logged under OperatorName as it is run, so for a write the log entry holds
    // the write and the list select together.
    LogAndOpen(OperatorName, *pQuery, statement);
    FillGridFromDataSet(*pQuery, grid);
}

void TUsetypeFrm::Sheet_AShow()
{
    clearEdits({Edit_AA, Edit_AB, Edit_AC, Edit_AD});
}

void TUsetypeFrm::Bt_ABClick()
{
    if (anyEmpty({Edit_AA, Edit_AB, Edit_AC, Edit_AD})) {
        showTip(QStringLiteral("还有一些项目没有设置请设置后再添加！"));
        return;
    }
    if (!pricesChecked(Edit_AB, Edit_AC, Edit_AD))
        return;
    const QString name = trimmedText(Edit_AA);
    // The server decides what counts as the same name, not a comparison with the grid: a typed "
    // RESIDENT " is trimmed and still finds a stored 'resident ', whatever the case and the
    // trailing blank.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 用水性质,水费单价,排污水费,水资源费 from B_用水性质 where  用水性质=")
                   + quoted(name) + u' ');
    if (!pQuery->isEmpty()) {
        showTip(QStringLiteral("该用水性质已经设置,请重新设置!"));
        return;
    }
    // The prices are sent as the quoted text that was typed, and the server converts and rounds
    // them: the test expects 1.235 to be stored as 1.24 and 0.004 as 0.
    refill(QStringLiteral("insert into B_用水性质(用水性质,水费单价,排污水费,水资源费) values(")
               + quoted(name) + u',' + quoted(trimmedText(Edit_AB)) + u','
               + quoted(trimmedText(Edit_AC)) + u',' + quoted(trimmedText(Edit_AD))
               + QStringLiteral(");") + kListSelect,
           SGrid_A);
    // This is reached only when the insert went through. After a refused one the test expects the
    // typed texts to be still there for correction.
    clearEdits({Edit_AA, Edit_AB, Edit_AC, Edit_AD});
}

void TUsetypeFrm::Sheet_BShow()
{
    clearEdits({Edit_BA, Edit_BB, Edit_BC, Edit_BD});
    // The list is read again at each show, because rows may have been added or deleted on the
    // other pages since.
    refill(kListSelect, SGrid_B);
}

void TUsetypeFrm::SGrid_BClick()
{
    copyRowToEdits(SGrid_B, {Edit_BA, Edit_BB, Edit_BC, Edit_BD});
}

void TUsetypeFrm::Bt_BBClick()
{
    // Edit_BA can only be filled by a click in the grid, so this check also catches the case that
    // no row was picked.
    if (anyEmpty({Edit_BA, Edit_BB, Edit_BC, Edit_BD})) {
        showTip(QStringLiteral("还有一些项目没有设置请设置后再添加！"));
        return;
    }
    if (!pricesChecked(Edit_BB, Edit_BC, Edit_BD))
        return;
    refill(QStringLiteral("update B_用水性质 set 水费单价=") + quoted(trimmedText(Edit_BB))
               + QStringLiteral(",排污水费=") + quoted(trimmedText(Edit_BC))
               + QStringLiteral(",水资源费=") + quoted(trimmedText(Edit_BD))
               + QStringLiteral(" where 用水性质=") + quoted(trimmedText(Edit_BA)) + u';' + kListSelect,
           SGrid_B);
    clearEdits({Edit_BA, Edit_BB, Edit_BC, Edit_BD});
}

void TUsetypeFrm::Sheet_CShow()
{
    clearEdits({Edit_CA, Edit_CB, Edit_CC, Edit_CD});
    refill(kListSelect, SGrid_C);
}

void TUsetypeFrm::SGrid_CClick()
{
    copyRowToEdits(SGrid_C, {Edit_CA, Edit_CB, Edit_CC, Edit_CD});
}

void TUsetypeFrm::Bt_CAClick()
{
    // Only OK runs the delete, but the edits are emptied after either answer, so another attempt
    // starts with a new pick in the grid.
    if (ShowMessageBox(QStringLiteral("数据删除不可回复,你确实要删除 用水性质的有关设置吗?"),
                       QStringLiteral("提示"), ui::MbOkCancel)
        == ui::IdOk) {
        refill(QStringLiteral("delete from B_用水性质 where 用水性质=") + quoted(trimmedText(Edit_CA))
                   + u';' + kListSelect,
               SGrid_C);
    }
    clearEdits({Edit_CA, Edit_CB, Edit_CC, Edit_CD});
}

void TUsetypeFrm::Bt_AAClick()
{
    close();
}

WATER_MODULE(TUsetypeFrm, "用水性质")
