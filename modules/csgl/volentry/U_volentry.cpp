/*
 * Keys in water-meter readings on two grids, one for the customers of a master-meter group and one
 * for the master meters, and submits a group for billing. Both grids share one path: readingKey
 * edits the cell, Enter moves the cursor, the SelectCell handler finds pendingRow set and commits
 * that row, and sendReading runs the batch and copies the returned row into the grid. An Entry per
 * grid holds this state and the texts to put back after a failure. Loading a grid sets the plan
 * its readings go to. The queries share pQuery, so a result must be used before the next one runs.
 */
#include "modules/csgl/volentry/U_volentry.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/readingentry.h"
#include "runtime/billing/registerlimit.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/querypage.h"

#include "platform/db/dberror.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>
#include <utility>

namespace {

// Grid columns of both pages: the reading typed and the volume beside it.
constexpr int kPreviousColumn = 6;
constexpr int kCurrentColumn = 7;
constexpr int kVolumeColumn = 8;

const QColor kReadColour(166, 202, 240);

// Plans whose state is not 完成 (finished); both plan boxes are filled from this one list.
const QString kOpenPlans =
    QStringLiteral("select  计划名称 from j_抄表计划 where 计划状态!='完成'");
const QString kChoosePlanAndGroup = QStringLiteral("请选择抄表计划名称、录入总表名称等信息!");
const QString kAlreadyLocked = QStringLiteral("该总表已经提交出票!");

// Entry k heads grid column k + 1, because column 0 is a narrow margin. 上期示数 is entry 5 in both
// tables, which gives kPreviousColumn = 6, so inserting a header before it in either table shifts
// the shared column constants.
const char16_t *const kCustomerHeaders[] = {
    u"水表编号", u"用户编号", u"用户姓名", u"所属总表", u"本组序号", u"上期示数", u"本期示数",
    u"抄表水量", u"贴补水量", u"最小需量", u"抄表水费", u"容量水费", u"水资源费",
};
const char16_t *const kMasterHeaders[] = {
    u"总表名称", u"总表别名", u"管理人员", u"抄表计划", u"水表编号",
    u"上期示数", u"本期示数", u"抄表水量", u"贴补水量", u"供水总量",
};

// Cells drawn by a handler of the form; when it declines, the grid draws them.
class DrawnCells : public QStyledItemDelegate
{
public:
    using Handler = std::function<bool(QPainter *, const QStyleOptionViewItem &,
                                       const QModelIndex &)>;
    // The grid doubles as parent because a Qt view does not take ownership of its item delegate;
    // the parent deletes it.
    DrawnCells(QObject *parent, Handler handler)
        : QStyledItemDelegate(parent), m_handler(std::move(handler))
    {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (!m_handler(painter, option, index))
            QStyledItemDelegate::paint(painter, option, index);
    }

private:
    Handler m_handler;
};

// N is deduced from the header array, so the column count follows the table: 13 customer headers
// give 14 columns, 10 master headers give 11.
template <std::size_t N>
void setHeaders(ui::StringGrid *grid, const char16_t *const (&headers)[N], int width)
{
    grid->setColCount(int(N) + 1);
    grid->setColumnWidth(0, 10);
    for (std::size_t k = 0; k < N; ++k) {
        grid->setColumnWidth(int(k) + 1, width);
        grid->setCell(int(k) + 1, 0, QString::fromUtf16(headers[k]));
    }
}

void setUpReadingGrid(ui::StringGrid *grid)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
}

