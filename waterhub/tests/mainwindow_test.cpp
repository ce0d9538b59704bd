// The running main window: the menu bar from the operator's rights, the built-in
// commands and skins, the module host and the connection probe.

#include "waterhub/Main.h"
#include "waterhub/Xtdl.h"
#include "waterhub/picklist.h"
#include "waterhub/startup.h"
#include "waterhub/tests/hubtest.h"

#include "runtime/U_subsoft.h"
#include "tests/support/testsupport.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/skin.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

// Drives a real TMainFrm against a database and program folder made for each test and checks what
// an operator would meet. The fixture leaves the window connected but not logged in; start() logs
// in and shows it, and from then on tests act through menu captions, made-up mouse events or
// direct calls of the probe. Operators and 权限人 entries have to be in the database before start(),
// because the menus are built from them there, while a row's filename may still change between two
// choices. Results are read from the widgets, from files in the program folder and, through a
// separate checker connection, from the tables.
const QString kAdmin = QStringLiteral("admin");
const QString kAdminPass = QString::fromLatin1(kAdminPassword);
// Password of the operators that addOperator inserts: hashed in the table, typed in plain at
// login.
const QString kOtherPassword = QStringLiteral("135790");
// The tab caption comes from the module, not from the menu row or the file name, so two copies of
// the library carry the same one.
const QString kModuleCaption = QStringLiteral("测试模块");
// The statement the test module runs when it opens, once per form.
const QString kModuleOpened = QStringLiteral("select count(*) from C_操作日志 where 备注 like "
                                             "'select 用户名 from C_操作日志 where 1=0%'");

// Returns the labels in layout order, so comparing the list checks the order of the menus too.
// Layout items without a widget, such as spacers, and widgets that are no labels are passed over.
QStringList menuBarCaptions(TMainFrm &mainFrm)
{
    QStringList captions;
    QLayout *layout = mainFrm.P_MenuBar->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(layout->itemAt(i)->widget()))
            captions << label->text();
    }
    return captions;
}

