/*
 * Builds and runs the customer search and the tab that shows it. runCustomerSearch checks the two
 * inputs, gets its SQL from customerSearchStatement and fills the grid, and copySearchRow then
 * takes the picked row into the request boxes. The statements share searchHead, so a real search
 * and the empty one return the same fields. The order of those fields, the header in
 * resetSearchGrid and the column numbers in copySearchRow have to be changed together.
 */
#include "runtime/workorder/customersearch.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleform.h"
#include "runtime/querypage.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace workorder {

namespace {

// The condition uses the alias a for the account table, so it fits only a statement that starts
// like searchHead.
QString scopeCondition(SearchScope scope)
{
    // A NULL state compares as unknown, so an account without a state is left out.
    return scope == SearchScope::Suspended ? QStringLiteral("a.抄表状态='暂停'")
                                           : QStringLiteral("a.抄表状态<>'销户'");
}

QString searchHead(SearchScope scope)
{
    // The inner join leaves out an account that has no customer row. The meter number comes fifth,
    // after the phone, which is why copySearchRow reads column 5 for the meter and 4 for the
    // phone.
    return QStringLiteral("select a.用户编号,b.户主姓名,b.联系人,b.联系电话,a.水表编号,b.家庭住址 "
                          "from G_抄表信息 a join H_用户信息 b on a.用户编号=b.用户编号 where ")
        + scopeCondition(scope);
}

} // namespace

// The same list fills the pick list and decides which names may enter the SQL, so an entry must be
// a real column of H_用户信息.
QStringList searchColumns()
{
    return {QStringLiteral("用户编号"), QStringLiteral("户主姓名"), QStringLiteral("联系人"),
            QStringLiteral("联系电话"), QStringLiteral("家庭住址")};
}

QString customerSearchStatement(SearchScope scope, const QString &column, const QString &value)
{
    // The column goes into the SQL as a bare name and cannot be quoted like a value, so only
    // listed names pass.
    if (!searchColumns().contains(column))
        throw std::invalid_argument("not a search column");
    // arg() applies to the last literal only and fills both places in one pass, so a typed "%1"
    // stays plain text.
    return searchHead(scope) + QStringLiteral(" and b.%1 like %2 order by b.本组序号")
                                   .arg(column, querypage::containsPattern(value));
}

QString emptySearchStatement(SearchScope scope)
{
    // The join compares 用户编号 for equality, which a null never meets, so no row can come back.
    return searchHead(scope) + QStringLiteral(" and a.用户编号 is null");
}

SearchTab addSearchTab(QTabWidget *pages, const QString &caption)
{
    SearchTab page{};
    page.tab = named(new QWidget(pages), "Sheet_A");
    pages->addTab(page.tab, caption);
    // The row has no parent yet; addLayout below hands it to the tab's layout, which then owns it.
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("查询条件："), page.tab));
    search->addWidget(page.column =
                          querypage::newPickList(page.tab, "CmbBox_AA", searchColumns()));
    search->addWidget(new QLabel(QStringLiteral("查询值："), page.tab));
    search->addWidget(page.value = newEdit(page.tab, "Edit_AA"));
    search->addWidget(page.find = newButton(page.tab, "Bt_AA", QStringLiteral("查找")));
    // Enter in the value box searches, as the button does.
    QObject::connect(page.value, &QLineEdit::returnPressed, page.find, &QPushButton::click);
    search->addStretch();
    page.grid = named(new ui::StringGrid(page.tab), "SGrid_A");
    page.holder = new QWidget(page.tab);
    auto *layout = new QVBoxLayout(page.tab);
    layout->addLayout(search);
    layout->addWidget(page.grid, 1);
    layout->addWidget(page.holder);
    return page;
}

void resetSearchGrid(ui::StringGrid *grid)
{
    static const QStringList header = {QStringLiteral("用户编号"), QStringLiteral("户主姓名"),
                                       QStringLiteral("联系人"),   QStringLiteral("联系电话"),
                                       QStringLiteral("水表编号"), QStringLiteral("家庭住址"),
                                       QStringLiteral("本组序号")};
    grid->setColCount(8);
    grid->setRowCount(2);
    grid->setColumnWidth(0, 10);
    for (int col = 1; col < 8; ++col) {
        grid->setColumnWidth(col, 70);
        grid->setCell(col, 0, header.at(col - 1));
    }
    // Cutting the grid to two rows keeps row 1 of the last search, so its cells are cleared as
    // well.
    grid->clearRow(1);
}

bool runCustomerSearch(ModuleForm &form, const QComboBox *columnBox, const QLineEdit *valueEdit,
                       ui::StringGrid *grid, SearchScope scope)
{
    const QString column = columnBox->currentText().trimmed();
    if (!searchColumns().contains(column)) {
        ShowMessageBox(QStringLiteral("请选择你需要查询的条件！"), QString(), ui::MbOk);
        return false;
    }
    const QString value = valueEdit->text().trimmed();
    if (value.isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入你需要查询条件的值！"), QString(), ui::MbOk);
        return false;
    }
    // The column passed the list check above, so the statement cannot raise std::invalid_argument
    // here.
    LogAndOpen(form.OperatorName, *form.pQuery, customerSearchStatement(scope, column, value));
    FillGridFromDataSet(*form.pQuery, grid);
    return true;
}

void copySearchRow(const ui::StringGrid *grid, QLineEdit *customer, QLineEdit *holder,
                   QLineEdit *meter, QLineEdit *phone, QLineEdit *address)
{
    const int row = pickedRow(grid);
    // Without a picked row the boxes keep their text; a caller that wants them empty clears them
    // first.
    if (row < 0)
        return;
    customer->setText(grid->cell(1, row));
    holder->setText(grid->cell(2, row));
    meter->setText(grid->cell(5, row));
    phone->setText(grid->cell(4, row));
    address->setText(grid->cell(6, row));
}

} // namespace workorder
