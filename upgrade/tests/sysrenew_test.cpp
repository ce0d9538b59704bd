/*
 * Drives the launcher form through whole runs and checks which files land in the program folder,
 * which stamps sysrenew.dt records, which programs start and which messages appear. A test adds
 * rows to the fixture's private store, writes their ids to dqsj.dt and calls runLauncher, which
 * shows the form, calls its timer handler by hand and returns an Outcome. Rows come before the
 * list, because the list holds their ids, and files, links and recorded stamps must be in place
 * before the run. One test lets the real timer fire instead, and the last feeds the run from the
 * real store through the uploader form.
 */
#include "upgrade/sysrenew/U_sysrenew.h"

#include "upgrade/fileposter/U_fileposter.h"
#include "upgrade/tests/upgradefixture.h"

#include "platform/text/inifile.h"
#include "platform/ui/skin.h"
#include "platform/ui/dialogs.h"
#include "runtime/U_subsoft.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <unistd.h>

using namespace testsupport;
using namespace upgradetest;

namespace {

// The octal escape ends after three digits, so the E starts plain text and the first four bytes
// are the ELF magic.
const QByteArray kProgram = QByteArrayLiteral("\177ELF new build");

class SysrenewTest : public UpgradeFixture
{
protected:
    // Copied out of the form before it is destroyed. The -1 defaults cannot be mistaken for a
    // progress of 0.
    struct Outcome
    {
        QStringList started; // programs the launcher started
        bool closed = false;
        int progressMax = -1;
        int progressValue = -1;
    };

    // start goes in front of the first line as raw bytes. Each entry ends in CR LF, and an empty
    // QStringList still leaves an existing, empty list file.
    void writeList(const QStringList &lines, const QByteArray &start = {})
    {
        QByteArray text = start;
        for (const QString &line : lines)
            text += line.toLatin1() + "\r\n";
        writeFile(folder.settingsPath(QStringLiteral("dqsj.dt")), text);
    }

    // Shows the launcher and runs the work of its timer's first tick at once.
    Outcome runLauncher(const QString &database = {})
    {
        Tfrm_sysrenew form(database.isEmpty() ? store.name() : database);
        Outcome outcome;
        // Notes the name and reports a successful start, so no process is launched by a test.
        form.setProgramStarter([&](const QString &name) {
            outcome.started << name;
            return true;
        });
        form.show();
        processEvents();
        // A launcher that gives up while being shown may leave the timer stopped. Calling the
        // handler then would run work that a user's launcher never reaches.
        if (form.Timer1->isActive()) {
            EXPECT_EQ(form.Timer1->interval(), 1000);
            // Called directly so that a test need not wait out the second.
            // EmptyListStartsWaterhubOneSecondAfterShowing covers the real timer.
            form.Timer1Timer();
            processEvents();
        }
        outcome.closed = !form.isVisible();
        outcome.progressMax = form.ProBar->maximum();
        outcome.progressValue = form.ProBar->value();
        return outcome;
    }

    QString stamp(const QString &section, const QString &key)
    {
        return text::IniFile(folder.settingsPath(QStringLiteral("sysrenew.dt")))
            .readString(section, key, QStringLiteral("<none>"));
    }

    QString at(const QString &relative) const { return folder.path() + u'/' + relative; }
};

// The kind of signature a row carries. Garbage is 128 letters a, each of the three Other values is
// a real signature made with one field changed, and None stores NULL.
enum class Seal { Valid, Garbage, OtherName, OtherFolder, OtherStamp, None };

struct RowCase
{
    const char *name;
    // Backslashes part the levels, so a\b lands in a/b. Both zcx and the empty word mean the
    // program folder itself, while ZCX in capitals is an ordinary subfolder.
    QString folderWord;
    QString fileName;
    QByteArray content;
    Seal seal;
    QString path;   // where the row would land, relative to the program folder
    bool installed; // path then holds the row's content; else what it held before
    // Kept apart from installed because the row with empty content leaves a record but no file.
    bool recorded;
};

} // namespace