// Lists a popup from top to bottom with "-" for a separator, so the expected lists show the
// grouping as well.
QStringList popupItems(TMainFrm &mainFrm, const QString &popupName)
{
    QStringList items;
    auto *popup = mainFrm.findChild<QMenu *>(popupName);
    // A missing popup gives a one-entry list with its name: the comparison then fails with a
    // readable text instead of crashing on a null pointer.
    if (!popup)
        return {QStringLiteral("<no popup %1>").arg(popupName)};
    for (QAction *action : popup->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

// Searches the popups of the whole window and takes the first match, so a caption must occur in
// one menu only. Null means the item was not built, for instance because the operator lacks the
// right.
QAction *menuItem(TMainFrm &mainFrm, const QString &caption)
{
    for (auto *popup : mainFrm.findChildren<QMenu *>()) {
        for (QAction *action : popup->actions()) {
            if (action->text() == caption)
                return action;
        }
    }
    return nullptr;
}

// Triggers the action itself, so the popup need not be open and no mouse is involved. The ASSERT
// leaves this helper but not the calling test, which goes on to its own expectations.
void choose(TMainFrm &mainFrm, const QString &caption)
{
    QAction *item = menuItem(mainFrm, caption);
    ASSERT_NE(item, nullptr) << "no menu item " << caption.toStdString();
    item->trigger();
    processEvents();
}

QLabel *menuLabel(TMainFrm &mainFrm, const QString &name)
{
    return mainFrm.P_MenuBar->findChild<QLabel *>(name);
}

// The event goes straight to the widget and is handled before sendEvent returns; the real cursor
// plays no part. One inner point serves as both the local and the scene position.
void enter(QWidget *widget)
{
    const QPointF inside(5, 5);
    QEnterEvent event(inside, inside, widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// The state is a dynamic property on the label. Before it is first set the QVariant is invalid and
// toBool() gives false, which counts as not highlighted.
bool highlighted(QLabel *label)
{
    return label->property("highlighted").toBool();
}

// The module form in a module tab: the one widget the module put on it.
QWidget *moduleForm(QWidget *sheet)
{
    // Widgets inside the form are not counted. No child or a second one gives null, so a caller's
    // ASSERT_NE also catches two forms on one sheet.
    const auto children = sheet->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    return children.size() == 1 ? children.first() : nullptr;
}

QString skinSheet(const ProgramFolder &folder, const QString &skin)
{
    // The fallback text equals no real style sheet, so an unreadable skin file makes the
    // comparison fail instead of matching a window that has no style at all.
    return ui::loadSkinFile(folder.settingsPath(skin)).value_or(QStringLiteral("<no skin>"));
}

} // namespace

// Stops before the login on purpose: a test first prepares operators, rights and modules and then
// calls start().
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings must be on disk before the window is constructed, because the constructor
        // already connects: the state is checked right after it with nothing in between.
        folder.writeServerSettings();
        mainFrm = std::make_unique<TMainFrm>();
        ASSERT_EQ(mainFrm->startState(), QStringLiteral("CONNETED"));
    }

    void TearDown() override
    {
        // The window goes while the database and the folder still exist, since the members are
        // destroyed only after TearDown. Resetting an empty pointer does nothing, so a test may
        // call TearDown itself and have it run again at the end.
        mainFrm.reset();
        processEvents();
    }

    // Logs in and shows the main window, which builds its menu bar.
    void start(const QString &name = kAdmin, const QString &password = kAdminPass)
    {
        // A failed login returns before show(), so the window stays hidden and the menu
        // expectations that follow fail as well.
        ASSERT_TRUE(hubtest::logIn(*mainFrm, set.name(), name, password));
        mainFrm->show();
        processEvents();
    }

    void addOperator(const QString &name)
    {
        // The number is fixed at 9, and RightsCountOnlyAsWholeEntries deletes the operator by it.
        // Remove that row before adding another operator to the same database.
        exec(database.checker(),
             QStringLiteral("insert into B_操作用户(序号, 用户名, 密码) values(9, %1, %2)")
                 .arg(quoted(name), quoted(HashPassword(kOtherPassword))));
    }

    // The column name goes into the statement unquoted, so pass a literal; value and caption are
    // quoted. A caption that matches no row changes nothing and raises no error here.
    void setMenuRow(const QString &caption, const QString &column, const QString &value)
    {
        exec(database.checker(), QStringLiteral("update A_菜单权限 set %1=%2 where 子菜单=%3")
                                     .arg(column, quoted(value), quoted(caption)));
    }

    // The test module under the menu row of caption.
    void placeModule(const QString &caption, const QString &relative)
    {
        hubtest::placeLibrary(folder.path(), QStringLiteral(TESTMODULE_PATH), relative);
        // The row holds the path in its Windows form while the file lies under the Linux name:
        // "xtsz/testmodule.so" is stored as "\xtsz\testmodule.dll". The window has to translate it
        // back to find the library.
        QString stored = u'\\' + relative;
        stored.replace(u'/', u'\\').replace(QStringLiteral(".so"), QStringLiteral(".dll"));
        setMenuRow(caption, QStringLiteral("filename"), stored);
    }

    // Counts in the log, not in the tabs, so a form that has been closed again still counts.
    int moduleOpenings() { return scalar(database.checker(), kModuleOpened).toInt(); }

    // The order of the members matters: the account set is registered under the name of the
    // database, so the database has to be constructed first and is destroyed after it.
    TestDatabase database;
    hubtest::RegisteredSet set{database.name()};
    ProgramFolder folder;
    // Answers message boxes with the queued replies and keeps what they said, so a test can also
    // prove that none came up.
    DialogResponder responder;
    std::unique_ptr<TMainFrm> mainFrm;
};

// --- Menu bar --------------------------------------------------------------------

TEST_F(MainWindowTest, AdminSeesTheWholeMenuOfANewAccountSet)
{
    start();

    EXPECT_EQ(menuBarCaptions(*mainFrm),
              QStringList({"文件", "业务管理", "抄收管理", "大厅收费", "财务管理", "水表管理",
                           "总表管理", "数据查询", "系统设置", "帮助"}));
    // Starts left of the bar so that a first label at x = 0 passes. Each label must begin at or
    // after the right edge of the one before: with widths of 80, a label at 0 allows the next from
    // 80 on. Touching is fine, overlapping is not.
    int previousRight = -1;
    QLayout *layout = mainFrm->P_MenuBar->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget *label = layout->itemAt(i)->widget()) {
            EXPECT_GE(label->x(), previousRight);
            EXPECT_EQ(label->width(), 80);
            previousRight = label->x() + label->width();
        }
    }
    EXPECT_EQ(popupItems(*mainFrm, QStringLiteral("menu_file")),
              QStringList({"修改密码", "-", "蔚蓝天空", "金属时代", "淡定一刻", "青砖灰瓦", "-",
                           "退出系统"}));
    // The middle separator is granted to "Admin;": names compare without case.
    EXPECT_EQ(popupItems(*mainFrm, QStringLiteral("menu_cwgl")),
              QStringList({"水费结算", "收费统计", "收费销账", "预存余额统计", "-", "修改底数",
                           "坐收冲正", "预收冲正", "补打发票", "设置滞纳金", "-", "经营报表",
                           "收益报表"}));
    EXPECT_EQ(popupItems(*mainFrm, QStringLiteral("menu_help")), QStringList({"帮助主题", "关于程序"}));
}

