// 收益报表 through its real widgets on a plan of two groups whose volumes the last
// volume summary left (tests/support/planreportfixture.h), with the pay figures
// worked out by hand.
#include "tests/support/planreportfixture.h"
#include "tests/support/testsupport.h"

#include "runtime/billing/plantables.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kHeader = u"总表名称|抄表计划|用户水费|容量水费|水资源费|排污水费|实收金额|供水总量|固定水价|"
                        "户头金额|水损奖惩|水工应得|水厂提留|水工实得|水厂实得|本期水损|加减水损|计算水损|"
                        "考核水损|收费户数|平均水价"_qs;
// G1 with 计算水损 30: 奖惩 (25-30)*10 = -50; 户头 3*2 = 6;
// 水工应得 70*(35-30)/100*1.5 + 10*50/100 + 6 - 50 = -33.75; 提留 -3.375 -> -3.38.
const QString kG1 = u"G1|2017N03_2017N05|143.5|10|4.9|0|158.4|70|1.5|6|-50|-33.75|-3.38|-30.37|"
                    "192.15|30|0|30|35|3|2.93"_qs;
// With 2 added, 计算水损 32: 奖惩 (25-32)*10 = -70;
// 水工应得 70*(35-32)/100*1.5 + 5 + 6 - 70 = -55.85; 提留 -5.585 -> -5.59.
const QString kG1Adjusted = u"G1|2017N03_2017N05|143.5|10|4.9|0|158.4|70|1.5|6|-70|-55.85|-5.59|"
                            "-50.26|214.25|30|2|32|35|3|2.93"_qs;
// G2 has no loss quota: 水工应得 3*20/100 + 1 + (70-60)*1 = 11.6, without the loss term.
const QString kG2 = u"G2|2017N03_2017N05|25|3|0.8|0|28.8|25|2|1|10|11.6|0|11.6|17.2|60|0|60|0|1|"
                    "2.5"_qs;

class MasterrevenueTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        m_plan = makeReportPlan(m_database.checker());
        ASSERT_TRUE(m_plan);
        exec(m_database.checker(),
             billing::volumeSummary(*m_plan, {u"居民"_qs, u"商业"_qs}).trimmed());
        openModule(QStringLiteral("cwgl/masterrevenue.so"), QStringLiteral("MasterrevenueFrm"));
    }

    void report()
    {
        auto *box = control<QComboBox>("CmbBox_A");
        box->setCurrentIndex(box->findText(QString::fromUtf16(kReportPlan)));
        click("Bt_A");
    }
    void adjust(int row, const QString &adjustment)
    {
        if (!control<QWidget>("Pan_C")->isVisible())
            click("Bt_D");
        clickRow("SGrid_A", row);
        control("Edit_C")->setText(adjustment);
        click("Bt_E");
    }
    QStringList lines()
    {
        auto *grid = control<QTableView>("SGrid_A");
        QStringList result;
        for (int row = 0; row < gridRowCount(grid); ++row) {
            QStringList cells;
            for (int col = 1; col < grid->model()->columnCount(); ++col)
                cells << cell(grid, col, row);
            result << cells.join(u'|');
        }
        return result;
    }
    QStringList stored()
    {
        return rows(m_database.checker(),
                    u"select * from CB_2017N03_2017N05_B order by 总表名称"_qs);
    }
    QString storedAdjustment()
    {
        return scalar(m_database.checker(),
                      u"select concat(加减水损,'/',计算水损) from CB_2017N03_2017N05_B "
                      "where 总表名称='G1'"_qs);
    }

    std::optional<billing::Plan> m_plan;
};

// A plan whose groups have no first-level master meter gives an empty report, and says
// why.
TEST_F(MasterrevenueTest, AnEmptyReportSaysThatThePlanHasNoFirstLevelMaster)
{
    db::Connection &c = m_database.checker();
    addMasters(c, {{u"G3"_qs, u"J3"_qs, u"赵工"_qs, u"水井总表"_qs}});
    addAccounts(c, {{u"U6"_qs, u"M6"_qs, u"G3"_qs, u"居民"_qs}});
    ASSERT_TRUE(makePlan(c, u"2017N06_2017N06"_qs, {u"G3"_qs}, 6, 6));
    m_host.tabs()->clear();
    m_page = m_host.open(&m_database.connection(), u"admin"_qs);
    auto *box = control<QComboBox>("CmbBox_A");
    box->setCurrentIndex(box->findText(u"2017N06_2017N06"_qs));
    m_dialogs.clear();
    click("Bt_A");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{u"抄表计划[2017N06_2017N06]所抄的总表中没有一级总表，收益报表中没有可以列出的总表：只有总表性质为“一级总表”的总表在生成抄表计划时进入收益报表。"_qs});
    EXPECT_EQ(lines().size(), 2) << "the headings and one blank row";
}