// One run over a list that mixes good rows with refused ones: each refused row is
// passed over without a trace and every good row after it is still installed.
TEST_F(SysrenewTest, InstallsGoodRowsAndPassesOverRefusedOnes)
{
    // The process id keeps parallel runs apart. Rows that try to leave the folder share this name,
    // so one check outside can catch a file that got through.
    const QString escape = QStringLiteral("upgrade_escape_%1").arg(getpid());
    const QString outside = QStringLiteral("../") + escape;
    const QByteArray data = QByteArrayLiteral("data");
    // Good rows stand at both ends, so the last one proves that the run went on after the
    // refusals. The position also sets the stamp: the first row gets 250102030401 and the
    // twenty-third, last.so, gets 250102030423.
    const RowCase cases[] = {
        {"program replaces program", "zcx", "waterhub", kProgram, Seal::Valid, "waterhub", true,
         true},
        {"missing module folder is made", "sbgl", "meterintake.so", "module", Seal::Valid,
         "sbgl/meterintake.so", true, true},
        {"ZCX is a folder of its own", "ZCX", "readme.txt", data, Seal::Valid, "ZCX/readme.txt",
         true, true},
        {"nested levels", "a\\b", "x.dat", data, Seal::Valid, "a/b/x.dat", true, true},
        {"empty word is the program folder", "", "top.dat", data, Seal::Valid, "top.dat", true,
         true},
        {"empty content records only", "zcx", "nothing.dat", "", Seal::Valid, "nothing.dat", false,
         true},
        {"parent folder", "..", escape, data, Seal::Valid, outside, false, false},
        {"parent inside levels", "sbgl\\..\\..", escape, data, Seal::Valid, outside, false, false},
        {"absolute folder", folder.path() + "/..", escape, data, Seal::Valid, outside, false,
         false},
        {"backslash-rooted folder", "\\tmp", escape, data, Seal::Valid, outside, false, false},
        {"drive folder", "C:\\tmp", escape, data, Seal::Valid, outside, false, false},
        {"empty level", "sbgl\\\\x", "gap.dat", data, Seal::Valid, "sbgl/x/gap.dat", false, false},
        {"path as file name", "zcx", "../" + escape, data, Seal::Valid, outside, false, false},
        {"dot file name", "sbgl", ".", data, Seal::Valid, "sbgl/.", false, false},
        {"empty file name", "zcx", "", data, Seal::Valid, "", false, false},
        {"launcher's own program", "zcx", "sysrenew", kProgram, Seal::Valid, "sysrenew", false,
         false},
        {"trusted public key", "sjsz", "upgradekey.pub", data, Seal::Valid, "sjsz/upgradekey.pub",
         false, false},
        {"garbage signature", "zcx", "garbage.dat", data, Seal::Garbage, "garbage.dat", false,
         false},
        {"signature moved from another name", "zcx", "moved.dat", data, Seal::OtherName,
         "moved.dat", false, false},
        {"signature moved from another folder", "sbgl", "moved.dat", data, Seal::OtherFolder,
         "sbgl/moved.dat", false, false},
        {"signature of another stamp", "zcx", "replayed.dat", data, Seal::OtherStamp,
         "replayed.dat", false, false},
        {"no signature", "zcx", "unsigned.dat", data, Seal::None, "unsigned.dat", false, false},
        {"last good row still installed", "xtsz", "last.so", "last", Seal::Valid, "xtsz/last.so",
         true, true},
    };

    // Old content gives the later checks something to compare: waterhub must change and sysrenew
    // must keep its text. The run bit is added by hand because writeFile does not set it.
    writeFile(at("waterhub"), "old build");
    QFile::setPermissions(at("waterhub"), QFile::permissions(at("waterhub")) | QFile::ExeOwner);
    writeFile(at("sysrenew"), "running launcher");

    QStringList ids;
    std::vector<std::optional<QByteArray>> before;
    int index = 0;
    for (const RowCase &c : cases) {
        const QString stampText = QStringLiteral("2501020304%1").arg(++index, 2, 10, QChar(u'0'));
        std::optional<QString> seal;
        switch (c.seal) {
        // The optional stays unset, which makes addRow sign the row's own fields.
        case Seal::Valid:
            break;
        case Seal::Garbage:
            seal = QString(128, u'a');
            break;
        case Seal::OtherName:
            seal = sign(c.folderWord, QStringLiteral("other.dat"), stampText, c.content);
            break;
        case Seal::OtherFolder:
            // Signed for xtsz but stored under sbgl with name, stamp and content unchanged, so the
            // folder word alone breaks the signature.
            seal = sign(QStringLiteral("xtsz"), c.fileName, stampText, c.content);
            break;
        case Seal::OtherStamp:
            seal = sign(c.folderWord, c.fileName, QStringLiteral("240101000000"), c.content);
            break;
        case Seal::None:
            // A set optional holding a null QString differs from an unset one: addRow then writes
            // NULL instead of signing.
            seal = QString();
            break;
        }
        ids << QString::number(addRow(c.folderWord, c.fileName, stampText, c.content, seal));
        // Taken before the run. A refused row must leave this state as it was, be that old content
        // or no file at all.
        before.push_back(c.path.isEmpty() ? std::nullopt : fileContent(at(c.path)));
    }
    const auto publicKey = fileContent(publicKeyPath());
    writeList(ids);

    const Outcome outcome = runLauncher();

    EXPECT_EQ(outcome.started, QStringList{QStringLiteral("waterhub.exe")});
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(outcome.progressMax, ids.size());
    // Refused rows move the bar too, so 23 listed rows end at 23 of 23.
    EXPECT_EQ(outcome.progressValue, ids.size());
    EXPECT_TRUE(responder.messages().isEmpty()) << responder.lastMessage().toStdString();
    index = 0;
    for (const RowCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Must be built exactly as in the first loop. index is raised before use, so the sixth row
        // expects 250102030406 and compares with before[5].
        const QString stampText = QStringLiteral("2501020304%1").arg(++index, 2, 10, QChar(u'0'));
        // The row with an empty file name has no place to look at, so its record alone is checked.
        if (!c.path.isEmpty()) {
            const auto now = fileContent(at(c.path));
            if (c.installed)
                EXPECT_EQ(now, std::optional<QByteArray>(c.content));
            else
                EXPECT_EQ(now, before[index - 1]);
        }
        EXPECT_EQ(stamp(c.folderWord, c.fileName),
                  c.recorded ? stampText : QStringLiteral("<none>"));
    }
    EXPECT_EQ(fileContent(publicKeyPath()), publicKey);
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + u'/' + escape));
    // The replaced program keeps its run bit; no temporary file is left behind.
    EXPECT_TRUE(QFileInfo(at("waterhub")).isExecutable());
    // A module new to the folder must not gain a run bit by being installed.
    EXPECT_FALSE(QFileInfo(at("sbgl/meterintake.so")).isExecutable());
    // Lists the top level alone; dot files inside module folders such as sbgl would not show here.
    EXPECT_TRUE(QDir(folder.path())
                    .entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// A signed row stays valid for ever, so the stamps decide: a row older than the
// file installed (under any word that names the same file) is passed over.
TEST_F(SysrenewTest, RefusesARowOlderThanTheInstalledFile)
{
    const QString newer = QStringLiteral("250601000000");
    const QString older = QStringLiteral("250101000000");
    QDir().mkpath(at("sbgl"));
    // mods and sbgl are now two names for one folder. e.dat is recorded under sbgl and offered
    // under mods, and the older row must still be refused.
    ASSERT_TRUE(QFile::link(at("sbgl"), at("mods")));
    const struct
    {
        const char *name;
        QString recordedWord; // empty name: nothing recorded
        QString recordedName;
        QString rowWord;
        QString rowName;
        // The stamp latest meets a recorded one and is refused, while old in the last case meets
        // none and is installed. The record of g.dat must not hold back h.dat.
        QString rowStamp;
        bool installed;
    } cases[] = {
        {"replayed older row", "zcx", "a.dat", "zcx", "a.dat", older, false},
        {"newer row", "zcx", "b.dat", "zcx", "b.dat", newer, true},
        {"same stamp again", "zcx", "c.dat", "zcx", "c.dat", newer, true},
        {"older under the empty word", "zcx", "d.dat", "", "d.dat", older, false},
        {"older through a folder link", "sbgl", "e.dat", "mods", "e.dat", older, false},
        {"stamp that cannot be ordered", "zcx", "f.dat", "zcx", "f.dat", "latest", false},
        {"older than another file", "zcx", "g.dat", "zcx", "h.dat", older, true},
        {"nothing recorded", "", "", "zcx", "i.dat", "old", true},
    };
    text::IniFile stamps(folder.settingsPath(QStringLiteral("sysrenew.dt")));
    QStringList ids;
    for (const auto &c : cases) {
        // Leaves the last case without a file or a record.
        if (!c.recordedName.isEmpty()) {
            const QString recorded = c.rowStamp == newer ? older : newer;
            stamps.writeString(c.recordedWord, c.recordedName, recorded);
            // zcx is the program folder itself, so d.dat is written at its top level, while e.dat
            // goes to sbgl/e.dat.
            const QString dir = c.recordedWord == "zcx" ? QString() : c.recordedWord + u'/';
            writeFile(at(dir + c.recordedName), "installed");
        }
        ids << QString::number(addRow(c.rowWord, c.rowName, c.rowStamp, "from the store"));
    }
    // Where the newer row is listed first, the older one after it changes nothing.
    const qint64 replay = addRow("zcx", "j.dat", older, "older build");
    // The replayed row has the lower id but is listed second. It must lose against the record
    // 250601000000 made earlier in the same run, not against one prepared beforehand.
    ids << QString::number(addRow("zcx", "j.dat", newer, "newer build"))
        << QString::number(replay);
    writeList(ids);

    runLauncher();

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A file offered through the link is looked up in the real folder.
        const QString dir = c.rowWord == "mods" ? QStringLiteral("sbgl/") : QString();
        EXPECT_EQ(fileContent(at(dir + c.rowName)),
                  std::optional<QByteArray>(c.installed ? "from the store" : "installed"));
        // Compared as two booleans: an installed row leaves its stamp under its own word, a
        // refused one does not. For e.dat this asks mods, not sbgl, where the newer stamp was
        // recorded beforehand.
        EXPECT_EQ(stamp(c.rowWord, c.rowName) == c.rowStamp, c.installed);
    }
    EXPECT_EQ(fileContent(at("j.dat")), std::optional<QByteArray>("newer build"));
    EXPECT_EQ(stamp("zcx", "j.dat"), newer);
}

