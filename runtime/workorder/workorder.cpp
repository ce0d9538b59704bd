/*
 * Builds the staged work orders: the stage list of each kind, the tabbed entry screens, and the
 * SQL that moves an order on. A pick is kept as the hint of an area's first edit, from where
 * pickedOrder returns the order's id for the commit. commitStage checks that id and hands over to
 * commitStageWhere, which sends the stage guard, the caller's changes and the fresh list as one
 * batch. The lists, pick lists and commits share the form's pQuery, so a result must be read
 * before the next statement runs.
 */
#include "runtime/workorder/workorder.h"

#include "runtime/U_subsoft.h"
#include "runtime/dateentry.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/moduleform.h"

#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace workorder {

namespace {

// The order matters, because nextStage takes the following entry. The kinds copy this list when
// first used, so they must not be asked for in another source file's static initialiser, which may
// run before this list is built.
const QStringList kFiveStages = {QStringLiteral("勘查"), QStringLiteral("缴费"),
                                 QStringLiteral("施工"), QStringLiteral("归档"),
                                 QStringLiteral("已归档")};

OrderKind paidKind(const char16_t *table, const char16_t *word, const char16_t *staff,
                   const char16_t *amount)
{
    return {QString::fromUtf16(table), kFiveStages, QString::fromUtf16(word),
            QString::fromUtf16(staff), QString::fromUtf16(amount)};
}

// One to ten digits pass; an empty id, 12a or an id of eleven digits does not.
bool isOrderId(const QString &orderId)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    return digits.match(orderId).hasMatch();
}

// Keeps a panel centred in its page and the page at least as large as the panel.
class CentredPanel : public QObject
{
public:
    explicit CentredPanel(QWidget *panel) : QObject(panel), m_panel(panel)
    {
        // The panel must already have its parent here, since the filter watches the parent and not
        // the panel itself.
        panel->parentWidget()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // LayoutRequest covers a panel whose contents change size while the page keeps its own.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show
            || event->type() == QEvent::LayoutRequest) {
            auto *page = static_cast<QWidget *>(watched);
            // The page has no layout to size the panel, so this is done by hand, and in this
            // order: the minimum size and the centring both use the panel's new size.
            m_panel->resize(m_panel->sizeHint());
            page->setMinimumSize(m_panel->size());
            centreInParent(m_panel);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_panel;
};

EntryArea newAreaIn(QWidget *page, const char *panelName, int columns)
{
    EntryArea area;
    area.page = page;
    area.panel = named(new QWidget(page), panelName ? panelName : "");
    auto *layout = new QGridLayout(area.panel);
    // The number of caption and control pairs in a row is kept on the layout itself, where
    // addField and addButtons read it back.
    layout->setProperty("pairs", columns);
    // Nothing needs to hold the pointer: the filter is a child of the panel and is deleted with
    // it.
    new CentredPanel(area.panel);
    return area;
}

QWidget *addSubTab(QTabWidget *subTabs, const char *name, const QString &caption)
{
    auto *page = named(new QWidget(subTabs), name);
    subTabs->addTab(page, caption);
    return page;
}

} // namespace

// --- Kinds -------------------------------------------------------------------------

QString OrderKind::nextStage(const QString &stage) const
{
    // An unknown stage and the last stage both give an empty string. In the five-stage kinds 缴费
    // leads to 施工, and 已归档 leads nowhere.
    const qsizetype at = stages.indexOf(stage);
    return at >= 0 && at + 1 < stages.size() ? stages.at(at + 1) : QString();
}

const OrderKind &newInstallation()
{
    // A function-local static gives one object per kind for the life of the program, so references
    // and pointers to it stay valid.
    static const OrderKind kind = paidKind(u"F_报装申请", u"新装", u"收费人员", u"预收费用");
    return kind;
}

const OrderKind &faultyMeter()
{
    static const OrderKind kind = paidKind(u"F_故障营业", u"故障", u"收款人员", u"合计费用");
    return kind;
}

const OrderKind &suspension()
{
    static const OrderKind kind = paidKind(u"F_暂停营业", u"暂停", u"收款人员", u"应缴水费");
    return kind;
}

const OrderKind &closure()
{
    static const OrderKind kind = paidKind(u"F_销户营业", u"销户", u"收款人员", u"应缴水费");
    return kind;
}

