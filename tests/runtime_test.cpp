// The runtime's helpers: scrambled text, the journal name, passwords, the server
// settings file and the connection, grids and their export, Qt's own texts.

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/clock.h"
#include "runtime/formhelpers.h"
#include "runtime/moduleform.h"
#include "runtime/progress.h"
#include "runtime/qttranslations.h"
#include "runtime/querypage.h"
#include "runtime/reportgrid.h"

#include "platform/db/dberror.h"
#include "platform/os/secretstore.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Byte i of the GBK text, counted from 0, goes up by 2*i: "abc" becomes 'a'+0, 'b'+2, 'c'+4, which
// is "adg". UnscrambleText has to undo this exactly, so the test goes both ways and also covers
// the texts that cannot be scrambled.
TEST(ScrambledText, ShiftsEachByteByTwiceItsPlace)
{
    EXPECT_EQ(ScrambleText(QStringLiteral("abc")), QByteArray("adg"));
    // The samples mix plain ASCII, two-byte characters, a separator and the empty text. Empty
    // input still has to give a result, an empty one, and not the refusal that a missing value
    // stands for.
    for (const QString &text : {QStringLiteral("jszy.skn"), QStringLiteral("PSWD;口令 x;"),
                                QStringLiteral("a"), QString()}) {
        const auto scrambled = ScrambleText(text);
        ASSERT_TRUE(scrambled) << text.toStdString();
        EXPECT_EQ(UnscrambleText(*scrambled), text);
        if (!text.isEmpty()) {
            // Place 0 has a shift of zero, so the first byte stays as GBK wrote it. The empty text
            // has no such byte, hence the condition.
            EXPECT_EQ(scrambled->at(0), text::toGbkLossy(text).at(0));
        }
    }
    // "啊" is B0 A1 in GBK; at byte 40 the shift of 80 turns B0 into zero: refused
    // rather than cut short.
    EXPECT_FALSE(ScrambleText(QString(40, u'a') + QStringLiteral("啊")));
    // One place earlier the same character passes: B0 at byte 39 gets 78 and becomes FE, and A1 at
    // byte 40 gets 80 and becomes F1, so neither turns into zero.
    EXPECT_TRUE(ScrambleText(QString(39, u'a') + QStringLiteral("啊")));
    // GBK has no code for this character, so the text is refused instead of being stored with a
    // substitute.
    EXPECT_FALSE(ScrambleText(QStringLiteral("😀")));
    // A reader stops at the first zero byte, as stored files always did.
    EXPECT_EQ(UnscrambleText(QByteArray("adg\0zz", 6)), QStringLiteral("abc"));
}

// Qt's standard buttons read as the messages name them (点击[是]).
TEST(QtTranslations, StandardButtonsReadInChinese)
{
    // The translators installed here hang on the application object, not on this test, so they
    // would go on translating in later tests if they were not removed at the end.
    ASSERT_TRUE(installQtTranslations());
    QMessageBox box;
    const struct
    {
        QMessageBox::StandardButton button;
        const char *text;
    } cases[] = {{QMessageBox::Yes, "是"}, {QMessageBox::No, "否"},
                 {QMessageBox::Ok, "确定"}, {QMessageBox::Cancel, "取消"}};
    for (const auto &c : cases) {
        box.setStandardButtons(c.button);
        // The mnemonic, where Qt adds one, follows in brackets: "是(&Y)".
        const QString text = box.button(c.button)->text();
        // Everything before the first bracket counts, so "是(&Y)" is compared as "是"; a text
        // without a bracket is compared whole.
        EXPECT_EQ(text.section(u'(', 0, 0), QString::fromUtf8(c.text)) << text.toStdString();
    }
    for (QTranslator *translator : qApp->findChildren<QTranslator *>())
        QCoreApplication::removeTranslator(translator);
}

