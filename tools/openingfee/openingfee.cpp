/*
 * Shows or replaces the opening fee in the database of one account set. The run function judges
 * the arguments first, then reads the settings, connects without a database, finds the set in the
 * register and connects again to the set's own database. A change also needs an operator checked
 * in that database before the logged statement runs. One connection and one query serve all these
 * steps, so their order decides which database a table name refers to. A step that refuses writes
 * its own reason to err, and run only has to stop.
 */
#include "tools/openingfee/openingfee.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"
#include "runtime/servererrors.h"

#include "platform/db/dberror.h"
#include "platform/db/decimal.h"
#include "platform/db/mariadbconnection.h"
#include "platform/os/programfolder.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace openingfee {

namespace {

const QString kRegisterDatabase = QStringLiteral("zls_ts_0");
const QString kUsage = QStringLiteral(
    "用法：openingfee <账套名称或数据库名>          显示该账套的开户费用\n"
    "      openingfee <账套名称或数据库名> <金额>   设置开户费用（整元，例如 100）\n");
// Where the server settings are mended: waterhub asks for them when it cannot connect.
const QString kSettingsAdvice = QStringLiteral(
    "请以本系统用户启动 waterhub：它连接不上服务器时会问是否进行连接服务器设置，"
    "答[是]后在“服务器登录设置”中保存正确的设置。");

// Server errors (mysqld_error.h) a connection or the register's query may meet.
enum : unsigned int {
    kAccessDenied = 1044,
    kLoginRefused = 1045,
    kUnknownDatabase = 1049,
    kNoSuchTable = 1146,
};

// One register entry with both values trimmed. The database is what gets connected to; the name
// serves the messages.
struct AccountSet
{
    QString name;
    QString database;
};

QString settingsPath()
{
    return os::settingsPath(QStringLiteral("dlinfo.dt"));
}

// The settings of the program folder, or why they cannot be used.
std::optional<ServerSettings> readSettings(QTextStream &err)
{
    // Tested apart from the reading, because an empty result from readServerSettings does not tell
    // a missing file from an unreadable one.
    if (!QFileInfo::exists(settingsPath())) {
        err << QStringLiteral("程序目录中没有服务器设置文件 %1。").arg(settingsPath())
            << kSettingsAdvice << u'\n';
        return std::nullopt;
    }
    auto settings = readServerSettings(settingsPath());
    if (!settings)
        err << QStringLiteral("服务器设置文件 %1 读不出来：文件已损坏，或是另一个系统用户"
                              "保存的（其中的密码只有保存它的用户能解开）。")
                   .arg(settingsPath())
            << kSettingsAdvice << u'\n';
    return settings;
}

// Connects to database (empty: none), or says why not in words true to the cause.
bool connectTo(db::Connection &connection, const ServerSettings &settings,
               const QString &database, const QString &setName, QTextStream &err)
{
    if (ConnectDatabase(&connection, database))
        return true;
    const unsigned int code = connection.lastErrorCode();
    // The advice about the settings is added only for a refused login and an unreachable server.
    // Correcting the settings would not bring back a deleted database, and a missing right is for
    // the database administrator to grant.
    switch (code) {
    case kLoginRefused:
        err << QStringLiteral("数据库服务器拒绝了服务器设置中的登录用户“%1”（用户名或密码不对）。")
                   .arg(settings.login)
            << kSettingsAdvice;
        break;
    case kUnknownDatabase:
        err << QStringLiteral("账套“%1”登记的数据库 %2 在服务器上不存在（可能已被删除），"
                              "开户费用没有改变。")
                   .arg(setName, database);
        break;
    case kAccessDenied:
        err << QStringLiteral("服务器设置中的登录用户“%1”没有使用数据库 %2 的权限，"
                              "请数据库管理员授权。")
                   .arg(settings.login, database);
        break;
    default:
        if (isConnectionLost(db::DbError(QString(), code)))
            err << QStringLiteral("连接不上数据库服务器 %1：服务器没有启动，或者地址、端口不对，"
                                  "或者网络不通。请确认服务器已经启动；地址不对时，")
                       .arg(settings.server)
                << kSettingsAdvice;
        else
            err << QStringLiteral("连接数据库服务器失败。服务器信息：%1")
                       .arg(QString::fromUtf8(connection.lastError()));
    }
    err << u'\n';
    return false;
}

// The one account set that name names in the register, by its name or its database;
// a name registered more than once must be given by its database.
std::optional<AccountSet> findAccountSet(db::Query &query, const QString &name,
                                         QTextStream &err)
{
    try {
        // Both values go in with a single arg call, which replaces all places in one pass. With
        // two chained calls, a typed name containing %1 or %2 could itself be taken for a place to
        // fill.
        RunSql(query,
               QStringLiteral("select 账套名称,数据库 from %1.a_ztmc where 账套名称=%2 or "
                              "数据库=%2 order by ID")
                   .arg(kRegisterDatabase, quoted(name)),
               true);
    } catch (const db::DbError &error) {
        // Only a missing database or table means that there is no register; other errors go on to
        // the handler in run.
        if (error.code() != kUnknownDatabase && error.code() != kNoSuchTable)
            throw;
        err << QStringLiteral("服务器上没有账套登记库 %1：这台服务器上还没有建立过本系统的账套。\n")
                   .arg(kRegisterDatabase);
        return std::nullopt;
    }
    if (query.isEmpty()) {
        err << QStringLiteral("找不到账套“%1”：请用登录窗口列出的账套名称。\n").arg(name);
        return std::nullopt;
    }
    QStringList databases;
    // Counts different databases and not rows: two entries with the same database are one set,
    // while one name with two databases is ambiguous and is refused.
    for (query.first(); !query.eof(); query.next())
        databases << query.field(1).asString().trimmed();
    databases.removeDuplicates();
    if (databases.size() > 1) {
        err << QStringLiteral("账套名称“%1”登记了不止一次（数据库 %2），请改用数据库名。\n")
                   .arg(name, databases.join(QStringLiteral("、")));
        return std::nullopt;
    }
    // The loop above left the query behind its last row, so it must go back before the name can be
    // read.
    query.first();
    return AccountSet{query.field(0).asString().trimmed(), databases.first()};
}

// The operator of the account set who makes the change, asked for and checked as the
// login checks: a picked name, a password that is not empty, either stored form.
std::optional<QString> checkedOperator(db::Query &query, const Ask &ask, QTextStream &err)
{
    // The end of the input counts as an empty answer, and without a name the password is not asked
    // for at all.
    const QString name = ask(QStringLiteral("操作员："), false).value_or(QString()).trimmed();
    const QString typed = name.isEmpty()
        ? QString()
        : ask(QStringLiteral("密码："), true).value_or(QString()).trimmed();
    if (name.isEmpty() || typed.isEmpty()) {
        err << QStringLiteral("修改开户费用要输入本账套操作员的用户名和密码，开户费用没有改变。\n");
        return std::nullopt;
    }
    // The login takes only a name of its list, spelt as listed: the server's comparison
    // ignores case, so the name is compared again here.
    RunSql(query,
           QStringLiteral("select 用户名,密码 from B_操作用户 where 用户名=") + quoted(name), true);
    // The server may return a name that differs in case, such as admin for ADMIN. Only a row spelt
    // exactly as typed, with a fitting password, is accepted.
    for (query.first(); !query.eof(); query.next()) {
        if (query.field(0).asString() == name && CheckPassword(typed, query.field(1).asString()))
            return name;
    }
    err << QStringLiteral("操作员或密码不正确，开户费用没有改变。\n");
    return std::nullopt;
}

QString feeText(db::Query &query)
{
    RunSql(query, QStringLiteral("select 开户费用 from T_开户费用"), true);
    // No row is told apart from a fee of 0, and several rows are reported with their number,
    // because only the first one counts.
    if (query.isEmpty())
        return QStringLiteral("未设置");
    if (query.recordCount() > 1)
        return QStringLiteral("%1 元（表中有%2行，新装取第一行）")
            .arg(query.field(0).asString())
            .arg(query.recordCount());
    return query.field(0).asString() + QStringLiteral(" 元");
}

} // namespace

