// 收费销账 through its real widgets on a seeded receipt journal.
#include "tests/support/journalfixture.h"
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The form keeps its texts to itself, so they are repeated here and must match it to the letter.
const QString kQueryFirst = QStringLiteral("请先查询要销账的收费记录！");
const QString kListChanged =
    QStringLiteral("收费记录在查询之后已经变化，本次没有销账，请重新查询后再销账！");

class ChargewriteoffTest : public ModuleTest
{
protected:
    // The order matters: the form reads the operators once, while it opens, so 李四 has to be in the
    // table before openModule().
    void SetUp() override
    {
        seedJournal(m_database.checker());
        exec(m_database.checker(), QStringLiteral("insert into B_操作用户(用户名) values ('李四')"));
        openModule(QStringLiteral("cwgl/chargewriteoff.so"), QStringLiteral("ChargewriteoffFrm"));
    }

    // Sets the page's day and cashier (page 'A' or 'B') and presses its 查询.
    void query(char page, const QString &day, const QString &cashier)
    {
        // The page letter goes into the middle of the object names: 'B' gives DtEdit_BA, CmbBox_BA
        // and Bt_BA.
        const QByteArray p(1, page);
        control(("DtEdit_" + p + "A").constData())->setText(day);
        auto *box = control<QComboBox>(("CmbBox_" + p + "A").constData());
        // findText gives -1 for an unknown name, which would leave no cashier picked, so tests
        // must use a seeded operator.
        box->setCurrentIndex(box->findText(cashier));
        click(("Bt_" + p + "A").constData());
    }
    QString label(const char *name) { return control<QLabel>(name)->text(); }
    QStringList column(const char *gridName, int col)
    {
        QStringList cells;
        auto *grid = control<QTableView>(gridName);
        // Row 0 holds the headers. An emptied grid still has one blank row, so this returns one
        // empty string for it, not an empty list.
        for (int row = 1; row < gridRowCount(grid); ++row)
            cells << cell(grid, col, row);
        return cells;
    }
    // Every journal row of 2023 as 户主姓名|类型|收款交接|销账人|时间备注.
    QStringList journal()
    {
        // Reads through the checker connection, so it shows what really reached the database and
        // not what the form displays. The fixed order lets two snapshots be compared directly.
        return rows(m_database.checker(),
                    QStringLiteral("select 户主姓名,类型,收款交接,销账人,时间备注 from SF_2023 "
                                   "order by 收款时间,户主姓名,类型"));
    }
    // The same yyyy/MM/dd text the form shows in its date box and writes to 时间备注.
    QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")); }
};

TEST_F(ChargewriteoffTest, OpensWithTheOperatorsAndEmptyLists)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("收费销账"));
    for (const char *name : {"CmbBox_AA", "CmbBox_BA"}) {
        auto *box = control<QComboBox>(name);
        EXPECT_FALSE(box->isEditable());
        // The boxes start with no cashier picked although both operators are on offer.
        EXPECT_EQ(box->currentIndex(), -1);
        ASSERT_EQ(box->count(), 2);
        EXPECT_EQ(box->itemText(0), QStringLiteral("admin"));
        EXPECT_EQ(box->itemText(1), QStringLiteral("李四"));
    }
    for (const char *name : {"SGrid_A", "SGrid_B"}) {
        auto *grid = control<QTableView>(name);
        // Thirteen columns are the margin and the twelve named ones; two rows are the header and
        // the blank row.
        EXPECT_EQ(grid->model()->columnCount(), 13);
        EXPECT_EQ(gridRowCount(grid), 2);
        EXPECT_EQ(cell(grid, 8, 0), QStringLiteral("收款金额"));
        EXPECT_EQ(cell(grid, 12, 0), QStringLiteral("收款交接"));
    }
    EXPECT_EQ(control("DtEdit_AA")->text(), today());
    EXPECT_EQ(label("Lab_XzbsA"), QStringLiteral("销账总笔数：0"));
    EXPECT_EQ(label("Lab_XzjeB"), QStringLiteral("销账总金额：0"));
}

