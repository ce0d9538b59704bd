// Customer data changes: the search conditions, the change of one customer meter, and
// the batch change of marked meters of a group.

#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class CusteditTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        exec(conn(), QStringLiteral("insert into B_用水性质 (用水性质) values ('居民'),('商业')"));
        // 东区 stands on two rows and is also the beginning of 东区一, which gives the list a repeated
        // name and the search a near match to keep out.
        exec(conn(), QStringLiteral("insert into D_总表信息 (总表名称, 总表别名) values "
                                    "('东区','东区1'),('东区','东区2'),('东区一','东区一1')"));
        // The numbers and names are picked to tell right matches from wrong ones. 5_1 and 5x1
        // differ only where an unescaped underscore would match both, 王%五 is the one name with a
        // percent sign, and customer 100001 has meters in two groups.
        addCustomer("100001", "张三", {{"1001", "东区"}, {"2001", "东区一"}});
        addCustomer("100002", "李四", {{"0102", "东区"}});
        addCustomer("300120", "王%五", {{"5_1", "东区"}});
        addCustomer("300121", "赵六", {{"5x1", "东区一"}});
        // Every meter starts with the same billing data, so a row that differs later was changed
        // by the test.
        exec(conn(), QStringLiteral("update G_抄表信息 set 用水性质='居民', 最小需量=3, "
                                    "收费模式='用水量*用水单价', 收费方式='坐收', 抄表状态='正常'"));
        // Opened after the inserts because the form reads its choice lists once, on opening.
        openModule(QStringLiteral("xtsz/custedit.so"), QStringLiteral("PageControl"));
    }

    db::MariaDbConnection &conn() { return m_database.connection(); }

    // Writes one holder row and one row per meter. 本组序号 starts at 4, so a later 0 can only come
    // from a change.
    void addCustomer(const QString &number, const QString &name,
                     const QList<QPair<QString, QString>> &meters)
    {
        exec(conn(), QStringLiteral("insert into H_用户信息 (用户编号, 户主姓名, 本组序号) values "
                                    "('%1','%2',4)")
                         .arg(number, name));
        for (const auto &[meter, group] : meters) {
            exec(conn(), QStringLiteral("insert into G_抄表信息 (水表编号, 用户编号, 所属总表) "
                                        "values ('%1','%2','%3')")
                             .arg(meter, number, group));
        }
    }

    QTabWidget *pages() { return control<QTabWidget>("PageControl"); }
    QTableView *grid(const char *name) { return control<QTableView>(name); }
    QLineEdit *edit(const char *name) { return control(name); }
    QComboBox *box(const char *name) { return control<QComboBox>(name); }

    // Sets the box's text rather than picking an item, which also allows a condition its list
    // doesn't offer. The form clears both entries after the click, so they can't be checked for
    // the searched values afterwards.
    void search(const QString &condition, const QString &value)
    {
        box("CmbBox_AA")->setEditText(condition);
        edit("Edit_AA")->setText(value);
        click("But_AA");
    }

    // Skips the heading in row 0. An empty grid keeps one blank row, so the result is then one
    // empty string and not an empty list.
    QStringList column(const char *gridName, int col)
    {
        QStringList values;
        for (int row = 1; row < gridRowCount(grid(gridName)); ++row)
            values << cell(grid(gridName), col, row);
        return values;
    }
    // Adds 1 for the heading row: the second meter listed has index 1 and grid row 2. A meter that
    // isn't listed gives 0, the heading.
    int rowOf(const char *gridName, const QString &meter)
    {
        return column(gridName, 1).indexOf(meter) + 1;
    }

    // Sorted here: the server's order of 5_1 and 5x1 is the collation's.
    QStringList meters()
    {
        QStringList all = rows(m_database.checker(),
                    QStringLiteral("select 水表编号, 用水性质, 最小需量, 所属总表, 收费模式, 收费方式 "
                                   "from G_抄表信息"));
        // The meter number leads each row, so it decides the order. QString compares character
        // codes, which puts the underscore before x and so 5_1 before 5x1.
        all.sort();
        return all;
    }
};

TEST_F(CusteditTest, OpeningFillsTheListsAndShowsTheEmptyList)
{
    EXPECT_EQ(pages()->currentWidget()->objectName(), QStringLiteral("Sheet_A"));
    EXPECT_EQ(box("CmbBox_BH")->count(), 2);
    EXPECT_EQ(box("CmbBox_CC")->count(), 2);
    EXPECT_EQ(box("CmbBox_BJ")->count(), 3) << "one item per master meter";
    EXPECT_TRUE(box("CmbBox_CA")->currentText().isEmpty());
    // The 13 columns of the select plus column 0.
    EXPECT_EQ(grid("SGrid_A")->model()->columnCount(), 14);
    EXPECT_EQ(cell(grid("SGrid_A"), 1, 0), QStringLiteral("水表编号"));
    EXPECT_EQ(cell(grid("SGrid_A"), 13, 0), QStringLiteral("抄表状态"));
    // The heading and the blank row that an empty list keeps.
    EXPECT_EQ(gridRowCount(grid("SGrid_A")), 2);
    EXPECT_TRUE(cell(grid("SGrid_A"), 1, 1).isEmpty());
}

