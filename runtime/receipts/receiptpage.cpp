/*
 * Builds receipts as data first and paints them afterwards. billReceipt() pairs items with their
 * texts, composePages() gives them places in inches from the layout, and printReceipts() or
 * DirectReceipts paints the finished pages. Both printing routes share paintPages(), and both
 * check for a saved layout and a readable background before any painting. Text is measured and
 * drawn in the same font, which the search for a free stamp place relies on. After a successful
 * print the pages also go to a responder object, if the application has one.
 */
#include "runtime/receipts/receiptpage.h"

#include "runtime/receipts/amountwords.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <span>

namespace receipts {

namespace {

// The order in which the counter receipt draws its items; the other printers draw
// the items they print in the same order, the reprint with 时间跨度 before the digit
// boxes.
const char *const kCaptionOrder[] = {
    "Lab_Yhbh", "Lab_Sbbh", "Lab_Yhxm", "Lab_Sszb", "Lab_Bzxh", "Lab_Sqss",
    "Lab_Bqss", "Lab_Cbsl", "Lab_Tbsl", "Lab_Sfdj", "Lab_Cbsf", "Lab_Capacityfee",
    "Lab_Szyf", "Lab_Zxxl", "Lab_Sqqf", "Lab_Znj", "Lab_Bqje", "Lab_Kcyc",
    "Lab_Kpje", "Lab_Ycye", "Lab_Ljqf", "Lab_Cbr", "Lab_Bxdh", "Lab_Sfr",
    "Lab_W", "Lab_Q", "Lab_B", "Lab_S", "Lab_Y", "Lab_J",
    "Lab_F", "Lab_Kprq", "Lab_Sjkd", "Lab_Tbsm", "Lab_Ycsm",
};
// Leaves out Lab_Tbsm and Lab_Ycsm, which the item table does not give to the reprint. An item
// added to the table must also be entered in these order lists, or billReceipt() never prints it.
const char *const kReprintCaptionOrder[] = {
    "Lab_Yhbh", "Lab_Sbbh", "Lab_Yhxm", "Lab_Sszb", "Lab_Bzxh", "Lab_Sqss",
    "Lab_Bqss", "Lab_Cbsl", "Lab_Tbsl", "Lab_Sfdj", "Lab_Cbsf", "Lab_Capacityfee",
    "Lab_Szyf", "Lab_Zxxl", "Lab_Sqqf", "Lab_Znj", "Lab_Bqje", "Lab_Kcyc",
    "Lab_Kpje", "Lab_Ycye", "Lab_Ljqf", "Lab_Cbr", "Lab_Bxdh", "Lab_Sfr",
    "Lab_Sjkd", "Lab_W", "Lab_Q", "Lab_B", "Lab_S", "Lab_Y",
    "Lab_J", "Lab_F", "Lab_Kprq",
};
const char *const kDataOrder[] = {
    "Dt_Yhbh", "Dt_Sbbh", "Dt_Yhxm", "Dt_Sszb", "Dt_Bzxh", "Dt_Sqss", "Dt_Bqss",
    "Dt_Cbsl", "Dt_Tbsl", "Dt_Sfdj", "Dt_Cbsf", "Dt_Capacityfee", "Dt_Szyf", "Dt_Zxxl",
    "Dt_Sqqf", "Dt_Znj", "Dt_Bqje", "Dt_Kcyc", "Dt_Kpje", "Dt_Ycye", "Dt_Ljqf",
    "Dt_Cbr", "Dt_Bxdh", "Dt_Sfr", "Dt_Sjkd", "Dt_Tbsm", "Dt_W", "Dt_Q",
    "Dt_B", "Dt_S", "Dt_Y", "Dt_J", "Dt_F", "Dt_Kprq",
};

// Receipts are printed in this font whatever the printer's default.
const QString kFontFamily = QStringLiteral("WenQuanYi Micro Hei");
constexpr int kFontPoints = 10;
// The resolution at which a text's extent is measured, about a printer's.
constexpr int kMeasuringDpi = 1200;
// The room the reprint's stamp keeps from every item.
constexpr double kStampGapInches = 0.05;

// The one source of the font for both textArea() and paintPages(); a different font in either
// would make the measured areas wrong.
QFont receiptFont()
{
    QFont font(kFontFamily);
    font.setPointSize(kFontPoints);
    return font;
}

// Gives the text of a data item that has no bill column. Whatever is not named here falls through
// to "0", so a new computed item needs its own branch.
QString computedText(const QString &item, const AmountInWords &words, const QString &cashier,
                     const QString &date)
{
    if (item == u"Dt_Sfr")
        return cashier;
    if (item == u"Dt_Kprq")
        return date;
    if (item == u"Dt_W")
        return words.wan;
    if (item == u"Dt_Q")
        return words.qian;
    if (item == u"Dt_B")
        return words.bai;
    if (item == u"Dt_S")
        return words.shi;
    if (item == u"Dt_Y")
        return words.yuan;
    return QStringLiteral("0"); // 角 and 分
}

void paintPages(QPrinter &printer, QPainter &painter, const QList<ReceiptPage> &pages,
                const QImage &background)
{
    // Places are in inches, so multiplying by the resolution gives device dots: 0.5 inches at 1200
    // dots per inch is dot 600.
    const double dpi = printer.resolution();
    const QFont font = receiptFont();
    painter.setFont(font);
    // drawText() takes the baseline at a point, so the ascent is added below to make the place the
    // top of the text.
    const double ascent = QFontMetricsF(font, &printer).ascent();
    const auto device = [dpi](QPointF inches) { return inches * dpi; };
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // The printer starts on its first page, so a new page is needed only between pages; three
        // pages take two calls.
        if (i > 0)
            printer.newPage();
        const ReceiptPage &page = pages.at(i);
        // Drawn before the texts, or it would cover them. The picture is stretched to the paper
        // rectangle, and without a paper size it is skipped.
        if (page.drawsBackground && !page.background.isEmpty()) {
            painter.drawImage(QRectF(device(page.background.topLeft()),
                                     device(page.background.bottomRight())),
                              background);
        }
        for (const PlacedText &text : page.texts) {
            // The computed y is the text's top.
            painter.drawText(device(text.at) + QPointF(0, ascent), text.text);
        }
    }
}

void handToResponder(const QList<ReceiptPage> &pages)
{
    QCoreApplication *app = QCoreApplication::instance();
    QObject *responder = app ? app->property("dialogResponder").value<QObject *>() : nullptr;
    // The method is looked up by its exact signature first, so a responder without it is passed
    // over. The direct connection makes the call finish before this function returns.
    if (responder
        && responder->metaObject()->indexOfMethod("receiptPages(QVariant)") >= 0) {
        QMetaObject::invokeMethod(responder, "receiptPages", Qt::DirectConnection,
                                  Q_ARG(QVariant, pagesToVariant(pages)));
    }
}

// Reads the background picture into image; the reason when it cannot.
QString readBackground(QImage &image)
{
    QImageReader reader(backgroundPath());
    // The picture's format is taken from its bytes, so a file whose content does not match its
    // .png ending can still be read.
    reader.setDecideFormatFromContent(true);
    image = reader.read();
    if (image.isNull()) {
        return QStringLiteral("无法读取票据背景图片 %1：%2")
            .arg(backgroundPath(), reader.errorString());
    }
    return {};
}

// Where the stamp of a page stands: at its usual place when that covers no item,
// otherwise at the first place, top to bottom and left to right, beside or below an
// item, where it covers none and stays on the paper (when its size is known); below
// every item when there is no such place.
QPointF stampPlace(const QString &stamp, const QList<PlacedText> &texts, const QRectF &paper)
{
    // Every item yields a blocked area, widened by the gap, and two candidate coordinates: its
    // right edge and its bottom edge. An item from 1.0 to 1.8 inches across blocks 0.95 to 1.85
    // and offers 1.85 as a left edge.
    QList<QRectF> taken;
    QList<double> lefts{kStampInches};
    QList<double> tops{kStampInches};
    double lowest = kStampInches;
    for (const PlacedText &text : texts) {
        const QRectF area = textArea(text).adjusted(-kStampGapInches, -kStampGapInches,
                                                    kStampGapInches, kStampGapInches);
        taken << area;
        lefts << std::max(0.0, area.right());
        // An item above the page's top edge can have a negative bottom; clamping to 0 keeps the
        // candidate on the paper.
        tops << std::max(0.0, area.bottom());
        lowest = std::max(lowest, area.bottom());
    }
    // Only the size is wanted here, so the item name and the place are left blank.
    const QSizeF size = textArea({QString(), stamp, QPointF()}).size();
    const auto free = [&](const QPointF &at) {
        const QRectF area(at, size);
        // Without a paper size any place counts as on the paper. Areas that merely touch do not
        // intersect, which is why a candidate lying exactly on the edge of a blocked area can be
        // free.
        return (paper.isEmpty() || paper.contains(area))
            && std::none_of(taken.cbegin(), taken.cend(),
                            [&area](const QRectF &item) { return item.intersects(area); });
    };
    const QPointF usual(kStampInches, kStampInches);
    if (free(usual))
        return usual;
    // Sorting makes the first free pair the topmost one, and the leftmost at that height. Every
    // top is combined with every left, so a place may lie beside one item and below another.
    std::sort(lefts.begin(), lefts.end());
    std::sort(tops.begin(), tops.end());
    for (double top : tops) {
        for (double left : lefts) {
            if (free(QPointF(left, top)))
                return QPointF(left, top);
        }
    }
    // No candidate was free. This place is clear of the items but may run past the bottom of the
    // paper.
    return QPointF(kStampInches, lowest);
}

} // namespace

