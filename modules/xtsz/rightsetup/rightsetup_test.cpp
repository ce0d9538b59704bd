// 权限设置 through its real widgets on a fresh account set.
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"

#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The tip test compares whole dialog texts, so this has to equal the string in l_qxmcListBoxClick
// character for character.
const QString kNoOperator = QStringLiteral("请旋转需要设置的用户姓名！");

// Each test runs on its own database and its own opened page, because gtest builds a new fixture
// object per test. The page works through connection(), while the tests prepare and check table
// contents through checker(), so an expectation reads what was stored and not what the page shows.
class RightsetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "wang" is the tail of "xiaowang" on purpose: a search for the bare name would hand wang
        // the rights of xiaowang.
        for (const char *name : {"wang", "xiaowang"}) {
            exec(m_database.checker(),
                 QStringLiteral("insert into B_操作用户(序号,用户名,密码) values(2,'%1','')")
                     .arg(QLatin1String(name)));
        }
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs on
        // a page that did not open.
        ASSERT_TRUE(m_host.load(QStringLiteral("xtsz/rightsetup.so")));
        m_page = m_host.open(&m_database.connection(), QStringLiteral("admin"));
        ASSERT_NE(widget<QWidget>(m_page, QStringLiteral("rightsetupfrm")), nullptr);
        m_users = widget<QListWidget>(m_page, QStringLiteral("l_user"));
        m_menu = widget<QListWidget>(m_page, QStringLiteral("l_qxmc"));
    }
    // x counts pixels from the item's left edge; the default -1 clicks the centre. The list
    // scrolls first because visualItemRect is in viewport coordinates and an item scrolled away
    // would lie outside the area clicked.
    void clickItem(QListWidget *list, QListWidgetItem *item, int x = -1)
    {
        list->scrollToItem(item);
        const QRect rect = list->visualItemRect(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(x < 0 ? rect.center().x() : rect.left() + x, rect.center().y()));
        processEvents();
    }
    // A real click is sent instead of setting the current row, so the page's event filter notes
    // the row at the press and itemClicked fires too.
    void pickOperator(const QString &name)
    {
        // The exact match matters, since a search by part would find xiaowang for "wang" as well.
        // With no match value(0) yields a null pointer.
        clickItem(m_users, m_users->findItems(name, Qt::MatchExactly).value(0));
    }
    QListWidgetItem *menuItem(const QString &text)
    {
        return m_menu->findItems(text, Qt::MatchExactly).value(0);
    }
    // What the operator's click on the item's box does: the tick flips.
    void toggle(const QString &text)
    {
        QListWidgetItem *item = menuItem(text);
        // Changing the state from outside emits itemChanged, which runs l_qxmcListBoxClick and
        // writes the right just as a user's tick does.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        processEvents();
    }
    // The texts come in list order, which is 主序号 and 子序号, not in the order of the IDs.
    QStringList ticked()
    {
        QStringList texts;
        for (int i = 0; i < m_menu->count(); ++i) {
            if (m_menu->item(i)->checkState() == Qt::Checked)
                texts << m_menu->item(i)->text();
        }
        return texts;
    }
    // The field holds the operators' names, each followed by a semicolon.
    QString rightsOf(int menuId)
    {
        return scalar(m_database.checker(),
                      QStringLiteral("select 权限人 from A_菜单权限 where ID=%1").arg(menuId));
    }

    ProgramFolder m_folder;
    DialogResponder m_dialogs;
    TestDatabase m_database;
    // Declared after m_database and so destroyed before it, while the connection handed to open()
    // still exists.
    ModuleHost m_host;
    QWidget *m_page = nullptr;
    QListWidget *m_users = nullptr;
    QListWidget *m_menu = nullptr;
};