// 权限人 is a list of names, each ended by a semicolon. As plain text "min" and "adm" both occur in
// "admin;", so a substring search would hand those operators the whole menu. In "xadmin;admin;"
// the first hit for "admin" lies inside another name, so a search that gives up after it would
// miss the real entry.
TEST_F(MainWindowTest, RightsCountOnlyAsWholeEntries)
{
    const QStringList allMenus = {"文件", "业务管理", "抄收管理", "大厅收费", "财务管理",
                                  "水表管理", "总表管理", "数据查询", "系统设置", "帮助"};
    // The last separator stays although nothing follows it: separators have rights of their own,
    // and this one is still granted to admin.
    const QStringList fileWithoutExit = {"修改密码", "-", "蔚蓝天空", "金属时代", "淡定一刻",
                                         "青砖灰瓦", "-"};
    const struct
    {
        const char *name;
        QString operatorName;
        QString caption; // row whose 权限人 is changed; empty: none
        QString holders;
        // Expected captions on the bar. An empty list also means that no popup may exist at all.
        QStringList menus;
        QStringList fileItems;
    } cases[] = {
        {"min holds nothing of admin", QStringLiteral("min"), {}, {}, {}, {}},
        {"adm holds nothing of admin", QStringLiteral("adm"), {}, {}, {}, {}},
        {"a granted entry counts", QStringLiteral("min"), QStringLiteral("淡定一刻"),
         QStringLiteral("admin;min;"), {"文件"}, {"淡定一刻"}},
        {"an entry ending in the name is another", kAdmin, QStringLiteral("退出系统"),
         QStringLiteral("xadmin;"), allMenus, fileWithoutExit},
        {"the second entry counts", kAdmin, QStringLiteral("退出系统"),
         QStringLiteral("xadmin;admin;"), allMenus, fileWithoutExit + QStringList{"退出系统"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Rights take effect when the menus are built, so each case needs a new window. The old
        // one goes first and the tables are changed while no window is open.
        TearDown();
        // The database is shared by all cases: the operator and the 权限人 of the case before have to
        // be undone, or its grants would leak into this one.
        exec(database.checker(), QStringLiteral("delete from B_操作用户 where 序号=9"));
        exec(database.checker(), QStringLiteral("update A_菜单权限 set 权限人='admin;'"));
        if (c.operatorName != kAdmin)
            addOperator(c.operatorName);
        if (!c.caption.isEmpty())
            setMenuRow(c.caption, QStringLiteral("权限人"), c.holders);
        SetUp();
        start(c.operatorName, c.operatorName == kAdmin ? kAdminPass : kOtherPassword);

        EXPECT_EQ(menuBarCaptions(*mainFrm), c.menus);
        if (!c.menus.isEmpty())
            EXPECT_EQ(popupItems(*mainFrm, QStringLiteral("menu_file")), c.fileItems);
        else
            EXPECT_TRUE(mainFrm->findChildren<QMenu *>().isEmpty());
    }
}

// Follows one round of menu bar mode: hovering alone opens nothing, a click turns the mode on,
// hovering then switches menus, and closing the popup turns it off.
TEST_F(MainWindowTest, MenuBarModeOpensNeighbouringMenusUntilAnItemIsChosen)
{
    start();
    QLabel *file = menuLabel(*mainFrm, QStringLiteral("lab_file"));
    QLabel *business = menuLabel(*mainFrm, QStringLiteral("lab_ywgl"));
    QLabel *help = menuLabel(*mainFrm, QStringLiteral("lab_help"));
    auto *fileMenu = mainFrm->findChild<QMenu *>(QStringLiteral("menu_file"));
    auto *businessMenu = mainFrm->findChild<QMenu *>(QStringLiteral("menu_ywgl"));
    auto *helpMenu = mainFrm->findChild<QMenu *>(QStringLiteral("menu_help"));

    // Before any click a label only lights up while the mouse is on it.
    enter(file);
    EXPECT_TRUE(highlighted(file));
    EXPECT_FALSE(fileMenu->isVisible());
    leave(file);
    EXPECT_FALSE(highlighted(file));

    enter(file);
    QTest::mouseClick(file, Qt::LeftButton);
    EXPECT_TRUE(mainFrm->menuBarMode());
    EXPECT_TRUE(fileMenu->isVisible());

    // The open popup holds the mouse: moving over the neighbour switches menus.
    leave(file);
    const QPoint onBusiness = business->mapToGlobal(business->rect().center());
    // The event is sent to fileMenu, as happens while a popup holds the mouse, so the centre of
    // the neighbouring label is converted to the popup's coordinates. No button is pressed: plain
    // movement must be enough.
    QMouseEvent move(QEvent::MouseMove, fileMenu->mapFromGlobal(onBusiness), onBusiness,
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(fileMenu, &move);
    processEvents();
    EXPECT_TRUE(businessMenu->isVisible());
    EXPECT_FALSE(fileMenu->isVisible());
    EXPECT_TRUE(highlighted(business));
    EXPECT_FALSE(highlighted(file));

    // The label left while the popup held the mouse had no Leave of its own: it goes
    // out all the same, and so does every label once the popup closes.
    enter(help);
    // Entering the label is enough now, unlike at the start of the test, because the mode is on.
    EXPECT_TRUE(helpMenu->isVisible());
    EXPECT_FALSE(businessMenu->isVisible());
    EXPECT_FALSE(highlighted(business));
    EXPECT_TRUE(highlighted(help));
    choose(*mainFrm, QStringLiteral("帮助主题"));
    // Triggering an action from code does not close its popup the way a mouse click would, so the
    // test hides it; hiding is what ends the mode.
    helpMenu->hide();
    EXPECT_FALSE(mainFrm->menuBarMode());
    for (QLabel *label : {file, business, help})
        EXPECT_FALSE(highlighted(label)) << label->objectName().toStdString();

    // The mode must be gone completely: hovering lights the label again but opens nothing.
    enter(file);
    EXPECT_TRUE(highlighted(file));
    EXPECT_FALSE(fileMenu->isVisible());
}

TEST_F(MainWindowTest, BuiltInCommands)
{
    start();

    choose(*mainFrm, QStringLiteral("帮助主题"));
    EXPECT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages().value(0).caption, QStringLiteral("提示"));

    QString aboutCaption;
    bool aboutHasPicture = false;
    // Registered before the choice, because the dialog is modal and has to be closed from inside
    // this handler. The locals captured by reference are filled by the time choose() returns.
    hubtest::onNextModal([&](QWidget *about) {
        aboutCaption = about->windowTitle();
        auto *picture = widget<QLabel>(about, QStringLiteral("aboutPicture"));
        aboutHasPicture = picture && !picture->pixmap().isNull();
        widget<QPushButton>(about, QStringLiteral("closeButton"))->click();
    });
    choose(*mainFrm, QStringLiteral("关于程序"));
    EXPECT_EQ(aboutCaption, QStringLiteral("关于程序"));
    EXPECT_TRUE(aboutHasPicture);
    EXPECT_TRUE(mainFrm->isVisible());

    // Comes last because it closes the window the other commands need.
    choose(*mainFrm, QStringLiteral("退出系统"));
    EXPECT_FALSE(mainFrm->isVisible());
}

TEST_F(MainWindowTest, ChosenSkinIsKeptAndTakenByModulesOpenedLater)
{
    // The module is opened once before and once after the change of skin, so the test sees both
    // the form that was already open and a new one.
    placeModule(QStringLiteral("用户设置"), QStringLiteral("xtsz/testmodule.so"));
    start();
    choose(*mainFrm, QStringLiteral("用户设置"));
    QWidget *before = moduleForm(mainFrm->MyPg->currentWidget());
    ASSERT_NE(before, nullptr);

    choose(*mainFrm, QStringLiteral("金属时代"));

    const auto lines = readScrambledLines(folder.settingsPath(QStringLiteral("skin.dt")));
    // The file must hold exactly one line. Comparing the scrambled bytes works because the same
    // text scrambles to the same bytes.
    EXPECT_EQ(lines, QList<QByteArray>{*ScrambleText(QStringLiteral("jsst.skn"))});
    EXPECT_EQ(mainFrm->styleSheet(), skinSheet(folder, QStringLiteral("jsst.skn")));
    // A form that is already open keeps the skin it was opened with; the window changes at once.
    EXPECT_EQ(before->styleSheet(), skinSheet(folder, QStringLiteral("jszy.skn")));

    // Without closing the form, the next choice would only bring this one back, still in the old
    // skin.
    before->close();
    processEvents();
    choose(*mainFrm, QStringLiteral("用户设置"));
    QWidget *after = moduleForm(mainFrm->MyPg->currentWidget());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->styleSheet(), skinSheet(folder, QStringLiteral("jsst.skn")));
}

// --- Module host -------------------------------------------------------------------

TEST_F(MainWindowTest, OneTabAndOneFormPerModule)
{
    placeModule(QStringLiteral("用户设置"), QStringLiteral("xtsz/testmodule.so"));
    start();

    choose(*mainFrm, QStringLiteral("用户设置"));
    // Moves away from the module first, so that index 1 below proves that the second choice
    // brought the tab to the front.
    mainFrm->MyPg->setCurrentIndex(0);
    choose(*mainFrm, QStringLiteral("用户设置"));

    // Two tabs: the welcome page, which is there from the start, and one for the module in spite
    // of two choices.
    ASSERT_EQ(mainFrm->MyPg->count(), 2);
    EXPECT_EQ(mainFrm->MyPg->tabText(1), kModuleCaption);
    EXPECT_EQ(mainFrm->MyPg->currentIndex(), 1);
    EXPECT_EQ(moduleOpenings(), 1);

    // Closing the form frees its tab; the next choice builds a new form from the
    // library already loaded.
    moduleForm(mainFrm->MyPg->widget(1))->close();
    processEvents();
    EXPECT_EQ(mainFrm->MyPg->count(), 1);
    choose(*mainFrm, QStringLiteral("用户设置"));
    EXPECT_EQ(mainFrm->MyPg->count(), 2);
    EXPECT_EQ(moduleOpenings(), 2);
    // One entry after three choices and two forms: closing a form does not unload its library, and
    // choosing it again does not load a second copy.
    EXPECT_EQ(mainFrm->loadedLibraries(), QStringList{folder.path() + "/xtsz/testmodule.so"});
    EXPECT_TRUE(responder.messages().isEmpty());
}

// Both files are copies of the same module under different names. The second is loaded as well,
// but its caption already has a tab, so that tab is used and no second form opens: two libraries,
// one opening.
TEST_F(MainWindowTest, TwoLibrariesWithOneCaptionShareTheirTab)
{
    placeModule(QStringLiteral("用户设置"), QStringLiteral("xtsz/testmodule.so"));
    placeModule(QStringLiteral("权限设置"), QStringLiteral("xtsz/othermodule.so"));
    start();

    choose(*mainFrm, QStringLiteral("用户设置"));
    choose(*mainFrm, QStringLiteral("权限设置"));

    EXPECT_EQ(mainFrm->MyPg->count(), 2);
    EXPECT_EQ(moduleOpenings(), 1);
    EXPECT_EQ(mainFrm->loadedLibraries().size(), 2);
}

TEST_F(MainWindowTest, LibrariesThatCannotBeUsedOpenNothingQuietly)
{
    hubtest::placeLibrary(folder.path(), QStringLiteral(NOENTRY_PATH),
                          QStringLiteral("xtsz/noentry.so"));
    // A real module next to the program folder, reachable only by leaving it.
    const QString outside = QStringLiteral("outside_%1.so").arg(QCoreApplication::applicationPid());
    hubtest::placeLibrary(folder.path(), QStringLiteral(TESTMODULE_PATH), "../" + outside);
    // The file lies outside the program folder and is removed here. The guard also runs when an
    // ASSERT below leaves the test early.
    const auto removeOutside =
        qScopeGuard([&] { QFile::remove(folder.path() + "/../" + outside); });
    // Links inside the program folder that lead to it.
    ASSERT_TRUE(QFile::link(folder.path() + "/../" + outside, folder.path() + "/xtsz/linked.so"));
    ASSERT_TRUE(QFile::link(folder.path() + "/..", folder.path() + "/ext"));
    const struct
    {
        const char *name;
        QString filename;
    } cases[] = {
        {"library not delivered", QStringLiteral("\\xtsz\\masterinfo.dll")},
        {"no entry points", QStringLiteral("\\xtsz\\noentry.dll")},
        {"path leaving the program folder",
         QStringLiteral("\\..\\") + QString(outside).replace(".so", QStringLiteral(".dll"))},
        {"no path", QString()},
        {"library link leading out", QStringLiteral("\\xtsz\\linked.dll")},
        {"folder link leading out",
         QStringLiteral("\\ext\\") + QString(outside).replace(".so", QStringLiteral(".dll"))},
    };
    start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same row is changed after the login for every case, which works because the filename
        // is looked up when the item is chosen.
        setMenuRow(QStringLiteral("用户设置"), QStringLiteral("filename"), c.filename);
        choose(*mainFrm, QStringLiteral("用户设置"));

        // Just the welcome page is left, and no library stays loaded, not even the one that could
        // be opened but has no entry points.
        EXPECT_EQ(mainFrm->MyPg->count(), 1);
        EXPECT_TRUE(mainFrm->loadedLibraries().isEmpty());
        EXPECT_TRUE(responder.messages().isEmpty());
    }
    // The outside library is a working module, so an accepted path would have left a row in the
    // log.
    EXPECT_EQ(moduleOpenings(), 0);
}

