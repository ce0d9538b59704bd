/*
 * Drives the upload form the way an administrator would, by filling boxes and clicking buttons,
 * then checks the messages shown, the rows in the store and the local files. Dialogs are answered
 * by the responder, so file names and answers have to be queued before the click that needs them.
 * An upload needs a login first and asks for the private key once per form, after which an
 * accepted key is kept. The store is checked over a connection of its own, apart from the form's.
 * The last test needs no form: it runs the key tool as a separate process.
 */
#include "upgrade/fileposter/U_fileposter.h"

#include "upgrade/tests/upgradefixture.h"

#include "platform/ui/dialogs.h"
#include "runtime/U_subsoft.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace testsupport;
using namespace upgradetest;

namespace {

// Starts with the ELF magic, which the launcher's looksLikeProgram tests for. The octal escape
// ends after three digits; a hex escape would take the E as one more digit.
const QByteArray kProgramBuild = QByteArrayLiteral("\177ELF build");

// Gives the values 0 to 255 in order, then a quote, a backslash, a line break and "0x": 261 bytes
// in all. An upload that treats content as text, or puts it into SQL unescaped, would change or
// break on some of them.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes + "'\\\n0x";
}

// GoogleTest builds a new fixture for every test, so a form starts without a login and without a
// key.
class FileposterTest : public UpgradeFixture
{
protected:
    // The base class is built before the form member, so the store's name is ready to be passed
    // on.
    FileposterTest() : form(store.name())
    {
        QDir().mkpath(sourceFolder());
        form.show();
    }

    QString sourceFolder() const { return folder.path() + QStringLiteral("/dist"); }
    QString source(const QString &name) const { return sourceFolder() + u'/' + name; }

    // Clears the responder before the click, so an older message cannot pass for this one, and
    // again afterwards, so the caller counts its own messages from zero. A failed ASSERT_EQ leaves
    // only this helper; the calling test goes on with the failure recorded.
    void login(Tfrm_scwj &target)
    {
        responder.clear();
        QTest::mouseClick(widget<QPushButton>(&target, "Button1"), Qt::LeftButton);
        ASSERT_EQ(responder.lastMessage(), QStringLiteral("登陆成功"));
        responder.clear();
    }

    // Fills the three boxes as typed and presses 上传.
    void upload(Tfrm_scwj &target, const QString &folderWord, const QString &fileName,
                const QString &path)
    {
        // The stored name in Et_B is independent of the local path in Et_C, so a test can offer
        // x.so under the name sysrenew.
        widget<QLineEdit>(&target, "Et_A")->setText(folderWord);
        widget<QLineEdit>(&target, "Et_B")->setText(fileName);
        widget<QLineEdit>(&target, "Et_C")->setText(path);
        // The click returns only after the upload and its dialogs are over, so callers can check
        // the store on the next line.
        QTest::mouseClick(widget<QPushButton>(&target, "BitBtn1"), Qt::LeftButton);
    }

    // Reads the content as bytes rather than text, so zero bytes and values above 127 can be
    // compared exactly.
    QByteArray storedContent(const QString &id)
    {
        db::Query query(&store.checker());
        query.sql() << QStringLiteral("select wj from A_系统升级 where id = ") + quoted(id);
        query.open();
        return query.field(0).asBytes();
    }

    Tfrm_scwj form;
};

} // namespace