const OrderKind &resumption()
{
    static const OrderKind kind = paidKind(u"F_暂停恢复", u"恢复", u"收款人员", u"应缴费用");
    return kind;
}

const OrderKind &sewage()
{
    // The empty texts are the payment fields, as these stages include no payment. With an empty
    // charge word paymentRemark would return the bare order id, so the payment helpers do not suit
    // this kind.
    static const OrderKind kind{QStringLiteral("F_排污营业"),
                                {QStringLiteral("勘查"), QStringLiteral("归档"),
                                 QStringLiteral("已归档")},
                                {}, {}, {}};
    return kind;
}

const OrderKind &masterInstallation()
{
    // The first stage is written 勘察 here but 勘查 in the other kinds. The stage guard compares the
    // text, so take the stage from the kind and do not carry it over from another.
    static const OrderKind kind{QStringLiteral("M_总表申请"),
                                {QStringLiteral("勘察"), QStringLiteral("施工"),
                                 QStringLiteral("归档"), QStringLiteral("已归档")},
                                {}, {}, {}};
    return kind;
}

// --- Screen ------------------------------------------------------------------------

void EntryArea::addField(const QString &caption, QWidget *control, int span)
{
    auto *grid = static_cast<QGridLayout *>(panel->layout());
    const int pairs = grid->property("pairs").toInt();
    // Counts the pairs taken so far, including those skipped at the end of a row; the property is
    // unset at first and reads as 0. A span must not exceed pairs.
    int used = grid->property("used").toInt();
    if (used % pairs + span > pairs)
        used += pairs - used % pairs; // a wide field starts a new row
    // With pairs = 3, used = 2 and span = 2, the field does not fit, so used becomes 3: row 1,
    // column 0. The control then covers 2 * 2 - 1 = 3 grid columns after its caption, and used
    // ends at 5.
    const int row = used / pairs;
    const int col = (used % pairs) * 2;
    grid->addWidget(new QLabel(caption, panel), row, col, Qt::AlignRight);
    grid->addWidget(control, row, col + 1, 1, span * 2 - 1);
    grid->setProperty("used", used + span);
}

void EntryArea::addButtons(std::initializer_list<QPushButton *> buttons)
{
    auto *grid = static_cast<QGridLayout *>(panel->layout());
    const int pairs = grid->property("pairs").toInt();
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *button : buttons)
        row->addWidget(button);
    // The buttons take a new row below the grid, but the used count does not record it. Call this
    // after the last addField, or a later field may land in the same row.
    grid->addLayout(row, grid->rowCount(), 0, 1, pairs * 2);
}

EntryArea addArea(QWidget *page, const char *panelName, int columns)
{
    return newAreaIn(page, panelName, columns);
}

StageTab addStageTab(QTabWidget *pages, const StageTabDesign &design)
{
    StageTab stage;
    stage.tab = named(new QWidget(pages), design.tab);
    auto *list = new QGroupBox(design.listCaption, stage.tab);
    stage.grid = named(new ui::StringGrid(list), design.grid);
    (new QVBoxLayout(list))->addWidget(stage.grid);

    QWidget *areas = stage.tab;
    if (design.entry) {
        stage.subTabs = new QTabWidget(stage.tab);
        // The part after the first underscore is reused, so a tab named Sheet_B gets
        // PageControl_B.
        stage.subTabs->setObjectName(QStringLiteral("PageControl_")
                                     + QString::fromUtf8(design.tab).section(u'_', 1));
        stage.entry = newAreaIn(addSubTab(stage.subTabs, design.entry, design.entryCaption),
                              design.entryPanel, design.columns);
        if (design.correction)
            stage.correction =
                newAreaIn(addSubTab(stage.subTabs, design.correction, design.correctionCaption),
                        design.correctionPanel, design.columns);
        areas = stage.subTabs;
    } else {
        // One area on the tab itself: its panel sits in a holder above or below the list.
        areas = new QWidget(stage.tab);
        stage.entry = newAreaIn(areas, design.entryPanel, design.columns);
        // newAreaIn stored the holder as the page, but the holder is no tab page. isCurrentPage
        // needs the widget that sits directly in the tab control's stack, which is the tab.
        stage.entry.page = stage.tab;
    }
    auto *layout = new QVBoxLayout(stage.tab);
    if (design.listBelow) {
        layout->addWidget(areas);
        layout->addWidget(list, 1);
    } else {
        layout->addWidget(list, 1);
        layout->addWidget(areas);
    }
    pages->addTab(stage.tab, design.caption);
    return stage;
}