TEST_F(MasterrevenueTest, ComputesThePayAndTakesTheLossAdjustment)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("收益报表"));
    EXPECT_FALSE(control<QWidget>("Pan_C")->isVisible());
    click("Bt_A");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("请选手你要处理的计划")});
    m_dialogs.clear();

    report();
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(lines(), (QStringList{kHeader, kG1, kG2}));

    // The picked row fills the panel; 30 + 2 gives 32 and the pay follows at once.
    click("Bt_D");
    EXPECT_TRUE(control<QWidget>("Pan_C")->isVisible());
    clickRow("SGrid_A", 1);
    EXPECT_EQ(control("Edit_A")->text(), u"G1"_qs);
    EXPECT_EQ(control("Edit_B")->text(), u"2017N03_2017N05"_qs);
    EXPECT_EQ(control("Edit_C")->text(), u"0"_qs);
    control("Edit_C")->setText(u" 2 "_qs);
    click("Bt_E");
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(storedAdjustment(), u"2.00/32.00"_qs);
    EXPECT_EQ(lines(), (QStringList{kHeader, kG1Adjusted, kG2}));
    EXPECT_FALSE(control<QWidget>("Pan_C")->isVisible());

    // 核加水损 shows the panel empty, and hides it when pressed again.
    click("Bt_D");
    EXPECT_TRUE(control("Edit_A")->text().isEmpty());
    EXPECT_TRUE(control("Edit_C")->text().isEmpty());
    click("Bt_D");
    EXPECT_FALSE(control<QWidget>("Pan_C")->isVisible());
}

TEST_F(MasterrevenueTest, AnAdjustmentIsANumberOfAtMostTwoDecimals)
{
    report();
    struct Case
    {
        const char16_t *text;
        const char16_t *message; // nullptr: taken
        const char16_t *stored;  // 加减水损/计算水损 afterwards
    };
    const Case cases[] = {
        {u"abc", u"核加水损必须是数字，最多两位小数！", u"0.00/30.00"},
        {u"1.234", u"核加水损必须是数字，最多两位小数！", u"0.00/30.00"},
        {u"2;drop table J_抄表计划", u"核加水损必须是数字，最多两位小数！", u"0.00/30.00"},
        {u"1e3", u"核加水损必须是数字，最多两位小数！", u"0.00/30.00"},
        {u"-1.5", nullptr, u"-1.50/28.50"},
        {u"0.05", nullptr, u"0.05/30.05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        m_dialogs.clear();
        adjust(1, QString::fromUtf16(c.text));
        EXPECT_EQ(m_dialogs.messageTexts(),
                  c.message ? QStringList{QString::fromUtf16(c.message)} : QStringList{});
        EXPECT_EQ(storedAdjustment(), QString::fromUtf16(c.stored));
    }

    // An empty adjustment or group does nothing and says nothing.
    m_dialogs.clear();
    const QStringList before = stored();
    adjust(1, u" "_qs);
    click("Bt_D");
    click("Bt_D");
    control("Edit_C")->setText(u"5"_qs);
    click("Bt_E");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(stored(), before);
}

TEST_F(MasterrevenueTest, TheAdjustmentGoesToThePlanOfThePickedRow)
{
    // A later plan of G1, picked in the box after a row of the first plan was picked.
    ASSERT_TRUE(makePlan(m_database.checker(), u"2017N06_2017N06"_qs, {u"G1"_qs}, 6, 6));
    report();
    click("Bt_D");
    clickRow("SGrid_A", 1);
    auto *box = control<QComboBox>("CmbBox_A");
    box->addItem(u"2017N06_2017N06"_qs);
    box->setCurrentIndex(box->findText(u"2017N06_2017N06"_qs));
    control("Edit_C")->setText(u"2"_qs);
    click("Bt_E");
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    // Stored on the first plan, whose pay waits for its own next report.
    EXPECT_EQ(storedAdjustment(), u"2.00/30.00"_qs);
    EXPECT_EQ(scalar(m_database.checker(),
                     u"select concat(加减水损,'/',计算水损) from CB_2017N06_2017N06_B"_qs),
              u"0.00/0.00"_qs);
    // The listing that follows is the one of the plan in the box.
    EXPECT_EQ(lines().value(1).section(u'|', 0, 1), u"G1|2017N06_2017N06"_qs);
    EXPECT_EQ(gridRowCount(control<QTableView>("SGrid_A")), 2);
}

TEST_F(MasterrevenueTest, ASubmittedPlanKeepsItsFiguresAndStoresTheAdjustment)
{
    const billing::Runner run{QString(), false};
    db::Query query(&m_database.connection());
    ASSERT_TRUE(run.guarded(query, billing::planSubmission(
                                       *m_plan, billing::summaryCategories(run, query, *m_plan))));
    exec(m_database.checker(), u"update D_总表信息 set 水损罚=99,户头定额=50"_qs);
    const QStringList before = stored();
    report();
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(lines(), (QStringList{kHeader, kG1, kG2}));

    adjust(1, u"2"_qs);
    EXPECT_EQ(storedAdjustment(), u"2.00/30.00"_qs);
    EXPECT_EQ(lines().value(1), u"G1|2017N03_2017N05|143.5|10|4.9|0|158.4|70|1.5|6|-50|-33.75|"
                                "-3.38|-30.37|192.15|30|2|30|35|3|2.93"_qs);
}

TEST_F(MasterrevenueTest, AGroupWithSupplyButNoBilledVolumeIsListedWithoutAnError)
{
    // What the volume summary leaves when every bill of G2 is negative.
    exec(m_database.checker(), u"update CB_2017N03_2017N05_B set 收费水量=0,用户水费=0 "
                               "where 总表名称='G2'"_qs);
    report();
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(lines().value(1), kG1);
    // 平均水价 cannot be worked out and keeps its value; the loss is the whole supply.
    EXPECT_EQ(lines().value(2).section(u'|', 15, 15), u"100"_qs);
    EXPECT_EQ(lines().value(2).section(u'|', 20, 20), u"0"_qs);
}

} // namespace
