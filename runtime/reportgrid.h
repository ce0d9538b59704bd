#pragma once

// What the statistics and posting screens do with a filled list: count and add up a
// column exactly, append the total row, and export the list through the save dialog.

#include "platform/db/decimal.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

class QBoxLayout;
class QWidget;

namespace ui {
class StringGrid;
}

// Shows grid empty before its first query: the header row with these captions and one
// blank data row.
void layOutEmpty(ui::StringGrid *grid, const QStringList &headers);
// A group box captioned caption holding a new grid named gridName, added to layout
// with a stretch of 1 (lists share the space the screen gives them).
ui::StringGrid *addListBox(QWidget *parent, QBoxLayout *layout, const QString &caption,
                           const char *gridName);

// The data rows (1 to the last) whose cell in keyColumn is not blank.
int countFilledRows(const ui::StringGrid *grid, int keyColumn);

// The exact sum of column over the data rows whose cell in keyColumn is not blank
// (keyColumn < 0: the column's own cell). Each cell taken is trimmed and read as a
// decimal number; a cell that is none (an empty amount beside a filled key, "12x")
// raises std::invalid_argument naming it, and nothing is summed.
db::Decimal columnTotal(const ui::StringGrid *grid, int column, int keyColumn = -1);

// Grows the grid by one row and gives it only the cells named (column, text).
void appendTotalRow(ui::StringGrid *grid,
                    std::initializer_list<std::pair<int, QString>> cells);

// The export buttons: asks for a file name in the save dialog (exportDialogCaption(),
// exportFileFilter()); on OK writes the grid to that name with ".txt" appended and says
// so. A cancelled dialog exports nothing.
void exportGridThroughDialog(ui::StringGrid *grid);
