// The statement runners against a real server: the log row, atomic batches, bad
// input, the text rules of fields, round trips and reopening.

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/guardedbatch.h"
#include "runtime/moduleform.h"
#include "runtime/servererrors.h"

#include "platform/db/dberror.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::rows;
using testsupport::scalar;

// Statements run through m_query on one session, and results are checked through checker(), a
// second session. What the checks read has therefore been committed, which is how these tests tell
// kept work from work still in a transaction.
class RunnersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // InnoDB is needed for the rollback and row-lock tests. The narrow varchar(10) gives them
        // an easy way to make a statement fail, and the two rows are the state that a failed batch
        // must leave behind.
        testsupport::exec(m_database.connection(),
                          QStringLiteral("CREATE TABLE t (id INT, name varchar(10), amount decimal(18,2))"
                                         " ENGINE=InnoDB; INSERT INTO t VALUES (1, 'a', 1.50), (2, 'b', 0)"));
    }
    int logCount() { return scalar(checker(), QStringLiteral("select count(*) from C_操作日志")).toInt(); }
    db::Connection &checker() { return m_database.checker(); }

    testsupport::TestDatabase m_database;
    // Declared after m_database because its initializer takes the address of that object's
    // connection. Members are destroyed in reverse order, so the query also goes before the
    // connection it points to.
    db::Query m_query{&m_database.connection()};
};

TEST_F(RunnersTest, LoggedSelectStoresOneLogRowAndReturnsTheRows)
{
    const QString select = QStringLiteral("select name from t where name = 'b'");
    LogAndOpen(QStringLiteral("O'Brien"), m_query, select);
    ASSERT_EQ(m_query.recordCount(), 1);
    // The column is called name, so the upper-case lookup also shows that field names are found
    // without regard to case.
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("b"));
    // rows() joins the columns with "|", and the log text has "|" in place of its apostrophes. So
    // "|b||1" reads as the logged |b|, a separator, and 1 for a time that is set. The operator's
    // own apostrophe is kept.
    EXPECT_EQ(rows(checker(), QStringLiteral("select 用户名, 备注, 时间 is not null from C_操作日志")),
              QStringList{QStringLiteral("O'Brien|select name from t where name = |b||1")});

    // A null operator name still gets a log row. Leaving the log out in RunParts takes
    // std::nullopt instead.
    LogAndExec(QString(), m_query, QStringLiteral("update t set amount = 2 where id = 2"));
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 备注 from C_操作日志 order by ID desc limit 1")),
              QStringLiteral("update t set amount = 2 where id = 2"));
    EXPECT_EQ(scalar(checker(), QStringLiteral("select amount from t where id = 2")), QStringLiteral("2"));
}

