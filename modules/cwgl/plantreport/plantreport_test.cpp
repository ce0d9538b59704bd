// 经营报表 through its real widgets on a plan of two groups and two categories whose
// figures are worked out by hand (tests/support/planreportfixture.h).
#include "tests/support/planreportfixture.h"
#include "tests/support/testsupport.h"

#include "runtime/billing/planreport.h"
#include "runtime/billing/plantables.h"

#include "platform/text/gbk.h"

#include <QComboBox>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The report's headings in grid order, joined the way lines() joins a row, so they compare
// directly with its first entry. The two categories of the plan contribute a volume and a charge
// column each, between the plan name and the supply.
const QString kHeader = u"总表名称|管理人员|抄表计划|居民量|居民费|商业量|商业费|供水总量|收费水量|"
                        "用户水费|容量水费|水资源费|排污水费|滞纳金|实收金额"_qs;
// The stored summary has figures the grid does not show, from 收费户数 to 计算水损. Sorting by group name
// keeps the row order fixed for the comparisons.
const QString kSummary = u"select 总表名称,管理人员,居民量,居民费,商业量,商业费,供水总量,收费水量,"
                         "用户水费,容量水费,水资源费,实收金额,收费户数,本期水损,平均水价,计算水损 "
                         "from CB_2017N03_2017N05_B order by 总表名称"_qs;

class PlantreportTest : public ModuleTest
{
protected:
    // The plan has to exist before the page opens, because the tests expect it among the choices
    // straight after opening.
    void SetUp() override
    {
        m_plan = makeReportPlan(m_database.checker());
        ASSERT_TRUE(m_plan);
        openModule(QStringLiteral("cwgl/plantreport.so"), QStringLiteral("PlantreportFrm"));
    }

    // Picks the plan and runs the report as a user would. A name missing from the box gives index
    // -1, which ends in the page's prompt to choose a plan instead of a report.
    void report(const QString &plan = QString::fromUtf16(kReportPlan))
    {
        control<QComboBox>("CmbBox_A")->setCurrentIndex(
            control<QComboBox>("CmbBox_A")->findText(plan));
        click("Bt_A");
    }
    // Row 0 holds the headings, so the first group is entry 1. Column 0 is left out, and an empty
    // cell still leaves its separator, so a shifted column shows up in the comparison.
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
    QStringList summary() { return rows(m_database.checker(), kSummary); }
    // Submits the plan through the billing code directly, so the open page is not told that its
    // plan has changed state.
    bool submit()
    {
        const billing::Runner run{QString(), false};
        db::Query query(&m_database.connection());
        return run.guarded(query, billing::planSubmission(
                                      *m_plan, billing::summaryCategories(run, query, *m_plan)));
    }

    std::optional<billing::Plan> m_plan;
};

TEST_F(PlantreportTest, RecomputesAnOpenPlanAndListsItsOwnCategories)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("经营报表"));
    auto *box = control<QComboBox>("CmbBox_A");
    EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(control<QTableView>("SGrid_A")->model()->columnCount(), 21);

    click("Bt_A");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("请选手你要结算的计划")});
    m_dialogs.clear();

    // A category made after the plan has no columns in its tables and changes nothing.
    addCategories(m_database.checker(), {{u"工业"_qs, u"6"_qs, u"0"_qs, u"0"_qs}});
    report();
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    // For G1, 35 at 2.5 gives 87.5 and 14 at 4 gives 56, together 143.5. Adding 10 and 4.9 makes
    // 158.4, while 实收金额 shows 159.4 because it comes from the bills while the plan is open.
    EXPECT_EQ(lines(), (QStringList{
                           kHeader,
                           u"G1|王工|2017N03_2017N05|35|87.5|14|56|70|49|143.5|10|4.9|0|0|159.4"_qs,
                           u"G2|李工|2017N03_2017N05|10|25|12|48|25|10|25|3|0.8|0|0|28.8"_qs,
                       }));
    // 本期水损 is the percentage of the supply not billed: (70-49)/70 is 30 for G1 and (25-10)/25 is
    // 60 for G2.
    EXPECT_EQ(summary(),
              (QStringList{u"G1|王工|35|87.5|14|56|70|49|143.5|10|4.9|159.4|3|30|0|0"_qs,
                           u"G2|李工|10|25|12|48|25|10|25|3|0.8|28.8|1|60|0|0"_qs}));

    // The same figures again; a reading entered since shows at the next run.
    report();
    EXPECT_EQ(lines().value(1),
              u"G1|王工|2017N03_2017N05|35|87.5|14|56|70|49|143.5|10|4.9|0|0|159.4"_qs);
    // Six more units on M1 raise 居民量 from 35 to 41, its charge to 102.5 and 收费水量 to 55. The billed
    // amounts stay at 143.5 and 159.4, since only the reading changes and not the bill.
    exec(m_database.checker(), u"update CB_2017N03_2017N05_A set 本期示数=16,抄表水量=16 "
                               "where 水表编号='M1'"_qs);
    report();
    EXPECT_EQ(lines().value(1),
              u"G1|王工|2017N03_2017N05|41|102.5|14|56|70|55|143.5|10|4.9|0|0|159.4"_qs);
}