void onShown(ModuleForm *form, QWidget *page, std::function<void()> handler)
{
    // The chain of tab controls from page up to the form: the page is shown when it is
    // the current page at every level, and that happens when any level changes to it.
    QList<std::pair<QTabWidget *, QWidget *>> levels;
    // QTabWidget keeps its pages in an inner QStackedWidget, so a tab control is found two parents
    // above its page. The pages must therefore be added to their tab controls before this runs;
    // with no tab control on the way up, the handler is never connected.
    for (QWidget *child = page; child && child != form;) {
        QWidget *stack = child->parentWidget();
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs && qobject_cast<QStackedWidget *>(stack)) {
            levels.append({tabs, child});
            child = tabs;
        } else {
            child = stack;
        }
    }
    for (const auto &[tabs, levelPage] : levels) {
        form->bind(tabs, &QTabWidget::currentChanged,
                   [levels, tabs = tabs, levelPage = levelPage, handler](int index) {
                       // Take a sub-page Sheet_BA inside Sheet_B. Turning the outer control to
                       // Sheet_B runs the handler only if Sheet_BA is the current sub-tab, and
                       // turning the sub-tabs to Sheet_BA runs it only while Sheet_B is current. A
                       // page that is already current causes no signal, so the first showing needs
                       // its own call.
                       if (tabs->widget(index) != levelPage)
                           return;
                       for (const auto &[t, p] : levels) {
                           if (t->currentWidget() != p)
                               return;
                       }
                       handler();
                   });
    }
}

bool isCurrentPage(const QWidget *page)
{
    // Looks at one level only: a sub-page counts as current even while the tab around it is
    // hidden.
    const QWidget *stack = page->parentWidget();
    const auto *tabs = stack ? qobject_cast<const QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->currentWidget() == page;
}

// --- Lists and picks -----------------------------------------------------------------

QString listStatement(const OrderKind &kind, const QString &columns, const QString &stage)
{
    // For a list used with pickOrder, columns must end with the order's id, because the pick reads
    // the grid's last column.
    return QStringLiteral("select %1 from %2 where 传票状态=%3 order by 传票ID")
        .arg(columns, kind.table, quoted(stage));
}

QString heldBaseColumn(const QString &account, const QString &base)
{
    // The account condition is evaluated inside the subquery. If the account holds 120 and the
    // order's base is 100, the list shows 120; with no matching account max gives null and the
    // base 100 is shown. The alias keeps the base column's name.
    return QStringLiteral("coalesce((select max(水表示数) from G_抄表信息 where %1),%2) %2")
        .arg(account, base);
}

QString planBillOfOrder(const OrderKind &kind, const QString &orderId)
{
    // A condition for use inside a larger statement, which must name its own table a and have both
    // number columns there. Customer and meter must both match, so another customer's row with the
    // same meter number does not count.
    return QStringLiteral("exists (select 1 from %1 b where b.%2 and b.用户编号=a.用户编号 "
                          "and b.水表编号=a.水表编号)")
        .arg(kind.table, byId(orderId));
}

void showList(ModuleForm &form, ui::StringGrid *grid, const QString &listSelect)
{
    LogAndOpen(form.OperatorName, *form.pQuery, listSelect);
    FillGridFromDataSet(*form.pQuery, grid);
}

bool pickOrder(const ui::StringGrid *grid, QWidget *firstEdit)
{
    const int row = pickedRow(grid);
    const QString key = row < 0 ? QString() : grid->cell(grid->colCount() - 1, row).trimmed();
    // The hint is written even when no row is picked, which wipes the former pick, so a later
    // commit cannot act on an order no longer selected.
    setHint(firstEdit, key);
    return !key.isEmpty();
}

QString pickedOrder(const QWidget *firstEdit)
{
    return hint(firstEdit).trimmed();
}

void clearPick(QWidget *firstEdit)
{
    setHint(firstEdit, QString());
}

