// 预存余额统计 through its real widgets on seeded balances and reading accounts.
#include "tests/support/testsupport.h"

#include "platform/text/gbk.h"

#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class DepositstatsTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        // c5 has a meter in group A and one in group B; c6's account has no group; c7
        // has no customer row and c8's meter no reading account: their money is held
        // all the same.
        exec(m_database.checker(),
             QStringLiteral(
                 "insert into H_用户信息 (用户编号,户主姓名,本组序号) values ('c1','一',3),"
                 "('c2','二',1),('c3','三',2),('c4','四',1),('c5','五',4),('c6','六',1),"
                 "('c8','八',1);"
                 "insert into G_抄表信息 (水表编号,用户编号,所属总表) values ('M1','c1','A'),"
                 "('M2','c2','A'),('M3','c3','A'),('M4','c4','B'),('M5a','c5','A'),"
                 "('M5b','c5','B'),('M6','c6',null),('M7','c7','A');"
                 "insert into E_预存水费 values ('c1','M1',100),('c2','M2',50.50),"
                 "('c3','M3',20.25),('c4','M4',30),('c5','M5a',10),('c5','M5b',5),"
                 "('c6','M6',7),('c7','M7',1000),('c8','M8',500)"));
        openModule(QStringLiteral("cwgl/depositstats.so"), QStringLiteral("DepositstatsFrm"));
    }

    // Joins the cells of each line with bars, leaving out heading row 0 and column 0. Empty cells
    // stay as empty parts, so a missing name or group shows up in the comparison.
    QStringList lines(const char *gridName)
    {
        auto *grid = control<QTableView>(gridName);
        QStringList result;
        for (int row = 1; row < gridRowCount(grid); ++row) {
            QStringList cells;
            for (int col = 1; col < grid->model()->columnCount(); ++col)
                cells << cell(grid, col, row);
            result << cells.join(u'|');
        }
        return result;
    }
};

TEST_F(DepositstatsTest, SumsEachBalanceOnceUnderTheGroupOfItsMeter)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("预存余额统计"));
    // Column 0 and the four headings laid out at the start; the group column comes only with the
    // first detail query.
    EXPECT_EQ(control<QTableView>("SGrid_B")->model()->columnCount(), 5);

    click("Bt_A");
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    // A: 100 + 50.50 + 20.25 + 10 + 1000; B: 30 + 5; the grand total is every balance.
    EXPECT_EQ(lines("SGrid_A"), (QStringList{u"|7"_qs, u"A|1180.75"_qs, u"B|35"_qs,
                                             u"(无抄表账户)|500"_qs, u"合计|1722.75"_qs}));
    EXPECT_EQ(rows(m_database.checker(), QStringLiteral("select sum(预存金额) from E_预存水费")),
              QStringList{u"1722.75"_qs});

    clickRow("SGrid_A", 2);
    // Sorted by 本组序号 and not by customer number; c7 has no customer row, so its name and number
    // are empty and it comes first.
    EXPECT_EQ(lines("SGrid_B"), (QStringList{u"c7||1000||A"_qs, u"c2|二|50.5|1|A"_qs,
                                             u"c3|三|20.25|2|A"_qs, u"c1|一|100|3|A"_qs,
                                             u"c5|五|10|4|A"_qs, u"合计||1180.75||"_qs}));

    clickRow("SGrid_A", 4);
    EXPECT_EQ(lines("SGrid_B"), (QStringList{u"c8|八|500|1|"_qs, u"合计||500||"_qs}));

    // The group-less line and the 合计 line name no group that a balance is in.
    for (int row : {1, 5}) {
        SCOPED_TRACE(row);
        clickRow("SGrid_A", row);
        EXPECT_EQ(lines("SGrid_B"), (QStringList{u"||||"_qs, u"合计||0||"_qs}));
    }
}

TEST_F(DepositstatsTest, NoBalancesGiveATotalOfNought)
{
    // A sum without grouping would still return one row for an empty table; the HAVING clause
    // drops it, so no line for missing accounts appears.
    exec(m_database.checker(), QStringLiteral("delete from E_预存水费"));
    click("Bt_A");
    EXPECT_EQ(lines("SGrid_A"), (QStringList{u"|"_qs, u"合计|0"_qs}));
}

TEST_F(DepositstatsTest, ExportsTheDetailWithItsTotalRowAsGbk)
{
    QTemporaryDir dir;
    click("Bt_A");
    // Row 3 is group B, whose detail is 30 + 5 = 35.
    clickRow("SGrid_A", 3);
    // The name is given without an extension, and the export adds .txt.
    m_dialogs.queueFileName(dir.filePath(QStringLiteral("余额")));
    click("bsSkinButton1");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("信息导出成功！")});
    QFile file(dir.filePath(QStringLiteral("余额.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<QString> text = text::fromGbk(file.readAll());
    ASSERT_TRUE(text.has_value());
    // A comma follows each cell, the last one included, and lines end in CR LF. The total row is
    // exported like any other.
    EXPECT_EQ(*text, u"用户编号,户主姓名,预存金额,本组序号,所属总表,\r\nc4,四,30,1,B,\r\n"
                     u"c5,五,5,4,B,\r\n合计,,35,,,\r\n"_qs);
}

} // namespace