TEST_F(CusteditTest, SearchConditionsMatchAsTheyShould)
{
    // 01 occurs inside all three numbers found. 东 finds nothing because a group is compared whole,
    // and for the same reason 东区 leaves out 2001 and 5x1. 5_1 and % prove that both wildcards are
    // taken literally. The last condition is unknown to the form, so it doesn't filter and its
    // value has no effect.
    const struct
    {
        const char *condition;
        const char *value;
        QStringList meters;
    } cases[] = {
        {"水表编号", "01", {"0102", "1001", "2001"}},
        {"所属总表", "东区", {"0102", "1001", "5_1"}},
        {"所属总表", "东", {}},
        {"用户编号", "0001", {"1001", "2001"}},
        {"户主姓名", "张", {"1001", "2001"}},
        {"水表编号", "5_1", {"5_1"}},
        {"户主姓名", "%", {"5_1"}},
        {"别的条件", "xyz", {"0102", "1001", "2001", "5_1", "5x1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " " + c.value);
        search(QString::fromUtf8(c.condition), QString::fromUtf8(c.value));
        QStringList found = column("SGrid_A", 1);
        found.sort(); // the server's order of 5_1 and 5x1 is the collation's
        // No match shows as the blank row, which column returns as one empty string.
        EXPECT_EQ(found, c.meters.isEmpty() ? QStringList{QString()} : c.meters);
        EXPECT_TRUE(box("CmbBox_AA")->currentText().isEmpty());
        EXPECT_TRUE(edit("Edit_AA")->text().isEmpty());
    }
    // Neither a search without a match nor an unknown condition brings up a message.
    EXPECT_TRUE(m_dialogs.messages().isEmpty());

    // A value alone isn't enough; the missing condition is what gets refused.
    search(QString(), QStringLiteral("01"));
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("请选择需要查询的条件！"));
}

TEST_F(CusteditTest, ChangeWritesTheCustomerAndOnlyThePickedMeter)
{
    search(QStringLiteral("用户编号"), QStringLiteral("100001"));
    // Picks the second meter of a customer with two, so that an update keyed by customer alone
    // would show up on 1001.
    clickRow("SGrid_A", rowOf("SGrid_A", "2001"));
    ASSERT_EQ(pages()->currentWidget()->objectName(), QStringLiteral("Sheet_B"));
    EXPECT_EQ(edit("Edit_BA")->text(), QStringLiteral("100001"));
    EXPECT_EQ(edit("Edit_BB")->text(), QStringLiteral("2001"));
    EXPECT_EQ(box("CmbBox_BJ")->currentText(), QStringLiteral("东区一"));
    EXPECT_EQ(edit("Edit_BM")->text(), QStringLiteral("正常"));

    // The blanks around the name must be gone when it is stored.
    edit("Edit_BC")->setText(QStringLiteral("  张三丰 "));
    // An emptied number has to be written as 0 in place of the 4 from addCustomer.
    edit("Edit_BF")->clear();
    box("CmbBox_BH")->setEditText(QStringLiteral("商业"));
    edit("Edit_BI")->setText(QStringLiteral("8"));
    box("CmbBox_BJ")->setEditText(QStringLiteral("东区"));
    box("CmbBox_BL")->setEditText(QStringLiteral("走收"));
    click("Bt_BA");

    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList({"你确实要保存该用户的信息吗?",
                           "客户信息数据已经成功修改，下次抄表时按照新信息计算!"}));
    EXPECT_EQ(rows(m_database.checker(), QStringLiteral("select 户主姓名, 本组序号 from H_用户信息 "
                                                      "where 用户编号='100001'")),
              QStringList({"张三丰|0"}));
    // Sorted, 0102 comes first, so indexes 1 and 2 are the two meters of customer 100001. The
    // first keeps all its values although the holder data they share was changed.
    EXPECT_EQ(meters()[1], QStringLiteral("1001|居民|3|东区|用水量*用水单价|坐收"));
    EXPECT_EQ(meters()[2], QStringLiteral("2001|商业|8|东区|用水量*用水单价|走收"));
    EXPECT_EQ(pages()->currentWidget()->objectName(), QStringLiteral("Sheet_A"));
    // Saving leaves the search list with its heading and a blank row, so the old values can't be
    // picked again.
    EXPECT_EQ(gridRowCount(grid("SGrid_A")), 2);
    EXPECT_TRUE(cell(grid("SGrid_A"), 1, 1).isEmpty());
}