// --- Connection probe --------------------------------------------------------------

class ProbeTest : public MainWindowTest
{
protected:
    void killConnection()
    {
        // connection_id() names the session that asks, so it has to run on the window's own
        // connection. The kill comes from the checker, and the window does not notice until it
        // next uses the connection.
        const QString thread = scalar(mainFrm->ADO, QStringLiteral("select connection_id()"));
        exec(database.checker(), QStringLiteral("kill ") + thread);
    }

    // Counts every log row, whoever wrote it, while moduleOpenings() looks for the module's
    // statement.
    int logRows()
    {
        return scalar(database.checker(), QStringLiteral("select count(*) from C_操作日志")).toInt();
    }
};

// The two status texts that the probe puts into p_connet, followed by the question it asks.
const QString kLost = QStringLiteral("网络连接已断");
const QString kFine = QStringLiteral("连接服务器正常");
const QString kReconnect = QStringLiteral("网络连接已经断开，是否继续连接网络？");

TEST_F(ProbeTest, ProbesWriteNoLogRow)
{
    start();
    // Counted after the login, so that rows written on the way in do not matter.
    const int before = logRows();

    // The probe is called directly; three rounds of the timer, with its interval of 30000 ms,
    // would take a minute and a half.
    for (int i = 0; i < 3; ++i)
        mainFrm->tJcljTimer();

    EXPECT_EQ(logRows(), before);
    EXPECT_EQ(mainFrm->p_connet->text(), kFine);
    EXPECT_TRUE(mainFrm->tJclj->isActive());
    EXPECT_EQ(mainFrm->tJclj->interval(), 30000);
    EXPECT_TRUE(responder.messages().isEmpty());
}

