// The suspension order: from the search to the archive that takes the customer meter
// out of the plans, every ton through the meter billed once while the water flows until
// the valve is shut, the corrections, the checks before anything is written, and two
// workstations on one order.

#include "tests/support/meterservicefixture.h"

#include "runtime/billing/plantables.h"
#include "runtime/workorder/meterserviceform.h"
#include "runtime/workorder/workorder.h"

#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class SuspendmgrTest : public MeterServiceTest
{
protected:
    void SetUp() override
    {
        start(QStringLiteral("ywgl/suspendmgr.so"), QStringLiteral("SuspendmgrFrm"),
              QStringLiteral("正常"));
    }

    // Stage, reading, charge, cashier and fitter of the order of M1.
    QString orderRow()
    {
        return query(QStringLiteral("select 传票状态,水表示数,应缴水费,收款人员,施工人员 from F_暂停营业 "
                                    "where 水表编号='M1'"))
            .value(0);
    }
    QString orderId() { return value(QStringLiteral("select min(传票ID) from F_暂停营业")); }
};

TEST_F(SuspendmgrTest, ASuspendedMeterLeavesThePlansUntilResumed)
{
    pick(QStringLiteral("张三"), QStringLiteral("M1"));
    EXPECT_EQ(gridRowCount(control<QWidget>("SGrid_A")), 3)
        << "one row per customer meter, the closed account of 张三丰 left out";
    EXPECT_EQ(QStringList({text("Edit_AB"), text("Edit_AC"), text("Edit_AD"), text("Edit_AE"),
                           text("Edit_AF")}),
              QStringList({"100001", "张三", "M1", "13800000000", "东区3栋"}));
    EXPECT_TRUE(control("Edit_AB")->isReadOnly() && control("Edit_AD")->isReadOnly())
        << "customer and meter come from the picked row";
    set("Edit_AG", QStringLiteral("外出"));
    click("Bt_AB");
    EXPECT_EQ(query(QStringLiteral("select 用户编号,申请户主,水表编号,水表底数,用水性质,联系电话,联系地址,"
                                   "申请理由,申请日期,传票状态 from F_暂停营业")),
              QStringList({"100001|张三|M1|100|居民|13800000000|东区3栋|外出|" + kToday + "|勘查"}));
    EXPECT_EQ(gridRowCount(control<QWidget>("SGrid_A")), 2) << "the search list is emptied";
    EXPECT_TRUE(text("Edit_AB").isEmpty());

    show("Sheet_BA");
    EXPECT_EQ(text("Edit_BAD"), QStringLiteral("admin"));
    clickRow("SGrid_B", 1);
    EXPECT_EQ(text("Edit_BAE"), QStringLiteral("100"));
    set("Edit_BAC", QStringLiteral("112"));
    click("Bt_BAB");
    EXPECT_EQ(orderRow(), QStringLiteral("缴费|112|30||")) << "(112 - 100) x 2.50";
    EXPECT_EQ(accounts().value(1), QStringLiteral("100001|M1|正常|112"))
        << "the plans bill on from the survey reading";

    show("Sheet_CA");
    clickRow("SGrid_C", 1);
    EXPECT_EQ(text("Edit_CAD") + u'/' + text("Edit_CAE"), QStringLiteral("30/admin"));
    pay();
    EXPECT_EQ(orderRow(), QStringLiteral("施工|112|30|admin|"));
    EXPECT_EQ(journal(), QStringList({"已收|100001|张三|admin|30|" + kToday + "|坐收|现金|暂停|暂停"
                                      + orderId()}));

    construct();
    EXPECT_EQ(orderRow(), QStringLiteral("归档|112|30|admin|admin"));
    // The valve is shut: a plan reads the meter after it, then the archive.
    readAndSubmit(QStringLiteral("2017N03_2017N03"), QStringLiteral("112"));
    m_dialogs.clear();
    archive();
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList({"用户张三已经成功暂停！"}));
    EXPECT_EQ(query(QStringLiteral("select 传票状态,归档备注,归档日期 from F_暂停营业")),
              QStringList({"已归档|完成|" + kToday}));
    EXPECT_EQ(accounts(), QStringList({"100000|M1|销户|555", "100001|M1|暂停|112",
                                       "100001|M2|正常|40", "100002|M3|正常|7"}))
        << "only the order's customer meter";
    EXPECT_EQ(meters(), QStringList({"M1|暂停", "M2|在用", "M3|在用"}));
    EXPECT_EQ(planned(QStringLiteral("2017N01_2017N02")),
              QStringList({"100001|M2|40", "100002|M3|7"}));
}