TEST_F(RightsetupTest, ListsOperatorsAndEveryMenuRowUnticked)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("权限设置"));
    // The fresh account set brings admin; SetUp adds the other two.
    ASSERT_EQ(m_users->count(), 3);
    EXPECT_EQ(m_users->item(0)->text(), QStringLiteral("admin"));
    EXPECT_EQ(m_users->item(2)->text(), QStringLiteral("xiaowang"));
    EXPECT_EQ(m_users->currentItem(), nullptr);
    ASSERT_EQ(m_menu->count(), 68);
    QStringList firstItems;
    for (int i = 0; i < 4; ++i)
        firstItems << m_menu->item(i)->text();
    // The number in parentheses is the row's ID. ID 19 stands second because the list sorts by 主序号
    // and 子序号.
    EXPECT_EQ(firstItems, (QStringList{QStringLiteral("修改密码(1)"), QStringLiteral("-(19)"),
                                       QStringLiteral("蔚蓝天空(2)"), QStringLiteral("金属时代(3)")}));
    EXPECT_TRUE(ticked().isEmpty());
}

// Every menu row stands in one of three columns, read downwards, whatever the tab's
// size: none hides behind a scroll bar to the right.
TEST_F(RightsetupTest, MenuRowsStandInThreeColumns)
{
    // With 68 rows a column takes (68 + 2) / 3 = 23 of them, so the columns hold 23, 23 and 22 at
    // each of these sizes. Resizing reaches layOutMenuColumns through the event filter on the
    // scroll area's viewport.
    for (const QSize size : {QSize(1000, 700), QSize(1400, 500), QSize(820, 900)}) {
        SCOPED_TRACE(size.width());
        m_host.tabs()->resize(size);
        processEvents();
        QSet<int> columns;
        for (int i = 0; i < m_menu->count(); ++i) {
            const QRect rect = m_menu->visualItemRect(m_menu->item(i));
            // Items of one column share their left edge, so the number of distinct x values is the
            // number of columns.
            columns.insert(rect.x());
            EXPECT_LE(rect.right(), m_menu->viewport()->width()) << i;
            EXPECT_LE(rect.bottom(), m_menu->viewport()->height()) << i;
        }
        EXPECT_EQ(columns.size(), 3);
        // Equal x for the first two items shows that the rows run downwards; filled across, the
        // second would stand to the right.
        EXPECT_EQ(m_menu->visualItemRect(m_menu->item(0)).x(),
                  m_menu->visualItemRect(m_menu->item(1)).x());
        EXPECT_GT(m_menu->visualItemRect(m_menu->item(m_menu->count() - 1)).x(), 0);
    }
}

TEST_F(RightsetupTest, PickingAnOperatorTicksTheRowsItHolds)
{
    pickOperator(QStringLiteral("admin"));
    EXPECT_EQ(ticked().size(), 68) << "row 37's \"Admin;\" counts for admin";

    // Rows 9 and 19 now name xiaowang but not wang, though the text "wang;" occurs in both.
    exec(m_database.checker(),
         QStringLiteral("update A_菜单权限 set 权限人='admin;xiaowang;' where ID in (9, 19)"));
    pickOperator(QStringLiteral("wang"));
    EXPECT_TRUE(ticked().isEmpty()) << "xiaowang's entries are not wang's";
    pickOperator(QStringLiteral("xiaowang"));
    EXPECT_EQ(ticked(), (QStringList{QStringLiteral("-(19)"), QStringLiteral("用户设置(9)")}));
    // Opening the page and picking operators leaves the operation log empty.
    EXPECT_TRUE(rows(m_database.checker(), QStringLiteral("select * from C_操作日志")).isEmpty());
}

// A second click on the same operator leaves the current row as it is, so currentRowChanged stays
// silent. The reread comes from itemClicked, which acts when the row noted at the press is the row
// clicked.
TEST_F(RightsetupTest, ClickingThePickedOperatorAgainRereadsItsRights)
{
    pickOperator(QStringLiteral("wang"));
    ASSERT_TRUE(ticked().isEmpty());
    exec(m_database.checker(),
         QStringLiteral("update A_菜单权限 set 权限人='admin;wang;' where ID=9"));
    pickOperator(QStringLiteral("wang"));
    EXPECT_EQ(ticked(), QStringList{QStringLiteral("用户设置(9)")});
}

