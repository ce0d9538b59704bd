// The login: who may log in, with what, and the switch between account sets.

#include "waterhub/Main.h"
#include "waterhub/Xtdl.h"
#include "waterhub/accountset/U_creatdb.h"
#include "waterhub/picklist.h"
#include "waterhub/startup.h"
#include "waterhub/tests/hubtest.h"

#include "runtime/U_subsoft.h"
#include "tests/support/testsupport.h"

#include "platform/text/gbk.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace testsupport;

namespace {

const QString kWrongPassword = QStringLiteral("对不起，你输入的密码不正确，请重新输入！");
const QString kAdmin = QStringLiteral("admin");
const QString kAdminPass = QString::fromLatin1(kAdminPassword);
const QString kMinPassword = QStringLiteral("135790");
const QString kOldPassword = QStringLiteral("123456");

// Stores the password column exactly as given: the caller passes a hash, the scrambled form or
// nothing. The names and passwords are filled in by one arg() call, so a percent sign in a name is
// not taken for a placeholder.
void addOperator(db::Connection &connection, int number, const QString &name, const QString &stored)
{
    exec(connection, QStringLiteral("insert into B_操作用户(序号, 用户名, 密码) values(%1, %2, %3)")
                         .arg(number)
                         .arg(quoted(name), quoted(stored)));
}

// The scrambled form in which earlier installations stored operator passwords.
QString scrambledPassword(const QString &password)
{
    return text::fromGbkLossy(*ScrambleText(password));
}

// Replaces the whole text, since keys alone would be added to the name of a picked operator.
// Return then makes the combo box activate a matching item while its list is closed, which
// PickList must not report as a pick.
void typeIntoOperatorBox(Txtdlfrm &login, const QString &name)
{
    login.c_user->setEditText(QString());
    QTest::keyClicks(login.c_user->lineEdit(), name);
    QTest::keyClick(login.c_user->lineEdit(), Qt::Key_Return);
    processEvents();
}

} // namespace

// One database and its register row serve the whole suite, while each test gets a new main window
// and login. Changes a test makes to the database therefore stay for the tests after it.
class LoginTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        database = new TestDatabase;
        // The numbers start at 2 because a new test database already has an operator, admin, whom
        // the tests use without adding. The three added here cover the hashed, the scrambled and
        // the empty stored password.
        addOperator(database->checker(), 2, QStringLiteral("min"), HashPassword(kMinPassword));
        addOperator(database->checker(), 3, QStringLiteral("old"), scrambledPassword(kOldPassword));
        addOperator(database->checker(), 4, QStringLiteral("blank"), QString());
        set = new hubtest::RegisteredSet(database->name());
    }

    static void TearDownTestSuite()
    {
        // The register row goes before the database it names.
        delete set;
        delete database;
    }

    void SetUp() override
    {
        // The settings must be in place before restart() creates the main window, which is
        // expected to be connected as soon as it is constructed.
        folder.writeServerSettings();
        restart();
    }

    // A new main window and login, as at a new start of the program.
    void restart()
    {
        // The login works on the main window and so has to go first. The messages are cleared only
        // after both are gone, so nothing from the previous round counts in the next.
        login.reset();
        mainFrm.reset();
        responder.clear();
        mainFrm = std::make_unique<TMainFrm>();
        ASSERT_EQ(mainFrm->startState(), QStringLiteral("CONNETED"));
        login = std::make_unique<Txtdlfrm>(mainFrm.get());
    }

    // Also demands that no message was shown at all, so a test that was refused before has to
    // clear the responder first.
    void expectLoggedIn(const QString &name)
    {
        EXPECT_EQ(login->result(), QDialog::Accepted);
        EXPECT_EQ(mainFrm->startState(), QStringLiteral("APPRUN"));
        EXPECT_EQ(mainFrm->p_user->text(), name);
        EXPECT_EQ(mainFrm->p_connet->text(), QStringLiteral("连接服务器正常"));
        EXPECT_TRUE(mainFrm->tJclj->isActive());
        EXPECT_TRUE(responder.messages().isEmpty()) << responder.lastMessage().toStdString();
    }

    // Expects exactly one message, the same for a wrong password and for an unknown operator. The
    // main window must look as if nobody had tried, and the password field is emptied, so a
    // further attempt has to fill it again.
    void expectRefused()
    {
        EXPECT_EQ(responder.messageTexts(), QStringList{kWrongPassword});
        EXPECT_NE(login->result(), QDialog::Accepted);
        EXPECT_EQ(mainFrm->startState(), QStringLiteral("CONNETED"));
        EXPECT_EQ(mainFrm->p_user->text(), QString());
        EXPECT_FALSE(mainFrm->tJclj->isActive());
        EXPECT_EQ(login->e_pswd->text(), QString());
    }

    static TestDatabase *database;
    static hubtest::RegisteredSet *set;
    ProgramFolder folder;
    DialogResponder responder;
    std::unique_ptr<TMainFrm> mainFrm;
    // Members are destroyed in reverse order: the login, then the main window, then the responder
    // and the program folder they use.
    std::unique_ptr<Txtdlfrm> login;
};

