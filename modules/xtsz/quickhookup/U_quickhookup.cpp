/*
 * Takes a whole installation, from application to archive, on one scrolling page and stores it in
 * a single batch. The constructor builds the boxes inside P_Bk; openModule() fills the lists and
 * proposes the numbers. Bt_AAAClick() drives the save: checkedEntries() turns the fields into
 * checked texts keyed by widget, saveStatement() joins the guards and the steps, and the count
 * that ends the batch yields the next customer's numbers. Lists, lookups and the save all use
 * pQuery, so a result must be read before the next statement replaces it.
 */
#include "modules/xtsz/quickhookup/U_quickhookup.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"
#include "runtime/clock.h"
#include "runtime/customernumbers.h"
#include "runtime/dateentry.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/moduleentry.h"
#include "runtime/workorder/installation.h"

#include "platform/db/dberror.h"
#include "platform/db/decimal.h"
#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int kPanelWidth = 760;
// addField() sets this property, and checkedEntries() and clearForNextCustomer() look for it. A
// control added to a box by other means is neither saved nor cleared.
const char kFieldsProperty[] = "entryFields";
// The state asked for here is the one saveStatement() checks again under a lock. The two must
// agree, or the list would offer meters that the save refuses.
const QString kStockMeters =
    QStringLiteral("SELECT 水表编号 FROM E_水表信息 WHERE 水表状态 = '正品' order by 水表编号");

// What a save checks before anything is sent, so that the server never has to
// refuse an entry half-way: the kinds and their normal forms.
enum class Kind { Required, Amount, WholeYuan, WholeNumber, Date };

// Gives the text as it will be written into the statement, or nullopt when the entry is refused.
// The message for a refusal belongs to the rule in checkedEntries(), not to this function.
std::optional<QString> normalized(Kind kind, const QString &text)
{
    switch (kind) {
    case Kind::Required:
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    case Kind::Amount:
        return db::Decimal::parse(text) ? std::optional<QString>(text) : std::nullopt;
    case Kind::WholeYuan: {
        // An amount that goes into the receipt journal, which holds whole yuan.
        const std::optional<db::Decimal> amount = db::Decimal::parse(text);
        // "100" passes and "100.50" does not. Text that is no number fails here as well, because
        // amount is tested before it is dereferenced.
        return amount && billing::isWholeYuan(*amount) ? std::optional<QString>(text)
                                                        : std::nullopt;
    }
    case Kind::WholeNumber: {
        // Nine digits at most: 999999999 still fits a 32-bit integer, while ten digits might not.
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,9}$"));
        if (text.isEmpty())
            return QStringLiteral("0"); // what the server stored for an empty entry
        return whole.match(text).hasMatch() ? std::optional<QString>(text) : std::nullopt;
    }
    case Kind::Date: {
        // The date is written again by shortDate(), so whichever accepted form was typed, the
        // statements carry a single one.
        const std::optional<QDate> date = typedDate(text);
        return date ? std::optional<QString>(shortDate(*date)) : std::nullopt;
    }
    }
    return std::nullopt;
}

// Two captioned fields a line; the field also joins the page's entry fields.
void addField(QGroupBox *box, const QString &caption, QWidget *control)
{
    // Each field adds two items to the grid, a caption and a control, so half the count is the
    // index of the new field. For the sixth field the count is 10 and the index 5: row 2, caption
    // in column 2, control in column 3. Any other item put into the grid would shift the fields
    // after it. The cast relies on addBox() having given the box a QGridLayout.
    auto *grid = static_cast<QGridLayout *>(box->layout());
    const int index = grid->count() / 2;
    grid->addWidget(new QLabel(caption, box), index / 2, (index % 2) * 2, Qt::AlignRight);
    grid->addWidget(control, index / 2, (index % 2) * 2 + 1);
    control->setProperty(kFieldsProperty, true);
}

} // namespace

