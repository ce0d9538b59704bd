#include "runtime/servererrors.h"

#include "runtime/guardedbatch.h"

#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QRegularExpression>
#include <QThread>

namespace {

// Server errors (mysqld_error.h) and connector errors (errmsg.h) by number.
enum : unsigned int {
    kAccessDenied = 1044,
    kLoginRefused = 1045,
    kColumnCannotBeNull = 1048,
    kServerShutdown = 1053,
    kDuplicateEntry = 1062,
    kTableAccessDenied = 1142,
    kNoSuchTable = 1146,
    kLockWait = 1205,
    kDeadlock = 1213,
    kNotPermitted = 1227,
    kOutOfRangeColumn = 1264,
    kDataTruncated = 1265,
    kTruncatedValue = 1292,
    kDivisionByZero = 1365,
    kIncorrectValue = 1366,
    kDataTooLong = 1406,
    kSignal = 1644,
    kValueOutOfRange = 1690,
    kConnectionKilled = 1927,
    kStatementLimit = 1969,
    kCannotConnect = 2002,
    kCannotReachHost = 2003,
    kUnknownHost = 2005,
    kServerGone = 2006,
    kServerLost = 2013,
    kServerLostExtended = 2055,
    kNetRead = 5013,
    kNetWrite = 5014,
};

const QString kNothingSaved = QStringLiteral("本次操作没有保存任何内容");

// The last part of a quoted name in a server text, without its quotes and database:
// "`db`.`t`.`抄表水费`" and "'db.CB_x_c'" give 抄表水费 and CB_x_c.
QString lastNamePart(QString quotedName)
{
    quotedName.remove(u'`').remove(u'\'').remove(u'"');
    return quotedName.section(u'.', -1).trimmed();
}

// The name the server quoted after marker ("for column ", "Table ", "Column "), or
// empty when the text has none.
QString namedIn(const QString &text, const QString &marker)
{
    static const QRegularExpression name(QStringLiteral(R"(^((?:[`'][^`']*[`']\.?)+))"));
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return {};
    const auto match = name.match(text.mid(at + marker.size()));
    return match.hasMatch() ? lastNamePart(match.captured(1)) : QString();
}

QString columnOf(const QString &text)
{
    return namedIn(text, QStringLiteral("for column "));
}

// "“name”" when the server named it, else fallback.
QString shown(const QString &name, const QString &fallback)
{
    return name.isEmpty() ? fallback : QStringLiteral("“%1”").arg(name);
}

} // namespace

bool isConnectionLost(const db::DbError &error)
{
    switch (error.code()) {
    case kServerShutdown:
    case kConnectionKilled:
    case kCannotConnect:
    case kCannotReachHost:
    case kUnknownHost:
    case kServerGone:
    case kServerLost:
    case kServerLostExtended:
    case kNetRead:
    case kNetWrite:
        return true;
    default:
        return false;
    }
}

