#include "platform/ui/stringgrid.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace ui {

StringGrid::StringGrid(QWidget *parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    // The marker column is 7 pixels wide, narrower than a header section may be by default.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setColCount(2);
    setRowCount(2);
    setColumnWidth(0, 7);
}

QString StringGrid::cell(int col, int row) const
{
    const QTableWidgetItem *it = item(row, col);
    return it ? it->text() : QString();
}

void StringGrid::setCell(int col, int row, const QString &text)
{
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return;
    QTableWidgetItem *it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem(text);
        if (row == 0 || col == 0)
            paintFixedCell(it);
        setItem(row, col, it);
    } else {
        it->setText(text);
    }
}

void StringGrid::setColCount(int count)
{
    QTableWidget::setColumnCount(std::max(count, 1));
    styleFixedCells();
}

void StringGrid::setRowCount(int count)
{
    QTableWidget::setRowCount(std::max(count, 1));
    styleFixedCells();
}

void StringGrid::clearRow(int row)
{
    for (int col = 0; col < columnCount(); ++col)
        setCell(col, row, QString());
}

void StringGrid::styleFixedCells()
{
    for (int col = 0; col < columnCount(); ++col) {
        if (!item(0, col))
            setCell(col, 0, QString());
    }
    for (int row = 1; row < rowCount(); ++row) {
        if (!item(row, 0))
            setCell(0, row, QString());
    }
}

void StringGrid::setFixedColor(const QColor &color)
{
    m_fixedColor = color;
    repaintFixedCells();
}

void StringGrid::setFixedTextColor(const QColor &color)
{
    m_fixedTextColor = color;
    repaintFixedCells();
}

void StringGrid::paintFixedCell(QTableWidgetItem *item) const
{
    item->setBackground(m_fixedColor);
    item->setForeground(m_fixedTextColor);
}

void StringGrid::repaintFixedCells()
{
    for (int col = 0; col < columnCount(); ++col) {
        if (QTableWidgetItem *it = item(0, col))
            paintFixedCell(it);
    }
    for (int row = 1; row < rowCount(); ++row) {
        if (QTableWidgetItem *it = item(row, 0))
            paintFixedCell(it);
    }
}

void StringGrid::moveRow(int from, int to)
{
    if (from < 1 || to < 1 || from >= rowCount() || to >= rowCount() || from == to)
        return;
    QList<QTableWidgetItem *> items;
    for (int col = 0; col < columnCount(); ++col)
        items << takeItem(from, col);
    removeRow(from);
    insertRow(to);
    for (int col = 0; col < columnCount(); ++col)
        setItem(to, col, items[col]);
    emit rowMoved(from, to);
}

void StringGrid::mousePressEvent(QMouseEvent *event)
{
    m_dragRow = m_rowMoving ? rowAt(event->position().toPoint().y()) : -1;
    QTableWidget::mousePressEvent(event);
}

void StringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableWidget::mouseReleaseEvent(event);
    if (m_rowMoving && m_dragRow >= 1) {
        const int target = rowAt(event->position().toPoint().y());
        if (target >= 1 && target != m_dragRow)
            moveRow(m_dragRow, target);
    }
    m_dragRow = -1;
    emit mouseReleased();
}

} // namespace ui
