// 水表查询 on the small account of the query tests.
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

// Runs the built module against seeded data and drives it through control names and grid text, so
// the tests depend on object names such as SGrid and on column positions counted from 1.
class MeterviewTest : public QueryModuleTest
{
protected:
    void SetUp() override
    {
        seedCustomers(m_database.checker());
        seedReceipts(m_database.checker());
        openModule(QStringLiteral("sjcx/meterview.so"), QStringLiteral("MeterviewFrm"));
    }

    void pick(const QString &meter)
    {
        // indexOf counts data rows from 0, while grid row 0 holds the headings, hence the + 1: the
        // third meter is row 3 (2 + 1). A meter that is not listed gives -1 + 1 = 0, the heading
        // row, so a search must list it first.
        clickRow("SGrid", static_cast<int>(column("SGrid", 1).indexOf(meter)) + 1);
    }
};

TEST_F(MeterviewTest, SearchFindsMetersInEveryStateByAPartOfAColumn)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("水表查询"));
    struct Case
    {
        const char *label;
        QString column, value;
        QStringList meters;
    };
    // If the value were trimmed, "M00 " would match M003A and M003B; the empty expected list shows
    // that the blank reaches the query.
    const Case cases[] = {
        {"a meter in stock", QStringLiteral("水表状态"), QStringLiteral("正品"),
         {QStringLiteral("M900")}},
        {"a part of the number", QStringLiteral("水表编号"), QStringLiteral("003"),
         {QStringLiteral("M003A"), QStringLiteral("M003B")}},
        {"a trailing blank is kept", QStringLiteral("水表编号"), QStringLiteral("M00 "), {}},
        {"a date by the server's text form", QStringLiteral("初始日期"), QStringLiteral("2016-"),
         {QStringLiteral("M003A"), QStringLiteral("M003B")}},
        {"a number by its text", QStringLiteral("初始示数"), QStringLiteral("12"),
         {QStringLiteral("M900")}},
        {"empty value: every meter where the column holds a value", QStringLiteral("校验日期"),
         QString(), {QStringLiteral("M001")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        m_dialogs.clear();
        search(c.column, c.value);
        // A failed query could also leave no meters in the list, so the case that expects none
        // needs this check to mean anything.
        EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
        QStringList meters = column("SGrid", 1);
        // The search has no order by, so the rows are sorted before they are compared.
        meters.sort();
        EXPECT_EQ(meters, c.meters);
    }
}

TEST_F(MeterviewTest, SearchWithoutAColumnIsRefused)
{
    click("Bt_AA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{querypage::noColumnMessage()});
}

TEST_F(MeterviewTest, APickedMeterShowsItsCustomerAccountAndOwnReceipts)
{
    // Lists the meters picked below, since pick() only finds a meter already in SGrid.
    search(QStringLiteral("水表编号"), QStringLiteral("M"));
    pick(QStringLiteral("M003A"));
    EXPECT_EQ(column("SGrid_A", 1), QStringList{QStringLiteral("M003A")});
    EXPECT_EQ(column("SGrid_A", 2), QStringList{QStringLiteral("C003")});
    EXPECT_EQ(column("SGrid_A", 8), QStringList{QStringLiteral("2016/12/31")});
    EXPECT_EQ(column("SGrid_B", 1), QStringList{QStringLiteral("M003A")});
    EXPECT_EQ(column("SGrid_B", 3), QStringList{QStringLiteral("王五")});
    EXPECT_EQ(column("SGrid_C", 2), QStringList{QStringLiteral("M003A")})
        << "only the receipts that name this meter";
    EXPECT_EQ(column("SGrid_C", 9), QStringList{QStringLiteral("12")});

    pick(QStringLiteral("M001"));
    EXPECT_EQ(column("SGrid_C", 8), QStringList{QStringLiteral("水费")})
        << "the customer's fee receipt is not the meter's";

    // M900 is in stock and has no reading account: all three grids must come out empty without a
    // message.
    pick(QStringLiteral("M900"));
    for (const char *name : {"SGrid_A", "SGrid_B", "SGrid_C"})
        EXPECT_EQ(column(name, 1), QStringList{}) << name;
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
}

TEST_F(MeterviewTest, DetailsAreEmptiedBeforeAFailingLookUpAndOnANewSearch)
{
    search(QStringLiteral("水表编号"), QStringLiteral("M"));
    pick(QStringLiteral("M001"));
    ASSERT_EQ(column("SGrid_C", 1).size(), 1);

    // Only the third look-up reads this table, so the first two still succeed and the failure
    // comes last.
    exec(m_database.checker(), QStringLiteral("drop table ") + YearTableName());
    pick(QStringLiteral("M002"));
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(column("SGrid_B", 1), QStringList{QStringLiteral("M002")});
    EXPECT_EQ(column("SGrid_C", 1), QStringList{}) << "M001's receipt must not stay";

    // This search succeeds; it must still clear SGrid_B, which holds M002's account.
    search(QStringLiteral("水表状态"), QStringLiteral("在用"));
    for (const char *name : {"SGrid_A", "SGrid_B", "SGrid_C"})
        EXPECT_EQ(column(name, 1), QStringList{}) << name;
}

} // namespace
