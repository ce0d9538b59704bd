/*
 * Moves query results into string grids and grid contents into text files, and wraps the message
 * boxes and a few small look-ups. A full fill has a fixed order: the grid gets its columns and
 * rows, writeRows copies the records, and fitColumns then measures the finished cells. Both fill
 * functions read through the query's own cursor and put it back on the first record. Message boxes
 * call progress::beforeMessage before they open.
 */
#include "runtime/U_subsoft.h"

#include "runtime/clock.h"
#include "runtime/progress.h"

#include "platform/os/programfolder.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QFontMetrics>
#include <QMenu>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace {

// Filled columns are at least as wide as designed and, up to a limit, as wide as their
// header and the text of their first rows: receipt numbers, group names, telephones
// and addresses are not cut.
constexpr int kDesignedWidth = 70;
constexpr int kWidestColumn = 360;
constexpr int kRowsMeasured = 200;
constexpr int kCellPadding = 12;
// A long list under long work is written in parts of this many rows, each part shown
// in the progress dialog.
constexpr int kRowsPerPart = 20000;

void fitColumns(ui::StringGrid *grid, int fields, int rows)
{
    // Polishing applies the style's font first; otherwise the metrics could belong to another font
    // than the one drawn.
    grid->ensurePolished();
    const QFontMetrics metrics = grid->fontMetrics();
    const int measured = std::min(rows, kRowsMeasured);
    for (int col = 1; col <= fields; ++col) {
        int width = kDesignedWidth;
        // Row 0 is the header, so an empty result is still measured by its captions. A text 100
        // wide gives 112; one 400 wide gives 412, ends the loop and is cut to 360 below.
        for (int row = 0; row <= measured && width < kWidestColumn; ++row)
            width = std::max(width, metrics.horizontalAdvance(grid->cell(col, row)) + kCellPadding);
        grid->setColumnWidth(col, std::min(width, kWidestColumn));
    }
}

void writeRows(db::Query &dataSet, ui::StringGrid *grid, int fields)
{
    // Column 0 takes no field, so at most colCount - 1 fields fit; the callback below writes up to
    // texts[fields].
    fields = std::min(fields, grid->colCount() - 1);
    const int rows = dataSet.recordCount();
    progress::Work *work = progress::Work::current();
    // Without running work all rows go in one part. With it, 45000 rows go in parts of 20000,
    // 20000 and 5000, starting at grid rows 1, 20001 and 40001.
    const int part = work ? kRowsPerPart : std::max(rows, 1);
    for (int first = 0; first < rows; first += part) {
        const int count = std::min(part, rows - first);
        grid->fillRows(first + 1, count, [&](int row, QString *texts) {
            dataSet.moveTo(row - 1);
            for (int k = 0; k < fields; ++k)
                texts[k + 1] = dataSet.field(k).asString();
        });
        if (work)
            work->showRows(first + count, rows);
    }
}

} // namespace

void FillGridFromDataSet(db::Query &dataSet, ui::StringGrid *grid)
{
    dataSet.first();
    const int rows = dataSet.recordCount();
    const int fields = dataSet.fieldCount();
    grid->setColCount(fields + 1);
    grid->setColumnWidth(0, 7);
    for (int k = 0; k < fields; ++k)
        grid->setCell(k + 1, 0, dataSet.field(k).displayLabel());
    if (rows > 0) {
        grid->setRowCount(rows + 1);
        writeRows(dataSet, grid, fields);
    } else {
        grid->setRowCount(2);
        grid->clearRow(1);
    }
    fitColumns(grid, fields, rows);
    dataSet.first();
}

void RefillGrid(db::Query &dataSet, ui::StringGrid *grid, bool withHeader)
{
    const int rows = dataSet.recordCount();
    const int fields = dataSet.fieldCount();
    grid->setColCount(fields + 1);
    grid->setRowCount(rows > 0 ? rows + 1 : 2);
    grid->setColumnWidth(0, 7);
    if (withHeader) {
        for (int k = 0; k < fields; ++k)
            grid->setCell(k + 1, 0, dataSet.field(k).displayLabel());
    }
    // Row 1 may still hold an old record, and writeRows writes nothing for an empty result. Column
    // widths are left alone here.
    for (int k = 1; k <= fields; ++k)
        grid->setCell(k, 1, QString());
    writeRows(dataSet, grid, fields);
    dataSet.first();
}

bool OpenAndFillGrid(const QString &operatorName, db::Query &query, const QString &statement,
                     ui::StringGrid *grid)
{
    progress::ListWork work(grid);
    // When the work does not start, no statement is sent and nothing is filled in, so false does
    // not mean an empty result.
    if (!work.started())
        return false;
    try {
        LogAndOpen(operatorName, query, statement);
    } catch (...) {
        // The rows of the search before must not stand under the error as its answer.
        grid->setRowCount(2);
        grid->clearRow(1);
        throw;
    }
    FillGridFromDataSet(query, grid);
    return true;
}

QString exportDialogCaption()
{
    return QStringLiteral("保存文件");
}

QString exportFileFilter()
{
    return QStringLiteral("逗号分隔的文本文件（文件名后加.txt） (*.txt)");
}

void ExportGridToText(ui::StringGrid *grid, const QString &pathWithoutExtension)
{
    QString content;
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int col = 1; col < grid->colCount(); ++col)
            content += grid->cell(col, row) + u',';
        content += QStringLiteral("\r\n");
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file as it
    // was.
    QSaveFile file(pathWithoutExtension + QStringLiteral(".txt"));
    if (!file.open(QIODevice::WriteOnly) || file.write(text::toGbkLossy(content)) < 0
        || !file.commit())
        throw std::runtime_error(
            QStringLiteral("无法写入文件 %1").arg(file.fileName()).toStdString());
    ShowMessageBox(QStringLiteral("信息导出成功！"), QStringLiteral("提示"), ui::MbOk);
}

int ShowMessageBox(const QString &text, const QString &caption, int flags)
{
    progress::beforeMessage();
    return ui::messageBox(text, caption, flags);
}

int ShowTipBox(const QString &text, int flags)
{
    progress::beforeMessage();
    return ui::messageBox(text, QStringLiteral("提示"), flags);
}

QString YearTableName()
{
    return YearTableName(workstation::today());
}

QString YearTableName(const QDate &date)
{
    // The year is padded to four digits, so 2026 gives SF_2026, the form journalPattern in
    // runtime/indexes.cpp matches.
    return QStringLiteral("SF_%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

void PopupBelow(QMenu *menu, QWidget *control)
{
    // The point (0, height) is the control's bottom left corner. popup returns at once, without
    // waiting for a choice.
    menu->popup(control->mapToGlobal(QPoint(0, control->height())));
}