// The cases share one form, so the last one also shows that a form whose logins have failed three
// times can still connect once the settings are right.
TEST_F(FileposterTest, LoginSaysWhetherTheStoreWasReached)
{
    const QString settings = folder.settingsPath(QStringLiteral("dlinfo.dt"));
    // The lambdas run in the loop below, not while the table is built, so dlinfo.dt takes the
    // state of a case just before its click.
    const struct
    {
        const char *name;
        std::function<void()> prepare;
        QString message;
    } cases[] = {
        {"no settings file", [&] { QFile::remove(settings); }, "登陆失败"},
        {"login refused",
         [&] { writeServerSettings(settings, serverHost(), serverUser(), "wrong"); }, "登陆失败"},
        {"server unreachable",
         [&] { writeServerSettings(settings, "127.0.0.1:1", serverUser(), serverPassword()); },
         "登陆失败"},
        {"good settings", [&] { folder.writeServerSettings(); }, "登陆成功"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        responder.clear();
        QTest::mouseClick(widget<QPushButton>(&form, "Button1"), Qt::LeftButton);
        // Fatal on purpose: last() below needs a list that is not empty.
        ASSERT_EQ(responder.messages().size(), 1);
        EXPECT_EQ(responder.lastMessage(), c.message);
        EXPECT_EQ(responder.messages().last().caption, ui::systemCaption());
    }
}

// A press that cannot even read its settings changes nothing: the store reached by
// the earlier login still takes an upload. A press that reaches for the server and
// fails drops the earlier connection, so nothing is uploaded after "登陆失败".
TEST_F(FileposterTest, FailedLoginKeepsOrDropsTheEarlierConnection)
{
    const QString settings = folder.settingsPath(QStringLiteral("dlinfo.dt"));
    login(form);
    // Without dlinfo.dt the click fails before any server is tried, which is the case that keeps
    // the connection.
    QFile::remove(settings);
    QTest::mouseClick(widget<QPushButton>(&form, "Button1"), Qt::LeftButton);
    ASSERT_EQ(responder.lastMessage(), QStringLiteral("登陆失败"));

    writeFile(source("kept.dat"), "kept");
    responder.clear();
    responder.queueFileName(secretKeyPath());
    // OK closes the success message and No keeps the local file, which the second upload below
    // reads again.
    responder.queueMessageAnswer(ui::IdOk);
    responder.queueMessageAnswer(ui::IdNo);
    upload(form, "zcx", "kept.dat", source("kept.dat"));
    EXPECT_EQ(responder.messageTexts().value(0), QStringLiteral("文件已经成功上传数据库！"));
    EXPECT_EQ(storeRows().size(), 1);

    // Now the settings can be read but the server refuses the password, which is the case that
    // drops the connection.
    writeServerSettings(settings, serverHost(), serverUser(), "wrong");
    responder.clear();
    QTest::mouseClick(widget<QPushButton>(&form, "Button1"), Qt::LeftButton);
    ASSERT_EQ(responder.lastMessage(), QStringLiteral("登陆失败"));
    responder.clear();
    // The source is still on disk and the key is already loaded, so the lost login is what stops
    // this upload.
    upload(form, "zcx", "dropped.dat", source("kept.dat"));
    EXPECT_TRUE(responder.lastMessage().contains(QStringLiteral("登陆")))
        << responder.lastMessage().toStdString();
    EXPECT_EQ(storeRows().size(), 1);
}

// The name box gets the last part of the picked path, so /srv/dist/meterintake.so gives
// meterintake.so. The folder word is typed before the pick, so that overwriting it would show.
TEST_F(FileposterTest, FilePickFillsPathAndNameButNotTheFolder)
{
    auto *folderWord = widget<QLineEdit>(&form, "Et_A");
    folderWord->setText(QStringLiteral("sbgl"));
    responder.queueFileName(QStringLiteral("/srv/dist/meterintake.so"));
    QTest::mouseClick(widget<QWidget>(&form, "SpeedButton1"), Qt::LeftButton);
    EXPECT_EQ(widget<QLineEdit>(&form, "Et_C")->text(), QStringLiteral("/srv/dist/meterintake.so"));
    EXPECT_EQ(widget<QLineEdit>(&form, "Et_B")->text(), QStringLiteral("meterintake.so"));
    EXPECT_EQ(folderWord->text(), QStringLiteral("sbgl"));

    // Cancelling the dialog changes nothing.
    QTest::mouseClick(widget<QWidget>(&form, "SpeedButton1"), Qt::LeftButton);
    EXPECT_EQ(widget<QLineEdit>(&form, "Et_B")->text(), QStringLiteral("meterintake.so"));
}

// A second upload of a pair replaces its row: one row, a new id, a later stamp,
// the content byte for byte and a signature the workstations accept.
TEST_F(FileposterTest, UploadReplacesThePairsRowWithASignedOne)
{
    // This row has the same file name under another folder word. It must survive, which shows that
    // a row is replaced by folder word and name together, not by name alone.
    const qint64 other = addRow("xtsz", "meterintake.so", "250101000000", "other pair");
    login(form);
    const QByteArray content = everyByte();
    writeFile(source("meterintake.so"), content);
    // Only the key file is queued. The message boxes get the responder's default answer, which is
    // Yes to the question about deleting the local file.
    responder.queueFileName(secretKeyPath());
    upload(form, "sbgl", "meterintake.so", source("meterintake.so"));
    EXPECT_EQ(responder.messageTexts(),
              QStringList({QStringLiteral("文件已经成功上传数据库！"),
                           QStringLiteral("是否删除本地文件 %1？").arg(source("meterintake.so"))}));
    // Answered Yes: the local copy is gone.
    EXPECT_FALSE(QFileInfo::exists(source("meterintake.so")));
    const QStringList first =
        rows(store.checker(),
             QStringLiteral(
                 "select bb, id from A_系统升级 where wjj = 'sbgl' and wjm = 'meterintake.so'"));
    ASSERT_EQ(first.size(), 1);

    QTest::qWait(1100); // the stamp counts seconds
    writeFile(source("meterintake.so"), "second build");
    responder.clear();
    responder.queueMessageAnswer(ui::IdOk);
    responder.queueMessageAnswer(ui::IdNo);
    upload(form, "sbgl", "meterintake.so", source("meterintake.so")); // the key is not asked again
    EXPECT_TRUE(QFileInfo::exists(source("meterintake.so")));

    const QStringList second = rows(
        store.checker(),
        QStringLiteral(
            "select bb, id, sig from A_系统升级 where wjj = 'sbgl' and wjm = 'meterintake.so'"));
    ASSERT_EQ(second.size(), 1);
    // The columns of a row are joined with '|', so index 0 is the stamp, 1 the id and, in the
    // second query, 2 the signature.
    const QStringList was = first[0].split(u'|');
    const QStringList now = second[0].split(u'|');
    // Ids are compared as numbers, because as text "10" sorts before "9".
    EXPECT_GT(now[1].toLongLong(), was[1].toLongLong());
    // Stamps can be compared as text: they have a fixed width and run from year to second, so
    // 250101000000 sorts before 250101000001.
    EXPECT_GT(now[0], was[0]);
    EXPECT_TRUE(QDateTime::fromString(now[0], QStringLiteral("yyMMddHHmmss")).isValid());
    EXPECT_EQ(storedContent(now[1]), QByteArray("second build"));
    const auto publicKey = upgrade::readPublicKey(publicKeyPath());
    ASSERT_TRUE(publicKey);
    // The stamp is taken from the stored row, so the check fails if the upload signed one stamp
    // and stored another.
    EXPECT_TRUE(upgrade::verifySignature(*publicKey, "sbgl", "meterintake.so", now[0],
                                         "second build", now[2]));
    EXPECT_EQ(scalar(store.checker(),
                     QStringLiteral("select count(*) from A_系统升级 where id = %1").arg(other)),
              "1");

    // The first content, every byte value included, came through unchanged.
    writeFile(source("bytes.bin"), content);
    upload(form, "zcx", "bytes.bin", source("bytes.bin"));
    EXPECT_EQ(
        storedContent(scalar(store.checker(),
                             QStringLiteral("select id from A_系统升级 where wjm = 'bytes.bin'"))),
        content);
}

// Each case stops an upload at a different point, from the missing login to the insert itself. The
// old row and the local file must be the same afterwards, whatever had been done by then.
TEST_F(FileposterTest, FailedUploadLeavesStoreAndLocalFileAsTheyWere)
{
    const QString sourceFile = source("waterhub");
    int commits = 0;
    const struct
    {
        const char *name;
        bool logIn;
        std::function<void()> prepare;
        QString path;
        QString messagePart; // empty: no message at all
    } cases[] = {
        {"before login", false, [] {}, sourceFile, "登陆"},
        {"unreadable file", true, [] {}, source("missing"), "missing"},
        {"folder as file", true, [] {}, sourceFolder(), sourceFolder()},
        {"key dialog cancelled", true, [] {}, sourceFile, ""},
        {"not a key file", true,
         [&] {
             writeFile(source("bad.key"), "# not a key\nAAAA\n");
             responder.queueFileName(source("bad.key"));
         },
         sourceFile, "bad.key"},
        {"session lost before the upload's commit answered", true,
         [&] {
             responder.queueFileName(secretKeyPath());
             // The first commit is that of the packet limit's query.
             setBeforeCommitHook([&] {
                 // The first commit raises the counter to 1 and returns; the second raises it to 2
                 // and goes on to cut the connection.
                 if (++commits < 2)
                     return;
                 // The hook is taken out before the statements below run, so no commit of theirs
                 // can enter it again.
                 setBeforeCommitHook({});
                 // Leaving out this connection and the checker's own leaves the uploading form's
                 // as the one to kill. "select into" accepts a single row, so no other form may be
                 // connected to this database: the fixture's form is not logged in here, and the
                 // forms of earlier cases are gone.
                 const QString own = scalar(store.connection(), "select connection_id()");
                 exec(store.checker(),
                      QStringLiteral("select id into @uploading from information_schema.processlist"
                                     " where db = database() and id not in (connection_id(), %1);"
                                     " kill connection @uploading")
                          .arg(own));
             });
         },
         sourceFile, "Lost connection"},
        {"insert refused after the delete", true,
         [&] {
             responder.queueFileName(secretKeyPath());
             // The old row has been deleted when the trigger refuses the new one, so finding it
             // again shows that the delete was undone. The trigger is made in prepare, after
             // addRow has stored the old row, and is not dropped, so a case added after this one
             // could not insert.
             exec(store.connection(),
                  "CREATE TRIGGER refuse_upload BEFORE INSERT ON A_系统升级 FOR EACH ROW "
                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'upload refused'");
         },
         sourceFile, "upload refused"},
    };
    addRow("zcx", "waterhub", "250101000000", "old build");
    const QStringList before = storeRows();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tfrm_scwj fresh(store.name()); // not logged in, no key yet
        fresh.show();
        writeFile(sourceFile, "new build");
        if (c.logIn)
            login(fresh);
        c.prepare();
        upload(fresh, "zcx", "waterhub", c.path);
        if (c.messagePart.isEmpty()) {
            EXPECT_TRUE(responder.messages().isEmpty()) << responder.lastMessage().toStdString();
        } else {
            ASSERT_EQ(responder.messages().size(), 1);
            EXPECT_TRUE(responder.lastMessage().contains(c.messagePart))
                << responder.lastMessage().toStdString();
        }
        EXPECT_EQ(storeRows(), before);
        EXPECT_EQ(fileContent(sourceFile), std::optional<QByteArray>("new build"));
        responder.clear();
        // Takes the hook out even when a case ended before its second commit, so it cannot fire in
        // the next one.
        setBeforeCommitHook({});
    }
}

// A key is taken only when it signs for the workstations and no one else can read
// it; after a refusal the next upload asks again and the right key then works.
TEST_F(FileposterTest, RefusesAKeyOfAnotherPairOrThatOthersCanRead)
{
    QTemporaryDir keys;
    QString error;
    // This key is valid in itself, but its public half is not the one on the workstation, so it
    // can be refused only for not matching.
    ASSERT_TRUE(
        upgrade::makeKeyPair(keys.filePath("other.key"), keys.filePath("other.pub"), &error))
        << error.toStdString();
    const QString shared = keys.filePath("shared.key");
    // Copies the right key, so the permissions are the only reason left to refuse it. With
    // ReadGroup the copy gets mode 0640, with ReadOther 0604.
    const auto withPermissions = [&](QFileDevice::Permissions extra) {
        // QFile::copy does not overwrite, so the copy of the case before has to go first.
        QFile::remove(shared);
        QFile::copy(secretKeyPath(), shared);
        QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner | extra);
    };
    // Kept because the last case deletes the file; the loop writes it back, and the upload after
    // the loop needs it.
    const auto publicKey = fileContent(publicKeyPath());
    const struct
    {
        const char *name;
        std::function<void()> prepare;
        QString key;
        QString messagePart;
    } cases[] = {
        {"key of another pair", [] {}, keys.filePath("other.key"), "不是一对"},
        {"readable by the group", [&] { withPermissions(QFileDevice::ReadGroup); }, shared,
         "其他用户"},
        {"readable by everyone", [&] { withPermissions(QFileDevice::ReadOther); }, shared,
         "其他用户"},
        {"no public key to check against", [&] { QFile::remove(publicKeyPath()); },
         secretKeyPath(), "upgradekey.pub"},
    };
    login(form);
    writeFile(source("waterhub"), kProgramBuild);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        responder.clear();
        // A refused key is not kept by the form, so every case is asked for a key file and has to
        // queue one.
        responder.queueFileName(c.key);
        upload(form, "zcx", "waterhub", source("waterhub"));
        ASSERT_EQ(responder.messages().size(), 1);
        EXPECT_TRUE(responder.lastMessage().contains(c.messagePart))
            << responder.lastMessage().toStdString();
        EXPECT_TRUE(storeRows().isEmpty());
        writeFile(publicKeyPath(), *publicKey);
    }
    responder.clear();
    responder.queueFileName(secretKeyPath());
    responder.queueMessageAnswer(ui::IdOk);
    responder.queueMessageAnswer(ui::IdNo);
    upload(form, "zcx", "waterhub", source("waterhub"));
    EXPECT_EQ(responder.messageTexts().value(0), QStringLiteral("文件已经成功上传数据库！"));
    EXPECT_EQ(storeRows().size(), 1);
}

