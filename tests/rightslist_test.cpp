// Whole-entry rights in 权限人, compared as the account set compares names.
#include "tests/support/testsupport.h"

#include "runtime/rightslist.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Row 1 carries the list under test and row 2 a fixed "admin;", so a statement that reaches past
// its ID shows up in row 2. Googletest builds a fresh fixture object, and with it a fresh
// TestDatabase, for each test.
class RightsListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        exec(m_database.connection(),
             QStringLiteral("create table A_菜单权限 (权限人 varchar(300), ID int)"));
    }
    // Sets row 1 to list (null when list is null) and a bystander row 2 to "admin;".
    void setList(const QString &list)
    {
        // Emptying the table first lets a test call setList in a loop and still have exactly one
        // row 1 and one row 2.
        exec(m_database.connection(), QStringLiteral("delete from A_菜单权限"));
        // The list goes between the quotes unescaped, so a case must double its own apostrophes:
        // "O''Neil;" is stored as O'Neil;. A name, by contrast, is handed to the rights functions
        // with a single one.
        exec(m_database.connection(),
             QStringLiteral("insert into A_菜单权限 values (%1, 1), ('admin;', 2)")
                 .arg(list.isNull() ? QStringLiteral("null") : u'\'' + list + u'\''));
    }
    QString list(int id)
    {
        // ifnull makes SQL NULL readable as "<null>", so a comparison with an empty QString
        // accepts empty text but not NULL.
        return rows(m_database.checker(),
                    QStringLiteral("select ifnull(权限人, '<null>') from A_菜单权限 where ID=%1")
                        .arg(id))
            .value(0);
    }
    bool holds(const QString &name)
    {
        // The condition is tried inside a where clause pinned to row 1, because row 2 would
        // otherwise answer for "admin". A condition that evaluates to NULL selects nothing, so the
        // count is 0 and the name is not held.
        return scalar(m_database.checker(),
                      QStringLiteral("select count(*) from A_菜单权限 where ID=1 and ")
                          + rights::holdsCondition(name))
            == u"1";
    }

    TestDatabase m_database{false};
};

TEST_F(RightsListTest, HoldsOnlyWholeEntriesWithoutRegardToCase)
{
    struct Case
    {
        QString list, name;
        bool holds;
    };
    // The false cases each defeat a simpler comparison: "xadmin;" contains "admin;" as a
    // substring, "a_c" and "a%" would match "abc" under LIKE, and "a.b" would match "axb" as a
    // regular expression. "张三 ;" still matches 张三, since trailing blanks do not count.
    const Case cases[] = {
        {QStringLiteral("admin;"), QStringLiteral("admin"), true},
        {QStringLiteral("Admin;"), QStringLiteral("admin"), true},
        {QStringLiteral("admin;"), QStringLiteral("ADMIN"), true},
        {QStringLiteral("xadmin;"), QStringLiteral("admin"), false},
        {QStringLiteral("xadmin;admin;"), QStringLiteral("admin"), true},
        {QStringLiteral("admin;"), QStringLiteral("adm"), false},
        {QStringLiteral("admin;"), QStringLiteral("min"), false},
        {QStringLiteral("dan;an;"), QStringLiteral("an"), true},
        {QStringLiteral("wang;xiaowang;"), QStringLiteral("xiaowang"), true},
        {QStringLiteral("xiaowang;"), QStringLiteral("wang"), false},
        {QStringLiteral("abc;"), QStringLiteral("a_c"), false},
        {QStringLiteral("abc;"), QStringLiteral("a%"), false},
        {QStringLiteral("a%;"), QStringLiteral("a%"), true},
        {QStringLiteral("O''Neil;"), QStringLiteral("O'Neil"), true},
        {QStringLiteral("a.b\\c;"), QStringLiteral("a.b\\c"), true},
        {QStringLiteral("axb;"), QStringLiteral("a.b"), false},
        {QStringLiteral("张三 ;"), QStringLiteral("张三"), true},
        // The collation folds the case of ASCII letters only.
        {QStringLiteral("Ａdmin;"), QStringLiteral("ａdmin"), false},
        {QStringLiteral("admin"), QStringLiteral("admin"), false},     // no ";": not an entry
        {QString(), QStringLiteral("admin"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.list + QStringLiteral(" / ") + c.name).toStdString());
        setList(c.list);
        EXPECT_EQ(holds(c.name), c.holds);
    }
}