// The plan reads 110 and is submitted before the survey reads 112: the fee is the 2 t
// since, not the 12 t since the application. The plans bill on from the survey reading.
TEST_F(SuspendmgrTest, TheFeeCountsFromTheReadingTheAccountHoldsAtTheSurvey)
{
    ASSERT_EQ(planned(QStringLiteral("2017N01_2017N02")).size(), 3);
    apply();
    survey(QStringLiteral("112"));
    EXPECT_EQ(m_dialogs.lastMessage(),
              QStringLiteral("抄表计划[2017N01_2017N02]中有该水表的账单,计划还没有提交,"
                             "请在该计划提交后再勘查！"));
    EXPECT_EQ(orderRow(), QStringLiteral("勘查||||"));

    // Submitted on another workstation while this list still shows the base 100.
    show("Sheet_BA");
    clickRow("SGrid_B", 1);
    EXPECT_EQ(text("Edit_BAE"), QStringLiteral("100"));
    const QString account = QStringLiteral(" where 用户编号='100001' and 水表编号='M1'");
    exec(checker(), QStringLiteral("update J_抄表计划 set 计划状态='完成'"));
    exec(checker(), QStringLiteral("update G_抄表信息 set 水表示数=110") + account);
    set("Edit_BAC", QStringLiteral("105"));
    click("Bt_BAB");
    EXPECT_EQ(m_dialogs.lastMessage(), workorder::MeterServiceForm::heldReadingMovedMessage());
    EXPECT_EQ(orderRow(), QStringLiteral("勘查||||"));
    clickRow("SGrid_B", 1);
    EXPECT_EQ(text("Edit_BAE"), QStringLiteral("110")) << "the refreshed list";

    survey(QStringLiteral("112"));
    EXPECT_EQ(query(QStringLiteral("select 水表底数,水表示数,应缴水费,传票状态 from F_暂停营业")),
              QStringList{"110|112|5|缴费"})
        << "(112 - 110) x 2.50";
    const billing::Plan next = makeEastPlan(QStringLiteral("2017N03_2017N03"));
    EXPECT_EQ(query(QStringLiteral("select 水表编号,上期示数 from CB_2017N03_2017N03_A "
                                   "order by 水表编号")),
              QStringList({"M1|112", "M2|40", "M3|7"}))
        << "the water flows on until the valve is shut";

    pay();
    construct();
    EXPECT_EQ(value(QStringLiteral("select 传票状态 from F_暂停营业")), QStringLiteral("归档"))
        << "the plan holds M1 unread: it reads the meter after the shut";
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), billing::planHoldsMeterMessage(u"2017N03_2017N03"_qs));
    EXPECT_EQ(value(QStringLiteral("select 传票状态 from F_暂停营业")), QStringLiteral("归档"));
    ASSERT_TRUE(read(next, QStringLiteral("118")));
    ASSERT_TRUE(submit(next));
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("用户张三已经成功暂停！"));
    EXPECT_EQ(value(QStringLiteral("select concat_ws('|',抄表状态,水表示数) from G_抄表信息") + account),
              QStringLiteral("暂停|118"));
}