// The uploader warns before storing a row that the launcher would pass over; the
// administrator decides.
TEST_F(FileposterTest, WarnsAboutAPlaceTheLauncherRefuses)
{
    // Backslashes are doubled in the source: the third folder word is a, two backslashes and b,
    // with the empty level between the two. The last two cases are well-formed names, but they
    // stand for the launcher's program and its public key, which isLauncherFile refuses.
    const struct
    {
        const char *name;
        QString folderWord;
        QString fileName;
    } cases[] = {
        {"parent folder", "..", "x.so"},
        {"path as folder word", "sbgl/x", "x.so"},
        {"empty level", "a\\\\b", "x.so"},
        {"drive", "C:\\tmp", "x.so"},
        {"empty file name", "zcx", ""},
        {"launcher itself", "zcx", "sysrenew"},
        {"trusted public key", "sjsz", "upgradekey.pub"},
    };
    login(form);
    writeFile(source("x.so"), "module");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        responder.clear();
        // No ends the upload at the warning, so one message is expected and no key file is queued.
        responder.queueMessageAnswer(ui::IdNo);
        upload(form, c.folderWord, c.fileName, source("x.so"));
        ASSERT_EQ(responder.messages().size(), 1);
        EXPECT_EQ(responder.messages()[0].flags, ui::MbYesNo);
        EXPECT_TRUE(responder.lastMessage().contains(QStringLiteral("不会安装")))
            << responder.lastMessage().toStdString();
        EXPECT_TRUE(storeRows().isEmpty());
    }
    // Going on anyway stores the row as typed.
    responder.clear();
    // The three message answers are used in order: Yes to the warning, OK to the success message,
    // No to deleting the local file.
    responder.queueMessageAnswer(ui::IdYes);
    responder.queueFileName(secretKeyPath());
    responder.queueMessageAnswer(ui::IdOk);
    responder.queueMessageAnswer(ui::IdNo);
    upload(form, "..", "x.so", source("x.so"));
    ASSERT_EQ(storeRows().size(), 1);
    EXPECT_TRUE(storeRows()[0].contains("|..|x.so|")) << storeRows()[0].toStdString();
}