// The export's save dialog shows its list in Chinese as well: a folder's type and the
// dates read as the program's locale writes them, not "Folder" and "18 Dec 2024".
TEST(QtTranslations, TheSaveDialogListsTypesAndDatesInChinese)
{
    ASSERT_TRUE(installQtTranslations());
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("导出")));
    // Taken before the dialog opens, so the expected date comes from the folder itself and not
    // from what the list shows.
    const QDateTime modified = QFileInfo(folder.filePath(QStringLiteral("导出"))).lastModified();
    QString type;
    QString date;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(20);
    // exportGrid does not return while its modal dialog is open, so the list can only be read from
    // inside the dialog's own event loop. This timer does that and writes its findings into the
    // locals above; it must be running before exportGrid is called.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Early ticks may come before the dialog is up. The tree view belongs to Qt's own file
        // dialog; a dialog drawn by the desktop would have no such child to find.
        const auto *list = dialog ? dialog->findChild<QTreeView *>() : nullptr;
        if (!list)
            return;
        const QAbstractItemModel *shown = list->model();
        // Qt's file model reads a folder in the background, so the rows may still be missing on
        // one tick and there on the next. Column 2 holds the type and column 3 the date of change.
        for (int row = 0; row < shown->rowCount(list->rootIndex()); ++row) {
            const QModelIndex name = shown->index(row, 0, list->rootIndex());
            if (name.data().toString() == QStringLiteral("导出")) {
                type = name.siblingAtColumn(2).data().toString();
                date = name.siblingAtColumn(3).data().toString();
            }
        }
        // Once the row is read, or five seconds have gone by with the list open but the row not
        // found, the dialog is cancelled so that exportGrid can return. After a timeout the type
        // is still empty and the expectations below fail.
        if (!type.isEmpty() || waited.elapsed() > 5000) {
            poll.stop();
            dialog->reject();
        }
    });
    poll.start();
    ui::StringGrid grid;
    querypage::exportGrid(&grid, folder.filePath(QStringLiteral("列表")), true);

    EXPECT_EQ(type, QStringLiteral("文件夹"));
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    EXPECT_EQ(date, chinese.toString(modified, QLocale::ShortFormat));
    for (QTranslator *translator : qApp->findChildren<QTranslator *>())
        QCoreApplication::removeTranslator(translator);
    // The default locale belongs to the whole process; later tests start again from the system's.
    QLocale::setDefault(QLocale::system());
}

// The last day of one year and the first of the next must give different names. Called without a
// date, the function takes the year from today.
TEST(YearTableName, FollowsTheCalendarYear)
{
    EXPECT_EQ(YearTableName(QDate(2018, 12, 31)), QStringLiteral("SF_2018"));
    EXPECT_EQ(YearTableName(QDate(2019, 1, 1)), QStringLiteral("SF_2019"));
    EXPECT_EQ(YearTableName(), QStringLiteral("SF_%1").arg(QDate::currentDate().year()));
}

TEST(WorkstationClock, ASetClockNamesTheJournalUntilTheRealOneIsGivenBack)
{
    const QDateTime newYear(QDate(2031, 1, 1), QTime(0, 0, 5));
    // The set time is held outside this test and reaches YearTableName() through its default date,
    // so no date has to be passed for the name to become SF_2031.
    workstation::setNow(newYear);
    EXPECT_EQ(workstation::now(), newYear);
    EXPECT_EQ(workstation::today(), QDate(2031, 1, 1));
    EXPECT_EQ(YearTableName(), QStringLiteral("SF_2031"));
    // An invalid QDateTime is the signal to go back to the real clock. Without this call every
    // later test in the process would still be in 2031.
    workstation::setNow(QDateTime());
    EXPECT_EQ(workstation::today(), QDate::currentDate());
    EXPECT_EQ(YearTableName(), QStringLiteral("SF_%1").arg(QDate::currentDate().year()));
}

// CheckPassword accepts two stored forms: a salted hash, and the older scrambled text. Outer
// blanks are dropped both when hashing and when checking, while case counts.
TEST(Passwords, HashFormAndOlderScrambledForm)
{
    const QString first = HashPassword(QStringLiteral("  s3cret "));
    const QString second = HashPassword(QStringLiteral("s3cret"));
    EXPECT_NE(first, second); // a new salt each time
    // The first hash was made from "  s3cret " and the second from "s3cret", yet both must accept
    // the same entries. Since the salts differ, comparing two stored hashes says nothing about
    // whether the passwords are equal.
    for (const QString &stored : {first, second}) {
        EXPECT_TRUE(isPasswordHash(stored));
        EXPECT_LE(stored.size(), 50);
        EXPECT_TRUE(CheckPassword(QStringLiteral("s3cret"), stored));
        EXPECT_TRUE(CheckPassword(QStringLiteral(" s3cret  "), stored));
        EXPECT_FALSE(CheckPassword(QStringLiteral("S3cret"), stored));
        EXPECT_FALSE(CheckPassword(QString(), stored));
    }
    // The older form is the scrambled bytes read back as GBK text, so "Old" is stored as "Onh"
    // ('l'+2, 'd'+4). It must not be taken for a hash, or it would be checked in the wrong way.
    const QString scrambled = text::fromGbkLossy(*ScrambleText(QStringLiteral("Old口令")));
    EXPECT_FALSE(isPasswordHash(scrambled));
    EXPECT_TRUE(CheckPassword(QStringLiteral("Old口令"), scrambled));
    EXPECT_FALSE(CheckPassword(QStringLiteral("old口令"), scrambled));
    // An empty stored value lets nobody in, not even with an empty password.
    EXPECT_FALSE(CheckPassword(QString(), QString()));
    EXPECT_FALSE(CheckPassword(QStringLiteral("x"), QString()));
    // A damaged hash never checks.
    QString damaged = first;
    // The replacement depends on what is there, so the character changes in every case: an 'A'
    // becomes 'B', anything else becomes 'A'.
    damaged[10] = damaged[10] == u'A' ? u'B' : u'A';
    EXPECT_FALSE(CheckPassword(QStringLiteral("s3cret"), damaged));
}

