#pragma once

// The staged work order (传票) that the service modules share: newhookup, faultdesk,
// suspendmgr, closuremgr, resumesvc, sewagemgr and masterinstall.
//
// An order is one row of the module's work-order table; its 传票状态 names what is
// still to be done ("勘查" waits for the survey, "缴费" for the payment, ...). The form
// has one top tab per stage. A middle stage tab holds the list of orders and two
// sub-tabs: the entry ("录入...") for orders that wait for this stage and the
// correction ("修改...") for orders this stage has already moved on. A click on the
// list picks an order: its 传票ID goes into the hint of the area's first edit.
//
// Every commit is one logged batch: the stage check (the order is locked and the batch
// refused unless the order is still in the stage its list showed, so two workstations
// never advance, pay or archive one order twice, and a correction never rewrites an
// order that a later stage has moved on), the changes, and last the SELECT that
// refreshes the list. A refused batch writes nothing; the refusal is shown and the list
// refreshed.
//
// A module's handler reads like this:
//     const QString id = workorder::pickedOrder(Edit_CAA);
//     if (id.isEmpty()) { showTip(...); return; }
//     if (!entry::checkFields({...})) return;
//     const QString journal = billing::ensureJournal(*pQuery);
//     workorder::commitStage(*this, kind, id, QStringLiteral("缴费"),
//                            orderUpdate + workorder::paymentEntry(journal, row),
//                            listSelect, SGrid_C);

#include "runtime/billing/journal.h"

#include "platform/db/decimal.h"
#include "platform/db/query.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>

class ModuleForm;
class QComboBox;
class QPushButton;
class QTabWidget;
class QWidget;

namespace ui {
class StringGrid;
}

namespace workorder {

// --- Kinds of order --------------------------------------------------------------

// What the frame needs to know of one module's orders.
struct OrderKind
{
    QString table;        // the work-order table, a code constant
    QStringList stages;   // 传票状态 in order; the first is set by the application
    QString chargeWord;   // 收费类型 and word of 备注 of the journal row; empty: no payment
    QString staffColumn;  // the order's cashier column (收费人员, 收款人员)
    QString amountColumn; // the order's amount column (预收费用, 合计费用, ...)

    // The stage after stage; empty after the last one or for a word not in stages.
    QString nextStage(const QString &stage) const;
};

const OrderKind &newInstallation();    // F_报装申请, 新装
const OrderKind &faultyMeter();        // F_故障营业, 故障
const OrderKind &suspension();         // F_暂停营业, 暂停
const OrderKind &closure();            // F_销户营业, 销户
const OrderKind &resumption();         // F_暂停恢复, 恢复
const OrderKind &sewage();             // F_排污营业, no payment
const OrderKind &masterInstallation(); // M_总表申请 (stages begin with "勘察"), no payment

// --- The screen ------------------------------------------------------------------

// An entry area: a page whose panel of captioned fields and buttons stays centred in
// it (the panel keeps the size its content needs; the page never gets smaller).
struct EntryArea
{
    QWidget *page = nullptr;  // the sub-tab, or the stage tab itself
    QWidget *panel = nullptr; // Pan_xx

