// The shared rules of changes that rely on an earlier list (the guarded batch) and of
// the receipt journal, against a real server.

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"
#include "runtime/guardedbatch.h"

#include "platform/db/dberror.h"

#include <gtest/gtest.h>

namespace {

using testsupport::rows;
using testsupport::scalar;

// Each test starts with one InnoDB table w that holds order 1 at stage 勘察. m_query works on the
// first connection; checker() plays the other workstation and also reads back what was really
// stored.
class GuardedBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // InnoDB matters here: the tests need row locks and a rollback that takes back a half-done
        // batch.
        testsupport::exec(m_database.connection(),
                          QStringLiteral("CREATE TABLE w (id INT, stage varchar(8)) ENGINE=InnoDB; "
                                         "INSERT INTO w VALUES (1, '勘察')"));
    }
    // Moves order 1 from stage `from` to `to`, refusing when it is no longer at `from`.
    QString advance(const QString &from, const QString &to)
    {
        // A user variable outlives the batch within its session, so it is emptied first; a stage
        // left from an earlier batch could otherwise pass the check when no row is found. The lock
        // and the check come before both changes. The inserted row 2 makes a batch that was only
        // partly stopped visible.
        return guard::resetVariable(QStringLiteral("@wh_stage"))
            + guard::lockInto(QStringLiteral("@wh_stage"), QStringLiteral("stage"),
                              QStringLiteral("w where id = 1"))
            + guard::refuseUnless(QStringLiteral("@wh_stage = ") + quoted(from),
                                  QStringLiteral("该传票已经被其他工作站处理！"))
            + QStringLiteral("update w set stage = %1 where id = 1;\n").arg(quoted(to))
            + QStringLiteral("insert into w values (2, 'x')");
    }

    testsupport::TestDatabase m_database;
    testsupport::DialogResponder m_dialogs;
    // Takes the address of m_database's connection, so it must stay declared after m_database.
    db::Query m_query{&m_database.connection()};
};

// The first advance leaves 1|缴费 and 2|x. The second still expects 勘察 and finds 缴费; had its insert
// run all the same, 2|x would be listed twice.
TEST_F(GuardedBatchTest, SecondAdvanceFromTheSameStageIsRefusedWhole)
{
    EXPECT_TRUE(guard::runGuarded(QStringLiteral("甲"), m_query, advance(u"勘察"_qs, u"缴费"_qs)));
    EXPECT_TRUE(m_dialogs.messages().isEmpty());

    // A separate connection shares no user variables with the first one, so only the stored row
    // can make the guard refuse.
    db::Query second(&m_database.checker());
    EXPECT_FALSE(guard::runGuarded(QStringLiteral("乙"), second, advance(u"勘察"_qs, u"缴费"_qs)));
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("该传票已经被其他工作站处理！"));
    EXPECT_EQ(rows(m_database.checker(), QStringLiteral("select id, stage from w order by id")),
              (QStringList{u"1|缴费"_qs, u"2|x"_qs}));
}

// With w empty there is no stage to compare, which counts as a refusal, and the count of 0 shows
// that the insert behind the guard did not run. A missing table is no refusal: runGuarded lets the
// DbError through instead of answering false.
TEST_F(GuardedBatchTest, NoRowFoundRefusesAndOtherFailuresAreRaised)
{
    testsupport::exec(m_database.connection(), QStringLiteral("delete from w"));
    EXPECT_FALSE(guard::runGuarded(QString(), m_query, advance(u"勘察"_qs, u"缴费"_qs)));
    EXPECT_EQ(scalar(m_database.checker(), QStringLiteral("select count(*) from w")), u"0"_qs);

    EXPECT_THROW(guard::runGuarded(QString(), m_query, QStringLiteral("update nosuch set a=1")),
                 db::DbError);
}

