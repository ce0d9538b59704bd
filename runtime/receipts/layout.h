#pragma once

// The workstation's receipt layout, sjsz/PrtInfo.ini: the paper size, a print offset
// and the place of each of the 69 layout items. The designer writes it; the counter,
// the prepaid batch and the reprint read it each time they print. Every missing or
// unreadable value reads as 0.
//
// The same file holds the counter's next receipt number (receiptnumber.h). Both
// writers take the file's lock and re-read the file before writing, so neither can
// put back an old value of the other's keys.

#include <QList>
#include <QLockFile>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace receipts {

// The receipt printers; an item carries the set of printers that print it.
enum Printer : unsigned { Counter = 1, Prepaid = 2, Reprint = 4 };

struct LayoutItem
{
    QString name;    // its section in the file and its box in the designer
    QString shown;   // the text of its box in the designer
    // A caption item (Lab_): the caption printed. A data item (Dt_): the bill column
    // printed, or empty for the computed items (cashier, digit boxes, 角, 分, date).
    QString printed;
    unsigned printers;

    bool isCaption() const { return name.startsWith(QLatin1String("Lab_")); }
};

// The 69 items in the order the designer writes them: 35 captions, then 34 data items.
const QList<LayoutItem> &layoutItems();
const LayoutItem *findItem(const QString &name);

// The file and the background picture, in the program folder's sjsz/.
QString layoutPath();
QString backgroundPath();

// Keys of the layout file.
inline constexpr char kPaperSection[] = "Prt_Pjgg";
inline constexpr char kOffsetSection[] = "Prt_Py";

// Pixels of the designer (96 per inch, 3.78 per millimetre) to inches, as every
// printer converts them.
double pixelsToInches(int pixels);
double millimetresToInches(int millimetres);

struct Position
{
    int x = 0;
    int y = 0;
    bool operator==(const Position &) const = default;
};

struct Layout
{
    int widthMm = 0;       // Prt_Pjgg W
    int heightMm = 0;      // Prt_Pjgg H
    int panelWidthPx = 0;  // Prt_Pjgg pmW, the designer's panel when W was written
    int panelHeightPx = 0; // Prt_Pjgg pmH
    Position offset;       // Prt_Py X, Y
    QMap<QString, Position> items; // by item name; a missing item stands at (0, 0)

    Position position(const QString &item) const { return items.value(item); }

    // The placing rule: the item's place plus the offset, in inches from the paper's
    // top-left corner; nullopt when the item is not printed (its x is below 0). A
    // negative y is kept: the text lands above the page's top edge.
    std::optional<QPointF> place(const QString &item) const;
    // The background rectangle, (0, 0) to (W mm, H mm) in inches; empty without a size.
    QRectF paperInches() const;
};

// Holds the lock of the layout file while it lives (a lock file beside it). Every
// writer of the file takes it, then reads the file afresh and writes.
class LayoutFileLock
{
public:
    explicit LayoutFileLock(const QString &path = layoutPath(), int timeoutMs = 5000);
    bool isLocked() const { return m_locked; }
    // Why the lock file itself cannot be made or used, naming it; empty when the lock
    // was taken or another holder has it.
    QString lockFileProblem() const;

private:
    QString m_lockPath;
    QLockFile m_lock;
    bool m_locked = false;
};

// Reads the layout; a missing file, section or key reads as 0.
Layout readLayout(const QString &path = layoutPath());

// Whether a layout was ever saved: the file holds the paper size, the offset or an
// item's place, not only the receipt number.
bool layoutSaved(const QString &path = layoutPath());
// What a printer says when no layout was saved.
QString noLayoutMessage();

// What the designer saves. A size left out keeps the stored size; the receipt
// number and every other key of the file stay as they are.
struct LayoutUpdate
{
    std::optional<int> widthMm;  // written with panelWidthPx
    int panelWidthPx = 0;
    std::optional<int> heightMm; // written with panelHeightPx
    int panelHeightPx = 0;
    Position offset;
    QMap<QString, Position> items; // only the 69 layout items are written
};

// Writes the update in one rewrite of the file, under the file's lock and on a fresh
// reading of it. False when the file cannot be locked or written.
bool writeLayout(const LayoutUpdate &update, const QString &path = layoutPath());

} // namespace receipts
