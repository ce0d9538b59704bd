// 容量水费 through its real widgets on a fresh account set.
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Compared as a whole with the shown message. Its comma and exclamation mark are ASCII, unlike the
// full-width marks in the other messages.
const QString kDuplicate = QStringLiteral("该用水性质下水表型号的容量水费已经设置,请重新设置!");

// Works the form through its widgets and checks the table through the checker connection, so a
// grid that looks right can't hide a wrong write. Opening is left to each test, because the form
// fills its boxes when it opens and the rows must be there before.
class CapacityfeeTest : public ModuleTest
{
protected:
    void open()
    {
        openModule(QStringLiteral("xtsz/capacityfee.so"), QStringLiteral("CapacityfeeFrm"));
    }
    QComboBox *choice(const char *name) { return control<QComboBox>(name); }
    QStringList items(const char *name)
    {
        QStringList texts;
        for (int i = 0; i < choice(name)->count(); ++i)
            texts << choice(name)->itemText(i);
        return texts;
    }
    // Each row comes back as one text with its fields joined by '|'. The order is that of the
    // form's own list, so entry n here is grid row n + 1, below the heading.
    QStringList tariffs()
    {
        return rows(m_database.checker(),
                    QStringLiteral("select 用水性质,水表型号,容量水费 from I_容量水费 "
                                   "order by 用水性质, 水表型号"));
    }
    void given(const QString &sql) { exec(m_database.checker(), sql); }
    // The Latin category allows a check of case-insensitive matching. The insert names no columns
    // and so depends on the table's order of category, model and fee.
    void seedTariffs()
    {
        given(QStringLiteral("insert into I_容量水费 values ('resident','DN20',5),('resident','DN25',8),"
                            "('商业','DN20',12.5)"));
    }
};

// An empty result still leaves one blank item in each box and one blank row in the grid. The row
// count of 2 is that row and the heading.
TEST_F(CapacityfeeTest, EmptyTablesGiveOneBlankItemAndOneBlankRow)
{
    open();
    EXPECT_EQ(m_host.describe(), QStringLiteral("容量水费"));
    for (const char *box : {"CmbBox_AA", "CmbBox_AB", "CmbBox_BA", "CmbBox_BB"})
        EXPECT_EQ(items(box), QStringList{QString()}) << box;
    auto *grid = control<QTableView>("SGrid_A");
    EXPECT_EQ(gridRowCount(grid), 2);
    EXPECT_EQ(cell(grid, 3, 0), QStringLiteral("容量水费"));
    EXPECT_TRUE(cell(grid, 1, 1).isEmpty());
}

TEST_F(CapacityfeeTest, ListsAreFilledInOrderAndStartEmpty)
{
    // Models and categories are inserted out of order so that the sorting shows. 居民 comes before
    // 商业 by the database's collation; by code point it would be the other way round.
    given(QStringLiteral("insert into E_水表型号 values ('DN25'),('DN15'),('DN20')"));
    given(QStringLiteral("insert into B_用水性质(用水性质) values ('商业'),('居民')"));
    seedTariffs();
    open();
    const QStringList models{QStringLiteral("DN15"), QStringLiteral("DN20"),
                             QStringLiteral("DN25")};
    const QStringList categories{QStringLiteral("居民"), QStringLiteral("商业")};
    EXPECT_EQ(items("CmbBox_AB"), models);
    EXPECT_EQ(items("CmbBox_BB"), models);
    EXPECT_EQ(items("CmbBox_AA"), categories);
    EXPECT_EQ(items("CmbBox_BA"), categories);
    EXPECT_TRUE(choice("CmbBox_AA")->currentText().isEmpty()) << "the add page starts empty";
    // Three tariffs and the heading make 4 rows. The cell below is column 3 of row 3, the fee of
    // the last tariff.
    EXPECT_EQ(gridRowCount(control<QTableView>("SGrid_A")), 4);
    EXPECT_EQ(cell(control<QTableView>("SGrid_A"), 3, 3), QStringLiteral("12.5"));
}