// Each test gets a fresh fixture, and with it a program folder object of its own to hold the
// settings file, so no test reads what another one wrote.
class ServerSettingsTest : public ::testing::Test
{
protected:
    QString settingsFile() const { return m_folder.settingsPath(QStringLiteral("dlinfo.dt")); }
    // Scrambles the lines but leaves the password otherwise unprotected, which is how older files
    // look. Each line must be one that ScrambleText accepts, because its result is used without a
    // check.
    void writePlainLines(const QStringList &lines)
    {
        QList<QByteArray> scrambled;
        for (const QString &line : lines)
            scrambled << *ScrambleText(line);
        ASSERT_TRUE(writeScrambledLines(settingsFile(), scrambled));
    }

    testsupport::ProgramFolder m_folder;
};

TEST_F(ServerSettingsTest, ProtectedPasswordsOfEveryLengthStayOnOneCleanLine)
{
    const QString alphabet = QStringLiteral("aZ9!#$%^&*()_+-=.,/?<>[]{}|~`密码");
    for (int length = 1; length <= 20; ++length) {
        QString password;
        // Steps of 7 through the 31 characters never repeat within 20 places, and adding the
        // length makes each password start elsewhere. Length 2 takes places 2 and 9, giving "9*".
        for (int i = 0; i < length; ++i)
            password += alphabet[(i * 7 + length) % alphabet.size()];
        SCOPED_TRACE(password.toStdString());
        ASSERT_TRUE(writeServerSettings(settingsFile(), QStringLiteral("db.example:3306"),
                                        QStringLiteral("waterhub"), password));
        const QList<QByteArray> lines = readScrambledLines(settingsFile());
        // The order is fixed when writing: server, login, password. The checks on lines[2] here
        // and in the connection test rely on it.
        ASSERT_EQ(lines.size(), 3);
        // A zero byte would end the text early when it is unscrambled, and a line break would
        // split one entry into two.
        for (const QByteArray &line : lines)
            EXPECT_FALSE(line.contains('\0') || line.contains('\r') || line.contains('\n'));
        // A very short password could turn up in the protected text by chance, a single letter
        // above all, so its absence is only checked from six characters on.
        if (length >= 6) {
            EXPECT_FALSE(UnscrambleText(lines[2]).contains(password));
        }
        const auto settings = readServerSettings(settingsFile());
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->server, QStringLiteral("db.example:3306"));
        EXPECT_EQ(settings->login, QStringLiteral("waterhub"));
        EXPECT_EQ(settings->password, password);
        EXPECT_FALSE(settings->passwordWasPlain);
    }
}

// Entries are found by their key and not by their place, and a value ends at the next semicolon,
// so "IP;server1;ignored;" gives "server1". The later "ip" line does not replace it, and the line
// without a separator is passed over.
TEST_F(ServerSettingsTest, ReadsOlderFilesInAnyOrder)
{
    writePlainLines({QStringLiteral("PSWD;plain pw;"), QStringLiteral("USER;sa;"),
                     QStringLiteral("IP;server1;ignored;"), QStringLiteral("ip;other;"),
                     QStringLiteral("no separator")});
    const auto settings = readServerSettings(settingsFile());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->server, QStringLiteral("server1"));
    EXPECT_EQ(settings->login, QStringLiteral("sa"));
    EXPECT_EQ(settings->password, QStringLiteral("plain pw"));
    // This flag tells ConnectDatabase that the file still holds a readable password and has to be
    // rewritten.
    EXPECT_TRUE(settings->passwordWasPlain);

    // A missing file gives no settings at all, which a caller can tell from settings that are
    // there but empty.
    EXPECT_FALSE(readServerSettings(m_folder.settingsPath(QStringLiteral("missing.dt"))));
}