TEST_F(RightsListTest, RevokeRemovesExactlyTheOperatorsEntries)
{
    struct Case
    {
        QString list, name, after;
    };
    // In "an;AN;dan;An;" all three spellings of "an" go, two of them adjacent, while "dan;" stays
    // although it ends in "an;". Removing the last entry leaves empty text, not NULL.
    const Case cases[] = {
        {QStringLiteral("dan;an;"), QStringLiteral("an"), QStringLiteral("dan;")},
        {QStringLiteral("xadmin;admin;"), QStringLiteral("admin"), QStringLiteral("xadmin;")},
        {QStringLiteral("an;AN;dan;An;"), QStringLiteral("an"), QStringLiteral("dan;")},
        {QStringLiteral("admin;min;"), QStringLiteral("min"), QStringLiteral("admin;")},
        {QStringLiteral("Admin;"), QStringLiteral("admin"), QString()},
        {QStringLiteral("wang;xiaowang;"), QStringLiteral("wang"), QStringLiteral("xiaowang;")},
        {QStringLiteral("admin;"), QStringLiteral("adm"), QStringLiteral("admin;")},
        {QStringLiteral("a%;abc;"), QStringLiteral("a%"), QStringLiteral("abc;")},
        {QStringLiteral("O''Neil;bob;"), QStringLiteral("O'Neil"), QStringLiteral("bob;")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.list + QStringLiteral(" - ") + c.name).toStdString());
        setList(c.list);
        exec(m_database.connection(), rights::revokeStatement(c.name, QStringLiteral("1")));
        EXPECT_EQ(list(1), c.after);
        // Revoking "admin" from row 1 is the telling case, because row 2 holds the same name and
        // must keep it.
        EXPECT_EQ(list(2), QStringLiteral("admin;")) << "another row is untouched";
    }

    setList(QStringLiteral("dan;an;"));
    // Without a row given, the name is removed wherever it stands: row 1 has no such entry and
    // keeps its text, and row 2 loses its only one despite the different case.
    exec(m_database.connection(), rights::revokeEverywhereStatement(QStringLiteral("ADMIN")));
    EXPECT_EQ(list(1), QStringLiteral("dan;an;"));
    EXPECT_EQ(list(2), QString());
}

TEST_F(RightsListTest, GrantAppendsTheNameOnce)
{
    struct Case
    {
        QString list, name, after;
    };
    // A NULL list must end as "bob;", although a plain concat with NULL would give NULL. "Admin;"
    // keeps its stored spelling when "admin" is granted.
    const Case cases[] = {
        {QStringLiteral("admin;"), QStringLiteral("min"), QStringLiteral("admin;min;")},
        {QStringLiteral("admin;"), QStringLiteral("admin"), QStringLiteral("admin;")},
        {QStringLiteral("Admin;"), QStringLiteral("admin"), QStringLiteral("Admin;")},
        {QStringLiteral("xadmin;"), QStringLiteral("admin"), QStringLiteral("xadmin;admin;")},
        {QStringLiteral(""), QStringLiteral("O'Neil"), QStringLiteral("O'Neil;")},
        {QString(), QStringLiteral("bob"), QStringLiteral("bob;")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.list + QStringLiteral(" + ") + c.name).toStdString());
        setList(c.list);
        exec(m_database.connection(), rights::grantStatement(c.name, QStringLiteral("1")));
        // The repeated grant must change nothing: "admin;" becomes "admin;min;" the first time and
        // stays so the second.
        exec(m_database.connection(), rights::grantStatement(c.name, QStringLiteral("1")));
        EXPECT_EQ(list(1), c.after);
        EXPECT_EQ(list(2), QStringLiteral("admin;"));
    }
}

} // namespace
