// 用户设置 through its real widgets on a fresh account set.
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// These texts are compared whole with what the dialogs recorded, so a changed word or punctuation
// mark in the module's messages has to be repeated here.
const QString kDuplicate = QStringLiteral("对不起，该用户已经添加，不可重复添加!");
const QString kAdded = QStringLiteral("新用户添加成功，请设置用户的使用权限，否则该用户无可用功能！");
const QString kModified = QStringLiteral("用户信息修改成功，请重新设置用户权限！");
const QString kDeleted = QStringLiteral("用户信息已经成功删除，请重新设置用户权限！");

// The helpers read and write the tables through m_database.checker() instead of the page, so a
// test can set what the grid shows against what is stored. Operators and rights are seeded before
// open(), which is why the grids already list them when the page appears.
class OperatorsetupTest : public ModuleTest
{
protected:
    void open()
    {
        openModule(QStringLiteral("xtsz/operatorsetup.so"), QStringLiteral("operatorsetupfrm"));
    }
    // Model row 0 is the heading, so row 1 is the first operator. visualRect() answers in viewport
    // coordinates, and the mouse events that use this point must therefore go to grid->viewport(),
    // not to the table itself.
    QPoint rowCentre(QTableView *table, int row)
    {
        return table->visualRect(table->model()->index(row, 2)).center();
    }
    // Rows are picked by their name cell.
    void clickRow(const char *gridName, int row) { ModuleTest::clickRow(gridName, row, 2); }
    // Adds operators after admin, with 序号 2, 3, ... and the password "pw".
    void seedOperators(std::initializer_list<const char *> names)
    {
        // Place 1 belongs to the admin of the fresh account set. seedOperators({"zhang", "li"})
        // stores zhang as 2 and li as 3, and the same numbers are then their grid rows.
        int place = 2;
        for (const char *name : names) {
            // The three values go into a single arg() call, which fills all placeholders in one
            // pass. With chained calls a percent sign inside a name or hash could be taken for the
            // next placeholder.
            exec(m_database.checker(),
                 QStringLiteral("insert into B_操作用户(序号,用户名,密码) values(%1,%2,%3)")
                     .arg(QString::number(place++), quoted(QString::fromUtf8(name)),
                          quoted(HashPassword(QStringLiteral("pw")))));
        }
    }
    // A row comes back with its columns joined by a bar, such as "2|zhang". Ordering by ID after
    // 序号 keeps the result stable when two operators share a place.
    QStringList operators()
    {
        return rows(m_database.checker(),
                    QStringLiteral("select 序号,用户名 from B_操作用户 order by 序号,ID"));
    }
    // Returns the column as stored, hashed or scrambled, for isPasswordHash() and CheckPassword()
    // to judge.
    QString password(const QString &name)
    {
        return scalar(m_database.checker(),
                      QStringLiteral("select 密码 from B_操作用户 where 用户名=") + quoted(name));
    }
    // The list is one text in which a semicolon closes each name, such as "admin;zhang;".
    QString rightsOf(int menuId)
    {
        return scalar(m_database.checker(),
                      QStringLiteral("select 权限人 from A_菜单权限 where ID=%1").arg(menuId));
    }
    void setRights(int menuId, const QString &list)
    {
        exec(m_database.checker(), QStringLiteral("update A_菜单权限 set 权限人=%1 where ID=%2")
                                       .arg(quoted(list), QString::number(menuId)));
    }
    // Starts at row 1 to leave out the heading; an empty grid gives an empty list.
    QStringList gridNames(const char *gridName)
    {
        auto *table = control<QTableView>(gridName);
        QStringList names;
        for (int row = 1; row < gridRowCount(table); ++row)
            names << cell(table, 2, row);
        return names;
    }
};