void copyCells(const ui::StringGrid *grid, std::initializer_list<std::pair<int, QWidget *>> cells)
{
    const int row = pickedRow(grid);
    // Without a picked row the controls keep the text they have.
    if (row < 0)
        return;
    for (const auto &[column, control] : cells)
        entry::setText(control, grid->cell(column, row));
}

// --- The commit --------------------------------------------------------------------

QString byId(const QString &orderId)
{
    return QStringLiteral("传票ID=") + quoted(orderId);
}

QString assignments(std::initializer_list<std::pair<const char16_t *, QString>> pairs)
{
    QStringList parts;
    // Each value goes through quoted, so an SQL expression such as @wo_used would be taken as
    // text; callers must append those assignments themselves.
    for (const auto &[column, value] : pairs)
        parts << QString::fromUtf16(column) + u'=' + quoted(value);
    return parts.join(u',');
}

QString noOrderPickedMessage()
{
    return QStringLiteral("请先在列表中选择一张传票，本次操作没有保存任何内容！");
}

QString orderMovedMessage()
{
    return QStringLiteral("该传票已经不在列表所示的阶段（可能已被其他工作站处理），本次操作没有保存，"
                          "列表已经刷新，请重新选择！");
}

QString stageGuard(const OrderKind &kind, const QString &orderCondition, const QString &stage)
{
    // MySQL user variables last as long as the connection. Without the reset, a condition that
    // finds no order could be judged by the stage left over from an earlier batch.
    return guard::resetVariable(QStringLiteral("@wo_stage"))
        + guard::lockInto(QStringLiteral("@wo_stage"), QStringLiteral("传票状态"),
                          kind.table + QStringLiteral(" where ") + orderCondition)
        + guard::refuseUnless(QStringLiteral("@wo_stage = ") + quoted(stage),
                              orderMovedMessage());
}

QString noOtherOpenOrderGuard(const OrderKind &kind, const QString &column,
                              const QString &value, const QString &exceptOrderCondition,
                              const QString &message)
{
    // A null state counts as open. The brackets after not keep a compound exception together, and
    // count(*) yields a row even when nothing matches, so this variable needs no reset.
    return guard::lockInto(QStringLiteral("@wo_open_orders"), QStringLiteral("count(*)"),
                           QStringLiteral("%1 where %2=%3 and coalesce(传票状态,'')<>'已归档' "
                                          "and not (%4)")
                               .arg(kind.table, column, quoted(value), exceptOrderCondition))
        + guard::refuseUnless(QStringLiteral("@wo_open_orders = 0"), message);
}

bool commitStage(ModuleForm &form, const OrderKind &kind, const QString &orderId,
                 const QString &stage, const QString &changes, const QString &listSelect,
                 ui::StringGrid *grid)
{
    if (orderId.trimmed().isEmpty()) {
        showTip(noOrderPickedMessage());
        return false;
    }
    // An id that cannot belong to an order is answered like one that has moved on, and the list is
    // reloaded. The empty pick above leaves the list alone, since nothing was chosen.
    if (!isOrderId(orderId)) {
        showTip(orderMovedMessage());
        showList(form, grid, listSelect);
        return false;
    }
    return commitStageWhere(form, kind, byId(orderId), stage, changes, listSelect, grid);
}

bool commitStageWhere(ModuleForm &form, const OrderKind &kind, const QString &orderCondition,
                      const QString &stage, const QString &changes,
                      const QString &listSelect, ui::StringGrid *grid)
{
    // The order is essential: the guard locks the order and checks its stage before the changes
    // touch it, and the list comes last so that it shows their effect and is the result left to
    // read. The parts are simply joined, so changes must end with a semicolon.
    const QString batch = stageGuard(kind, orderCondition, stage) + changes + listSelect;
    if (!guard::runGuarded(form.OperatorName, *form.pQuery, batch, true)) {
        // A refused batch gives no list to show, so the list is read by a statement of its own and
        // the operator sees the present stage.
        showList(form, grid, listSelect);
        return false;
    }
    FillGridFromDataSet(*form.pQuery, grid);
    return true;
}

// --- Payment rows --------------------------------------------------------------------

QString paymentRemark(const OrderKind &kind, const QString &orderId)
{
    // This text is the key by which paymentCorrection finds the journal row again: order 123 of
    // the suspension gives 暂停123. Changing its form would cut existing rows off from correction.
    return kind.chargeWord + orderId;
}