TEST_F(RightsetupTest, AClickGrantsOrRevokesAtOnce)
{
    // wang stands between two others, so taking it out must leave both neighbours and their
    // semicolons intact.
    exec(m_database.checker(),
         QStringLiteral("update A_菜单权限 set 权限人='admin;wang;xiaowang;' where ID=9"));
    pickOperator(QStringLiteral("wang"));
    ASSERT_TRUE(menuItem(QStringLiteral("用户设置(9)"))->checkState() == Qt::Checked);

    toggle(QStringLiteral("用户设置(9)"));
    EXPECT_EQ(rightsOf(9), QStringLiteral("admin;xiaowang;")) << "only wang's entry goes";
    toggle(QStringLiteral("用户设置(9)"));
    // A right granted again is appended at the end and does not return to its old place.
    EXPECT_EQ(rightsOf(9), QStringLiteral("admin;xiaowang;wang;"));

    // Granting what the operator holds already (as seen before the last refresh)
    // leaves its entry once.
    exec(m_database.checker(), QStringLiteral("update A_菜单权限 set 权限人='WANG;' where ID=10"));
    // The table was changed after wang was picked, so the box is still unticked and this toggle
    // asks for a grant.
    toggle(QStringLiteral("权限设置(10)"));
    EXPECT_EQ(rightsOf(10), QStringLiteral("WANG;"));

    // Separators are rows like any other.
    toggle(QStringLiteral("-(62)"));
    EXPECT_EQ(rightsOf(62), QStringLiteral("admin;wang;"));
    toggle(QStringLiteral("-(62)"));
    EXPECT_EQ(rightsOf(62), QStringLiteral("admin;"));
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
}

TEST_F(RightsetupTest, TheMouseOnATickBoxGrants)
{
    pickOperator(QStringLiteral("wang"));
    // Ten pixels from the left edge falls on the tick box; a click on the caption would only
    // select the item.
    clickItem(m_menu, menuItem(QStringLiteral("水表型号(66)")), 10);
    EXPECT_EQ(menuItem(QStringLiteral("水表型号(66)"))->checkState(), Qt::Checked);
    EXPECT_EQ(rightsOf(66), QStringLiteral("admin;wang;"));
}

TEST_F(RightsetupTest, WithoutAnOperatorNothingChanges)
{
    // An operator is picked first so that the refresh has a choice to drop.
    pickOperator(QStringLiteral("wang"));
    widget<QPushButton>(m_page, QStringLiteral("bsSkinButton2"))->click();
    processEvents();
    EXPECT_EQ(m_users->currentItem(), nullptr) << "刷新 leaves no operator picked";
    toggle(QStringLiteral("用户设置(9)"));
    // Exactly one tip is expected: the page takes the tick back with the list's signals blocked,
    // so the handler does not run a second time.
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kNoOperator});
    EXPECT_EQ(rightsOf(9), QStringLiteral("admin;"));
    EXPECT_TRUE(ticked().isEmpty());
}

TEST_F(RightsetupTest, AGrantedOperatorHoldsExactlyItsRows)
{
    pickOperator(QStringLiteral("xiaowang"));
    toggle(QStringLiteral("用水性质(63)"));
    toggle(QStringLiteral("修改密码(1)"));
    // The semicolon put in front gives the first name a separator on both sides too: "xiaowang;"
    // becomes ";xiaowang;". That lets one pattern find a whole name anywhere in the field.
    EXPECT_EQ(rows(m_database.checker(),
                   QStringLiteral("select 子菜单 from A_菜单权限 where concat(';', 权限人) like "
                                  "'%;xiaowang;%' order by ID")),
              (QStringList{QStringLiteral("修改密码"), QStringLiteral("用水性质")}));
    // The same pattern for wang must find nothing, as "xiaowang;" has no semicolon right before
    // "wang".
    EXPECT_EQ(rows(m_database.checker(),
                   QStringLiteral("select count(*) from A_菜单权限 where concat(';', 权限人) "
                                  "like '%;wang;%'")),
              QStringList{QStringLiteral("0")});
}

} // namespace
