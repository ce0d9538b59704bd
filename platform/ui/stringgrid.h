#pragma once

#include <QColor>
#include <QTableView>

#include <functional>

namespace ui {

class StringGridModel;

// The system's string grid: a table view over a model that holds the texts of all
// cells, row 0 and column 0 included. Qt's own headers are hidden and row 0 and
// column 0 are real cells drawn as fixed, so Cells[col,row], RowCount and ColCount
// keep their meaning. Column 0 is the 7-pixel marker column. The view asks only for
// the cells it paints, so a list of 100 000 rows costs its texts and little more.
//
// The fixed cells take their colours from the skin (qproperty-fixedColor and
// qproperty-fixedTextColor of ui--StringGrid), so that their text stays readable on
// a dark skin as on a light one.
class StringGrid : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(QColor fixedColor READ fixedColor WRITE setFixedColor)
    Q_PROPERTY(QColor fixedTextColor READ fixedTextColor WRITE setFixedTextColor)

public:
    explicit StringGrid(QWidget *parent = nullptr);

    QString cell(int col, int row) const;
    // Outside the grid nothing happens.
    void setCell(int col, int row, const QString &text);
    int rowCount() const;
    int columnCount() const;
    int colCount() const { return columnCount(); }
    // At least one row and one column stay; cells that remain keep their text.
    void setColCount(int count);
    void setRowCount(int count);
    void clearRow(int row);
    // Writes count whole rows from firstRow on in one go: fill receives each row's
    // number and its texts (columnCount() of them, column 0 first) to overwrite. The
    // view repaints once, not once per cell.
    void fillRows(int firstRow, int count, const std::function<void(int row, QString *texts)> &fill);

    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int col);

    // Rows 1.. can be dragged to another data row; rowMoved is emitted after the move.
    void setRowMoving(bool on) { m_rowMoving = on; }
    bool rowMoving() const { return m_rowMoving; }
    void moveRow(int from, int to);

    QColor fixedColor() const { return m_fixedColor; }
    void setFixedColor(const QColor &color);
    QColor fixedTextColor() const { return m_fixedTextColor; }
    void setFixedTextColor(const QColor &color);

signals:
    void cellClicked(int row, int col);
    void cellDoubleClicked(int row, int col);
    void currentCellChanged(int row, int col, int previousRow, int previousCol);
    // A text that setCell changed.
    void cellChanged(int row, int col);
    void rowMoved(int from, int to);
    void mouseReleased();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    StringGridModel *m_model;
    QColor m_fixedColor{0xE4, 0xE4, 0xE4};
    QColor m_fixedTextColor{Qt::black};
    bool m_rowMoving = false;
    int m_dragRow = -1;
};

} // namespace ui
