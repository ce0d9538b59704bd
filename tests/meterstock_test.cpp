// The meter state machine against a real server: a move or delete is made only
// from the state the caller expects, and two workstations never take one meter.

#include "tests/support/testsupport.h"

#include "runtime/guardedbatch.h"
#include "runtime/meterstock.h"

#include <gtest/gtest.h>

namespace {

using testsupport::exec;
using testsupport::rows;
using testsupport::scalar;

// Checks the statements that meterstock builds and the numbers it derives for a delivery. The
// fixture seeds four meters, runs each built statement through the guarded runner on one
// connection and reads the table back through the checker connection. A refusal shows up twice, as
// a false result and as a message caught by the dialog responder, so the tests compare both. The
// numbering test needs no database.
class MeterstockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        exec(m_database.checker(),
             QStringLiteral("insert into E_水表信息 (水表编号,水表状态) values ('S1','正品'),"
                            "('S2','正品'),('N1',null),('U1','在用')"));
    }
    QStringList meters()
    {
        // A null state reads as '-', so such a meter still gives a complete row to compare.
        return rows(m_database.checker(),
                    QStringLiteral("select 水表编号,coalesce(水表状态,'-') from E_水表信息 "
                                   "order by 水表编号"));
    }
    bool run(db::Query &query, const QString &statement)
    {
        return guard::runGuarded(QStringLiteral("admin"), query, statement);
    }

    testsupport::TestDatabase m_database;
    testsupport::DialogResponder m_dialogs;
    // Declared after m_database because it is built from that database's connection; members are
    // destroyed in reverse order, so the query goes first.
    db::Query m_query{&m_database.connection()};
};

TEST_F(MeterstockTest, MovesAndDeletesOnlyFromTheExpectedState)
{
    using namespace meterstock;
    struct Case
    {
        const char *label;
        QString statement;
        bool done;
        QString after; // the meter's row afterwards, "" when gone
    };
    // The cases share one table and depend on their order: S1 goes from 正品 to 领用, which makes the
    // identical second move fail, and the third then finds 领用 among its accepted states and ends
    // at 在用.
    const Case cases[] = {
        {"issue from stock", move(u"S1"_qs, kInStock, kIssued), true, u"S1|领用"_qs},
        {"issue again", move(u"S1"_qs, kInStock, kIssued), false, u"S1|领用"_qs},
        {"one of several states", move(u"S1"_qs, {kReserved, kIssued}, kInService), true,
         u"S1|在用"_qs},
        {"no such meter", move(u"X9"_qs, kInStock, kIssued), false, QString()},
        {"a meter without a state", move(u"N1"_qs, QString(), kAwaitingCalibration), true,
         u"N1|待校"_qs},
        {"delete one in service", remove(u"U1"_qs, kInService), false, u"U1|在用"_qs},
        {"delete listed as in stock but in service", remove(u"U1"_qs, kInStock), false,
         u"U1|在用"_qs},
        {"delete from stock", remove(u"S2"_qs, kInStock), true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        m_dialogs.clear();
        EXPECT_EQ(run(m_query, c.statement), c.done);
        EXPECT_EQ(m_dialogs.messageTexts(),
                  c.done ? QStringList() : QStringList{stateChangedMessage()});
        if (!c.after.isEmpty()) {
            EXPECT_TRUE(meters().contains(c.after)) << meters().join(u' ').toStdString();
        }
    }
    // The exact list also proves what the loop skips for an empty after: S2 is gone and the
    // refused move of X9 created no row.
    EXPECT_EQ(meters(), (QStringList{u"N1|待校"_qs, u"S1|在用"_qs, u"U1|在用"_qs}));
    EXPECT_FALSE(deletable(kResumed));
    EXPECT_TRUE(deletable(kAwaitingReturn));
}

TEST_F(MeterstockTest, ASecondWorkstationIssuingTheSameMeterWaitsAndIsRefused)
{
    auto other = testsupport::connect(m_database.name());
    exec(*other, QStringLiteral("start transaction"));
    // Left uncommitted, this update keeps S1's row locked, so the guarded statement below waits
    // and ends as a lock conflict.
    exec(*other, meterstock::move(u"S1"_qs, meterstock::kInStock, meterstock::kIssued));

    const QString issue = meterstock::move(u"S1"_qs, meterstock::kInStock, meterstock::kReserved);
    EXPECT_FALSE(run(m_query, issue));
    EXPECT_EQ(m_dialogs.lastMessage(), guard::lockConflictMessage());

    // The commit releases the lock and makes 领用 visible; the same statement now fails on the state
    // instead.
    exec(*other, QStringLiteral("commit"));
    m_dialogs.clear();
    EXPECT_FALSE(run(m_query, issue));
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{meterstock::stateChangedMessage()});
    EXPECT_TRUE(meters().contains(u"S1|领用"_qs));
}

TEST(MeterstockNumbering, NumbersKeepTheirWidthAndStayInTheColumn)
{
    struct Case
    {
        QString prefix, suffix;
        int count;
        QString first, last, problem;
    };
    // The last number is first suffix + count - 1, padded to the suffix's width: 0098 with 3 gives
    // 0100. A5 with 5 ends at A9, while 6 would need a second digit. Prefix and suffix together
    // may fill 16 characters; 17 are refused.
    const Case cases[] = {
        {u"JX"_qs, u"0098"_qs, 3, u"JX0098"_qs, u"JX0100"_qs, {}},
        {u"A"_qs, u"5"_qs, 5, u"A5"_qs, u"A9"_qs, {}},
        {u"A"_qs, u"5"_qs, 6, {}, {}, meterstock::suffixOverflowMessage()},
        {u"A"_qs, u"999999999"_qs, 1, u"A999999999"_qs, u"A999999999"_qs, {}},
        {u"ABCDEFGH"_qs, u"00000001"_qs, 1, u"ABCDEFGH00000001"_qs, u"ABCDEFGH00000001"_qs, {}},
        {u"ABCDEFGHI"_qs, u"00000001"_qs, 1, {}, {}, meterstock::numberTooLongMessage()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.prefix + c.suffix).toStdString());
        meterstock::Delivery delivery;
        delivery.prefix = c.prefix;
        delivery.firstSuffix = c.suffix;
        delivery.count = c.count;
        const meterstock::Numbering numbers = meterstock::numbering(delivery);
        EXPECT_EQ(numbers.problem, c.problem);
        EXPECT_EQ(numbers.first, c.first);
        EXPECT_EQ(numbers.last, c.last);
    }
}

} // namespace
