#pragma once

// The fixture of the query screens' tests: a module test whose grids are read by
// column and whose search row (column box CmbBox_AA, value Edit_AA, button Bt_AA) is
// filled in and run.

#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTableView>

namespace testsupport {

class QueryModuleTest : public ModuleTest
{
protected:
    QTableView *grid(const char *name) { return control<QTableView>(name); }
    // Column col of every data row; a lone blank row gives an empty list.
    QStringList column(const char *gridName, int col)
    {
        QStringList values;
        for (int row = 1; row < gridRowCount(grid(gridName)); ++row)
            values << cell(grid(gridName), col, row);
        if (values == QStringList{QString()})
            values.clear();
        return values;
    }
    void search(const QString &columnName, const QString &value)
    {
        auto *box = control<QComboBox>("CmbBox_AA");
        box->setCurrentIndex(box->findText(columnName));
        control("Edit_AA")->setText(value);
        click("Bt_AA");
    }
};

} // namespace testsupport
