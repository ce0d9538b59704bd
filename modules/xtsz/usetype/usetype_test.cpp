// 用水性质 through its real widgets on a fresh account set.
#include "tests/support/testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Both texts are compared to the letter with what the form shows, including the half-width mark
// that ends this one and the full-width mark that ends the next.
const QString kDuplicate = QStringLiteral("该用水性质已经设置,请重新设置!");
const QString kMissing = QStringLiteral("还有一些项目没有设置请设置后再添加！");

// The tests work the form through its widgets, found by object name, and read B_用水性质 with their
// own select. What the grid shows and what the table holds are therefore checked separately.
class UsetypeTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        // The form is opened before a test stores any rows, so its first list is read from the
        // empty table. A test that needs rows in a grid adds them and then shows the page that
        // reads them.
        openModule(QStringLiteral("xtsz/usetype.so"), QStringLiteral("UsetypeFrm"));
    }

    QLineEdit *edit(const char *name) { return control(name); }
    QTableView *grid(const char *name) { return control<QTableView>(name); }
    void fill(std::initializer_list<std::pair<const char *, QString>> texts)
    {
        for (const auto &[name, text] : texts)
            edit(name)->setText(text);
    }
    // Each row comes back as one string with bars between the columns, such as 居民|2.5|0.8|0.2, in
    // the same order as the form's own list.
    QStringList categories()
    {
        return rows(m_database.checker(),
                    QStringLiteral("select 用水性质,水费单价,排污水费,水资源费 from B_用水性质 "
                                   "order by 用水性质"));
    }
    // Takes one or more bracketed rows, each with the name and the three prices in the order of
    // the table's columns, since the insert names no columns.
    void given(const QString &values)
    {
        exec(m_database.checker(),
             QStringLiteral("insert into B_用水性质 values ") + values);
    }
    QStringList gridRow(const char *gridName, int row)
    {
        QStringList cells;
        // Grid columns are counted from 1 here, while row 0 holds the headings and the data starts
        // at row 1.
        for (int col = 1; col <= 4; ++col)
            cells << cell(grid(gridName), col, row);
        return cells;
    }
};

TEST_F(UsetypeTest, OpensWithTheListAndItsCaption)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("用水性质"));
    EXPECT_EQ(gridRowCount(grid("SGrid_A")), 2) << "an empty table shows one blank row";
    EXPECT_EQ(gridRow("SGrid_A", 0),
              (QStringList{QStringLiteral("用水性质"), QStringLiteral("水费单价"),
                           QStringLiteral("排污水费"), QStringLiteral("水资源费")}));
    EXPECT_EQ(gridRow("SGrid_A", 1), QStringList(4, QString()));
}