TQuickhookupFrm::TQuickhookupFrm()
{
    // P_Bk comes first because the boxes are created as its children. layOutPanel() has to follow
    // the boxes, whose height it measures, and connectHandlers() comes last because it needs the
    // buttons made there.
    P_Bk = named(new QWidget(this), "P_Bk");
    Scr_V = named(new QScrollBar(Qt::Vertical, this), "Scr_V");
    createApplicationBox();
    createSurveyBox();
    createPaymentBox();
    createConstructionBox();
    createArchiveBox();
    layOutPanel();
    connectHandlers();
}

QGroupBox *TQuickhookupFrm::addBox(const QString &caption)
{
    auto *box = new QGroupBox(caption, P_Bk);
    new QGridLayout(box);
    // The order of the addBox() calls is the order of the boxes on the panel, since layOutPanel()
    // walks through this list.
    m_boxes << box;
    return box;
}

void TQuickhookupFrm::createApplicationBox()
{
    QGroupBox *box = addBox(QStringLiteral("用户信息"));
    addField(box, QStringLiteral("传票编号："), Edit_AA = newEdit(box, "Edit_AA", true));
    addField(box, QStringLiteral("用户编号："), Edit_AB = newEdit(box, "Edit_AB", true));
    addField(box, QStringLiteral("户主姓名："), Edit_AC = newEdit(box, "Edit_AC"));
    addField(box, QStringLiteral("联系人："), Edit_AD = newEdit(box, "Edit_AD"));
    addField(box, QStringLiteral("联系电话："), Edit_AE = newEdit(box, "Edit_AE"));
    addField(box, QStringLiteral("供电户号："), Edit_AG = newEdit(box, "Edit_AG"));
    addField(box, QStringLiteral("家庭住址："), Edit_AF = newEdit(box, "Edit_AF"));
    addField(box, QStringLiteral("用水性质："), CmbBox_AA = newCombo(box, "CmbBox_AA"));
    // The chosen text itself is stored as 收费模式, so rewording an item changes what goes into the
    // table.
    addField(box, QStringLiteral("收费模式："),
             CmbBox_AB = newCombo(box, "CmbBox_AB",
                                  {QStringLiteral("(基数+用水量)*用水单价"),
                                   QStringLiteral("用水量*用水单价"), QStringLiteral("基数*用水单价")}));
    addField(box, QStringLiteral("申请日期："), DtEdit_AA = newDateEdit(box, "DtEdit_AA"));
}

void TQuickhookupFrm::createSurveyBox()
{
    QGroupBox *box = addBox(QStringLiteral("报装勘察"));
    addField(box, QStringLiteral("所属总表："), CmbBox_BAA = newCombo(box, "CmbBox_BAA"));
    addField(box, QStringLiteral("本组序号："), Edit_BAD = newEdit(box, "Edit_BAD"));
    addField(box, QStringLiteral("水表口径："), CmbBox_BAB = newCombo(box, "CmbBox_BAB"));
    addField(box, QStringLiteral("最小需量："), Edit_BAE = newEdit(box, "Edit_BAE"));
    // Only the first customer sees this 0. After a save the box is empty, and normalized() turns
    // an empty entry into "0", so the stored value is the same.
    Edit_BAE->setText(QStringLiteral("0"));
    addField(box, QStringLiteral("勘查结果："),
             CmbBox_BAC = newCombo(box, "CmbBox_BAC",
                                   {QStringLiteral("同意"), QStringLiteral("不同意")}));
    addField(box, QStringLiteral("勘查人员："), CmbBox_BAD = newCombo(box, "CmbBox_BAD"));
    addField(box, QStringLiteral("勘查时间："), DtEdit_BAA = newDateEdit(box, "DtEdit_BAA"));
    addField(box, QStringLiteral("勘查备注："), Edit_BAG = newEdit(box, "Edit_BAG"));
}

