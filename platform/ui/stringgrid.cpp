/*
 * Keeps the texts of a table in one flat array and shows them through a QTableView, with row 0 and
 * column 0 coloured as fixed cells. StringGrid checks cell positions and clamps counts first,
 * because the model indexes its array unchecked. The model changes the array and tells the view
 * through Qt's change signals, while the grid adds signals of its own for edits, clicks and moved
 * rows. Both hold the fixed colours: the grid for its properties, the model for painting. A row
 * drag spans a press and its release, joined by m_dragRow.
 */
#include "platform/ui/stringgrid.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>
#include <vector>

namespace ui {

// The texts of the grid, row by row in one array (an empty text allocates nothing).
class StringGridModel final : public QAbstractTableModel
{
public:
    explicit StringGridModel(QObject *parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The table is flat: a cell used as parent has no rows or columns below it.
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_cols;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return text(index.column(), index.row());
        case Qt::BackgroundRole:
            // An empty QVariant leaves the ordinary cells to the view's own colours.
            return fixed(index) ? QVariant(QBrush(m_fixedColor)) : QVariant();
        case Qt::ForegroundRole:
            return fixed(index) ? QVariant(QBrush(m_fixedTextColor)) : QVariant();
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    const QString &text(int col, int row) const { return m_cells[offset(col, row)]; }

    // True when the text changed.
    bool setText(int col, int row, const QString &text)
    {
        QString &stored = m_cells[offset(col, row)];
        if (stored == text)
            return false;
        stored = text;
        const QModelIndex at = index(row, col);
        emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
        return true;
    }

    void fillRows(int firstRow, int count, const std::function<void(int, QString *)> &fill)
    {
        // fill gets a bare pointer to the row's first text and may write m_cols entries; one more
        // would land in the next row. It must not resize the grid, which could move the array
        // under that pointer.
        for (int row = firstRow; row < firstRow + count; ++row)
            fill(row, &m_cells[offset(0, row)]);
        emit dataChanged(index(firstRow, 0), index(firstRow + count - 1, m_cols - 1),
                         {Qt::DisplayRole, Qt::EditRole});
    }

    void setColumnCount(int cols)
    {
        if (cols == m_cols)
            return;
        if (cols > m_cols)
            beginInsertColumns({}, m_cols, cols - 1);
        else
            beginRemoveColumns({}, cols, m_cols - 1);
        // Another column count shifts the start of every row but the first, so the texts move to a
        // new array: going from 2 to 3 columns, row 1 starts at 3 instead of 2. offset() still has
        // to count with the old m_cols here, which is why m_cols changes only after the loop.
        std::vector<QString> cells(size_t(m_rows) * size_t(cols));
        const int kept = std::min(cols, m_cols);
        for (int row = 0; row < m_rows; ++row) {
            auto from = m_cells.begin() + ptrdiff_t(offset(0, row));
            std::move(from, from + kept, cells.begin() + ptrdiff_t(size_t(row) * size_t(cols)));
        }
        m_cells = std::move(cells);
        m_cols = cols;
        // m_cols is already the new count, so growth is told by kept, the smaller of the two
        // counts.
        if (cols > kept)
            endInsertColumns();
        else
            endRemoveColumns();
    }

    void setRowCount(int rows)
    {
        if (rows == m_rows)
            return;
        if (rows > m_rows) {
            beginInsertRows({}, m_rows, rows - 1);
            // Rows lie one after another, so growing or cutting the array at its end leaves the
            // remaining texts in place.
            m_cells.resize(size_t(rows) * size_t(m_cols));
            m_rows = rows;
            endInsertRows();
        } else {
            beginRemoveRows({}, rows, m_rows - 1);
            m_cells.resize(size_t(rows) * size_t(m_cols));
            m_cells.shrink_to_fit();
            m_rows = rows;
            endRemoveRows();
        }
    }

    // The row at from ends up at to.
    void moveRow(int from, int to)
    {
        // Qt wants the row before which the moved one is inserted, counted before the move. Taking
        // row 2 down to 5 therefore passes 6, while taking row 5 up to 2 passes 2.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        const auto rowStart = [this](int row) { return m_cells.begin() + ptrdiff_t(offset(0, row)); };
        // The rotation shifts the rows between by one: for 2 to 5, rows 3, 4 and 5 become 2, 3 and
        // 4, and the old row 2 ends up at 5.
        if (to > from)
            std::rotate(rowStart(from), rowStart(from + 1), rowStart(to + 1));
        else
            std::rotate(rowStart(to), rowStart(from), rowStart(from + 1));
        endMoveRows();
    }

    void setFixedColours(const QColor &fill, const QColor &text)
    {
        m_fixedColor = fill;
        m_fixedTextColor = text;
        // Repaints just row 0 and column 0. An empty model, as during the grid's construction, has
        // no valid index to report.
        if (m_rows > 0 && m_cols > 0) {
            emit dataChanged(index(0, 0), index(0, m_cols - 1));
            emit dataChanged(index(0, 0), index(m_rows - 1, 0));
        }
    }

private:
    // With 3 columns, column 1 of row 2 is at 2 * 3 + 1 = 7.
    size_t offset(int col, int row) const { return size_t(row) * size_t(m_cols) + size_t(col); }
    static bool fixed(const QModelIndex &index) { return index.row() == 0 || index.column() == 0; }

    int m_rows = 0;
    int m_cols = 0;
    std::vector<QString> m_cells;
    QColor m_fixedColor;
    QColor m_fixedTextColor;
};

StringGrid::StringGrid(QWidget *parent) : QTableView(parent), m_model(new StringGridModel(this))
{
    m_model->setFixedColours(m_fixedColor, m_fixedTextColor);
    setModel(m_model);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    // The marker column is 7 pixels wide, narrower than a header section may be by default.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The model starts with no cells; the columns must exist before the width of column 0 can be
    // set.
    setColCount(2);
    setRowCount(2);
    setColumnWidth(0, 7);

    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { emit cellClicked(index.row(), index.column()); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        emit cellDoubleClicked(index.row(), index.column());
    });
    // setModel creates the selection model, so this connection has to come after it. Without a
    // previous cell, the previous row and column are -1.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                emit currentCellChanged(current.row(), current.column(), previous.row(),
                                        previous.column());
            });
}