TEST_F(CusteditTest, ChangeIsRefusedOrCancelledWithoutWriting)
{
    // The change page straight from the empty list: nobody picked.
    const QStringList untouched = meters();
    pages()->setCurrentWidget(pages()->findChild<QWidget *>(QStringLiteral("Sheet_B")));
    // Lets the page's show handler run, which fills the fields from the blank row.
    processEvents();
    ASSERT_TRUE(edit("Edit_BB")->text().isEmpty());
    // A typed name doesn't make up for the missing numbers; the refusal depends on Edit_BA and
    // Edit_BB alone.
    edit("Edit_BC")->setText(QStringLiteral("无名"));
    click("Bt_BA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList({"请先在查找页选择需要修改的客户！"}));
    EXPECT_EQ(meters(), untouched);
    m_dialogs.clear();
    pages()->setCurrentWidget(pages()->findChild<QWidget *>(QStringLiteral("Sheet_A")));

    search(QStringLiteral("水表编号"), QStringLiteral("0102"));
    clickRow("SGrid_A", 1);
    const QStringList before = meters();

    // Both number fields are covered: a fraction and a negative for the volume, a negative for the
    // sequence.
    const struct
    {
        const char *field, *value, *message;
    } refused[] = {
        {"Edit_BI", "2.5", "最小需量必须是整数！"},
        {"Edit_BI", "-4", "最小需量不能是负数！"},
        {"Edit_BF", "-7", "本组序号不能是负数！"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.message);
        // The valid text is put back after each case, so the next one is refused for its own field
        // and not for a value left behind.
        const QString kept = edit(c.field)->text();
        edit(c.field)->setText(QString::fromUtf8(c.value));
        m_dialogs.clear();
        click("Bt_BA");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList({QString::fromUtf8(c.message)}));
        EXPECT_EQ(meters(), before);
        edit(c.field)->setText(kept);
    }

    edit("Edit_BI")->setText(QStringLiteral("7"));
    m_dialogs.clear();
    // The form goes on only for IdOk, so this answer stops it after the question. The 7 is valid,
    // which leaves the answer as the sole reason that nothing is written.
    m_dialogs.queueMessageAnswer(2);
    click("Bt_BA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList({"你确实要保存该用户的信息吗?"}));
    EXPECT_EQ(meters(), before);
}

TEST_F(CusteditTest, BatchChangeUpdatesOnlyMarkedRowsAndMarksAllAgain)
{
    showPage("Sheet_C");
    EXPECT_EQ(cell(grid("SGrid_C"), 14, 0), QStringLiteral("是否修改信息"));
    box("CmbBox_CA")->setEditText(QStringLiteral("东区"));
    click("Bt_CA");
    // 东区 has the meters 0102, 1001 and 5_1, all marked as soon as they are listed.
    ASSERT_EQ(column("SGrid_C", 14), QStringList({"√", "√", "√"}));

    // The batch list has no fixed order, so the row is looked up by meter number.
    const int unmarked = rowOf("SGrid_C", "0102");
    clickRow("SGrid_C", unmarked);
    EXPECT_TRUE(cell(grid("SGrid_C"), 14, unmarked).isEmpty());
    box("CmbBox_CB")->setEditText(QStringLiteral("基数*用水单价"));
    edit("Edit_CA")->setText(QStringLiteral("10"));
    box("CmbBox_CC")->setEditText(QStringLiteral("商业"));
    click("Bt_CB");

    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_TRUE(m_dialogs.lastMessage().contains(QStringLiteral("东区")));
    // Three meters listed less the one unmarked.
    EXPECT_TRUE(m_dialogs.lastMessage().contains(QStringLiteral("2块水表")));
    // 0102 was unmarked, and 2001 and 5x1 belong to 东区一, so the new values reach just 1001 and
    // 5_1. Group and 收费方式 stay as they were on these two as well.
    EXPECT_EQ(meters(), QStringList({"0102|居民|3|东区|用水量*用水单价|坐收",
                                     "1001|商业|10|东区|基数*用水单价|坐收",
                                     "2001|居民|3|东区一|用水量*用水单价|坐收",
                                     "5_1|商业|10|东区|基数*用水单价|坐收",
                                     "5x1|居民|3|东区一|用水量*用水单价|坐收"}));
    // The refresh after the change marks 0102 again, so a second click would include it.
    EXPECT_EQ(column("SGrid_C", 14), QStringList({"√", "√", "√"}));
}

// A meter number goes back to stock with a closed account and is fitted at another
// customer: each change touches the customer meter it names, never the other account of
// the number, whose next bill would otherwise be charged by another customer's tariff.
TEST_F(CusteditTest, ChangesTouchOnlyTheCustomerMeterOfANumberTwoAccountsHold)
{
    // Puts meter 1001 on a second account and in another group, so the meter number no longer
    // identifies one row.
    addCustomer("100009", "钱七", {{"1001", "东区一"}});
    exec(conn(), QStringLiteral("update G_抄表信息 set 用水性质='居民',最小需量=3,收费模式='用水量*用水单价',"
                                "收费方式='坐收',抄表状态='销户' where 用户编号='100009'"));
    // Queries anew on each call. The order by customer number keeps the row of 100001 first.
    const auto accounts = [this] {
        return rows(m_database.checker(),
                    QStringLiteral("select 用户编号,用水性质,最小需量,所属总表,收费模式,收费方式 from "
                                   "G_抄表信息 where 水表编号='1001' order by 用户编号"));
    };

    // Searching by customer number lists one row, so row 1 is the account meant; searching for
    // 1001 would list both.
    search(QStringLiteral("用户编号"), QStringLiteral("100009"));
    clickRow("SGrid_A", 1);
    ASSERT_EQ(edit("Edit_BA")->text(), QStringLiteral("100009"));
    box("CmbBox_BH")->setEditText(QStringLiteral("商业"));
    edit("Edit_BI")->setText(QStringLiteral("8"));
    box("CmbBox_BL")->setEditText(QStringLiteral("走收"));
    click("Bt_BA");
    EXPECT_EQ(accounts(), QStringList({"100001|居民|3|东区|用水量*用水单价|坐收",
                                       "100009|商业|8|东区一|用水量*用水单价|走收"}));

    // Now the other way round: 东区 lists 1001 for customer 100001. Keyed by the meter number alone,
    // this update would also set 基数*用水单价 and 10 on the row of 100009, which must keep what the
    // first half wrote.
    showPage("Sheet_C");
    box("CmbBox_CA")->setEditText(QStringLiteral("东区"));
    click("Bt_CA");
    box("CmbBox_CB")->setEditText(QStringLiteral("基数*用水单价"));
    edit("Edit_CA")->setText(QStringLiteral("10"));
    box("CmbBox_CC")->setEditText(QStringLiteral("商业"));
    click("Bt_CB");
    EXPECT_EQ(accounts(), QStringList({"100001|商业|10|东区|基数*用水单价|坐收",
                                       "100009|商业|8|东区一|用水量*用水单价|走收"}));
}

TEST_F(CusteditTest, BatchChangeRefusesEmptyValuesAndWritesNothingWithoutMarks)
{
    showPage("Sheet_C");
    box("CmbBox_CA")->setEditText(QStringLiteral("东区"));
    click("Bt_CA");
    const QStringList before = meters();

    // The cases follow the order of the form's checks. The negative volume is present in all
    // three, so the first two also show that category and mode are checked before it.
    const struct
    {
        const char *mode;
        const char *category;
        const char *message;
    } refused[] = {
        {"基数*用水单价", "", "请选择需要修改的用水性质！"},
        {"", "商业", "请选择需要修改的收费模式！"},
        {"基数*用水单价", "商业", "最小需量不能是负数！"},
    };
    edit("Edit_CA")->setText(QStringLiteral("-4")); // reached by the last case only
    for (const auto &c : refused) {
        SCOPED_TRACE(c.message);
        m_dialogs.clear();
        box("CmbBox_CB")->setEditText(QString::fromUtf8(c.mode));
        box("CmbBox_CC")->setEditText(QString::fromUtf8(c.category));
        click("Bt_CB");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList({QString::fromUtf8(c.message)}));
        EXPECT_EQ(meters(), before);
    }

    // Cancelled question: nothing written.
    edit("Edit_CA")->setText(QString());
    // CmbBox_CC still holds 商业 from the last case, and the empty volume counts as 0, so all values
    // pass and the question is reached.
    box("CmbBox_CB")->setEditText(QStringLiteral("基数*用水单价"));
    m_dialogs.clear();
    m_dialogs.queueMessageAnswer(2);
    click("Bt_CB");
    EXPECT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(meters(), before);

    // No mark: only the list is refreshed, without a question.
    for (int row = 1; row < gridRowCount(grid("SGrid_C")); ++row)
        clickRow("SGrid_C", row);
    // Each row was clicked once, which removed the mark set when the group was listed.
    m_dialogs.clear();
    click("Bt_CB");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(meters(), before);
    // The marks are back although none was set at the click, which shows that the group was listed
    // again.
    EXPECT_EQ(column("SGrid_C", 14), QStringList({"√", "√", "√"}));
}

} // namespace