void TQuickhookupFrm::createPaymentBox()
{
    QGroupBox *box = addBox(QStringLiteral("报装缴费"));
    // fillLists() puts the fee here, and clearForNextCustomer() leaves it standing for the
    // following customers.
    addField(box, QStringLiteral("开户费用："), Edit_CAD = newEdit(box, "Edit_CAD", true));
    addField(box, QStringLiteral("材料费用："), Edit_CAE = newEdit(box, "Edit_CAE"));
    addField(box, QStringLiteral("其他费用："), Edit_CAF = newEdit(box, "Edit_CAF"));
    addField(box, QStringLiteral("预收费用："), Edit_CAG = newEdit(box, "Edit_CAG"));
    addField(box, QStringLiteral("收费人员："), CmbBox_CAA = newCombo(box, "CmbBox_CAA"));
    addField(box, QStringLiteral("缴费日期："), DtEdit_CAA = newDateEdit(box, "DtEdit_CAA"));
}

void TQuickhookupFrm::createConstructionBox()
{
    QGroupBox *box = addBox(QStringLiteral("报装施工"));
    addField(box, QStringLiteral("水表编号："), CmbBox_DAA = newCombo(box, "CmbBox_DAA"));
    addField(box, QStringLiteral("施工人员："), CmbBox_DAB = newCombo(box, "CmbBox_DAB"));
    addField(box, QStringLiteral("施工日期："), DtEdit_DAA = newDateEdit(box, "DtEdit_DAA"));
    addField(box, QStringLiteral("施工备注："), Edit_DAD = newEdit(box, "Edit_DAD"));
}

void TQuickhookupFrm::createArchiveBox()
{
    QGroupBox *box = addBox(QStringLiteral("归档信息"));
    addField(box, QStringLiteral("用户评价："), Edit_EAE = newEdit(box, "Edit_EAE"));
    addField(box, QStringLiteral("验收备注："), Edit_EAF = newEdit(box, "Edit_EAF"));
    addField(box, QStringLiteral("验收人："), CmbBox_EAA = newCombo(box, "CmbBox_EAA"));
    addField(box, QStringLiteral("归档日期："), DtEdit_EAA = newDateEdit(box, "DtEdit_EAA"));
}

void TQuickhookupFrm::layOutPanel()
{
    Bt_AAA = named(new QPushButton(QStringLiteral("归档"), P_Bk), "Bt_AAA");
    Bt_AAB = named(new QPushButton(QStringLiteral("关闭"), P_Bk), "Bt_AAB");
    auto *column = new QVBoxLayout(P_Bk);
    for (QGroupBox *box : m_boxes)
        column->addWidget(box);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Bt_AAA);
    buttons->addWidget(Bt_AAB);
    column->addLayout(buttons);
    // The panel is as long as its content; the form shows a part of it and scrolls.
    P_Bk->setFixedSize(kPanelWidth, P_Bk->sizeHint().height());
}

void TQuickhookupFrm::connectHandlers()
{
    // editTextChanged reports typed text as well as a picked item, so the group number follows
    // both.
    bind(CmbBox_BAA, &QComboBox::editTextChanged, &TQuickhookupFrm::CmbBox_BAAChange);
    bind(Bt_AAA, &QPushButton::clicked, &TQuickhookupFrm::Bt_AAAClick);
    bind(Bt_AAB, &QPushButton::clicked, [this] { close(); });
    bind(Scr_V, &QScrollBar::valueChanged, &TQuickhookupFrm::Scr_VChange);
}

// --- opening ----------------------------------------------------------------------

void TQuickhookupFrm::openModule()
{
    // The lists come first because they use pQuery too: the count has to be the last result in it
    // when countFrom() reads it below.
    fillLists();
    LogAndOpen(OperatorName, *pQuery, customernumbers::countStatement());
    showNumbers(customernumbers::proposeNumberFromCount(OperatorName, *pQuery,
                                                        customernumbers::countFrom(*pQuery)));
}