TEST_F(OperatorsetupTest, OpensOnTheAddPageWithEveryGridListingTheOperators)
{
    seedOperators({"zhang", "li"});
    open();
    EXPECT_EQ(m_host.describe(), QStringLiteral("用户设置"));
    EXPECT_EQ(control<QTabWidget>("PageControl")->currentWidget(), control<QWidget>("sht_add"));
    for (const char *grid : {"G1", "G2", "G3"}) {
        SCOPED_TRACE(grid);
        auto *table = control<QTableView>(grid);
        // cell() takes the column first and the row second, so these three calls read the heading
        // row from left to right.
        EXPECT_EQ(cell(table, 1, 0) + u',' + cell(table, 2, 0) + u',' + cell(table, 3, 0),
                  QStringLiteral("序号,用户名,ID"));
        EXPECT_EQ(gridNames(grid),
                  (QStringList{QStringLiteral("admin"), QStringLiteral("zhang"),
                               QStringLiteral("li")}));
    }
    EXPECT_EQ(control("et_mm1")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(rows(m_database.checker(), QStringLiteral("select * from C_操作日志")).isEmpty())
        << "this module writes no operation log";
}

// The cases run one after another on the same page and account set, so a refused entry must leave
// no trace or the places expected further down no longer fit.
TEST_F(OperatorsetupTest, AddChecksTheNameAndStoresAHashedPassword)
{
    seedOperators({"zhang", "li"});
    open();
    struct Case
    {
        const char *label;
        QString name, password;
        QString message;  // the one message expected (the error box when errorBox)
        bool errorBox;
        QString stored;   // 序号|用户名 of the new row, empty when refused
    };
    // The six refusals come first. With admin, zhang and li on places 1 to 3, the first accepted
    // name gets 4 and the next one 5; a case that adds an operator in between shifts both numbers.
    // The overlong name has 21 letters.
    const Case cases[] = {
        {"the reserved operator", QStringLiteral("系统管理"), QStringLiteral("x"),
         QStringLiteral("对不起，系统管理属于系统必有用户，不可进行添加！"), false, {}},
        {"a name taken, compared without case", QStringLiteral(" ADMIN "), QStringLiteral("x"),
         kDuplicate, false, {}},
        {"no name", QStringLiteral("  "), QStringLiteral("x"), QStringLiteral("用户名不能为空！"),
         false, {}},
        {"a name that would split into two rights entries", QStringLiteral("bob;admin"),
         QStringLiteral("x"), QStringLiteral("用户名不能包含分号(;)！"), false, {}},
        {"no password: the login would never let it in", QStringLiteral("zhao"),
         QStringLiteral("  "), QStringLiteral("密码不能为空！"), false, {}},
        {"a name longer than the column", QStringLiteral("abcdefghijklmnopqrstu"),
         QStringLiteral("x"), {}, true, {}},
        {"a new operator comes last", QStringLiteral(" wang "), QStringLiteral(" secret "),
         kAdded, false, QStringLiteral("4|wang")},
        {"quotes and backslashes", QStringLiteral("O'Neil\\"), QStringLiteral("p'w"), kAdded,
         false, QStringLiteral("5|O'Neil\\")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QStringList before = operators();
        m_dialogs.clear();
        control("et_xm1")->setText(c.name);
        control("et_mm1")->setText(c.password);
        click("bt_add");
        // This has to be an ASSERT: the checks below read the first message, which does not exist
        // when the list is empty.
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        // For the error box only the 0x10 bit of the flags is checked; its text is not compared,
        // and the case leaves message empty.
        if (c.errorBox)
            EXPECT_TRUE(m_dialogs.messages().first().flags & 0x10);
        else
            EXPECT_EQ(m_dialogs.lastMessage(), c.message);
        if (c.stored.isEmpty()) {
            EXPECT_EQ(operators(), before);
            continue;
        }
        EXPECT_EQ(operators().last(), c.stored);
        // section() from field 1 drops the place, so "4|wang" becomes "wang", the name without the
        // blanks that were typed around it.
        const QString name = c.stored.section(u'|', 1);
        const QString stored = password(name);
        EXPECT_TRUE(isPasswordHash(stored)) << stored.toStdString();
        // The hash is made from the trimmed text: " secret " is typed and "secret" is what must
        // match.
        EXPECT_TRUE(CheckPassword(c.password.trimmed(), stored));
        // G2 belongs to the modify page, so an addition has to refresh the grids of the other
        // pages too.
        EXPECT_EQ(gridNames("G2").last(), name);
        EXPECT_TRUE(control("et_xm1")->text().isEmpty());
        EXPECT_TRUE(control("et_mm1")->text().isEmpty());
    }
}

TEST_F(OperatorsetupTest, ModifyRenamesAndSetsPasswords)
{
    // Grid rows follow from this order: 1 admin, 2 zhang, 3 li, 4 系统管理. The row numbers in the
    // cases depend on it.
    seedOperators({"zhang", "li", "系统管理"});
    // li still has a password in the scrambled form of older account sets.
    exec(m_database.checker(),
         QStringLiteral("update B_操作用户 set 密码=%1 where 用户名='li'")
             .arg(quoted(QString::fromLatin1(*ScrambleText(QStringLiteral("old"))))));
    open();
    showPage("sht_mod");
    struct Case
    {
        const char *label;
        int row;            // 0: nothing picked
        QString name, password;
        QString message;    // empty: no message at all
        QString operatorsAfter;
    };
    // Each case starts from what the previous ones left. The rename in the fifth makes zhang3 part
    // of the list expected in the sixth, so cases cannot be reordered freely.
    const Case cases[] = {
        {"nothing picked does nothing", 0, QStringLiteral("x"), QString(), QString(),
         QStringLiteral("admin,zhang,li,系统管理")},
        {"onto another operator's name", 2, QStringLiteral("Admin"), QString(), kDuplicate,
         QStringLiteral("admin,zhang,li,系统管理")},
        {"the reserved operator keeps its name", 4, QStringLiteral("root"), QString(),
         QStringLiteral("对不起，系统管理属于系统必有用户，不可进行修改用户名！"),
         QStringLiteral("admin,zhang,li,系统管理")},
        {"the reserved operator gets a new password", 4, QStringLiteral("系统管理"),
         QStringLiteral("sys1"), kModified, QStringLiteral("admin,zhang,li,系统管理")},
        {"a rename with the password box empty", 2, QStringLiteral("zhang3"), QString(),
         kModified, QStringLiteral("admin,zhang3,li,系统管理")},
        {"a new password replaces a scrambled one", 3, QStringLiteral("li"),
         QStringLiteral("new"), kModified, QStringLiteral("admin,zhang3,li,系统管理")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Going to another page and back gives each case a newly shown page before it picks its
        // row.
        showPage("sht_add");
        showPage("sht_mod");
        if (c.row > 0)
            clickRow("G2", c.row);
        // The boxes are filled after the click on the row, so that text put there by the pick
        // cannot replace the case's own.
        control("et_xm2")->setText(c.name);
        control("et_mm2")->setText(c.password);
        m_dialogs.clear();
        click("bt_mod");
        // The whole list is compared: a case without a message demands that no dialog appeared at
        // all, and the others demand exactly one.
        EXPECT_EQ(m_dialogs.messageTexts(),
                  c.message.isEmpty() ? QStringList() : QStringList{c.message});
        QStringList names;
        for (const QString &row : operators())
            names << row.section(u'|', 1);
        EXPECT_EQ(names.join(u','), c.operatorsAfter);
    }
    // The passwords are checked once, after all cases. zhang3 must still accept the seeded "pw",
    // although its row was renamed.
    EXPECT_TRUE(CheckPassword(QStringLiteral("pw"), password(QStringLiteral("zhang3"))))
        << "an empty password box keeps the password";
    EXPECT_TRUE(CheckPassword(QStringLiteral("sys1"), password(QStringLiteral("系统管理"))));
    EXPECT_TRUE(isPasswordHash(password(QStringLiteral("li"))));
    EXPECT_TRUE(CheckPassword(QStringLiteral("new"), password(QStringLiteral("li"))));
    EXPECT_FALSE(CheckPassword(QStringLiteral("old"), password(QStringLiteral("li"))));
}

// Where no operator holds the reserved name yet, no other may be renamed onto it.
TEST_F(OperatorsetupTest, NoRenameOntoTheReservedOperator)
{
    seedOperators({"zhang"});
    open();
    showPage("sht_mod");
    clickRow("G2", 2);
    // The blanks show that the name is trimmed before it is compared with the reserved one.
    control("et_xm2")->setText(QStringLiteral(" 系统管理 "));
    click("bt_mod");

    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList{"对不起，系统管理属于系统必有用户，不可进行修改用户名！"});
    EXPECT_EQ(operators(), (QStringList{"1|admin", "2|zhang"}));
}

TEST_F(OperatorsetupTest, ARenameLeavesNoRightsBehindUnderTheOldName)
{
    seedOperators({"zhang", "li"});
    // xzhang contains zhang and must survive: only the whole entry goes, which leaves
    // "admin;xzhang;". The capital Z in the next list shows that entries are matched without
    // regard to case.
    setRights(9, QStringLiteral("admin;zhang;xzhang;"));
    setRights(10, QStringLiteral("Zhang;li;"));
    setRights(11, QStringLiteral("li;"));
    open();
    showPage("sht_mod");
    clickRow("G2", 2);
    control("et_xm2")->setText(QStringLiteral("zhang3"));
    click("bt_mod");
    EXPECT_EQ(rightsOf(9), QStringLiteral("admin;xzhang;"));
    EXPECT_EQ(rightsOf(10), QStringLiteral("li;"));

    // A change of case is the same name to the database: the rights stay.
    clickRow("G2", 3);
    // Only the case of the name changes here, and the entries in the lists keep their old spelling
    // "li".
    control("et_xm2")->setText(QStringLiteral("LI"));
    click("bt_mod");
    EXPECT_EQ(rightsOf(10), QStringLiteral("li;"));
    EXPECT_EQ(rightsOf(11), QStringLiteral("li;"));
}

TEST_F(OperatorsetupTest, DeleteAsksAndRemovesTheOperatorsWholeEntries)
{
    seedOperators({"an", "dan", "系统管理"});
    // "an;" is also the tail of "dan;". Removing it as plain text would turn "dan;an;" into "d",
    // while removing whole entries leaves "dan;".
    setRights(9, QStringLiteral("dan;an;"));
    setRights(10, QStringLiteral("AN;admin;"));
    setRights(11, QStringLiteral("admin;"));
    open();
    showPage("sht_del");

    click("bt_del");
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << "nothing picked: nothing asked";

    clickRow("G3", 4);
    click("bt_del");
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList{QStringLiteral("对不起，系统管理属于系统必有用户，不可进行删除操作！")});

    const QString question = QStringLiteral("删除后不可恢复，确实需要删除选中的用户信息吗？");
    clickRow("G3", 2);
    // Confirms that the pick reached the page; otherwise the missing question below could simply
    // mean that nothing was selected.
    ASSERT_EQ(control("et_xm3")->text(), QStringLiteral("an"));
    m_dialogs.clear();
    // The queued 7 answers the next question with No.
    m_dialogs.queueMessageAnswer(7);
    click("bt_del");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{question});
    EXPECT_EQ(m_dialogs.messages().first().flags, 4);
    EXPECT_EQ(operators().size(), 4) << "No keeps the operator";

    // No answer is queued this time, and the responder's default lets the deletion go through.
    clickRow("G3", 2);
    m_dialogs.clear();
    click("bt_del");
    EXPECT_EQ(m_dialogs.messageTexts(), (QStringList{question, kDeleted}));
    // The deletion is made on the page of G3, so reading G1 shows that the other grids are
    // refreshed as well.
    EXPECT_EQ(gridNames("G1"),
              (QStringList{QStringLiteral("admin"), QStringLiteral("dan"),
                           QStringLiteral("系统管理")}));
    EXPECT_EQ(rightsOf(9), QStringLiteral("dan;"));
    EXPECT_EQ(rightsOf(10), QStringLiteral("admin;"));
    EXPECT_EQ(rightsOf(11), QStringLiteral("admin;"));
    EXPECT_TRUE(control("et_xm3")->text().isEmpty());
}

// Row 3 (c) is dropped on row 1 (admin). c takes the first place, admin and b move down by one,
// and d and e keep places 4 and 5.
TEST_F(OperatorsetupTest, DraggingARowStoresTheNewOrder)
{
    seedOperators({"b", "c", "d", "e"});
    open();
    showPage("sht_mod");
    auto *grid = control<QTableView>("G2");
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, rowCentre(grid, 3));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, rowCentre(grid, 1));
    processEvents();
    EXPECT_EQ(operators(), (QStringList{QStringLiteral("1|c"), QStringLiteral("2|admin"),
                                        QStringLiteral("3|b"), QStringLiteral("4|d"),
                                        QStringLiteral("5|e")}));
    EXPECT_EQ(gridNames("G1"), gridNames("G2"));
    EXPECT_EQ(gridNames("G3").first(), QStringLiteral("c"));

    // A plain click moves nothing and stores nothing.
    exec(m_database.checker(), QStringLiteral("update B_操作用户 set 序号=9 where 用户名='e'"));
    // The 9 was written behind the page's back as a marker. A click that stored the order again
    // would put e back on 5.
    clickRow("G2", 2);
    EXPECT_EQ(operators().last(), QStringLiteral("9|e"));
}

} // namespace