// Rows whose reading is in stand out in sky blue from the rows still at 0.
bool drawReadingCell(const ui::StringGrid *grid, QPainter *painter,
                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Row 0 holds the headers and column 0 the margin; declining them leaves them to the standard
    // delegate.
    if (index.row() < 1 || index.column() < 1)
        return false;
    // The reading column of the row decides, not the cell being drawn, so the whole row changes
    // colour together. The comparison is on text: "0" means not yet read.
    const bool read = grid->cell(kCurrentColumn, index.row()).trimmed() != QLatin1String("0");
    QBrush fill = option.palette.base();
    QColor pen = option.palette.color(QPalette::Text);
    // The order of the cases matters: a row with its reading in keeps its colour even where it is
    // selected, and a background set on the cell itself counts only when neither case applies.
    if (read) {
        fill = kReadColour;
    } else if (option.state & QStyle::State_Selected) {
        fill = option.palette.highlight();
        pen = option.palette.color(QPalette::HighlightedText);
    } else if (const QVariant own = index.data(Qt::BackgroundRole); own.isValid()) {
        fill = own.value<QBrush>();
    }
    painter->save();
    // The fill stops one pixel short on each side, so it does not cover the edge of the cell.
    painter->fillRect(option.rect.adjusted(1, 1, -1, -1), fill);
    painter->setPen(pen);
    painter->drawText(option.rect.adjusted(3, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      index.data().toString().trimmed());
    painter->restore();
    return true;
}

// Customer rows: 本期示数, 抄表水量 and the three charges; master rows: 本期示数,
// 抄表水量 and 供水总量.
const QList<int> kCustomerReadingColumns = {kCurrentColumn, kVolumeColumn, 11, 12, 13};
// These columns are what rememberSaved stores and restoreSaved writes back, so a column that a
// reading changes belongs in the list, or a failed commit would leave its old or half-entered text
// in place. Column 10 is 供水总量, header entry 9.
const QList<int> kMasterReadingColumns = {kCurrentColumn, kVolumeColumn, 10};

void clearReading(ui::StringGrid *grid, int row)
{
    // Both cells go blank, so pressing Enter again on the row before typing finds no reading and
    // commits nothing.
    grid->setCell(kCurrentColumn, row, QString());
    grid->setCell(kVolumeColumn, row, QString());
}

// The previous reading as the list shows it, which the plan took from the books.
qint64 previousReading(const QString &text)
{
    // Text such as "12a" fails as a whole instead of yielding 12. The exception passes through
    // commitRow, which puts the row back before letting it go on.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("'%1' 不是有效的整数").arg(text).toUtf8().toStdString());
    return value;
}

// The readings of a grid row, after the roll-over question when the reading went
// down; nullopt when there is nothing to commit. who names the row in the question.
// A reading that is no whole number of digits, or too large for the books, is refused
// as typed: refused is true and nothing is committed.
std::optional<billing::Reading> readingOfRow(ui::StringGrid *grid, int row, const QString &who,
                                             bool &refused)
{
    // Two outcomes return nullopt and refused tells them apart: a refused text makes the caller
    // restore the row, while a blank reading or a declined roll-over leaves the cells as they are
    // on return.
    refused = false;
    const QString previous = grid->cell(kPreviousColumn, row).trimmed();
    const QString current = grid->cell(kCurrentColumn, row).trimmed();
    if (previous.isEmpty() || current.isEmpty())
        return std::nullopt;
    // The text is checked before readingValue converts it, so the conversion sees only text that
    // passed.
    if (const std::optional<QString> problem = billing::readingTextProblem(current)) {
        refused = true;
        showTip(*problem);
        return std::nullopt;
    }
    billing::Reading reading;
    reading.previous = previousReading(previous);
    reading.current = billing::readingValue(current);
    // With 1200 before and 1305 now the volume cell gets 105 at once, and equal readings give 0.
    // With 1200 before and 15 now the operator must confirm that the meter turned over; the volume
    // is then not worked out here, as a plain subtraction would be negative, and rollOver tells
    // the batch instead.
    if (reading.current < reading.previous) {
        // The caller passes who with its opening bracket, as in "用户[" plus the name; the closing
        // bracket is added here.
        if (ShowMessageBox(who + QStringLiteral("]输入的水表示数小于上期水表示数，如果示水表翻转请按[是]"),
                           QStringLiteral("提示"), ui::MbYesNo)
            != ui::IdYes) {
            clearReading(grid, row);
            return std::nullopt;
        }
        reading.rollOver = true;
    } else {
        grid->setCell(kVolumeColumn, row, QString::number(reading.current - reading.previous));
    }
    return reading;
}

} // namespace