// Needs a reachable server that has the database zls_ts_0. One connection object goes through all
// the steps, so each starts from the state the one before left behind.
TEST_F(ServerSettingsTest, ConnectCreatesAMissingFileAndRewritesAPlainPassword)
{
    db::MariaDbConnection connection;
    // With no file there is nothing to connect with: the call fails, but leaves an empty file in
    // place to be filled in.
    EXPECT_FALSE(ConnectDatabase(&connection, QStringLiteral("zls_ts_0")));
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_EQ(QFile(settingsFile()).size(), 0);

    writePlainLines({QStringLiteral("IP;") + testsupport::serverHost() + u';',
                     QStringLiteral("USER;") + testsupport::serverUser() + u';',
                     QStringLiteral("PSWD;") + testsupport::serverPassword() + u';'});
    ASSERT_TRUE(ConnectDatabase(&connection, QStringLiteral("zls_ts_0")));
    EXPECT_EQ(testsupport::scalar(connection, QStringLiteral("select database()")),
              QStringLiteral("zls_ts_0"));
    const auto rewritten = readServerSettings(settingsFile());
    ASSERT_TRUE(rewritten);
    EXPECT_FALSE(rewritten->passwordWasPlain);
    // The password line begins with "PSWD;", five characters, so mid(5) leaves the stored value
    // alone. It must now be in protected form.
    EXPECT_TRUE(os::isProtected(UnscrambleText(readScrambledLines(settingsFile())[2]).mid(5)));

    // Switching databases reuses the same connection object.
    testsupport::TestDatabase other;
    ASSERT_TRUE(ConnectDatabase(&connection, other.name()));
    EXPECT_EQ(testsupport::scalar(connection, QStringLiteral("select database()")), other.name());

    writePlainLines({QStringLiteral("IP;") + testsupport::serverHost() + u';',
                     QStringLiteral("USER;") + testsupport::serverUser() + u';',
                     QStringLiteral("PSWD;wrong;")});
    // A failed attempt also ends the connection that was open before. Otherwise the caller could
    // go on working in the previous database without noticing.
    EXPECT_FALSE(ConnectDatabase(&connection, QStringLiteral("zls_ts_0")));
    EXPECT_FALSE(connection.isOpen());
}

class GridTest : public ::testing::Test
{
protected:
    // Declared before the query because the query is built on this database's connection; members
    // are destroyed in reverse order, so the query goes first.
    testsupport::TestDatabase m_database{false};
    db::Query m_query{&m_database.connection()};
    ui::StringGrid m_grid;

    // Builds the rows without a table, one select per row joined by "union all"; the first select
    // names the columns. For a count of 0 a single select with a false condition still gives the
    // three columns but no row, so header handling can be tested on an empty result.
    void openRows(int count)
    {
        QStringList selects;
        for (int i = 1; i <= count; ++i)
            selects << QStringLiteral("select %1 as 编号, '行%1' as 名称, null as 备注").arg(i);
        if (count == 0)
            selects << QStringLiteral("select 1 as 编号, 'x' as 名称, null as 备注 from dual where 1=0");
        RunSql(m_query, selects.join(QStringLiteral(" union all ")), true);
    }
};

// The grid has one row more than the result for the header and one column more on the left, so 20
// rows of 3 columns give 21 by 4. Cells are addressed as (column, row): cell(2, 20) is the second
// field of the twentieth record.
TEST_F(GridTest, FillShowsHeaderAndRowsAndShrinksToOneBlankRow)
{
    openRows(20);
    FillGridFromDataSet(m_query, &m_grid);
    EXPECT_EQ(m_grid.rowCount(), 21);
    EXPECT_EQ(m_grid.colCount(), 4);
    EXPECT_EQ(m_grid.columnWidth(0), 7);
    EXPECT_EQ(m_grid.columnWidth(2), 70);
    EXPECT_EQ(m_grid.cell(1, 0), QStringLiteral("编号"));
    EXPECT_EQ(m_grid.cell(2, 20), QStringLiteral("行20"));
    // A database null is shown as an empty cell.
    EXPECT_EQ(m_grid.cell(3, 5), QString());

    openRows(0);
    FillGridFromDataSet(m_query, &m_grid);
    // An empty result leaves the header and one blank row, and the texts of the earlier 20 rows
    // must be gone from it.
    EXPECT_EQ(m_grid.rowCount(), 2);
    EXPECT_EQ(m_grid.cell(2, 0), QStringLiteral("名称"));
    EXPECT_EQ(m_grid.cell(2, 1), QString());
}

