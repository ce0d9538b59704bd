#pragma once

// The printed work-order sheet (工作传票) of the installation and faulty-meter orders:
// every item is placed at a fixed position in inches from the paper's corner by one
// drawing primitive, PrintTextOrLine, on a one-page print job.

#include <QMap>
#include <QString>

#include <functional>

class ModuleForm;
class QPainter;
class QPrinter;

namespace workorder {

// The page being drawn: the printer (its resolution turns inches into device units)
// and the painter begun on it.
class SheetPage
{
public:
    SheetPage(QPrinter &printer, QPainter &painter);

    // text exactly "NULL": a straight horizontal line from (x, y) to (x + length, y)
    // with the painter's pen; fontSize is not used. Any other text: printed left-aligned
    // with its baseline at (x, y) in the sheet's CJK font at fontSize points; length is
    // not used. Keeps no state between calls.
    void PrintTextOrLine(int fontSize, double x, double y, double length, const QString &text);

    // A field of a sheet: label and value at (x, y) in 10 points, and its line from
    // (lineX, y + lineDrop), length inches long (the installation sheet draws it 0.05
    // inch lower, the faulty-meter sheet at the text's y).
    void field(double x, double y, double lineX, double length, const QString &label,
               const QString &value, double lineDrop = 0.05);

private:
    QPrinter &m_printer;
    QPainter &m_painter;
};

// Runs the sheet's one-page print job in a preview (from which the operator prints,
// or saves a PDF) titled previewTitle; draw places every item. False when the
// operator cancelled or the printer failed.
bool printSheet(const QString &previewTitle, const std::function<void(SheetPage &)> &draw);

// The whole order row found by orderCondition in table (LogAndOpen), each column as
// its text in the workstation's formats (null: empty); empty when there is no row.
QMap<QString, QString> orderRow(ModuleForm &form, const QString &table,
                                const QString &orderCondition);

// The prefix of a sheet's title: the first column of the first row of sysfilename
// (LogAndOpen); empty when the table has no row.
QString titlePrefix(ModuleForm &form);

} // namespace workorder