// A batch larger than the packet limit is not sent: the message the administrator's
// notes name, the store unchanged, the connection still good for a smaller file.
TEST_F(FileposterTest, FileOverThePacketLimitGetsTheServersMessage)
{
    form.limitPacketSize(4096);
    login(form);
    writeFile(source("big.so"), QByteArray(2100, 'x')); // over 4200 bytes as hex
    responder.queueFileName(secretKeyPath());
    upload(form, "sbgl", "big.so", source("big.so"));
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_TRUE(responder.lastMessage().contains(
        QStringLiteral("Got a packet bigger than 'max_allowed_packet' bytes")))
        << responder.lastMessage().toStdString();
    EXPECT_TRUE(storeRows().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(source("big.so")));

    // 1500 bytes become 3000 hex digits, which leaves 1096 of the 4096 bytes for the rest of the
    // batch. No key file is queued: the key chosen for the refused upload is still held.
    writeFile(source("small.so"), QByteArray(1500, 'x'));
    responder.clear();
    responder.queueMessageAnswer(ui::IdOk);
    responder.queueMessageAnswer(ui::IdNo);
    upload(form, "sbgl", "small.so", source("small.so"));
    EXPECT_EQ(responder.messageTexts().value(0), QStringLiteral("文件已经成功上传数据库！"));
    EXPECT_EQ(storeRows().size(), 1);
}