TEST_F(GridTest, FilledColumnsShowTheirText)
{
    const QString address = QStringLiteral("幸福路幸福小区12栋3单元501室");
    // Four cases in one row: a long number, an address, a text shorter than the usual width, and
    // one far too long to be shown whole.
    RunSql(m_query,
           QStringLiteral("select '999999999999999' as 票据编号, '%1' as 家庭住址, 'x' as 标识, "
                          "repeat('长', 200) as 备注")
               .arg(address),
           true);
    FillGridFromDataSet(m_query, &m_grid);
    // Measured in the grid's own font, so the expectations hold whatever font the machine uses.
    const QFontMetrics metrics = m_grid.fontMetrics();
    EXPECT_GE(m_grid.columnWidth(1), metrics.horizontalAdvance(QStringLiteral("999999999999999")));
    EXPECT_GE(m_grid.columnWidth(2), metrics.horizontalAdvance(address));
    EXPECT_EQ(m_grid.columnWidth(3), 70);
    // A very long text does not push the other columns out of sight.
    EXPECT_LT(m_grid.columnWidth(4), 400);
    EXPECT_GT(m_grid.columnWidth(4), m_grid.columnWidth(2));
}

// A box whose items come after it is first shown grows to show the longest.
TEST(EntryBoxes, ComboBoxGrowsWithItemsAddedLater)
{
    QWidget form;
    QComboBox *box = newCombo(&form, "CmbBox_AB");
    // Shown while still empty on purpose: by default a Qt combo box fixes its width to the items
    // it has at its first showing, and items added later would be cut off.
    form.show();
    const QString longest = QStringLiteral("城东开发区第二供水片区3号总表");
    box->addItems({QStringLiteral("北区"), longest});
    EXPECT_GE(box->sizeHint().width(), box->fontMetrics().horizontalAdvance(longest));
}

// RefillGrid differs from FillGridFromDataSet in leaving the widths alone. Its last argument
// decides whether row 0 takes the field names or keeps the titles already there.
TEST_F(GridTest, RefillKeepsWidthsAndOptionallyTheHeader)
{
    m_grid.setColCount(4);
    m_grid.setColumnWidth(2, 150);
    m_grid.setCell(1, 0, QStringLiteral("旧标题"));
    openRows(3);
    RefillGrid(m_query, &m_grid, false);
    EXPECT_EQ(m_grid.rowCount(), 4);
    EXPECT_EQ(m_grid.columnWidth(2), 150);
    EXPECT_EQ(m_grid.cell(1, 0), QStringLiteral("旧标题"));
    EXPECT_EQ(m_grid.cell(2, 3), QStringLiteral("行3"));

    // An empty result clears the old texts down to one blank row, with the kept title still above
    // it.
    openRows(0);
    RefillGrid(m_query, &m_grid, false);
    EXPECT_EQ(m_grid.rowCount(), 2);
    EXPECT_EQ(m_grid.cell(1, 0), QStringLiteral("旧标题"));
    EXPECT_EQ(m_grid.cell(1, 1), QString());

    openRows(1);
    RefillGrid(m_query, &m_grid, true);
    EXPECT_EQ(m_grid.cell(1, 0), QStringLiteral("编号"));
}

// A double holds about 16 digits and would lose the cents here, so the sums are compared as exact
// decimal text. Ten times 99999999999999.99 is 999999999999999.90.
TEST(ColumnTotal, AddsTheLargestBalancesExactly)
{
    ui::StringGrid grid;
    grid.setColCount(3);
    grid.setRowCount(12);
    for (int row = 1; row <= 10; ++row) {
        grid.setCell(1, row, QString::number(row));
        grid.setCell(2, row, QStringLiteral("99999999999999.99"));
    }
    grid.setCell(2, 11, QStringLiteral("-0.09")); // no key: left out
    EXPECT_EQ(columnTotal(&grid, 2, 1).toString(2), QStringLiteral("999999999999999.90"));
    grid.setCell(2, 10, QStringLiteral("9999999999999999.99"));
    // Nine old amounts make 899999999999999.91, and the new one in row 10 adds
    // 9999999999999999.99.
    EXPECT_EQ(columnTotal(&grid, 2, 1).toString(2), QStringLiteral("10899999999999999.90"));
    // Without a key column every row counts, so row 11 now takes its 0.09 off: .90 becomes .81.
    EXPECT_EQ(columnTotal(&grid, 2).toString(2), QStringLiteral("10899999999999999.81"));
    // A group sum from the server may outgrow the column's 16 digits.
    grid.setCell(2, 1, QStringLiteral("99999999999999999999.99"));
    EXPECT_EQ(columnTotal(&grid, 2, 1).toString(2), QStringLiteral("100010799999999999999.90"));
}