void TQuickhookupFrm::fillLists()
{
    // Lists are filled without their boxes taking a text, so no change handler runs.
    const auto fill = [this](const QString &statement, std::initializer_list<QComboBox *> boxes) {
        // One result can serve several boxes, as the operator names do for the four staff boxes.
        // It stays in pQuery until all of them are filled.
        LogAndOpen(OperatorName, *pQuery, statement);
        for (QComboBox *box : boxes) {
            // For CmbBox_BAA the handler would do more than set a number: its own query would
            // replace the list in pQuery while it is still being read.
            const QSignalBlocker quiet(box);
            fillComboFromDataSet(*pQuery, box, pQuery->field(0).fieldName());
            // Nothing is preselected, so a box with a Required rule has to be chosen deliberately.
            box->setCurrentIndex(-1);
        }
    };
    fill(QStringLiteral("select 用水性质 from B_用水性质 order by 用水性质"), {CmbBox_AA});
    fill(QStringLiteral("select 总表名称 from D_总表信息 order by 总表名称"), {CmbBox_BAA});
    fill(QStringLiteral("select 用户名 from B_操作用户 order by 用户名"),
         {CmbBox_BAD, CmbBox_CAA, CmbBox_DAB, CmbBox_EAA});
    LogAndOpen(OperatorName, *pQuery, QStringLiteral("select * from T_开户费用 "));
    // Without a row in T_开户费用 the box stays empty, and the Amount rule then refuses the save with
    // the message that the fee has to be set first.
    Edit_CAD->setText(pQuery->isEmpty() ? QString() : pQuery->field(0).asString());
    refillMeters();
    fill(QStringLiteral("SELECT * FROM E_水表型号 order by 水表型号"), {CmbBox_BAB});
}

// The stock changes with every save of this page and of other workstations: the list
// is read again after each save or refusal, so it never offers a meter just installed.
// A meter already chosen stays chosen while it is still in stock.
void TQuickhookupFrm::refillMeters()
{
    // The choice is noted before the box is filled again, since filling replaces its items.
    const QString chosen = entry::text(CmbBox_DAA);
    LogAndOpen(OperatorName, *pQuery, kStockMeters);
    const QSignalBlocker quiet(CmbBox_DAA);
    fillComboFromDataSet(*pQuery, CmbBox_DAA, pQuery->field(0).fieldName());
    // findText() gives -1 for a meter that has left the stock, which leaves the box without a
    // choice. The Required rule then asks for another one.
    CmbBox_DAA->setCurrentIndex(chosen.isEmpty() ? -1 : CmbBox_DAA->findText(chosen));
}

void TQuickhookupFrm::showNumbers(qint64 customerNumber)
{
    const QString number = QString::number(customerNumber);
    // The voucher number is derived from the customer number, so the two always change together.
    Edit_AA->setText(customernumbers::voucherNumber(number));
    Edit_AB->setText(number);
}

// --- handlers ---------------------------------------------------------------------

void TQuickhookupFrm::CmbBox_BAAChange(const QString &text)
{
    // clearForNextCustomer() empties this box as well; no group is looked up then, and 本组序号 stays
    // empty.
    if (text.isEmpty())
        return;
    // Runs for each change of the text, so while a name is being typed the partial texts are
    // looked up too.
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select * from G_抄表信息 where 所属总表 =") + quoted(text) + u' ');
    // The new account goes after every account the group has.
    Edit_BAD->setText(QString::number(pQuery->recordCount() + 1));
}