    // Adds a caption and its control in the next cell of the panel's grid, which has
    // columns pairs of caption and control a row. span: how many pairs it takes.
    void addField(const QString &caption, QWidget *control, int span = 1);
    // A row of buttons under the fields, at the right end.
    void addButtons(std::initializer_list<QPushButton *> buttons);
};

// The names and captions of a stage tab. Leave correction empty for a tab with one
// area; leave entry empty to put that one area on the tab itself (no sub-tabs).
struct StageTabDesign
{
    const char *tab;           // Sheet_B
    QString caption;           // "报装勘查"
    QString listCaption;       // the group box around the list: "待勘查客户汇总"
    const char *grid;          // SGrid_B
    const char *entry = nullptr;      // Sheet_BA
    QString entryCaption = {};        // "录入勘查信息"
    const char *entryPanel = nullptr; // Pan_BA
    const char *correction = nullptr; // Sheet_BB
    QString correctionCaption = {};
    const char *correctionPanel = nullptr;
    bool listBelow = false;    // the list under the fields (archive tabs), else above
    int columns = 3;           // caption and control pairs a row in the panels
};

struct StageTab
{
    QWidget *tab = nullptr;
    ui::StringGrid *grid = nullptr;
    QTabWidget *subTabs = nullptr; // nullptr when the area is on the tab itself
    EntryArea entry;
    EntryArea correction;          // page nullptr when the tab has none
};

// An entry area on page (a page that has no layout of its own, or a holder in one).
EntryArea addArea(QWidget *page, const char *panelName, int columns = 3);

// Adds a stage tab to pages and returns its parts, named as design says (the sub-tab
// control is named "PageControl_" + the tab's letter, e.g. PageControl_B).
StageTab addStageTab(QTabWidget *pages, const StageTabDesign &design);

// Runs the form's handler each time page becomes the current page of its tab control,
// and also when the page is shown because its own parent tab became current (showing
// a stage tab refreshes the sub-tab it shows). A failure ends it with the error box.
template <typename Form>
void bindShow(Form *form, QWidget *page, void (Form::*handler)());
void onShown(ModuleForm *form, QWidget *page, std::function<void()> handler);
// True when page is the current page of its tab control (a grid shared by an entry and
// a correction sub-tab asks which one is showing).
bool isCurrentPage(const QWidget *page);

// --- Lists and the picked order --------------------------------------------------

// "select <columns> from <table> where 传票状态 = '<stage>' order by 传票ID": a stage
// list. columns end with 传票ID, which the pick takes from the last column.
QString listStatement(const OrderKind &kind, const QString &columns, const QString &stage);

// A survey list's base column, named base: the last reading 水表示数 of the reading
// account that account (a condition on G_抄表信息 naming the order's row by its table)
// finds, which the survey counts from (a plan submitted since the application has moved
// it on); the order's own base where there is no such account.
QString heldBaseColumn(const QString &account, const QString &base);

// True (SQL over a plan's bill table as alias a) for the bill of the customer meter of
// the order orderId of kind (its 用户编号 and 水表编号).
QString planBillOfOrder(const OrderKind &kind, const QString &orderId);

// Runs the list through LogAndOpen and fills grid with FillGridFromDataSet.
void showList(ModuleForm &form, ui::StringGrid *grid, const QString &listSelect);

// A click on grid: the key in the last column of the current row becomes the picked
// order (the hint of firstEdit). True when an order was picked; on the header or a
// blank row the picked order is emptied and the result is false.
bool pickOrder(const ui::StringGrid *grid, QWidget *firstEdit);
// The picked order of an area: its 传票ID text, empty when none is picked.
QString pickedOrder(const QWidget *firstEdit);
void clearPick(QWidget *firstEdit);

// Copies cells of the grid's current row into controls (QLineEdit, or the edit text of
// a QComboBox without firing its change handler): {column, control} pairs, columns
// counted from 1. Nothing when the current row is the header.
void copyCells(const ui::StringGrid *grid, std::initializer_list<std::pair<int, QWidget *>> cells);

// --- The stage-checked commit ----------------------------------------------------

// Said when a commit that needs a picked order has none and the module has no message
// of its own for it: nothing is done.
QString noOrderPickedMessage();

// "传票ID = '<id>'": the condition that finds one order (orderId must be digits).
QString byId(const QString &orderId);
// The set list of an update: "column=value" pairs, every value quoted.
QString assignments(std::initializer_list<std::pair<const char16_t *, QString>> pairs);

// Statements that lock the order found by orderCondition and stop the batch, with
// orderMovedMessage(), unless it exists and its 传票状态 is stage.
QString stageGuard(const OrderKind &kind, const QString &orderCondition, const QString &stage);
QString orderMovedMessage();

// Statements that stop the batch, with message, when another order of kind that is
// not yet archived ("已归档") has column = value (one open order per meter).
QString noOtherOpenOrderGuard(const OrderKind &kind, const QString &column,
                              const QString &value, const QString &exceptOrderCondition,
                              const QString &message);

// The commit of an entry, correction or archive: stageGuard(kind, byId(orderId),
// stage) + changes + listSelect as one logged batch (guard::runGuarded), then grid
// filled from the list. Refused (the order moved on, or a guard of changes refused):
// the refusal shown, the list refreshed, nothing written, false. An empty orderId
// shows noOrderPickedMessage() and sends nothing (a module with a message of its own
// for it checks before calling); a key that is no 传票ID is refused like a moved
// order. Other server errors are raised.
bool commitStage(ModuleForm &form, const OrderKind &kind, const QString &orderId,
                 const QString &stage, const QString &changes, const QString &listSelect,
                 ui::StringGrid *grid);
// The same with an order condition of the module's own (masterinstall: 总表别名).
bool commitStageWhere(ModuleForm &form, const OrderKind &kind, const QString &orderCondition,
                      const QString &stage, const QString &changes,
                      const QString &listSelect, ui::StringGrid *grid);

// --- The payment row of the receipt journal --------------------------------------

// The journal's link to an order: the kind's word followed by the 传票ID ("新装57").
QString paymentRemark(const OrderKind &kind, const QString &orderId);

// The row a payment entry writes: 类型 已收, 收费方式 坐收, 结算方式 现金, 收费类型 the
// kind's word, 备注 paymentRemark(), the other values as given (paidAt a date text).
billing::JournalRow paymentRow(const OrderKind &kind, const QString &orderId,
                               const QString &customerNumber, const QString &holderName,
                               const QString &cashier, const db::Decimal &amount,
                               const QString &paidAt);

// The payment entry's statement: the row, inserted with its final values into journal
// (a name from billing::ensureJournal, run before the batch). Raises
// billing::CentsRefused for an amount with cents (check at entry with centsProblem).
QString paymentEntry(const QString &journal, const billing::JournalRow &row);

// Every year's journal of the account set (SF_ and four digits), for corrections.
QStringList journalTables(db::Query &query);

// The payment correction's statements: 收费人, 收款金额 and 收款时间 of the order's row
// rewritten in whichever of journals holds it (the year it was paid, not necessarily
// this one); no row is added. The batch is refused when the row lies in the journal
// of another year than paidAt's. Raises billing::CentsRefused like paymentEntry.
QString paymentCorrection(const QStringList &journals, const OrderKind &kind,
                          const QString &orderId, const QString &cashier,
                          const db::Decimal &amount, const QString &paidAt);

// --- Pick lists ------------------------------------------------------------------

// Runs select (LogAndOpen) and makes the list of each box from its first column, one
// entry per row (one empty entry for no row); the boxes show no text afterwards.
void fillPickLists(ModuleForm &form, const QString &select,
                   std::initializer_list<QComboBox *> boxes);
// The staff pick lists: 用户名 of every operator, ordered by name.
void fillStaffLists(ModuleForm &form, std::initializer_list<QComboBox *> boxes);

// --- Implementation of the templates ---------------------------------------------

template <typename Form>
void bindShow(Form *form, QWidget *page, void (Form::*handler)())
{
    onShown(form, page, [form, handler] { (form->*handler)(); });
}

} // namespace workorder
