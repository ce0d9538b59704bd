// Receipt reprint: the groups of a plan, the range of places in a group, and the
// reprinted pages with their stamp, read through the page model.

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"
#include "runtime/receipts/layout.h"
#include "runtime/receipts/receiptpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kPlan = QStringLiteral("2024N01_2024N02");
constexpr double kPixelsPerInch = 37.8 * 2.54;

class BillreprintTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        exec(conn(), QStringLiteral("insert into J_抄表计划 (计划名称,计划状态) values "
                                    "('%1','完成'),('2023N11_2023N12','完成')")
                         .arg(kPlan));
        db::Query query(&conn());
        const auto plan = billing::findPlan(billing::Runner{u"admin"_qs, false}, query, kPlan);
        ASSERT_TRUE(plan);
        m_bills = plan->billTable();
        exec(conn(), billing::billTableDefinition(m_bills, 1, 2));
        exec(conn(), billing::summaryTableDefinition(plan->summaryTable(), {}));
        exec(conn(), billing::masterTableDefinition(plan->masterTable()));
        // Only 西区 has a summary row: 东区 has no first-level master meter.
        exec(conn(), QStringLiteral("insert into %1 (总表名称) values ('西区')")
                         .arg(plan->summaryTable()));
        struct Bill
        {
            const char *meter, *group;
            int order;
            const char *amount, *state;
        };
        const Bill bills[] = {
            {"M27", "东区", 27, "27", "已打印"}, {"M9", "东区", 9, "9", "已打印"},
            {"M23", "东区", 23, "23", "已打印"}, {"M24", "东区", 24, "24", "未打印"},
            {"M25", "东区", 25, "123456", "已打印"}, {"M30", "东区", 30, "30", "已打印"},
            {"W23", "西区", 23, "5", "已打印"},
        };
        for (const Bill &b : bills) {
            exec(conn(), QStringLiteral("insert into %1 (用户编号,水表编号,用户姓名,所属总表,本组序号,"
                                        "开票金额,票据状态,收费与否,收费人员,贴补说明) values "
                                        "('C%2','%2','户%2','%3',%4,%5,'%6','已收','张三','说明')")
                             .arg(m_bills, QString::fromUtf8(b.meter), QString::fromUtf8(b.group))
                             .arg(b.order)
                             .arg(QString::fromUtf8(b.amount), QString::fromUtf8(b.state)));
        }
        m_dialogs.setPrintFile(m_folder.path() + QStringLiteral("/reprint.pdf"));
        openModule(QStringLiteral("cwgl/billreprint.so"), QStringLiteral("CphfFrm"));
    }

    db::MariaDbConnection &conn() { return m_database.connection(); }

    void pick(const char *boxName, const QString &text)
    {
        auto *box = control<QComboBox>(boxName);
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
        processEvents();
    }
    QStringList items(const char *boxName)
    {
        QStringList list;
        auto *box = control<QComboBox>(boxName);
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }
    void query(const QString &range)
    {
        control("Edit_A")->setText(range);
        click("Bt_A");
    }
    QStringList listedMeters()
    {
        QStringList meters;
        QWidget *grid = control<QWidget>("SGrid_A");
        for (int row = 1; row < gridRowCount(grid); ++row)
            meters << cell(grid, 3, row);
        return meters;
    }
    QList<receipts::ReceiptPage> lastJob()
    {
        return m_dialogs.receiptJobs().isEmpty()
                   ? QList<receipts::ReceiptPage>()
                   : receipts::pagesFromVariant(m_dialogs.receiptJobs().last());
    }

    QString m_bills;
};

QString textAt(const receipts::ReceiptPage &page, const char16_t *item)
{
    const receipts::PlacedText *text = page.find(QString::fromUtf16(item));
    return text ? text->text : u"(not printed)"_qs;
}