// Every case starts from the table the previous ones left. Only the last one stores a row, so the
// refusals all run against the three seeded tariffs.
TEST_F(CapacityfeeTest, AddChecksEntriesAndPairs)
{
    seedTariffs();
    open();
    struct Case
    {
        const char *label;
        QString category, model, fee;
        QString message;
        bool errorBox;
        QString stored;
    };
    // The first three cases fix the order of the checks: the case without a model also lacks a
    // fee, yet only the model is reported, and a single blank counts as no model. The existing
    // pair is typed in other case and with a trailing blank, and is still found.
    const Case cases[] = {
        {"no category", QString(), QStringLiteral("DN20"), QStringLiteral("5"),
         QStringLiteral("请选择用水性质！"), false, {}},
        {"no model", QStringLiteral("居民"), QStringLiteral(" "), QString(),
         QStringLiteral("请选择水表型号！"), false, {}},
        {"no fee", QStringLiteral("居民"), QStringLiteral("DN20"), QString(),
         QStringLiteral("请输入容量水费！"), false, {}},
        {"pair exists, compared without case", QStringLiteral("RESIDENT"),
         QStringLiteral("dn20 "), QStringLiteral("6"), kDuplicate, false, {}},
        {"a negative fee", QStringLiteral("居民"), QStringLiteral("DN40"), QStringLiteral("-7"),
         QStringLiteral("容量水费不能是负数！"), false, {}},
        {"letters in the fee", QStringLiteral("居民"), QStringLiteral("DN20"),
         QStringLiteral("五元"), {}, true, {}},
        {"a typed pair, fee rounded to cents", QStringLiteral("居民"), QStringLiteral("DN40"),
         QStringLiteral("7.125"), {}, false, QStringLiteral("居民|DN40|7.13")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QStringList before = tariffs();
        m_dialogs.clear();
        choice("CmbBox_AA")->setEditText(c.category);
        choice("CmbBox_AB")->setEditText(c.model);
        control("Edit_AA")->setText(c.fee);
        click("Bt_AB");
        // Letters in the fee bring up an error box, told apart by a flag bit, and its text is not
        // compared. The other refusals are plain tips, and a stored pair gives no message at all.
        if (c.errorBox) {
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_TRUE(m_dialogs.messages().first().flags & 0x10);
        } else {
            EXPECT_EQ(m_dialogs.messageTexts(),
                      c.message.isEmpty() ? QStringList() : QStringList{c.message});
        }
        if (c.stored.isEmpty()) {
            EXPECT_EQ(tariffs(), before);
            EXPECT_EQ(control("Edit_AA")->text(), c.fee) << "the entries stay";
        } else {
            EXPECT_EQ(tariffs().size(), before.size() + 1);
            EXPECT_TRUE(tariffs().contains(c.stored));
            EXPECT_TRUE(choice("CmbBox_AB")->currentText().isEmpty());
            // The heading and the new row come on top of the earlier ones: 3 tariffs before make 5
            // grid rows after.
            EXPECT_EQ(gridRowCount(control<QTableView>("SGrid_A")), before.size() + 2);
        }
    }
}

// Row 2 of the grid is the second tariff, resident with DN25, which is index 1 in tariffs().
TEST_F(CapacityfeeTest, ModifySetsTheFeeOfThePairOnly)
{
    seedTariffs();
    open();
    showPage("Sheet_B");
    clickRow("SGrid_B", 2);
    EXPECT_EQ(choice("CmbBox_BA")->currentText(), QStringLiteral("resident"));
    EXPECT_EQ(choice("CmbBox_BB")->currentText(), QStringLiteral("DN25"));
    EXPECT_EQ(control("Edit_BA")->text(), QStringLiteral("8"));

    control("Edit_BA")->setText(QStringLiteral("-9.5"));
    click("Bt_BB");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("容量水费不能是负数！")});
    EXPECT_EQ(tariffs()[1], QStringLiteral("resident|DN25|8"));
    m_dialogs.clear();
    // The refused fee left the pair in its boxes, so only the fee is entered again. After the
    // successful change the page is empty, and the next pair has to be typed in full.
    control("Edit_BA")->setText(QStringLiteral("9.5"));
    click("Bt_BB");
    EXPECT_EQ(tariffs(), (QStringList{QStringLiteral("resident|DN20|5"),
                                      QStringLiteral("resident|DN25|9.5"),
                                      QStringLiteral("商业|DN20|12.5")}));

    // A pair without a row changes nothing and says nothing.
    choice("CmbBox_BA")->setEditText(QStringLiteral("居民"));
    choice("CmbBox_BB")->setEditText(QStringLiteral("DN20"));
    control("Edit_BA")->setText(QStringLiteral("1"));
    click("Bt_BB");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(tariffs().size(), 3);
    // The entries are emptied even though no row was changed.
    EXPECT_TRUE(choice("CmbBox_BA")->currentText().isEmpty());
}

// The cases run in order on one open page. Cancel has to empty the edits, or the second case would
// still hold the first pair and delete it.
TEST_F(CapacityfeeTest, DeleteAsksAboutThePairAndEmptiesTheEdits)
{
    seedTariffs();
    open();
    showPage("Sheet_C");
    struct Case
    {
        const char *label;
        int row; // 0: nothing picked
        int answer;
        QString question;
        int remaining;
    };
    // An answer of 1 is OK and 2 is cancel. With nothing picked the answer is OK, yet all 3 rows
    // remain, because no tariff has an empty category and model. The last case deletes one and
    // leaves 2.
    const Case cases[] = {
        {"cancel", 1, 2,
         QStringLiteral("数据删除不可回复,你确实要删除 用水性质:[resident]下的水表型号:[DN20]的容量水费吗?"),
         3},
        {"nothing picked", 0, 1,
         QStringLiteral("数据删除不可回复,你确实要删除 用水性质:[]下的水表型号:[]的容量水费吗?"), 3},
        {"OK", 1, 1,
         QStringLiteral("数据删除不可回复,你确实要删除 用水性质:[resident]下的水表型号:[DN20]的容量水费吗?"),
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.row > 0)
            clickRow("SGrid_C", c.row);
        m_dialogs.clear();
        // The answer is queued before the click, because the question is asked and answered while
        // the click is handled.
        m_dialogs.queueMessageAnswer(c.answer);
        click("Bt_CA");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.question});
        // value(0) gives a default entry if no message was recorded, so the check fails instead of
        // reading past the list.
        EXPECT_EQ(m_dialogs.messages().value(0).flags, 1);
        EXPECT_EQ(tariffs().size(), c.remaining);
        for (const char *name : {"Edit_CA", "Edit_CB", "Edit_CC"})
            EXPECT_TRUE(control(name)->text().isEmpty()) << name;
    }
    EXPECT_FALSE(tariffs().contains(QStringLiteral("resident|DN20|5")));
}

} // namespace
