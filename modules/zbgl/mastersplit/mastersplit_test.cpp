// 总表分割 through its real widgets: collecting customers of a group in the
// target list and moving exactly those customers' reading accounts to the
// target group.
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Expected in two cases: a customer collected a second time, and the blank row of an empty source
// list, which matches the blank last row of the target list.
const QString kAlready = QStringLiteral("你要分割的用户已经存在！");
const QString kIncomplete = QStringLiteral("你还有数据没有收集全,请检查好没有收集的数据!");

class MastersplitTest : public ModuleTest
{
protected:
    // The rows go in before the module opens, because the first test reads the group list straight
    // after opening, with no refresh between.
    void SetUp() override
    {
        // 东区 appears twice under different aliases, so three rows hold two distinct names; the
        // first test expects two entries in the source box.
        exec(m_database.checker(),
             QStringLiteral("insert into D_总表信息 (总表名称,总表别名) values ('东区','DQ-1'),"
                            "('西区','XQ-1'),('东区','DQ-2')"));
        exec(m_database.checker(),
             QStringLiteral("insert into H_用户信息 (用户编号,户主姓名) values ('1001','张三'),"
                            "('1002','李四'),('1003','王五')"));
        // 张三 has a meter in each group.
        exec(m_database.checker(),
             QStringLiteral("insert into G_抄表信息 "
                            "(水表编号,用户编号,所属总表,抄表状态,本组序) values "
                            "('M1','1001','东区','正常',1),('M2','1001','西区','正常',1),"
                            "('M3','1002','东区','销户',2),('M4','1003','东区','正常',3)"));
        openModule(QStringLiteral("zbgl/mastersplit.so"), QStringLiteral("MastersplitFrm"));
    }

    QTableView *grid(const char *name) { return control<QTableView>(name); }
    void doubleClick(const char *gridName, int row)
    {
        // A double click makes the row current, then the grid reports it.
        QTableView *table = grid(gridName);
        table->setCurrentIndex(table->model()->index(row, 1));
        emit table->doubleClicked(table->model()->index(row, 1));
        processEvents();
    }
    // Row 0 holds the titles, so reading starts at row 1. The blank last row comes back as an
    // empty string and belongs in the expected lists.
    QStringList column1(const char *gridName)
    {
        QStringList cells;
        for (int row = 1; row < gridRowCount(grid(gridName)); ++row)
            cells << cell(grid(gridName), 1, row);
        return cells;
    }
    // Sorted by meter number so that two snapshots can be compared directly. A row reads as its
    // fields joined by bars, such as "M1|东区|1".
    QStringList groups()
    {
        return rows(m_database.checker(), QStringLiteral("select 水表编号,所属总表,本组序 from "
                                                         "G_抄表信息 order by 水表编号"));
    }
};

TEST_F(MastersplitTest, CollectsEachCustomerOnceWithABlankLastRow)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("总表分割"));
    EXPECT_EQ(control<QComboBox>("CmbBox_AA")->count(), 2);
    EXPECT_EQ(cell(grid("SGrid_B"), 3, 0), QStringLiteral("所属总表"));
    // One title row and one blank row: the state of a list with nothing collected, which the
    // second test also uses as its sign of an empty list.
    EXPECT_EQ(gridRowCount(grid("SGrid_B")), 2);

    // The trailing space is deliberate input: the name must still find the accounts of 东区.
    control<QComboBox>("CmbBox_AA")->setEditText(QStringLiteral("东区 "));
    processEvents();
    ASSERT_EQ(column1("SGrid_A"),
              (QStringList{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")}))
        << "one row per customer, whatever its state";

    // The first customer is collected by double click, the other two by making a row current and
    // pressing the button, so both ways in are exercised.
    doubleClick("SGrid_A", 1);
    grid("SGrid_A")->setCurrentIndex(grid("SGrid_A")->model()->index(2, 1));
    click("bsSkinButton1");
    grid("SGrid_A")->setCurrentIndex(grid("SGrid_A")->model()->index(3, 1));
    click("bsSkinButton1");
    EXPECT_EQ(column1("SGrid_B"), (QStringList{QStringLiteral("1001"), QStringLiteral("1002"),
                                               QStringLiteral("1003"), QString()}));
    EXPECT_EQ(cell(grid("SGrid_B"), 2, 2), QStringLiteral("李四"));

    // Earlier dialogs are dropped so that the comparison sees the messages of the next step alone.
    m_dialogs.clear();
    doubleClick("SGrid_A", 1);
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kAlready});

    // The list holds 1001, 1002, 1003 and the blank row, so row 2 is 1002. Its removal must close
    // the gap and keep the blank row last.
    doubleClick("SGrid_B", 2); // the middle row
    EXPECT_EQ(column1("SGrid_B"),
              (QStringList{QStringLiteral("1001"), QStringLiteral("1003"), QString()}));
    // Titles, 1001, 1003 and the blank row make four rows, and row 3 is the blank one. The count
    // must stay at four, because a list without its blank row would break the next collection's
    // expected layout.
    doubleClick("SGrid_B", 3); // the blank last row
    EXPECT_EQ(gridRowCount(grid("SGrid_B")), 4);
    m_dialogs.clear();
    // Row 2 of the source list is 1002 again. It now lands behind 1003, in the third place, hence
    // index 2 below.
    doubleClick("SGrid_A", 2);
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << "added again after its removal";
    EXPECT_EQ(column1("SGrid_B").value(2), QStringLiteral("1002"));

    // An empty source list holds one blank row, which the blank last row refuses.
    control<QComboBox>("CmbBox_AA")->setEditText(QStringLiteral("南区"));
    processEvents();
    m_dialogs.clear();
    doubleClick("SGrid_A", 1);
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kAlready});
}