TestDatabase *LoginTest::database = nullptr;
hubtest::RegisteredSet *LoginTest::set = nullptr;

// The operator is the one picked, unless the typed text, without blanks around it, equals a listed
// name. With admin picked and "min" typed, only min's password works; with admin picked and
// "nobody" typed, the pick stands and admin's password works. With nothing picked, "Admin" matches
// no one, as case counts.
TEST_F(LoginTest, OnlyThePickedOperatorWithItsPasswordLogsIn)
{
    const struct
    {
        const char *name;
        QString picked;     // from the list; empty: none
        QString typedName;  // then typed into the operator box; empty: nothing typed
        QString password;
        QString loggedIn;   // empty: refused
    } cases[] = {
        {"hashed password", kAdmin, {}, kAdminPass, kAdmin},
        {"scrambled password of older sets", QStringLiteral("old"), {}, kOldPassword,
         QStringLiteral("old")},
        {"blanks around the password", kAdmin, {}, QStringLiteral("  ") + kAdminPass + u' ',
         kAdmin},
        {"wrong password", kAdmin, {}, kOldPassword, {}},
        {"empty password", kAdmin, {}, QString(), {}},
        {"blanks only", kAdmin, {}, QStringLiteral("   "), {}},
        {"empty stored password", QStringLiteral("blank"), {}, QStringLiteral(" "), {}},
        // A listed name typed in full is that operator; other text stands for nobody.
        {"listed name typed over the pick, its own password", kAdmin, QStringLiteral("min"),
         kMinPassword, QStringLiteral("min")},
        {"listed name typed over the pick, the pick's password", kAdmin, QStringLiteral("min"),
         kAdminPass, {}},
        {"unlisted name typed over the pick, the pick's password", kAdmin,
         QStringLiteral("nobody"), kAdminPass, kAdmin},
        {"listed name typed, nothing picked", {}, kAdmin, kAdminPass, kAdmin},
        {"listed name typed with blanks, nothing picked", {}, QStringLiteral(" min "),
         kMinPassword, QStringLiteral("min")},
        {"unlisted name typed, nothing picked", {}, QStringLiteral("nobody"), kAdminPass, {}},
        {"listed name typed in other letters' case", {}, QStringLiteral("Admin"), kAdminPass, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A successful login moves the main window to APPRUN, so every case needs a new pair of
        // windows.
        restart();
        // The set comes before the operator, because choosing it fills the operator list.
        hubtest::pickFromList(login->c_sjk, set->name());
        if (!c.picked.isEmpty())
            hubtest::pickFromList(login->c_user, c.picked);
        if (!c.typedName.isEmpty())
            typeIntoOperatorBox(*login, c.typedName);
        login->e_pswd->setText(c.password);
        // Return in the password field must log in just as the button does, which the other tests
        // press.
        QTest::keyClick(login->e_pswd, Qt::Key_Return);

        if (c.loggedIn.isEmpty())
            expectRefused();
        else
            expectLoggedIn(c.loggedIn);
    }
}

// A list closed by a click elsewhere, not through the combo box, picks nothing: a
// part of a name typed afterwards must not count as picked from it.
TEST_F(LoginTest, ListClosedWithoutAPickLetsNoTypedNameIn)
{
    hubtest::pickFromList(login->c_sjk, set->name());
    hubtest::pickFromList(login->c_user, kAdmin);
    login->c_user->showPopup();
    // Closing the window hides the list without hidePopup(), so PickList learns of it only through
    // its event filter. The filter resets the open flag by a zero timer, which the next line lets
    // run; otherwise the flag would still be set during the typing.
    login->c_user->view()->window()->close();
    processEvents();
    // "mi" is the beginning of the listed name "min" but equals no name, so admin remains the
    // operator and min's password must fail.
    typeIntoOperatorBox(*login, QStringLiteral("mi"));

    EXPECT_EQ(login->pickedOperator(), kAdmin);
    login->e_pswd->setText(kMinPassword);
    login->bt_dl->click();
    expectRefused();

    responder.clear();
    login->e_pswd->setText(kAdminPass);
    login->bt_dl->click();
    expectLoggedIn(kAdmin);
}

TEST_F(LoginTest, AnotherAccountSetSwitchesTheConnectionAndClearsThePick)
{
    TestDatabase second;
    addOperator(second.checker(), 2, QStringLiteral("zhang"), HashPassword(kMinPassword));
    hubtest::RegisteredSet secondSet(second.name());
    // The login from SetUp was built before the second set was registered; the new one lists both.
    restart();

    hubtest::pickFromList(login->c_sjk, set->name());
    hubtest::pickFromList(login->c_user, kAdmin);
    hubtest::pickFromList(login->c_sjk, secondSet.name());

    EXPECT_EQ(mainFrm->et_sjk->text(), second.name());
    // Asks the server itself, as the field checked above shows only what the window believes.
    EXPECT_EQ(scalar(mainFrm->ADO, QStringLiteral("select database()")), second.name());
    // The operator the new database came with and zhang. None of min, old and blank from the first
    // set may remain.
    EXPECT_EQ(login->c_user->count(), 2);
    EXPECT_EQ(login->c_user->itemText(1), QStringLiteral("zhang"));
    EXPECT_EQ(login->c_user->currentText(), QString());
    // This password was right for the operator picked in the first set, so a pick carried over the
    // switch would show here.
    login->e_pswd->setText(kAdminPass);
    login->bt_dl->click();
    expectRefused();
    // The login's queries are logged in the chosen set, before anybody is known.
    EXPECT_EQ(scalar(second.checker(),
                     QStringLiteral("select count(*) from C_操作日志 where 用户名='' and 备注 like "
                                    "'select 用户名 from B_操作用户%'")),
              QStringLiteral("1"));

    // The same login must still be usable after the refusal, now with an operator of the second
    // set.
    responder.clear();
    hubtest::pickFromList(login->c_user, QStringLiteral("zhang"));
    login->e_pswd->setText(kMinPassword);
    login->bt_dl->click();
    expectLoggedIn(QStringLiteral("zhang"));
}

TEST_F(LoginTest, AnUnreachableAccountSetDoesNotBlockTheNextChoice)
{
    // The register row names a database that does not exist, so the set can be picked but not
    // opened.
    const QString missing = database->name() + QStringLiteral("_gone");
    hubtest::RegisteredSet brokenSet(missing);
    restart();

    hubtest::pickFromList(login->c_sjk, brokenSet.name());
    // An assertion, since the next line reads the message, which has to name the database that
    // could not be opened.
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_NE(responder.lastMessage().indexOf(missing), -1) << responder.lastMessage().toStdString();
    // No operators may be offered for a set that did not open.
    EXPECT_EQ(login->c_user->count(), 0);

    responder.clear();
    // The failed switch must not leave the connection unusable: the next pick has to reconnect
    // without a message.
    hubtest::pickFromList(login->c_sjk, set->name());
    EXPECT_TRUE(responder.messages().isEmpty()) << responder.lastMessage().toStdString();
    EXPECT_EQ(scalar(mainFrm->ADO, QStringLiteral("select database()")), database->name());
    hubtest::pickFromList(login->c_user, kAdmin);
    login->e_pswd->setText(kAdminPass);
    login->bt_dl->click();
    expectLoggedIn(kAdmin);
}

// An account set of an older version: no journal of this year, no indexes.
TEST_F(LoginTest, LoginMakesAMissingJournalOfTheYearAndMissingIndexes)
{
    const QString journal = YearTableName();
    // Gives table:index lines in sorted order, so that the lists taken before and after the login
    // can be compared directly.
    const QString indexes = QStringLiteral(
        "select concat(table_name, ':', index_name) from information_schema.statistics where "
        "table_schema=database() and index_name<>'PRIMARY' order by 1");
    // Taken before the indexes are dropped, as the state the login has to restore.
    const QStringList made = rows(database->checker(), indexes);
    exec(database->checker(), QStringLiteral("drop table if exists ") + journal);
    exec(database->checker(), QStringLiteral("drop index ix_用户编号 on H_用户信息"));
    exec(database->checker(), QStringLiteral("drop index ix_所属总表 on G_抄表信息"));

    // Uses a login dialog of its own on the fixture's main window; the fixture's login stays
    // untouched.
    EXPECT_TRUE(hubtest::logIn(*mainFrm, set->name(), kAdmin, kAdminPass));

    EXPECT_EQ(scalar(database->checker(),
                     QStringLiteral("select count(*) from information_schema.tables where "
                                    "table_schema=database() and table_name='%1'")
                         .arg(journal.toLower())),
              QStringLiteral("1"));
    // Proves that the first list held a dropped index at all; without it the comparison below
    // could pass with the index missing from both lists.
    EXPECT_TRUE(made.contains(QStringLiteral("h_用户信息:ix_用户编号")));
    EXPECT_EQ(rows(database->checker(), indexes), made);
}

// The login hides itself while an account set is created and comes back after.
TEST_F(LoginTest, AccountSetCreationHidesTheLoginMeanwhile)
{
    // Starts as true, so the test fails if the inner action never runs.
    bool loginVisibleDuringCreation = true;
    QString creationCaption;
    // Queued before runModal(), which returns only when the login has finished. The actions are
    // nested: the outer one meets the login, the inner one the creation dialog opened from it.
    hubtest::onNextModal([&](QWidget *dialog) {
        auto *shownLogin = static_cast<Txtdlfrm *>(dialog);
        hubtest::onNextModal([&, shownLogin](QWidget *creation) {
            loginVisibleDuringCreation = shownLogin->isVisible();
            creationCaption = creation->windowTitle();
            widget<QPushButton>(creation, QStringLiteral("bsSkinButton2"))->click();
        });
        // Returns only after the creation dialog is gone, so the inner action has to be queued
        // before this click and the login must be visible again right after it.
        shownLogin->bsSkinButton1->click();
        EXPECT_TRUE(shownLogin->isVisible());
        shownLogin->bsSkinButton2->click();
    });

    // QDialog::exec() would return as soon as the login hides itself, before it comes back.
    EXPECT_EQ(runModal(*login), QDialog::Rejected);
    EXPECT_FALSE(loginVisibleDuringCreation);
    EXPECT_EQ(creationCaption, QStringLiteral("创建账套"));
    EXPECT_EQ(mainFrm->startState(), QStringLiteral("CONNETED"));
}

// The account-set box must name the books the operator lands in: nothing but a pick
// from its list changes it, and the login refuses while its text names another set.
TEST_F(LoginTest, TheSetShownIsTheSetOpened)
{
    // Its database does not exist, so if the login did step onto this set, the failed opening
    // would show as a message, which expectLoggedIn() does not allow.
    hubtest::RegisteredSet neighbour(database->name() + QStringLiteral("_x"));
    auto wheel = [](QWidget *box, int delta) {
        // The event is aimed at the middle of the box; a delta of 120 is one notch of an ordinary
        // wheel, positive for up.
        const QPointF at(box->width() / 2, box->height() / 2);
        QWheelEvent event(at, box->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &event);
    };
    const struct
    {
        const char *name;
        std::function<void(Txtdlfrm &)> disturb;
        // True when the disturbance leaves another set's name in the box, so that the first press
        // of the button must be refused.
        bool refusedFirst;
    } cases[] = {
        {"wheel up", [&](Txtdlfrm &l) { wheel(l.c_sjk, 120); }, false},
        {"wheel down", [&](Txtdlfrm &l) { wheel(l.c_sjk, -120); }, false},
        // The neighbour stands after the set, so each of these would step onto it.
        {"arrow down", [](Txtdlfrm &l) { QTest::keyClick(l.c_sjk, Qt::Key_Down); }, false},
        {"page down", [](Txtdlfrm &l) { QTest::keyClick(l.c_sjk, Qt::Key_PageDown); }, false},
        {"another set's name typed",
         [&](Txtdlfrm &l) {
             l.c_sjk->lineEdit()->selectAll();
             // Replaces the selected text in one go; the Return after it makes the combo box
             // activate the matching item without a pick from the list.
             l.c_sjk->lineEdit()->insert(neighbour.name());
             QTest::keyClick(l.c_sjk->lineEdit(), Qt::Key_Return);
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // With a single item there would be nowhere to step to, and the wheel and key cases would
        // pass without proving anything.
        ASSERT_GE(login->c_sjk->count(), 2);
        hubtest::pickFromList(login->c_sjk, set->name());
        hubtest::pickFromList(login->c_user, kAdmin);
        c.disturb(*login);
        processEvents();

        // After typing, the box may show the other name until the login refuses it and puts the
        // name of the open set back.
        if (!c.refusedFirst) {
            EXPECT_EQ(login->c_sjk->currentText(), set->name());
        }
        login->e_pswd->setText(kAdminPass);
        login->bt_dl->click();
        if (c.refusedFirst) {
            EXPECT_EQ(responder.messageTexts(), QStringList{"请从列表中选择登陆账套！"});
            EXPECT_EQ(login->c_sjk->currentText(), set->name());
            EXPECT_EQ(mainFrm->startState(), QStringLiteral("CONNETED"));
            responder.clear();
            // Filled in again for the second attempt, which must succeed now that the box names
            // the open set.
            login->e_pswd->setText(kAdminPass);
            login->bt_dl->click();
        }
        expectLoggedIn(kAdmin);
        EXPECT_EQ(scalar(mainFrm->ADO, QStringLiteral("select database()")), database->name());
    }
}

// Creating a set refills the list; the box still names the set in use, and the login
// opens that one.
TEST_F(LoginTest, AfterCreatingASetTheSetShownIsOpened)
{
    // The creation dialog runs with this file in the settings folder; it is closed here so that
    // its contents are on disk by then.
    QFile passwordFile(folder.settingsPath(QLatin1String(accountset::kInitialPasswordFile)));
    ASSERT_TRUE(passwordFile.open(QIODevice::WriteOnly));
    passwordFile.write("864209");
    passwordFile.close();
    const QString created = QStringLiteral("登陆后建_%1").arg(QCoreApplication::applicationPid());
    // Runs also when an assertion leaves the test early. The database name is not known here and
    // is looked up in the register, so the register row is deleted last.
    const auto dropCreated = qScopeGuard([&] {
        auto admin = connect(QStringLiteral("zls_ts_0"));
        for (const QString &made : rows(*admin, QStringLiteral("select 数据库 from a_ztmc where "
                                                               "账套名称=%1")
                                                    .arg(quoted(created))))
            exec(*admin, QStringLiteral("DROP DATABASE IF EXISTS ") + made);
        exec(*admin, QStringLiteral("delete from a_ztmc where 账套名称=%1").arg(quoted(created)));
    });

    hubtest::pickFromList(login->c_sjk, set->name());
    hubtest::pickFromList(login->c_user, kAdmin);
    hubtest::onNextModal([&](QWidget *dialog) {
        auto *creation = static_cast<Tfrm_creatdb *>(dialog);
        // Takes out the pause between the creation steps, which a test need not wait for.
        creation->setStepPause(0);
        creation->et_zt->setText(created);
        // Other test programs may number at the same moment: one more try then.
        for (int attempt = 0; attempt < 3 && creation->isVisible(); ++attempt)
            creation->bt_dl->click();
    });
    // Returns only when the creation dialog has closed, so its answer had to be queued above.
    login->bsSkinButton1->click();

    // Looks at the last message only, because an attempt that had to be repeated may have left
    // others before it.
    ASSERT_EQ(responder.lastMessage(), QStringLiteral("账套创建成功！"));
    ASSERT_NE(login->c_sjk->findText(created), -1);
    // The list now has one more item, so an index kept from before could point to another set; the
    // text must still name the set picked.
    EXPECT_EQ(login->c_sjk->currentText(), set->name());
    responder.clear();
    login->e_pswd->setText(kAdminPass);
    login->bt_dl->click();
    expectLoggedIn(kAdmin);
    // The field and the server are both asked, so a box that names one set while the connection
    // uses another is noticed.
    EXPECT_EQ(mainFrm->et_sjk->text(), database->name());
    EXPECT_EQ(scalar(mainFrm->ADO, QStringLiteral("select database()")), database->name());
}
