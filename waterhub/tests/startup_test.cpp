// The start-up of waterhub: the state table from the first connection to the login,
// the server settings dialog, the skin setting and the upgrade launcher.

#include "waterhub/Main.h"
#include "waterhub/Xtdl.h"
#include "waterhub/Xtsz.h"
#include "waterhub/picklist.h"
#include "waterhub/startup.h"
#include "waterhub/tests/hubtest.h"

#include "runtime/U_subsoft.h"
#include "tests/support/testsupport.h"

#include "platform/os/secretstore.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/skin.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace testsupport;

namespace {

// Prepares a program folder, constructs TMainFrm on it and follows the start-up to its end. The
// files have to be ready before the window is constructed, because the constructor already reads
// the skin, tries to connect and may ask a question; runStartUpSequence() then carries the
// resulting state on to the settings dialog and the login. Since these dialogs are modal, replies
// are laid down in advance: message boxes through DialogResponder, forms through handlers for the
// next modal dialog. SettingsDialogTest leaves the sequence out and works on Txtszfrm directly.
const QString kQuestion = QStringLiteral(
    "连接服务器失败，是否需要进行连接服务器设置？点击[是]按钮进行设置,点击[否]按钮系统退出.");
const QString kSettingsFine = QStringLiteral("正确设置服务器链接信息，可以正常登录系统！");
const QString kSettingsWrong = QStringLiteral("未能正确连接服务器，请重新设置登录信息！");

using DialogAction = std::function<void(QWidget *)>;

// Server and user are right and just the password is wrong, so the failure is a refused login and
// does not depend on an unreachable host.
void writeWrongSettings(ProgramFolder &folder)
{
    ASSERT_TRUE(writeServerSettings(folder.settingsPath(QStringLiteral("dlinfo.dt")), serverHost(),
                                    serverUser(), QStringLiteral("not-the-password")));
}

// Answers the modal dialogs in turn and records which ones came up.
void answerDialogs(std::vector<DialogAction> actions, QStringList *shown, size_t next = 0)
{
    // Ends the chain: after the last action no handler is set for further dialogs.
    if (next >= actions.size())
        return;
    // The handler runs after this function has returned, so it keeps its own copies of the actions
    // and the index. The list behind shown is not copied and must outlive the dialogs.
    hubtest::onNextModal([actions, shown, next](QWidget *dialog) {
        *shown << dialog->objectName();
        actions[next](dialog);
        // The next handler is set from inside this one, before control goes back to the code that
        // opens the next dialog.
        answerDialogs(actions, shown, next + 1);
    });
}

void click(QWidget *dialog, const char *button)
{
    widget<QPushButton>(dialog, QLatin1String(button))->click();
}

void enterTestServer(QWidget *dialog)
{
    // The cast is not checked: the test case must list this action at the place where the settings
    // dialog comes up.
    auto *settings = static_cast<Txtszfrm *>(dialog);
    settings->e_ip->setText(serverHost());
    settings->e_user->setText(serverUser());
    settings->e_pawd->setText(serverPassword());
    settings->bsSkinButton1->click();
}

DialogAction logInAsAdmin(const QString &setName)
{
    // The name is copied into the action, which runs long after this call.
    return [setName](QWidget *dialog) {
        auto *login = static_cast<Txtdlfrm *>(dialog);
        hubtest::pickFromList(login->c_sjk, setName);
        hubtest::pickFromList(login->c_user, QStringLiteral("admin"));
        login->e_pswd->setText(QString::fromLatin1(kAdminPassword));
        login->bt_dl->click();
    };
}

QString currentSkinSetting(const ProgramFolder &folder)
{
    const auto lines = readScrambledLines(folder.settingsPath(QStringLiteral("skin.dt")));
    // A missing setting and an empty file both read as an empty string.
    return lines.isEmpty() ? QString() : UnscrambleText(lines.first());
}

} // namespace