TEST_F(MastersplitTest, SavesOnlyTheCollectedCustomersIntoTheTarget)
{
    // Taken before any attempt, so each refusal is checked against the untouched accounts.
    const QStringList before = groups();
    struct Refusal
    {
        const char *label;
        QString target;
        bool collect;
        QString message;
    };
    // The order matters: the first case needs an empty target list, while the later ones need a
    // collected customer so that the target name alone causes the refusal. The long name has 17
    // characters, one more than the limit of 16.
    const Refusal refusals[] = {
        {"nothing collected", QStringLiteral("北区"), false, kIncomplete},
        {"no target", QStringLiteral("  "), true, kIncomplete},
        {"a target longer than the column", QStringLiteral("一二三四五六七八九十一二三四五六七"),
         true, QStringLiteral("目标总表的名称不能超过16个字符，请重新输入！")},
        {"a target holding the plan's group separator", QStringLiteral("东;西"), true,
         QStringLiteral("总表名称[东;西]中含有字符;,请使用不含分号的总表名称!")},
    };
    control<QComboBox>("CmbBox_AA")->setEditText(QStringLiteral("东区"));
    processEvents();
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.label);
        // Two rows mean that nothing is collected yet. Once 张三 is in the list a refusal leaves him
        // there, and collecting him again would raise the duplicate message.
        if (r.collect && gridRowCount(grid("SGrid_B")) == 2)
            doubleClick("SGrid_A", 1);
        control<QComboBox>("CmbBox_AB")->setEditText(r.target);
        m_dialogs.clear();
        click("bsSkinButton3");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{r.message});
        EXPECT_EQ(groups(), before);
    }

    doubleClick("SGrid_A", 3); // 王五; 张三 is already collected
    // The surrounding spaces must not reach the accounts, which are expected to hold 北区, yet the
    // box itself keeps the text as typed.
    control<QComboBox>("CmbBox_AB")->setEditText(QStringLiteral(" 北区 "));
    m_dialogs.clear();
    click("bsSkinButton3");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    // 张三's meter in 西区 moves with him; 李四 stays; places in the group are
    // kept.
    EXPECT_EQ(groups(), (QStringList{QStringLiteral("M1|北区|1"), QStringLiteral("M2|北区|1"),
                                     QStringLiteral("M3|东区|2"), QStringLiteral("M4|北区|3")}));
    // After a save both lists are back to titles and one blank row.
    for (const char *name : {"SGrid_A", "SGrid_B"}) {
        EXPECT_EQ(gridRowCount(grid(name)), 2) << name;
        EXPECT_EQ(cell(grid(name), 1, 0), QStringLiteral("用户编号")) << name;
        EXPECT_TRUE(cell(grid(name), 1, 1).isEmpty()) << name;
    }
    EXPECT_EQ(control<QComboBox>("CmbBox_AB")->currentText(), QStringLiteral(" 北区 "));

    // Accounts without a group show in the source list; the target list starts
    // empty.
    exec(m_database.checker(),
         QStringLiteral("update G_抄表信息 set 所属总表=null where 水表编号='M3'"));
    control<QComboBox>("CmbBox_AA")->setEditText(QStringLiteral("北区"));
    processEvents();
    // Any collected customer will do here, since the save is what brings the source list to the
    // accounts without a group. M3 belongs to 1002, so that customer alone is expected; after the
    // first save there was no such account and the list stayed blank.
    doubleClick("SGrid_A", 1);
    click("bsSkinButton3");
    EXPECT_EQ(column1("SGrid_A"), QStringList{QStringLiteral("1002")});
    EXPECT_EQ(column1("SGrid_B"), QStringList{QString()});
}

} // namespace
