// 修改密码 through its real widgets on a fresh account set.
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kChanged = QStringLiteral("密码修改成功！请记住你的新密码");
const QString kWrongOld =
    QStringLiteral("你输入的旧密码不正确！请输入正确的旧密码再执行修改密码功能！");

// Each test opens the page for an operator of its choice, and the helpers look at the table
// directly to see what a save stored.
class PasschangeTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp() keeps the test body from running without a loaded module.
    void SetUp() override { ASSERT_TRUE(m_host.load(QStringLiteral("xtsz/passchange.so"))); }
    void open(const QString &operatorName)
    {
        m_page = m_host.open(&m_database.connection(), operatorName);
        ASSERT_NE(widget<QWidget>(m_page, QStringLiteral("passchangefrm")), nullptr);
    }
    QLineEdit *edit(const char *name)
    {
        return widget<QLineEdit>(m_page, QString::fromLatin1(name));
    }
    // Each added operator gets place 2. Sharing it does no harm here, since the tests look
    // operators up by name.
    void addOperator(const QString &name, const QString &storedPassword)
    {
        exec(m_database.checker(), QStringLiteral("insert into B_操作用户(序号,用户名,密码) values(2,%1,%2)")
                                       .arg(quoted(name), quoted(storedPassword)));
    }
    QString password(const QString &name)
    {
        return scalar(m_database.checker(),
                      QStringLiteral("select 密码 from B_操作用户 where 用户名=") + quoted(name));
    }

    // Members are destroyed in reverse order, so the host goes before the database whose
    // connection the page was given. Keep m_database declared above m_host.
    ProgramFolder m_folder;
    DialogResponder m_dialogs;
    TestDatabase m_database;
    ModuleHost m_host;
    // QPointer turns null when the page is deleted, which is how a test sees that the form has
    // closed.
    QPointer<QWidget> m_page;
};

TEST_F(PasschangeTest, ShowsTheOperatorReadOnly)
{
    open(QStringLiteral("admin"));
    EXPECT_EQ(m_host.describe(), QStringLiteral("修改密码"));
    EXPECT_EQ(edit("et_user")->text(), QStringLiteral("admin"));
    EXPECT_TRUE(edit("et_user")->isReadOnly());
    for (const char *box : {"et_oldpswd", "et_newpswd"}) {
        EXPECT_EQ(edit(box)->echoMode(), QLineEdit::Password) << box;
        EXPECT_EQ(edit(box)->maxLength(), 20) << box;
    }
}

TEST_F(PasschangeTest, ChangesOnlyWithTheRightOldPassword)
{
    // The scrambled form of "Old1" serves two cases: typing "Old1" must be accepted, "old1"
    // refused.
    const QString scrambled = QString::fromLatin1(*ScrambleText(QStringLiteral("Old1")));
    struct Case
    {
        const char *label;
        QString name, stored, typedOld, typedNew;
        QString message;
        bool changed;
    };
    // Each case has an operator of its own, so a password changed in one cannot influence the
    // next. The accepted cases all end with the password "next", which the loop relies on.
    const Case cases[] = {
        {"a wrong old password", QStringLiteral("wang"), HashPassword(QStringLiteral("right")),
         QStringLiteral("wrong"), QStringLiteral("next"), kWrongOld, false},
        {"an empty new password is refused", QStringLiteral("zhao"),
         HashPassword(QStringLiteral("right")), QStringLiteral("right"), QStringLiteral("   "),
         QStringLiteral("新密码不能为空！请输入新密码。"), false},
        {"blanks around both passwords are ignored", QStringLiteral("li"),
         HashPassword(QStringLiteral("right")), QStringLiteral(" right "),
         QStringLiteral(" next "), kChanged, true},
        {"a scrambled password of an older account set", QStringLiteral("zhou"), scrambled,
         QStringLiteral("Old1"), QStringLiteral("next"), kChanged, true},
        {"the scrambled form checks case", QStringLiteral("sun"), scrambled,
         QStringLiteral("old1"), QStringLiteral("next"), kWrongOld, false},
        {"a name with a quote", QStringLiteral("O'Neil"), HashPassword(QStringLiteral("right")),
         QStringLiteral("right"), QStringLiteral("next"), kChanged, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        addOperator(c.name, c.stored);
        open(c.name);
        m_dialogs.clear();
        edit("et_oldpswd")->setText(c.typedOld);
        edit("et_newpswd")->setText(c.typedNew);
        widget<QPushButton>(m_page, QStringLiteral("bt_xg"))->click();
        // Events still pending after the click are handled first, so that a closed page is gone
        // before m_page is tested.
        processEvents();
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.message});
        const QString stored = password(c.name);
        if (c.changed) {
            EXPECT_TRUE(isPasswordHash(stored));
            EXPECT_TRUE(CheckPassword(QStringLiteral("next"), stored));
            EXPECT_FALSE(CheckPassword(c.typedOld, stored));
            EXPECT_TRUE(m_page.isNull()) << "the form closes with its tab";
        } else {
            // A refusal must leave the stored text identical, not merely a password that still
            // matches.
            EXPECT_EQ(stored, c.stored);
            ASSERT_FALSE(m_page.isNull()) << "the form stays for another try";
            // Both boxes are emptied only after a wrong old password; for an empty new one the
            // test asks nothing about the boxes.
            if (c.message == kWrongOld) {
                EXPECT_TRUE(edit("et_oldpswd")->text().isEmpty());
                EXPECT_TRUE(edit("et_newpswd")->text().isEmpty());
            }
        }
    }
    // Checked after all cases, so neither a refusal nor a change may have written to the operation
    // log.
    EXPECT_TRUE(rows(m_database.checker(), QStringLiteral("select * from C_操作日志")).isEmpty());
}

} // namespace