void TQuickhookupFrm::Bt_AAAClick()
{
    // When nothing comes back, the operator has already been told why, so the handler just
    // returns.
    const std::optional<Entries> entries = checkedEntries();
    if (!entries)
        return;
    // The journal is made before the batch: a table definition would commit it half-way.
    const QString journal = billing::ensureJournal(*pQuery);
    // Refused inside the batch (number or meter taken meanwhile): nothing written.
    if (!guard::runGuarded(OperatorName, *pQuery, saveStatement(*entries, journal), true)) {
        // The entries stay as typed for another try. Only the meter list is read again, and a
        // chosen meter that is gone disappears from its box.
        refillMeters();
        return;
    }
    // The count is the result of the last statement in the batch. It must be read before
    // refillMeters() runs its own query on pQuery.
    const qint64 count = customernumbers::countFrom(*pQuery);
    showTip(QStringLiteral("客户信息已经成功保存！"));
    // Clearing precedes the refill, so refillMeters() finds no chosen meter and leaves the box
    // empty for the next customer.
    clearForNextCustomer();
    refillMeters();
    showNumbers(customernumbers::proposeNumberFromCount(OperatorName, *pQuery, count));
}

void TQuickhookupFrm::FormResize()
{
    P_Bk->move(width() / 2 - P_Bk->width() / 2, 0);
    Scr_V->setGeometry(width() - Scr_V->sizeHint().width(), 0, Scr_V->sizeHint().width(),
                       height());
    // The part of the panel that does not fit: a panel of 1000 in a form of 600 gives 400. A form
    // taller than the panel gives 0, and there is nothing to scroll.
    const int range = std::max(P_Bk->height() - height(), 0);
    // Lowering the maximum can change the bar's value. The signals stay blocked because the panel
    // was already moved to the top above, and the value is set to 0 to match it.
    const QSignalBlocker quiet(Scr_V);
    Scr_V->setMaximum(range);
    // Six steps cover roughly the whole range, 66 each for a range of 400. The lower bound of 1
    // keeps the step usable when the range is small or 0.
    Scr_V->setSingleStep(std::max(range / 6, 1));
    Scr_V->setPageStep(std::max(height(), 1));
    Scr_V->setValue(0);
}

void TQuickhookupFrm::Scr_VChange(int position)
{
    // At position 400 the panel's top lies 400 above the form's edge. The x set by FormResize() is
    // kept.
    P_Bk->move(P_Bk->x(), -position);
}

void TQuickhookupFrm::FormClick()
{
    // With the focus on the bar, the arrow and page keys scroll the panel.
    Scr_V->setFocus();
}

void TQuickhookupFrm::resizeEvent(QResizeEvent *event)
{
    // FormResize() also places the panel for the first time: it is what centres it and gives the
    // bar its geometry and range.
    ModuleForm::resizeEvent(event);
    FormResize();
}

void TQuickhookupFrm::mousePressEvent(QMouseEvent *event)
{
    ModuleForm::mousePressEvent(event);
    FormClick();
}

void TQuickhookupFrm::wheelEvent(QWheelEvent *event)
{
    // The wheel anywhere on the page scrolls it.
    QCoreApplication::sendEvent(Scr_V, event);
}

// --- the save ---------------------------------------------------------------------