TEST_F(RunnersTest, WhichRunnersLog)
{
    // The probe's text inside another statement (an operator named after it) is logged.
    const QString probe = probeStatement();
    const QString withProbeText =
        QStringLiteral("select count(*) from t where name = %1").arg(quoted(probe));
    struct Case
    {
        const char *name;
        std::function<void()> run;
        int logRows;
    };
    // The exemption needs both LogAndRun and the exact probe text. One trailing blank, or the same
    // probe given to LogAndOpen, brings the log row back.
    const Case cases[] = {
        {"LogAndRun with the probe", [&] { LogAndRun(QStringLiteral("admin"), m_query, probe, true); }, 0},
        {"LogAndRun with the probe's text inside", [&] { LogAndRun(QStringLiteral("admin"), m_query, withProbeText, true); }, 1},
        {"LogAndRun with the probe and a blank", [&] { LogAndRun(QStringLiteral("admin"), m_query, probe + u' ', true); }, 1},
        {"LogAndOpen with the probe", [&] { LogAndOpen(QStringLiteral("admin"), m_query, probe); }, 1},
        {"LogAndRun without the marker", [&] { LogAndRun(QStringLiteral("admin"), m_query, QStringLiteral("select 1"), true); }, 1},
        {"LogAndRun executing", [&] { LogAndRun(QStringLiteral("admin"), m_query, QStringLiteral("update t set id = id"), false); }, 1},
        {"PlainOpen", [&] { PlainOpen(QStringLiteral("admin"), m_query, QStringLiteral("select 1")); }, 0},
        {"PlainExec", [&] { PlainExec(QStringLiteral("admin"), m_query, QStringLiteral("update t set id = id")); }, 0},
        {"RunSql", [&] { RunSql(m_query, QStringLiteral("select 1"), true); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Log rows pile up over the cases, so each case is judged by the difference it makes, not
        // by the total.
        const int before = logCount();
        c.run();
        EXPECT_EQ(logCount() - before, c.logRows);
    }
}

TEST_F(RunnersTest, ChangeAndRefreshInOneBatch)
{
    LogAndOpen(QStringLiteral("admin"), m_query,
               QStringLiteral("update t set name = 'c' where id = 1; select id, name from t order by id"));
    // The update yields no result set, so the query ends up holding the two rows of the closing
    // select, already showing the change made by the same batch.
    ASSERT_EQ(m_query.recordCount(), 2);
    EXPECT_EQ(m_query.field(1).asString(), QStringLiteral("c"));
    EXPECT_EQ(logCount(), 1);

    // The first result with columns is kept, even when it has no rows.
    RunSql(m_query, QStringLiteral("select id from t where id is null; select id from t"), true);
    EXPECT_TRUE(m_query.isEmpty());
    EXPECT_EQ(m_query.fieldCount(), 1);

    // Changes without a closing select run, then the open complains.
    try {
        LogAndOpen(QStringLiteral("admin"), m_query, QStringLiteral("update t set name = 'd' where id = 1"));
        FAIL() << "no error";
    } catch (const db::DbError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("命令未返回结果集"));
    }
    // The missing result set is reported after the commit, so this exception does not mean that
    // the change was undone.
    EXPECT_EQ(scalar(checker(), QStringLiteral("select name from t where id = 1")), QStringLiteral("d"));
    // Two log rows for three calls that got this far: the two LogAndOpen calls wrote one each, and
    // RunSql wrote none.
    EXPECT_EQ(logCount(), 2);
}

TEST_F(RunnersTest, AFailingBatchLeavesNoChangeButItsLogRow)
{
    // The first statement succeeds and the second fails on a 19-character text for a varchar(10).
    // The update to 'x' has thus been carried out when the error comes and has to be rolled back.
    const QString batch = QStringLiteral(
        "update t set name = 'x' where id = 1; insert into t values (3, 'far too long a name', 0);"
        " select * from t");
    EXPECT_THROW(LogAndOpen(QStringLiteral("admin"), m_query, batch), db::DbError);
    EXPECT_EQ(rows(checker(), QStringLiteral("select name from t order by id")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The log row must survive the rollback that removes the update, so that a failed attempt can
    // still be traced.
    EXPECT_EQ(rows(checker(), QStringLiteral("select 备注 from C_操作日志")), QStringList{logText(batch)});

    // The connection is usable afterwards and holds no open transaction.
    LogAndExec(QStringLiteral("admin"), m_query, QStringLiteral("update t set name = 'y' where id = 1"));
    // The checker would go on reading 'a' if the failed batch had left a transaction open, since
    // this update would then be part of it.
    EXPECT_EQ(scalar(checker(), QStringLiteral("select name from t where id = 1")), QStringLiteral("y"));
}

// Work in parts is one transaction: what checker sees mid-way, what a late failure
// leaves, and the progress calls.
TEST_F(RunnersTest, PartsRunAsOneTransaction)
{
    QList<int> done;
    QStringList seenMidway;
    const QStringList parts = {QStringLiteral("update t set name = 'x' where id = 1"),
                               QStringLiteral("insert into t values (3, 'c', 0)"),
                               QStringLiteral("select name from t order by id")};
    // The progress function is called with the part numbers 1, 2 and 3 in that order. Reading
    // through the checker at 1 still gives a and b, which shows that nothing is committed between
    // the parts.
    RunParts(QStringLiteral("admin"), m_query, parts, true, [&](int n) {
        done << n;
        if (n == 1)
            seenMidway = rows(checker(), QStringLiteral("select name from t order by id"));
    });
    EXPECT_EQ(done, (QList<int>{1, 2, 3}));
    EXPECT_EQ(seenMidway, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(m_query.recordCount(), 3) << "the last part is opened";
    EXPECT_EQ(rows(checker(), QStringLiteral("select name from t order by id")),
              (QStringList{QStringLiteral("x"), QStringLiteral("b"), QStringLiteral("c")}));
    // The three parts share a single log row.
    EXPECT_EQ(logCount(), 1);

    const QStringList failing = {QStringLiteral("update t set name = 'y' where id = 1"),
                                 QStringLiteral("insert into t values (4, 'far too long a name', 0)")};
    // std::nullopt as the operator runs the parts without a log row, so the count stays at 1. The
    // second part fails on its long text and takes the first part's 'y' with it, leaving x,b,c.
    EXPECT_THROW(RunParts(std::nullopt, m_query, failing, false), db::DbError);
    EXPECT_EQ(scalar(checker(), QStringLiteral("select group_concat(name order by id) from t")),
              QStringLiteral("x,b,c"));
    EXPECT_EQ(logCount(), 1);
    // No transaction stays open on the connection.
    PlainExec(QString(), m_query, QStringLiteral("update t set name = 'z' where id = 2"));
    EXPECT_EQ(scalar(checker(), QStringLiteral("select name from t where id = 2")), QStringLiteral("z"));
}

TEST_F(RunnersTest, ValuesReachTheServerOnlyAsLiterals)
{
    struct Case
    {
        QString value;
        bool stored;
    };
    // The second value contains a backslash, an apostrophe and a semicolon, so it would break out
    // of a literal that was not properly escaped. The last one has 11 characters and fails on
    // varchar(10), which counts characters and not bytes.
    const Case cases[] = {
        {QStringLiteral("O'Neil"), true},
        {QStringLiteral("a\\'; drop"), true},
        {QStringLiteral("50%_off"), true},
        {QStringLiteral("''''"), true},
        {QStringLiteral("十一个中文字符不能放下"), false},
    };
    int id = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // Starts at 11, clear of the seeded ids 1 and 2, so the where clause of the batch finds
        // just the new row.
        ++id;
        // The value is filled in by the last arg() call on purpose: an earlier one would have its
        // own text searched for place markers, and a value such as "50%_off" may contain a percent
        // sign.
        const QString insert = QStringLiteral("insert into t (id, name) values (%1, %2); select name from t where id = %1")
                                   .arg(id)
                                   .arg(quoted(c.value));
        if (c.stored) {
            LogAndOpen(QStringLiteral("admin"), m_query, insert);
            EXPECT_EQ(m_query.field(0).asString(), c.value);
            // The literal is used a second time as a comparand, so the value has to survive both
            // being written and being searched for.
            EXPECT_EQ(scalar(checker(), QStringLiteral("select count(*) from t where name = %1").arg(quoted(c.value))),
                      QStringLiteral("1"));
        } else {
            EXPECT_THROW(LogAndOpen(QStringLiteral("admin"), m_query, insert), db::DbError);
            EXPECT_EQ(scalar(checker(), QStringLiteral("select count(*) from t where id = %1").arg(id)),
                      QStringLiteral("0"));
        }
    }
    // The two seeded rows and the four stored values make 6. A value that ran as SQL or left an
    // extra row would upset the count.
    EXPECT_EQ(scalar(checker(), QStringLiteral("select count(*) from t")), QStringLiteral("6"));
}

// Text GBK cannot hold is refused before anything is sent, with the character named.
TEST_F(RunnersTest, TextTheCodePageCannotHoldIsRefusedBeforeSending)
{
    struct Case
    {
        QString value;
        QString named;
    };
    // The refusal names the character that does not fit, not the first one outside ASCII: in "Café
    // ő" the é passes and ő is named. 😀 takes two UTF-16 units but is reported as one code point,
    // and a lone surrogate, which cannot be shown, by its number alone.
    const Case cases[] = {
        {QStringLiteral("水😀表"), QStringLiteral("“😀”（U+1F600）")},
        {QStringLiteral("价格€5"), QStringLiteral("“€”（U+20AC）")},
        {QStringLiteral("Café ő"), QStringLiteral("“ő”（U+0151）")},
        {QString(u'a') + QChar(0xD800), QStringLiteral("（U+D800）")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        try {
            quoted(c.value);
            FAIL() << "not refused";
        } catch (const TextRefused &refusal) {
            EXPECT_TRUE(refusal.message().contains(c.named)) << refusal.message().toStdString();
        }
        // Names used as identifiers go through the same check as values.
        EXPECT_THROW(quotedName(c.value), TextRefused);
    }
    // Chinese text, full-width brackets and curly quotes do fit, so a check that refused whatever
    // lies outside ASCII would fail here.
    for (const QString &held : {QStringLiteral("水表·中文（全角）—“引号”"), QStringLiteral("plain")})
        EXPECT_NO_THROW(quoted(held));

    // A batch that carries such text without quoted() is not sent by any runner: no
    // change, no log row, no round trip.
    const QString batch = QStringLiteral("update t set name = 'x' where id = 1; select 1 v -- 😀");
    // The counter is compared after the three attempts. An unchanged value proves that the text
    // was checked before sending, not refused by the server.
    const long long trips = m_database.connection().roundTrips();
    EXPECT_THROW(LogAndOpen(QStringLiteral("admin"), m_query, batch), TextRefused);
    EXPECT_THROW(RunSql(m_query, batch, true), TextRefused);
    // Here the statement is harmless and the operator's name carries the character. The name
    // becomes part of the log row, so it is held to the same rule.
    EXPECT_THROW(LogAndOpen(QStringLiteral("管理😀"), m_query, QStringLiteral("select 1")),
                 TextRefused);
    EXPECT_EQ(m_database.connection().roundTrips(), trips);
    EXPECT_EQ(logCount(), 0);
    EXPECT_EQ(scalar(checker(), QStringLiteral("select name from t where id = 1")), QStringLiteral("a"));
}

TEST_F(RunnersTest, ALongStatementRunsWithItsLogTextCut)
{
    const QString filler(6000, u'x');
    // Gives 6014 characters: 8 before the filler, 6000 of filler and 6 after it. The log column
    // receives the first 5000, while the statement itself has to run whole, as the returned filler
    // shows.
    const QString select = QStringLiteral("select '%1' as v").arg(filler);
    LogAndOpen(QStringLiteral("admin"), m_query, select);
    EXPECT_EQ(m_query.field(0).asString(), filler);
    const QString logged = scalar(checker(), QStringLiteral("select 备注 from C_操作日志"));
    EXPECT_EQ(logged.size(), 5000);
    EXPECT_EQ(logged, logText(select));
    EXPECT_TRUE(logged.startsWith(QStringLiteral("select |xxx")));
}

TEST_F(RunnersTest, FieldsReadWithTheTextRules)
{
    RunSql(m_query,
           QStringLiteral("select cast(7.00 as decimal(18,2)) a, cast(35.50 as decimal(18,2)) b,"
                          " cast(0.20 as decimal(10,2)) c, cast('2024-01-02 00:00:00' as datetime) d,"
                          " cast('2024-01-02 03:04:05' as datetime) e, null f, cast('ab' as char(4)) g,"
                          " 12 h, cast(-3.5 as decimal(5,1)) i, cast('2024-02-03' as date) j,"
                          " cast('2024-12-31 23:59:58.250' as datetime(3)) k,"
                          " cast('2024-01-02 00:00:00.250' as datetime(3)) l"),
           true);
    // Matched to the columns by position. Trailing zeros go (35.50 reads 35.5), and a time of
    // midnight is left out. Fractions of a second are dropped before that choice, so 00:00:00.250
    // reads as a bare date. NULL reads as empty text.
    const char *expected[] = {"7", "35.5", "0.2", "2024/01/02", "2024/01/02 03:04:05", "", "ab", "12",
                              "-3.5", "2024/02/03", "2024/12/31 23:59:58", "2024/01/02"};
    for (int i = 0; i < m_query.fieldCount(); ++i)
        EXPECT_EQ(m_query.field(i).asString(), QString::fromLatin1(expected[i])) << i;
    EXPECT_TRUE(m_query.fieldByName(QStringLiteral("F")).isNull());
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("h")).asInteger(), 12);
    // NULL read as an integer gives 0, so a caller who must tell the two apart has to ask isNull()
    // first.
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("f")).asInteger(), 0);
    EXPECT_DOUBLE_EQ(m_query.fieldByName(QStringLiteral("b")).asFloat(), 35.5);
    EXPECT_EQ(m_query.field(0).displayLabel(), QStringLiteral("a"));
    EXPECT_THROW(m_query.fieldByName(QStringLiteral("missing")), db::DbError);
    // Text that is not a number raises an error instead of turning into 0 as NULL does.
    EXPECT_THROW(m_query.fieldByName(QStringLiteral("g")).asInteger(), db::DbError);
}

