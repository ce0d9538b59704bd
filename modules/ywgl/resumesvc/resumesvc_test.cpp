// The resumption order: a suspended customer meter back in the plans from the reading
// found on site, a closed account of the same meter number left closed, and an archive
// refused when the account was closed meanwhile.

#include "tests/support/meterservicefixture.h"

#include "runtime/workorder/meterserviceform.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class ResumesvcTest : public MeterServiceTest
{
protected:
    void SetUp() override
    {
        // 100001's meters are suspended, 100002's is in service.
        start(QStringLiteral("ywgl/resumesvc.so"), QStringLiteral("ResumesvcFrm"),
              QStringLiteral("暂停"));
        // This suspends every meter, M3 included, and the next statement puts only M3's account
        // back in service. M3 therefore ends the first test as 暂停 among the meters but 正常 among
        // the accounts.
        exec(checker(), QStringLiteral("update E_水表信息 set 水表状态='暂停'"));
        exec(checker(), QStringLiteral("update G_抄表信息 set 抄表状态='正常' where 水表编号='M3'"));
    }
};

TEST_F(ResumesvcTest, AResumedMeterComesBackWithTheSurveyReading)
{
    // Only suspended meters are found: not 李四's meter in service, not the closed one.
    show("Sheet_A");
    set("CmbBox_AA", QStringLiteral("户主姓名"));
    set("Edit_AA", QStringLiteral("三"));
    click("Bt_AA");
    QWidget *found = control<QWidget>("SGrid_A");
    // Title row plus the two suspended meters of 100001.
    ASSERT_EQ(gridRowCount(found), 3);
    // Joins customer number (column 1) and meter number (column 5), sorted because the order of
    // the rows is not part of the test.
    QStringList listed{cell(found, 1, 1) + cell(found, 5, 1), cell(found, 1, 2) + cell(found, 5, 2)};
    listed.sort();
    EXPECT_EQ(listed, QStringList({"100001M1", "100001M2"}));
    set("CmbBox_AA", QStringLiteral("用户编号"));
    set("Edit_AA", QStringLiteral("100002"));
    click("Bt_AA");
    // A search without a hit leaves a blank first row.
    EXPECT_TRUE(cell(found, 1, 1).isEmpty());

    apply();
    EXPECT_EQ(query(QStringLiteral("select 用户编号,水表编号,用水性质,传票状态 from F_暂停恢复")),
              QStringList({"100001|M1|居民|勘查"}));
    // The account of M1 stood at 100, so 90 lies below it and is still accepted.
    survey(QStringLiteral("90"));
    EXPECT_EQ(query(QStringLiteral("select 水表示数,勘查人员,传票状态 from F_暂停恢复")),
              QStringList({"90|admin|缴费"}))
        << "a reading below the one before the suspension is taken";

    show("Sheet_CA");
    clickRow("SGrid_C", 1);
    EXPECT_TRUE(text("Edit_CAD").isEmpty()) << "the fee is typed by the cashier";
    // The page is shown and the order picked anew for each fee, so no case depends on what the
    // refusal before it left on the screen.
    for (const auto &[fee, message] : {std::pair{"", "请输入应缴费用！"},
                                       std::pair{"12.5", "应缴费用必须是整元金额（不能有角分）！"},
                                       std::pair{"-15", "应缴费用不能是负数！"}}) {
        show("Sheet_CA");
        clickRow("SGrid_C", 1);
        set("Edit_CAD", QString::fromUtf8(fee));
        click("Bt_CAB");
        EXPECT_EQ(m_dialogs.lastMessage(), QString::fromUtf8(message));
    }
    // None of the three refused fees may have reached the journal.
    EXPECT_TRUE(journal().isEmpty());
    pay(QStringLiteral("15"));
    const QString id = value(QStringLiteral("select 传票ID from F_暂停恢复"));
    // The last field ends with the order's number, which ties the payment to this order.
    EXPECT_EQ(journal(), QStringList({"已收|100001|张三|admin|15|" + kToday + "|坐收|现金|恢复|恢复"
                                      + id}));

    construct();
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("用户张三已经成功恢复！"));
    // M1 occurs under two customers, so the archive has to find the account by customer and meter
    // together. M2 had no order and stays suspended.
    EXPECT_EQ(accounts(), QStringList({"100000|M1|销户|555", "100001|M1|正常|90",
                                       "100001|M2|暂停|40", "100002|M3|正常|7"}))
        << "the closed account of the same meter number stays closed";
    EXPECT_EQ(meters(), QStringList({"M1|正常", "M2|暂停", "M3|暂停"}));
    // M2 is missing from the plan because it is still suspended, and M1 starts at 90 instead of
    // its former 100.
    EXPECT_EQ(planned(QStringLiteral("2017N01_2017N02")),
              QStringList({"100001|M1|90", "100002|M3|7"}))
        << "the next bill counts from the survey reading";
}

TEST_F(ResumesvcTest, AnAccountClosedMeanwhileIsNotRevived)
{
    apply();
    survey(QStringLiteral("101"));
    // A fee of 0 lets the order go on, unlike an empty or a negative one.
    pay(QStringLiteral("0"));
    construct();
    // Closes the account after the last stage before the archive, so only the archive itself can
    // notice it.
    exec(checker(), QStringLiteral("update G_抄表信息 set 抄表状态='销户' where 用户编号='100001' "
                                   "and 水表编号='M1'"));
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), workorder::MeterServiceForm::accountGoneMessage());
    // The order keeps waiting for the archive, and the account below keeps its reading of 100
    // instead of the surveyed 101.
    EXPECT_EQ(value(QStringLiteral("select 传票状态 from F_暂停恢复")), QStringLiteral("归档"));
    EXPECT_EQ(accounts().value(1), QStringLiteral("100001|M1|销户|100"));
    EXPECT_EQ(meters().value(0), QStringLiteral("M1|暂停"));
}

// The resumption's survey has no base, but its reading is still the register's: never
// above it, never another number than the one typed.
TEST_F(ResumesvcTest, ASurveyReadingAboveTheRegisterIsRefused)
{
    exec(checker(), QStringLiteral("update E_水表信息 set 最大示数=999 where 水表编号='M1'"));
    apply();
    // 1000 is one above the register's limit of 999, and 2147483648 is one above the largest
    // signed 32-bit number.
    for (const auto &[typed, message] :
         {std::pair{"1000", "水表示数不能大于该水表的最大示数999！"},
          std::pair{"130.5", "水表示数必须是整数！"},
          std::pair{"2147483648", "水表示数太大，不能大于2147483647！"}}) {
        SCOPED_TRACE(typed);
        // Clears the earlier messages, so that the comparison below proves that exactly one
        // appeared.
        m_dialogs.clear();
        survey(QString::fromLatin1(typed));
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QString::fromUtf8(message)});
        // concat_ws skips NULL, so 勘查 alone means that no reading was stored and the order did not
        // move on.
        EXPECT_EQ(query(QStringLiteral("select concat_ws('|',水表示数,传票状态) from F_暂停恢复")),
                  QStringList({"勘查"}));
    }
    // The limit itself is allowed, and the order can still be surveyed after three refusals.
    survey(QStringLiteral("999"));
    EXPECT_EQ(query(QStringLiteral("select concat_ws('|',水表示数,传票状态) from F_暂停恢复")),
              QStringList({"999|缴费"}));
}

} // namespace
