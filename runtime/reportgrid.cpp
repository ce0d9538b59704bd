#include "runtime/reportgrid.h"

#include "runtime/U_subsoft.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <stdexcept>

namespace {

bool blank(const ui::StringGrid *grid, int column, int row)
{
    return grid->cell(column, row).trimmed().isEmpty();
}

} // namespace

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
    const int row = grid->rowCount();
    grid->setRowCount(row + 1);
    grid->clearRow(row);
    for (const auto &[column, text] : cells)
        grid->setCell(column, row, text);
}

void exportGridThroughDialog(ui::StringGrid *grid, const QString &filter)
{
    const QString name = ui::saveFileName(QStringLiteral("Save file"), QString(), filter);
    if (name.isEmpty())
        return;
    ExportGridToText(grid, name);
}