// A message given no caption carries the system's name, not the program file's; the
// export's save dialog is captioned in Chinese.
TEST(Messages, CaptionsAreTheSystems)
{
    // Records each message and file dialog, so their captions can be read after the calls have
    // returned.
    testsupport::DialogResponder dialogs;
    ShowMessageBox(QStringLiteral("请选择申请水表故障的用户！"), QString(), ui::MbOk);
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("泺芫自来水管理系统"));
    // The error box of a failing handler too, a lost server included.
    ModuleForm::guarded([] {
        throw db::DbError(QStringLiteral("Lost connection to server during query"), 2013);
    });
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("泺芫自来水管理系统"));
    EXPECT_TRUE(dialogs.messages().last().flags & ui::MbIconError);

    ui::StringGrid grid;
    querypage::exportGrid(&grid, QString(), true);
    EXPECT_EQ(dialogs.fileDialogCaptions(), QStringList{QStringLiteral("保存文件")});
}

// The grid keeps its texts in a model: moving rows and changing the number of
// columns or rows keep every text where the grid says it is, and clicks and the
// cursor report cells as (row, column).
TEST_F(GridTest, RowsAndColumnsChangeKeepingTheirTexts)
{
    openRows(4);
    FillGridFromDataSet(m_query, &m_grid);
    // Reads the name column below the header, which shows the order of the rows at a glance.
    const auto names = [this] {
        QStringList texts;
        for (int row = 1; row < m_grid.rowCount(); ++row)
            texts << m_grid.cell(2, row);
        return texts;
    };
    QList<std::pair<int, int>> moves;
    QObject::connect(&m_grid, &ui::StringGrid::rowMoved,
                     [&](int from, int to) { moves << std::pair{from, to}; });
    // The moved row ends up at the target place and those between close the gap: moving 1 to 3
    // turns 1,2,3,4 into 2,3,1,4. Moving 4 to 1 then gives 4,2,3,1.
    m_grid.moveRow(1, 3);
    EXPECT_EQ(names(), (QStringList{u"行2"_qs, u"行3"_qs, u"行1"_qs, u"行4"_qs}));
    m_grid.moveRow(4, 1);
    EXPECT_EQ(names(), (QStringList{u"行4"_qs, u"行2"_qs, u"行3"_qs, u"行1"_qs}));
    // Row 0 is the header and may not move, and with four data rows 5 is past the end. Both calls
    // must leave the rows as they are and send no signal.
    m_grid.moveRow(0, 2);
    m_grid.moveRow(2, 5);
    EXPECT_EQ(moves, (QList<std::pair<int, int>>{{1, 3}, {4, 1}})) << "row 0 and rows past the end stay";
    EXPECT_EQ(m_grid.cell(1, 1), u"4"_qs) << "the whole row moves";

    // Three columns are numbered 0 to 2, so column 3 drops out and reads as empty. Growing to five
    // afterwards adds blank columns and leaves column 2 untouched.
    m_grid.setColCount(3);
    EXPECT_EQ(m_grid.cell(2, 4), u"行1"_qs);
    EXPECT_EQ(m_grid.cell(3, 4), QString()) << "outside the grid";
    m_grid.setColCount(5);
    EXPECT_EQ(m_grid.cell(2, 4), u"行1"_qs);
    EXPECT_EQ(m_grid.cell(4, 4), QString());
    // Shrinking to three rows keeps the header and rows 1 and 2. Texts cut off this way do not
    // come back when the grid grows again.
    m_grid.setRowCount(3);
    m_grid.setRowCount(6);
    EXPECT_EQ(names(), (QStringList{u"行4"_qs, u"行2"_qs, QString(), QString(), QString()}));
    // Writing outside the grid is ignored and does not enlarge it, so callers must set the size
    // first.
    m_grid.setCell(9, 1, u"x"_qs);
    m_grid.setCell(1, 9, u"x"_qs);
    EXPECT_EQ(m_grid.colCount(), 5);
    EXPECT_EQ(m_grid.rowCount(), 6);
}