std::optional<TQuickhookupFrm::Entries> TQuickhookupFrm::checkedEntries()
{
    struct Rule
    {
        QWidget *control;
        Kind kind;
        QString message;
    };
    // The rules are tried from top to bottom and the first failure ends the check, so the operator
    // sees one message at a time. Edit_CAG stands here twice on purpose of order: Amount before
    // WholeYuan, so text that is no number gets the message about numbers and not the one about
    // whole yuan.
    const Rule rules[] = {
        // The next reading plan cannot bill an account without them.
        {CmbBox_AA, Kind::Required, QStringLiteral("请选择用水性质！")},
        {CmbBox_AB, Kind::Required, QStringLiteral("请选择收费模式！")},
        {DtEdit_AA, Kind::Date, QStringLiteral("请输入正确的申请日期！")},
        {CmbBox_BAA, Kind::Required, QStringLiteral("请选择所属总表！")},
        {Edit_BAD, Kind::WholeNumber, QStringLiteral("本组序号必须是整数！")},
        {Edit_BAE, Kind::WholeNumber, QStringLiteral("最小需量必须是整数！")},
        {DtEdit_BAA, Kind::Date, QStringLiteral("请输入正确的勘查时间！")},
        {Edit_CAD, Kind::Amount, QStringLiteral("没有设置开户费用，请先设置开户费用后再归档！")},
        {Edit_CAE, Kind::Amount, QStringLiteral("材料费用必须是数字！")},
        {Edit_CAF, Kind::Amount, QStringLiteral("其他费用必须是数字！")},
        {Edit_CAG, Kind::Amount, QStringLiteral("预收费用必须是数字！")},
        {Edit_CAG, Kind::WholeYuan, QStringLiteral("预收费用必须是整元金额（不能有角分）！")},
        {DtEdit_CAA, Kind::Date, QStringLiteral("请输入正确的缴费日期！")},
        {CmbBox_DAA, Kind::Required, QStringLiteral("请选择水表编号！")},
        {DtEdit_DAA, Kind::Date, QStringLiteral("请输入正确的施工日期！")},
        {DtEdit_EAA, Kind::Date, QStringLiteral("请输入正确的归档日期！")},
    };
    // Signs, and amounts that fit their numeric(18,2) columns; the kinds below check
    // the rest.
    if (!entry::checkFields({{Edit_BAD, entry::Rule::NotNegative, QStringLiteral("本组序号")},
                             {Edit_BAE, entry::Rule::NotNegative, QStringLiteral("最小需量")},
                             {Edit_CAE, entry::Rule::Amount, QStringLiteral("材料费用"), 16},
                             {Edit_CAF, entry::Rule::Amount, QStringLiteral("其他费用"), 16},
                             {Edit_CAG, entry::Rule::WholeYuan, QStringLiteral("预收费用"), 16}}))
        return std::nullopt;
    Entries entries;
    // findChildren() searches the whole tree and also returns labels, group boxes and the inner
    // parts of combo boxes. The property picks out the entry fields among them.
    for (QWidget *control : P_Bk->findChildren<QWidget *>()) {
        if (control->property(kFieldsProperty).toBool())
            entries.insert(control, entry::text(control));
    }
    for (const Rule &rule : rules) {
        // A control that was never marked as a field has no entry, and value() would give an empty
        // text for it. A new rule therefore needs a control added through addField().
        const std::optional<QString> value = normalized(rule.kind, entries.value(rule.control));
        if (!value) {
            showTip(rule.message);
            rule.control->setFocus();
            return std::nullopt;
        }
        // The normal form replaces the typed text, so the statement builders use exactly what was
        // checked: an empty 最小需量 arrives there as "0".
        entries[rule.control] = *value;
    }
    // Never a balance below zero: the amount received covers the fees.
    const auto fee = [&entries](const QWidget *control) {
        // parse() can be dereferenced because all four controls passed an Amount rule in the loop
        // above. This check must stay below that loop.
        return *db::Decimal::parse(entries.value(control));
    };
    // With fees of 300, 120 and 30 an advance of 400 is refused, because it leaves 50 uncovered.
    if (!installation::advanceCoversFees(fee(Edit_CAD), fee(Edit_CAE), fee(Edit_CAF),
                                         fee(Edit_CAG))) {
        showTip(installation::advanceBelowFeesMessage());
        Edit_CAG->setFocus();
        return std::nullopt;
    }
    // The payment's row goes into this year's journal.
    if (const auto problem = billing::paymentDateProblem(
            QStringLiteral("缴费日期"), *typedDate(entries.value(DtEdit_CAA)),
            workstation::today().year())) {
        showTip(*problem);
        DtEdit_CAA->setFocus();
        return std::nullopt;
    }
    // The map is a copy of the checked texts. The batch is built from it and never reads the
    // widgets again.
    return entries;
}

