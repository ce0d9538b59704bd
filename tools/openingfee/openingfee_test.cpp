// The opening-fee command against the test server, through the program folder's
// server settings as an administrator runs it.
#include "tools/openingfee/openingfee.h"

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace testsupport;

namespace {

class OpeningFeeTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_folder.writeServerSettings();
    m_admin = connect();
    exec(*m_admin,
         QStringLiteral(
             "insert into zls_ts_0.a_ztmc(账套名称,数据库) values(%1,%2)")
             .arg(quoted(m_name), quoted(m_database.name())));
  }
  void TearDown() override {
    exec(*m_admin,
         QStringLiteral("delete from zls_ts_0.a_ztmc where 账套名称=%1")
             .arg(quoted(m_name)));
  }

  int run(const QStringList &arguments) {
    m_out.clear();
    m_err.clear();
    QTextStream out(&m_out);
    QTextStream err(&m_err);
    return openingfee::run(arguments, out, err);
  }
  QStringList fees() {
    return rows(m_database.checker(),
                QStringLiteral("select 开户费用 from T_开户费用"));
  }

  ProgramFolder m_folder;
  TestDatabase m_database;
  std::unique_ptr<db::MariaDbConnection> m_admin;
  const QString m_name = QStringLiteral("开户费用测试%1").arg(getpid());
  QString m_out;
  QString m_err;
};

TEST_F(OpeningFeeTest, ShowsAndSetsTheFeeOfTheNamedAccountSet) {
  EXPECT_EQ(run({m_name}), 0) << m_err.toStdString();
  EXPECT_EQ(m_out, QStringLiteral("账套“%1”（%2）的开户费用：0 元\n")
                       .arg(m_name, m_database.name()));

  // Rows typed in by hand before are replaced by the one fee the installations
  // read.
  exec(m_database.checker(),
       QStringLiteral("insert into T_开户费用 values (5)"));
  EXPECT_EQ(run({m_name, QStringLiteral(" 150 ")}), 0) << m_err.toStdString();
  EXPECT_EQ(fees(), QStringList{QStringLiteral("150")});
  EXPECT_TRUE(m_out.endsWith(QStringLiteral("的开户费用：150 元\n")));
  EXPECT_EQ(run({m_database.name(), QStringLiteral("80.00")}), 0)
      << "found by its database";
  EXPECT_EQ(fees(), QStringList{QStringLiteral("80")});
  EXPECT_EQ(
      scalar(m_database.checker(),
             QStringLiteral(
                 "select count(*) from C_操作日志 where 用户名='openingfee'")),
      QStringLiteral("2"))
      << "each change is in the operation log";
}

TEST_F(OpeningFeeTest,
       RefusesWhatTheInstallationsCouldNotTakeAndChangesNothing) {
  exec(m_database.checker(),
       QStringLiteral("update T_开户费用 set 开户费用=100"));
  const struct {
    const char *label;
    QStringList arguments;
    int code;
    QString message;
  } cases[] = {
      {"no arguments", {}, 2, QString()},
      {"cents",
       {m_name, QStringLiteral("100.5")},
       1,
       QStringLiteral("开户费用必须是整元金额（不能有角分）！\n")},
      {"negative",
       {m_name, QStringLiteral("-5")},
       1,
       QStringLiteral("开户费用不能小于0！\n")},
      {"not a number",
       {m_name, QStringLiteral("1e3")},
       1,
       QStringLiteral("开户费用必须是整元金额，最多16位数字，例如 100！\n")},
      {"wider than the column",
       {m_name, QStringLiteral("12345678901234567")},
       1,
       QStringLiteral("开户费用必须是整元金额，最多16位数字，例如 100！\n")},
      {"a quote in the name",
       {QStringLiteral("x' or '1'='1"), QStringLiteral("7")},
       1,
       QStringLiteral(
           "找不到账套“x' or '1'='1”：请用登录窗口列出的账套名称。\n")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(run(c.arguments), c.code);
    if (!c.message.isEmpty()) {
      EXPECT_EQ(m_err, c.message);
    }
    EXPECT_FALSE(m_err.isEmpty());
    EXPECT_EQ(fees(), QStringList{QStringLiteral("100")});
  }

  // A name registered twice is not guessed at.
  exec(*m_admin,
       QStringLiteral(
           "insert into zls_ts_0.a_ztmc(账套名称,数据库) values(%1,'zls_ts_x')")
           .arg(quoted(m_name)));
  EXPECT_EQ(run({m_name, QStringLiteral("7")}), 1);
  EXPECT_TRUE(m_err.contains(QStringLiteral("登记了不止一次")))
      << m_err.toStdString();
  EXPECT_EQ(fees(), QStringList{QStringLiteral("100")});
}

TEST_F(OpeningFeeTest, WithoutServerSettingsItSaysWhereToSaveThem) {
  QFile::remove(m_folder.settingsPath(QStringLiteral("dlinfo.dt")));
  EXPECT_EQ(run({m_name, QStringLiteral("7")}), 1);
  EXPECT_TRUE(m_err.contains(QStringLiteral("服务器设置")))
      << m_err.toStdString();
  EXPECT_EQ(fees(), QStringList{QStringLiteral("0")});
}

} // namespace
