/*
 * Switches the late fee on or off for the unpaid bills of a reading plan, or of one customer in
 * it, and brings the bill totals into line. Each button handler checks its inputs and passes them
 * to switchOn or switchOff, which build one SQL batch and run it through the shared pQuery. The
 * order inside a batch matters: flag and dates first, then the fee, then the totals that depend on
 * it. An empty customer stands for the whole plan, so the handlers for a single customer must
 * refuse an empty number.
 */
#include "modules/cwgl/latefeeset/U_latefeeset.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/billformula.h"
#include "runtime/clock.h"
#include "runtime/dateentry.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kSuccessOn = QStringLiteral("你已经成功设置该计划下所有用户要收取滞纳金！");
const QString kSuccessOff = QStringLiteral("你已经成功取消该计划下所有用户要收取滞纳金！");
const QString kNoPlanOn = QStringLiteral("请选择你要收取滞纳金的抄表计划！");
const QString kNoPlanOff = QStringLiteral("请选择你要取消收取滞纳金的抄表计划！");
// Closes both batches, so that the query ends on a result set; its rows are not read here.
const QString kClosingSelect = QStringLiteral("select * from B_用水性质");

// A group box of caption holding rows of (caption, control) and a button, centred.
QGroupBox *addPart(QVBoxLayout *page, QWidget *parent, const QString &caption,
                   std::initializer_list<std::pair<QString, QWidget *>> fields,
                   QPushButton *button)
{
    auto *box = new QGroupBox(caption, parent);
    auto *grid = new QGridLayout(box);
    int row = 0;
    // The controls are created under the page and move into the box here. After the loop row
    // stands one past the last field, which is where the button goes.
    for (const auto &[text, control] : fields) {
        grid->addWidget(new QLabel(text, box), row, 0);
        control->setParent(box);
        grid->addWidget(control, row++, 1);
    }
    button->setParent(box);
    grid->addWidget(button, row, 1);
    auto *centred = new QHBoxLayout;
    centred->addStretch();
    centred->addWidget(box);
    centred->addStretch();
    page->addLayout(centred);
    return box;
}

} // namespace

