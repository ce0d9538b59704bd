// 设置滞纳金 through its real widgets: the fee from the base and the days, its cap and
// floor, the recomputed open bill, and switching off back to the base.
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Two plans whose bills share the customer L1, so a fee that reached past the chosen plan would
// show up in the other one.
const QString kPlan = QStringLiteral("2017N03_2017N05");
const QString kOtherPlan = QStringLiteral("2017N06_2017N08");

// One unpaid bill of kPlan: the amounts SetUp inserts, the start date typed for it, and the row
// bill() must return with the fee on and with it off.
struct LateFee
{
    const char *customer;
    const char *base;      // 收滞金额
    // Lowers 开票金额 alone. L7 differs from L6 only by a deduction of 20, and its invoice is 110
    // instead of 130 while fee, amount and remainder stay equal.
    const char *deducted;  // 扣除预存
    int daysBack;          // start date = today - daysBack
    const char *on;        // 滞纳金|本期金额|开票金额|累积欠费 after switching on
    const char *off;       // the same after switching the plan off
};

const LateFee kFees[] = {
    {"L1", "100.00", "0", 30, "15|115|115|0", "0|100|100|0"},
    {"L2", "100.00", "0", 120, "50|150|150|0", "0|100|100|0"},
    {"L3", "100.00", "0", 0, "1|101|101|0", "0|100|100|0"},
    {"L4", "100.00", "0", -3, "1|101|101|0", "0|100|100|0"},
    {"L5", "1.50", "0", 200, "1|2.5|3|-0.5", "0|1.5|2|-0.5"},
    {"L6", "123.45", "0", 11, "6.79|130.24|130|0.24", "0|123.45|123|0.45"},
    {"L7", "123.45", "20", 11, "6.79|130.24|110|0.24", "0|123.45|103|0.45"},
};

class LatefeesetTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        db::Connection &c = m_database.checker();
        for (const LateFee &fee : kFees) {
            addBill(kPlan, QString::fromUtf8(fee.customer), QString::fromUtf8(fee.base),
                    QString::fromUtf8(fee.deducted), u"未收"_qs);
        }
        // Two bills that must not change: one of kPlan already paid, and one of customer L1 in the
        // other plan.
        addBill(kPlan, u"P1"_qs, u"100"_qs, u"100"_qs, u"已收"_qs);
        addBill(kOtherPlan, u"L1"_qs, u"100"_qs, u"0"_qs, u"未收"_qs);
        (void)c;
        openModule(QStringLiteral("cwgl/latefeeset.so"), QStringLiteral("LatefeesetFrm"));
    }

    // Inserts a bill without a fee whose amounts agree with each other: base 123.45 with 20
    // deducted gives an invoice of 123 - 20 = 103 and a remainder of 0.45. The meter number is "M"
    // plus the customer, which the tests on reading accounts rely on when they insert MS1 and ML6.
    void addBill(const QString &plan, const QString &customer, const QString &base,
                 const QString &deducted, const QString &state)
    {
        exec(m_database.checker(),
             u"insert into K_欠费用户 (抄表计划,用户编号,水表编号,收费与否,收滞金额,本期金额,"
             "开票金额,扣除预存,滞纳金,累积欠费) values ('%1','%2','M%2','%3',%4,%4,"
             "round(%4,0)-%5,%5,0,%4-round(%4,0))"_qs.arg(plan, customer, state, base, deducted));
    }
    QString bill(const QString &customer, const QString &plan = kPlan)
    {
        // value(0) turns a missing bill into an empty string, so the comparison fails instead of
        // the test crashing.
        return rows(m_database.checker(),
                    u"select 滞纳金,本期金额,开票金额,累积欠费 from K_欠费用户 where 用户编号='%1' "
                    "and 抄表计划='%2'"_qs.arg(customer, plan))
            .value(0);
    }
    // Snapshot of the whole bill table; the fixed order lets two snapshots be compared as plain
    // text.
    QString all() { return rows(m_database.checker(), u"select * from K_欠费用户 order by "
                                                      "抄表计划,用户编号"_qs).join(u'\n'); }
    void pickPlan(const char *box, const QString &plan)
    {
        // On a box that is not editable, setCurrentText selects only an item already in the list
        // and otherwise leaves the selection as it was.
        control<QComboBox>(box)->setCurrentText(plan);
    }
};