TVolentryFrm::TVolentryFrm()
{
    setObjectName(QStringLiteral("VolentryFrm"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    // Both pages must exist before connectHandlers, which uses their buttons, boxes and grids
    // directly.
    createCustomerPage();
    createMasterPage();
    connectHandlers();
}

void TVolentryFrm::createCustomerPage()
{
    EntryPage entry = addEntryPage(PageControl, "Sheet_A", QStringLiteral("用户水量录入"),
                                   QStringLiteral("用户用水数据汇总"), "SGrid_A");
    Sheet_A = entry.page;
    SGrid_A = entry.grid;
    entry.addField(QStringLiteral("计划名称："), CmbBox_AA = newCombo(entry.panel, "CmbBox_AA"));
    entry.addField(QStringLiteral("总表名称："), CmbBox_AB = newCombo(entry.panel, "CmbBox_AB"));
    Bt_AA = named(new QPushButton(QStringLiteral("确定抄表"), entry.panel), "Bt_AA");
    Bt_AB = named(new QPushButton(QStringLiteral("导出列表"), entry.panel), "Bt_AB");
    Bt_AC = named(new QPushButton(QStringLiteral("提交出票"), entry.panel), "Bt_AC");
    Bt_AD = named(new QPushButton(QStringLiteral("关闭"), entry.panel), "Bt_AD");
    entry.addButtons({Bt_AA, Bt_AB, Bt_AC, Bt_AD});
    setUpReadingGrid(SGrid_A);
    // One header row and one blank row, so the grid has a shape before the first group is loaded.
    SGrid_A->setRowCount(2);
    setHeaders(SGrid_A, kCustomerHeaders, 60);
    // The shared key, commit and restore methods reach the grid through this Entry, so it must be
    // filled in before a key can arrive.
    m_customers.grid = SGrid_A;
    m_customers.readingColumns = kCustomerReadingColumns;
}

void TVolentryFrm::createMasterPage()
{
    EntryPage entry = addEntryPage(PageControl, "Sheet_B", QStringLiteral("总表水量录入"),
                                   QStringLiteral("总表用水数据汇总"), "SGrid_B");
    Sheet_B = entry.page;
    SGrid_B = entry.grid;
    CmbBox_BA = named(new QComboBox(entry.panel), "CmbBox_BA");
    entry.addField(QStringLiteral("计划名称："), CmbBox_BA);
    Bt_BA = named(new QPushButton(QStringLiteral("总表录入"), entry.panel), "Bt_BA");
    Bt_BC = named(new QPushButton(QStringLiteral("导出列表"), entry.panel), "Bt_BC");
    Bt_BB = named(new QPushButton(QStringLiteral("关闭"), entry.panel), "Bt_BB");
    entry.addButtons({Bt_BA, Bt_BC, Bt_BB});
    setUpReadingGrid(SGrid_B);
    m_masters.grid = SGrid_B;
    m_masters.readingColumns = kMasterReadingColumns;
}

void TVolentryFrm::connectHandlers()
{
    bind(CmbBox_AA, &QComboBox::currentTextChanged, &TVolentryFrm::CmbBox_AAChange);
    bind(Bt_AA, &QPushButton::clicked, &TVolentryFrm::Bt_AAClick);
    bind(Bt_AB, &QPushButton::clicked, &TVolentryFrm::Bt_ABClick);
    bind(Bt_AC, &QPushButton::clicked, &TVolentryFrm::Bt_ACClick);
    bind(Bt_AD, &QPushButton::clicked, &TVolentryFrm::Bt_ADClick);
    // The master grid gets its headers when its page is shown, not in createMasterPage.
    bindPageShow(this, PageControl, Sheet_B, &TVolentryFrm::Sheet_BShow);
    bind(Bt_BA, &QPushButton::clicked, &TVolentryFrm::Bt_BAClick);
    bind(Bt_BC, &QPushButton::clicked, &TVolentryFrm::Bt_BCClick);
    bind(Bt_BB, &QPushButton::clicked, &TVolentryFrm::Bt_BBClick);
    bind(SGrid_A, &ui::StringGrid::currentCellChanged, &TVolentryFrm::SGrid_ASelectCell);
    bind(SGrid_B, &ui::StringGrid::currentCellChanged, &TVolentryFrm::SGrid_BSelectCell);
    SGrid_A->setItemDelegate(new DrawnCells(SGrid_A, [this](auto *p, auto &o, auto &i) {
        return SGrid_ADrawCell(p, o, i);
    }));
    SGrid_B->setItemDelegate(new DrawnCells(SGrid_B, [this](auto *p, auto &o, auto &i) {
        return SGrid_BDrawCell(p, o, i);
    }));
    for (ui::StringGrid *grid : {SGrid_A, SGrid_B}) {
        // The filter sees a key before the grid does, which lets readingKey take over typing from
        // the grid's own editing.
        grid->installEventFilter(this);
        // A reading changes the colour of its whole row.
        connect(grid, &ui::StringGrid::cellChanged, grid, [grid](int, int col) {
            // Changing one cell repaints just that cell, but the colour of its neighbours depends
            // on it too, so the visible area is redrawn.
            if (col == kCurrentColumn)
                grid->viewport()->update();
        });
    }
}

bool TVolentryFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == SGrid_A || watched == SGrid_B)) {
        // True beforehand, so a handler that throws before returning still counts as having taken
        // the key, and the grid does not act on it as well.
        bool handled = true;
        guarded([&] {
            auto *key = static_cast<QKeyEvent *>(event);
            handled = watched == SGrid_A ? SGrid_AKeyPress(key) : SGrid_BKeyPress(key);
        });
        return handled;
    }
    return ModuleForm::eventFilter(watched, event);
}

