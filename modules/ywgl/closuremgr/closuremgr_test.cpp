// The closure order: the account closed for good, the meter sent to calibration, a
// closure never paid that leaves the meter in the plans, and a later customer of the
// same meter number whose orders never touch the closed account.

#include "tests/support/meterservicefixture.h"

#include "runtime/billing/plantables.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class ClosuremgrTest : public MeterServiceTest
{
protected:
    void SetUp() override
    {
        start(QStringLiteral("ywgl/closuremgr.so"), QStringLiteral("ClosuremgrFrm"),
              QStringLiteral("正常"));
    }

    // The valve shut at the survey reading; planName reads it there after the shut.
    void closeMeter(const QString &holder, const QString &reading, const QString &charge,
                    const QString &planName)
    {
        apply(holder, QStringLiteral("M1"));
        survey(reading);
        pay(charge);
        construct();
        readAndSubmit(planName, reading);
        archive();
    }
};

TEST_F(ClosuremgrTest, AClosedAccountLeavesThePlansAndItsMeterGoesToCalibration)
{
    // Books typed by hand can hold one meter number on two live accounts: only the
    // order's customer meter is read and closed.
    exec(checker(), QStringLiteral("update G_抄表信息 set 抄表状态='暂停' where 用户编号='100000'"));
    closeMeter(QStringLiteral("张三"), QStringLiteral("104"), QStringLiteral("10"),
               QStringLiteral("2017N03_2017N03"));
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("用户张三已经成功销户！"));
    const QString id = value(QStringLiteral("select 传票ID from F_销户营业"));
    EXPECT_EQ(query(QStringLiteral("select 水表底数,水表示数,应缴水费,传票状态 from F_销户营业")),
              QStringList({"100|104|10|已归档"}));
    EXPECT_EQ(journal(), QStringList({"已收|100001|张三|admin|10|" + kToday + "|坐收|现金|销户|销户"
                                      + id}));
    EXPECT_EQ(accounts(), QStringList({"100000|M1|暂停|555", "100001|M1|销户|104",
                                       "100001|M2|正常|40", "100002|M3|正常|7"}))
        << "read after the shut";
    EXPECT_EQ(meters(), QStringList({"M1|待校", "M2|在用", "M3|在用"}));
    EXPECT_EQ(planned(QStringLiteral("2017N01_2017N02")),
              QStringList({"100001|M2|40", "100002|M3|7"}));

    // The search no longer lists the closed meter.
    show("Sheet_A");
    set("CmbBox_AA", QStringLiteral("用户编号"));
    set("Edit_AA", QStringLiteral("100001"));
    click("Bt_AA");
    EXPECT_EQ(gridRowCount(control<QWidget>("SGrid_A")), 2);
    EXPECT_EQ(cell(control<QWidget>("SGrid_A"), 5, 1), QStringLiteral("M2"));

    // Calibrated and back in stock, the meter goes to a new customer; closing that
    // customer's account leaves the old closed account as it was.
    exec(checker(), QStringLiteral("update E_水表信息 set 水表状态='在用' where 水表编号='M1'"));
    AccountRow later(QStringLiteral("100003"), QStringLiteral("M1"), QStringLiteral("东区"),
                     QStringLiteral("居民"), QStringLiteral("正常"), QStringLiteral("3"));
    later.holder = QStringLiteral("王五");
    addAccounts(checker(), {later});
    closeMeter(QStringLiteral("王五"), QStringLiteral("5"), QStringLiteral("5"),
               QStringLiteral("2017N04_2017N04"));
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("用户王五已经成功销户！"));
    EXPECT_EQ(query(QStringLiteral("select 用户编号,水表底数,水表示数 from F_销户营业 order by 传票ID")),
              QStringList({"100001|100|104", "100003|3|5"}))
        << "the base is the later customer's reading";
    EXPECT_EQ(accounts(), QStringList({"100000|M1|暂停|555", "100001|M1|销户|104",
                                       "100001|M2|正常|40", "100002|M3|正常|7",
                                       "100003|M1|销户|5"}));
    EXPECT_EQ(journal().size(), 2);
}