TLatefeesetFrm::TLatefeesetFrm()
{
    setObjectName(QStringLiteral("LatefeesetFrm"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    // Both pages must be built before the bind calls, because the button pointers are assigned
    // while the pages are created.
    createSwitchOnPage();
    createSwitchOffPage();
    bind(Bt_AA, &QPushButton::clicked, &TLatefeesetFrm::Bt_AAClick);
    bind(Bt_AB, &QPushButton::clicked, &TLatefeesetFrm::Bt_ABClick);
    bind(Bt_BA, &QPushButton::clicked, &TLatefeesetFrm::Bt_BAClick);
    bind(Bt_BB, &QPushButton::clicked, &TLatefeesetFrm::Bt_BBClick);
}

void TLatefeesetFrm::createSwitchOnPage()
{
    Sheet_A = named(new QWidget(PageControl), "Sheet_A");
    auto *layout = new QVBoxLayout(Sheet_A);
    layout->addStretch();
    const QString button = QStringLiteral("开始收取滞纳金");
    addPart(layout, Sheet_A, QStringLiteral("集体收取滞纳金设置"),
            {{QStringLiteral("抄表计划："), CmbBox_AA = newCombo(Sheet_A, "CmbBox_AA")},
             {QStringLiteral("收取日期："), DtEdit_AA = newDateEdit(Sheet_A, "DtEdit_AA")}},
            Bt_AA = named(new QPushButton(button, Sheet_A), "Bt_AA"));
    addPart(layout, Sheet_A, QStringLiteral("定向收取滞纳金设置"),
            {{QStringLiteral("抄表计划："), CmbBox_AB = newCombo(Sheet_A, "CmbBox_AB")},
             {QStringLiteral("收取日期："), DtEdit_AB = newDateEdit(Sheet_A, "DtEdit_AB")},
             {QStringLiteral("用户编号："), Edit_AB = newEdit(Sheet_A, "Edit_AB")}},
            Bt_AB = named(new QPushButton(button, Sheet_A), "Bt_AB"));
    layout->addStretch();
    PageControl->addTab(Sheet_A, QStringLiteral("收取滞纳金设置"));
}

void TLatefeesetFrm::createSwitchOffPage()
{
    Sheet_B = named(new QWidget(PageControl), "Sheet_B");
    auto *layout = new QVBoxLayout(Sheet_B);
    layout->addStretch();
    const QString button = QStringLiteral("取消收取滞纳金");
    addPart(layout, Sheet_B, QStringLiteral("集体取消滞纳金收取设置"),
            {{QStringLiteral("抄表计划："), CmbBox_BA = newCombo(Sheet_B, "CmbBox_BA")}},
            Bt_BA = named(new QPushButton(button, Sheet_B), "Bt_BA"));
    addPart(layout, Sheet_B, QStringLiteral("定向取消滞纳金收取设置"),
            {{QStringLiteral("抄表计划："), CmbBox_BB = newCombo(Sheet_B, "CmbBox_BB")},
             {QStringLiteral("用户编号："), Edit_BB = newEdit(Sheet_B, "Edit_BB")}},
            Bt_BB = named(new QPushButton(button, Sheet_B), "Bt_BB"));
    layout->addStretch();
    PageControl->addTab(Sheet_B, QStringLiteral("取消滞纳金收取设置"));
}

void TLatefeesetFrm::openModule()
{
    // The query is run again for each box, so each fill starts from a fresh result. Grouping lists
    // a plan once however many bills it has, and paid bills count too, so a plan without open
    // bills can appear.
    for (QComboBox *box : {CmbBox_AA, CmbBox_AB, CmbBox_BA, CmbBox_BB}) {
        LogAndOpen(OperatorName, *pQuery,
                   QStringLiteral("select 抄表计划 from K_欠费用户 group by 抄表计划 "
                                  "order by 抄表计划"));
        fillComboFromDataSet(*pQuery, box, QStringLiteral("抄表计划"));
    }
}

namespace {

// Returns the WHERE clause shared by the updates of a batch. It starts with a space and has no
// terminator, so callers can append further conditions. An empty customer leaves the whole plan
// selected.
QString openBills(const QString &plan, const QString &customer)
{
    QString condition = QStringLiteral(" where 抄表计划=%1 and 收费与否='未收'").arg(quoted(plan));
    if (!customer.isEmpty())
        condition += QStringLiteral(" and 用户编号=") + quoted(customer);
    return condition;
}

// Bill total, invoice in whole yuan less the prepaid part, and the rounding remainder,
// from the base and the fee now set.
QString recomputed(const QString &bills)
{
    // Each step reads what the one before it wrote. With a base of 83.40, a fee of 1 and 20 of
    // prepaid money, the total is 84.40, the invoice 84, the remainder 0.40 and the final invoice
    // 64. The remainder must be taken before the prepaid part comes off, or it would be 20.40. The
    // text from carriedRemainderChange goes in while the invoice and remainder still hold their
    // old values, and it must bring its own terminator.
    return QStringLiteral("update K_欠费用户 set 本期金额=收滞金额+滞纳金") + bills
           + QStringLiteral(";\n") + billing::carriedRemainderChange(bills)
           + QStringLiteral("update K_欠费用户 set 开票金额=round(本期金额,0)") + bills
           + QStringLiteral(";\nupdate K_欠费用户 set 累积欠费=本期金额-开票金额") + bills
           + QStringLiteral(";\nupdate K_欠费用户 set 开票金额=开票金额-扣除预存") + bills
           + QStringLiteral(";\n");
}

} // namespace

void TLatefeesetFrm::switchOn(const QString &plan, const QString &customer, const QDate &start)
{
    const QString today = quoted(shortDate(workstation::today()));
    const QString bills = openBills(plan, customer);
    // The first update sets this flag on all the selected bills, so the condition holds only for
    // the statements after it.
    const QString charged = bills + QStringLiteral(" and 收滞与否=1");
    // Clears any earlier fee and stores both dates in the bill, where the next statement reads
    // them; the fee is worked out afresh and not added to an old one.
    QString sql = QStringLiteral("update K_欠费用户 set 当前日期=%1,滞纳金=0,收滞与否=1,收滞日期=%2")
                      .arg(today, quoted(shortDate(start)))
                  + bills + QStringLiteral(";\n");
    // Half a percent of the base for each day since the start: 80 over 30 days gives 80 * 0.005 *
    // 30 = 12.
    sql += QStringLiteral("update K_欠费用户 set 滞纳金=round(收滞金额*0.005*"
                          "datediff(当前日期,收滞日期),2)")
           + charged + QStringLiteral(";\n");
    // Caps the fee at half the base, which is reached after 100 days: 80 over 120 days would be 48
    // and becomes 40.
    sql += QStringLiteral("update K_欠费用户 set 滞纳金=收滞金额/2") + charged
           + QStringLiteral(" and 滞纳金>收滞金额/2;\n");
    // Raises a smaller fee to 1, so a bill charged from today pays 1 and not 0. Coming after the
    // cap, the minimum wins: a base of 1.50 is capped at 0.75 and then raised to 1.
    sql += QStringLiteral("update K_欠费用户 set 滞纳金=1") + charged
           + QStringLiteral(" and 滞纳金<1;\n");
    sql += recomputed(charged) + kClosingSelect;
    LogAndOpen(OperatorName, *pQuery, sql);
    showTip(kSuccessOn);
}

// Sets the fee to zero and clears the flag, then recomputes, so the total falls back to the base.
// The start date stored by an earlier switch-on is left in the bill.
void TLatefeesetFrm::switchOff(const QString &plan, const QString &customer)
{
    const QString today = quoted(shortDate(workstation::today()));
    const QString bills = openBills(plan, customer);
    QString sql = QStringLiteral("update K_欠费用户 set 当前日期=%1,滞纳金=0,收滞与否=0").arg(today)
                  + bills + QStringLiteral(";\n");
    sql += recomputed(bills + QStringLiteral(" and 收滞与否=0")) + kClosingSelect;
    LogAndOpen(OperatorName, *pQuery, sql);
    showTip(kSuccessOff);
}

void TLatefeesetFrm::Bt_AAClick()
{
    const QString plan = CmbBox_AA->currentText().trimmed();
    if (plan.isEmpty()) {
        showTip(kNoPlanOn);
        return;
    }
    // Without a valid date nothing is run. The empty customer makes the change cover the whole
    // plan.
    if (const std::optional<QDate> start = checkedDate(DtEdit_AA, QStringLiteral("收取日期")))
        switchOn(plan, QString(), *start);
}

void TLatefeesetFrm::Bt_ABClick()
{
    const QString plan = CmbBox_AB->currentText().trimmed();
    if (plan.isEmpty()) {
        showTip(kNoPlanOn);
        return;
    }
    const QString customer = trimmedText(Edit_AB);
    // This check keeps the change to one customer: an empty number passed on would charge all open
    // bills of the plan.
    if (customer.isEmpty()) {
        showTip(QStringLiteral("请输入你需要收取滞纳金的用户编号！"));
        return;
    }
    if (const std::optional<QDate> start = checkedDate(DtEdit_AB, QStringLiteral("收取日期")))
        switchOn(plan, customer, *start);
}

void TLatefeesetFrm::Bt_BAClick()
{
    const QString plan = CmbBox_BA->currentText().trimmed();
    if (plan.isEmpty()) {
        showTip(kNoPlanOff);
        return;
    }
    switchOff(plan, QString());
}

void TLatefeesetFrm::Bt_BBClick()
{
    const QString plan = CmbBox_BB->currentText().trimmed();
    if (plan.isEmpty()) {
        showTip(kNoPlanOff);
        return;
    }
    const QString customer = trimmedText(Edit_BB);
    // As when switching on, an empty number would reach the whole plan, so it is refused here.
    if (customer.isEmpty()) {
        showTip(QStringLiteral("请输入你需要取消收取滞纳金的用户编号！"));
        return;
    }
    switchOff(plan, customer);
}

WATER_MODULE(TLatefeesetFrm, "设置滞纳金")