billing::JournalRow paymentRow(const OrderKind &kind, const QString &orderId,
                               const QString &customerNumber, const QString &holderName,
                               const QString &cashier, const db::Decimal &amount,
                               const QString &paidAt)
{
    billing::JournalRow row;
    row.kind = QStringLiteral("已收");
    row.customerNumber = customerNumber;
    row.holderName = holderName;
    row.cashier = cashier;
    row.settlement = QStringLiteral("现金");
    row.chargeType = kind.chargeWord;
    row.amount = amount;
    row.receivedAt = paidAt;
    row.remark = paymentRemark(kind, orderId);
    row.method = QStringLiteral("坐收");
    return row;
}

QString paymentEntry(const QString &journal, const billing::JournalRow &row)
{
    return billing::journalInsert(journal, row);
}

QStringList journalTables(db::Query &query)
{
    RunSql(query,
           QStringLiteral("select table_name from information_schema.tables where "
                          "table_schema=database() and table_name regexp '^sf_[0-9]{4}$' "
                          "order by table_name"),
           true);
    QStringList names;
    for (query.first(); !query.eof(); query.next())
        names << query.field(0).asString();
    return names;
}

QString paymentCorrection(const QStringList &journals, const OrderKind &kind,
                          const QString &orderId, const QString &cashier,
                          const db::Decimal &amount, const QString &paidAt)
{
    // Checked before any SQL is built, because the amount is written below without decimals.
    if (!billing::isWholeYuan(amount))
        throw billing::CentsRefused("收款金额必须是整元金额（不能有角分）："
                                    + amount.toString().toStdString());
    static const QRegularExpression journalName(QStringLiteral("^[Ss][Ff]_[0-9]{4}$"));
    const std::optional<QDate> paidOn = typedDate(paidAt);
    const QString remark = quoted(paymentRemark(kind, orderId));
    QString statements;
    for (const QString &journal : journals) {
        // The year is read from the last four characters of the name, so a name of another shape
        // is passed over.
        if (!journalName.match(journal).hasMatch())
            continue;
        // The row stays in the journal of its year: a date of another year would hide
        // it from that year's totals and the other year's alike.
        const int year = journal.right(4).toInt();
        // If the receipt is in sf_2023 and the new date falls in 2024, the guard on sf_2023 counts
        // one row and refuses the batch. A date that cannot be read puts this guard on every
        // journal.
        if (!paidOn || paidOn->year() != year) {
            statements
                += guard::lockInto(QStringLiteral("@wh_other_year"), QStringLiteral("count(*)"),
                                   quotedName(journal) + QStringLiteral(" where 备注=") + remark)
                   + guard::refuseUnless(
                       QStringLiteral("@wh_other_year = 0"),
                       QStringLiteral("该传票的收款记录在%1年的收费流水中，缴费日期必须在%1年内！")
                           .arg(year));
        }
        // The update is added for each journal, since the caller does not say which year holds the
        // receipt; where no remark matches, it changes nothing.
        statements += QStringLiteral("update %1 set 收费人=%2,收款金额=%3,收款时间=%4 "
                                     "where 备注=%5;\n")
                          .arg(quotedName(journal), quoted(cashier), amount.toString(0),
                               quoted(paidAt), remark);
    }
    return statements;
}

// --- Pick lists ----------------------------------------------------------------------

void fillPickLists(ModuleForm &form, const QString &select,
                   std::initializer_list<QComboBox *> boxes)
{
    LogAndOpen(form.OperatorName, *form.pQuery, select);
    for (QComboBox *box : boxes) {
        // Filling the box and resetting its index would otherwise emit change signals, as if the
        // operator had made a choice.
        const QSignalBlocker quiet(box);
        fillComboFromDataSet(*form.pQuery, box, form.pQuery->field(0).fieldName());
        // Leaves nothing selected, so that the first name in the list is not taken for a choice.
        box->setCurrentIndex(-1);
    }
}

void fillStaffLists(ModuleForm &form, std::initializer_list<QComboBox *> boxes)
{
    fillPickLists(form, QStringLiteral("select 用户名 from B_操作用户 order by 用户名"), boxes);
}

} // namespace workorder
