#pragma once

// The receipt pages every receipt printer draws: one page per bill, the background
// picture when asked for, then the texts of the layout items, each placed by the
// layout's placing rule.
//
// A printer first composes the pages (composePages), which is where every position is
// decided, and then prints them (printReceipts). The composed pages are the page
// model: tests read it instead of parsing a PDF. When the application carries a
// dialog responder with an invokable receiptPages(QVariant), every job that printed
// hands it pagesToVariant() of its pages.

#include "runtime/receipts/layout.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/printjob.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

namespace receipts {

// The item name of the reprint's stamp, which is no layout item.
inline constexpr char kStampItem[] = "Stamp";
// Where the stamp stands, inches from the paper's top-left corner, unless an item of the
// page is there: then it moves to where it covers no item.
inline constexpr double kStampInches = 0.2;

struct PlacedText
{
    QString item;
    QString text;
    QPointF at; // inches from the paper's top-left corner to the text's top-left
    bool operator==(const PlacedText &) const = default;
};

// The area a placed text covers on paper, in inches, in the receipts' font.
QRectF textArea(const PlacedText &text);

struct ReceiptPage
{
    bool drawsBackground = false;
    QRectF background; // inches; may be empty (no paper size stored)
    QList<PlacedText> texts;

    // The text drawn at item, or nullptr when the item is not on the page.
    const PlacedText *find(const QString &item) const;
};

// What one receipt says: its items with their texts in drawing order, and a stamp
// (drawn after the background, before the items) when not empty.
struct ReceiptContent
{
    QString stamp;
    QList<std::pair<QString, QString>> items;
};

// The items printer prints for one bill, captions first, in its drawing order.
// cell(column) gives the bill's cell of a column (开票金额, 用户编号, …) as the list
// shows it; cashier goes to 收费人 and date to 开票日期.
ReceiptContent billReceipt(Printer printer, const std::function<QString(const QString &)> &cell,
                           const QString &cashier, const QString &date);

// One page per receipt, in order, with every item placed by the layout; an item the
// rule does not print is left off its page.
QList<ReceiptPage> composePages(const Layout &layout, const QList<ReceiptContent> &receipts,
                                bool withBackground);

struct PrintOutcome
{
    bool printed = false;
    // Why nothing was printed when it is known beyond a cancel or a printer failure
    // (no layout saved, the background picture cannot be read); empty otherwise.
    QString problem;
};

// Why a job with or without the background picture cannot print: no layout was saved,
// or the picture at backgroundPath() cannot be read. Empty when nothing stands in the
// way but the printer itself.
QString printProblem(bool withBackground);

// Prints the pages as one job through ui::print. Nothing is printed while no layout
// was saved, nor when a page draws its background and the picture at
// backgroundPath() cannot be read.
PrintOutcome printReceipts(const QString &title, ui::PrintMode mode,
                           const QList<ReceiptPage> &pages);

// Receipts for the system's default printer in two steps, so that what depends on
// their printing can be settled in between: render() paints the job, submit() hands it
// to the printer's queue, which takes it or refuses it at once (no person decides).
class DirectReceipts
{
public:
    DirectReceipts(const QString &title, const QList<ReceiptPage> &pages);
    // False when nothing could be painted (no layout saved, the background picture
    // unreadable, no file for the job); problem() says why when it is known.
    bool render();
    // True when the queue took the job (a paused queue holds it); otherwise problem()
    // says why and refused() whether the scheduler refused to make the job at all, so
    // that nothing can have been printed.
    bool submit();
    QString problem() const { return m_problem; }
    bool refused() const { return m_job.refused(); }

private:
    QList<ReceiptPage> m_pages;
    ui::DirectPrintJob m_job;
    QString m_problem;
};

// The page model across the test seam (plain maps and lists, which every copy of this
// code in a process reads alike).
QVariant pagesToVariant(const QList<ReceiptPage> &pages);
QList<ReceiptPage> pagesFromVariant(const QVariant &pages);

} // namespace receipts