void TVolentryFrm::openModule()
{
    LogAndOpen(OperatorName, *pQuery, kOpenPlans);
    QStringList plans;
    // The names are copied out before the boxes are touched, so the shared query is free again
    // once they are filled.
    for (pQuery->first(); !pQuery->eof(); pQuery->next())
        plans << pQuery->field(0).asString().trimmed();
    for (QComboBox *box : {CmbBox_AA, CmbBox_BA}) {
        // Adding items to an empty combo box selects the first one. With signals blocked that does
        // not run CmbBox_AAChange, and index -1 then leaves the operator to choose a plan.
        const QSignalBlocker quiet(box);
        box->addItems(plans);
        box->setCurrentIndex(-1);
    }
    PageControl->setCurrentWidget(Sheet_A);
}

// --- Customer readings ----------------------------------------------------------

void TVolentryFrm::CmbBox_AAChange()
{
    const QString name = CmbBox_AA->currentText().trimmed();
    // The plan is kept so that usablePlan need not query again while the name stays the same. This
    // runs before the next query because both use pQuery.
    m_boxPlan = billing::findPlan(billing::Runner{OperatorName, true}, *pQuery, name);
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 抄表范围,加锁总表 from J_抄表计划 where 计划名称=")
                   + quoted(name));
    // Emptied first, so a name with no matching plan does not keep the locks of the plan chosen
    // before.
    m_lockList.clear();
    QStringList groups;
    if (!pQuery->isEmpty()) {
        m_lockList = pQuery->field(1).asString().trimmed();
        // "A;B;" splits into "A", "B" and "", and the last part is dropped; "A;B" would yield just
        // A. An empty text still splits into one empty part, so removeLast has something to
        // remove.
        QStringList parts = pQuery->field(0).asString().trimmed().split(u';');
        parts.removeLast(); // text after the last ";" is no group
        for (const QString &part : parts) {
            if (!part.trimmed().isEmpty())
                groups << part.trimmed();
        }
    }
    const QSignalBlocker quiet(CmbBox_AB);
    CmbBox_AB->clear();
    CmbBox_AB->addItems(groups);
    CmbBox_AB->setCurrentIndex(-1);
}

std::optional<billing::Plan> TVolentryFrm::usablePlan(const QString &name)
{
    // The kept plan belongs to the first page's box, yet the master page calls this too: it shares
    // the kept plan when the names match and otherwise looks its own up. A lookup reuses pQuery,
    // so callers open their own query afterwards.
    std::optional<billing::Plan> plan = m_boxPlan && m_boxPlan->name() == name
        ? m_boxPlan
        : billing::findPlan(billing::Runner{OperatorName, true}, *pQuery, name);
    if (!plan || !plan->hasTables()) {
        showTip(QStringLiteral("抄表计划[") + name
                + QStringLiteral("]不存在或者它的数据表已经丢失,请重新选择!"));
        return std::nullopt;
    }
    return plan;
}