// The whole installation in one batch, which the runner makes all-or-nothing. It
// starts by locking and checking what other workstations may have taken since the
// page was filled: the numbers and the meter.
QString TQuickhookupFrm::saveStatement(const Entries &entries, const QString &journal) const
{
    const QString meter = quoted(entries.value(CmbBox_DAA));
    // The guards stand at the head of the batch: number and voucher first, then the meter's stock
    // state, then its initial reading. A refusal thus comes before the first insert or update.
    const QString guards =
        customernumbers::freeNumberGuard(entries.value(Edit_AB), entries.value(Edit_AA))
        + guard::lockInto(QStringLiteral("@wh_meter_in_stock"), QStringLiteral("count(*)"),
                          QStringLiteral("E_水表信息 where 水表编号 = ") + meter
                              + QStringLiteral(" and 水表状态 = '正品'"))
        + guard::refuseUnless(
            QStringLiteral("@wh_meter_in_stock > 0"),
            QStringLiteral("该水表已经不在库存中（可能已被其他工作站安装），请重新选择水表！"))
        + installation::initialReadingGuard(meter);
    // The order is binding. The order's row has to be inserted before the later steps update it,
    // and the count must come last, because Bt_AAAClick() takes the batch's result for that count.
    return guards + orderStatements(entries) + receiptStatements(entries, journal)
        + accountStatements(entries) + archiveStatement(entries)
        + customernumbers::countStatement();
}

// Steps 1 to 3: application, survey and payment of the order.
QString TQuickhookupFrm::orderStatements(const Entries &entries) const
{
    // The lambda looks an entry up by its widget and quotes it, so every value, numbers and dates
    // included, goes into the statement as a quoted text.
    const auto q = [&entries](const QWidget *control) { return quoted(entries.value(control)); };
    // This ending also closes the statement, so it can only be the last piece of an update.
    const QString order = QStringLiteral(" where 传票号=") + q(Edit_AA) + QStringLiteral(";\n");
    // The insert creates the row with the application data; the two updates then find it by its
    // 传票号. The second of them also moves the order to '施工', the stage before construction is
    // entered.
    return QStringLiteral("insert into F_报装申请 (传票号,用户编号,申请户主,联系人,联系电话,家庭住址,"
                          "用水性质,收费模式,申请日期,供电户号) values (")
        + QStringList{q(Edit_AA), q(Edit_AB), q(Edit_AC), q(Edit_AD), q(Edit_AE), q(Edit_AF),
                      q(CmbBox_AA), q(CmbBox_AB), q(DtEdit_AA), q(Edit_AG)}
              .join(u',')
        + QStringLiteral(");\n")
        + QStringLiteral("update F_报装申请 set 所属总表=") + q(CmbBox_BAA)
        + QStringLiteral(",本组序号=") + q(Edit_BAD) + QStringLiteral(",水表口径=") + q(CmbBox_BAB)
        + QStringLiteral(",最小需量=") + q(Edit_BAE) + QStringLiteral(",勘查结果=") + q(CmbBox_BAC)
        + QStringLiteral(",勘查人员=") + q(CmbBox_BAD) + QStringLiteral(",勘查日期=") + q(DtEdit_BAA)
        + QStringLiteral(",勘查备注=") + q(Edit_BAG) + order
        + QStringLiteral("update F_报装申请 set 开户费用=") + q(Edit_CAD)
        + QStringLiteral(",材料费用=") + q(Edit_CAE) + QStringLiteral(",其他费用=") + q(Edit_CAF)
        + QStringLiteral(",预收费用=") + q(Edit_CAG) + QStringLiteral(",收费人员=") + q(CmbBox_CAA)
        + QStringLiteral(",缴费日期=") + q(DtEdit_CAA) + QStringLiteral(",传票状态='施工'") + order;
}

