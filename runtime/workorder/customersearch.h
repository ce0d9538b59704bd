#pragma once

// The customer search of the work orders that start from a customer meter already on
// the books (faulty meter, suspension, closure, resumption, sewage): the operator picks
// a customer column and types part of its value; the list shows one row per customer
// meter, and a click copies the row into the request boxes of the application.

#include <QString>
#include <QStringList>

class ModuleForm;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace ui {
class StringGrid;
}

namespace workorder {

// Which reading accounts a search lists.
enum class SearchScope {
    NotClosed, // 抄表状态 set and not "销户" (faulty meter, suspension, closure, sewage)
    Suspended, // 抄表状态 "暂停" (resumption)
};

// The columns of H_用户信息 a search may look in: the fixed list of the column box.
QStringList searchColumns();

// The search SELECT: 用户编号, 户主姓名, 联系人, 联系电话, 水表编号, 家庭住址 of the
// accounts of scope whose customer's column contains value (a LIKE pattern with % on
// both sides; % and _ in value act as wildcards), ordered by the customer's 本组序号.
// column must be one of searchColumns(); anything else raises std::invalid_argument.
QString customerSearchStatement(SearchScope scope, const QString &column, const QString &value);
// The same SELECT that lists nothing (the customer number is null): the application's
// batch ends with it to empty the search list.
QString emptySearchStatement(SearchScope scope);

// The application tab of these orders, added to pages as Sheet_A with caption: the
// search row ("查询条件：" CmbBox_AA, a pick-only list of searchColumns(), "查询值："
// Edit_AA and Bt_AA "查找", which Enter in Edit_AA presses too) over the list SGrid_A,
// and below the list holder, for the request panel.
struct SearchTab
{
    QWidget *tab;
    QComboBox *column;
    QLineEdit *value;
    QPushButton *find;
    ui::StringGrid *grid;
    QWidget *holder;
};
SearchTab addSearchTab(QTabWidget *pages, const QString &caption);

// The search list before any search: 2 rows, 8 columns (column 0 10 pixels wide, the
// others 70) and the header 用户编号, 户主姓名, 联系人, 联系电话, 水表编号, 家庭住址, 本组序号.
void resetSearchGrid(ui::StringGrid *grid);

// The search button: the column (trimmed text of columnBox) and the value (trimmed
// text of valueEdit) are required, with "请选择你需要查询的条件！" and
// "请输入你需要查询条件的值！" (empty caption; a text that is not in the list counts as
// none chosen); then the search fills grid. False when a check stopped it.
bool runCustomerSearch(ModuleForm &form, const QComboBox *columnBox, const QLineEdit *valueEdit,
                       ui::StringGrid *grid, SearchScope scope);

// A click on the search list: columns 1, 2, 5, 4 and 6 of the current row (customer,
// holder, meter, phone, address) into the five request boxes; 联系人 is not copied.
// Nothing on the header row.
void copySearchRow(const ui::StringGrid *grid, QLineEdit *customer, QLineEdit *holder,
                   QLineEdit *meter, QLineEdit *phone, QLineEdit *address);

} // namespace workorder