TEST_F(LatefeesetTest, FeesOnPerCustomerThenOffForThePlan)
{
    EXPECT_EQ(m_host.describe(), u"设置滞纳金"_qs);
    EXPECT_EQ(control("DtEdit_AA")->text(), QDate::currentDate().toString(u"yyyy/MM/dd"));
    for (const LateFee &fee : kFees) {
        const QString customer = QString::fromUtf8(fee.customer);
        SCOPED_TRACE(customer.toStdString());
        pickPlan("CmbBox_AB", kPlan);
        // A negative daysBack puts the start date in the future: L4 starts three days from now and
        // still gets the minimum fee.
        control("DtEdit_AB")->setText(
            QDate::currentDate().addDays(-fee.daysBack).toString(u"yyyy/MM/dd"));
        control("Edit_AB")->setText(customer);
        // Each turn expects the same text, so an old message left here would hide a click that
        // showed none.
        m_dialogs.clear();
        click("Bt_AB");
        EXPECT_EQ(m_dialogs.lastMessage(), u"你已经成功设置该计划下所有用户要收取滞纳金！"_qs);
        EXPECT_EQ(bill(customer), QString::fromUtf8(fee.on));
    }
    // Bills paid from the balance and the customer's bill of another plan stay.
    EXPECT_EQ(bill(u"P1"_qs), u"0|100|0|0"_qs);
    EXPECT_EQ(bill(u"L1"_qs, kOtherPlan), u"0|100|100|0"_qs);

    // One click takes the fee off all seven bills, although each was switched on separately with
    // its own date.
    pickPlan("CmbBox_BA", kPlan);
    click("Bt_BA");
    EXPECT_EQ(m_dialogs.lastMessage(), u"你已经成功取消该计划下所有用户要收取滞纳金！"_qs);
    for (const LateFee &fee : kFees) {
        SCOPED_TRACE(fee.customer);
        EXPECT_EQ(bill(QString::fromUtf8(fee.customer)), QString::fromUtf8(fee.off));
    }
    // Seven is the number of kFees rows. The plan holds eight bills, so the paid one of P1 is not
    // marked by the switch-off.
    EXPECT_EQ(scalar(m_database.checker(),
                     u"select count(*) from K_欠费用户 where 收滞与否=0 and 抄表计划='%1'"_qs
                         .arg(kPlan)),
              u"7"_qs);
}

TEST_F(LatefeesetTest, WholePlanOnAndOneCustomerOff)
{
    pickPlan("CmbBox_AA", kPlan);
    control("DtEdit_AA")->setText(QDate::currentDate().addDays(-30).toString(u"yyyy/MM/dd"));
    click("Bt_AA");
    EXPECT_EQ(bill(u"L1"_qs), u"15|115|115|0"_qs);
    // 123.45 * 0.005 * 30 = 18.5175, kept as 18.52. The amount 141.97 rounds up to 142, less the
    // 20 deducted is 122, and the remainder turns negative: 141.97 - 142 = -0.03.
    EXPECT_EQ(bill(u"L7"_qs), u"18.52|141.97|122|-0.03"_qs);
    EXPECT_EQ(bill(u"L1"_qs, kOtherPlan), u"0|100|100|0"_qs);

    pickPlan("CmbBox_BB", kPlan);
    control("Edit_BB")->setText(u"L1"_qs);
    click("Bt_BB");
    EXPECT_EQ(bill(u"L1"_qs), u"0|100|100|0"_qs);
    // L2 keeps its fee when only L1 is switched off. It is 15 here and not the 50 of kFees because
    // the whole plan starts 30 days back.
    EXPECT_EQ(bill(u"L2"_qs), u"15|115|115|0"_qs);
}

// The submission of a plan carries each open bill's rounding remainder into the
// reading account, where the next plan takes it from. A fee switched on or off later
// changes that remainder: the change follows it there, and only there.
TEST_F(LatefeesetTest, AFeeOnABillOfASubmittedPlanMovesTheCarriedRemainder)
{
    db::Connection &c = m_database.checker();
    // kPlan is still taking readings while kOtherPlan is finished, so only the bills of kOtherPlan
    // have a remainder that was carried on.
    exec(c, u"insert into J_抄表计划 (计划名称,计划状态) values ('%1','录入示数'),('%2','完成')"_qs
                .arg(kPlan, kOtherPlan));
    addBill(kOtherPlan, u"S1"_qs, u"123.45"_qs, u"0"_qs, u"未收"_qs);
    // MS1 starts with exactly the remainder of the bill of S1, 123.45 - 123 = 0.45. ML6 starts
    // with 0.1, which matches no remainder of L6, so any write to it is noticed.
    exec(c, u"insert into G_抄表信息 (水表编号,用户编号,累积欠费) values ('MS1','S1',0.45),"
            "('ML6','L6',0.1)"_qs);
    const auto carried = [&c](const char *meter) {
        return scalar(c, u"select 累积欠费 from G_抄表信息 where 水表编号='%1'"_qs.arg(
                             QString::fromUtf8(meter)));
    };
    const QString elevenDaysBack = QDate::currentDate().addDays(-11).toString(u"yyyy/MM/dd");
    // The steps build on each other and must stay in this order. The first moves MS1 by 0.24 -
    // 0.45 = -0.21, the second changes a bill of the open plan and no account, and the third
    // undoes the first.
    const struct
    {
        QString plan;
        const char *customer;
        bool on;
        const char *bill;
        const char *s1, *l6; // 累积欠费 of the two reading accounts afterwards
    } steps[] = {
        {kOtherPlan, "S1", true, "6.79|130.24|130|0.24", "0.24", "0.1"},
        {kPlan, "L6", true, "6.79|130.24|130|0.24", "0.24", "0.1"},
        {kOtherPlan, "S1", false, "0|123.45|123|0.45", "0.45", "0.1"},
    };
    for (const auto &step : steps) {
        const QString customer = QString::fromUtf8(step.customer);
        SCOPED_TRACE(customer.toStdString() + (step.on ? " on" : " off"));
        if (step.on) {
            pickPlan("CmbBox_AB", step.plan);
            control("DtEdit_AB")->setText(elevenDaysBack);
            control("Edit_AB")->setText(customer);
            click("Bt_AB");
        } else {
            pickPlan("CmbBox_BB", step.plan);
            control("Edit_BB")->setText(customer);
            click("Bt_BB");
        }
        EXPECT_EQ(bill(customer, step.plan), QString::fromUtf8(step.bill));
        EXPECT_EQ(carried("MS1"), QString::fromUtf8(step.s1));
        EXPECT_EQ(carried("ML6"), QString::fromUtf8(step.l6));
    }
}