// Covers the whole path on page A: the list with its count and total, the posting with its stamp,
// and the rows that must stay as they were.
TEST_F(ChargewriteoffTest, PostsTheListedCounterReceiptsOnly)
{
    const QStringList before = journal();
    query('A', QString::fromUtf16(kDay1), QStringLiteral("admin"));
    // The three receipts come in the order of 户主姓名, and their amounts 5, 20 and 35 make the total
    // of 60 checked below.
    EXPECT_EQ(column("SGrid_A", 3), (QStringList{u"钱七"_qs, u"王五"_qs, u"赵六"_qs}));
    EXPECT_EQ(column("SGrid_A", 8), (QStringList{u"5"_qs, u"20"_qs, u"35"_qs}));
    EXPECT_EQ(label("Lab_XzbsA"), QStringLiteral("销账总笔数：3"));
    EXPECT_EQ(label("Lab_XzjeA"), QStringLiteral("销账总金额：60"));

    // The date box moved on after the query: what was listed is posted.
    control("DtEdit_AA")->setText(QString::fromUtf16(kDay2));
    // Posting takes the day from the stored listing. If it read the date box, the rows of day 2
    // would be compared with the list and the posting refused.
    click("Bt_AB");
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(gridRowCount(control<QTableView>("SGrid_A")), 2);
    EXPECT_EQ(cell(control<QTableView>("SGrid_A"), 1, 1), QString());
    EXPECT_EQ(label("Lab_XzbsA"), QStringLiteral("销账总笔数：0"));
    EXPECT_EQ(label("Lab_XzjeA"), QStringLiteral("销账总金额：0"));

    // The operator logged in and today's date are stamped on each posted row; 2023/03/01 in front
    // of them is the receipt's own day, which stays unchanged.
    const QString stamp = QStringLiteral("|admin|") + today();
    const QString postedRows = QStringLiteral("select 户主姓名,收款时间,销账人,时间备注 from SF_2023 "
                                              "where 收款交接='已入账' order by 户主姓名");
    const QStringList posted = {u"钱七|2023/03/01"_qs + stamp, u"王五|2023/03/01"_qs + stamp,
                                u"赵六|2023/03/01"_qs + stamp};
    EXPECT_EQ(rows(m_database.checker(), postedRows), posted);
    // The voided, prepaid, collective and installation rows, 李四's and day 2's stay.
    const QString unposted =
        QStringLiteral("select count(*) from SF_2023 where 收款交接='未入账'");
    // Together with the three posted rows this accounts for eleven that were 未入账 before.
    EXPECT_EQ(scalar(m_database.checker(), unposted), QStringLiteral("8"));
    // Posting updates rows in place, so the journal neither grows nor shrinks.
    EXPECT_EQ(journal().size(), before.size());

    // Posting again finds the same empty list and changes nothing.
    click("Bt_AB");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(rows(m_database.checker(), postedRows), posted);
    EXPECT_EQ(scalar(m_database.checker(), unposted), QStringLiteral("8"));
}

TEST_F(ChargewriteoffTest, PostsNothingWhenTheListChangedSinceTheQuery)
{
    // Nothing has been queried yet, so this press must stop at the message before any SQL is sent.
    click("Bt_AB");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kQueryFirst});

    query('A', QString::fromUtf16(kDay1), QStringLiteral("admin"));
    // Another workstation collects one more bill of the day before the posting.
    exec(m_database.checker(),
         QStringLiteral("insert into SF_2023 (类型,户主姓名,收费人,收款金额,收款时间,收款交接,收费方式) "
                        "values ('已收','迟到','admin',15,'2023/03/01','未入账','坐收')"));
    // Taken after the late receipt went in, so the comparison below sees only what the refused
    // posting might have changed.
    const QStringList before = journal();
    m_dialogs.clear();
    click("Bt_AB");
    // Four rows now meet the conditions but three were listed, so the digests differ and the whole
    // posting is refused, the three listed rows included.
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kListChanged});
    EXPECT_EQ(journal(), before);
    EXPECT_EQ(label("Lab_XzjeA"), QStringLiteral("销账总金额：60")) << "the list stays as shown";

    // Queried again, the four rows are posted.
    query('A', QString::fromUtf16(kDay1), QStringLiteral("admin"));
    // The total grows from 60 to 75 with the late receipt of 15.
    EXPECT_EQ(label("Lab_XzjeA"), QStringLiteral("销账总金额：75"));
    m_dialogs.clear();
    click("Bt_AB");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(scalar(m_database.checker(),
                     QStringLiteral("select count(*) from SF_2023 where 收款交接='已入账'")),
              QStringLiteral("4"));
}

// Same count and same sum, other rows: a listed receipt voided and another of the same
// amount added on a second workstation. Posting must not mark the row nobody listed.
TEST_F(ChargewriteoffTest, PostsNothingWhenOtherRowsOfTheSameCountAndSumTookTheirPlace)
{
    // 王五's 20 leaves the conditions and 未列出's 20 enters them: still three rows and still 60. A
    // check on count and total alone would pass here; the row digests do not.
    query('A', QString::fromUtf16(kDay1), QStringLiteral("admin"));
    EXPECT_EQ(label("Lab_XzjeA"), QStringLiteral("销账总金额：60"));
    exec(m_database.checker(),
         QStringLiteral("update SF_2023 set 类型='作废' where 户主姓名='王五';"
                        "insert into SF_2023 (类型,户主姓名,收费人,收款金额,收款时间,收款交接,收费方式) "
                        "values ('已收','未列出','admin',20,'2023/03/01','未入账','坐收')"));
    const QStringList before = journal();
    m_dialogs.clear();
    click("Bt_AB");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kListChanged});
    // Neither the newcomer nor the two listed rows that are still valid may be marked.
    EXPECT_EQ(journal(), before);

    query('A', QString::fromUtf16(kDay1), QStringLiteral("admin"));
    m_dialogs.clear();
    click("Bt_AB");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    // After the new query the newcomer is posted with the other two, while 王五's voided receipt
    // stays out.
    EXPECT_EQ(rows(m_database.checker(),
                   QStringLiteral("select 户主姓名 from SF_2023 where 收款交接='已入账' "
                                  "order by 户主姓名")),
              (QStringList{u"钱七"_qs, u"未列出"_qs, u"赵六"_qs}));
}

