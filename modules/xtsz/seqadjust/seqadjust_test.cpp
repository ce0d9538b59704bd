// The reading order of a group: listing, moving rows by drag and by typed position,
// and saving the positions as the customers' sequence numbers.

#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Tests insert their customers first, then open the page, list a group and act through the
// widgets. What was saved is read back through checker().
class SeqadjustTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        // 东区 has two master meters, which shows whether the page offers its name once or twice.
        exec(conn(), QStringLiteral("insert into D_总表信息 (总表名称, 总表别名) values "
                                    "('东区','东区1'),('东区','东区2'),('西区','西区1')"));
    }

    db::MariaDbConnection &conn() { return m_database.connection(); }

    // A customer needs two rows to be listed: the name and sequence number in H_用户信息, the group
    // and state in G_抄表信息.
    void addCustomer(const QString &number, const QString &name, int sequence,
                     const QString &group, const QString &meter,
                     const QString &state = QStringLiteral("正常"))
    {
        // The two texts are filled in by one arg call, so a percent sign in the number could not
        // be taken for a place in the statement.
        exec(conn(), QStringLiteral("insert into H_用户信息 (用户编号, 户主姓名, 本组序号) "
                                    "values ('%1','%2',%3)")
                         .arg(number, name)
                         .arg(sequence));
        addMeter(number, group, meter, state);
    }

    // Stands apart from addCustomer so that a test can give an existing customer a second meter.
    void addMeter(const QString &number, const QString &group, const QString &meter,
                  const QString &state = QStringLiteral("正常"))
    {
        exec(conn(), QStringLiteral("insert into G_抄表信息 (水表编号, 用户编号, 所属总表, 抄表状态) "
                                    "values ('%1','%2','%3','%4')")
                         .arg(meter, number, group, state));
    }

    // Five customers of 东区, stored out of order and with a gap.
    void addFiveCustomers()
    {
        // Sorted by sequence number they are 乙 2, 戊 3, 甲 7, 丁 9 and 丙 12, which the page shows as
        // positions 1 to 5.
        addCustomer("100001", "甲", 7, "东区", "M1");
        addCustomer("100002", "乙", 2, "东区", "M2");
        addCustomer("100003", "丙", 12, "东区", "M3");
        addCustomer("100004", "丁", 9, "东区", "M4");
        addCustomer("100005", "戊", 3, "东区", "M5");
    }

    void open()
    {
        openModule(QStringLiteral("xtsz/seqadjust.so"), QStringLiteral("SGrid_A"));
    }

    QTableView *grid() { return control<QTableView>("SGrid_A"); }
    QLineEdit *edit(const char *name) { return control(name); }

    // Choosing the name alone does not list anything; the query runs on the click on Bt_A.
    void list(const QString &group)
    {
        auto *box = widget<QComboBox>(m_page, QStringLiteral("CmbBox_A"));
        box->setCurrentIndex(box->findText(group));
        click("Bt_A");
    }

    // Row 0 is the caption row of the grid's model, so data row n has index n. The point is in
    // viewport coordinates, as the mouse events need.
    QPoint cellCentre(int row) { return grid()->visualRect(grid()->model()->index(row, 1)).center(); }

    void clickRow(int row) { ModuleTest::clickRow("SGrid_A", row); }

    // The click on the row comes first, as it stores the old position in the hint of Edit_B;
    // setText then replaces only the visible number.
    void moveTyped(int from, int to)
    {
        clickRow(from);
        edit("Edit_B")->setText(QString::number(to));
        click("Bt_D");
    }

    // Column col of every data row.
    QStringList column(int col)
    {
        QStringList values;
        // Starts at 1 to pass over the captions, so index 0 of the result is data row 1.
        for (int row = 1; row < gridRowCount(grid()); ++row)
            values << cell(grid(), col, row);
        return values;
    }

    QString sequenceOf(const QString &number)
    {
        return scalar(m_database.checker(),
                      QStringLiteral("select 本组序号 from H_用户信息 where 用户编号='%1'").arg(number));
    }
};

// What column 4 must show after listing and after each move, whichever customers stand in the
// rows.
const QStringList kPositions = {"1", "2", "3", "4", "5"};