// The case of the report. 用户暂停 applied at 669; a plan reads 679 and is submitted; the
// survey reads 681 (fee 2 t); the customer draws water until the construction shuts the
// valve at 736; the archive and a resumption follow. Every ton through the meter is
// billed once, by a plan's bill or by the order's fee.
TEST_F(SuspendmgrTest, EveryTonThroughTheMeterIsBilledOnce)
{
    const QString account = QStringLiteral(" where 用户编号='100001' and 水表编号='M1'");
    const auto stage = [this] { return value(QStringLiteral("select 传票状态 from F_暂停营业")); };
    exec(checker(), QStringLiteral("update G_抄表信息 set 水表示数=669") + account);
    const billing::Plan first = makeEastPlan(QStringLiteral("2017N01_2017N01"));
    apply();
    ASSERT_TRUE(read(first, QStringLiteral("679")));
    ASSERT_TRUE(submit(first));
    survey(QStringLiteral("681"));
    EXPECT_EQ(query(QStringLiteral("select 水表底数,水表示数,应缴水费 from F_暂停营业")),
              QStringList{"679|681|5"});

    // The water flows on, billed from the survey reading. A reading a plan took before
    // the valve was shut holds the construction back until that plan is submitted.
    const billing::Plan second = makeEastPlan(QStringLiteral("2017N02_2017N02"));
    ASSERT_TRUE(read(second, QStringLiteral("690")));
    pay();
    construct();
    EXPECT_EQ(m_dialogs.lastMessage(),
              workorder::MeterServiceForm::readBeforeTheShutMessage(u"2017N02_2017N02"_qs));
    EXPECT_EQ(stage(), QStringLiteral("施工"));
    ASSERT_TRUE(submit(second));
    construct(); // the valve shut at 736
    EXPECT_EQ(stage(), QStringLiteral("归档"));

    // The water up to the shut valve is the next plan's: the archive waits for its
    // reading and its submission.
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), workorder::MeterServiceForm::readingAfterTheShutMessage());
    const billing::Plan third = makeEastPlan(QStringLiteral("2017N03_2017N03"));
    ASSERT_TRUE(read(third, QStringLiteral("736")));
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), billing::planHoldsMeterMessage(u"2017N03_2017N03"_qs));
    EXPECT_EQ(stage(), QStringLiteral("归档"));
    ASSERT_TRUE(submit(third));
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("用户张三已经成功暂停！"));
    EXPECT_EQ(value(QStringLiteral("select concat_ws('|',抄表状态,水表示数) from G_抄表信息") + account),
              QStringLiteral("暂停|736"));
    EXPECT_EQ(planned(QStringLiteral("2017N04_2017N04")),
              QStringList({"100001|M2|40", "100002|M3|7"}));

    // The resumption finds the register where the valve stopped it.
    ModuleHost resumption;
    ASSERT_TRUE(resumption.load(QStringLiteral("ywgl/resumesvc.so")));
    QWidget *const suspension = m_page;
    m_page = resumption.open(&m_database.connection(), QStringLiteral("admin"));
    apply();
    survey(QStringLiteral("736"));
    pay(QStringLiteral("0"));
    construct();
    archive();
    m_page = suspension;
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("用户张三已经成功恢复！"));
    const billing::Plan fifth = makeEastPlan(QStringLiteral("2017N05_2017N05"));
    ASSERT_TRUE(read(fifth, QStringLiteral("740")));

    // 669 to 740 is 71 t: 10 + 9 + 46 + 4 billed by the plans, 2 by the order's fee.
    QStringList billed;
    for (const billing::Plan &plan : {first, second, third, fifth}) {
        billed << value(QStringLiteral("select concat_ws('|',上期示数,本期示数,抄表水量) from %1 "
                                       "where 水表编号='M1'")
                            .arg(plan.billTable()));
    }
    EXPECT_EQ(billed, QStringList({"669|679|10", "681|690|9", "690|736|46", "736|740|4"}));
    EXPECT_EQ(value(QStringLiteral("select 水表示数-水表底数 from F_暂停营业")), QStringLiteral("2"));
}

// Since the survey the plans bill from its reading: it is corrected, with the
// account's reading, only until a plan has taken it.
TEST_F(SuspendmgrTest, TheSurveyIsCorrectedOnlyUntilAPlanBillsFromIt)
{
    const auto correct = [this](const char *reading) {
        show("Sheet_BB");
        clickRow("SGrid_B", 1);
        set("Edit_BBC", QString::fromLatin1(reading));
        click("Bt_BBA");
    };
    apply();
    survey(QStringLiteral("112"));
    correct("115");
    EXPECT_EQ(orderRow(), QStringLiteral("缴费|115|37.5||")) << "(115 - 100) x 2.50";
    EXPECT_EQ(accounts().value(1), QStringLiteral("100001|M1|正常|115"));

    const billing::Plan plan = makeEastPlan(QStringLiteral("2017N03_2017N03"));
    correct("120");
    EXPECT_EQ(m_dialogs.lastMessage(), workorder::MeterServiceForm::surveyBilledSinceMessage())
        << "the plan bills from 115";
    ASSERT_TRUE(read(plan, QStringLiteral("120")));
    ASSERT_TRUE(submit(plan));
    m_dialogs.clear();
    correct("118");
    EXPECT_EQ(m_dialogs.lastMessage(), workorder::MeterServiceForm::surveyBilledSinceMessage())
        << "the plan billed from 115 and was submitted";
    EXPECT_EQ(orderRow(), QStringLiteral("缴费|115|37.5||"));
    EXPECT_EQ(accounts().value(1), QStringLiteral("100001|M1|正常|120"));
}