QRectF textArea(const PlacedText &text)
{
    // Measured on a device of a printer's resolution: a screen's hinting would differ.
    static const QImage device = [] {
        // One pixel is enough, since nothing is drawn on it; it exists to carry the resolution.
        // Image resolution is set per metre: 1200 / 0.0254 rounds to 47244.
        QImage image(1, 1, QImage::Format_Mono);
        const int dotsPerMetre = qRound(kMeasuringDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    const QFontMetricsF metrics(receiptFont(), &device);
    // The metrics are in dots of the measuring device, so dividing by its resolution gives inches:
    // a text 600 dots wide measures 0.5. The height is that of a line of the font, whatever
    // characters the text holds.
    return QRectF(text.at, QSizeF(metrics.horizontalAdvance(text.text), metrics.height())
                               / kMeasuringDpi);
}

// Returns the first text of that item, or null when the page has none, as for an item whose x
// falls below 0. The pointer leads into texts and does not survive a change to that list.
const PlacedText *ReceiptPage::find(const QString &item) const
{
    for (const PlacedText &text : texts) {
        if (text.item == item)
            return &text;
    }
    return nullptr;
}

// Collects what one printer prints for one bill, captions first and then data, without places. The
// cell function is asked by column heading, so the bill may come from any source that can answer
// that way.
ReceiptContent billReceipt(Printer printer, const std::function<QString(const QString &)> &cell,
                           const QString &cashier, const QString &date)
{
    ReceiptContent content;
    const auto printedBy = [printer](const LayoutItem *item) {
        // A name missing from the item table gives null and is skipped. Otherwise the printer's
        // bit decides: Reprint is 4, and 3 & 4 is 0, so an item marked for counter and prepaid
        // stays off the reprint.
        return item && (item->printers & printer);
    };
    const auto captions = printer == Reprint ? std::span<const char *const>(kReprintCaptionOrder)
                                             : std::span<const char *const>(kCaptionOrder);
    for (const char *name : captions) {
        const LayoutItem *item = findItem(QString::fromLatin1(name));
        if (printedBy(item))
            content.items.append({item->name, item->printed});
    }
    // An amount of more than five digits would lose its leading ones here without notice, so the
    // caller has to check it with fitsDigitBoxes() beforehand, as listedReceipts() does.
    const AmountInWords words = amountInWords(cell(QStringLiteral("开票金额")));
    for (const char *name : kDataOrder) {
        const LayoutItem *item = findItem(QString::fromLatin1(name));
        if (!printedBy(item))
            continue;
        // An empty printed text means a computed item; otherwise it is the heading of the bill
        // column to read.
        content.items.append({item->name, item->printed.isEmpty()
                                              ? computedText(item->name, words, cashier, date)
                                              : cell(item->printed)});
    }
    return content;
}

// Makes one page per receipt, in the same order. Nothing is painted or read from disk here, so the
// pages can be inspected or passed on before printing.
QList<ReceiptPage> composePages(const Layout &layout, const QList<ReceiptContent> &receipts,
                                bool withBackground)
{
    QList<ReceiptPage> pages;
    for (const ReceiptContent &receipt : receipts) {
        ReceiptPage page;
        page.drawsBackground = withBackground;
        if (withBackground)
            page.background = layout.paperInches();
        for (const auto &[item, text] : receipt.items) {
            // Items the layout puts left of the paper's edge are dropped here, so they also take
            // no room from the stamp.
            if (const std::optional<QPointF> at = layout.place(item))
                page.texts.append({item, text, *at});
        }
        // The stamp is drawn first, where it covers no item.
        if (!receipt.stamp.isEmpty()) {
            // The place is worked out from the texts already on the page, before the stamp joins
            // them; otherwise it would have to avoid itself. The paper size limits it even when no
            // background is drawn.
            page.texts.prepend({QString::fromLatin1(kStampItem), receipt.stamp,
                                stampPlace(receipt.stamp, page.texts, layout.paperInches())});
        }
        pages.append(page);
    }
    return pages;
}

QString printProblem(bool withBackground)
{
    // Without a layout every item would stand in the paper's corner, one on another.
    if (!layoutSaved())
        return noLayoutMessage();
    QImage background;
    // The picture is read only to learn whether it can be; painting reads it again, so a later
    // failure is still possible and is reported then.
    return withBackground ? readBackground(background) : QString();
}

// What stands in the way of painting pages, or empty; background is read when needed.
static QString pagesProblem(const QList<ReceiptPage> &pages, QImage &background)
{
    if (!layoutSaved())
        return noLayoutMessage();
    // One page that draws the background is enough to need the picture, which is read once and
    // shared by all pages.
    const bool needsBackground = std::any_of(pages.cbegin(), pages.cend(), [](const auto &page) {
        return page.drawsBackground;
    });
    return needsBackground ? readBackground(background) : QString();
}

PrintOutcome printReceipts(const QString &title, ui::PrintMode mode,
                           const QList<ReceiptPage> &pages)
{
    // Direct printing goes through the two steps of DirectReceipts. If rendering fails, nothing is
    // submitted and problem() holds the reason from that step.
    if (mode == ui::PrintMode::Direct) {
        DirectReceipts receipts(title, pages);
        const bool printed = receipts.render() && receipts.submit();
        return {printed, receipts.problem()};
    }
    QImage background;
    if (const QString problem = pagesProblem(pages, background); !problem.isEmpty())
        return {false, problem};
    const bool printed = ui::print(title, mode, [&](QPrinter &printer, QPainter &painter) {
        paintPages(printer, painter, pages, background);
    });
    if (printed)
        handToResponder(pages);
    // When ui::print() returns false the problem text stays empty, so a caller must judge success
    // by the flag and not by the missing message.
    return {printed, {}};
}

DirectReceipts::DirectReceipts(const QString &title, const QList<ReceiptPage> &pages)
    : m_pages(pages), m_job(title)
{
}

// First of two steps: paints the pages into the job without submitting it. This lets a caller do
// work between a successful rendering and submit(), and stop before submitting if that work fails.
bool DirectReceipts::render()
{
    QImage background;
    // Checked before the job is started, so a missing layout or unreadable picture leaves the job
    // untouched.
    m_problem = pagesProblem(m_pages, background);
    if (!m_problem.isEmpty())
        return false;
    const bool rendered = m_job.render([&](QPrinter &printer, QPainter &painter) {
        paintPages(printer, painter, m_pages, background);
    });
    m_problem = m_job.problem();
    return rendered;
}

// Second step, to be called after render() has returned true. The responder gets the pages only
// once the job has been accepted, and m_problem is replaced by the job's own report.
bool DirectReceipts::submit()
{
    const bool accepted = m_job.submit();
    m_problem = m_job.problem();
    if (accepted)
        handToResponder(m_pages);
    return accepted;
}

// Packs pages into plain lists and maps, so that a receiver can read them without knowing
// ReceiptPage. The key names are shared with pagesFromVariant() and must be changed in both; x and
// y are in inches.
QVariant pagesToVariant(const QList<ReceiptPage> &pages)
{
    QVariantList list;
    for (const ReceiptPage &page : pages) {
        QVariantList texts;
        for (const PlacedText &text : page.texts) {
            texts.append(QVariantMap{{QStringLiteral("item"), text.item},
                                     {QStringLiteral("text"), text.text},
                                     {QStringLiteral("x"), text.at.x()},
                                     {QStringLiteral("y"), text.at.y()}});
        }
        list.append(QVariantMap{{QStringLiteral("drawsBackground"), page.drawsBackground},
                                {QStringLiteral("background"), page.background},
                                {QStringLiteral("texts"), texts}});
    }
    return list;
}

QList<ReceiptPage> pagesFromVariant(const QVariant &pages)
{
    // The reverse of pagesToVariant(). It reports no errors: a value that is not a list gives no
    // pages, and a missing key gives false, an empty rectangle, an empty text or 0.
    QList<ReceiptPage> result;
    for (const QVariant &pageValue : pages.toList()) {
        const QVariantMap map = pageValue.toMap();
        ReceiptPage page;
        page.drawsBackground = map.value(QStringLiteral("drawsBackground")).toBool();
        page.background = map.value(QStringLiteral("background")).toRectF();
        for (const QVariant &textValue : map.value(QStringLiteral("texts")).toList()) {
            const QVariantMap text = textValue.toMap();
            page.texts.append({text.value(QStringLiteral("item")).toString(),
                               text.value(QStringLiteral("text")).toString(),
                               QPointF(text.value(QStringLiteral("x")).toDouble(),
                                       text.value(QStringLiteral("y")).toDouble())});
        }
        result.append(page);
    }
    return result;
}

} // namespace receipts
