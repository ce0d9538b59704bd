/*
 * Corrects the previous or current register reading of one customer meter within a meter-reading
 * plan and has the meter billed again. A query by plan, optionally narrowed by one column, fills
 * the grid and fixes the plan that corrections go to. Clicking a row copies its readings into the
 * entry fields, and the correction is then checked, confirmed if money was already collected, and
 * run as a guarded batch. The handlers share pQuery, so each result must be used up before the
 * next statement is opened.
 */
#include "modules/cwgl/baseedit/U_baseedit.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/billformula.h"
#include "runtime/billing/journal.h"
#include "runtime/billing/registerlimit.h"
#include "runtime/clock.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/querypage.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Serves both as an entry of the condition box and as the value its text is compared with, so both
// uses must keep this one constant.
const QString kAllUsers = QStringLiteral("<所有用户>");
// The columns a query may look in: the condition box offers these and nothing else
// reaches the statement.
const QStringList kConditions = {QStringLiteral("用户编号"), QStringLiteral("用户姓名"),
                                 QStringLiteral("本组序号")};

// Surrounding blanks are accepted, but empty text or a form such as "12.5" throws. The ok flag is
// needed because toLongLong returns 0 on failure, which would pass for a real reading of 0.
qint64 wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' 不是有效的整数").arg(text).toStdString());
    return value;
}

// The label gets its parent explicitly because the row is not yet part of the form's layout when
// this runs; the parent then owns and deletes it.
void addField(QWidget *parent, QHBoxLayout *row, const QString &caption, QWidget *control)
{
    row->addWidget(new QLabel(caption, parent));
    row->addWidget(control);
}

} // namespace

// createScreen has to come first, since bind needs the widgets it creates. The activated signal
// fires when the user picks an entry, not when code changes the selection.
TBaseeditFrm::TBaseeditFrm()
{
    setObjectName(QStringLiteral("BaseeditFrm"));
    createScreen();
    bind(CmbBox_B, &QComboBox::activated, &TBaseeditFrm::CmbBox_BChange);
    bind(Bt_C, &QPushButton::clicked, &TBaseeditFrm::Bt_CClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TBaseeditFrm::SGrid_AClick);
    bind(Bt_B, &QPushButton::clicked, &TBaseeditFrm::Bt_BClick);
    bind(Bt_A, &QPushButton::clicked, &TBaseeditFrm::Bt_AClick);
}

void TBaseeditFrm::createScreen()
{
    auto *query = new QHBoxLayout;
    CmbBox_B = querypage::newPickList(this, "CmbBox_B", QStringList{kAllUsers} + kConditions);
    addField(this, query, QStringLiteral("查询条件："), CmbBox_B);
    addField(this, query, QStringLiteral("查询值："), Edit_A = newEdit(this, "Edit_A"));
    addField(this, query, QStringLiteral("抄表计划："),
             CmbBox_C = querypage::newPickList(this, "CmbBox_C"));
    CmbBox_C->setMinimumWidth(160);
    query->addWidget(Bt_C = named(new QPushButton(QStringLiteral("查询"), this), "Bt_C"));
    query->addStretch();

    auto *box = new QGroupBox(QStringLiteral("待修改底数用户"), this);
    SGrid_A = named(new ui::StringGrid(box), "SGrid_A");
    SGrid_A->setSelectionBehavior(QAbstractItemView::SelectRows);
    (new QVBoxLayout(box))->addWidget(SGrid_A);

    auto *entry = new QHBoxLayout;
    addField(this, entry, QStringLiteral("户主姓名："), Edit_B = newEdit(this, "Edit_B", true));
    addField(this, entry, QStringLiteral("水表编号："), Edit_C = newEdit(this, "Edit_C", true));
    addField(this, entry, QStringLiteral("上期示数："), Edit_D = newEdit(this, "Edit_D", true));
    addField(this, entry, QStringLiteral("本期示数："), Edit_E = newEdit(this, "Edit_E", true));
    addField(this, entry, QStringLiteral("修改值："), Edit_F = newEdit(this, "Edit_F"));
    entry->addWidget(RadBox_A = named(new QRadioButton(QStringLiteral("修改上期"), this),
                                      "RadBox_A"));
    entry->addWidget(RadBox_B = named(new QRadioButton(QStringLiteral("修改本期"), this),
                                      "RadBox_B"));
    // Correcting the current reading is the default; SGrid_AClick returns to it for each picked
    // row.
    RadBox_B->setChecked(true);
    entry->addStretch();
    entry->addWidget(Bt_B = named(new QPushButton(QStringLiteral("底数修改"), this), "Bt_B"));
    entry->addWidget(Bt_A = named(new QPushButton(QStringLiteral("关闭"), this), "Bt_A"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(query);
    layout->addWidget(box, 1);
    layout->addLayout(entry);
}

// The plan names must be in the box before the second select replaces them in pQuery. Plans with
// the status 完成 are not offered. m_plan is not set here, so a correction is possible only after a
// successful query.
void TBaseeditFrm::openModule()
{
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select 计划名称 from J_抄表计划 where not(计划状态='完成') "
                              "order by 计划名称"));
    fillComboFromDataSet(*pQuery, CmbBox_C, QStringLiteral("计划名称"));
    LogAndOpen(OperatorName, *pQuery,
               QStringLiteral("select %1 from K_欠费用户 where 所属总表 is null")
                   .arg(billing::correctionColumns()));
    FillGridFromDataSet(*pQuery, SGrid_A);
}

