#pragma once

// What the query screens of the 数据查询 menu share: a search row, lists in group
// boxes with their designed headings, a query shown in a list, the export of a list
// through the save dialog, and the checks of typed search values.

#include "platform/db/decimal.h"
#include "platform/db/query.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace ui {
class StringGrid;
}

namespace querypage {

// A panel with "查询条件：" and a pick-only combo box of columns (nothing picked),
// "查询值：" and an edit, then the buttons added with addButtons().
struct SearchRow
{
    QWidget *panel;
    QComboBox *column;
    QLineEdit *value;

    void addButtons(std::initializer_list<QPushButton *> buttons);
};
SearchRow addSearchRow(QWidget *parent, const char *panelName, const char *comboName,
                       const char *editName, const QStringList &columns);

// The layout of a file query (客户查询, 水表查询): the search row Pan_AA with
// CmbBox_AA, Edit_AA and the buttons Bt_AA "查询" and Bt_AB "关闭"; under it the list
// SGrid in a group box of listCaption, and the pages of the picked row's details in
// PageControl (filled with addGridPage()).
struct FileLayout
{
    SearchRow search;
    QPushButton *find;
    QPushButton *close;
    ui::StringGrid *list;
    QTabWidget *details;
};
FileLayout addFileLayout(QWidget *form, const QStringList &searchColumns,
                         const QString &listCaption);

// The columns both file queries show of a meter (E_水表信息), a reading account
// (G_抄表信息 with the holder's name) and a receipt of the year's journal.
const QStringList &meterColumns();
const QStringList &accountColumns();
const QStringList &receiptColumns();
// The select list of a receipt, its 备注 (the meter of a water charge) shown as 水表编号.
QString receiptSelectList();

// A pick-only combo box with items and nothing picked.
QComboBox *newPickList(QWidget *parent, const char *name, const QStringList &items = {});

// A list in a group box of that caption: whole-row selection, row height 20.
struct GridBox
{
    QGroupBox *box;
    ui::StringGrid *grid;
};
GridBox addGridBox(QWidget *parent, const QString &caption, const char *gridName);
// A page of pages holding one list (as addGridBox, without the group box).
ui::StringGrid *addGridPage(QTabWidget *pages, const char *pageName, const QString &caption,
                            const char *gridName);

// The designed look of a list before its first query: two rows, the headings in row 0
// from column 1 on, a blank row 1; column 0 markerWidth pixels, the others
// columnWidth unless widths gives them (in order).
void setHeadings(ui::StringGrid *grid, const QStringList &headings, int markerWidth = 10,
                 int columnWidth = 70, const QList<int> &widths = {});
// Back to the heading row and one blank row; the headings stay.
void emptyRows(ui::StringGrid *grid);

// Runs statement through LogAndOpen and fills grid from its result: for the look-ups
// of one customer, meter or plan. A list that may hold every customer opens through
// OpenAndFillGrid instead, as long work. A failed statement leaves the grid as
// emptyRows() does, then raises.
void showQuery(const QString &operatorName, db::Query &query, const QString &statement,
               ui::StringGrid *grid);

// The export of a list: the save dialog (exportDialogCaption(), exportFileFilter(), proposed
// name); on a confirmed name, ".xls" appended when addXls and the name has no extension,
// then ExportGridToText (which appends ".txt" and says so). Cancelling does nothing.
void exportGrid(ui::StringGrid *grid, const QString &proposedName, bool addXls);

// A column picked from a fixed list: the text, or an empty text when it is not one of
// columns (so that only the screen's own choices ever stand in a statement).
QString pickedColumn(const QComboBox *box, const QStringList &columns);

// "table.c1,table.c2,...": columns of one table in a select list of a join.
QString qualified(const QString &table, const QStringList &columns);

// "'%value%'": value quoted, matched anywhere by LIKE. "%" and "_" in value act as
// wildcards, as the operator may intend; a backslash matches itself.
QString containsPattern(const QString &value);
// "'value%'": value quoted, matched at the start by LIKE, wildcards as above.
QString startsPattern(const QString &value);

// A typed number ("12", "-3", "12.5"): nullopt for anything else, so that "12x" never
// reaches the server, which would read it as 12.
std::optional<db::Decimal> typedNumber(const QString &text);

// The message for a search without a picked column.
QString noColumnMessage();
// The message for a typed value that is no number; what names the value.
QString notANumberMessage(const QString &what);
// The message for a plan that is gone, or whose tables are gone.
QString missingPlanMessage(const QString &plan);

} // namespace querypage
