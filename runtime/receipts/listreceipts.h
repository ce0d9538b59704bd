#pragma once

// Receipts drawn from the rows of a bill list, as the reprint and the prepaid batch
// print them: each row's cells are found by the list's column headings (row 0). A
// row whose 开票金额 the five digit boxes cannot hold is left out and named, so that
// no receipt ever shows an amount that lost its leading digits.

#include "runtime/receipts/receiptpage.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ui {
class StringGrid;
}

namespace receipts {

struct ListedReceipts
{
    QList<ReceiptContent> receipts; // one per printable row, in the order of rows
    QStringList refusedMeters;      // 水表编号 of the rows left out, in order
};

// The receipts printer prints for rows of grid; cashier goes to 收费人, date to 开票日期
// and stamp, when not empty, onto every receipt.
ListedReceipts listedReceipts(Printer printer, const ui::StringGrid *grid, const QList<int> &rows,
                              const QString &cashier, const QString &date,
                              const QString &stamp = {});

// The message that names the bills left out.
QString refusedAmountsMessage(const QStringList &meters);

} // namespace receipts