void TVolentryFrm::Bt_AAClick()
{
    const QString name = CmbBox_AA->currentText().trimmed();
    const QString group = CmbBox_AB->currentText().trimmed();
    if (name.isEmpty() || group.isEmpty()) {
        showTip(kChoosePlanAndGroup);
        return;
    }
    // Checked against the list read when the plan was chosen or a group last submitted; a locked
    // group is not loaded for entry.
    if (billing::isGroupLocked(m_lockList, group)) {
        showTip(billing::groupLockedMessage());
        return;
    }
    const auto plan = usablePlan(name);
    if (!plan)
        return;
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select %1 from %2 where 所属总表=%3 order by 本组序号,用户编号")
                   .arg(billing::customerColumns(), plan->billTable(), quoted(group)));
    FillGridFromDataSet(*pQuery, SGrid_A);
    // Must follow the fill at once: these texts are what a failed commit restores, so they have to
    // be the loaded ones, not edited ones.
    rememberSaved(m_customers);
    // Set after the query has succeeded; if the query throws, the plan still matches the rows on
    // screen.
    m_customerPlan = plan;
    // Moving the cursor runs SGrid_ASelectCell, but pendingRow is 0, so nothing is committed.
    // setCurrentCell takes the row first, while cell and setCell take the column first.
    SGrid_A->setCurrentCell(1, kVolumeColumn);
    SGrid_A->setFocus();
}

bool TVolentryFrm::SGrid_AKeyPress(QKeyEvent *event)
{
    return readingKey(m_customers, event);
}

bool TVolentryFrm::readingKey(Entry &entry, QKeyEvent *event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Moving keys stay the grid's; every typed key is handled here.
    if (!enter && (event->text().isEmpty() || key == Qt::Key_Tab || key == Qt::Key_Backtab))
        return false;
    ui::StringGrid *grid = entry.grid;
    const int row = grid->currentRow();
    const int col = grid->currentColumn();
    // Typing in another column or on the header row is swallowed, so those cells cannot be changed
    // from the keyboard.
    if (col != kCurrentColumn || row < 1)
        return true;
    if (enter) {
        // The cursor move commits the row (SelectCell); on the last row it moves up
        // and down again, so the cursor stays there.
        entry.pendingRow = row;
        const auto clearPending = qScopeGuard([&entry] { entry.pendingRow = 0; });
        if (row + 1 < grid->rowCount()) {
            grid->setCurrentCell(row + 1, col);
        } else {
            // The first move commits the row and clears pendingRow, so the move back does not
            // commit it a second time.
            grid->setCurrentCell(row - 1, col);
            grid->setCurrentCell(row, col);
        }
        return true;
    }
    // The cell shows every character typed: a reading that is no whole number ("130.5")
    // is refused when committed, never kept as the digits left over (1305).
    const QString typed = event->text();
    // On a cell showing 0, typing 1, 3, 0 gives "1", "13", "130": the first key replaces the old
    // text and later ones append. Backspace as the first key empties the cell.
    QString text = entry.freshCell ? QString() : grid->cell(col, row);
    if (key == Qt::Key_Backspace)
        text.chop(1);
    else if (typed.size() == 1 && typed[0].isPrint())
        text += typed;
    else
        return true;
    grid->setCell(col, row, text);
    entry.freshCell = false;
    return true;
}

void TVolentryFrm::SGrid_ASelectCell()
{
    // Every cursor move starts a new entry, so coming back to a cell and typing replaces its text.
    m_customers.freshCell = true;
    // Read and cleared in one step, before the commit, so a further cursor move during the commit,
    // such as one made while a dialog is open, cannot start it again.
    const int row = std::exchange(m_customers.pendingRow, 0);
    if (row > 0)
        commitCustomerRow(row);
}

void TVolentryFrm::commitCustomerRow(int row)
{
    // Without a loaded group there is no table to write to.
    if (!m_customerPlan)
        return;
    // The whole sequence runs inside commitRow, so an exception from parsing the old reading is
    // handled like one from the database.
    commitRow(m_customers, row, [&] {
        bool refused = false;
        auto reading = readingOfRow(SGrid_A, row, QStringLiteral("用户[") + SGrid_A->cell(3, row),
                                    refused);
        if (refused)
            restoreSaved(m_customers, row);
        if (!reading)
            return;
        // Column 1 is 水表编号, so for a customer the meter number serves as both key and meter.
        reading->key = SGrid_A->cell(1, row).trimmed();
        reading->meter = reading->key;
        sendReading(m_customers, row, billing::customerReading(*m_customerPlan, *reading));
    });
}