// A held batch keeps its rows locked until it is kept or undone. A commit that finds
// its session lost (the connection opened anew meanwhile) reports the failure instead
// of answering as kept what the server undid.
TEST_F(GuardedBatchTest, AHeldBatchIsKeptUndoneOrReportedLost)
{
    db::Connection &other = m_database.checker();
    // InnoDB waits 50 seconds for a row lock by default; one second keeps the blocked attempts
    // below short.
    testsupport::exec(other, u"SET SESSION innodb_lock_wait_timeout=1"_qs);
    // A locking read: it succeeds only when no other session holds row 1, so its result tells
    // whether the batch still has its lock.
    const auto otherTakesTheRow = [&other] {
        const QByteArray text = QByteArrayLiteral("select stage from w where id = 1 for update");
        return other.execute(text.constData(), static_cast<unsigned long>(text.size()), nullptr,
                             nullptr);
    };
    enum class End { Commit, Rollback, LoseTheSessionAndCommit };
    struct Case
    {
        const char *name;
        End end;
        bool raised;
        QStringList rows;
    };
    // A lost session leaves the same rows as a rollback; only the raised error tells the caller
    // that its commit did not go through.
    const Case cases[] = {
        {"kept", End::Commit, false, {u"1|缴费"_qs, u"2|x"_qs}},
        {"undone", End::Rollback, false, {u"1|勘察"_qs}},
        {"session lost", End::LoseTheSessionAndCommit, true, {u"1|勘察"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::exec(other, u"delete from w; insert into w values (1, '勘察')"_qs);
        // Log rows pile up over the cases, so the check below compares with the count before this
        // batch.
        const int logged = scalar(other, u"select count(*) from C_操作日志"_qs).toInt();
        bool raised = false;
        {
            guard::HeldBatch batch(QStringLiteral("甲"), m_query);
            // advance() ends without a semicolon, hence the leading one here.
            batch.run(advance(u"勘察"_qs, u"缴费"_qs) + QStringLiteral(";select 1"));
            EXPECT_FALSE(otherTakesTheRow());
            // 1205 is the server's lock wait timeout: the other session was kept out by the lock
            // and did not fail for another reason.
            EXPECT_EQ(other.lastErrorCode(), 1205u);
            try {
                if (c.end == End::Rollback) {
                    batch.rollback();
                } else {
                    // Closing the connection makes the server undo the open transaction, so the
                    // commit that follows has nothing left to keep.
                    if (c.end == End::LoseTheSessionAndCommit)
                        m_database.connection().close();
                    batch.commit();
                }
            } catch (const db::DbError &error) {
                raised = true;
                // The error has to say that the outcome is in doubt, even though the rows read
                // below show that the change was undone.
                EXPECT_TRUE(error.commitInDoubt()) << error.what();
            }
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(rows(other, QStringLiteral("select id, stage from w order by id")), c.rows);
        EXPECT_TRUE(otherTakesTheRow()) << other.lastError();
        // The batch's log row stays, kept with it or stored after it was undone.
        if (c.end != End::LoseTheSessionAndCommit) {
            EXPECT_EQ(scalar(other, u"select count(*) from C_操作日志"_qs).toInt(), logged + 1);
        }
    }
}

TEST(JournalTest, AmountsAreWholeYuan)
{
    struct Case
    {
        const char *text;
        bool accepted;
    };
    // Zero cents pass (100.00), as do an empty text and a negative amount. Text that is no plain
    // number is refused like an amount with cents, the exponent form 1e3 included.
    const Case cases[] = {{"", true},     {"101", true},   {"100.00", true}, {"-20", true},
                          {"100.50", false}, {"0.01", false}, {"abc", false},  {"1e3", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(!billing::centsProblem(u"预收费用"_qs, QString::fromUtf8(c.text)), c.accepted);
    }
    // The message opens with the caption handed in, so the operator sees which field is meant.
    EXPECT_EQ(billing::centsProblem(u"预收费用"_qs, u"100.5"_qs),
              QStringLiteral("预收费用必须是整元金额（不能有角分）！"));

    // journalInsert checks the amount again by itself. No database is open in this test: the
    // refusal comes while the statement is being built, before anything could be sent.
    billing::JournalRow row;
    row.amount = *db::Decimal::parse(u"100.50"_qs);
    EXPECT_THROW(billing::journalInsert(u"SF_2026"_qs, row), billing::CentsRefused);
}

TEST(JournalTest, MissingYearJournalIsMadeAndTakesTheRowAsWritten)
{
    testsupport::TestDatabase database;
    db::Query query(&database.connection());
    // Next year's journal is one the new account set does not have yet. Run in 2026, this is 2
    // January 2027 and the journal is SF_2027.
    const QDate nextYear(QDate::currentDate().year() + 1, 1, 2);
    const QString journal = billing::ensureJournal(query, nextYear);
    EXPECT_EQ(journal, YearTableName(nextYear));
    EXPECT_EQ(billing::ensureJournal(query, nextYear), journal); // a second call is harmless

    billing::JournalRow row;
    row.kind = u"已收"_qs;
    row.customerNumber = u"100001"_qs;
    // The apostrophe must be escaped in the built statement, or it would end the quoted value
    // early.
    row.holderName = u"O'Neil 王"_qs;
    row.cashier = u"张三"_qs;
    row.amount = db::Decimal::fromInt(101);
    // A fixed text that does not follow nextYear: the journal is chosen by the name given to
    // journalInsert, and the time is stored just as written.
    row.receivedAt = u"2027/01/02 08:30:00"_qs;
    row.method = u"坐收"_qs;
    LogAndExec(u"张三"_qs, query, billing::journalInsert(journal, row));
    // Read through the second connection, so the row must really be stored. 票据编号 was never set in
    // the row and has to arrive as null, which shows as the 1 before 坐收.
    EXPECT_EQ(rows(database.checker(),
                   QStringLiteral("select 类型,用户编号,户主姓名,收款金额,收款时间,票据编号 is null,"
                                  "收费方式 from %1").arg(journal)),
              QStringList{u"已收|100001|O'Neil 王|101|2027/01/02 08:30:00|1|坐收"_qs});
}

} // namespace
