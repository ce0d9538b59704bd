#include "runtime/U_subsoft.h"

#include "runtime/progress.h"
#include "runtime/servererrors.h"

#include "platform/db/dberror.h"
#include "platform/text/gbk.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

constexpr qsizetype kLogTextLimit = 5000;
// The connector's "server has gone away" (CR_SERVER_GONE_ERROR).
constexpr unsigned int kServerGone = 2006;

void sendQuietly(db::Connection *connection, const QString &sql)
{
    if (!connection)
        return;
    const QByteArray text = sql.toUtf8();
    connection->execute(text.constData(), static_cast<unsigned long>(text.size()), nullptr,
                        nullptr);
}

bool sessionAlive(const db::Connection *connection)
{
    return connection && connection->isOpen();
}

std::function<void()> &beforeCommitHook()
{
    static std::function<void()> hook;
    return hook;
}

// After a failed batch or commit on a live session: the transaction is rolled back and,
// for a logged run, the log row of logged stored on its own. A lost or hung session was
// dropped by the driver, and the server undoes what it left open: sending more would
// only connect anew and wait once more for a server that has gone.
void undoOnLiveSession(db::Connection *connection, const std::optional<QString> &operatorName,
                       const QString &logged)
{
    if (!sessionAlive(connection))
        return;
    sendQuietly(connection, QStringLiteral("rollback"));
    if (operatorName)
        sendQuietly(connection, logRow(*operatorName, logged));
}

long long &changesCommitted()
{
    static long long count = 0;
    return count;
}

// Sends the query's batch, opened or executed, and then, when commit, its commit as a
// round trip of its own, with the wait shown when the server is slow to answer, and
// tells the status bar whether it answered. A failure is raised after the transaction
// was undone (undoOnLiveSession), unless the commit is in doubt; a batch that changes no
// books (changes false) is never in doubt, its log row being all it keeps.
void sendBatch(db::Query &query, bool open, bool commit,
               const std::optional<QString> &operatorName, const QString &logged, bool changes)
{
    db::Connection *connection = query.connection();
    const bool reads = !changes;
    try {
        progress::waitForServer([&] {
            std::optional<db::DbError> noResult;
            try {
                if (open)
                    query.open();
                else
                    query.execSql();
            } catch (const db::DbError &error) {
                if (error.code() != 0)
                    undoOnLiveSession(connection, operatorName, logged);
                // Code 0 is the client's own complaint: no connection to send on, or no
                // result set from a batch that ran to its end, which is kept with its
                // log row all the same.
                if (error.code() != 0 || !connection)
                    throw;
                noResult = error;
            }
            if (commit) {
                try {
                    commitTransaction(connection, {}, !reads);
                } catch (const db::DbError &error) {
                    if (!error.commitInDoubt())
                        undoOnLiveSession(connection, operatorName, logged);
                    throw;
                }
            }
            if (noResult)
                throw *noResult;
        });
    } catch (const db::DbError &error) {
        reportServerAnswered(error);
        if (reads)
            throw error.withNoChange();
        throw;
    }
    reportServerAnswered(true);
}

// The leading keywords of statement, lower case, outside quoted text.
QStringList keywordsOf(const QString &statement, int count)
{
    static const QRegularExpression word(QStringLiteral("^[\\s(]*([A-Za-z_]+)"));
    QStringList words;
    QString rest = statement;
    while (words.size() < count) {
        const QRegularExpressionMatch match = word.match(rest);
        if (!match.hasMatch())
            break;
        words << match.captured(1).toLower();
        rest = rest.mid(match.capturedEnd(1));
    }
    return words;
}

// One batch: [log row,] statement, inside a transaction, then its commit. On failure
// the transaction is rolled back and, for a logged run, the log row is stored on its
// own.
void runAtomic(db::Query &query, const QString &statement, bool open,
               const std::optional<QString> &operatorName)
{
    refuseUnencodable(statement);
    query.close();
    query.sql().clear();
    query.sql() << QStringLiteral("start transaction;");
    if (operatorName)
        query.sql() << logRow(*operatorName, statement);
    query.sql() << statement;
    sendBatch(query, open, true, operatorName, statement, changesBooks(statement));
}

// The first character of text that GBK cannot hold (a whole surrogate pair), or an
// empty string when there is none. Plain ASCII, the bulk of every batch, is passed
// over without a conversion.
QString firstUnencodable(const QString &text)
{
    const auto ascii = [](QChar c) { return c.unicode() < 0x80; };
    if (std::all_of(text.cbegin(), text.cend(), ascii)
        || (text.isValidUtf16() && text::toGbk(text)))
        return {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (ascii(text[i]))
            continue;
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()
            ? 2 : 1;
        const QString character = text.mid(i, length);
        // A lone surrogate would reach the server as '?': refused as well.
        if (character[0].isSurrogate() && length == 1)
            return character;
        if (!text::toGbk(character))
            return character;
        i += length - 1;
    }
    return {};
}

} // namespace

TextRefused::TextRefused(const QString &message)
    : std::invalid_argument(message.toUtf8().toStdString())
{
}

