/*
 * Draws a work-order sheet at absolute positions in inches and fetches the data that goes on it.
 * printSheet wraps the painter it is given in a SheetPage and lets the caller's draw place the
 * items; the page holds only references, so it must not outlive that call. orderRow and
 * titlePrefix both run on the form's shared pQuery, so each copies what it needs into its own
 * result and wipes out whatever result was there before.
 */
#include "runtime/workorder/sheet.h"

#include "runtime/U_subsoft.h"
#include "runtime/moduleform.h"

#include "platform/ui/dialogs.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>

namespace workorder {

namespace {

// The sheet's texts never take the printer's default font, which may lack Chinese.
const QString kSheetFont = QStringLiteral("WenQuanYi Micro Hei");

} // namespace

SheetPage::SheetPage(QPrinter &printer, QPainter &painter) : m_printer(printer), m_painter(painter)
{
}

void SheetPage::PrintTextOrLine(int fontSize, double x, double y, double length,
                                const QString &text)
{
    const double dpi = m_printer.resolution();
    if (text == QLatin1String("NULL")) {
        // Inches times dots per inch give device units: at 300 dpi, x = 1.5 and length = 2 draw
        // from 450 to 1050.
        m_painter.drawLine(QPointF(x * dpi, y * dpi), QPointF((x + length) * dpi, y * dpi));
        return;
    }
    QFont font(kSheetFont);
    font.setPointSize(fontSize);
    m_painter.setFont(font);
    m_painter.drawText(QPointF(x * dpi, y * dpi), text);
}

void SheetPage::field(double x, double y, double lineX, double length, const QString &label,
                      const QString &value, double lineDrop)
{
    PrintTextOrLine(10, x, y, 0, label + value);
    PrintTextOrLine(10, lineX, y + lineDrop, length, QStringLiteral("NULL"));
}

bool printSheet(const QString &previewTitle, const std::function<void(SheetPage &)> &draw)
{
    // The lambda refers to draw, which lives only as long as the call to printSheet, so it must
    // not be kept for later painting.
    const auto paint = [&](QPrinter &printer, QPainter &painter) {
        SheetPage page(printer, painter);
        draw(page);
    };
    return ui::print(previewTitle, ui::PrintMode::Preview, paint);
}

QMap<QString, QString> orderRow(ModuleForm &form, const QString &table,
                                const QString &orderCondition)
{
    LogAndOpen(form.OperatorName, *form.pQuery,
               QStringLiteral("select * from %1 where %2").arg(table, orderCondition));
    QMap<QString, QString> row;
    db::Query &query = *form.pQuery;
    query.first();
    if (query.eof())
        return row;
    for (int k = 0; k < query.fieldCount(); ++k)
        row.insert(query.field(k).fieldName(), query.field(k).asString());
    return row;
}

QString titlePrefix(ModuleForm &form)
{
    LogAndOpen(form.OperatorName, *form.pQuery, QStringLiteral("select * from sysfilename"));
    form.pQuery->first();
    return form.pQuery->eof() ? QString() : form.pQuery->field(0).asString();
}

} // namespace workorder
