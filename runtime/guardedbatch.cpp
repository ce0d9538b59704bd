#include "runtime/guardedbatch.h"

#include "runtime/U_subsoft.h"
#include "runtime/formhelpers.h"
#include "runtime/progress.h"
#include "runtime/servererrors.h"

#include <functional>

namespace guard {

namespace {

// What the server answers to SIGNAL, and to a batch it gave up for a lock.
constexpr unsigned int kSignalErrno = 1644;
constexpr unsigned int kLockWaitErrno = 1205;
constexpr unsigned int kDeadlockErrno = 1213;
// The statement limit, reached by a guarded batch while it waited for the rows it locks.
constexpr unsigned int kStatementLimitErrno = 1969;

// Sends sql on its own; a failure is passed over.
void sendQuietly(db::Connection *connection, const QString &sql)
{
    db::Query query(connection);
    query.sql() << sql;
    try {
        query.execSql();
    } catch (const db::DbError &) {
    }
}

} // namespace

QString lockInto(const QString &variable, const QString &expression, const QString &fromWhere)
{
    return QStringLiteral("select %1 into %2 from %3 for update;\n")
        .arg(expression, variable, fromWhere);
}

QString lockIntoWaiting(const QString &variable, const QString &expression,
                        const QString &fromWhere, int waitSeconds)
{
    return QStringLiteral("select %1 into %2 from %3 for update wait %4;\n")
        .arg(expression, variable, fromWhere)
        .arg(waitSeconds);
}

QString resetVariable(const QString &variable)
{
    return QStringLiteral("set %1 = null;\n").arg(variable);
}

QString refuseUnless(const QString &condition, const QString &message)
{
    // A condition that is NULL (a variable no row set) refuses too.
    return QStringLiteral("IF NOT (coalesce((%1), false)) THEN SIGNAL SQLSTATE '45000' "
                          "SET MESSAGE_TEXT = %2; END IF;\n")
        .arg(condition, quoted(message));
}

bool isRefusal(const db::DbError &error)
{
    return error.code() == kSignalErrno;
}

bool isLockConflict(const db::DbError &error)
{
    return error.code() == kLockWaitErrno || error.code() == kDeadlockErrno
        || error.code() == kStatementLimitErrno;
}

QString lockConflictMessage()
{
    return QStringLiteral("其他工作站正在处理同一数据，本次操作没有保存任何内容，请稍后重试！");
}

bool runShowingRefusals(const std::function<void()> &run)
{
    try {
        run();
        return true;
    } catch (const db::DbError &error) {
        if (isRefusal(error))
            showTip(error.message());
        else if (isLockConflict(error))
            showTip(lockConflictMessage());
        else
            throw;
        return false;
    }
}

bool runGuarded(const QString &operatorName, db::Query &query, const QString &statement,
                bool open)
{
    return runShowingRefusals([&] {
        if (open)
            LogAndOpen(operatorName, query, statement);
        else
            LogAndExec(operatorName, query, statement);
    });
}

bool runGuardedPlain(db::Query &query, const QString &statement, bool open)
{
    return runShowingRefusals([&] {
        if (open)
            PlainOpen(QString(), query, statement);
        else
            PlainExec(QString(), query, statement);
    });
}

// The held batch's round trips show the wait and keep the status bar true, like every
// runner's: a collection on a server that stopped answering froze the window silently.
void HeldBatch::sendShowingWait(const std::function<void()> &send)
{
    try {
        progress::waitForServer(send);
    } catch (const db::DbError &error) {
        reportServerAnswered(error);
        throw;
    }
    reportServerAnswered(true);
}

HeldBatch::HeldBatch(const QString &operatorName, db::Query &query)
    : m_operatorName(operatorName), m_query(query)
{
}

HeldBatch::~HeldBatch()
{
    rollback();
}

void HeldBatch::run(const QString &statement)
{
    refuseUnencodable(statement);
    m_statement = statement;
    m_query.close();
    m_query.sql().clear();
    m_query.sql() << QStringLiteral("start transaction;") << logRow(m_operatorName, statement)
                  << statement;
    m_held = true;
    try {
        sendShowingWait([&] { m_query.open(); });
    } catch (const db::DbError &) {
        rollback();
        throw;
    }
}

void HeldBatch::commit()
{
    try {
        // A session that was lost and opened anew holds no transaction: committing there
        // would report as kept what the server has undone, or what a batch sent on the
        // connection meanwhile committed with it.
        sendShowingWait([&] {
            commitTransaction(m_query.connection(),
                              refuseUnless(QStringLiteral("@@in_transaction = 1"),
                                           QStringLiteral("事务已经中断，无法确认是否保存！")));
        });
    } catch (const db::DbError &error) {
        rollback();
        if (isRefusal(error))
            throw error.inDoubt();
        throw;
    }
    m_held = false;
}

void HeldBatch::rollback()
{
    if (!m_held)
        return;
    m_held = false;
    // A lost session was undone by the server. Sending more would only connect anew and
    // wait once more for a server that has gone.
    db::Connection *connection = m_query.connection();
    if (!connection || !connection->isOpen())
        return;
    sendQuietly(connection, QStringLiteral("rollback"));
    sendQuietly(connection, logRow(m_operatorName, m_statement));
}

} // namespace guard