TEST_F(ProbeTest, LostConnectionAsksToReconnect)
{
    const struct
    {
        const char *name;
        int answer;
        // Whether the timer must still be running afterwards. The Yes case has to come first: it
        // leaves a live connection for the next case to kill, while No leaves a dead one on which
        // connection_id() could not be asked.
        bool probing;
    } cases[] = {
        {"Yes reconnects and probing goes on", ui::IdYes, true},
        {"No stops probing for good", ui::IdNo, false},
    };
    start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        responder.clear();
        // Makes sure that probing is on before each case, so that a stopped timer is the work of
        // this case's answer.
        mainFrm->tJclj->start();
        killConnection();
        // Queued beforehand because the question comes up inside the call of tJcljTimer().
        responder.queueMessageAnswer(c.answer);

        mainFrm->tJcljTimer();

        EXPECT_EQ(responder.messageTexts(), QStringList{kReconnect});
        EXPECT_EQ(mainFrm->p_connet->text(), kLost);
        EXPECT_EQ(mainFrm->tJclj->isActive(), c.probing);
        EXPECT_TRUE(mainFrm->isVisible());
        // Reconnecting leaves the status at "lost"; the next successful round sets it back to
        // normal.
        if (c.probing) {
            mainFrm->tJcljTimer();
            EXPECT_EQ(mainFrm->p_connet->text(), kFine);
        }
    }
}