void refuseUnencodable(const QString &text)
{
    const QString character = firstUnencodable(text);
    if (character.isEmpty())
        return;
    const char32_t code = character.size() == 2
        ? QChar::surrogateToUcs4(character[0], character[1])
        : character[0].unicode();
    // A lone surrogate cannot be shown; the code alone names it.
    const QString shown = character.size() == 1 && character[0].isSurrogate()
        ? QString()
        : QStringLiteral("“%1”").arg(character);
    throw TextRefused(
        QStringLiteral("输入的文字中有字符%1（U+%2），系统的代码页（GBK）不能保存它，"
                       "请删除或改写后重试！")
            .arg(shown, QString::number(static_cast<uint>(code), 16)
                                .rightJustified(4, u'0')
                                .toUpper()));
}

QString probeStatement()
{
    return QStringLiteral("SELECT *FROM A_菜单权限 where 主菜单='后台查询是否连接正常'");
}

QString quoted(const QString &value)
{
    refuseUnencodable(value);
    QString text = value;
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

QString quotedName(const QString &name)
{
    refuseUnencodable(name);
    QString text = name;
    text.replace(u'`', QStringLiteral("``"));
    return u'`' + text + u'`';
}

QString logRow(const QString &operatorName, const QString &statement)
{
    return QStringLiteral("insert into C_操作日志(用户名, 时间, 备注) values(") + quoted(operatorName)
        + QStringLiteral(",now(),") + quoted(logText(statement)) + QStringLiteral(") ;");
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
    // Only the probe's own text: a statement merely containing it (an operator named
    // after it) is logged like any other.
    if (statement == probeStatement())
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

// Whether one statement of a batch changes the books (changesBooks).
static bool statementChanges(QStringView part)
{
    static const QRegularExpression quotedText(QStringLiteral("'[^']*'|`[^`]*`|\"[^\"]*\""));
    static const QRegularExpression refusal(
        QStringLiteral("^\\s*if\\b.*\\bthen\\s+signal\\b[^;]*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (part.trimmed().isEmpty())
        return false;
    // The keywords stand at the start: a long insert is not copied whole.
    const QStringList words = keywordsOf(part.left(200).toString(), 6);
    const QString first = words.value(0);
    if (first == u"select" || first == u"show" || first == u"set")
        return false;
    // A table or index made when missing, which the next action makes again.
    if (first == u"create" && words.mid(1, 5).join(u' ').contains(u"if not exists"))
        return false;
    // The pieces of a guard: "IF NOT (...) THEN SIGNAL ..." and "END IF".
    if (words.mid(0, 2) == QStringList{QStringLiteral("end"), QStringLiteral("if")})
        return false;
    if (first == u"if") {
        const QString unquoted = part.toString().replace(quotedText, QStringLiteral("''"));
        return !refusal.match(unquoted).hasMatch();
    }
    return true;
}

bool changesBooks(const QString &statement)
{
    // Statement by statement, split at the semicolons outside quoted text and names; the
    // first change ends the search, so a long batch of changes is not read through.
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i <= statement.size(); ++i) {
        if (i < statement.size()) {
            const QChar c = statement[i];
            if (!quote.isNull()) {
                // A doubled quote closes and reopens: the same reading.
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"' || c == u'`') {
                quote = c;
                continue;
            }
            if (c != u';')
                continue;
        }
        if (statementChanges(QStringView(statement).mid(start, i - start)))
            return true;
        start = i + 1;
    }
    return false;
}

long long committedChanges()
{
    return changesCommitted();
}

void commitTransaction(db::Connection *connection, const QString &check, bool changes)
{
    // A copy: the hook may set another one.
    if (const std::function<void()> hook = beforeCommitHook())
        hook();
    // A session lost since the batch holds no transaction any more; one opened anew
    // would commit nothing and answer as kept what may have been undone.
    if (!sessionAlive(connection)) {
        throw db::DbError(QStringLiteral("与数据库服务器的会话在提交之前已经中断"), kServerGone)
            .inDoubt();
    }
    const QByteArray text = (check + QStringLiteral("commit")).toUtf8();
    if (connection->execute(text.constData(), static_cast<unsigned long>(text.size()), nullptr,
                            nullptr)) {
        if (changes)
            ++changesCommitted();
        return;
    }
    const db::DbError error(QString::fromUtf8(connection->lastError()),
                            connection->lastErrorCode());
    // The server may have run the commit before the session was lost (a server paused
    // with the commit in its network buffer runs it when it resumes).
    if (isConnectionLost(error) || !sessionAlive(connection))
        throw error.inDoubt();
    throw error;
}

void setBeforeCommitHook(std::function<void()> hook)
{
    beforeCommitHook() = std::move(hook);
}

void RunParts(const std::optional<QString> &operatorName, db::Query &query,
              const QStringList &parts, bool openLast, const std::function<void(int)> &onPart)
{
    for (const QString &part : parts)
        refuseUnencodable(part);
    const QString whole = parts.join(u'\n');
    const bool changes = changesBooks(whole);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        query.close();
        query.sql().clear();
        if (i == 0) {
            query.sql() << QStringLiteral("start transaction;");
            if (operatorName)
                query.sql() << logRow(*operatorName, whole);
        }
        query.sql() << parts[i];
        sendBatch(query, last && openLast, last, operatorName, whole, changes);
        // The progress display touches widgets: on the window's thread, between parts.
        if (onPart && !last)
            onPart(int(i) + 1);
    }
    if (onPart)
        onPart(int(parts.size()));
}