// Page B has its own conditions and one more effect: posting changes 类型 from 托收 to 已收.
TEST_F(ChargewriteoffTest, CollectivePageTurnsRowsIntoPostedReceipts)
{
    showPage("Sheet_B");
    query('B', QString::fromUtf16(kDay1), QStringLiteral("admin"));
    EXPECT_EQ(column("SGrid_B", 3), (QStringList{u"冯二"_qs, u"郑一"_qs}));
    EXPECT_EQ(label("Lab_XzbsB"), QStringLiteral("销账总笔数：2"));
    EXPECT_EQ(label("Lab_XzjeB"), QStringLiteral("销账总金额：105"));
    // Querying one page must leave the labels of the other alone.
    EXPECT_EQ(label("Lab_XzjeA"), QStringLiteral("销账总金额：0"));
    click("Bt_BB");
    EXPECT_EQ(rows(m_database.checker(),
                   QStringLiteral("select 户主姓名,类型,收款交接,销账人 from SF_2023 "
                                  "where 收费方式='走收' order by 户主姓名")),
              (QStringList{u"冯二|已收|已入账|admin"_qs, u"郑一|已收|已入账|admin"_qs}));
    // Only the two collective rows are posted; the counter receipts of the same day and cashier
    // are not touched.
    EXPECT_EQ(scalar(m_database.checker(),
                     QStringLiteral("select count(*) from SF_2023 where 收款交接='已入账'")),
              QStringLiteral("2"));

    // Back on page A both lists are emptied, and there is nothing to post.
    query('B', QString::fromUtf16(kDay1), QStringLiteral("李四"));
    // Showing page A drops page B's listing as well, so the press after coming back needs a new
    // query even though one was made before.
    showPage("Sheet_A");
    EXPECT_EQ(cell(control<QTableView>("SGrid_B"), 1, 1), QString());
    showPage("Sheet_B");
    m_dialogs.clear();
    click("Bt_BB");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kQueryFirst});
}

TEST_F(ChargewriteoffTest, RefusesABadDateAndReportsAMissingJournal)
{
    // A receipt without an amount cannot be totalled, so its list cannot be posted.
    exec(m_database.checker(),
         QStringLiteral("insert into SF_2023 (类型,户主姓名,收费人,收款时间,收款交接,收费方式) "
                        "values ('已收','无额','李四','2023/03/01','未入账','坐收')"));
    // Two cases fail at the date check and two later: 2019 is not the current year, so its journal
    // is not created and the select fails, while the empty amount fails only when the list is
    // totalled.
    const struct
    {
        const char *label;
        QString day;
        QString cashier;
        QString message; // empty: the error box
    } cases[] = {
        {"no such day", QStringLiteral("2023/02/30"), QStringLiteral("admin"),
         QStringLiteral("请输入正确的收费日期！")},
        {"half a date", QStringLiteral("2023/0"), QStringLiteral("admin"),
         QStringLiteral("请输入正确的收费日期！")},
        {"a year without journal", QStringLiteral("2019/03/01"), QStringLiteral("admin"), {}},
        {"an empty amount", QString::fromUtf16(kDay1), QStringLiteral("李四"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        m_dialogs.clear();
        query('A', c.day, c.cashier);
        // One message per failure: a second box for the same cause would fail the test here.
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        if (c.message.isEmpty())
            EXPECT_TRUE(m_dialogs.messages().first().flags & 0x10);
        else
            EXPECT_EQ(m_dialogs.lastMessage(), c.message);
        // The labels are set only once listing and totalling have succeeded, so they still show 0.
        EXPECT_EQ(label("Lab_XzjeA"), QStringLiteral("销账总金额：0"));
        m_dialogs.clear();
        click("Bt_AB");
        // Each failure must leave no listing behind, including the last one, whose rows had
        // already been read.
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kQueryFirst});
    }
    EXPECT_EQ(scalar(m_database.checker(),
                     QStringLiteral("select count(*) from SF_2023 where 收款交接='已入账'")),
              QStringLiteral("0"));
}

TEST_F(ChargewriteoffTest, ListsNothingOnANewYearWhoseJournalNobodyMadeYet)
{
    const QString journal = QStringLiteral("SF_") + QString::number(QDate::currentDate().year());
    // Removes the current year's journal to bring about the first query of a new year.
    exec(m_database.checker(), QStringLiteral("drop table if exists ") + journal);
    m_dialogs.clear();
    query('A', today(), QStringLiteral("admin"));
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(label("Lab_XzjeA"), QStringLiteral("销账总金额：0"));
    // This count can only be read if the query created the table, and 0 shows that it was created
    // empty.
    EXPECT_EQ(scalar(m_database.checker(), QStringLiteral("select count(*) from ") + journal),
              QStringLiteral("0"));
}

} // namespace
