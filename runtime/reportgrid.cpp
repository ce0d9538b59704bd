/*
 * Lays out, counts, sums and exports string grids in which row 0 holds the captions and column 0
 * is a narrow margin, so data starts at row 1, column 1. Counting and summing share one test that
 * trims the cell first, so a key of spaces counts as empty. Both run to the grid's last row, so
 * they belong before appendTotalRow: a total row with a filled key cell would be counted and added
 * again.
 */
#include "runtime/reportgrid.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

bool blank(const ui::StringGrid *grid, int column, int row)
{
    return grid->cell(column, row).trimmed().isEmpty();
}

} // namespace

void layOutEmpty(ui::StringGrid *grid, const QStringList &headers)
{
    // One column more than the captions, for the margin: three captions give four columns, with
    // the captions in 1 to 3.
    grid->setColCount(headers.size() + 1);
    grid->setRowCount(2);
    grid->setColumnWidth(0, 10);
    for (int col = 1; col <= headers.size(); ++col) {
        grid->setColumnWidth(col, 70);
        grid->setCell(col, 0, headers[col - 1]);
    }
}

ui::StringGrid *addListBox(QWidget *parent, QBoxLayout *layout, const QString &caption,
                           const char *gridName)
{
    auto *box = new QGroupBox(caption, parent);
    auto *grid = named(new ui::StringGrid(box), gridName);
    (new QVBoxLayout(box))->addWidget(grid);
    layout->addWidget(box, 1);
    return grid;
}

int countFilledRows(const ui::StringGrid *grid, int keyColumn)
{
    int count = 0;
    for (int row = 1; row < grid->rowCount(); ++row) {
        if (!blank(grid, keyColumn, row))
            ++count;
    }
    return count;
}

db::Decimal columnTotal(const ui::StringGrid *grid, int column, int keyColumn)
{
    // By default the column is its own key, so its blank cells are skipped before they reach the
    // parser.
    if (keyColumn < 0)
        keyColumn = column;
    db::Decimal total;
    for (int row = 1; row < grid->rowCount(); ++row) {
        if (blank(grid, keyColumn, row))
            continue;
        const QString text = grid->cell(column, row).trimmed();
        const std::optional<db::Decimal> value = db::Decimal::parse(text);
        if (!value)
            throw std::invalid_argument(
                QStringLiteral("“%1”不是有效的数值").arg(text).toStdString());
        total += *value;
    }
    return total;
}

void appendTotalRow(ui::StringGrid *grid,
                    std::initializer_list<std::pair<int, QString>> cells)
{
    // The old row count is the index of the new last row.
    const int row = grid->rowCount();
    grid->setRowCount(row + 1);
    grid->clearRow(row);
    for (const auto &[column, text] : cells)
        grid->setCell(column, row, text);
}

void exportGridThroughDialog(ui::StringGrid *grid)
{
    const QString name = ui::saveFileName(exportDialogCaption(), QString(), exportFileFilter());
    if (name.isEmpty())
        return;
    ExportGridToText(grid, name);
}