// A link inside the program folder that leads out is as far out as "..": nothing is
// written through it, and no folder is made behind it.
TEST_F(SysrenewTest, LinksLeadingOutAreRefusedBeforeAnythingIsMade)
{
    QTemporaryDir outside;
    writeFile(outside.filePath("target.dat"), "outside");
    ASSERT_TRUE(QFile::link(outside.path(), at("out")));
    // The target does not exist. Making folders through this link would create gone in the outside
    // folder, which the listing at the end would show.
    ASSERT_TRUE(QFile::link(outside.filePath("gone"), at("gone")));
    ASSERT_TRUE(QFile::link(outside.filePath("target.dat"), at("linked.dat")));
    QDir().mkpath(at("xtsz"));
    writeFile(at("xtsz/real.so"), "old module");
    // Both ends lie in xtsz, so this is the counter-example: a link that must still work.
    ASSERT_TRUE(QFile::link(at("xtsz/real.so"), at("xtsz/alias.so")));
    const struct
    {
        const char *name;
        QString folderWord;
        QString fileName;
        bool recorded;
    } cases[] = {
        {"folder link", "out", "target.dat", false},
        {"level made behind a folder link", "out\\new", "x.dat", false},
        {"dangling folder link", "gone", "x.dat", false},
        {"level under a dangling link", "gone\\deeper", "x.dat", false},
        {"file link", "zcx", "linked.dat", false},
        {"file link that stays inside", "xtsz", "alias.so", true},
    };
    QStringList ids;
    for (const auto &c : cases)
        ids << QString::number(addRow(c.folderWord, c.fileName, "250101000000", "new"));
    writeList(ids);

    runLauncher();

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stamp(c.folderWord, c.fileName) != "<none>", c.recorded);
    }
    // A lone target.dat means that neither new nor gone was made and that no x.dat was written out
    // there.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("target.dat")});
    EXPECT_EQ(fileContent(outside.filePath("target.dat")), std::optional<QByteArray>("outside"));
    // The link inside is followed: the file it names is the one replaced.
    EXPECT_EQ(fileContent(at("xtsz/real.so")), std::optional<QByteArray>("new"));
    EXPECT_TRUE(QFileInfo(at("xtsz/alias.so")).isSymLink());
}