void TBaseeditFrm::CmbBox_BChange()
{
    Edit_A->clear();
    Edit_A->setEnabled(CmbBox_B->currentText() != kAllUsers);
}

void TBaseeditFrm::clearEntry()
{
    clearEdits({Edit_B, Edit_C, Edit_D, Edit_E, Edit_F});
}

void TBaseeditFrm::Bt_CClick()
{
    const QString planName = CmbBox_C->currentText().trimmed();
    if (planName.isEmpty()) {
        showTip(QStringLiteral("请先选择需要修改底数用户的抄表计划！"));
        return;
    }
    // The entry for all users is no column of kConditions, so it is told apart first and the
    // empty-column tip is kept for a box without a usable choice.
    const bool allUsers = CmbBox_B->currentText() == kAllUsers;
    const QString column = querypage::pickedColumn(CmbBox_B, kConditions);
    if (!allUsers && column.isEmpty()) {
        showTip(QStringLiteral("请先选择需要修改底数用户的查询条件！"));
        return;
    }
    const billing::Runner run{OperatorName};
    const std::optional<billing::Plan> plan = billing::findPlan(run, *pQuery, planName);
    if (!plan || !plan->hasTables()) {
        showTip(QStringLiteral("抄表计划[%1]不存在或者它的数据表已经丢失,请重新选择!")
                    .arg(planName));
        return;
    }
    // Stays empty for all users, which lists the whole bill table. Each statement takes its parts
    // in a single arg() call, so a "%1" typed as the query value is not itself replaced by a later
    // substitution.
    QString where;
    if (!allUsers) {
        where = QStringLiteral(" where %1 like %2")
                    .arg(column, querypage::startsPattern(trimmedText(Edit_A)));
    }
    run.open(*pQuery, QStringLiteral("select %1 from %2%3 order by 本组序号")
                          .arg(billing::correctionColumns(), plan->billTable(), where));
    FillGridFromDataSet(*pQuery, SGrid_A);
    // Set only once the rows are on screen. A query refused earlier leaves both the old list and
    // its plan in place, and a later change in the plan box does not redirect a correction. The
    // entry fields are emptied because they may describe a meter of the previous list.
    m_plan = plan;
    clearEntry();
}

// The column numbers follow the order of billing::correctionColumns(), so a change there must be
// matched here. Rows below 1 are ignored. The new value is cleared so that one typed for another
// meter cannot be carried over.
void TBaseeditFrm::SGrid_AClick()
{
    const int row = pickedRow(SGrid_A);
    if (row < 1)
        return;
    Edit_B->setText(SGrid_A->cell(3, row));
    Edit_C->setText(SGrid_A->cell(2, row));
    Edit_D->setText(SGrid_A->cell(9, row));
    Edit_E->setText(SGrid_A->cell(10, row));
    Edit_F->clear();
    RadBox_B->setChecked(true);
}

