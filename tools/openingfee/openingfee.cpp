#include "tools/openingfee/openingfee.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"

#include "platform/db/dberror.h"
#include "platform/db/decimal.h"
#include "platform/db/mariadbconnection.h"
#include "platform/os/programfolder.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace openingfee {

namespace {

const QString kRegister = QStringLiteral("zls_ts_0.a_ztmc");
// The operation log's name for what this command changes.
const QString kLogName = QStringLiteral("openingfee");
const QString kUsage = QStringLiteral(
    "用法：openingfee <账套名称或数据库名>          显示该账套的开户费用\n"
    "      openingfee <账套名称或数据库名> <金额>   设置开户费用（整元，例如 "
    "100）\n");

struct AccountSet {
  QString name;
  QString database;
};

// The one account set that name names in the register, by its name or its
// database; a name registered more than once must be given by its database.
std::optional<AccountSet> findAccountSet(db::Query &query, const QString &name,
                                         QTextStream &err) {
  RunSql(query,
         QStringLiteral("select 账套名称,数据库 from %1 where 账套名称=%2 or "
                        "数据库=%2 order by ID")
             .arg(kRegister, quoted(name)),
         true);
  if (query.isEmpty()) {
    err << QStringLiteral("找不到账套“%1”：请用登录窗口列出的账套名称。\n")
               .arg(name);
    return std::nullopt;
  }
  QStringList databases;
  for (query.first(); !query.eof(); query.next())
    databases << query.field(1).asString().trimmed();
  databases.removeDuplicates();
  if (databases.size() > 1) {
    err << QStringLiteral(
               "账套名称“%1”登记了不止一次（数据库 %2），请改用数据库名。\n")
               .arg(name, databases.join(QStringLiteral("、")));
    return std::nullopt;
  }
  query.first();
  return AccountSet{query.field(0).asString().trimmed(), databases.first()};
}

QString feeText(db::Query &query) {
  RunSql(query, QStringLiteral("select 开户费用 from T_开户费用"), true);
  if (query.isEmpty())
    return QStringLiteral("未设置");
  if (query.recordCount() > 1)
    return QStringLiteral("%1 元（表中有%2行，新装取第一行）")
        .arg(query.field(0).asString())
        .arg(query.recordCount());
  return query.field(0).asString() + QStringLiteral(" 元");
}

bool connectTo(db::Connection &connection, const QString &database,
               QTextStream &err) {
  if (ConnectDatabase(&connection, database))
    return true;
  const QString error = QString::fromUtf8(connection.lastError());
  err << QStringLiteral("连接不上数据库服务器（数据库 "
                        "%1）：%2\n请先在登录窗口的“服务器设置”中"
                        "保存正确的设置（%3）。\n")
             .arg(database,
                  error.isEmpty() ? QStringLiteral("读不出服务器设置") : error,
                  os::settingsPath(QStringLiteral("dlinfo.dt")));
  return false;
}

} // namespace

std::optional<QString> amountProblem(const QString &text) {
  static const QRegularExpression amount(
      QStringLiteral("^[0-9]{1,16}(\\.[0-9]{1,2})?$"));
  const QString value = text.trimmed();
  if (value.startsWith(u'-') && db::Decimal::parse(value))
    return QStringLiteral("开户费用不能小于0！");
  if (!amount.match(value).hasMatch())
    return QStringLiteral("开户费用必须是整元金额，最多16位数字，例如 100！");
  return billing::centsProblem(QStringLiteral("开户费用"), value);
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err) {
  if (arguments.size() < 1 || arguments.size() > 2 ||
      arguments[0].trimmed().isEmpty()) {
    err << kUsage;
    return 2;
  }
  const QString fee =
      arguments.size() == 2 ? arguments[1].trimmed() : QString();
  if (arguments.size() == 2) {
    if (const auto problem = amountProblem(fee)) {
      err << *problem << u'\n';
      return 1;
    }
  }
  if (!QFileInfo::exists(os::settingsPath(QStringLiteral("dlinfo.dt")))) {
    err << QStringLiteral(
               "程序目录中没有服务器设置 %1：请先启动 waterhub，在登录窗口的"
               "“服务器设置”中保存设置。\n")
               .arg(os::settingsPath(QStringLiteral("dlinfo.dt")));
    return 1;
  }
  try {
    db::MariaDbConnection connection;
    db::Query query(&connection);
    if (!connectTo(connection, QString(), err))
      return 1;
    const std::optional<AccountSet> set =
        findAccountSet(query, arguments[0].trimmed(), err);
    if (!set || !connectTo(connection, set->database, err))
      return 1;
    const QString which =
        QStringLiteral("账套“%1”（%2）").arg(set->name, set->database);
    if (arguments.size() == 2) {
      // One row only: the installations propose the first row they read.
      LogAndExec(
          kLogName, query,
          QStringLiteral(
              "delete from T_开户费用;\ninsert into T_开户费用(开户费用) "
              "values(%1)")
              .arg(quoted(db::Decimal::parse(fee)->toString(2))));
    }
    out << which << QStringLiteral("的开户费用：") << feeText(query) << u'\n';
    return 0;
  } catch (const db::DbError &error) {
    err << QStringLiteral("数据库拒绝了操作，开户费用没有改变：")
        << error.message() << u'\n';
  } catch (const TextRefused &error) {
    err << error.message() << u'\n';
  }
  return 1;
}

} // namespace openingfee