// Unknown ids and blank lines raise no message, spaces around an id are ignored, and each line
// still counts, so five lines give a progress of 5. second + 1000 lies beyond the three ids in the
// store.
TEST_F(SysrenewTest, FollowsTheListInOrderAndSkipsUnknownIdsAndBlankLines)
{
    // Listed in the other order than their ids; the later in the list is the newer.
    const qint64 first = addRow("zcx", "order.txt", "250101000002", "first");
    // Listed ahead of first although its id is higher. Its stamp is the lower of the two, so first
    // can replace it afterwards.
    const qint64 second = addRow("zcx", "order.txt", "250101000001", "second");
    const qint64 newProgram = addRow("zcx", "fileposter", "250101000003", kProgram);
    // Saved by an editor that starts UTF-8 with a byte-order mark.
    writeList({QString::number(second), QString(), QString::number(second + 1000) + "  ",
               QString::number(first), QStringLiteral(" %1").arg(newProgram)},
              "\xEF\xBB\xBF");

    const Outcome outcome = runLauncher();

    EXPECT_EQ(fileContent(at("order.txt")), std::optional<QByteArray>("first"));
    EXPECT_EQ(stamp("zcx", "order.txt"), "250101000002");
    EXPECT_EQ(outcome.progressValue, 5);
    EXPECT_EQ(outcome.started, QStringList{QStringLiteral("waterhub.exe")});
    EXPECT_TRUE(responder.messages().isEmpty()) << responder.lastMessage().toStdString();
    // A program new to the workstation can be run.
    EXPECT_TRUE(QFileInfo(at("fileposter")).isExecutable());
}