TEST_F(GridTest, ClicksAndTheCursorReportCells)
{
    openRows(3);
    FillGridFromDataSet(m_query, &m_grid);
    m_grid.resize(400, 300);
    m_grid.show();
    // One list for all four signals, so their order is checked too. The first number tells which
    // it was: 1 click, 2 double click, 3 cursor moved, 4 text changed; row and column follow.
    QList<QList<int>> seen;
    QObject::connect(&m_grid, &ui::StringGrid::cellClicked,
                     [&](int row, int col) { seen << QList<int>{1, row, col}; });
    QObject::connect(&m_grid, &ui::StringGrid::cellDoubleClicked,
                     [&](int row, int col) { seen << QList<int>{2, row, col}; });
    QObject::connect(&m_grid, &ui::StringGrid::currentCellChanged,
                     [&](int row, int col, int previousRow, int previousCol) {
                         seen << QList<int>{3, row, col, previousRow, previousCol};
                     });
    QObject::connect(&m_grid, &ui::StringGrid::cellChanged,
                     [&](int row, int col) { seen << QList<int>{4, row, col}; });

    // visualRect only gives a usable place once the grid has a size and is shown. The model counts
    // (row, column).
    const QPoint cell22 = m_grid.visualRect(m_grid.model()->index(2, 2)).center();
    QTest::mouseClick(m_grid.viewport(), Qt::LeftButton, {}, cell22);
    QTest::mouseDClick(m_grid.viewport(), Qt::LeftButton, {}, cell22);
    // setCurrentCell takes (row, column) while setCell takes (column, row): the next call writes
    // to row 3, column 2, and is reported as {4, 3, 2}.
    m_grid.setCurrentCell(3, 1);
    m_grid.setCell(2, 3, u"改"_qs);
    // Setting the same text again changes nothing and must send no second signal.
    m_grid.setCell(2, 3, u"改"_qs);
    // The double click's first press and release are the click before it.
    EXPECT_EQ(seen, (QList<QList<int>>{{3, 2, 2, -1, -1}, {1, 2, 2}, {2, 2, 2}, {3, 3, 1, 2, 2},
                                       {4, 3, 2}}));
    EXPECT_EQ(m_grid.currentRow(), 3);
    EXPECT_EQ(m_grid.currentColumn(), 1);
    EXPECT_EQ(m_grid.model()->index(3, 2).data().toString(), u"改"_qs);
}

TEST(Export, WritesGbkLinesWithACommaAfterEveryCell)
{
    testsupport::DialogResponder dialogs;
    QTemporaryDir dir;
    ui::StringGrid grid;
    grid.setColCount(4);
    grid.setRowCount(3);
    const QStringList cells = {QStringLiteral("用户编号"), QStringLiteral("姓名"), QStringLiteral("金额"),
                               QStringLiteral("100001"), QStringLiteral("张,三"), QStringLiteral("35.5"),
                               QStringLiteral("100002"), QString(), QStringLiteral("0")};
    // Fills three columns beside column 0, row by row: i = 4 goes to column 2, row 1.
    for (int i = 0; i < cells.size(); ++i)
        grid.setCell(i % 3 + 1, i / 3, cells[i]);
    // Column 0 is the grid's own margin; its text must not appear in the file.
    grid.setCell(0, 1, QStringLiteral("marker"));

    const QString path = dir.filePath(QStringLiteral("list.xls"));
    ExportGridToText(&grid, path);
    // The export adds ".txt" to whatever name it is given, even one that already ends in ".xls".
    QFile file(path + QStringLiteral(".txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), *text::toGbk(QStringLiteral(
                                  "用户编号,姓名,金额,\r\n100001,张,三,35.5,\r\n100002,,0,\r\n")));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("信息导出成功！"));
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("提示"));

    dialogs.clear();
    // A file that cannot be opened makes the export throw, and the success message must not be
    // shown.
    EXPECT_THROW(ExportGridToText(&grid, dir.filePath(QStringLiteral("no/such/folder/x"))),
                 std::runtime_error);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// Search values reach LIKE through the pattern helpers; the server reads a backslash
