// The plug-in entry contract, proved with a tiny module library loaded by path the
// way the main program loads every module.

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"

#include "platform/text/gbk.h"
#include "platform/text/inifile.h"
#include "platform/ui/skin.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Loads the test module through a host that stands in for the main program, with a settings
// folder, a database and a dialog catcher of its own. Members are destroyed in reverse order, so
// the host goes before the database whose connection its forms were given.
class EntryContractTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without the module.
    void SetUp() override { ASSERT_TRUE(m_host.load(QStringLiteral(TESTMODULE_PATH))); }

    QWidget *openModule()
    {
        QWidget *page = m_host.open(&m_database.connection(), QStringLiteral("管理员"));
        // A fixed size and a round of events settle the layout before a test compares geometries.
        m_host.tabs()->resize(900, 600);
        testsupport::processEvents();
        return page;
    }
    // Searches direct children only, so that a control nested inside the form is never taken for
    // it; null when the page holds no form.
    QWidget *formOf(QWidget *page) { return page->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly); }
    // iFrmWid and iFrmHgh are what is taken off the page's size, not the form's own size: a page
    // of 900 by 570 gives a form of 880 by 560 at (10, 5).
    void writePosition(const QString &section)
    {
        text::IniFile ini(m_folder.settingsPath(QStringLiteral("position.ini")));
        ini.writeInteger(section, QStringLiteral("iFrmLeft"), 10);
        ini.writeInteger(section, QStringLiteral("iFrmTop"), 5);
        ini.writeInteger(section, QStringLiteral("iFrmWid"), 20);
        ini.writeInteger(section, QStringLiteral("iFrmHgh"), 10);
    }

    testsupport::ProgramFolder m_folder;
    testsupport::DialogResponder m_dialogs;
    testsupport::TestDatabase m_database;
    testsupport::ModuleHost m_host;
};

TEST_F(EntryContractTest, OnlyTheTwoEntryPointsAreExported)
{
    QProcess nm;
    // nm -D lists the dynamic symbols the library defines, so a helper or class exported by
    // accident would appear as an extra name.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QStringLiteral(TESTMODULE_PATH)});
    ASSERT_TRUE(nm.waitForFinished());
    QStringList names;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        // A line of nm ends with the symbol's name; the output's last line break leaves an empty
        // piece, which is skipped.
        if (!line.trimmed().isEmpty())
            names << QString::fromLatin1(line.split(' ').last());
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("GetDescribe"), QStringLiteral("ShowMDIForm")}));
}

TEST_F(EntryContractTest, GetDescribeCopiesLikeABoundedStringCopy)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("测试模块"));

    using Describe = char *(*)(char *, int);
    // The function is called directly here, since the raw buffer and the returned pointer are what
    // the contract is about.
    os::ModuleLibrary library;
    ASSERT_TRUE(library.load(QStringLiteral(TESTMODULE_PATH)));
    auto describe = reinterpret_cast<Describe>(library.symbol("GetDescribe"));
    // Four Chinese characters take two bytes each in GBK, so the caption is 8 bytes long.
    const QByteArray caption = *text::toGbk(QStringLiteral("测试模块"));

    char buffer[100] = {};
    EXPECT_EQ(describe(buffer, 99), buffer);
    EXPECT_EQ(QByteArray(buffer), caption);
    for (int i = caption.size(); i < 100; ++i)
        EXPECT_EQ(buffer[i], 0) << i;

    char shortBuffer[16];
    // Filled with X so that a byte the function does not touch can be told from a zero it writes.
    std::memset(shortBuffer, 'X', sizeof shortBuffer);
    // The limit counts bytes, not characters: 3 cuts the second character in half. The fourth byte
    // stays X, so a caller must provide the terminating zero itself.
    describe(shortBuffer, 3);
    EXPECT_EQ(QByteArray(shortBuffer, 4), caption.left(3) + "X"); // no terminating zero
}

TEST_F(EntryContractTest, ShowMDIFormBuildsTheFormInTheTab)
{
    QWidget *page = openModule();
    QWidget *form = formOf(page);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->geometry(), page->rect()); // no position.ini: the form fills its tab
    EXPECT_EQ(form->styleSheet(), *ui::loadSkinFile(m_folder.settingsPath(QStringLiteral("jszy.skn"))));
    ASSERT_TRUE(testsupport::widget<QPushButton>(page, QStringLiteral("Bt_AA")));
    // The opening work ran its logged query as the operator whose GBK name crossed.
    EXPECT_EQ(testsupport::rows(m_database.checker(), QStringLiteral("select 用户名 from C_操作日志")),
              QStringList{QStringLiteral("管理员")});
}

// The section of position.ini is named after the skin file. Once the skin is wltk.skn, the section
// written for jszy.skn no longer applies and the new form fills its tab.
TEST_F(EntryContractTest, PlacementComesFromTheCurrentSkinsSection)
{
    writePosition(QStringLiteral("jszy.skn"));
    QWidget *page = openModule();
    EXPECT_EQ(formOf(page)->geometry(), QRect(10, 5, page->width() - 20, page->height() - 10));

    m_folder.setSkin(QStringLiteral("wltk.skn"));
    QWidget *other = openModule();
    EXPECT_EQ(formOf(other)->geometry(), other->rect());
}

TEST_F(EntryContractTest, AMissingSkinIsShownAndTheFormStillOpens)
{
    // The position is there, but without skin.dt its section is not chosen, so the form has to
    // fill the page.
    writePosition(QStringLiteral("jszy.skn"));
    QFile::remove(m_folder.settingsPath(QStringLiteral("skin.dt")));
    QWidget *page = openModule();
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_NE(m_dialogs.lastMessage().indexOf(QStringLiteral("skin.dt")), -1);
    EXPECT_EQ(formOf(page)->geometry(), page->rect());
}

TEST_F(EntryContractTest, CloseFreesTheTabAndAnotherOpeningMakesANewForm)
{
    // A QPointer becomes null when its object is destroyed, so the checks below tell a freed page
    // from one that is merely hidden.
    QPointer<QWidget> page = openModule();
    QPointer<QWidget> form = formOf(page);
    // The host's tab control has one tab before a module opens, so 2 means one open module.
    EXPECT_EQ(m_host.tabs()->count(), 2);
    testsupport::widget<QPushButton>(page, QStringLiteral("Bt_Close"))->click();
    // Gives a deletion put off until the button's click has returned the chance to happen.
    testsupport::processEvents();
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(m_host.tabs()->count(), 1);

    QWidget *again = openModule();
    EXPECT_EQ(m_host.tabs()->count(), 2);
    EXPECT_TRUE(formOf(again));
}

TEST_F(EntryContractTest, AServerErrorInAHandlerEndsInTheErrorBox)
{
    QWidget *page = openModule();
    // Dropped only after the opening, which writes to this log itself; from here on, a logged
    // query fails on the server.
    testsupport::exec(m_database.checker(), QStringLiteral("DROP TABLE C_操作日志"));
    // The error must be caught on its way out of the handler: the click returns normally and
    // leaves one message.
    testsupport::widget<QPushButton>(page, QStringLiteral("Bt_AA"))->click();
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    // Said in Chinese, naming the table.
    EXPECT_TRUE(m_dialogs.lastMessage().contains(QStringLiteral("数据表“c_操作日志”不存在"),
                                                 Qt::CaseInsensitive))
        << m_dialogs.lastMessage().toStdString();
    // The form is still there and usable.
    EXPECT_TRUE(formOf(page)->isVisible());
}

} // namespace