// Builds its own form instead of using runLauncher, so that the timer fires by itself.
TEST_F(SysrenewTest, EmptyListStartsWaterhubOneSecondAfterShowing)
{
    // Another skin is chosen here, yet the form is expected to wear ddyk.skn, so the choice must
    // not reach it.
    folder.setSkin(QStringLiteral("jszy.skn"));
    // An existing list without lines is a normal run; a missing list file is an error.
    writeList({});
    Tfrm_sysrenew form(store.name());
    QStringList started;
    form.setProgramStarter([&](const QString &name) {
        started << name;
        return true;
    });
    form.show();
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The fallback ? makes the check fail when the skin file cannot be read, instead of letting
    // two empty sheets match.
    EXPECT_EQ(form.styleSheet(), ui::loadSkinFile(folder.settingsPath("ddyk.skn")).value_or("?"));
    // Showing alone must start nothing; that is left to the timer.
    EXPECT_TRUE(started.isEmpty());

    // Returns as soon as the condition holds. Five seconds leave a slow machine room beyond the
    // one-second interval.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !started.isEmpty(); }, 5000));
    EXPECT_EQ(started, QStringList{QStringLiteral("waterhub.exe")});
    EXPECT_FALSE(form.isVisible());
    // A timer still running would repeat the work and start waterhub again.
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_TRUE(responder.messages().isEmpty());
}

// Without settings or a server there is nothing to do and nobody to tell.
TEST_F(SysrenewTest, EndsSilentlyWithoutSettingsOrServer)
{
    // The row and the list are in order, so the settings alone explain why silent.dat does not
    // appear.
    const qint64 id = addRow("zcx", "silent.dat", "250101000001", "data");
    writeList({QString::number(id)});
    const QString settings = folder.settingsPath(QStringLiteral("dlinfo.dt"));
    const struct
    {
        const char *name;
        std::function<void()> prepare;
    } cases[] = {
        {"no settings file", [&] { QFile::remove(settings); }},
        {"server unreachable",
         [&] { writeServerSettings(settings, "127.0.0.1:1", serverUser(), serverPassword()); }},
        {"login refused",
         [&] { writeServerSettings(settings, serverHost(), serverUser(), "wrong password"); }},
    };
    // The cases share one settings file. The first removes it and the two later ones write it
    // anew, so neither depends on what the case before it left.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const Outcome outcome = runLauncher();
        EXPECT_TRUE(outcome.closed);
        // Unlike an empty list or a missing public key, this end does not start waterhub.
        EXPECT_TRUE(outcome.started.isEmpty());
        EXPECT_TRUE(responder.messages().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(at("silent.dat")));
    }
}