// The file is held as read and as its hex literal, nothing more: a 100 MB program
// once took 3 GB. The peak is measured from the kernel's high-water mark, reset
// just before the upload.
TEST_F(FileposterTest, UploadHoldsAboutThreeTimesTheFileSize)
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // Without this file the high-water mark would still hold the peak of earlier work, and the
    // measurement would mean nothing.
    if (!clearRefs.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "the peak memory of the process cannot be reset here";
    // Finds the line that starts with the name and returns its number: "VmRSS:   1234 kB" gives
    // 1234, and a missing line gives -1. The LL suffix matches the type of toLongLong, since both
    // returns of the lambda must have one type.
    const auto memoryKb = [](const char *name) {
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(name))
                return line.mid(qstrlen(name)).trimmed().split(' ').value(0).toLongLong();
        }
        return -1LL;
    };
    constexpr qint64 kSize = 32 * 1024 * 1024;
    login(form);
    {
        // The inner block frees this 32 MB buffer before the baseline is read.
        QByteArray content(kSize, '\0');
        // Puts the page number into the first byte of every 4096: offset 8192 gets 2, and offset 1
        // MB gets 256, which wraps to 0 in a char.
        for (qint64 i = 0; i < kSize; i += 4096)
            content[i] = static_cast<char>(i >> 12);
        writeFile(source("large.so"), content);
    }
    // The key is loaded before the measured upload, so only the upload counts.
    writeFile(source("tiny.so"), "tiny");
    responder.queueFileName(secretKeyPath());
    upload(form, "sbgl", "tiny.so", source("tiny.so"));
    responder.clear();

    // Writing 5 sets the kernel's peak, VmHWM, back to the current resident size.
    clearRefs.write("5");
    // QFile buffers what is written, so closing is what makes sure the reset reaches the kernel
    // before the baseline is read.
    clearRefs.close();
    const qint64 before = memoryKb("VmRSS:");
    upload(form, "sbgl", "large.so", source("large.so"));
    const qint64 peak = memoryKb("VmHWM:");
    ASSERT_EQ(responder.messageTexts().value(0), QStringLiteral("文件已经成功上传数据库！"));
    // The content once and its hex form at twice the size make 96 MB for a 32 MB file. The limit
    // of 3.5 times is 112 MB, which leaves 16 MB for everything else. The readings are in kB,
    // hence the factor 1024.
    EXPECT_LE((peak - before) * 1024, kSize * 7 / 2)
        << "peak grew by " << (peak - before) / 1024 << " MB for a 32 MB file";
    // In SQL, length counts bytes, so this shows that the measured upload stored all 33554432 of
    // them.
    EXPECT_EQ(scalar(store.checker(),
                     QStringLiteral("select length(wj) from A_系统升级 where wjm = 'large.so'")),
              QString::number(kSize));
}