// The construction marks the account until a plan reads the meter after the shut: a
// plan submitted with the meter unread leaves the mark, and so does the construction's
// correction. A suspended meter's valve is shut already and no plan reads it: a second
// suspension gets no mark.
TEST_F(SuspendmgrTest, TheArchiveWaitsForAReadingTakenAfterTheShut)
{
    const QString account = QStringLiteral(" from G_抄表信息 where 用户编号='100001' and 水表编号='M1'");
    apply();
    survey(QStringLiteral("112"));
    pay();
    const billing::Plan unread = makeEastPlan(QStringLiteral("2017N03_2017N03"));
    construct();
    EXPECT_EQ(value(QStringLiteral("select 抄表计划") + account), QStringLiteral("关阀待抄"));
    ASSERT_TRUE(submit(unread));
    show("Sheet_DB");
    clickRow("SGrid_D", 1);
    set("Edit_DBD", QStringLiteral("阀门已铅封"));
    click("Bt_DBA");
    m_dialogs.clear();
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), workorder::MeterServiceForm::readingAfterTheShutMessage());
    EXPECT_EQ(value(QStringLiteral("select concat_ws('|',抄表状态,水表示数,抄表计划)") + account),
              QStringLiteral("正常|112|关阀待抄"));

    readAndSubmit(QStringLiteral("2017N04_2017N04"), QStringLiteral("115"));
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("用户张三已经成功暂停！"));
    EXPECT_EQ(value(QStringLiteral("select concat_ws('|',抄表状态,水表示数,抄表计划)") + account),
              QStringLiteral("暂停|115|2017N04_2017N04"));

    apply();
    survey(QStringLiteral("115"));
    pay();
    construct();
    archive();
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("用户张三已经成功暂停！"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from F_暂停营业 where 传票状态='已归档'")),
              QStringLiteral("2"));
}

