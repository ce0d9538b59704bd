/*
 * Turns chosen rows of a bill list into receipts: it maps the headings to column numbers, then
 * passes each row to billReceipt() through a lookup by heading, setting aside rows whose amount
 * does not fit.
 */
#include "runtime/receipts/listreceipts.h"

#include "runtime/receipts/amountwords.h"

#include "platform/ui/stringgrid.h"

#include <QMap>

namespace receipts {

ListedReceipts listedReceipts(Printer printer, const ui::StringGrid *grid, const QList<int> &rows,
                              const QString &cashier, const QString &date, const QString &stamp)
{
    QMap<QString, int> columns;
    // Column 0 is skipped. If two columns carry the same heading, the later one wins.
    for (int col = 1; col < grid->colCount(); ++col)
        columns.insert(grid->cell(col, 0).trimmed(), col);
    ListedReceipts result;
    for (int row : rows) {
        const auto cell = [&](const QString &column) {
            const int col = columns.value(column, -1);
            return col < 0 ? QString() : grid->cell(col, row);
        };
        // A missing column reads as empty text, so a list without 开票金额 has all its rows refused.
        if (!fitsDigitBoxes(cell(QStringLiteral("开票金额")))) {
            result.refusedMeters << cell(QStringLiteral("水表编号")).trimmed();
            continue;
        }
        ReceiptContent receipt = billReceipt(printer, cell, cashier, date);
        receipt.stamp = stamp;
        result.receipts << receipt;
    }
    return result;
}

QString refusedAmountsMessage(const QStringList &meters)
{
    return QStringLiteral("以下水表的开票金额不是0到99999的整元金额，票据无法容纳，没有打印：%1")
        .arg(meters.join(u'、'));
}

} // namespace receipts