// The log row travels with the statement; the commit follows as a round trip of its
// own once the batch has answered, so that a batch the client gave up on is never kept.
TEST_F(RunnersTest, ALoggedStatementIsOneBatchAndItsCommit)
{
    auto &connection = m_database.connection();
    const QString status = QStringLiteral("show session status like 'Bytes_received'");
    // The counter belongs to the session, so it has to be read over the connection under test. A
    // query object of its own keeps m_query's text intact for the size calculation further down.
    auto bytesReceived = [&] {
        db::Query probe(&connection);
        probe.sql() << status;
        probe.open();
        return probe.field(1).asInteger();
    };
    const QString select = QStringLiteral("select name from t where id = 1");
    const qint64 before = bytesReceived();
    // Taken after the first status query and compared before the second, so that neither of them
    // counts among the 2 trips.
    const long long tripsBefore = m_database.connection().roundTrips();
    LogAndOpen(QStringLiteral("admin"), m_query, select);
    EXPECT_EQ(m_database.connection().roundTrips() - tripsBefore, 2);
    const qint64 after = bytesReceived();
    // One COM_QUERY packet each (4-byte header, 1 command byte, the text): the batch,
    // its commit and the second status query.
    const qint64 batchBytes = m_query.sql().join(u'\n').toUtf8().size();
    EXPECT_FALSE(m_query.sql().join(u'\n').contains(u"commit"));
    // The first reading already includes its own query, so the difference covers the batch, the
    // commit (5 + 6 = 11 bytes) and the second status query. Exact equality leaves no room for a
    // separately sent log insert or a "start transaction".
    EXPECT_EQ(after - before,
              (5 + batchBytes) + (5 + qsizetype(strlen("commit"))) + (5 + status.toUtf8().size()));
}