TEST_F(PlantreportTest, AMissingMasterReadingStopsBeforeAnythingIsWritten)
{
    // A current reading of 0 below the previous 20 makes this master meter count as not entered.
    exec(m_database.checker(),
         u"update CB_2017N03_2017N05_C set 上期示数=20,本期示数=0,抄表水量=0 "
         "where 总表别名='Z2'"_qs);
    // Both states are taken before the run, so a partial write or a half-filled grid would show as
    // a difference.
    const QStringList before = summary();
    const QStringList screen = lines();
    report();
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(m_dialogs.messages()[0].text,
              u"本期计划[2017N03_2017N05]下还有一些总表没有输入水表示数!"_qs);
    EXPECT_EQ(m_dialogs.messages()[0].caption, u"提示!"_qs);
    EXPECT_EQ(summary(), before);
    EXPECT_EQ(lines(), screen);
}

TEST_F(PlantreportTest, ASubmittedPlanIsListedAsItsSubmissionLeftIt)
{
    ASSERT_TRUE(submit());
    // Readings and quotas changed after the submission must not reach its figures.
    db::Connection &c = m_database.checker();
    // A recompute would now bring 居民量 of G1 to 115, as M1 goes from 10 to 90, so an unchanged 35
    // proves that the stored summary was used.
    exec(c, u"update CB_2017N03_2017N05_A set 抄表水量=90,本期金额=500 where 水表编号='M1'"_qs);
    exec(c, u"update CB_2017N03_2017N05_C set 供水总量=900"_qs);
    const QStringList stored = summary();
    report();
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(summary(), stored);
    // Submission made 实收金额 the sum of the charges (158.4), not of the bills (159.4).
    EXPECT_EQ(lines(), (QStringList{
                           kHeader,
                           u"G1|王工|2017N03_2017N05|35|87.5|14|56|70|49|143.5|10|4.9|0|0|158.4"_qs,
                           u"G2|李工|2017N03_2017N05|10|25|12|48|25|10|25|3|0.8|0|0|28.8"_qs,
                       }));
}

TEST_F(PlantreportTest, ARecomputeRefusesAPlanSubmittedSinceItWasLookedUp)
{
    const billing::Runner run{u"admin"_qs};
    db::Query query(&m_database.connection());
    // This copy is read while the plan is open and still says so after the update below, so the
    // refusal has to come from the state in the database at the time of writing.
    const std::optional<billing::Plan> plan =
        billing::findPlan(run, query, QString::fromUtf16(kReportPlan));
    ASSERT_TRUE(plan);
    exec(m_database.checker(), u"update J_抄表计划 set 计划状态='完成'"_qs);
    const QStringList before = summary();
    EXPECT_FALSE(billing::recomputeWhileOpen(
        run, query, *plan, billing::volumeSummary(*plan, {u"居民"_qs, u"商业"_qs}), false));
    EXPECT_EQ(m_dialogs.lastMessage(), billing::submittedMeanwhileMessage());
    EXPECT_EQ(summary(), before);
}

// Only groups with a first-level master meter are reported: a plan whose groups have
// none gives an empty report, and says why.
TEST_F(PlantreportTest, AnEmptyReportSaysThatThePlanHasNoFirstLevelMaster)
{
    db::Connection &c = m_database.checker();
    // G3's only master meter is a 水井总表, so the new plan has readings to take but no group to
    // report.
    addMasters(c, {{u"G3"_qs, u"J3"_qs, u"赵工"_qs, u"水井总表"_qs}});
    addAccounts(c, {{u"U6"_qs, u"M6"_qs, u"G3"_qs, u"居民"_qs}});
    ASSERT_TRUE(makePlan(c, u"2017N06_2017N06"_qs, {u"G3"_qs}, 6, 6));
    m_host.tabs()->clear();
    // The page is opened again so that its box offers the plan just made.
    m_page = m_host.open(&m_database.connection(), u"admin"_qs);
    m_dialogs.clear();
    report(u"2017N06_2017N06"_qs);
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{u"抄表计划[2017N06_2017N06]所抄的总表中没有一级总表，经营报表中没有可以列出的总表：只有总表性质为“一级总表”的总表在生成抄表计划时进入经营报表。"_qs});
    EXPECT_EQ(lines().size(), 2) << "the headings and one blank row";
}

TEST_F(PlantreportTest, ExportsTheReportAsGbkText)
{
    QTemporaryDir dir;
    report();
    m_dialogs.clear();
    // The name is queued before the click because the export asks for it while the click is
    // handled. It has no extension, and the file is expected with .txt added.
    m_dialogs.queueFileName(dir.filePath(QStringLiteral("经营")));
    click("Bt_B");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("信息导出成功！")});
    QFile file(dir.filePath(QStringLiteral("经营.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<QString> text = text::fromGbk(file.readAll());
    ASSERT_TRUE(text.has_value());
    // Each line, the headings included, ends with a comma before its CRLF. The header is copied
    // first because replace changes the string it is called on.
    EXPECT_EQ(*text, QString(kHeader).replace(u'|', u',')
                         + u",\r\nG1,王工,2017N03_2017N05,35,87.5,14,56,70,49,143.5,10,4.9,0,0,"
                           "159.4,\r\nG2,李工,2017N03_2017N05,10,25,12,48,25,10,25,3,0.8,0,0,"
                           "28.8,\r\n"_qs);
}

} // namespace
