// 收费汇总 through its real widgets on a seeded receipt journal, as the cashier admin.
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

// Fixture whose helpers drive the form as a cashier would and return each grid row as one string,
// its cells joined by "|", so a whole result can be compared at once.
class HandoverTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        seedJournal(m_database.checker());
        openModule(QStringLiteral("dtsf/handover.so"), QStringLiteral("HandoverFrm"));
    }

    QStringList summary(const QString &day)
    {
        control("DtEdit_AA")->setText(day);
        click("Bt_AA");
        return lines("SGrid_A", 7);
    }
    QStringList detail(const QString &day)
    {
        showPage("Sheet_B");
        control("DtEdit_BA")->setText(day);
        click("Bt_BC");
        return lines("SGrid_B", 13);
    }
    // Row 0 holds the headings, so reading starts at row 1, and cells start at column 1. An empty
    // result is not an empty list: the grid keeps one blank row, which for 7 columns reads as six
    // bars.
    QStringList lines(const char *gridName, int last)
    {
        auto *grid = control<QTableView>(gridName);
        QStringList result;
        for (int row = 1; row < gridRowCount(grid); ++row) {
            QStringList cells;
            for (int col = 1; col <= last; ++col)
                cells << cell(grid, col, row);
            result << cells.join(u'|');
        }
        return result;
    }
};

TEST_F(HandoverTest, SumsTheOperatorsOwnDayWithATotalsRow)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("收费汇总"));
    EXPECT_EQ(cell(control<QTableView>("SGrid_A"), 6, 0), QStringLiteral("收费总额"));
    EXPECT_EQ(cell(control<QTableView>("SGrid_B"), 13, 0), QStringLiteral("收款交接"));

    const QString plan = QString::fromUtf16(kPlan);
    QStringList day1 = summary(QString::fromUtf16(kDay1));
    // Four groups and the totals row; the assertion also keeps takeLast() from running on an empty
    // list. The totals agree with the groups below: 3+1+1+2 = 7 receipts and 60+120+30+105 = 315.
    ASSERT_EQ(day1.size(), 5);
    // Voided rows, 李四's rows and the 2024 journal stay out: 20+35+5, 120, 30, 80+25.
    EXPECT_EQ(day1.takeLast(), QStringLiteral("收费合计||||7|315|"));
    QStringList groups{u"托收|admin|现金|托收水费|2|105|2023/03/01"_qs,
                       u"已收|admin|现金|"_qs + plan + u"|3|60|2023/03/01"_qs,
                       u"已收|admin|现金|新装|1|120|2023/03/01"_qs,
                       u"已收|admin|预存|"_qs + plan + u"|1|30|2023/03/01"_qs};
    groups.sort(); // the summary has no order
    day1.sort();
    EXPECT_EQ(day1, groups);

    // A day with a single receipt still gets its totals row.
    EXPECT_EQ(summary(QString::fromUtf16(kDay2)),
              (QStringList{u"已收|admin|现金|"_qs + plan + u"|1|60|2023/03/02"_qs,
                           u"收费合计||||1|60|"_qs}));
    // A day without receipts: one blank row and no totals row.
    EXPECT_EQ(summary(QStringLiteral("2023/05/01")), QStringList{u"||||||"_qs});
}

TEST_F(HandoverTest, DetailListsEveryReceiptOfTheDayVoidedOnesIncluded)
{
    exec(m_database.checker(),
         QStringLiteral("insert into SF_2023 (类型,户主姓名,收费人,收款金额,收款时间) "
                        "values ('作废','退回','admin',9,'2023/04/01')"));
    // The 作废 receipt just added is the only one on this day, so the summary must look the same as
    // on a day without receipts.
    EXPECT_EQ(summary(QStringLiteral("2023/04/01")), QStringList{u"||||||"_qs})
        << "only voided receipts: an empty summary";
    EXPECT_EQ(detail(QStringLiteral("2023/04/01")),
              QStringList{u"作废||退回||admin||||9|||2023/04/01|"_qs});

    QStringList day1 = detail(QString::fromUtf16(kDay1));
    // One more than the seven receipts the summary counts for this day, because the detail lists
    // voided ones too.
    ASSERT_EQ(day1.size(), 8);
    QStringList holders;
    // section() counts from 0, so fields 2 and 3 are the grid's third and fourth columns.
    for (const QString &line : day1)
        holders << line.section(u'|', 2, 3); // 户主姓名|水表编号 (the row's 备注)
    QStringList expected{u"冯二|M008"_qs, u"孙八|M004"_qs, u"吴十|M006"_qs, u"王五|M001"_qs,
                         u"赵六|M002"_qs, u"郑一|M007"_qs, u"钱七|M003"_qs, u"周九|新装7"_qs};
    holders.sort();
    expected.sort();
    EXPECT_EQ(holders, expected);
    EXPECT_EQ(detail(QStringLiteral("2023/05/01")), QStringList{u"||||||||||||"_qs});
}

TEST_F(HandoverTest, ChecksTheDateAndExportsTheDetailAsGbk)
{
    // 2023 is no leap year, so this day is well formed but does not exist.
    control("DtEdit_AA")->setText(QStringLiteral("2023/02/29"));
    click("Bt_AA");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("请输入正确的财务日期！")});

    QTemporaryDir dir;
    detail(QString::fromUtf16(kDay2));
    // Only the message of the export itself may remain for the comparison below.
    m_dialogs.clear();
    // The name is given without an extension; the export is expected to add ".txt".
    m_dialogs.queueFileName(dir.filePath(QStringLiteral("明细")));
    click("Bt_BB");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("信息导出成功！")});
    QFile file(dir.filePath(QStringLiteral("明细.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<QString> text = text::fromGbk(file.readAll());
    ASSERT_TRUE(text.has_value());
    // Each line ends with a comma before the line break, and the two empty cells after 60 stay as
    // empty fields.
    EXPECT_EQ(*text, u"类型,用户编号,户主姓名,水表编号,收费人,收费方式,结算方式,抄表计划,收款金额,"
                     u"票据编号,票据状态,收款时间,收款交接,\r\n"
                     u"已收,100001,王五,M001,admin,坐收,现金,"_qs
                         + QString::fromUtf16(kPlan) + u",60,,,2023/03/02,未入账,\r\n"_qs);
}

} // namespace