// M1's register turns over after 999: a reading below the account's is a turn-over
// when the water across the top is at most half the register, and the fee counts that
// water as the reading entry would (largest - base + reading).
TEST_F(SuspendmgrTest, TheFeeCountsAcrossATurnOverOfTheRegister)
{
    exec(checker(), QStringLiteral("update E_水表信息 set 最大示数=999 where 水表编号='M1'"));
    const struct
    {
        const char *label;
        int held;
        const char *reading;
        QString result; // 水表底数|水表示数|应缴水费|传票状态, or the refusal
    } cases[] = {
        {"turned over since the last reading", 990, "5", QStringLiteral("990|5|35|缴费")},
        {"the account's reading stands at the top", 999, "5", QStringLiteral("999|5|12.5|缴费")},
        {"the most the top can take", 600, "100", QStringLiteral("600|100|1247.5|缴费")},
        {"one ton more is a misread", 600, "101",
         QStringLiteral("你输入的坏表示数小于上次抄表底数，请查实后重新输入！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        exec(checker(), QStringLiteral("delete from F_暂停营业"));
        exec(checker(), QStringLiteral("update G_抄表信息 set 水表示数=%1 where 用户编号='100001' "
                                       "and 水表编号='M1'")
                            .arg(c.held));
        apply();
        m_dialogs.clear();
        survey(QString::fromLatin1(c.reading));
        if (c.result.contains(u'|')) {
            EXPECT_EQ(query(QStringLiteral("select 水表底数,水表示数,应缴水费,传票状态 from F_暂停营业")),
                      QStringList{c.result})
                << m_dialogs.lastMessage().toStdString();
        } else {
            EXPECT_EQ(m_dialogs.lastMessage(), c.result);
            EXPECT_EQ(orderRow(), QStringLiteral("勘查||||"));
        }
    }
}

TEST_F(SuspendmgrTest, CorrectionsRewriteTheirStageAndTheJournalRow)
{
    apply();
    survey(QStringLiteral("112"));
    show("Sheet_BB");
    clickRow("SGrid_B", 1);
    EXPECT_EQ(text("Edit_BBC") + u'/' + text("Edit_BBE"), QStringLiteral("112/100"));
    set("Edit_BBC", QStringLiteral("120"));
    click("Bt_BBA");
    EXPECT_EQ(orderRow(), QStringLiteral("缴费|120|50||")) << "the charge is computed again";
    EXPECT_EQ(accounts().value(1), QStringLiteral("100001|M1|正常|120"))
        << "the account's reading moves with the survey's";

    pay();
    show("Sheet_CB");
    clickRow("SGrid_C", 1);
    EXPECT_EQ(QStringList({text("Edit_CBD"), text("Edit_CBE"), text("DtEdit_CBA")}),
              QStringList({"50", "admin", kToday}));
    EXPECT_FALSE(control("Edit_CBD")->isReadOnly());
    set("Edit_CBD", QStringLiteral("45"));
    click("Bt_CBA");
    EXPECT_EQ(orderRow(), QStringLiteral("施工|120|45|admin|"));
    ASSERT_EQ(journal().size(), 1);
    EXPECT_TRUE(journal().constFirst().startsWith(QStringLiteral("已收|100001|张三|admin|45|")));

    construct();
    show("Sheet_DB");
    clickRow("SGrid_D", 1);
    EXPECT_EQ(text("Edit_DBC") + u'/' + text("Edit_DBD"), QStringLiteral("admin/已关阀"));
    set("Edit_DBC", QStringLiteral("王五"));
    click("Bt_DBA");
    EXPECT_EQ(orderRow(), QStringLiteral("归档|120|45|admin|王五"));
}

TEST_F(SuspendmgrTest, EntriesAreCheckedBeforeAnythingIsWritten)
{
    show("Sheet_A");
    click("Bt_AB");
    ASSERT_FALSE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(m_dialogs.messages().last().text, QStringLiteral("请选择申请水表暂停的用户！"));
    EXPECT_EQ(m_dialogs.messages().last().caption, QStringLiteral("泺芫自来水管理系统"));
    set("CmbBox_AA", QStringLiteral("户主姓名"));
    click("Bt_AA");
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("请输入你需要查询条件的值！"));

    // One open order per customer meter; the customer's other meter may have its own.
    apply();
    apply();
    EXPECT_EQ(m_dialogs.lastMessage(), workorder::MeterServiceForm::openOrderMessage());
    apply(QStringLiteral("张三"), QStringLiteral("M2"));
    EXPECT_EQ(value(QStringLiteral("select group_concat(水表编号 order by 传票ID) from F_暂停营业")),
              QStringLiteral("M1,M2"));

    const struct
    {
        bool picked;
        const char *reading;
        const char *date;
        QString message;
    } surveys[] = {
        {true, "", nullptr, QStringLiteral("你还没有输入坏表的示数，请输入坏表的示数！")},
        {false, "112", nullptr, workorder::noOrderPickedMessage()},
        {true, "十二", nullptr, QStringLiteral("水表示数必须是整数！")},
        {true, "-5", nullptr, QStringLiteral("水表示数不能是负数！")},
        {true, "99", nullptr, QStringLiteral("你输入的坏表示数小于上次抄表底数，请查实后重新输入！")},
        {true, "112", "2024/02/31", QStringLiteral("请输入正确的勘查时间！")},
    };
    for (const auto &c : surveys) {
        SCOPED_TRACE(c.reading);
        show("Sheet_A"); // showing the tab again empties the pick
        show("Sheet_BA");
        if (c.picked)
            clickRow("SGrid_B", 1);
        set("Edit_BAC", QString::fromUtf8(c.reading));
        set("DtEdit_BAA", c.date ? QString::fromUtf8(c.date) : kToday);
        click("Bt_BAB");
        EXPECT_EQ(m_dialogs.lastMessage(), c.message);
        EXPECT_EQ(value(QStringLiteral("select count(*) from F_暂停营业 where 传票状态='勘查'")),
                  QStringLiteral("2"));
    }
    survey(QStringLiteral("100"));
    EXPECT_EQ(orderRow(), QStringLiteral("缴费|100|0||")) << "a reading equal to the base";

    const struct
    {
        bool picked;
        const char *amount;
        QString message;
    } payments[] = {
        {false, "30", QStringLiteral("你还没选择需要交费的暂停用户！")},
        {true, "", QStringLiteral("请输入应缴水费！")},
        {true, "30.50", QStringLiteral("应缴水费必须是整元金额（不能有角分）！")},
        {true, "三十", QStringLiteral("应缴水费必须是数字！")},
        {true, "-30", QStringLiteral("应缴水费不能是负数！")},
    };
    for (const auto &c : payments) {
        SCOPED_TRACE(c.amount);
        show("Sheet_A");
        show("Sheet_CA");
        if (c.picked)
            clickRow("SGrid_C", 1);
        set("Edit_CAD", QString::fromUtf8(c.amount));
        click("Bt_CAB");
        EXPECT_EQ(m_dialogs.lastMessage(), c.message);
    }
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(value(QStringLiteral("select 传票状态 from F_暂停营业 where 水表编号='M1'")),
              QStringLiteral("缴费"));

    show("Sheet_DA");
    click("Bt_DAB");
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("你还没选择需要施工的暂停用户！"));
    show("Sheet_EA");
    click("bsSkinButton1");
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("请在上方列表中选择你需要归档的客户"));
}