// Runs a table of entries through the add page. The cases share one database, so a category stored
// by one case is still there for the next; this is why the rows are read afresh before each click.
TEST_F(UsetypeTest, AddRefusesOrStoresAsTheServerAllows)
{
    // Stored with a trailing blank, as older data may be: the server still sees a duplicate.
    given(QStringLiteral("('resident ', 2.5, 0.8, 0.2)"));
    struct Case
    {
        const char *label;
        QString name, price, sewage, resource;
        QString message;       // empty: no message box
        bool errorBox;         // the server refused the statement
        QString stored;        // the row expected afterwards (empty: no new row)
    };
    // Negative amounts are caught before the server rounds: -0.001 is refused although 0.004 is
    // stored as 0. Names are trimmed at both ends, quotes and backslashes must come back
    // unchanged, and the last name has 17 characters, which the server refuses.
    const Case cases[] = {
        {"a field left empty", QStringLiteral("商业"), QStringLiteral("3"), QString(),
         QStringLiteral("1"), kMissing, false, {}},
        {"blanks only count as empty", QStringLiteral("商业"), QStringLiteral("3"),
         QStringLiteral("  "), QStringLiteral("1"), kMissing, false, {}},
        {"duplicate without regard to case and blanks", QStringLiteral(" RESIDENT "),
         QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1"), kDuplicate, false, {}},
        {"a new category", QStringLiteral(" 商业 "), QStringLiteral(" 3.5"),
         QStringLiteral("1"), QStringLiteral("0.25 "), {}, false,
         QStringLiteral("商业|3.5|1|0.25")},
        {"three decimals are rounded by the server", QStringLiteral("工业"),
         QStringLiteral("1.235"), QStringLiteral("1.225"), QStringLiteral("0.004"), {}, false,
         QStringLiteral("工业|1.24|1.23|0")},
        {"quotes and backslashes stay as typed", QStringLiteral("O'Neil\\x"),
         QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), {}, false,
         QStringLiteral("O'Neil\\x|1|1|1")},
        {"a negative price", QStringLiteral("特种"), QStringLiteral("-2"), QStringLiteral("1"),
         QStringLiteral("1"), QStringLiteral("水费单价不能是负数！"), false, {}},
        {"a negative fee, however small", QStringLiteral("特种"), QStringLiteral("2"),
         QStringLiteral("1"), QStringLiteral("-0.001"), QStringLiteral("水资源费不能是负数！"),
         false, {}},
        {"letters in a price", QStringLiteral("特种"), QStringLiteral("abc"),
         QStringLiteral("1"), QStringLiteral("1"), {}, true, {}},
        {"a name longer than its column", QStringLiteral("一二三四五六七八九十一二三四五六七"),
         QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), {}, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QStringList before = categories();
        // Messages of the previous case would otherwise be counted with those of this one.
        m_dialogs.clear();
        fill({{"Edit_AA", c.name}, {"Edit_AB", c.price}, {"Edit_AC", c.sewage},
              {"Edit_AD", c.resource}});
        click("Bt_AB");
        if (c.errorBox) {
            // The wording of this message is not compared; it is enough that there is exactly one
            // box and that it carries the error flag.
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_TRUE(m_dialogs.messages().first().flags & 0x10) << "an error box";
        } else if (!c.message.isEmpty()) {
            ASSERT_EQ(m_dialogs.messageTexts(), QStringList{c.message});
            EXPECT_EQ(m_dialogs.messages().first().caption, QStringLiteral("提示"));
        } else {
            EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
        }
        if (c.stored.isEmpty()) {
            EXPECT_EQ(categories(), before);
            EXPECT_EQ(edit("Edit_AA")->text(), c.name) << "a refused entry keeps its texts";
        } else {
            EXPECT_TRUE(categories().contains(c.stored)) << categories().join(u' ').toStdString();
            // The count shows that exactly one row was added, which finding the expected row alone
            // would not prove.
            EXPECT_EQ(categories().size(), before.size() + 1);
            EXPECT_TRUE(edit("Edit_AA")->text().isEmpty());
            // The grid has one row more than the table because of the headings.
            EXPECT_EQ(gridRowCount(grid("SGrid_A")), categories().size() + 1);
        }
    }
}

// Looks at what the form writes to C_操作日志: the statement as it was run, with bars where the quotes
// stood, so the logged text holds no quote of its own.
TEST_F(UsetypeTest, AddIsLoggedWithBarsForQuotes)
{
    fill({{"Edit_AA", QStringLiteral("居民")}, {"Edit_AB", QStringLiteral("2")},
          {"Edit_AC", QStringLiteral("1")}, {"Edit_AD", QStringLiteral("0.5")}});
    click("Bt_AB");
    const QStringList log = rows(m_database.checker(),
                                 QStringLiteral("select 用户名, 备注 from C_操作日志 order by ID"));
    ASSERT_EQ(log.size(), 3) << log.join(u'\n').toStdString(); // opening list, lookup, insert
    EXPECT_EQ(log[2], QStringLiteral("admin|insert into B_用水性质(用水性质,水费单价,排污水费,"
                                     "水资源费) values(|居民|,|2|,|1|,|0.5|);select 用水性质,"
                                     "水费单价,排污水费,水资源费 from B_用水性质 order by 用水性质"));
    EXPECT_FALSE(log[2].contains(u'\''));
}