TEST_F(SeqadjustTest, ListsOpenMetersOfTheGroupInStoredOrderAsPositions)
{
    addFiveCustomers();
    // Closed and with sequence number 1, this customer would head the list if its state were not
    // filtered.
    addCustomer("100006", "己", 1, "东区", "M6", QStringLiteral("销户"));
    addCustomer("100007", "庚", 1, "西区", "M7");
    open();

    auto *box = widget<QComboBox>(m_page, QStringLiteral("CmbBox_A"));
    EXPECT_FALSE(box->isEditable());
    ASSERT_EQ(box->count(), 2) << "a group of two master meters is offered once";
    EXPECT_EQ(box->itemText(0), QStringLiteral("东区"));
    EXPECT_EQ(QStringList({cell(grid(), 1, 0), cell(grid(), 2, 0), cell(grid(), 3, 0),
                           cell(grid(), 4, 0)}),
              QStringList({"用户编号", "户主姓名", "所属总表", "本组序号"}));

    list(QStringLiteral("东区"));
    EXPECT_EQ(column(2), QStringList({"乙", "戊", "甲", "丁", "丙"}));
    EXPECT_EQ(column(4), kPositions);
    // The closed customer belongs to the group yet keeps its stored number.
    EXPECT_EQ(sequenceOf("100006"), QStringLiteral("1")) << "closed meters are left alone";
}

TEST_F(SeqadjustTest, TypedMoveShiftsTheRowsBetweenAndMovingBackRestoresTheOrder)
{
    addFiveCustomers();
    open();
    list(QStringLiteral("东区"));
    const QStringList before = column(2);

    clickRow(2);
    EXPECT_EQ(edit("Edit_A")->text(), QStringLiteral("100005"));
    EXPECT_EQ(edit("Edit_B")->text(), QStringLiteral("2"));
    edit("Edit_B")->setText(QStringLiteral("5"));
    click("Bt_D");
    // 戊 leaves position 2 for 5, and 甲, 丁 and 丙 each move up by one.
    EXPECT_EQ(column(2), QStringList({"乙", "甲", "丁", "丙", "戊"}));
    EXPECT_EQ(column(4), kPositions);
    EXPECT_TRUE(edit("Edit_A")->text().isEmpty());
    EXPECT_TRUE(edit("Edit_B")->text().isEmpty());

    moveTyped(5, 2);
    EXPECT_EQ(column(2), before);
    // An upward move: 丁 goes from 4 to 1, and 乙, 戊 and 甲 each move down by one.
    moveTyped(4, 1);
    EXPECT_EQ(column(2), QStringList({"丁", "乙", "戊", "甲", "丙"}));
}

TEST_F(SeqadjustTest, SaveWritesEveryListedPositionAndShowsTheStoredNumbers)
{
    addFiveCustomers();
    open();
    list(QStringLiteral("东区"));
    // 戊 goes to the end, so the order to be saved is 乙, 甲, 丁, 丙, 戊.
    moveTyped(2, 5);
    click("Bt_B");

    // rows() joins the columns of a record with a bar. The stored numbers 2, 3, 7, 9 and 12 have
    // become 1 to 5 without gaps.
    const QStringList expected = {"100002|1", "100001|2", "100004|3", "100003|4", "100005|5"};
    EXPECT_EQ(rows(m_database.checker(), QStringLiteral("select 用户编号, 本组序号 from H_用户信息 "
                                                      "order by 本组序号")),
              expected);
    // The grid was refilled by the query at the end of the save, so this checks the order read
    // back from the table.
    EXPECT_EQ(column(1), QStringList({"100002", "100001", "100004", "100003", "100005"}));
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
}

TEST_F(SeqadjustTest, DraggedRowMovesAndPositionsStay)
{
    addFiveCustomers();
    open();
    list(QStringLiteral("东区"));

    // Press and release alone stand for the drag, from the second data row to the fourth.
    QTest::mousePress(grid()->viewport(), Qt::LeftButton, {}, cellCentre(2));
    QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, {}, cellCentre(4));
    processEvents();
    // 戊 lands on row 4 itself, 甲 and 丁 move up, and 丙 on row 5 is not touched.
    EXPECT_EQ(column(2), QStringList({"乙", "甲", "丁", "戊", "丙"}));
    EXPECT_EQ(column(4), kPositions);

    click("Bt_B");
    EXPECT_EQ(sequenceOf("100005"), QStringLiteral("4"));
    EXPECT_EQ(sequenceOf("100003"), QStringLiteral("5"));
}