void TVolentryFrm::sendReading(Entry &entry, int row, const QString &batch)
{
    // False means the batch did not go through without an exception, so the row is restored here;
    // commitRow deals with the cases that throw.
    if (!billing::Runner{OperatorName, true}.guarded(*pQuery, batch, true)) {
        restoreSaved(entry, row);
        return;
    }
    if (pQuery->isEmpty())
        return;
    // Field k goes to column k + 1, so the batch must return its fields in the order of the grid's
    // headers. The row then shows computed volumes and charges in place of the typed text.
    for (int k = 0; k < pQuery->fieldCount(); ++k)
        entry.grid->setCell(k + 1, row, pQuery->field(k).asString());
    // The row just read back becomes the one a later failure restores.
    rememberSaved(entry, row);
}

// A reading that was not saved (refused, or lost with the server) must not leave the
// row half typed: the charges would still show the last saved reading beside an empty
// or unsaved one. Nothing of the batch was kept, so the row is put back as the books
// hold it. When the commit is in doubt the books may hold either: the row shows
// neither until the group is loaded again.
void TVolentryFrm::commitRow(Entry &entry, int row, const std::function<void()> &commit)
{
    try {
        commit();
    } catch (const db::DbError &error) {
        if (error.commitInDoubt()) {
            for (int col : entry.readingColumns)
                entry.grid->setCell(col, row, QString());
        } else {
            restoreSaved(entry, row);
        }
        // Rethrown once the row is settled, so the error still reaches whoever reports it.
        throw;
    } catch (...) {
        restoreSaved(entry, row);
        throw;
    }
}

void TVolentryFrm::rememberSaved(Entry &entry)
{
    entry.saved.clear();
    // Row 0 is stored as well, which keeps list index and grid row equal.
    for (int row = 0; row < entry.grid->rowCount(); ++row)
        rememberSaved(entry, row);
}

void TVolentryFrm::rememberSaved(Entry &entry, int row)
{
    // Grows the list up to this row, since assigning by index needs the element to exist.
    while (entry.saved.size() <= row)
        entry.saved.append(QStringList());
    QStringList texts;
    for (int col : entry.readingColumns)
        texts << entry.grid->cell(col, row);
    entry.saved[row] = texts;
}

void TVolentryFrm::restoreSaved(Entry &entry, int row)
{
    // value() gives an empty list or text where nothing was stored, so an unknown row ends up with
    // blank reading cells instead of an index out of range.
    const QStringList texts = entry.saved.value(row);
    for (qsizetype k = 0; k < entry.readingColumns.size(); ++k)
        entry.grid->setCell(entry.readingColumns[k], row, texts.value(k));
}

bool TVolentryFrm::SGrid_ADrawCell(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    return drawReadingCell(SGrid_A, painter, option, index);
}

void TVolentryFrm::Bt_ABClick()
{
    exportGrid(SGrid_A, QStringLiteral("用户抄表列表"), false);
}

void TVolentryFrm::exportGrid(ui::StringGrid *grid, const QString &proposed,
                              bool defaultExtension)
{
    querypage::exportGrid(grid, proposed, defaultExtension);
}

// --- Billing lock ---------------------------------------------------------------