QString StringGrid::cell(int col, int row) const
{
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return {};
    return m_model->text(col, row);
}

void StringGrid::setCell(int col, int row, const QString &text)
{
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return;
    // Writing the text a cell already holds is silent. The signal takes the row first, unlike the
    // parameters here.
    if (m_model->setText(col, row, text))
        emit cellChanged(row, col);
}

int StringGrid::rowCount() const
{
    return m_model->rowCount();
}

int StringGrid::columnCount() const
{
    return m_model->columnCount();
}

void StringGrid::setColCount(int count)
{
    // Zero and negative counts become 1, so the last column's index never drops below 0.
    m_model->setColumnCount(std::max(count, 1));
}

void StringGrid::setRowCount(int count)
{
    m_model->setRowCount(std::max(count, 1));
}

void StringGrid::clearRow(int row)
{
    // Goes through setCell, so cellChanged is emitted for each text that was not empty already,
    // and a row outside the grid is ignored.
    for (int col = 0; col < columnCount(); ++col)
        setCell(col, row, QString());
}

void StringGrid::fillRows(int firstRow, int count,
                          const std::function<void(int row, QString *texts)> &fill)
{
    // Cuts the range at the last row: with 10 rows, 5 from row 8 become 2. A start past the end
    // gives a count of zero or less and nothing is filled. cellChanged is not emitted for rows
    // written this way.
    count = std::min(count, rowCount() - firstRow);
    if (firstRow < 0 || count <= 0)
        return;
    m_model->fillRows(firstRow, count, fill);
}

int StringGrid::currentRow() const
{
    // -1 when no cell is current.
    return currentIndex().row();
}

int StringGrid::currentColumn() const
{
    return currentIndex().column();
}

void StringGrid::setCurrentCell(int row, int col)
{
    setCurrentIndex(m_model->index(row, col));
}

void StringGrid::setFixedColor(const QColor &color)
{
    m_fixedColor = color;
    // The model takes both colours together, so the unchanged one is passed along from the grid's
    // copy.
    m_model->setFixedColours(m_fixedColor, m_fixedTextColor);
}

void StringGrid::setFixedTextColor(const QColor &color)
{
    m_fixedTextColor = color;
    m_model->setFixedColours(m_fixedColor, m_fixedTextColor);
}

void StringGrid::moveRow(int from, int to)
{
    // Row 0 is fixed and can be neither moved nor displaced. Equal rows must stop here, since Qt
    // does not accept a move onto itself.
    if (from < 1 || to < 1 || from >= rowCount() || to >= rowCount() || from == to)
        return;
    m_model->moveRow(from, to);
    emit rowMoved(from, to);
}

void StringGrid::mousePressEvent(QMouseEvent *event)
{
    // rowAt gives -1 below the last row, the same value that stands for no drag.
    m_dragRow = m_rowMoving ? rowAt(event->position().toPoint().y()) : -1;
    QTableView::mousePressEvent(event);
}

void StringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first, so cellClicked reports the row's number from before the move.
    QTableView::mouseReleaseEvent(event);
    if (m_rowMoving && m_dragRow >= 1) {
        const int target = rowAt(event->position().toPoint().y());
        if (target >= 1 && target != m_dragRow)
            moveRow(m_dragRow, target);
    }
    // Cleared after every release, so a drag never carries over; mouseReleased follows once the
    // row has moved.
    m_dragRow = -1;
    emit mouseReleased();
}

} // namespace ui
