// 欠费查询 on the open bills of the query tests' account.
#include "tests/support/queryfixture.h"
#include "tests/support/querytest.h"

#include "platform/text/gbk.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class ArrearsviewTest : public QueryModuleTest
{
protected:
    void SetUp() override
    {
        // The bills must be there before the module opens, because it fills the plan and group
        // boxes while opening.
        seedOpenBills(m_database.checker());
        openModule(QStringLiteral("sjcx/arrearsview.so"), QStringLiteral("ArrearsviewFrm"));
    }

    QComboBox *combo(const char *name) { return control<QComboBox>(name); }
    QString label(const char *name) { return control<QLabel>(name)->text(); }
    QStringList items(QComboBox *box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    // Both boxes are set by their edit text, so cases can use plans and groups that are not in the
    // lists, as a user could type them.
    void summarise(const QString &plan, const QString &group)
    {
        combo("CmbBox_BA")->setEditText(plan);
        combo("CmbBox_BB")->setEditText(group);
        click("Bt_BA");
    }
};

TEST_F(ArrearsviewTest, OpensWithThePlansAndGroupsOfTheOpenBills)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("欠费查询"));
    EXPECT_EQ(items(combo("CmbBox_BA")),
              (QStringList{QString::fromUtf8(kPlanSpring), QString::fromUtf8(kPlanSummer)}));
    EXPECT_EQ(items(combo("CmbBox_BB")),
              (QStringList{QStringLiteral("<所有总表>"), QStringLiteral("东区"),
                           QStringLiteral("西区")}));
    EXPECT_TRUE(combo("CmbBox_BA")->currentText().isEmpty());
    EXPECT_TRUE(combo("CmbBox_BB")->currentText().isEmpty());
    EXPECT_EQ(combo("CmbBox_AA")->currentText(), QStringLiteral("<所有用户>"));
    // The 21 designed headings plus the grid's leading column, so the last heading, 时间跨度, stands
    // in column 21.
    EXPECT_EQ(grid("SGrid_A")->model()->columnCount(), 22);
    EXPECT_EQ(cell(grid("SGrid_A"), 21, 0), QStringLiteral("时间跨度"));
    EXPECT_EQ(label("Lab_BA"), QStringLiteral("当前欠费户数：0户"));
}