// A broken list or a failing select is shown, and the launcher then ends without
// starting waterhub instead of leaving a window that cannot be closed.
TEST_F(SysrenewTest, StopsWithAnErrorOnABrokenListOrAFailingSelect)
{
    const qint64 before = addRow("zcx", "before.dat", "250101000001", "before");
    const qint64 after = addRow("zcx", "after.dat", "250101000002", "after");
    // Created like the fixture's store but without the table that the fixture adds there, so the
    // launcher can connect and then fails on its select.
    TestDatabase noStore(false);
    const struct
    {
        const char *name;
        QStringList list; // empty: no list file
        QString database;
        // The message has to name the culprit: the bad line, the list file or the table. The long
        // id has 20 digits, more than a signed 64-bit integer can hold, so it is reported instead
        // of being passed over like an unknown id.
        QString messagePart;
    } cases[] = {
        {"line that is no number",
         {QString::number(before), "12abc", QString::number(after)},
         {},
         "12abc"},
        {"id too large",
         {QString::number(before), "99999999999999999999", QString::number(after)},
         {},
         "99999999999999999999"},
        {"no list file", {}, {}, "dqsj.dt"},
        {"select fails", {QString::number(before)}, noStore.name(), "系统升级"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(at("before.dat"));
        // One responder serves all the cases, so it is emptied to let the count below stand for
        // this run alone.
        responder.clear();
        // Writing an empty list would not do, because that is a valid list and would start
        // waterhub.
        if (c.list.isEmpty())
            QFile::remove(folder.settingsPath(QStringLiteral("dqsj.dt")));
        else
            writeList(c.list);

        const Outcome outcome = runLauncher(c.database);

        EXPECT_TRUE(outcome.closed);
        EXPECT_TRUE(outcome.started.isEmpty());
        // ASSERT rather than EXPECT, because the lines below take the last message and need one to
        // be there.
        ASSERT_EQ(responder.messages().size(), 1);
        EXPECT_TRUE(responder.lastMessage().contains(c.messagePart))
            << responder.lastMessage().toStdString();
        EXPECT_EQ(responder.messages().last().caption, ui::systemCaption());
        EXPECT_FALSE(QFileInfo::exists(at("after.dat")));
    }
    // The lines before the broken one were installed.
    EXPECT_EQ(stamp("zcx", "before.dat"), "250101000001");
}

// The row is properly signed. With no key to check it against, it is passed over like a refused
// row, and waterhub still starts.
TEST_F(SysrenewTest, WithoutThePublicKeyNothingIsInstalled)
{
    const qint64 id = addRow("zcx", "trusted.dat", "250101000001", "data");
    writeList({QString::number(id)});
    QFile::remove(publicKeyPath());

    const Outcome outcome = runLauncher();

    EXPECT_FALSE(QFileInfo::exists(at("trusted.dat")));
    EXPECT_EQ(stamp("zcx", "trusted.dat"), "<none>");
    EXPECT_EQ(outcome.started, QStringList{QStringLiteral("waterhub.exe")});
}

// The whole road through the real store: uploaded and signed by fileposter,
// installed by the launcher.
TEST_F(SysrenewTest, InstallsWhatFileposterUploadedToTheRealStore)
{
    // Process id and time make the word unique, so the select and the delete below touch this
    // test's row and nobody else's.
    const QString word =
        QStringLiteral("rt%1_%2").arg(getpid()).arg(QDateTime::currentMSecsSinceEpoch());
    // Runs its delete when the test is left, also through a failed ASSERT, so no row stays behind
    // in the real store. It opens its own connection and therefore does not depend on one made
    // later in the test.
    struct Cleanup
    {
        QString word;
        ~Cleanup()
        {
            auto connection = testsupport::connect(QStringLiteral("varidaz_ar"));
            exec(*connection, QStringLiteral("delete from A_系统升级 where wjj = ") + quoted(word));
        }
    } cleanup{word};
    // Kept in a folder of its own, so that finding the file under word later proves an install and
    // not the source itself.
    const QString source = folder.path() + QStringLiteral("/upload/meterintake.so");
    QDir().mkpath(QFileInfo(source).path());
    writeFile(source, kProgram);

    Tfrm_scwj poster;
    poster.Button1Click();
    poster.Et_A->setText(word);
    // Answers are queued before the click that asks for them: first the file to upload, then the
    // secret key and the two button answers.
    responder.queueFileName(source);
    poster.SpeedButton1Click();
    responder.queueFileName(secretKeyPath());
    responder.queueMessageAnswer(ui::IdOk);
    responder.queueMessageAnswer(ui::IdNo);
    poster.BitBtn1Click();
    // Stops here when the upload failed, since without a row there is no id to list.
    ASSERT_TRUE(responder.messageTexts().contains(QStringLiteral("文件已经成功上传数据库！")))
        << responder.lastMessage().toStdString();

    auto real = testsupport::connect(QStringLiteral("varidaz_ar"));
    const QString id =
        scalar(*real, QStringLiteral("select id from A_系统升级 where wjj = ") + quoted(word));
    writeList({id});
    const Outcome outcome = runLauncher(QStringLiteral("varidaz_ar"));

    EXPECT_EQ(fileContent(at(word + "/meterintake.so")), std::optional<QByteArray>(kProgram));
    EXPECT_EQ(stamp(word, "meterintake.so").size(), 12);
    EXPECT_EQ(outcome.started, QStringList{QStringLiteral("waterhub.exe")});
}
