#pragma once

#include <QColor>
#include <QTableWidget>

namespace ui {

// The system's string grid on QTableWidget: Qt's own headers are hidden and row 0
// and column 0 are real cells drawn as fixed, so Cells[col,row], RowCount and
// ColCount keep their meaning. Column 0 is the 7-pixel marker column.
//
// The fixed cells take their colours from the skin (qproperty-fixedColor and
// qproperty-fixedTextColor of ui--StringGrid), so that their text stays readable on
// a dark skin as on a light one.
class StringGrid : public QTableWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor fixedColor READ fixedColor WRITE setFixedColor)
    Q_PROPERTY(QColor fixedTextColor READ fixedTextColor WRITE setFixedTextColor)

public:
    explicit StringGrid(QWidget *parent = nullptr);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString &text);
    int colCount() const { return columnCount(); }
    void setColCount(int count);
    void setRowCount(int count);
    void clearRow(int row);

    // Rows 1.. can be dragged to another data row; rowMoved is emitted after the move.
    void setRowMoving(bool on) { m_rowMoving = on; }
    bool rowMoving() const { return m_rowMoving; }
    void moveRow(int from, int to);

    QColor fixedColor() const { return m_fixedColor; }
    void setFixedColor(const QColor &color);
    QColor fixedTextColor() const { return m_fixedTextColor; }
    void setFixedTextColor(const QColor &color);

signals:
    void rowMoved(int from, int to);
    void mouseReleased();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void styleFixedCells();
    void paintFixedCell(QTableWidgetItem *item) const;
    void repaintFixedCells();

    QColor m_fixedColor{0xE4, 0xE4, 0xE4};
    QColor m_fixedTextColor{Qt::black};
    bool m_rowMoving = false;
    int m_dragRow = -1;
};

} // namespace ui