// A box still open (here a module's error box about the same lost connection) gets
// no question stacked on it; the probe waits for the next round.
TEST_F(ProbeTest, NoQuestionOnTopOfAnOpenBox)
{
    start();
    killConnection();
    QMessageBox errorBox(QMessageBox::Critical, QStringLiteral("模块"),
                         QStringLiteral("Lost connection to server during query"),
                         QMessageBox::Ok, mainFrm.get());
    errorBox.setWindowModality(Qt::ApplicationModal);
    // Shown without exec(), so the box stays open while the test goes on and calls the probe.
    errorBox.show();
    processEvents();
    // Without an active modal box the rest of the test would prove nothing.
    ASSERT_EQ(QApplication::activeModalWidget(), &errorBox);

    mainFrm->tJcljTimer();
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_TRUE(mainFrm->tJclj->isActive());
    // The connection is dead already, but a round that is put off leaves the status alone as well.
    EXPECT_EQ(mainFrm->p_connet->text(), kFine);

    errorBox.close();
    processEvents();
    // With the box gone the next round finds the same dead connection and asks as usual.
    responder.queueMessageAnswer(ui::IdNo);
    mainFrm->tJcljTimer();
    EXPECT_EQ(responder.messageTexts(), QStringList{kReconnect});
    EXPECT_EQ(mainFrm->p_connet->text(), kLost);
}

