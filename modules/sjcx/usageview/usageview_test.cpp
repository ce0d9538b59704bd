// 用水查询 on the query tests' two reading plans.
#include "tests/support/planfixture.h"
#include "tests/support/queryfixture.h"
#include "tests/support/queryplans.h"
#include "tests/support/querytest.h"

#include "runtime/scratchtables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Item 0 of the group boxes, the choice that sets no limit by group. pick looks it up by exact
// text, so it has to match the form's item character for character.
const QString kAllGroups = QStringLiteral("<所有总表>");

// Drives the form through its widgets, with the seeded plans as the fixed data. pick, volumes and
// jumps set the inputs and press the button. The tests then read the grids and the dialogs that
// m_dialogs recorded.
class UsageviewTest : public QueryModuleTest
{
protected:
    void SetUp() override
    {
        // The seeding comes before openModule because the boxes are expected to hold the plans and
        // groups as soon as the form is open.
        seedCustomers(m_database.checker());
        m_plans = seedPlans(m_database.checker());
        openModule(QStringLiteral("sjcx/usageview.so"), QStringLiteral("UsageviewFrm"));
    }

    // findText gives -1 for a text the box doesn't hold, and index -1 clears the choice. A null
    // text therefore stands for "nothing chosen" in the refusal cases. A misspelt name does the
    // same without any error here.
    void pick(const char *boxName, const QString &text)
    {
        auto *box = control<QComboBox>(boxName);
        box->setCurrentIndex(box->findText(text));
    }
    // The volume query; an empty bound leaves its box unticked.
    void volumes(const QString &plan, const QString &group, const QString &lower,
                 const QString &upper)
    {
        pick("CmbBox_AA", plan);
        pick("CmbBox_AB", group);
        // The tick follows null, not emptiness: a bound that is empty but not null ticks its box
        // and leaves the edit blank. A click on either box empties its edit, so the texts are
        // written after the ticks, where they can't be wiped.
        control<QCheckBox>("Rad_AA")->setChecked(!lower.isNull());
        control<QCheckBox>("Rad_AB")->setChecked(!upper.isNull());
        control("Edit_AA")->setText(lower);
        control("Edit_AB")->setText(upper);
        click("Bt_AA");
    }
    // rise decides both the radio button and the edit that receives the percentage. The edit of
    // the other direction is not touched, so within a loop it may still hold the value of an
    // earlier case.
    void jumps(const QString &reference, const QString &group, bool rise, const QString &p)
    {
        pick("CmbBox_BA", reference);
        pick("CmbBox_BB", group);
        control<QRadioButton>(rise ? "Rad_BA" : "Rad_BB")->setChecked(true);
        control(rise ? "Edit_BA" : "Edit_BB")->setText(p);
        click("Bt_BA");
    }

    // Tests take table names from here when they drop or read a plan's tables directly.
    QueryPlans m_plans;
};

// The three groups are the all-groups item and two named ones. Nothing is preselected, so the user
// has to choose. cell takes the column first and then the row, and row 0 holds the headings: with
// 34 columns the last heading is at column 33.
TEST_F(UsageviewTest, OpensWithThePlansTheGroupsAndTheHeadings)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("用水查询"));
    auto *groups = control<QComboBox>("CmbBox_BB");
    ASSERT_EQ(groups->count(), 3);
    EXPECT_EQ(groups->itemText(0), kAllGroups);
    EXPECT_EQ(groups->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>("CmbBox_AA")->count(), 2);
    EXPECT_TRUE(control<QRadioButton>("Rad_BA")->isChecked());
    EXPECT_EQ(grid("SGrid_B")->model()->columnCount(), 34);
    EXPECT_EQ(cell(grid("SGrid_B"), 33, 0), QStringLiteral("票据状态"));
}