TEST(StartUp, StateTableFromFirstConnectionToLogin)
{
    TestDatabase database;
    hubtest::RegisteredSet set(database.name());
    const DialogAction cancelSettings = [](QWidget *d) { click(d, "bsSkinButton2"); };
    const DialogAction cancelLogin = [](QWidget *d) { click(d, "bsSkinButton2"); };
    // Cancels like the one above, but first checks that the login offers the registered set, which
    // shows that the corrected settings are really in use.
    const DialogAction cancelLoginListingTheSet = [&set](QWidget *d) {
        EXPECT_GE(static_cast<Txtdlfrm *>(d)->c_sjk->findText(set.name()), 0);
        click(d, "bsSkinButton2");
    };

    // Each row gives the replies to message boxes and the actions for dialogs, then which of them
    // must come up and in which order. runs is the result expected from the sequence.
    const struct
    {
        const char *name;
        bool serverReachable;
        std::vector<int> answers;
        std::vector<DialogAction> dialogs;
        QStringList expectedDialogs;
        QStringList expectedMessages;
        bool runs;
    } cases[] = {
        {"connected, login cancelled", true, {}, {cancelLogin}, {"xtdlfrm"}, {}, false},
        {"connected, login succeeds", true, {}, {logInAsAdmin(set.name())}, {"xtdlfrm"}, {}, true},
        {"failed, No ends at once", false, {ui::IdNo}, {}, {}, {kQuestion}, false},
        {"failed, Yes, settings cancelled", false, {ui::IdYes}, {cancelSettings}, {"xtszfrm"},
         {kQuestion}, false},
        {"failed, Yes, settings right, login follows", false, {ui::IdYes},
         {enterTestServer, cancelLoginListingTheSet}, {"xtszfrm", "xtdlfrm"},
         {kQuestion, kSettingsFine}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        if (c.serverReachable)
            folder.writeServerSettings();
        else
            writeWrongSettings(folder);
        // The responder and the handlers have to be in place before TMainFrm is constructed,
        // because the question about the failed connection is asked in its constructor.
        DialogResponder responder;
        for (int answer : c.answers)
            responder.queueMessageAnswer(answer);
        QStringList shown;
        answerDialogs(c.dialogs, &shown);

        TMainFrm mainFrm;
        const bool runs = runStartUpSequence(mainFrm);

        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(shown, c.expectedDialogs);
        EXPECT_EQ(responder.messageTexts(), c.expectedMessages);
        // The sequence does not show the window even after a good login; that is left to its
        // caller.
        EXPECT_FALSE(mainFrm.isVisible());
        EXPECT_EQ(mainFrm.p_user->text(), c.runs ? QStringLiteral("admin") : QString());
        processEvents();
    }
}

TEST(StartUp, FirstStartCreatesTheSettingsFiles)
{
    ProgramFolder folder;
    // The skin setting is removed here, and the server settings are not written, so both files are
    // missing at the start.
    QFile::remove(folder.settingsPath(QStringLiteral("skin.dt")));
    DialogResponder responder;
    responder.queueMessageAnswer(ui::IdNo);

    TMainFrm mainFrm;

    EXPECT_EQ(currentSkinSetting(folder), QStringLiteral("jszy.skn"));
    QFile settings(folder.settingsPath(QStringLiteral("dlinfo.dt")));
    EXPECT_TRUE(settings.exists());
    // The file is created empty: no server is filled in, and the operator gets the usual question.
    EXPECT_EQ(settings.size(), 0);
    EXPECT_EQ(responder.messageTexts(), QStringList{kQuestion});
    EXPECT_EQ(mainFrm.startState(), QStringLiteral("SYSCLOSE"));
    EXPECT_EQ(mainFrm.et_sjk->text(), QStringLiteral("zls_ts_0"));
    // After "No" the state is SYSCLOSE, so the sequence ends at once and opens no dialog.
    EXPECT_FALSE(runStartUpSequence(mainFrm));
}

// A bad skin setting must not end the program every time it starts.
TEST(StartUp, BadSkinSettingFallsBackToTheDefaultSkin)
{
    const struct
    {
        const char *name;
        std::function<void(ProgramFolder &)> prepare;
        QString expectedSkin;
    } cases[] = {
        {"empty skin.dt",
         [](ProgramFolder &f) {
             // Opening for writing cuts the file to nothing, and the temporary QFile closes it at
             // the end of the statement.
             QFile(f.settingsPath(QStringLiteral("skin.dt"))).open(QIODevice::WriteOnly);
         },
         QStringLiteral("jszy.skn")},
        {"skin file missing", [](ProgramFolder &f) { f.setSkin(QStringLiteral("gone.skn")); },
         QStringLiteral("jszy.skn")},
        {"skin file corrupt",
         [](ProgramFolder &f) {
             QFile file(f.settingsPath(QStringLiteral("wltk.skn")));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // The first line looks like a skin file but the rest cannot be unpacked, so the file
             // fails later than one that is missing.
             file.write("WSKN1\nnot compressed");
             f.setSkin(QStringLiteral("wltk.skn"));
         },
         QStringLiteral("jszy.skn")},
        {"a good other skin stays", [](ProgramFolder &f) { f.setSkin(QStringLiteral("jsst.skn")); },
         QStringLiteral("jsst.skn")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        folder.writeServerSettings();
        c.prepare(folder);
        DialogResponder responder;

        TMainFrm mainFrm;

        // The setting on disk is replaced as well, so the next start does not meet the bad skin
        // again.
        EXPECT_EQ(currentSkinSetting(folder), c.expectedSkin);
        // loadSkinFile returns an optional; an empty one would not equal the style sheet, so this
        // also proves that the file can be read.
        EXPECT_EQ(mainFrm.styleSheet(), ui::loadSkinFile(folder.settingsPath(c.expectedSkin)));
        EXPECT_EQ(mainFrm.startState(), QStringLiteral("CONNETED"));
        EXPECT_TRUE(responder.messages().isEmpty());
    }
}

// Holds a window whose connection has failed and a settings dialog on top of it. The dialog is not
// run with exec(), so a test can press its buttons one after another and look at it in between.
class SettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeWrongSettings(folder);
        // Answers the question from the constructor with Yes, which leaves the state at
        // DISCONNETED instead of ending the program.
        responder.queueMessageAnswer(ui::IdYes);
        mainFrm = std::make_unique<TMainFrm>();
        ASSERT_EQ(mainFrm->startState(), QStringLiteral("DISCONNETED"));
        // Drops that question, so each test sees just the messages of the dialog.
        responder.clear();
        dialog = std::make_unique<Txtszfrm>(mainFrm.get());
    }

    // Fills in the fields and presses the button that tests and saves. The click is handled at
    // once, so the results can be read when this returns.
    void test(const QString &server, const QString &login, const QString &password)
    {
        dialog->e_ip->setText(server);
        dialog->e_user->setText(login);
        dialog->e_pawd->setText(password);
        dialog->bsSkinButton1->click();
    }

    std::optional<ServerSettings> savedSettings() const
    {
        return readServerSettings(folder.settingsPath(QStringLiteral("dlinfo.dt")));
    }

    ProgramFolder folder;
    DialogResponder responder;
    std::unique_ptr<TMainFrm> mainFrm;
    // Must stay below mainFrm: the dialog is a child of the window, so if the window were
    // destroyed first it would delete the dialog, and this pointer would then delete it again.
    std::unique_ptr<Txtszfrm> dialog;
};