// Returns true without asking when the query finds no receipt. Otherwise it lists each receipt and
// returns true only on Yes, because billing again voids them and the money has to be refunded.
bool TBaseeditFrm::confirmCollected(const billing::Plan &plan, const QString &meter,
                                    const QStringList &journals)
{
    LogAndOpen(OperatorName, *pQuery, billing::collectedReceipts(plan, meter, journals));
    if (pQuery->isEmpty())
        return true;
    QStringList receipts;
    for (pQuery->first(); !pQuery->eof(); pQuery->next()) {
        receipts << QStringLiteral("票据编号%1 收款金额%2元 (%3)")
                        .arg(pQuery->field(0).asString(), pQuery->field(1).asString(),
                             pQuery->field(2).asString());
    }
    return ShowMessageBox(QStringLiteral("该户本计划的水费已经收取：\n%1\n重新出票后这些收据将"
                                         "作废，已收的水费需要退还给用户。确实要修改底数吗？")
                              .arg(receipts.join(u'\n')),
                          QStringLiteral("提示"), ui::MbYesNo)
           == ui::IdYes;
}

// The checks run from cheap to costly, and nothing is billed again until the batch at the end. An
// empty new value returns before the shown readings are parsed, as parsing throws on empty fields.
void TBaseeditFrm::Bt_BClick()
{
    if (trimmedText(Edit_F).isEmpty())
        return;
    const QString meter = trimmedText(Edit_C);
    const qint64 previous = wholeNumber(Edit_D->text());
    const qint64 current = wholeNumber(Edit_E->text());
    // A reading typed as it is read off the register, or refused: never a negative one
    // (below the current reading it would bill water never drawn), never one turned into
    // another number.
    if (const auto problem = billing::readingTextProblem(Edit_F->text(), QStringLiteral("修改值"))) {
        showTip(*problem);
        Edit_F->setFocus();
        return;
    }
    // Converted only after readingTextProblem has accepted the text.
    const qint64 value = billing::readingValue(Edit_F->text());
    if (!m_plan)
        return;
    const bool changePrevious = RadBox_A->isChecked();
    // Equal readings are allowed and mean no consumption. With 120 and 150 on screen, a new
    // previous reading of 150 passes and 151 is refused; a new current reading of 120 passes and
    // 119 is refused.
    if (changePrevious && value > current) {
        ShowMessageBox(QStringLiteral("你修改的上期示数大于本期示数，请重新输入数据！"),
                       QStringLiteral("警告"), ui::MbOk);
        Edit_F->clear();
        return;
    }
    if (!changePrevious && previous > value) {
        ShowMessageBox(QStringLiteral("你修改的本期示数小于上期示数，请重新输入数据！"),
                       QStringLiteral("警告"), ui::MbOk);
        Edit_F->clear();
        return;
    }
    const billing::Runner run{OperatorName};
    // Said before the question about collected receipts; the batch checks it again.
    if (const qint64 largest = billing::registerOf(run, *pQuery, meter);
        largest > 0 && value > largest) {
        // A register of 9999 still takes 9999 and refuses 10000. A largest reading of 0 or less
        // sets no limit here. The typed value stays in the field to be edited.
        showTip(billing::aboveRegisterMessage(largest));
        Edit_F->setFocus();
        return;
    }
    const QString journal = billing::ensureJournal(*pQuery);
    // A bill of this plan may have been collected in an earlier year's journal. What the
    // question shows is what the correction voids: a receipt posted after this read
    // refuses the batch.
    const billing::ReceiptsSeen seen = billing::receiptsSeen(run, *pQuery, *m_plan, meter);
    // The same seen value goes into the batch below, so the clerk's answer and the rebilling rest
    // on one reading of the receipts.
    if (!confirmCollected(*m_plan, meter, seen.journals))
        return;
    const QString today = workstation::today().toString(QStringLiteral("yyyy/MM/dd"));
    if (!run.guarded(*pQuery,
                     billing::refuseAboveRegister(quoted(meter), QString::number(value))
                         + billing::meterRebilling(*m_plan, meter,
                                             changePrevious ? billing::Reading::Previous
                                                            : billing::Reading::Current,
                                             value, seen, journal, today),
                     true))
        return;
    // No new select is run: the grid shows what the batch left in pQuery, so that result must keep
    // the columns SGrid_AClick reads. A failed batch returns before this and leaves the list and
    // the typed value as they were.
    FillGridFromDataSet(*pQuery, SGrid_A);
    clearEntry();
    ShowMessageBox(QStringLiteral("底数修改成功，该户可以重新出票！"), QStringLiteral("提示"),
                   ui::MbOk);
}

void TBaseeditFrm::Bt_AClick()
{
    close();
}

WATER_MODULE(TBaseeditFrm, "修改底数")