// Steps 4 and 5: the whole amount received goes into the year's journal, as one row
// with its final values. The cashier is the one picked, not necessarily the operator.
QString TQuickhookupFrm::receiptStatements(const Entries &entries, const QString &journal) const
{
    // Describes a single cash receipt for the new installation. The fields are filled from the
    // checked entries, so the date is already in its normal form.
    billing::JournalRow row;
    row.kind = QStringLiteral("已收");
    row.customerNumber = entries.value(Edit_AB);
    row.holderName = entries.value(Edit_AC);
    row.cashier = entries.value(CmbBox_CAA);
    row.settlement = QStringLiteral("现金");
    row.chargeType = QStringLiteral("新装");
    // The full advance is entered, not the rest after the fees. It has passed the WholeYuan rule,
    // so parse() succeeds and the journal gets no fraction.
    row.amount = *db::Decimal::parse(entries.value(Edit_CAG));
    row.receivedAt = entries.value(DtEdit_CAA);
    // The voucher number in the remark links the receipt to its order: 新装 followed by the text of
    // Edit_AA.
    row.remark = QStringLiteral("新装") + entries.value(Edit_AA);
    row.method = QStringLiteral("坐收");
    return billing::journalInsert(journal, row);
}

// Steps 6 to 13: the meter leaves stock and the order goes on the books like every
// installation's archive; no other customer's account is touched.
QString TQuickhookupFrm::accountStatements(const Entries &entries) const
{
    const auto q = [&entries](const QWidget *control) { return quoted(entries.value(control)); };
    const QString meter = q(CmbBox_DAA);
    // Without "where" and semicolon, unlike the ending in orderStatements(), because the same
    // condition is also handed to archiveStatements().
    const QString order = QStringLiteral("传票号=") + q(Edit_AA);
    // The meter goes from '正品' to '待装' and the order from '施工' to '归档' before archiveStatements()
    // follows with the same condition. The month passed to it comes from the workstation's date,
    // not from the 归档日期 that was typed.
    return QStringLiteral("update E_水表信息 set 水表状态='待装' where 水表编号=") + meter
        + QStringLiteral(";\nupdate F_报装申请 set 水表编号=") + meter
        + QStringLiteral(",施工备注=") + q(Edit_DAD) + QStringLiteral(",施工人员=") + q(CmbBox_DAB)
        + QStringLiteral(",施工日期=") + q(DtEdit_DAA) + QStringLiteral(",传票状态='归档' where ")
        + order + QStringLiteral(";\n")
        + installation::archiveStatements(order, workstation::today().month());
}

// Step 14: the order is archived, the last stage of an installation.
QString TQuickhookupFrm::archiveStatement(const Entries &entries) const
{
    const auto q = [&entries](const QWidget *control) { return quoted(entries.value(control)); };
    // Has to come after accountStatements(), which sets the same column to '归档'. In the reverse
    // order the installation would be left at that earlier state.
    return QStringLiteral("update F_报装申请 set 验收人员=") + q(CmbBox_EAA)
        + QStringLiteral(",用户评价=") + q(Edit_EAE) + QStringLiteral(",验收日期=") + q(DtEdit_EAA)
        + QStringLiteral(",验收备注=") + q(Edit_EAF)
        + QStringLiteral(",传票状态='已归档' where 传票号=") + q(Edit_AA) + QStringLiteral(";\n");
}

// Every entry but the two numbers and the fee starts empty for the next customer.
void TQuickhookupFrm::clearForNextCustomer()
{
    // The dates are emptied too, so they have to be entered again for each customer. The two
    // numbers are skipped because showNumbers() replaces them right after.
    for (QWidget *control : P_Bk->findChildren<QWidget *>()) {
        if (control->property(kFieldsProperty).toBool() && control != Edit_AA
            && control != Edit_AB && control != Edit_CAD)
            entry::setText(control, QString());
    }
}

WATER_MODULE(TQuickhookupFrm, "简化新装")
