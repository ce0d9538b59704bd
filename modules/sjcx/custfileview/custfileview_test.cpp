// 客户查询 on the small account of the query tests.
#include "tests/support/queryfixture.h"
#include "tests/support/querytest.h"

#include "runtime/U_subsoft.h"
#include "runtime/querypage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The same six grids that emptyDetails() clears. A tab added to the module has to be added here
// too, or the checks for emptiness pass it by.
const char *const kDetailGrids[] = {"SGrid_A", "SGrid_B", "SGrid_C",
                                    "SGrid_D", "SGrid_E", "SGrid_F"};

// Gives each test newly seeded tables and a newly opened module, which the tests drive through the
// object names of its widgets. checker() is a session apart from connection(), so a test can
// change tables or end the module's session from outside.
class CustfileviewTest : public QueryModuleTest
{
protected:
    void SetUp() override
    {
        seedCustomers(m_database.checker());
        seedReceipts(m_database.checker());
        seedWorkOrders(m_database.checker());
        openModule(QStringLiteral("sjcx/custfileview.so"), QStringLiteral("CustfileviewFrm"));
    }

    // Finds the grid row of a meter in column 2. The list counts from 0 and grid row 0 holds the
    // headings, hence the 1 added: the third meter listed is in row 3. A meter not listed gives -1
    // + 1 = 0, the heading row, so a search that finds it must come first.
    int rowOf(const QString &meter)
    {
        return static_cast<int>(column("SGrid", 2).indexOf(meter)) + 1;
    }
};

TEST_F(CustfileviewTest, OpensWithEmptyListsUnderTheirHeadings)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("客户查询"));
    EXPECT_EQ(cell(grid("SGrid"), 2, 0), QStringLiteral("水表编号"));
    EXPECT_EQ(cell(grid("SGrid_C"), 2, 0), QStringLiteral("水表编号"));
    // Column 25 is the last of the list, so a heading lost anywhere before it is noticed here.
    EXPECT_EQ(cell(grid("SGrid_E"), 25, 0), QStringLiteral("传票ID"));
    // An empty grid still has two rows, the headings and one blank row.
    for (const char *name : {"SGrid", "SGrid_A", "SGrid_F"})
        EXPECT_EQ(gridRowCount(grid(name)), 2) << name;
    // No column is chosen at the start; the refusal test below depends on that.
    EXPECT_EQ(control<QComboBox>("CmbBox_AA")->currentIndex(), -1);
}

