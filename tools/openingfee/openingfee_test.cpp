// The opening-fee command against the test server, through the program folder's
// server settings as an administrator runs it.
#include "tools/openingfee/openingfee.h"

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"

#include "platform/text/gbk.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include <unistd.h>

using namespace testsupport;

namespace {

const QString kAdmin = QStringLiteral("admin");
const QString kAdminPass = QString::fromLatin1(kAdminPassword);

// Gives each test its own database and enters it in the register under a name of its own, so the
// command finds it the way it finds a real account set. Results are read through the database's
// checker and not from the command's output alone.
class OpeningFeeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.writeServerSettings();
        m_admin = connect();
        exec(*m_admin, QStringLiteral("insert into zls_ts_0.a_ztmc(账套名称,数据库) values(%1,%2)")
                           .arg(quoted(m_name), quoted(m_database.name())));
    }
    // The register is not part of the test's own database, so its row must be removed by hand.
    // Deleting by name also takes the second row that one test adds under the same name.
    void TearDown() override
    {
        exec(*m_admin, QStringLiteral("delete from zls_ts_0.a_ztmc where 账套名称=%1")
                           .arg(quoted(m_name)));
    }

    // Runs the command; the operator's answers are taken in order, then nothing more.
    int run(const QStringList &arguments, const QStringList &answers = {})
    {
        // Tests run the command several times; clearing keeps messages and prompts of an earlier
        // run out of the next comparison.
        m_out.clear();
        m_err.clear();
        m_asked.clear();
        std::deque<QString> left(answers.cbegin(), answers.cend());
        QTextStream out(&m_out);
        QTextStream err(&m_err);
        return openingfee::run(arguments, out, err,
                               [&](const QString &prompt, bool secret) -> std::optional<QString> {
                                   // Marks the prompts asked for as secret, so a test can tell
                                   // that the password, and not the name, is hidden while typed.
                                   m_asked << prompt + (secret ? QStringLiteral("(hidden)")
                                                               : QString());
                                   // Running out of answers looks to the command like the end of
                                   // the terminal's input.
                                   if (left.empty())
                                       return std::nullopt;
                                   const QString answer = left.front();
                                   left.pop_front();
                                   return answer;
                               });
    }
    // Returns all rows and not just the first, so comparing with a one-element list also proves
    // that a single fee is left.
    QStringList fees()
    {
        return rows(m_database.checker(), QStringLiteral("select 开户费用 from T_开户费用"));
    }
    // Finds the log entries by the statement text they carry in 备注 and lists their operators in
    // the order of the changes.
    QStringList changeAuthors()
    {
        return rows(m_database.checker(),
                    QStringLiteral("select 用户名 from C_操作日志 where 备注 like "
                                   "'delete from T_开户费用%' order by ID"));
    }

    ProgramFolder m_folder;
    TestDatabase m_database;
    std::unique_ptr<db::MariaDbConnection> m_admin;
    // The process number keeps runs at the same time from touching each other's register rows.
    const QString m_name = QStringLiteral("开户费用测试%1").arg(getpid());
    QString m_out;
    QString m_err;
    QStringList m_asked;
};

TEST_F(OpeningFeeTest, ShowsTheFeeAndSetsItForAnOperatorOfTheSet)
{
    // A new test database already holds one fee row of 0, which the refusal tests also count on.
    EXPECT_EQ(run({m_name}), 0) << m_err.toStdString();
    EXPECT_EQ(m_out, QStringLiteral("账套“%1”（%2）的开户费用：0 元\n").arg(m_name, m_database.name()));
    EXPECT_TRUE(m_asked.isEmpty()) << "showing asks for nobody";

    // Rows typed in by hand before are replaced by the one fee the installations read.
    exec(m_database.checker(), QStringLiteral("insert into T_开户费用 values (5)"));
    // The amount and the password both come with spaces around them, which the command must trim
    // before it judges them.
    EXPECT_EQ(run({m_name, QStringLiteral(" 150 ")}, {kAdmin, u' ' + kAdminPass + u' '}), 0)
        << m_err.toStdString();
    EXPECT_EQ(m_asked, (QStringList{QStringLiteral("操作员："), QStringLiteral("密码：(hidden)")}));
    EXPECT_EQ(fees(), QStringList{QStringLiteral("150")});
    EXPECT_TRUE(m_out.endsWith(QStringLiteral("的开户费用：150 元\n")));

    // An operator of an older account set, whose password is stored scrambled.
    const QString clerk = QStringLiteral("老会计");
    // The scrambled password is turned from GBK bytes into text so that it can stand in the
    // statement.
    exec(m_database.checker(),
         QStringLiteral("insert into B_操作用户(序号, 用户名, 密码) values(9, %1, %2)")
             .arg(quoted(clerk),
                  quoted(text::fromGbkLossy(*ScrambleText(QStringLiteral("old口令"))))));
    // 80.00 has two decimals but no cents, so it is accepted, and the column gives it back as 80.
    EXPECT_EQ(run({m_database.name(), QStringLiteral("80.00")}, {clerk, QStringLiteral("old口令")}),
              0)
        << "found by its database";
    EXPECT_EQ(fees(), QStringList{QStringLiteral("80")});
    EXPECT_EQ(changeAuthors(), (QStringList{kAdmin, clerk})) << "each change logged by its author";
}