TEST_F(ArrearsviewTest, CustomerListByColumnOrAll)
{
    struct Case
    {
        const char *label;
        QString column, value;
        QStringList meters; // column 3, in list order (所属总表, 本组序号)
    };
    // The spaces around C001 are trimmed before the query, and its bills from both plans come
    // back. 王 finds nothing though 王五 exists, since names are matched whole.
    const Case cases[] = {
        {"all, the value ignored", QStringLiteral("<所有用户>"), QStringLiteral("xyz"),
         {QStringLiteral("M001"), QStringLiteral("M001"), QStringLiteral("M003A"),
          QStringLiteral("M002")}},
        {"by number, both plans", QStringLiteral("用户编号"), QStringLiteral(" C001 "),
         {QStringLiteral("M001"), QStringLiteral("M001")}},
        {"by the whole name only", QStringLiteral("用户姓名"), QStringLiteral("王"), {}},
        {"by name", QStringLiteral("用户姓名"), QStringLiteral("王五"), {QStringLiteral("M003A")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        m_dialogs.clear();
        combo("CmbBox_AA")->setCurrentIndex(combo("CmbBox_AA")->findText(c.column));
        control("Edit_AA")->setText(c.value);
        click("Bt_AA");
        // An empty result is no error, so the 王 case must stay without a message too.
        EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
        EXPECT_EQ(column("SGrid_A", 3), c.meters);
    }
    // A filled grid has the 34 queried columns and the leading one, in place of the designed
    // headings.
    EXPECT_EQ(grid("SGrid_A")->model()->columnCount(), 35);
    EXPECT_EQ(cell(grid("SGrid_A"), 1, 0), QStringLiteral("收费与否"));

    // Entry 1 is 用户编号, a column that needs a value. Spaces trim to nothing, so the handler warns
    // and runs no query.
    combo("CmbBox_AA")->setCurrentIndex(1);
    control("Edit_AA")->setText(QStringLiteral("  "));
    click("Bt_AA");
    ASSERT_EQ(m_dialogs.messageTexts(),
              QStringList{QStringLiteral("请输入你要查询欠费用户的查询信息！")});
    EXPECT_EQ(m_dialogs.messages().first().caption, QStringLiteral("警告"));
}

TEST_F(ArrearsviewTest, PlanListCountsEveryBillAndAddsTheTotals)
{
    struct Case
    {
        const char *label;
        QString plan, group;
        QString count, receivable, collected;
        int rows; // data rows; 0 shows one blank row
    };
    // The gap between receivable and collected is the deducted prepayment: 215 - 145 = 70 for the
    // whole plan and 175 - 105 = 70 in 东区. The one bill outside 东区 thus adds 40 to both sums.
    const Case cases[] = {
        {"whole plan, paid bill and empty deduction included", QString::fromUtf8(kPlanSpring),
         QStringLiteral("<所有总表>"), QStringLiteral("3"), QStringLiteral("215"),
         QStringLiteral("145"), 3},
        {"one group", QString::fromUtf8(kPlanSpring), QStringLiteral("东区"),
         QStringLiteral("2"), QStringLiteral("175"), QStringLiteral("105"), 2},
        {"a typed plan without bills", QStringLiteral("2099N01_2099N02"),
         QStringLiteral("<所有总表>"), QStringLiteral("0"), QStringLiteral("0"),
         QStringLiteral("0"), 0},
        {"a typed group that does not exist", QString::fromUtf8(kPlanSummer),
         QStringLiteral("南区"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        summarise(c.plan, c.group);
        EXPECT_EQ(label("Lab_BA"), QStringLiteral("当前欠费户数:") + c.count + QStringLiteral("户"));
        EXPECT_EQ(label("Lab_BB"),
                  QStringLiteral("当前应收欠费合计:") + c.receivable + QStringLiteral("元"));
        EXPECT_EQ(label("Lab_BC"),
                  QStringLiteral("当前实收欠费合计:") + c.collected + QStringLiteral("元"));
        EXPECT_EQ(column("SGrid_B", 2).size(), c.rows);
        // One heading row on top of the data, plus the blank row of an empty result: 3 bills give
        // 4 rows and none gives 2.
        EXPECT_EQ(gridRowCount(grid("SGrid_B")), c.rows + 1 + (c.rows == 0 ? 1 : 0));
    }
}

TEST_F(ArrearsviewTest, PlanListNeedsAPlanAndAGroup)
{
    // A good query first puts 3 bills on the page, so the refusals below have something they must
    // leave as it is.
    summarise(QString::fromUtf8(kPlanSpring), QStringLiteral("<所有总表>"));
    const QString count = label("Lab_BA");
    struct Case
    {
        QString plan, group, message;
    };
    // A plan of one space counts as none after trimming. Each case leaves out one choice and gives
    // the other, so each message is reached by itself.
    const Case cases[] = {
        {QStringLiteral(" "), QStringLiteral("东区"),
         QStringLiteral("请选择你需要查询欠费是那一起计划的欠费！")},
        {QString::fromUtf8(kPlanSummer), QString(),
         QStringLiteral("请选择你需要查询欠费是哪个总表的欠费！")},
    };
    for (const Case &c : cases) {
        m_dialogs.clear();
        summarise(c.plan, c.group);
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.message});
        EXPECT_EQ(label("Lab_BA"), count);
        EXPECT_EQ(column("SGrid_B", 2).size(), 3);
    }
}

TEST_F(ArrearsviewTest, ExportWritesTheListAsGbkTextUnderTheChosenName)
{
    QTemporaryDir folder;
    // 西区 has a single bill in this plan, which keeps the file to one data line.
    summarise(QString::fromUtf8(kPlanSpring), QStringLiteral("西区"));
    // The file name must be waiting before the click, because the handler asks for it while
    // click() runs.
    m_dialogs.queueFileName(folder.filePath(QStringLiteral("欠费")));
    click("bsSkinButton1");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("信息导出成功！")});
    QFile file(folder.filePath(QStringLiteral("欠费.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no extension is added but .txt";
    const std::optional<QString> text = text::fromGbk(file.readAll());
    ASSERT_TRUE(text.has_value());
    const QStringList lines = text->split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << "header, one bill, and the end of the last line";
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("收费与否,用户编号,水表编号,用户姓名,")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("未收,C002,M002,李四,西区,")));
    // Each of the 34 fields is followed by a comma, the last one too, so there are 34 commas and
    // not 33. The grid's leading column is left out, as the line starts with 收费与否.
    EXPECT_EQ(lines[0].count(u','), 34);
    EXPECT_EQ(lines[1].count(u','), 34);
    EXPECT_TRUE(lines[1].endsWith(u','));

    // Cancelled: nothing is written or said.
    m_dialogs.clear();
    // No file name is queued this time, so the dialog counts as cancelled and the folder keeps
    // just the first export.
    click("Bt_AC");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

} // namespace