TEST_F(ProbeTest, FailedReconnectionEndsTheProgram)
{
    start();
    killConnection();
    // The connection is killed and the stored password spoiled after a good start. The
    // reconnection reads the settings again, so it fails, the second message appears and the
    // window closes.
    writeServerSettings(folder.settingsPath(QStringLiteral("dlinfo.dt")), serverHost(),
                        serverUser(), QStringLiteral("no longer valid"));
    responder.queueMessageAnswer(ui::IdYes);

    mainFrm->tJcljTimer();

    EXPECT_EQ(responder.messageTexts(),
              QStringList({kReconnect, "检查网络连接是否正常，连接服务器失败,系统将退出！"}));
    EXPECT_FALSE(mainFrm->isVisible());
}

// --- The whole road ------------------------------------------------------------------

TEST_F(MainWindowTest, FromStartThroughLoginToAModuleTab)
{
    // A Chinese name, so that the path from the login to the module's log also tests the
    // conversion of text.
    const QString clerk = QStringLiteral("张三");
    addOperator(clerk);
    setMenuRow(QStringLiteral("用户设置"), QStringLiteral("权限人"), QStringLiteral("admin;张三;"));
    // The filename in the menu row is left as a new account set has it; it leads to this file.
    hubtest::placeLibrary(folder.path(), QStringLiteral(TESTMODULE_PATH),
                          QStringLiteral("xtsz/operatorsetup.so"));
    hubtest::onNextModal([&](QWidget *dialog) {
        auto *login = static_cast<Txtdlfrm *>(dialog);
        hubtest::pickFromList(login->c_sjk, set.name());
        hubtest::pickFromList(login->c_user, clerk);
        login->e_pswd->setText(kOtherPassword);
        // Logs in with the Return key in the password field instead of the button.
        QTest::keyClick(login->e_pswd, Qt::Key_Return);
    });

    ASSERT_TRUE(runStartUpSequence(*mainFrm));
    mainFrm->showMaximized();
    processEvents();

    EXPECT_EQ(mainFrm->p_user->text(), clerk);
    EXPECT_EQ(mainFrm->p_connet->text(), kFine);
    // The clerk is named in a single menu row, so one menu is left on the bar.
    EXPECT_EQ(menuBarCaptions(*mainFrm), QStringList{"系统设置"});
    EXPECT_EQ(mainFrm->MyPg->count(), 1);
    EXPECT_EQ(mainFrm->MyPg->tabText(0), QStringLiteral("欢迎使用"));
    choose(*mainFrm, QStringLiteral("用户设置"));
    EXPECT_EQ(mainFrm->MyPg->tabText(mainFrm->MyPg->currentIndex()), kModuleCaption);
    // The module logs under the name it was handed, which crossed as GBK.
    EXPECT_EQ(scalar(database.checker(),
                     QStringLiteral("select 用户名 from C_操作日志 where 备注 like "
                                    "'select 用户名 from C_操作日志 where 1=0%'")),
              clerk);
    EXPECT_TRUE(responder.messages().isEmpty());
}
