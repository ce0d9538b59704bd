// 收费统计 through its real widgets on a seeded receipt journal.
#include "tests/support/journalfixture.h"
#include "tests/support/testsupport.h"

#include "platform/text/gbk.h"

#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Fixture that seeds the journal, opens the form and works it through its named widgets, so the
// tests see what a user would, including the tips collected in m_dialogs.
class ChargestatsTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        seedJournal(m_database.checker());
        openModule(QStringLiteral("cwgl/chargestats.so"), QStringLiteral("ChargestatsFrm"));
    }

    // Puts both dates in as text, unchecked, so that unfinished or impossible dates reach the
    // form's own check.
    void sum(const QString &from, const QString &to)
    {
        control("DtEdit1")->setText(from);
        control("DtEdit2")->setText(to);
        click("Bt_A");
    }
    // Data rows of a grid, columns first..last joined by '|'.
    QStringList lines(const char *gridName, int first, int last)
    {
        auto *grid = control<QTableView>(gridName);
        QStringList result;
        // Row 0 is the heading and is skipped; the total row is included as the last line.
        for (int row = 1; row < gridRowCount(grid); ++row) {
            QStringList cells;
            for (int col = first; col <= last; ++col)
                cells << cell(grid, col, row);
            result << cells.join(u'|');
        }
        return result;
    }
};

TEST_F(ChargestatsTest, SumsByKindCashierAndItemWithTheDetailOfALine)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("收费统计"));
    EXPECT_EQ(control("DtEdit1")->text(), QDate::currentDate().toString(u"yyyy/MM/dd"));
    // Fifteen headed columns plus the unnamed column 0.
    EXPECT_EQ(control<QTableView>("SGrid_B")->model()->columnCount(), 16);

    sum(QString::fromUtf16(kDay1), QString::fromUtf16(kDay2));
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    const QString plan = QString::fromUtf16(kPlan);
    // Voided rows are left out; 2023N01_2023N02 = 20+35+5+30 (prepaid) +60.
    EXPECT_EQ(lines("SGrid_A", 1, 4),
              (QStringList{u"已收|admin|"_qs + plan + u"|150"_qs, u"托收|admin|托收水费|105"_qs,
                           u"已收|admin|新装|120"_qs, u"已收|李四|"_qs + plan + u"|110"_qs,
                           u"合计|||485"_qs}));

    // Row 4 is the line of 李四 with 110, after the three lines of admin.
    clickRow("SGrid_A", 4);
    QStringList detail = lines("SGrid_B", 1, 7);
    ASSERT_EQ(detail.size(), 3);
    // The total is taken off before sorting, which could otherwise move it among the receipts; 70
    // and 40 make up its 110.
    EXPECT_EQ(detail.takeLast(), u"合计||||||110"_qs);
    detail.sort(); // rows of one cashier and item come in no particular order
    EXPECT_EQ(detail, (QStringList{u"已收|100002|赵六|李四|现金|"_qs + plan + u"|70"_qs,
                                   u"已收|100009|陈三|李四|现金|"_qs + plan + u"|40"_qs}));

    // The 合计 line asks for 类型 合计 and finds nothing.
    clickRow("SGrid_A", 5);
    // An empty result still leaves one blank row in the grid, so the total stands in row 2 and
    // reads 0.
    EXPECT_EQ(lines("SGrid_B", 1, 7), (QStringList{u"||||||"_qs, u"合计||||||0"_qs}));

    // One day; the second date is inside the range.
    sum(QString::fromUtf16(kDay2), QString::fromUtf16(kDay2));
    EXPECT_EQ(lines("SGrid_A", 1, 4), (QStringList{u"已收|admin|"_qs + plan + u"|60"_qs,
                                                   u"已收|李四|"_qs + plan + u"|70"_qs,
                                                   u"合计|||130"_qs}));
    // The journal of 2023 exists but has no receipts in May: an empty sum, not an error.
    sum(QStringLiteral("2023/05/01"), QStringLiteral("2023/05/31"));
    EXPECT_EQ(lines("SGrid_A", 1, 4), (QStringList{u"|||"_qs, u"合计|||0"_qs}));
}

TEST_F(ChargestatsTest, RefusesBadDatesAndRangesAcrossTheYearEnd)
{
    // A good query first: it leaves the heading, four lines and the total, six rows that each
    // refused case below must leave untouched.
    sum(QString::fromUtf16(kDay1), QString::fromUtf16(kDay2));
    const struct
    {
        const char *label;
        QString from, to, message;
    } cases[] = {
        {"across the year end", QStringLiteral("2023/12/20"), QStringLiteral("2024/01/10"),
         QStringLiteral("不可跨年度查询收费情况！")},
        {"no such day", QStringLiteral("2023/13/01"), QStringLiteral("2023/12/31"),
         QStringLiteral("请输入正确的汇总日期！")},
        {"second date unfinished", QStringLiteral("2023/01/01"), QStringLiteral("2023/1"),
         QStringLiteral("请输入正确的汇总日期！")},
        {"a year without journal", QStringLiteral("2019/01/01"), QStringLiteral("2019/12/31"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the messages of the previous case, so that the size check below counts this case
        // alone.
        m_dialogs.clear();
        sum(c.from, c.to);
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        // The case without a message passes the form's checks, since both its dates lie in 2019,
        // and fails at the query. The text is then the server's, so the flags are tested in its
        // place.
        if (c.message.isEmpty())
            EXPECT_TRUE(m_dialogs.messages().first().flags & 0x10) << "the server's error";
        else
            EXPECT_EQ(m_dialogs.lastMessage(), c.message);
        EXPECT_EQ(lines("SGrid_A", 1, 1).last(), QStringLiteral("合计"))
            << "the list keeps what it showed";
        // Six rows again: a second total appended after a failed query would make seven.
        EXPECT_EQ(gridRowCount(control<QTableView>("SGrid_A")), 6);
    }
}

TEST_F(ChargestatsTest, ExportsTheListsAsGbkText)
{
    QTemporaryDir dir;
    sum(QString::fromUtf16(kDay2), QString::fromUtf16(kDay2));
    // Has to be queued before the click, which opens the file dialog and takes the name from here.
    m_dialogs.queueFileName(dir.filePath(QStringLiteral("统计.xls")));
    click("Bt_B");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("信息导出成功！")});
    // The export adds .txt to the chosen name, even though that already ends in .xls.
    QFile file(dir.filePath(QStringLiteral("统计.xls.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<QString> text = text::fromGbk(file.readAll());
    ASSERT_TRUE(text.has_value()) << "GBK text";
    const QString plan = QString::fromUtf16(kPlan);
    // A comma follows each cell, the last one too, and rows end in CRLF. Column 0 is not exported,
    // and the empty cells of the total row stay as bare commas.
    EXPECT_EQ(*text, u"类型,收费人,收费项目,已收金额,\r\n已收,admin,"_qs + plan + u",60,\r\n已收,李四,"_qs
                         + plan + u",70,\r\n合计,,,130,\r\n"_qs);

    // A cancelled dialog writes nothing.
    m_dialogs.clear();
    // No file name is queued this time, which stands for a cancelled dialog; the one file counted
    // below is the earlier export.
    click("bsSkinButton1");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

} // namespace
