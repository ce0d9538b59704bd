/*
 * Builds the widgets that query screens have in common and carries a search from the typed value
 * to the filled list and its export. A screen lays out its row and grids first, gives the grids
 * their headings, then turns the picked column and typed value into statement text through
 * pickedColumn and the pattern functions. showQuery runs the finished statement and fills the
 * grid. Row 0 of a grid holds headings and column 0 is a marker column, so data starts at row 1,
 * column 1.
 */
#include "runtime/querypage.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace querypage {

void SearchRow::addButtons(std::initializer_list<QPushButton *> buttons)
{
    // The cast is unchecked: it relies on addSearchRow having given the panel a QHBoxLayout.
    auto *layout = static_cast<QHBoxLayout *>(panel->layout());
    for (QPushButton *button : buttons)
        layout->addWidget(button);
    // The stretch keeps the row packed to the left. Buttons added by a second call would land to
    // the right of it, so pass them all at once.
    layout->addStretch();
}

SearchRow addSearchRow(QWidget *parent, const char *panelName, const char *comboName,
                       const char *editName, const QStringList &columns)
{
    SearchRow row;
    row.panel = named(new QWidget(parent), panelName);
    row.column = newPickList(row.panel, comboName, columns);
    row.column->setMinimumWidth(120);
    row.value = newEdit(row.panel, editName);
    auto *layout = new QHBoxLayout(row.panel);
    layout->addWidget(new QLabel(QStringLiteral("查询条件："), row.panel));
    layout->addWidget(row.column);
    layout->addWidget(new QLabel(QStringLiteral("查询值："), row.panel));
    layout->addWidget(row.value);
    return row;
}

FileLayout addFileLayout(QWidget *form, const QStringList &searchColumns,
                         const QString &listCaption)
{
    // The braces follow the member order of FileLayout; the four pointers stay null until they are
    // filled below.
    FileLayout page{addSearchRow(form, "Pan_AA", "CmbBox_AA", "Edit_AA", searchColumns),
                    nullptr, nullptr, nullptr, nullptr};
    page.find = named(new QPushButton(QStringLiteral("查询"), page.search.panel), "Bt_AA");
    page.close = named(new QPushButton(QStringLiteral("关闭"), page.search.panel), "Bt_AB");
    page.search.addButtons({page.find, page.close});
    GridBox list = addGridBox(form, listCaption, "SGrid");
    page.list = list.grid;
    page.details = named(new QTabWidget(form), "PageControl");
    auto *layout = new QVBoxLayout(form);
    layout->addWidget(page.search.panel);
    // The list and the details both have stretch 1 and share the height left over by the search
    // row equally.
    layout->addWidget(list.box, 1);
    layout->addWidget(page.details, 1);
    return page;
}

const QStringList &meterColumns()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QStringList columns = {
        QStringLiteral("水表编号"), QStringLiteral("规格型号"), QStringLiteral("初始示数"),
        QStringLiteral("最大示数"), QStringLiteral("入库人员"), QStringLiteral("初始日期"),
        QStringLiteral("校验日期"), QStringLiteral("水表状态"), QStringLiteral("生产厂家")};
    return columns;
}

const QStringList &accountColumns()
{
    static const QStringList columns = {
        QStringLiteral("水表编号"), QStringLiteral("用户编号"), QStringLiteral("户主姓名"),
        QStringLiteral("用水性质"), QStringLiteral("最小需量"), QStringLiteral("所属总表"),
        QStringLiteral("收费模式"), QStringLiteral("收费方式"), QStringLiteral("抄表状态")};
    return columns;
}

const QStringList &receiptColumns()
{
    static const QStringList columns = {
        QStringLiteral("类型"), QStringLiteral("水表编号"), QStringLiteral("用户编号"),
        QStringLiteral("户主姓名"), QStringLiteral("收费人"), QStringLiteral("收费方式"),
        QStringLiteral("结算方式"), QStringLiteral("收费类型"), QStringLiteral("收款金额"),
        QStringLiteral("票据编号"), QStringLiteral("票据状态"), QStringLiteral("销账人"),
        QStringLiteral("收款时间"), QStringLiteral("收款交接"), QStringLiteral("时间备注")};
    return columns;
}

QString receiptSelectList()
{
    // Works on a copy, so the shared heading list keeps its plain names.
    QStringList columns = receiptColumns();
    // Index 1 is the place of 水表编号 in receiptColumns(); if that list is reordered, this index must
    // move with it.
    columns[1] = QStringLiteral("备注 as 水表编号");
    return columns.join(u',');
}

QComboBox *newPickList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = named(new QComboBox(parent), name);
    box->setEditable(false);
    box->addItems(items);
    // Adding items to an empty combo box selects the first one; -1 undoes that, so pickedColumn()
    // returns an empty text until the operator chooses.
    box->setCurrentIndex(-1);
    return box;
}