void TVolentryFrm::Bt_ACClick()
{
    const QString name = CmbBox_AA->currentText().trimmed();
    const QString group = CmbBox_AB->currentText().trimmed();
    if (name.isEmpty() || group.isEmpty()) {
        showTip(kChoosePlanAndGroup);
        return;
    }
    // Tested before any query, so a name that cannot be locked is turned away early.
    if (!billing::canLockGroup(group)) {
        showTip(QStringLiteral("总表名称[") + group
                + QStringLiteral("]中含有字符&,该总表不能提交出票!"));
        return;
    }
    const auto plan = usablePlan(name);
    if (!plan)
        return;
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select %1 from %2 where 所属总表=%3 and 本期示数=0 order by 本组序号")
                   .arg(billing::customerColumns(), plan->billTable(), quoted(group)));
    // Customers still at 0 replace the rows in the grid. Because the saved texts and the plan are
    // set too, answering No leaves a list that can be keyed in straight away. With none at 0 the
    // grid keeps its rows.
    if (!pQuery->isEmpty()) {
        FillGridFromDataSet(*pQuery, SGrid_A);
        rememberSaved(m_customers);
        m_customerPlan = plan;
        if (ShowMessageBox(QStringLiteral("列表中的用户本期示数未0，你确认一定要提交出票吗？"),
                           QStringLiteral("提示"), ui::MbYesNo)
            != ui::IdYes)
            return;
    }
    // Looks at the list held in memory; the batch below gives the database's own answer, which
    // also covers a lock added since that list was read.
    if (billing::isGroupLocked(m_lockList, group)) {
        showTip(kAlreadyLocked);
        return;
    }
    if (!billing::Runner{OperatorName, true}.guarded(*pQuery, billing::groupLock(*plan, group),
                                                     true))
        return;
    // Taken over before the answer is examined, so whether the group was locked now or earlier,
    // later checks in this form use the fresh list.
    m_lockList = pQuery->isEmpty() ? QString() : pQuery->field(0).asString().trimmed();
    if (!pQuery->isEmpty() && pQuery->field(1).asString() == QStringLiteral("1")) {
        showTip(kAlreadyLocked);
        return;
    }
    showTip(QStringLiteral("该总表提交成功，请和财务联系计算后再出票!"));
}

void TVolentryFrm::Bt_ADClick()
{
    close();
}

// --- Master-meter readings ------------------------------------------------------

void TVolentryFrm::Sheet_BShow()
{
    SGrid_B->setRowCount(2);
    setHeaders(SGrid_B, kMasterHeaders, 70);
}

void TVolentryFrm::Bt_BAClick()
{
    const QString name = CmbBox_BA->currentText().trimmed();
    if (name.isEmpty())
        return;
    // No group and no lock check here: the query loads every row of the plan's master table.
    const auto plan = usablePlan(name);
    if (!plan)
        return;
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select %1 from %2 order by 总表名称")
                   .arg(billing::masterColumns(), plan->masterTable()));
    FillGridFromDataSet(*pQuery, SGrid_B);
    rememberSaved(m_masters);
    // Set even when the table has no rows; the message that follows then says why the grid is
    // empty.
    m_masterPlan = plan;
    if (pQuery->isEmpty())
        showTip(billing::noFirstLevelMastersMessage(*plan, QStringLiteral("总表水量录入")));
}

bool TVolentryFrm::SGrid_BKeyPress(QKeyEvent *event)
{
    return readingKey(m_masters, event);
}

void TVolentryFrm::SGrid_BSelectCell()
{
    m_masters.freshCell = true;
    // Same hand-over as on the customer page, with the master grid's own Entry, so a pending row
    // of one grid cannot commit in the other.
    const int row = std::exchange(m_masters.pendingRow, 0);
    if (row > 0)
        commitMasterRow(row);
}

void TVolentryFrm::commitMasterRow(int row)
{
    if (!m_masterPlan)
        return;
    commitRow(m_masters, row, [&] {
        bool refused = false;
        auto reading = readingOfRow(SGrid_B, row, QStringLiteral("总表[") + SGrid_B->cell(1, row),
                                    refused);
        if (refused)
            restoreSaved(m_masters, row);
        if (!reading)
            return;
        // Unlike a customer row, key and meter differ: column 2 is 总表别名 and column 5 is 水表编号.
        reading->key = SGrid_B->cell(2, row).trimmed();
        reading->meter = SGrid_B->cell(5, row).trimmed();
        sendReading(m_masters, row, billing::masterReading(*m_masterPlan, *reading));
    });
}

bool TVolentryFrm::SGrid_BDrawCell(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    return drawReadingCell(SGrid_B, painter, option, index);
}

void TVolentryFrm::Bt_BCClick()
{
    exportGrid(SGrid_B, QStringLiteral("总表抄表列表"), true);
}

void TVolentryFrm::Bt_BBClick()
{
    close();
}

WATER_MODULE(TVolentryFrm, "水量录入")
