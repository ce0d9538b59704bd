#include "runtime/U_subsoft.h"

#include "platform/db/dberror.h"

namespace {

constexpr qsizetype kLogTextLimit = 5000;

QString logInsert(const QString &operatorName, const QString &statement)
{
    return QStringLiteral("insert into C_操作日志(用户名, 时间, 备注) values(") + quoted(operatorName)
        + QStringLiteral(",now(),") + quoted(logText(statement)) + QStringLiteral(") ;");
}

// The statement without its trailing separators, so that ";commit" can follow it.
QString bareStatement(const QString &statement)
{
    qsizetype end = statement.size();
    while (end > 0 && (statement[end - 1].isSpace() || statement[end - 1] == u';'))
        --end;
    return statement.left(end);
}

void sendQuietly(db::Connection *connection, const QString &sql)
{
    if (!connection)
        return;
    const QByteArray text = sql.toUtf8();
    connection->execute(text.constData(), static_cast<unsigned long>(text.size()), nullptr,
                        nullptr);
}

// One batch: [log row,] statement, inside a transaction. On failure the transaction
// is rolled back and, for a logged run, the log row is stored on its own.
void runAtomic(db::Query &query, const QString &statement, bool open,
               const std::optional<QString> &operatorName)
{
    query.close();
    query.sql().clear();
    query.sql() << QStringLiteral("start transaction;");
    if (operatorName)
        query.sql() << logInsert(*operatorName, statement);
    query.sql() << bareStatement(statement) << QStringLiteral(";commit");
    try {
        if (open)
            query.open();
        else
            query.execSql();
    } catch (const db::DbError &error) {
        // Code 0 is the client's own complaint (no result set) about a batch that
        // ran to its end and committed: nothing to undo, the log row is stored.
        if (error.code() == 0)
            throw;
        sendQuietly(query.connection(), QStringLiteral("rollback"));
        if (operatorName)
            sendQuietly(query.connection(), logInsert(*operatorName, statement));
        throw;
    }
}

} // namespace

QString quoted(const QString &value)
{
    QString text = value;
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

QString quotedName(const QString &name)
{
    QString text = name;
    text.replace(u'`', QStringLiteral("``"));
    return u'`' + text + u'`';
}

QString logText(const QString &statement)
{
    QString text = statement;
    text.replace(u'\'', u'|');
    return text.left(kLogTextLimit);
}

void LogAndOpen(const QString &operatorName, db::Query &query, const QString &statement)
{
    runAtomic(query, statement, true, operatorName);
}

void LogAndExec(const QString &operatorName, db::Query &query, const QString &statement)
{
    runAtomic(query, statement, false, operatorName);
}

void LogAndRun(const QString &operatorName, db::Query &query, const QString &statement, bool open)
{
    if (statement.contains(QStringView(kProbeMarker)))
        runAtomic(query, statement, open, std::nullopt);
    else
        runAtomic(query, statement, open, operatorName);
}

void PlainOpen(const QString &, db::Query &query, const QString &statement)
{
    runAtomic(query, statement, true, std::nullopt);
}

void PlainExec(const QString &, db::Query &query, const QString &statement)
{
    runAtomic(query, statement, false, std::nullopt);
}

void RunSql(db::Query &query, const QString &statement, bool open)
{
    runAtomic(query, statement, open, std::nullopt);
}