QString serverErrorMessage(const db::DbError &error)
{
    const QString text = error.message();
    // The commit may have been kept: "nothing saved" could be false, and an action
    // repeated on it would be made twice.
    if (error.commitInDoubt())
        return QStringLiteral("与数据库服务器的连接在保存时中断（服务器停止响应或网络中断），"
                              "无法确认本次操作是否已经保存。请在连接恢复后重新查询核实，"
                              "确实没有保存时再重新操作，不要直接重复！");
    if (isConnectionLost(error))
        return QStringLiteral("与数据库服务器的连接已经断开（服务器停止或网络中断），%1。"
                              "请检查网络和服务器，恢复后再试一次，系统会自动重新连接！")
            .arg(kNothingSaved);
    switch (error.code()) {
    case 0:
    case kSignal:
        return text;
    case kLockWait:
    case kDeadlock:
        return guard::lockConflictMessage();
    case kStatementLimit:
        return QStringLiteral("服务器没有在限定的时间内完成本次操作（可能其他工作站正在处理同一数据），"
                              "%1，请稍后重试！")
            .arg(kNothingSaved);
    case kOutOfRangeColumn:
    case kValueOutOfRange:
        return QStringLiteral("数值超出了%1允许的范围（输入的数字太大或为负数），%2，"
                              "请检查输入后重试！")
            .arg(shown(columnOf(text), QStringLiteral("数据")), kNothingSaved);
    case kDataTooLong:
        return QStringLiteral("输入的内容超过了%1允许的长度，%2，请缩短后重试！")
            .arg(shown(columnOf(text), QStringLiteral("数据")), kNothingSaved);
    case kIncorrectValue:
    case kTruncatedValue:
    case kDataTruncated:
        return QStringLiteral("输入的内容不符合%1的格式（数字、日期），%2，请改正后重试！")
            .arg(shown(columnOf(text), QStringLiteral("数据")), kNothingSaved);
    case kColumnCannotBeNull:
        return QStringLiteral("%1不能为空，%2，请补全后重试！")
            .arg(shown(namedIn(text, QStringLiteral("Column ")), QStringLiteral("必填的数据")),
                 kNothingSaved);
    case kDuplicateEntry:
        return QStringLiteral("要保存的数据与已有的记录重复，%1，请检查后重试！").arg(kNothingSaved);
    case kNoSuchTable:
        return QStringLiteral("数据表%1不存在（可能已被其他工作站删除），%2。"
                              "请刷新后重新选择；仍然不行请联系系统管理员！")
            .arg(shown(namedIn(text, QStringLiteral("Table ")), QString()), kNothingSaved);
    case kDivisionByZero:
        return QStringLiteral("计算中出现了除以零，%1，请检查相关数据后重试！").arg(kNothingSaved);
    case kAccessDenied:
    case kLoginRefused:
    case kTableAccessDenied:
    case kNotPermitted:
        return QStringLiteral("数据库服务器拒绝了本次操作（没有权限），%1，请联系系统管理员！")
            .arg(kNothingSaved);
    default:
        return QStringLiteral("数据库操作失败，%1，请稍后重试或联系系统管理员。\n服务器信息：%2")
            .arg(kNothingSaved, text);
    }
}

QString serverErrorMessage(const db::DbError &error, bool savedBefore)
{
    if (savedBefore && error.madeNoChange() && isConnectionLost(error))
        return QStringLiteral("本次操作已经保存。随后与数据库服务器的连接中断（服务器停止响应或网络中断），"
                              "屏幕上的内容没有刷新，请在连接恢复后重新查询，不要重复操作！");
    return serverErrorMessage(error);
}

namespace {

// The application's property naming the watcher, and the watcher's property holding
// the last report.
constexpr char kWatcherProperty[] = "waterServerState";
constexpr char kAnsweredProperty[] = "answered";

// Told of a change through the property change event, which every copy of the runtime
// raises by setting the property: no copy depends on another's classes.
class ServerStateWatcher : public QObject
{
public:
    ServerStateWatcher(QObject *owner, std::function<void(bool)> changed)
        : QObject(owner), m_changed(std::move(changed))
    {
        qApp->setProperty(kWatcherProperty, QVariant::fromValue<QObject *>(this));
    }
    ~ServerStateWatcher() override
    {
        if (qApp->property(kWatcherProperty).value<QObject *>() == this)
            qApp->setProperty(kWatcherProperty, QVariant());
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::DynamicPropertyChange
            && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName()
                == kAnsweredProperty)
            m_changed(property(kAnsweredProperty).toBool());
        return QObject::event(event);
    }

private:
    std::function<void(bool)> m_changed;
};

} // namespace

void reportServerAnswered(bool answered)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // A batch sent from a worker thread (long work) is reported on the window's thread.
    if (QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [answered] { reportServerAnswered(answered); }, Qt::QueuedConnection);
        return;
    }
    QObject *watcher = app->property(kWatcherProperty).value<QObject *>();
    if (!watcher)
        return;
    const QVariant last = watcher->property(kAnsweredProperty);
    if (!last.isValid() || last.toBool() != answered)
        watcher->setProperty(kAnsweredProperty, answered);
}

void reportServerAnswered(const db::DbError &error)
{
    reportServerAnswered(!isConnectionLost(error));
}

void followServerState(QObject *owner, const std::function<void(bool)> &changed)
{
    new ServerStateWatcher(owner, changed);
}