GridBox addGridBox(QWidget *parent, const QString &caption, const char *gridName)
{
    GridBox result;
    result.box = new QGroupBox(caption, parent);
    result.grid = named(new ui::StringGrid(result.box), gridName);
    result.grid->verticalHeader()->setDefaultSectionSize(20);
    (new QVBoxLayout(result.box))->addWidget(result.grid);
    return result;
}

ui::StringGrid *addGridPage(QTabWidget *pages, const char *pageName, const QString &caption,
                            const char *gridName)
{
    auto *page = named(new QWidget(pages), pageName);
    auto *grid = named(new ui::StringGrid(page), gridName);
    grid->verticalHeader()->setDefaultSectionSize(20);
    (new QVBoxLayout(page))->addWidget(grid);
    // addTab puts the page into the tab widget's own stack, which then becomes its parent.
    pages->addTab(page, caption);
    return grid;
}

void setHeadings(ui::StringGrid *grid, const QStringList &headings, int markerWidth,
                 int columnWidth, const QList<int> &widths)
{
    // One column more than the headings, for the marker column: nine headings give ten columns.
    grid->setColCount(static_cast<int>(headings.size()) + 1);
    grid->setRowCount(2);
    grid->setColumnWidth(0, markerWidth);
    for (int k = 0; k < headings.size(); ++k) {
        grid->setCell(k + 1, 0, headings[k]);
        // With widths {50, 90} and three headings, columns 1 and 2 become 50 and 90 pixels wide
        // and column 3 falls back to columnWidth.
        grid->setColumnWidth(k + 1, k < widths.size() ? widths[k] : columnWidth);
    }
    grid->clearRow(1);
}

void emptyRows(ui::StringGrid *grid)
{
    // Cutting to two rows drops row 2 and below, but row 1 survives with its old cells and has to
    // be cleared separately.
    grid->setRowCount(2);
    grid->clearRow(1);
}

void showQuery(const QString &operatorName, db::Query &query, const QString &statement,
               ui::StringGrid *grid)
{
    try {
        LogAndOpen(operatorName, query, statement);
    } catch (...) {
        // The rows shown before must not stand under the error as its answer.
        emptyRows(grid);
        // Raised again so that the caller's handler can report it; the grid is not filled in that
        // case.
        throw;
    }
    // Stands outside the try block: only a failure to open the query empties the grid.
    FillGridFromDataSet(query, grid);
}

void exportGrid(ui::StringGrid *grid, const QString &proposedName, bool addXls)
{
    QString name = ui::saveFileName(exportDialogCaption(), proposedName, exportFileFilter());
    // An empty name means the dialog was cancelled.
    if (name.isEmpty())
        return;
    // "list" becomes "list.xls", while "list.txt" stays as typed. A dot inside the name counts
    // too: "list.2" has the suffix "2" and gets nothing appended.
    if (addXls && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".xls");
    ExportGridToText(grid, name);
}

QString pickedColumn(const QComboBox *box, const QStringList &columns)
{
    // With nothing picked the current text is empty, is not found in columns, and so comes back
    // empty; callers test for that before building a statement.
    const QString text = box->currentText().trimmed();
    return columns.contains(text) ? text : QString();
}

QString qualified(const QString &table, const QStringList &columns)
{
    QStringList names;
    for (const QString &column : columns)
        names << table + u'.' + column;
    return names.join(u',');
}

// The server keeps the backslash as LIKE's escape character even under
// NO_BACKSLASH_ESCAPES: a lone one would swallow the next character or the closing "%".
static QString likeLiteral(QString value)
{
    // Takes its argument by value because replace() changes the string in place. A typed a\b
    // becomes a\\b, which LIKE reads as one literal backslash.
    return value.replace(u'\\', QStringLiteral("\\\\"));
}

QString containsPattern(const QString &value)
{
    // The value is escaped first, then the percent signs are added, then the whole pattern is
    // quoted, so the quotes enclose the wildcards as well. Typing 12 finds 12 anywhere in the
    // column.
    return quoted(u'%' + likeLiteral(value) + u'%');
}

QString startsPattern(const QString &value)
{
    // No leading percent sign: typing 12 finds 123 but not 312.
    return quoted(likeLiteral(value) + u'%');
}

std::optional<db::Decimal> typedNumber(const QString &text)
{
    // Blanks around the number are dropped before parsing, so " 12 " counts as 12.
    return db::Decimal::parse(text.trimmed());
}

QString noColumnMessage()
{
    return QStringLiteral("请先选择查询条件！");
}

QString notANumberMessage(const QString &what)
{
    return what + QStringLiteral("必须是数字！");
}

QString missingPlanMessage(const QString &plan)
{
    return QStringLiteral("抄表计划[%1]不存在或它的计划表已被删除！").arg(plan);
}

} // namespace querypage