// Presses the button three times: before a login it only asks for one, answered No it keeps both
// rows, and answered Yes it empties the table.
TEST_F(FileposterTest, EmptyingTheStoreAsksFirst)
{
    addRow("zcx", "waterhub", "250101000000", "build");
    addRow("sbgl", "meterintake.so", "250101000000", "module");
    QTest::mouseClick(widget<QPushButton>(&form, "BitBtn2"), Qt::LeftButton);
    EXPECT_TRUE(responder.lastMessage().contains(QStringLiteral("登陆")));
    EXPECT_EQ(storeRows().size(), 2);

    login(form);
    responder.queueMessageAnswer(ui::IdNo);
    QTest::mouseClick(widget<QPushButton>(&form, "BitBtn2"), Qt::LeftButton);
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].flags, ui::MbYesNo);
    EXPECT_EQ(storeRows().size(), 2);

    responder.clear();
    // Nothing is queued, so the responder's default Yes confirms the question.
    QTest::mouseClick(widget<QPushButton>(&form, "BitBtn2"), Qt::LeftButton);
    EXPECT_EQ(responder.lastMessage(), QStringLiteral("数据库已经成功格式化！"));
    EXPECT_TRUE(storeRows().isEmpty());
}

// The one command of the administrator's notes makes a pair the uploader and the
// launcher agree on, and never overwrites a private key.
TEST(UpgradeKey, MakesAKeyPairOnceAndKeepsThePrivateHalfPrivate)
{
    QTemporaryDir dir;
    const QString secret = dir.path() + QStringLiteral("/upload.key");
    const QString publicKey = dir.path() + QStringLiteral("/upgradekey.pub");
    QProcess tool;
    // UPGRADEKEY_PROGRAM has to expand to a string literal, as QStringLiteral accepts nothing
    // else. The private key's path comes first, the public key's second.
    tool.start(QStringLiteral(UPGRADEKEY_PROGRAM), {secret, publicKey});
    // Waits at most ten seconds; the exit code has no meaning until the process has ended.
    ASSERT_TRUE(tool.waitForFinished(10000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // Qt reports the current user's rights in separate User bits beside the Owner bits. With those
    // masked out, the rest must be exactly owner read and write, mode 0600, so a group or other
    // bit fails the test.
    EXPECT_EQ(QFile::permissions(secret) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);

    QString error;
    const auto key = upgrade::SigningKey::load(secret, &error);
    ASSERT_TRUE(key) << error.toStdString();
    // The public key derived from the loaded private key must equal the one the tool wrote to its
    // own file.
    EXPECT_EQ(upgrade::readPublicKey(publicKey), std::optional<QByteArray>(key->publicKey()));
    const QString signature = key->sign("zcx", "waterhub", "250101000000", "build");
    EXPECT_TRUE(upgrade::verifySignature(key->publicKey(), "zcx", "waterhub", "250101000000",
                                         "build", signature));
    // One added byte must be enough to make the same signature fail, with all other fields
    // unchanged.
    EXPECT_FALSE(upgrade::verifySignature(key->publicKey(), "zcx", "waterhub", "250101000000",
                                          "build!", signature));

    const auto secretBefore = fileContent(secret);
    // The same paths are given again, so the tool meets an existing private key: it must report
    // failure through its exit code and leave that file as it was.
    tool.start(QStringLiteral(UPGRADEKEY_PROGRAM), {secret, publicKey});
    ASSERT_TRUE(tool.waitForFinished(10000));
    EXPECT_NE(tool.exitCode(), 0);
    EXPECT_EQ(fileContent(secret), secretBefore);
}