// A suspension of the meter surveyed and not yet archived has moved the account's
// reading to its survey reading, up to which its fee charged the water: the closure's
// survey counts from there, with no wait for the suspension that may never be paid.
TEST_F(ClosuremgrTest, TheSurveyCountsFromAnotherOrdersSurveyReading)
{
    exec(checker(), QStringLiteral("insert into F_暂停营业 (用户编号,水表编号,水表底数,水表示数,传票状态) "
                                   "values ('100001','M1',100,103,'缴费')"));
    exec(checker(), QStringLiteral("update G_抄表信息 set 水表示数=103 where 用户编号='100001' "
                                   "and 水表编号='M1'"));
    apply();
    survey(QStringLiteral("104"));
    EXPECT_EQ(query(QStringLiteral("select 水表底数,水表示数,应缴水费,传票状态 from F_销户营业")),
              QStringList{"103|104|2.5|缴费"});
}

// The customer changed his mind after the survey and never pays; orders only move
// forward. The meter stays in the plans, billed from the survey reading on.
TEST_F(ClosuremgrTest, AClosureNeverPaidLeavesTheMeterInThePlans)
{
    apply();
    survey(QStringLiteral("104"));
    EXPECT_EQ(query(QStringLiteral("select 水表底数,水表示数,应缴水费,传票状态 from F_销户营业")),
              QStringList{"100|104|10|缴费"});
    const struct
    {
        const char *plan;
        const char *previous;
        const char *reading;
    } months[] = {{"2017N03_2017N03", "104", "120"}, {"2017N04_2017N04", "120", "135"}};
    for (const auto &month : months) {
        SCOPED_TRACE(month.plan);
        const billing::Plan plan = makeEastPlan(QString::fromLatin1(month.plan));
        EXPECT_EQ(value(QStringLiteral("select 上期示数 from %1 where 水表编号='M1'")
                            .arg(plan.billTable())),
                  QString::fromLatin1(month.previous));
        ASSERT_TRUE(read(plan, QString::fromLatin1(month.reading)));
        ASSERT_TRUE(submit(plan));
    }
    EXPECT_EQ(accounts().value(1), QStringLiteral("100001|M1|正常|135"));
}

TEST_F(ClosuremgrTest, ThePaymentCorrectionKeepsTheAmount)
{
    apply();
    survey(QStringLiteral("104"));
    pay();
    show("Sheet_CB");
    clickRow("SGrid_C", 1);
    EXPECT_TRUE(control("Edit_CBD")->isReadOnly());
    EXPECT_TRUE(control("Edit_CBE")->isReadOnly());
    // The row stays in this year's journal: a date of another year, or after today, is
    // refused and nothing changes.
    const QString paidBefore = query(QStringLiteral("select 收款时间 from %1").arg(YearTableName()))
                                   .value(0);
    const QDate today = QDate::currentDate();
    const struct
    {
        QString date;
        QString message;
    } refused[] = {
        {QStringLiteral("2016/03/15"),
         QStringLiteral("该传票的收款记录在%1年的收费流水中，缴费日期必须在%1年内！").arg(today.year())},
        {today.addDays(1).toString(QStringLiteral("yyyy/MM/dd")),
         QStringLiteral("缴费时间不能晚于今天！")},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.date.toStdString());
        clickRow("SGrid_C", 1);
        set("DtEdit_CBA", r.date);
        click("Bt_CBA");
        EXPECT_EQ(m_dialogs.lastMessage(), r.message);
        EXPECT_EQ(query(QStringLiteral("select 收款时间 from %1").arg(YearTableName())),
                  QStringList{paidBefore});
    }
    const QString newYearsDay = QDate(today.year(), 1, 1).toString(QStringLiteral("yyyy/MM/dd"));
    clickRow("SGrid_C", 1);
    set("DtEdit_CBA", newYearsDay);
    click("Bt_CBA");
    EXPECT_EQ(query(QStringLiteral("select 应缴水费,缴费日期,传票状态 from F_销户营业")),
              QStringList({"10|" + newYearsDay + "|施工"}));
    EXPECT_EQ(query(QStringLiteral("select 收款金额,收款时间 from %1").arg(YearTableName())),
              QStringList({"10|" + newYearsDay}));
}

} // namespace