// The cases run on one open module, so each search must also replace the rows left by the one
// before it.
TEST_F(CustfileviewTest, SearchFindsReadingAccountsByAPartOfAColumn)
{
    struct Case
    {
        const char *label;
        QString column, value;
        QStringList meters; // column 2 of the list, in any order
    };
    // A null compared with like is never true, which is why C003 is missing when 联系人 is searched
    // with an empty value. The quote case expects no rows and no error box: the quote must reach
    // the server as part of the text and not end it.
    const Case cases[] = {
        {"one row per meter; no reading account, not found", QStringLiteral("户主姓名"),
         QStringLiteral("五"), {QStringLiteral("M003A"), QStringLiteral("M003B")}},
        {"empty value lists every reading account", QStringLiteral("用户编号"), QString(),
         {QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M003A"),
          QStringLiteral("M003B")}},
        {"blanks around the value are removed", QStringLiteral("用户编号"),
         QStringLiteral(" C002 "), {QStringLiteral("M002")}},
        {"a null column is not matched by an empty value", QStringLiteral("联系人"), QString(),
         {QStringLiteral("M001"), QStringLiteral("M002")}},
        {"a number by its text", QStringLiteral("本组序号"), QStringLiteral("2"),
         {QStringLiteral("M002")}},
        {"a date by the server's text form", QStringLiteral("安装日期"),
         QStringLiteral("2016-12"), {QStringLiteral("M003A"), QStringLiteral("M003B")}},
        {"underscore is a wildcard", QStringLiteral("家庭住址"), QStringLiteral("东街_号"),
         {QStringLiteral("M001"), QStringLiteral("M003A"), QStringLiteral("M003B")}},
        {"a quote is matched as a quote", QStringLiteral("户主姓名"), QStringLiteral("张'"),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        m_dialogs.clear();
        search(c.column, c.value);
        // A failed query would also leave the list empty; the missing message tells "nothing
        // found" from "failed".
        EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
        QStringList meters = column("SGrid", 2);
        // The query has no order by, so the meters are sorted before they are compared with the
        // lists above, which are written in sorted order.
        meters.sort();
        EXPECT_EQ(meters, c.meters);
    }
    // The last case found nothing, so this also shows that the headings outlive an empty result.
    EXPECT_EQ(cell(grid("SGrid"), 8, 0), QStringLiteral("安装日期"));
}

TEST_F(CustfileviewTest, SearchWithoutAColumnIsRefused)
{
    // Typed and clicked directly, because search() would choose a column first.
    control("Edit_AA")->setText(QStringLiteral("C001"));
    click("Bt_AA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{querypage::noColumnMessage()});
    EXPECT_EQ(m_dialogs.messages().first().caption, QStringLiteral("提示"));
    EXPECT_EQ(cell(grid("SGrid"), 1, 1), QString());
}

// Picks three customers in turn from one list, so rows left over from an earlier pick would show
// up in the later checks.
TEST_F(CustfileviewTest, APickedRowShowsThatCustomersFile)
{
    // C00 is a part of C001, C002 and C003, so one search lists all four accounts.
    search(QStringLiteral("用户编号"), QStringLiteral("C00"));
    clickRow("SGrid", rowOf(QStringLiteral("M003B")));
    // Looked up by meter: M003A of the same customer must not appear.
    EXPECT_EQ(column("SGrid_A", 1), QStringList{QStringLiteral("M003B")});
    EXPECT_EQ(column("SGrid_A", 8), QStringList{QStringLiteral("暂停")});
    QStringList accounts = column("SGrid_B", 1); // the customer's accounts, in no set order
    accounts.sort();
    EXPECT_EQ(accounts, (QStringList{QStringLiteral("M003A"), QStringLiteral("M003B")}));
    EXPECT_EQ(column("SGrid_B", 3), QStringList(2, QStringLiteral("王五")));
    EXPECT_EQ(column("SGrid_C", 2), (QStringList{QStringLiteral("M003A"), QStringLiteral("M003B")}))
        << "receipts of both meters, by time; 备注 under 水表编号";
    EXPECT_EQ(cell(grid("SGrid_C"), 2, 0), QStringLiteral("水表编号"));
    EXPECT_EQ(column("SGrid_D", 1), QStringList{});
    // The faulty meter M003X is not among the customer's present meters; the order is found
    // because the look-up goes by customer number.
    EXPECT_EQ(column("SGrid_E", 3), QStringList{QStringLiteral("M003X")});
    EXPECT_EQ(column("SGrid_E", 15), QStringList{QStringLiteral("66")});
    EXPECT_EQ(column("SGrid_F", 1), QStringList{});

    clickRow("SGrid", rowOf(QStringLiteral("M001")));
    EXPECT_EQ(column("SGrid_A", 1), QStringList{QStringLiteral("M001")});
    // Column 2 carries 备注, so the note of an opening fee can stand beside a meter number.
    EXPECT_EQ(column("SGrid_C", 2), (QStringList{QStringLiteral("开户费1"), QStringLiteral("M001")}));
    EXPECT_EQ(column("SGrid_C", 9), (QStringList{QStringLiteral("300"), QStringLiteral("35")}));
    EXPECT_EQ(column("SGrid_D", 10), QStringList{QStringLiteral("25")});
    EXPECT_EQ(column("SGrid_E", 1), QStringList{});

    clickRow("SGrid", rowOf(QStringLiteral("M002")));
    EXPECT_EQ(column("SGrid_F", 2), QStringList{QStringLiteral("李大")});
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
}

// Covers the two ways other than a pick by which the details are emptied: a search and a change of
// column.
TEST_F(CustfileviewTest, ANewSearchOrColumnEmptiesTheFile)
{
    search(QStringLiteral("用户编号"), QStringLiteral("C001"));
    clickRow("SGrid", 1);
    // Makes sure there are rows to empty; without them the checks below would prove nothing.
    ASSERT_EQ(column("SGrid_C", 2).size(), 2);

    search(QStringLiteral("用户编号"), QStringLiteral("C00"));
    for (const char *name : kDetailGrids)
        EXPECT_EQ(column(name, 1), QStringList{}) << name;

    clickRow("SGrid", rowOf(QStringLiteral("M001")));
    ASSERT_EQ(column("SGrid_A", 1).size(), 1);
    auto *box = control<QComboBox>("CmbBox_AA");
    box->setCurrentIndex(1);
    // setCurrentIndex does not send activated, so the test emits it as a user's choice would.
    emit box->activated(1);
    EXPECT_TRUE(control("Edit_AA")->text().isEmpty());
    for (const char *name : kDetailGrids)
        EXPECT_EQ(column(name, 1), QStringList{}) << name;
    EXPECT_EQ(column("SGrid", 1).size(), 4) << "the list stays";
}

// The third look-up fails here: the grids filled before it keep the new customer's rows, and those
// from SGrid_C on must be empty.
TEST_F(CustfileviewTest, AMissingJournalStopsTheFileWithoutShowingTheCustomerBefore)
{
    search(QStringLiteral("用户编号"), QStringLiteral("C00"));
    clickRow("SGrid", rowOf(QStringLiteral("M001")));
    // C001 has a sewage order, so a grid that was not emptied would still show it after the second
    // pick.
    ASSERT_EQ(column("SGrid_D", 1).size(), 1);
    exec(m_database.checker(), QStringLiteral("drop table ") + YearTableName());

    m_dialogs.clear();
    clickRow("SGrid", rowOf(QStringLiteral("M003A")));
    // Exactly one box: the look-ups after the failed one must not run and report errors of their
    // own.
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_TRUE(m_dialogs.messages().first().flags & 0x10) << "the error box";
    EXPECT_EQ(column("SGrid_B", 2), QStringList(2, QStringLiteral("C003")));
    for (const char *name : {"SGrid_C", "SGrid_D", "SGrid_E", "SGrid_F"})
        EXPECT_EQ(column(name, 1), QStringList{}) << name;
}

// A search that fails (here the server drops the session) leaves neither the list nor
// the file of the search before under the error box: they would pass for its answer.
TEST_F(CustfileviewTest, AFailedSearchLeavesNoRowsOfTheSearchBefore)
{
    search(QStringLiteral("用户编号"), QStringLiteral("C00"));
    clickRow("SGrid", rowOf(QStringLiteral("M001")));
    ASSERT_EQ(column("SGrid_A", 1).size(), 1);
    // Asked on the module's own connection, since the id has to be that of the session the checker
    // then ends.
    const QString session =
        scalar(m_database.connection(), QStringLiteral("select connection_id()"));
    exec(m_database.checker(), QStringLiteral("kill ") + session);

    m_dialogs.clear();
    search(QStringLiteral("用户编号"), QStringLiteral("C001"));
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_TRUE(m_dialogs.lastMessage().contains(QStringLiteral("连接已经断开")))
        << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(column("SGrid", 1), QStringList{});
    EXPECT_EQ(cell(grid("SGrid"), 2, 0), QStringLiteral("水表编号")) << "the headings stay";
    for (const char *name : kDetailGrids)
        EXPECT_EQ(column(name, 1), QStringList{}) << name;

    // The failure is reported once; the next search has to open a new session by itself.
    search(QStringLiteral("用户编号"), QStringLiteral("C001"));
    EXPECT_EQ(column("SGrid", 2), QStringList{QStringLiteral("M001")}) << "connected anew";
}

// Without a search, row 1 is the blank row under the headings, so the click brings no customer and
// no meter.
TEST_F(CustfileviewTest, AClickOnTheBlankListRowShowsEmptyFiles)
{
    clickRow("SGrid", 1);
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    for (const char *name : kDetailGrids)
        EXPECT_EQ(column(name, 1), QStringList{}) << name;
}

} // namespace