TEST_F(SuspendmgrTest, ASecondWorkstationNeitherPaysNorArchivesTheOrderAgain)
{
    apply();
    survey(QStringLiteral("112"));
    ModuleHost other;
    ASSERT_TRUE(other.load(QStringLiteral("ywgl/suspendmgr.so")));
    QWidget *second = other.open(&checker(), QStringLiteral("收费员乙"));
    const auto secondClick = [second](const char *gridName, const char *page,
                                      const char *button) {
        showIn(widget<QWidget>(second, QString::fromLatin1(page)));
        auto *grid = widget<QTableView>(second, QString::fromLatin1(gridName));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, 1)).center());
        processEvents();
        return widget<QPushButton>(second, QString::fromLatin1(button));
    };

    QPushButton *secondPay = secondClick("SGrid_C", "Sheet_CA", "Bt_CAB");
    pay();
    m_dialogs.clear();
    secondPay->click();
    processEvents();
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList({kMoved}));
    EXPECT_EQ(journal().size(), 1) << "the order is paid once";
    EXPECT_EQ(orderRow(), QStringLiteral("施工|112|30|admin|"));

    construct();
    readAndSubmit(QStringLiteral("2017N03_2017N03"), QStringLiteral("112"));
    QPushButton *secondArchive = secondClick("SGrid_E", "Sheet_EA", "bsSkinButton1");
    archive();
    const QString account = QStringLiteral(" where 用户编号='100001' and 水表编号='M1'");
    exec(checker(), QStringLiteral("update G_抄表信息 set 抄表状态='正常'") + account);
    m_dialogs.clear();
    secondArchive->click();
    processEvents();
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList({kMoved}));
    EXPECT_EQ(value(QStringLiteral("select 抄表状态 from G_抄表信息") + account), QStringLiteral("正常"))
        << "the refused archive changed nothing";
}

// A survey reading is the register's as typed: never above the meter's 最大示数, never
// a number the books cannot hold, never another number than the one typed. The entry
// and the correction (which share the check with the closure and the resumption).
TEST_F(SuspendmgrTest, ASurveyReadingAboveTheRegisterOrNoWholeNumberIsRefused)
{
    exec(checker(), QStringLiteral("update E_水表信息 set 最大示数=999 where 水表编号='M1'"));
    apply();
    const struct
    {
        const char *typed;
        QString message;
    } cases[] = {
        {"1000", QStringLiteral("水表示数不能大于该水表的最大示数999！")},
        {"2147483648", QStringLiteral("水表示数太大，不能大于2147483647！")},
        {"12345678901234567", QStringLiteral("水表示数太大，不能大于2147483647！")},
        {"130.5", QStringLiteral("水表示数必须是整数！")},
        {"", QStringLiteral("你还没有输入坏表的示数，请输入坏表的示数！")},
    };
    for (const bool correction : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (correction ? " (correction)" : ""));
            const QString before = orderRow();
            show("Sheet_A");
            show(correction ? "Sheet_BB" : "Sheet_BA");
            clickRow("SGrid_B", 1);
            set(correction ? "Edit_BBC" : "Edit_BAC", QString::fromLatin1(c.typed));
            m_dialogs.clear();
            click(correction ? "Bt_BBA" : "Bt_BAB");
            EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.message});
            EXPECT_EQ(orderRow(), before) << "nothing stored";
        }
        // At the register the reading is taken: the entry moves the order on to the
        // payment, where the correction finds it.
        if (!correction) {
            survey(QStringLiteral("999"));
            EXPECT_EQ(orderRow(), QStringLiteral("缴费|999|2247.5||")) << "(999 - 100) x 2.50";
        }
    }
}

} // namespace