TEST_F(RunnersTest, TheNextStatementReopensAClosedOrFailedConnection)
{
    auto &connection = m_database.connection();
    connection.close();
    // Nothing reopens the connection explicitly; the runner has to notice that it is closed.
    RunSql(m_query, QStringLiteral("select count(*) from t"), true);
    EXPECT_EQ(m_query.field(0).asString(), QStringLiteral("2"));

    const QString later = m_database.name() + QStringLiteral("_later");
    db::MariaDbConnection pending;
    pending.setParameters(testsupport::serverHost().toUtf8().constData(),
                          testsupport::serverUser().toUtf8().constData(),
                          testsupport::serverPassword().toUtf8().constData(), later.toUtf8().constData());
    // The database does not exist yet, so open() reports false. Once it has been created, the same
    // connection object must recover by itself when the next statement runs.
    EXPECT_FALSE(pending.open());
    testsupport::exec(connection, QStringLiteral("CREATE DATABASE %1").arg(later));
    db::Query query(&pending);
    RunSql(query, QStringLiteral("select database()"), true);
    EXPECT_EQ(query.field(0).asString(), later);
    // This database was created by the test itself, beside the fixture's own, so the test also
    // removes it.
    testsupport::exec(connection, QStringLiteral("DROP DATABASE %1").arg(later));
}