// A bound equal to a meter's volume keeps the meter, and a query without matches is an empty list,
// not a message.
TEST_F(UsageviewTest, VolumeQueryByBoundsAndGroup)
{
    const QString spring = QString::fromUtf8(kPlanSpring);
    const QString summer = QString::fromUtf8(kPlanSummer);
    struct Case
    {
        const char *label;
        QString plan, group, lower, upper; // null: box not ticked
        QStringList meters;                // by 抄表水量 ascending
    };
    // Spring has M001 at 100, M002 at 50 and M003A at 0, so a lower bound of 50 keeps M002 and
    // M001. Summer has 150, 40 and 10, so an upper bound of 40 keeps M003A and M002. In the group
    // case M002 at 40 lies between 5 and 150 and is still missing, because it belongs to another
    // group. 60 to 40 is an empty range.
    const Case cases[] = {
        {"no bound: the whole plan", spring, kAllGroups, {}, {},
         {QStringLiteral("M003A"), QStringLiteral("M002"), QStringLiteral("M001")}},
        {"lower bound included", spring, kAllGroups, QStringLiteral("50"), {},
         {QStringLiteral("M002"), QStringLiteral("M001")}},
        {"upper bound included", summer, kAllGroups, {}, QStringLiteral("40"),
         {QStringLiteral("M003A"), QStringLiteral("M002")}},
        {"both bounds within a group", summer, QStringLiteral("东区"), QStringLiteral("5"),
         QStringLiteral("150"), {QStringLiteral("M003A"), QStringLiteral("M001")}},
        {"lower above upper", spring, kAllGroups, QStringLiteral("60"), QStringLiteral("40"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        m_dialogs.clear();
        volumes(c.plan, c.group, c.lower, c.upper);
        EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
        EXPECT_EQ(column("SGrid_A", 3), c.meters);
    }
    // The last case found nothing, so this also shows that the headings survive an empty result.
    EXPECT_EQ(cell(grid("SGrid_A"), 1, 0), QStringLiteral("收费与否"));
}

// A refused query stops at the first fault with a single message and leaves the grid alone.
TEST_F(UsageviewTest, VolumeQueryRefusesMissingOrNonNumericInput)
{
    const QString spring = QString::fromUtf8(kPlanSpring);
    // A valid query first puts three rows in the grid. Without them the check that the list stays
    // would have nothing to lose.
    volumes(spring, kAllGroups, {}, {});
    ASSERT_EQ(column("SGrid_A", 3).size(), 3);
    struct Case
    {
        const char *label;
        QString plan, group, lower, upper, message;
    };
    // The case with both boxes ticked and blank expects the lower bound's message alone, which
    // fixes the order of the checks. "12x" must be refused as a whole, not read as 12.
    const Case cases[] = {
        {"no plan", QString(), kAllGroups, {}, {}, QStringLiteral("请选择你要查询的计划名称！")},
        {"no group", spring, QString(), {}, {}, QStringLiteral("请选择你要查询的总表名称！")},
        {"ticked lower without value", spring, kAllGroups, QStringLiteral(""),
         QStringLiteral(""), QStringLiteral("缺少你要查询水量大于等于的值，请输入这个查询值！")},
        {"ticked upper without value", spring, kAllGroups, {}, QStringLiteral(""),
         QStringLiteral("缺少你要查询水量小于等于的值，请输入这个查询值！")},
        {"letters after a number", spring, kAllGroups, QStringLiteral("12x"), {},
         QStringLiteral("用水量必须是数字！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        m_dialogs.clear();
        volumes(c.plan, c.group, c.lower, c.upper);
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.message});
        EXPECT_EQ(column("SGrid_A", 3).size(), 3) << "the list stays";
    }
}

// click() acts like the user and emits clicked, which setChecked does not. The edits are filled
// first so that there is something to empty.
TEST_F(UsageviewTest, TickingABoxEmptiesItsValue)
{
    control("Edit_AA")->setText(QStringLiteral("12"));
    control<QCheckBox>("Rad_AA")->click();
    EXPECT_TRUE(control("Edit_AA")->text().isEmpty());
    control("Edit_BB")->setText(QStringLiteral("7"));
    control<QRadioButton>("Rad_BB")->click();
    EXPECT_TRUE(control("Edit_BB")->text().isEmpty());
}

// A meter is listed when its volume in the other plan reaches reference * (1 + p/100) for a rise,
// or is at most reference * (1 - p/100) for a fall.
TEST_F(UsageviewTest, JumpQueryListsTheMetersThatRoseOrFellAgainstTheReference)
{
    const QString spring = QString::fromUtf8(kPlanSpring);
    const QString summer = QString::fromUtf8(kPlanSummer);
    // spring: M001 100, M002 50, M003A 0; summer: M001 150, M002 40, M003A 10.
    struct Case
    {
        const char *label;
        QString reference, group;
        bool rise;
        QString percentage;
        QStringList meters; // by group, then 本组序号
    };
    // Rise by 50: M001 needs 150 and has 150, M002 needs 75 and has 40, M003A needs 0 and has 10.
    // Fall by 20: M002 may have at most 40 and has 40. With summer as reference and 12.5, the
    // limits are 131.25 for M001, 35 for M002 and 8.75 for M003A, against 100, 50 and 0 in spring,
    // so M002 drops out. At 0 % only M002 passes, with 50 against 40.
    const Case cases[] = {
        {"rise by 50 %, the bound included; a volume of 0 rises by any", spring, kAllGroups,
         true, QStringLiteral("50"), {QStringLiteral("M001"), QStringLiteral("M003A")}},
        {"fall by 20 %, the bound included", spring, kAllGroups, false, QStringLiteral("20"),
         {QStringLiteral("M002")}},
        {"a named group limits the reference rows", spring, QStringLiteral("东区"), false,
         QStringLiteral("20"), {}},
        {"12.5 % applies as 0.875", summer, kAllGroups, false, QStringLiteral("12.5"),
         {QStringLiteral("M001"), QStringLiteral("M003A")}},
        {"0 %: at least the reference volume", summer, kAllGroups, true, QStringLiteral("0"),
         {QStringLiteral("M002")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        m_dialogs.clear();
        jumps(c.reference, c.group, c.rise, c.percentage);
        EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
        EXPECT_EQ(column("SGrid_B", 2), c.meters);
    }
    // The first case is run again because the loop ended on another result. The volumes 150 and 10
    // are those of the compared plan, not the reference's 100 and 0.
    jumps(spring, kAllGroups, true, QStringLiteral("50"));
    EXPECT_EQ(column("SGrid_B", 31), QStringList(2, summer)) << "rows name the compared plan";
    EXPECT_EQ(column("SGrid_B", 11), (QStringList{QStringLiteral("150"), QStringLiteral("10")}));
    EXPECT_EQ(column("SGrid_B", 7), (QStringList{QString(), QString()})) << "months not copied";

    // A tab switch keeps the result.
    control<QTabWidget>("PageControl")->setCurrentIndex(0);
    control<QTabWidget>("PageControl")->setCurrentIndex(1);
    EXPECT_EQ(column("SGrid_B", 2).size(), 2);
}

// The third plan is made after the form has opened, so a run has to look up the plans itself and
// can't rely on what the boxes were filled with.
TEST_F(UsageviewTest, JumpQueryComparesEveryOtherPlanOfNowAndSkipsOnesWithoutTables)
{
    const QString spring = QString::fromUtf8(kPlanSpring);
    const std::optional<billing::Plan> autumn = makePlan(
        m_database.checker(), QStringLiteral("2017N09_2017N11"), {QStringLiteral("东区")}, 9, 11);
    // The plan is dereferenced from here on, so the test must stop if it could not be made.
    ASSERT_TRUE(autumn);
    // 100 equals M001's volume in spring, so at 0 % the meter is listed only because the bound is
    // included.
    exec(m_database.checker(),
         QStringLiteral("update %1 set 抄表水量=100 where 水表编号='M001'").arg(autumn->billTable()));
    // Only the bill tables are read: plans whose other tables are gone still take part.
    for (const billing::Plan &plan : {*autumn, *m_plans.spring}) {
        exec(m_database.checker(), QStringLiteral("drop table ") + plan.summaryTable());
        exec(m_database.checker(), QStringLiteral("drop table ") + plan.masterTable());
    }
    // Summer also yields rows here (M001 at 150, M003A at 10), so only the new plan's rows are
    // counted.
    jumps(spring, kAllGroups, true, QStringLiteral("0"));
    EXPECT_EQ(column("SGrid_B", 31).count(QStringLiteral("2017N09_2017N11")), 2)
        << "M001 at 100 and M003A at 0 against spring";

    // Only the bill table goes; nothing else of the summer plan is removed. The run must pass over
    // it silently and still deliver the rows of the remaining plan.
    exec(m_database.checker(), QStringLiteral("drop table ") + m_plans.summer->billTable());
    m_dialogs.clear();
    jumps(spring, kAllGroups, true, QStringLiteral("0"));
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(column("SGrid_B", 31), QStringList(2, QStringLiteral("2017N09_2017N11")));
}

// The case without a plan carries a valid percentage, so only the plan can be at fault. A missing
// percentage has a message of its own for each direction.
TEST_F(UsageviewTest, JumpQueryRefusesMissingOrNonNumericPercentages)
{
    const QString spring = QString::fromUtf8(kPlanSpring);
    struct Case
    {
        QString reference, group;
        bool rise;
        QString percentage, message;
    };
    const Case cases[] = {
        {QString(), kAllGroups, true, QStringLiteral("5"),
         QStringLiteral("请选择你要查询的标准计划名称！")},
        {spring, kAllGroups, true, QString(),
         QStringLiteral("缺少你要查询水量大于等于的值，请输入这个查询值！")},
        {spring, kAllGroups, false, QString(),
         QStringLiteral("缺少你要查询水量小于等于的值，请输入这个查询值！")},
        {spring, kAllGroups, true, QStringLiteral("12x"), QStringLiteral("跃变百分比必须是数字！")},
    };
    for (const Case &c : cases) {
        m_dialogs.clear();
        jumps(c.reference, c.group, c.rise, c.percentage);
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.message});
    }
}

// The result table has one name for everybody, but its content belongs to the connection that made
// it.
TEST_F(UsageviewTest, JumpResultsOfTwoWorkstationsStayApart)
{
    // A second connection to the same database plays the other workstation.
    std::unique_ptr<db::MariaDbConnection> other = connect(m_database.name());
    jumps(QString::fromUtf8(kPlanSpring), kAllGroups, true, QStringLiteral("50"));
    // The other workstation's run on the shared name touches only its own table.
    exec(*other, scratch::jumpResultTable());
    exec(*other, QStringLiteral("insert into L_跃变查询(水表编号) values('X')"));
    const QString sql = QStringLiteral("select 水表编号 from L_跃变查询 order by 水表编号");
    // The same select is run on two connections. The form's connection still sees its own two
    // meters and not the 'X', and the checker finds no rows under that name.
    EXPECT_EQ(rows(m_database.connection(), sql),
              (QStringList{QStringLiteral("M001"), QStringLiteral("M003A")}));
    EXPECT_EQ(rows(m_database.checker(), sql), QStringList{}) << "the shared table is not used";
}

} // namespace