TEST_F(SeqadjustTest, CustomerWithTwoMetersIsListedTwiceAndKeepsTheLaterPosition)
{
    addCustomer("100001", "甲", 1, "东区", "M1");
    addCustomer("100002", "乙", 2, "东区", "M2");
    // The second meter in the same group makes the join return 甲 twice.
    addMeter("100001", "东区", "M1b");
    open();
    list(QStringLiteral("东区"));
    ASSERT_EQ(column(1).count(QStringLiteral("100001")), 2);

    // Put 乙 first: 甲's rows stand at 2 and 3, the later one wins.
    const int row = column(1).indexOf(QStringLiteral("100002")) + 1;
    moveTyped(row, 1);
    click("Bt_B");
    EXPECT_EQ(sequenceOf("100002"), QStringLiteral("1"));
    // The save updates 甲 with 2 and then with 3, and the second update stands.
    EXPECT_EQ(sequenceOf("100001"), QStringLiteral("3"));
}

TEST_F(SeqadjustTest, EmptyGroupShowsOneBlankRowAndSaveWritesNothing)
{
    addFiveCustomers();
    open();
    list(QStringLiteral("西区"));
    // The caption row and one blank row remain when the query finds no customers.
    EXPECT_EQ(gridRowCount(grid()), 2);
    EXPECT_EQ(cell(grid(), 1, 1), QString());
    // Listing numbers the blank row too, so an empty group has to be recognised by column 1, not
    // by column 4.
    EXPECT_EQ(cell(grid(), 4, 1), QStringLiteral("1"));

    const QString countLog = QStringLiteral("select count(*) from C_操作日志");
    // Counted after opening and listing, so that only entries made by the save could change the
    // number.
    const QString logRows = scalar(m_database.checker(), countLog);
    click("Bt_B");
    EXPECT_EQ(scalar(m_database.checker(), countLog), logRows);
    EXPECT_EQ(sequenceOf("100001"), QStringLiteral("7"));
}

TEST_F(SeqadjustTest, PositionOutsideTheListIsRefusedAndTheListStays)
{
    addFiveCustomers();
    open();
    list(QStringLiteral("东区"));
    const QStringList before = column(2);

    struct Case
    {
        const char *typed;
        bool conversionError;
    };
    // With five rows 0 and 6 are the nearest values outside the range. "-3" is a whole number and
    // so counts as out of range, while the empty text and "二" cannot be converted at all.
    for (const Case &c : {Case{"0", false}, Case{"6", false}, Case{"-3", false},
                          Case{"", true}, Case{"二", true}}) {
        SCOPED_TRACE(c.typed);
        m_dialogs.clear();
        // Picks the row anew each time, so the old position is valid and only the typed text can
        // be refused.
        clickRow(2);
        edit("Edit_B")->setText(QString::fromUtf8(c.typed));
        click("Bt_D");
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        // This flag tells the two dialogs apart: it must be set for the conversion error and clear
        // for the range message.
        EXPECT_EQ(bool(m_dialogs.messages().first().flags & 0x10), c.conversionError)
            << m_dialogs.lastMessage().toStdString();
        EXPECT_EQ(column(2), before);
        EXPECT_EQ(column(4), kPositions);
    }
}

// A click on the captions must leave the earlier pick in place: row 3 is 甲, number 100001, at
// position 3.
TEST_F(SeqadjustTest, ClickOnTheHeaderRowPicksNothing)
{
    addFiveCustomers();
    open();
    list(QStringLiteral("东区"));
    clickRow(3);
    clickRow(0);
    EXPECT_EQ(edit("Edit_A")->text(), QStringLiteral("100001"));
    EXPECT_EQ(edit("Edit_B")->text(), QStringLiteral("3"));
}

} // namespace