// A meter swapped (twice) after the plan was submitted: the remainder the submission
// carried sits in the customer's account under the meter fitted last; the closed account
// of another customer on the reused old number is not his.
TEST_F(LatefeesetTest, AFeeAfterAMeterSwapMovesTheRemainderOfTheCustomersAccount)
{
    db::Connection &c = m_database.checker();
    exec(c, u"insert into J_抄表计划 (计划名称,计划状态) values ('%1','完成')"_qs.arg(kOtherPlan));
    addBill(kOtherPlan, u"S1"_qs, u"123.45"_qs, u"0"_qs, u"未收"_qs);
    // The bill still names MS1, but that number now belongs to the closed account of S0; the
    // account of S1 has moved on to MS1-C.
    exec(c, u"insert into G_抄表信息 (水表编号,用户编号,累积欠费,抄表状态) values "
            "('MS1-C','S1',0.45,'正常'),('MS1','S0',0.2,'销户')"_qs);
    // S1 has to be followed over two swaps, MS1 to MS1-B to MS1-C. The row of S0 starts from the
    // same old number and would lead astray a search that ignores the customer.
    exec(c, u"insert into F_故障归档 (用户编号,坏表编号,新表编号) values ('S1','MS1','MS1-B'),"
            "('S1','MS1-B','MS1-C'),('S0','MS1','X')"_qs);
    pickPlan("CmbBox_AB", kOtherPlan);
    control("DtEdit_AB")->setText(QDate::currentDate().addDays(-11).toString(u"yyyy/MM/dd"));
    control("Edit_AB")->setText(u"S1"_qs);
    click("Bt_AB");
    EXPECT_EQ(bill(u"S1"_qs, kOtherPlan), u"6.79|130.24|130|0.24"_qs);
    // Only the account of S1 moves, from 0.45 to 0.24; S0 keeps its 0.2.
    EXPECT_EQ(rows(c, u"select 用户编号,水表编号,累积欠费 from G_抄表信息 order by 用户编号"_qs),
              (QStringList{u"S0|MS1|0.2"_qs, u"S1|MS1-C|0.24"_qs}));
}

TEST_F(LatefeesetTest, RefusalsWriteNothing)
{
    const QString before = all();
    const struct
    {
        const char *button;
        const char *message;
    } refusals[] = {
        {"Bt_AA", "请选择你要收取滞纳金的抄表计划！"},
        {"Bt_AB", "请选择你要收取滞纳金的抄表计划！"},
        {"Bt_BA", "请选择你要取消收取滞纳金的抄表计划！"},
        {"Bt_BB", "请选择你要取消收取滞纳金的抄表计划！"},
    };
    // Index -1 leaves a box without a choice, so each of the four buttons must stop at the missing
    // plan.
    for (const char *box : {"CmbBox_AA", "CmbBox_AB", "CmbBox_BA", "CmbBox_BB"})
        control<QComboBox>(box)->setCurrentIndex(-1);
    for (const auto &refusal : refusals) {
        m_dialogs.clear();
        click(refusal.button);
        EXPECT_EQ(m_dialogs.lastMessage(), QString::fromUtf8(refusal.message));
    }
    // With a plan chosen the check gets as far as the customer number, which this test never fills
    // in.
    pickPlan("CmbBox_AB", kPlan);
    click("Bt_AB");
    EXPECT_EQ(m_dialogs.lastMessage(), u"请输入你需要收取滞纳金的用户编号！"_qs);
    pickPlan("CmbBox_BB", kPlan);
    click("Bt_BB");
    EXPECT_EQ(m_dialogs.lastMessage(), u"请输入你需要取消收取滞纳金的用户编号！"_qs);
    pickPlan("CmbBox_AA", kPlan);
    // A well-formed date that is not in the calendar, so checking the pattern alone would let it
    // through.
    control("DtEdit_AA")->setText(u"2024/02/30"_qs);
    click("Bt_AA");
    EXPECT_EQ(m_dialogs.lastMessage(), u"请输入正确的收取日期！"_qs);
    // A single comparison at the end covers all seven refused clicks.
    EXPECT_EQ(all(), before);
}

} // namespace