// A session the server has dropped fails once, with the driver's message: nothing
// more is sent on it (no rollback, no log row by way of a new session, each of which
// would wait out the time-outs again on a hung server); the next statement reconnects.
TEST_F(RunnersTest, ALostSessionFailsOnceAndTheNextStatementReconnects)
{
    auto &connection = m_database.connection();
    const struct
    {
        const char *name;
        std::function<void()> run;
    } cases[] = {
        {"LogAndOpen",
         [&] { LogAndOpen(QStringLiteral("admin"), m_query, QStringLiteral("select * from t")); }},
        {"LogAndExec",
         [&] { LogAndExec(QStringLiteral("admin"), m_query, QStringLiteral("delete from t")); }},
        {"RunSql", [&] { RunSql(m_query, QStringLiteral("delete from t"), false); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Asked anew in each round, because the reconnect at the end of the previous round gave
        // the connection a different id.
        const QString session = scalar(connection, QStringLiteral("select connection_id()"));
        testsupport::exec(checker(), QStringLiteral("kill connection ") + session);
        const int logRows = logCount();
        // Read after the kill, so that the difference counts the runner's own attempts and not the
        // id query.
        const long long trips = connection.roundTrips();

        try {
            c.run();
            ADD_FAILURE() << "no failure";
        } catch (const db::DbError &error) {
            // 2006 (server has gone away) and 2013 (connection lost during the query) both
            // describe a killed session; which of them appears depends on when the client notices.
            EXPECT_TRUE(error.code() == 2006 || error.code() == 2013) << error.what();
            EXPECT_TRUE(isConnectionLost(error));
            EXPECT_TRUE(serverErrorMessage(error).contains(u"本次操作没有保存任何内容"));
        }
        // One trip is the failed attempt itself. A rollback, a retry or a separate log insert
        // would raise the number.
        EXPECT_EQ(connection.roundTrips() - trips, 1);
        EXPECT_FALSE(connection.isOpen());
        EXPECT_EQ(logCount(), logRows);
        // Two of the cases try to empty t, so the unchanged count shows that the lost statement
        // was neither run nor repeated after a reconnect.
        EXPECT_EQ(scalar(checker(), QStringLiteral("select count(*) from t")), "2");

        LogAndOpen(QStringLiteral("admin"), m_query, QStringLiteral("select count(*) from t"));
        EXPECT_EQ(m_query.field(0).asString(), QStringLiteral("2"));
        // Exactly one more row: the new statement's own. The lost statement's log row is not added
        // later.
        EXPECT_EQ(logCount(), logRows + 1);
    }
}

// A session lost after its batch answered, while the commit was on its way: whether the
// change was kept cannot be told (here the session was killed, so it was not), and the
// operator hears that instead of "nothing saved". Nothing more is sent on the session.
TEST_F(RunnersTest, ACommitWithoutAnAnswerIsInDoubt)
{
    auto &connection = m_database.connection();
    const struct
    {
        const char *name;
        std::function<void()> run;
        // How many batches are sent before the commit: 1 for a single statement text, 2 for
        // RunParts with two parts. The commit adds one more trip.
        int batches;
    } cases[] = {
        {"LogAndExec",
         [&] { LogAndExec(QStringLiteral("admin"), m_query, QStringLiteral("delete from t")); }, 1},
        {"LogAndOpen",
         [&] {
             LogAndOpen(QStringLiteral("admin"), m_query,
                        QStringLiteral("delete from t; select count(*) from t"));
         },
         1},
        {"RunParts",
         [&] {
             RunParts(QStringLiteral("admin"), m_query,
                      {QStringLiteral("delete from t where id = 1"),
                       QStringLiteral("delete from t where id = 2")},
                      false);
         },
         2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString session = scalar(connection, QStringLiteral("select connection_id()"));
        // The hook runs once the batch has answered and before the commit goes out, which is the
        // only window in which the outcome becomes uncertain. The kill has to come from the
        // checker's session.
        setBeforeCommitHook(
            [&] { testsupport::exec(checker(), QStringLiteral("kill connection ") + session); });
        const int logRows = logCount();
        const long long trips = connection.roundTrips();
        testsupport::expectCommitInDoubt(c.run);
        // The hook outlives the call it was set for, and its lambda refers to this round's session
        // variable, so it is cleared before a later commit can run it.
        setBeforeCommitHook({});
        // With RunParts this is 2 + 1 = 3. The commit that got no answer is the last thing sent:
        // no rollback and no second try.
        EXPECT_EQ(connection.roundTrips() - trips, c.batches + 1);
        EXPECT_FALSE(connection.isOpen());
        EXPECT_EQ(logCount(), logRows);
        // The server rolls back the open transaction of a killed session, so both rows are still
        // there.
        EXPECT_EQ(scalar(checker(), QStringLiteral("select count(*) from t")), "2");
    }
}

// A batch that changes no books (a read, a table made when missing) whose commit got no
// answer can have kept nothing but its log row: the operator hears that nothing was
// saved, not that it cannot be told. After a change the same handler saved, a read that
// loses the connection says that the change was saved.
TEST_F(RunnersTest, AReadWhoseCommitGotNoAnswerLeavesNothingInDoubt)
{
    auto &connection = m_database.connection();
    const struct
    {
        const char *name;
        std::function<void()> run;
    } cases[] = {
        {"a logged read",
         [&] { LogAndOpen(QStringLiteral("admin"), m_query, QStringLiteral("select count(*) from t")); }},
        {"a table made when missing",
         [&] { RunSql(m_query, QStringLiteral("CREATE TABLE IF NOT EXISTS t (id INT)"), false); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString session = scalar(connection, QStringLiteral("select connection_id()"));
        setBeforeCommitHook([&] {
            setBeforeCommitHook({});
            testsupport::exec(checker(), QStringLiteral("kill connection ") + session);
        });
        try {
            c.run();
            ADD_FAILURE() << "did not fail";
        } catch (const db::DbError &error) {
            // The loss happens at the commit as in the previous test, but the batch could not have
            // changed any books. The error therefore carries madeNoChange() and leads to the
            // "nothing saved" message.
            EXPECT_FALSE(error.commitInDoubt());
            EXPECT_TRUE(error.madeNoChange());
            EXPECT_TRUE(serverErrorMessage(error).contains(u"本次操作没有保存任何内容"))
                << serverErrorMessage(error).toStdString();
        }
    }

    // Collects the message box that guarded() shows for the error, so it has to exist before the
    // handler runs.
    testsupport::DialogResponder dialogs;
    ModuleForm::guarded([&] {
        LogAndExec(QStringLiteral("admin"), m_query, QStringLiteral("update t set name='c' where id=1"));
        // The kill falls between a change that is already committed and a read. Telling the
        // operator that nothing was saved would be wrong here and could lead to the change being
        // entered twice.
        testsupport::exec(checker(), QStringLiteral("kill connection ")
                                         + scalar(connection, QStringLiteral("select connection_id()")));
        LogAndOpen(QStringLiteral("admin"), m_query, QStringLiteral("select count(*) from t"));
    });
    EXPECT_TRUE(dialogs.lastMessage().startsWith(u"本次操作已经保存。"_qs))
        << dialogs.lastMessage().toStdString();
    EXPECT_EQ(scalar(checker(), QStringLiteral("select name from t where id=1")), u"c"_qs);
}

TEST(Runners, WhichBatchesChangeTheBooks)
{
    // A word inside a literal does not count, so 'x;delete from t' is no change, while a delete
    // inside an IF block is. Where the start of a statement does not show a plain read, as with a
    // leading comment or "do", the answer is true: a needless doubt does less harm than a false
    // "nothing saved".
    const struct
    {
        const char *statement;
        bool changes;
    } cases[] = {
        {"select count(*) from t", false},
        {" SELECT a FROM t; select b from u", false},
        {"set @x = null;\nselect count(*) into @x from t where id=1 for update;\n"
         "IF NOT (coalesce((@x = 1), false)) THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
         "'已经; 被处理'; END IF;\nselect 1", false},
        {"select 'x;delete from t'", false},
        {"CREATE TABLE IF NOT EXISTS `SF_2024`(a int)", false},
        {"create temporary table if not exists N_缴费查询 (a int)", false},
        {"update t set a=1", true},
        {"select 1; delete from t", true},
        {"insert into t values('select')", true},
        {"create table x(a int)", true},
        {"IF NOT (1) THEN delete from t; END IF", true},
        {"do release_lock('x')", true},
        {"/* note */ select 1", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(changesBooks(QString::fromUtf8(c.statement)), c.changes) << c.statement;
}

// What the server refuses reaches the operator in Chinese, naming the column or
// table it concerns and saying that nothing was saved; no English server text.
TEST_F(RunnersTest, RefusalsOfTheServerAreSaidInChinese)
{
    // Supplies what t lacks: a primary key for the duplicate, a NOT NULL column for the missing
    // value and a DATETIME for the bad date.
    testsupport::exec(m_database.connection(),
                      QStringLiteral("CREATE TABLE k (id INT PRIMARY KEY, note varchar(5) NOT NULL,"
                                     " day DATETIME NULL) ENGINE=InnoDB;"
                                     " INSERT INTO k(id, note) VALUES (1, 'a')"));
    struct Case
    {
        const char *name;
        QString statement;
        unsigned int code;
        QString named; // the quoted name the message shows, empty when none
    };
    // The values are chosen to pass the limit of their column: 1.50 * 1e17 needs 18 digits before
    // the point where decimal(18,2) has 16, and 12 letters exceed varchar(10). The duplicate case
    // inserts id 2 before it fails on id 1, so that row has to be undone as well.
    const Case cases[] = {
        {"number too big", QStringLiteral("insert into t values (99999999999, 'x', 0)"), 1264,
         QStringLiteral("“id”")},
        {"amount too big", QStringLiteral("update t set amount = amount * 1e17"), 1264,
         QStringLiteral("“amount”")},
        {"text too long", QStringLiteral("update t set name = 'abcdefghijkl'"), 1406,
         QStringLiteral("“name”")},
        {"not a number", QStringLiteral("insert into t values ('abc', 'x', 0)"), 1366,
         QStringLiteral("“id”")},
        {"not a date", QStringLiteral("insert into k values (3, 'x', '2024/13/45')"), 1292,
         QStringLiteral("“day”")},
        {"a date as an amount", QStringLiteral("update t set amount = '2024/01/01'"), 1265,
         QStringLiteral("“amount”")},
        {"table gone", QStringLiteral("update cb_2024n01_2024n02_c set id = 1"), 1146,
         QStringLiteral("“cb_2024n01_2024n02_c”")},
        {"duplicate", QStringLiteral("insert into k(id, note) values (2, 'b'), (1, 'c')"), 1062, QString()},
        {"empty required", QStringLiteral("insert into k(id, note) values (3, null)"), 1048,
         QStringLiteral("“note”")},
        {"division by zero", QStringLiteral("insert into k(id, note) values (1/0, 'x')"), 1365, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            LogAndExec(QStringLiteral("admin"), m_query, c.statement);
            ADD_FAILURE() << "no failure";
        } catch (const db::DbError &error) {
            EXPECT_EQ(error.code(), c.code) << error.what();
            QString message = serverErrorMessage(error);
            EXPECT_TRUE(message.contains(u"本次操作没有保存任何内容")) << message.toStdString();
            if (!c.named.isEmpty()) {
                EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
                // Column and table names are themselves Latin letters, so the expected name is
                // taken out before the search for leftover English. Three letters in a row count
                // as server text.
                message.remove(c.named);
            }
            EXPECT_FALSE(message.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))))
                << message.toStdString();
        }
    }
    // Checked after all the cases: had any refused statement left part of its work behind, it
    // would show here.
    EXPECT_EQ(rows(checker(), QStringLiteral("select id, name, amount from t")),
              (QStringList{QStringLiteral("1|a|1.5"), QStringLiteral("2|b|0")}));
    EXPECT_EQ(rows(checker(), QStringLiteral("select id, note from k")),
              QStringList{QStringLiteral("1|a")});
}

// A row another workstation holds is given up with the lock-wait error before the
// statement limit ends the statement, and the operator hears that nothing was saved.
TEST_F(RunnersTest, ALockHeldElsewhereIsGivenUpBeforeTheStatementLimit)
{
    const QStringList limits = rows(m_database.connection(),
                                    QStringLiteral("select @@innodb_lock_wait_timeout, "
                                                   "@@lock_wait_timeout, @@max_statement_time"));
    // Stops the test before first() is called on an empty list.
    ASSERT_EQ(limits.size(), 1);
    const QStringList values = limits.first().split(u'|');
    // Both lock waits must be shorter than the statement limit, or the limit would end the
    // statement first with another error. A limit of 0, which MariaDB takes as no limit, fails the
    // comparison too.
    EXPECT_LT(values[0].toDouble(), values[2].toDouble());
    EXPECT_LT(values[1].toDouble(), values[2].toDouble());

    auto other = testsupport::connect(m_database.name());
    // Without an open transaction the row lock of "for update" would end with the select, and
    // there would be nothing to wait for.
    testsupport::exec(*other, QStringLiteral("start transaction"));
    testsupport::exec(*other, QStringLiteral("select * from t where id = 1 for update"));
    try {
        LogAndExec(QStringLiteral("admin"), m_query, QStringLiteral("update t set amount = 9"));
        ADD_FAILURE() << "no failure";
    } catch (const db::DbError &error) {
        EXPECT_EQ(error.code(), 1205u) << error.what();
        EXPECT_EQ(serverErrorMessage(error), guard::lockConflictMessage());
    }
    testsupport::exec(*other, QStringLiteral("rollback"));
    // 1.50 and 0 still add up to 1.5; had the update gone through, the sum would be 18.
    EXPECT_EQ(scalar(checker(), QStringLiteral("select sum(amount) from t")), QStringLiteral("1.5"));
}

// A server that cannot be reached at all is said the same way as one that was lost.
TEST(ServerErrors, AServerThatCannotBeReachedIsALostConnection)
{
    db::MariaDbConnection dead;
    // Points at a local port where no database server is expected to listen, so the failure comes
    // from connecting and not from a login or a statement.
    dead.setParameters("127.0.0.1:1", "nobody", "", "");
    db::Query query(&dead);
    query.sql() << QStringLiteral("select 1");
    try {
        query.open();
        ADD_FAILURE() << "no failure";
    } catch (const db::DbError &error) {
        // A failed connect carries other client codes than the 2006 and 2013 of a dropped session,
        // so isConnectionLost() has to recognise those as well.
        EXPECT_TRUE(isConnectionLost(error)) << error.what();
        EXPECT_TRUE(serverErrorMessage(error).contains(u"连接已经断开"));
    }
}

} // namespace