TEST_F(BillreprintTest, ListsTheGroupsOfAPlanAndTheBillsOfARange)
{
    EXPECT_EQ(items("CmbBox_A"), (QStringList{u"2023N11_2023N12"_qs, kPlan}));
    EXPECT_EQ(control<QComboBox>("CmbBox_A")->currentIndex(), -1);
    click("Bt_A");
    EXPECT_EQ(m_dialogs.lastMessage(), u"请选你要补打发票的计划"_qs);

    // A plan whose tables are gone lists no groups.
    pick("CmbBox_A", u"2023N11_2023N12"_qs);
    EXPECT_EQ(m_dialogs.lastMessage(), u"抄表计划[2023N11_2023N12]不存在或它的计划表已被删除！"_qs);

    control("Edit_A")->setText(u"1/2"_qs);
    pick("CmbBox_A", kPlan);
    EXPECT_EQ(items("CmbBox_B"), (QStringList{u"东区"_qs, u"西区"_qs}));
    EXPECT_EQ(control("Edit_A")->text(), QString());
    click("Bt_A");
    EXPECT_EQ(m_dialogs.lastMessage(), u"请选你要补打发票的总表名称"_qs);

    pick("CmbBox_B", u"东区"_qs);
    struct Case
    {
        const char *range;
        QStringList meters;
    };
    const Case cases[] = {
        // Bounds compare as numbers: 9 is outside, 27 inside; 24 was never printed.
        {"23/27", {u"M23"_qs, u"M25"_qs, u"M27"_qs}},
        {" 23 / 27 ", {u"M23"_qs, u"M25"_qs, u"M27"_qs}},
        {"27", {u"M9"_qs, u"M23"_qs, u"M25"_qs, u"M27"_qs}},
        {"24/24", {QString()}},
        // Without a range every bill of the group, printed or not.
        {"", {u"M9"_qs, u"M23"_qs, u"M24"_qs, u"M25"_qs, u"M27"_qs, u"M30"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range);
        query(QString::fromUtf8(c.range));
        EXPECT_EQ(listedMeters(), c.meters);
    }

    // A bound that is not a whole number is refused before the server reads "27x" as 27.
    for (const char *range : {"23/27x", "a", "23/27/", "2.5/9"}) {
        SCOPED_TRACE(range);
        m_dialogs.clear();
        query(QString::fromUtf8(range));
        EXPECT_TRUE(m_dialogs.lastMessage().contains(u"不是整数范围"_qs));
        EXPECT_EQ(listedMeters().size(), 6);
    }
}

TEST_F(BillreprintTest, ReprintsEachListedBillWithTheStamp)
{
    QFile layout(m_folder.settingsPath(QStringLiteral("PrtInfo.ini")));
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    layout.write("[Prt_Py]\r\nX=10\r\nY=20\r\n[Dt_Sbbh]\r\nX=86\r\nY=76\r\n");
    layout.close();
    pick("CmbBox_A", kPlan);
    pick("CmbBox_B", u"东区"_qs);

    // With the list still empty nothing is printed.
    click("Bt_B");
    EXPECT_TRUE(m_dialogs.printJobs().isEmpty());

    query(u"9/27"_qs);
    m_dialogs.queueMessageAnswer(ui::IdNo);
    click("Bt_B");
    EXPECT_TRUE(m_dialogs.printJobs().isEmpty());

    m_dialogs.clear();
    const QString today = QDate::currentDate().toString(u"yyyy/MM/dd"_qs);
    click("Bt_B");
    // The six-digit amount would lose its leading digit in the boxes: left out, named.
    EXPECT_TRUE(m_dialogs.messageTexts().join(u'\n').contains(u"没有打印：M25"_qs));
    const QList<receipts::ReceiptPage> pages = lastJob();
    ASSERT_EQ(pages.size(), 3);
    const QStringList meters{u"M9"_qs, u"M23"_qs, u"M27"_qs};
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const receipts::ReceiptPage &page = pages.at(i);
        EXPECT_EQ(textAt(page, u"Dt_Sbbh"), meters.at(i));
        const receipts::PlacedText *meter = page.find(u"Dt_Sbbh"_qs);
        EXPECT_NEAR(meter->at.x(), 96 / kPixelsPerInch, 1e-9);
        EXPECT_NEAR(meter->at.y(), 96 / kPixelsPerInch, 1e-9);
        const receipts::PlacedText *stamp = page.find(u"Stamp"_qs);
        ASSERT_TRUE(stamp);
        EXPECT_TRUE(stamp->text.startsWith(u"补出发票，补打时间:"_qs + today + u' '));
        EXPECT_EQ(page.texts.first().item, u"Stamp"_qs);
        // The items left at the offset stand where the stamp usually goes: it moves to
        // where it covers none of them.
        EXPECT_NE(stamp->at, QPointF(0.2, 0.2));
        for (const receipts::PlacedText &text : page.texts.mid(1)) {
            EXPECT_FALSE(receipts::textArea(*stamp).intersects(receipts::textArea(text)))
                << text.item.toStdString();
        }
        EXPECT_EQ(textAt(page, u"Dt_Sfr"), u"admin"_qs);
        EXPECT_EQ(textAt(page, u"Dt_Kprq"), today);
        EXPECT_EQ(textAt(page, u"Dt_J") + textAt(page, u"Dt_F"), u"00"_qs);
        for (const char16_t *absent : {u"Lab_Tbsm", u"Dt_Tbsm", u"Lab_Ycsm"})
            EXPECT_EQ(textAt(page, absent), u"(not printed)"_qs);
    }
    EXPECT_EQ(textAt(pages.at(1), u"Dt_Y") + textAt(pages.at(1), u"Dt_S")
                  + textAt(pages.at(1), u"Dt_B"),
              u"叁贰￥"_qs);
    // Nothing is written back.
    EXPECT_EQ(scalar(conn(), QStringLiteral("select count(*) from %1 where 票据状态='已打印'")
                                 .arg(m_bills)),
              u"6"_qs);
}

TEST_F(BillreprintTest, DrawsTheBackgroundPictureWhenAskedFor)
{
    QFile layout(m_folder.settingsPath(QStringLiteral("PrtInfo.ini")));
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    layout.write("[Prt_Pjgg]\r\nW=100\r\nH=50\r\n");
    layout.close();
    pick("CmbBox_A", kPlan);
    pick("CmbBox_B", u"东区"_qs);
    query(u"23/23"_qs);
    control<QCheckBox>("RadBox_A")->setChecked(true);

    // No picture: nothing is printed, and the message names the file.
    click("Bt_B");
    EXPECT_TRUE(m_dialogs.lastMessage().contains(receipts::backgroundPath()));
    EXPECT_TRUE(m_dialogs.receiptJobs().isEmpty());

    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(receipts::backgroundPath(), "PNG"));
    click("Bt_B");
    const QList<receipts::ReceiptPage> pages = lastJob();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages.first().drawsBackground);
    EXPECT_NEAR(pages.first().background.width(), 100 / 25.4, 1e-9);
    EXPECT_NEAR(pages.first().background.height(), 50 / 25.4, 1e-9);
}

} // namespace