TEST_F(SettingsDialogTest, SavesTrimmedValuesWithTheProtectedPassword)
{
    // The password edit holds 20 characters, as long as the test server's password.
    test(u' ' + serverHost() + u' ', u' ' + serverUser() + QStringLiteral("  "), serverPassword());

    EXPECT_EQ(responder.messageTexts(), QStringList{kSettingsFine});
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(mainFrm->startState(), QStringLiteral("CONNETED"));
    EXPECT_EQ(mainFrm->p_connet->text(), QStringLiteral("通讯连接正常"));
    const auto saved = savedSettings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->server, serverHost());
    EXPECT_EQ(saved->login, serverUser());
    EXPECT_EQ(saved->password, serverPassword());
    // The password was recognised as protected when it was read back, and still comes out
    // unchanged above.
    EXPECT_FALSE(saved->passwordWasPlain);
    const auto lines = readScrambledLines(folder.settingsPath(QStringLiteral("dlinfo.dt")));
    // One line each for server, login and password, in this order. The raw third line is checked
    // too, because reading the settings back would not show how the password is stored.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(
        UnscrambleText(lines[2]).startsWith(QStringLiteral("PSWD;") + os::kProtectedMarker));
    // The window's own connection works now and stands on the system database, not on an account
    // set.
    EXPECT_EQ(scalar(mainFrm->ADO, QStringLiteral("select database()")),
              QStringLiteral("zls_ts_0"));
}

TEST_F(SettingsDialogTest, FailedTestKeepsTheDialogAndCancelEnds)
{
    test(QString(), QString(), QString());

    EXPECT_EQ(responder.messageTexts(), QStringList{kSettingsWrong});
    // The dialog is not accepted after a failed test, so the same one can be used for the next
    // attempt below.
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(mainFrm->startState(), QStringLiteral("DISCONNETED"));
    // The values are written even though the test failed, here as empty strings.
    const auto saved = savedSettings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->server, QString());
    EXPECT_EQ(saved->login, QString());

    test(serverHost(), serverUser(), QStringLiteral("wrong"));
    EXPECT_EQ(responder.lastMessage(), kSettingsWrong);
    dialog->bsSkinButton2->click();

    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(mainFrm->startState(), QStringLiteral("DISCONNETED"));
    // Cancelling does not bring back older settings: the file keeps the last values tried, wrong
    // password included.
    EXPECT_EQ(savedSettings()->server, serverHost());
    EXPECT_EQ(savedSettings()->password, QStringLiteral("wrong"));
}

TEST(StartUp, UpgradeStateStartsTheLauncherAndEnds)
{
    ProgramFolder folder;
    folder.writeServerSettings();
    DialogResponder responder;
    const QString marker = folder.path() + QStringLiteral("/launcher-started");
    QFile launcher(folder.path() + QStringLiteral("/sysrenew"));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    // A small shell script plays the launcher and leaves a file as proof that it ran. The quotes
    // keep a path with spaces in one piece.
    launcher.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toLocal8Bit());
    // Closed before it is started, because Linux refuses to execute a file that is still open for
    // writing.
    launcher.close();
    launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TMainFrm mainFrm;
    // The state is set by hand, since a good connection alone would lead on to the login.
    mainFrm.setStartState(QLatin1String(startstate::kSystemUpgrade));
    EXPECT_FALSE(runStartUpSequence(mainFrm));

    // The launcher is a process of its own and may finish after the sequence has returned, so the
    // test looks for the file every 20 ms for up to 5 seconds.
    QDeadlineTimer deadline(5000);
    while (!QFile::exists(marker) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(marker));
}