// in a pattern as its escape character whatever the session's mode.
TEST(SearchPatterns, MatchTypedTextOnTheServer)
{
    testsupport::TestDatabase database(false);
    db::MariaDbConnection &connection = database.connection();
    testsupport::exec(connection, QStringLiteral("create table t (v varchar(20))"));
    // The values are meant to be stored with their backslashes as written. That needs a session in
    // which a backslash inside a literal is an ordinary character; otherwise 'x\' would swallow
    // its closing quote.
    testsupport::exec(connection, QStringLiteral(R"(insert into t values ('a\b'), ('ab'), ('a\\b'),
                                                 ('x\'), ('幸福路5%'), ('幸福路51'))"));
    // The pattern goes into the statement unchanged, so what the helpers return must already be
    // complete SQL, quotes included.
    const auto matches = [&](const QString &pattern) {
        return testsupport::rows(connection,
                                 QStringLiteral("select v from t where v like %1 order by v")
                                     .arg(pattern))
            .join(u' ');
    };
    // Backslashes typed by the user are matched literally: two of them find only the value that
    // has two in a row. A typed percent sign still stands for any text, so "路5%" finds 幸福路51 as
    // well.
    const struct
    {
        const char *typed;
        bool fromStart;
        const char *found;
    } cases[] = {
        {R"(\)", false, R"(a\b a\\b x\)"},
        {R"(a\b)", false, R"(a\b)"},
        {R"(\\)", false, R"(a\\b)"},
        {R"(x\)", true, R"(x\)"},
        {R"(a\)", true, R"(a\b a\\b)"},
        {"b", false, R"(ab a\b a\\b)"},
        {"路5%", false, "幸福路5% 幸福路51"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(matches(c.fromStart ? querypage::startsPattern(typed)
                                      : querypage::containsPattern(typed)),
                  QString::fromUtf8(c.found));
    }
}

} // namespace

// Long work shows how far it got and cannot be started twice meanwhile.
TEST(LongWork, ASecondStartOfTheSameWorkIsRefusedWhileItRuns)
{
    testsupport::DialogResponder dialogs;
    {
        // The first text identifies the work and the second is what the user reads. The work lasts
        // as long as this object, so the braces decide when it ends.
        progress::Work work(QStringLiteral("结算 2017N01_2017N02"),
                            QStringLiteral("水费结算[2017N01_2017N02]"), 4, QStringLiteral("组"));
        ASSERT_TRUE(work.started());
        work.advance(1);
        QProgressDialog *shown = nullptr;
        // The dialog is not handed out by Work, so it is looked up by its object name among the
        // visible top-level windows.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("ProgressDlg") && widget->isVisible())
                shown = qobject_cast<QProgressDialog *>(widget);
        }
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isModal());
        EXPECT_EQ(shown->labelText(), QStringLiteral("水费结算[2017N01_2017N02]……已完成1/4组"));
        EXPECT_EQ(shown->value(), 1);

        // Same identifying text as the running work, so it is refused and the user is told which
        // work is in the way. The caller has to ask started() before doing anything.
        progress::Work again(QStringLiteral("结算 2017N01_2017N02"),
                             QStringLiteral("水费结算[2017N01_2017N02]"), 4, QStringLiteral("组"));
        EXPECT_FALSE(again.started());
        EXPECT_EQ(dialogs.lastMessage(),
                  QStringLiteral("水费结算[2017N01_2017N02]正在进行中，请等它完成后再试！"));
        // Other work may run beside it.
        progress::Work other(QStringLiteral("结算 2017N03_2017N04"), QStringLiteral("水费结算"), 1,
                             QStringLiteral("组"));
        EXPECT_TRUE(other.started());
    }
    // All three objects went out of scope at the brace, the refused one too, and nothing may still
    // count as running.
    EXPECT_FALSE(progress::busy());
    progress::Work later(QStringLiteral("结算 2017N01_2017N02"), QStringLiteral("水费结算"), 1,
                         QStringLiteral("组"));
    EXPECT_TRUE(later.started()) << "the work may start again once it ended";
}

// A message shown while long work is still in scope (its success, a refusal, a question
// between its parts) stands alone: the "请稍候" dialog closes first, and comes back when
// the work goes on.
TEST(LongWork, AMessageClosesTheProgressDialogFirst)
{
    testsupport::DialogResponder dialogs;
    const auto progressShows = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("ProgressDlg") && widget->isVisible())
                return true;
        }
        return false;
    };
    progress::Work work(QStringLiteral("提交 2017N01_2017N02"),
                        QStringLiteral("提交抄表计划[2017N01_2017N02]"), 3, QStringLiteral("步"));
    {
        progress::Work inner(QStringLiteral("查询 2017N01_2017N02"), QStringLiteral("查询"), 2,
                             QStringLiteral("组"));
        ASSERT_TRUE(progressShows());
        ShowMessageBox(QStringLiteral("继续吗？"), QStringLiteral("提示"), ui::MbYesNo);
        // The responder noted whether the progress dialog was visible at the moment the message
        // appeared; looking now would be too late.
        EXPECT_FALSE(dialogs.messages().last().progressShown) << "inner and outer work alike";
        // The next step of the inner work is what brings the dialog back after the answer.
        inner.advance(1);
        EXPECT_TRUE(progressShows());
    }
    // The inner work has ended, but the outer one still keeps the dialog. It must stay up even at
    // 3 of 3, where a QProgressDialog left to its defaults would hide itself.
    work.advance(3);
    ASSERT_TRUE(progressShows());
    showTip(QStringLiteral("计划[2017N01_2017N02]提交成功,该计划完全终结！"));
    EXPECT_FALSE(dialogs.messages().last().progressShown);
    EXPECT_FALSE(progressShows());
    // An empty task is enough here: waiting alone counts as going on with the work.
    work.wait([] {});
    EXPECT_TRUE(progressShows()) << "the work's wait shows it again";
}