TEST_F(UsetypeTest, ModifyChangesThePricesOfThePickedCategory)
{
    given(QStringLiteral("('居民', 2.5, 0.8, 0.2), ('商业', 4, 1, 0.3)"));
    // The two rows were stored after the form was opened; showing the page reads them. The count
    // of 3 is the heading row and these two.
    showPage("Sheet_B");
    ASSERT_EQ(gridRowCount(grid("SGrid_B")), 3);

    click("Bt_BB");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kMissing}) << "nothing picked";

    clickRow("SGrid_B", 1); // pinyin order: 居民 before 商业
    EXPECT_EQ(edit("Edit_BA")->text(), QStringLiteral("居民"));
    EXPECT_EQ(edit("Edit_BB")->text(), QStringLiteral("2.5"));
    EXPECT_TRUE(edit("Edit_BA")->isReadOnly());
    // A refused change must leave the table as it was and the picked row in the edits, so that the
    // figure can be put right and sent again without a new pick. The steps below rely on this.
    edit("Edit_BC")->setText(QStringLiteral("-0.8"));
    m_dialogs.clear();
    click("Bt_BB");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("排污水费不能是负数！")});
    // The window is asked for its focus widget because hasFocus would also need the window to be
    // the active one.
    EXPECT_EQ(edit("Edit_BC")->window()->focusWidget(), edit("Edit_BC"));
    EXPECT_EQ(categories().first(), QStringLiteral("居民|2.5|0.8|0.2"));
    edit("Edit_BC")->setText(QStringLiteral("0.8"));
    edit("Edit_BB")->setText(QStringLiteral("2.75"));
    m_dialogs.clear();
    click("Bt_BB");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(categories(),
              (QStringList{QStringLiteral("居民|2.75|0.8|0.2"), QStringLiteral("商业|4|1|0.3")}));
    EXPECT_EQ(cell(grid("SGrid_B"), 2, 1), QStringLiteral("2.75"));
    EXPECT_TRUE(edit("Edit_BA")->text().isEmpty());
}

TEST_F(UsetypeTest, DeleteAsksAndEmptiesTheEditsWhateverTheAnswer)
{
    given(QStringLiteral("('居民', 2.5, 0.8, 0.2), ('商业', 4, 1, 0.3)"));
    showPage("Sheet_C");
    struct Case
    {
        const char *label;
        int answer;
        int remaining;
    };
    // The cancel case has to come first: it leaves both rows in place, so the second case picks 居民
    // from row 1 again and brings the count from 2 to 1.
    const Case cases[] = {{"cancel deletes nothing", 2, 2}, {"OK deletes the row", 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        clickRow("SGrid_C", 1);
        ASSERT_EQ(edit("Edit_CA")->text(), QStringLiteral("居民"));
        m_dialogs.clear();
        m_dialogs.queueMessageAnswer(c.answer);
        click("Bt_CA");
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        EXPECT_EQ(m_dialogs.messages().first().text,
                  QStringLiteral("数据删除不可回复,你确实要删除 用水性质的有关设置吗?"));
        // The form asks with ui::MbOkCancel, so the question can be declined.
        EXPECT_EQ(m_dialogs.messages().first().flags, 1);
        EXPECT_EQ(categories().size(), c.remaining);
        for (const char *name : {"Edit_CA", "Edit_CB", "Edit_CC", "Edit_CD"})
            EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
    }
    // With 居民 gone, 商业 has moved up to row 1, which shows that the grid was filled again by the
    // delete.
    EXPECT_EQ(cell(grid("SGrid_C"), 1, 1), QStringLiteral("商业"));
}

TEST_F(UsetypeTest, CloseFreesTheTab)
{
    const int tabs = m_host.tabs()->count();
    // Bt_CB sits on the delete page, but the close buttons of all three pages run the same
    // handler.
    click("Bt_CB");
    EXPECT_EQ(m_host.tabs()->count(), tabs - 1);
}

} // namespace