TEST_F(OpeningFeeTest, RefusesAChangeWithoutAnOperatorOfTheSet)
{
    const QString clerk = QStringLiteral("张三");
    // This operator has a valid password of his own. Two of the cases below cross the two
    // operators' passwords, so each half is right by itself and only the pair is wrong.
    exec(m_database.checker(),
         QStringLiteral("insert into B_操作用户(序号, 用户名, 密码) values(9, %1, %2)")
             .arg(quoted(clerk), quoted(HashPassword(QStringLiteral("135790")))));
    const QString wrong = QStringLiteral("操作员或密码不正确，开户费用没有改变。\n");
    const QString missing =
        QStringLiteral("修改开户费用要输入本账套操作员的用户名和密码，开户费用没有改变。\n");
    // Two messages are told apart: an answer left empty gets the missing one, and a full pair that
    // does not fit gets the wrong one, which does not say whether the name or the password failed.
    const struct
    {
        const char *label;
        QStringList answers;
        QString message;
    } cases[] = {
        {"a wrong password", {kAdmin, QStringLiteral("135790")}, wrong},
        {"another operator's password", {clerk, kAdminPass}, wrong},
        {"an operator of no set", {QStringLiteral("root"), kAdminPass}, wrong},
        {"the name in other case", {QStringLiteral("ADMIN"), kAdminPass}, wrong},
        {"an empty password", {kAdmin, QStringLiteral("  ")}, missing},
        {"nothing typed at all", {}, missing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The fee of 7 is valid, so the refusal can only come from the operator check.
        EXPECT_EQ(run({m_name, QStringLiteral("7")}, c.answers), 1);
        EXPECT_EQ(m_err, c.message);
        EXPECT_EQ(fees(), QStringList{QStringLiteral("0")});
    }
    // Looked at once after all the cases: a single logged change in any of them would show here.
    EXPECT_TRUE(changeAuthors().isEmpty());
}

TEST_F(OpeningFeeTest, RefusesWhatTheInstallationsCouldNotTakeAndChangesNothing)
{
    // A fee other than the initial 0 makes it visible if a refused change had emptied or reset the
    // table.
    exec(m_database.checker(), QStringLiteral("update T_开户费用 set 开户费用=100"));
    // The cases stop at different depths: a wrong argument count or amount before the settings are
    // read, the unknown name only after the register has been searched. An empty message means
    // that the text is not compared, only that there is one.
    const struct
    {
        const char *label;
        QStringList arguments;
        int code;
        QString message;
    } cases[] = {
        {"no arguments", {}, 2, QString()},
        {"cents", {m_name, QStringLiteral("100.5")}, 1,
         QStringLiteral("开户费用必须是整元金额（不能有角分）！\n")},
        {"negative", {m_name, QStringLiteral("-5")}, 1, QStringLiteral("开户费用不能小于0！\n")},
        {"not a number", {m_name, QStringLiteral("1e3")}, 1,
         QStringLiteral("开户费用必须是整元金额，最多16位数字，例如 100！\n")},
        {"wider than the column", {m_name, QStringLiteral("12345678901234567")}, 1,
         QStringLiteral("开户费用必须是整元金额，最多16位数字，例如 100！\n")},
        {"a quote in the name", {QStringLiteral("x' or '1'='1"), QStringLiteral("7")}, 1,
         QStringLiteral("找不到账套“x' or '1'='1”：请用登录窗口列出的账套名称。\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The right name and password are on offer, so if a case got as far as asking, the
        // operator check would not be what stops it.
        EXPECT_EQ(run(c.arguments, {kAdmin, kAdminPass}), c.code);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(m_err, c.message);
        }
        EXPECT_FALSE(m_err.isEmpty());
        EXPECT_TRUE(m_asked.isEmpty()) << "refused before anybody is asked";
        EXPECT_EQ(fees(), QStringList{QStringLiteral("100")});
    }

    // A name registered twice is not guessed at.
    exec(*m_admin,
         QStringLiteral("insert into zls_ts_0.a_ztmc(账套名称,数据库) values(%1,'zls_ts_x')")
             .arg(quoted(m_name)));
    EXPECT_EQ(run({m_name, QStringLiteral("7")}, {kAdmin, kAdminPass}), 1);
    EXPECT_TRUE(m_err.contains(QStringLiteral("登记了不止一次"))) << m_err.toStdString();
    EXPECT_EQ(fees(), QStringList{QStringLiteral("100")});
}

// Each way of not reaching the books is said in Chinese as it is: the advice about the
// server settings only where they are at fault.
TEST_F(OpeningFeeTest, ConnectionFailuresSayTheirCause)
{
    const QString settings = m_folder.settingsPath(QStringLiteral("dlinfo.dt"));
    const QString advice = QStringLiteral("服务器登录设置");
    const QString gone = QStringLiteral("开户费用测试无库%1").arg(getpid());
    // Registers a set whose database was never created, so the lookup succeeds and the second
    // connection is the one to fail.
    exec(*m_admin, QStringLiteral("insert into zls_ts_0.a_ztmc(账套名称,数据库) values(%1,%2)")
                       .arg(quoted(gone), quoted(QStringLiteral("zls_gone_%1").arg(getpid()))));
    // The cases share one settings file and each leaves its version behind, so their order
    // matters. The last one writes working settings again; without that it would fail at the login
    // and never reach the missing database.
    const struct
    {
        const char *label;
        std::function<void()> prepare;
        QString set;
        QString says;
        bool advised;
    } cases[] = {
        {"no settings file", [&] { QFile::remove(settings); }, m_name,
         QStringLiteral("没有服务器设置文件"), true},
        {"a settings file that cannot be unprotected",
         [&] {
             // The address and the login can be read, which leaves the password line as the reason
             // why the file is refused.
             writeScrambledLines(settings,
                                 {*scrambleLine(QStringLiteral("IP;") + serverHost() + u';'),
                                  *scrambleLine(QStringLiteral("USER;") + serverUser() + u';'),
                                  *scrambleLine(QStringLiteral("PSWD;$SB1$AAAA;"))});
         },
         m_name, QStringLiteral("读不出来"), true},
        {"a server nobody listens at",
         [&] { writeServerSettings(settings, QStringLiteral("127.0.0.1:1"), serverUser(),
                                   serverPassword()); },
         m_name, QStringLiteral("连接不上数据库服务器 127.0.0.1:1"), true},
        {"a login the server refuses",
         [&] { writeServerSettings(settings, serverHost(), serverUser(), QStringLiteral("wrong")); },
         m_name, QStringLiteral("拒绝了服务器设置中的登录用户"), true},
        {"a registered set whose database is gone", [&] { m_folder.writeServerSettings(); }, gone,
         QStringLiteral("在服务器上不存在"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Must run inside the loop, just before its own command, since each preparation overwrites
        // the one before.
        c.prepare();
        EXPECT_EQ(run({c.set, QStringLiteral("7")}, {kAdmin, kAdminPass}), 1);
        EXPECT_TRUE(m_err.contains(c.says)) << m_err.toStdString();
        // Compares both ways: the advice must appear where it is expected and be absent where the
        // settings are right.
        EXPECT_EQ(m_err.contains(advice), c.advised) << m_err.toStdString();
        EXPECT_FALSE(m_err.contains(QRegularExpression(QStringLiteral("Can't|denied|Unknown"))))
            << "no server text in English: " << m_err.toStdString();
    }
    // TearDown removes only the rows under the fixture's own name, so this additional one is
    // deleted here.
    exec(*m_admin, QStringLiteral("delete from zls_ts_0.a_ztmc where 账套名称=%1").arg(quoted(gone)));
    EXPECT_EQ(fees(), QStringList{QStringLiteral("0")});
}

} // namespace