std::optional<QString> amountProblem(const QString &text)
{
    static const QRegularExpression amount(QStringLiteral("^[0-9]{1,16}(\\.[0-9]{1,2})?$"));
    const QString value = text.trimmed();
    // A negative number gets its own message, so -5 is told that it is below 0. A minus sign
    // before something that is no number falls through to the pattern.
    if (value.startsWith(u'-') && db::Decimal::parse(value))
        return QStringLiteral("开户费用不能小于0！");
    // Up to two decimals pass here on purpose: 100.5 then reaches the cents check and gets the
    // more exact message, and 80.00 is accepted. 1e3 and a number of 17 digits stop at this
    // pattern.
    if (!amount.match(value).hasMatch())
        return QStringLiteral("开户费用必须是整元金额，最多16位数字，例如 100！");
    return billing::centsProblem(QStringLiteral("开户费用"), value);
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err, const Ask &ask)
{
    if (arguments.size() < 1 || arguments.size() > 2 || arguments[0].trimmed().isEmpty()) {
        err << kUsage;
        return 2;
    }
    // A second argument always means a change, even an empty one, which the amount check then
    // refuses.
    const bool change = arguments.size() == 2;
    const QString fee = change ? arguments[1].trimmed() : QString();
    // Judged before any file or server is touched, so a wrong amount never leads to a login or a
    // question.
    if (change) {
        if (const auto problem = amountProblem(fee)) {
            err << *problem << u'\n';
            return 1;
        }
    }
    const std::optional<ServerSettings> settings = readSettings(err);
    if (!settings)
        return 1;
    try {
        db::MariaDbConnection connection;
        db::Query query(&connection);
        // No database is named yet, as the register query names its own. A missing register is
        // thus reported by findAccountSet and not as a failed connection.
        if (!connectTo(connection, *settings, QString(), QString(), err))
            return 1;
        const std::optional<AccountSet> set = findAccountSet(query, arguments[0].trimmed(), err);
        // Connects the same object again, so that the table names without a database in the later
        // statements mean those of this set.
        if (!set || !connectTo(connection, *settings, set->database, set->name, err))
            return 1;
        if (change) {
            // Brings out text still held in the streams before the prompt, which may be written
            // through a stream of its own.
            out.flush();
            err.flush();
            const std::optional<QString> author = checkedOperator(query, ask, err);
            if (!author)
                return 1;
            // One row only: the installations propose the first row they read.
            LogAndExec(*author, query,
                       QStringLiteral("delete from T_开户费用;\ninsert into T_开户费用(开户费用) "
                                      "values(%1)")
                           .arg(quoted(db::Decimal::parse(fee)->toString(2))));
        }
        // The fee shown is read from the table after the change, so it is what was stored and not
        // what was typed.
        out << QStringLiteral("账套“%1”（%2）的开户费用：").arg(set->name, set->database)
            << feeText(query) << u'\n';
        return 0;
    } catch (const db::DbError &error) {
        err << serverErrorMessage(error) << u'\n';
    } catch (const TextRefused &error) {
        err << error.message() << u'\n';
    }
    return 1;
}

} // namespace openingfee
