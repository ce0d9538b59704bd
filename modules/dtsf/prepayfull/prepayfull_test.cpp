// Batch receipts for prepaid bills: which bills a query lists, the tick marks, and the
// printed pages read through the page model.

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/plantables.h"
#include "runtime/receipts/receiptpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kPlan = QStringLiteral("2024N01_2024N02");
// 37.8 pixels per centimetre times 2.54 centimetres per inch makes 96.012, so a place of 96 pixels
// lies just under one inch. The tolerance of 1e-9 used below would notice a plain 96.
constexpr double kPixelsPerInch = 37.8 * 2.54;

// Seeds one plan with its tables and six bills, opens the form on them and offers helpers to
// query, read the list and fetch the last printed pages.
class PrepayfullTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        // Both plans appear in the combo, but only kPlan gets tables below; the other serves the
        // message for a plan without them.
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
        struct Bill
        {
            const char *customer, *meter, *group;
            int order;
            const char *mode, *amount, *deducted;
        };
        // Two of the bills are paid in cash and must not show up. Number 23 occurs in both groups
        // and customer C23 has two meters, so one entry can match several bills. The rows are
        // inserted out of order to make the query's own sorting visible.
        const Bill bills[] = {
            {"C24", "M24", "G1", 24, "预存", "0", "31.5"},
            {"C23", "M23", "G1", 23, "预存", "0", "20"},
            {"C25", "M25", "G1", 25, "现金", "35", "0"},
            {"C23", "N23", "G2", 23, "预存", "0", "8"},
            {"C2", "M2", "G2", 2, "预存", "0", "12"},
            {"C3", "M3", "G2", 3, "现金", "14", "0"},
        };
        for (const Bill &b : bills) {
            // The first arg() call fills %1 to %4 together, the number takes %5 and the last call
            // %6 to %8; %2 is used twice. The note 说明 plus the meter number lets a printed page be
            // traced to its bill.
            exec(conn(), QStringLiteral("insert into %1 (用户编号,水表编号,用户姓名,所属总表,本组序号,"
                                        "收费方式,开票金额,扣除预存,收费与否,贴补说明) values "
                                        "('%2','%3','户%2','%4',%5,'%6',%7,%8,'已收','说明%3')")
                             .arg(m_bills, QString::fromUtf8(b.customer),
                                  QString::fromUtf8(b.meter), QString::fromUtf8(b.group))
                             .arg(b.order)
                             .arg(QString::fromUtf8(b.mode), QString::fromUtf8(b.amount),
                                  QString::fromUtf8(b.deducted)));
        }
        m_dialogs.setPrintFile(m_folder.path() + QStringLiteral("/prepaid.pdf"));
        openModule(QStringLiteral("dtsf/prepayfull.so"), QStringLiteral("PrepayfullFrm"));
    }

    db::MariaDbConnection &conn() { return m_database.connection(); }

    void pick(const char *boxName, const QString &text)
    {
        auto *box = control<QComboBox>(boxName);
        const int index = box->findText(text);
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which the form listens to, so the signal is
        // sent by hand; without it CmbBox_BChange would not run.
        emit box->activated(index);
        processEvents();
    }
    void query(const QString &condition, const QString &value)
    {
        if (condition.isEmpty())
            control<QComboBox>("CmbBox_B")->setCurrentIndex(-1);
        else
            pick("CmbBox_B", condition);
        // Has to follow pick(), because choosing a condition clears the value box.
        control("Edit_A")->setText(value);
        click("Bt_C");
    }
    // The listed meters, each with its tick.
    QStringList listed()
    {
        QStringList meters;
        QWidget *grid = control<QWidget>("SGrid_A");
        // Joins column 1, the tick, with column 3, the meter number. An empty list comes back as
        // one empty string, from the blank row.
        for (int row = 1; row < gridRowCount(grid); ++row)
            meters << cell(grid, 1, row) + cell(grid, 3, row);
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
    // A missing item becomes a visible text, so comparisons need no null check and can also expect
    // the absence.
    const receipts::PlacedText *text = page.find(QString::fromUtf16(item));
    return text ? text->text : u"(not printed)"_qs;
}

TEST_F(PrepayfullTest, ListsOnlyBillsPaidFromPrepayment)
{
    auto *plans = control<QComboBox>("CmbBox_C");
    ASSERT_EQ(plans->count(), 2);
    EXPECT_EQ(plans->itemText(0), kPlan); // newest first
    EXPECT_EQ(plans->currentIndex(), -1);
    // No plan is chosen yet, so the query must be refused.
    click("Bt_C");
    EXPECT_EQ(m_dialogs.lastMessage(), u"请先选择需要集体出票的抄表计划！"_qs);

    pick("CmbBox_C", u"2023N11_2023N12"_qs);
    click("Bt_C");
    EXPECT_EQ(m_dialogs.lastMessage(), u"抄表计划[2023N11_2023N12]不存在或它的计划表已被删除！"_qs);

    pick("CmbBox_C", kPlan);
    struct Case
    {
        const char *condition, *value;
        QStringList meters; // in list order, each ticked
    };
    // Sorted by group and then by number: 23 and 24 of G1, then 2 and 23 of G2.
    const QStringList all{u"√M23"_qs, u"√M24"_qs, u"√M2"_qs, u"√N23"_qs};
    // Only entries closed by a slash count: "23/24" looks for 23 alone, while "23" and "/23/" hold
    // no entry and list everything. "25/" finds only a cash bill, so the list is empty. The last
    // case lists all bills again, which the refusals below rely on.
    const Case cases[] = {
        {"<所有用户>", "", all},
        {"本组序号", "23/24/", {u"√M23"_qs, u"√M24"_qs, u"√N23"_qs}},
        {"本组序号", "23/24", {u"√M23"_qs, u"√N23"_qs}},
        {"本组序号", "23", all},
        {"本组序号", "/23/", all},
        {"本组序号", "25/", {u""_qs}},
        {"用户编号", "C23/C2/", {u"√M23"_qs, u"√M2"_qs, u"√N23"_qs}},
        {"所属总表", "G2/", {u"√M2"_qs, u"√N23"_qs}},
        {"", "", all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " " + c.value);
        query(QString::fromUtf8(c.condition), QString::fromUtf8(c.value));
        EXPECT_EQ(listed(), c.meters);
        // The single empty string of an empty list stands for no bills.
        const int count = c.meters.first().isEmpty() ? 0 : c.meters.size();
        EXPECT_EQ(control<QLabel>("ticketCount")->text(), QString::number(count));
    }

    // Entries without a condition, and a place that is no whole number, are refused;
    // the list stays.
    const struct
    {
        const char *condition, *value, *message;
    } refusals[] = {
        {"", "23/", "请先选择查询条件！"},
        {"本组序号", "2x/", "本组序号【2x】不是整数，请重新输入！"},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.value);
        query(QString::fromUtf8(r.condition), QString::fromUtf8(r.value));
        EXPECT_EQ(m_dialogs.lastMessage(), QString::fromUtf8(r.message));
        EXPECT_EQ(listed(), all);
    }

    pick("CmbBox_B", u"<所有用户>"_qs);
    EXPECT_FALSE(control("Edit_A")->isEnabled());
    EXPECT_TRUE(control("Edit_A")->text().isEmpty());
    pick("CmbBox_B", u"用户编号"_qs);
    EXPECT_TRUE(control("Edit_A")->isEnabled());
}

TEST_F(PrepayfullTest, PrintsOnePagePerTickedBill)
{
    QFile layout(m_folder.settingsPath(QStringLiteral("PrtInfo.ini")));
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    // The common offset 10 and 20 added to the item's own place 86 and 76 gives 96 both ways, the
    // position checked on each page. PJH=77 is looked for again at the end.
    layout.write("[PRTPJH]\r\nPJH=77\r\n[Prt_Py]\r\nX=10\r\nY=20\r\n"
                 "[Dt_Kcyc]\r\nX=86\r\nY=76\r\n[Lab_Ycsm]\r\nX=5\r\nY=5\r\n");
    layout.close();
    // Printing before a query prints nothing.
    click("Bt_B");
    EXPECT_TRUE(m_dialogs.printJobs().isEmpty());

    pick("CmbBox_C", kPlan);
    query(u"<所有用户>"_qs, {});
    clickRow("SGrid_A", 2); // M24 unticked
    // Two clicks on one row must cancel each other out.
    clickRow("SGrid_A", 3);
    clickRow("SGrid_A", 3); // M2 ticked again
    ASSERT_EQ(listed(), (QStringList{u"√M23"_qs, u"M24"_qs, u"√M2"_qs, u"√N23"_qs}));
    // The count shows the bills listed, not those still ticked.
    EXPECT_EQ(control<QLabel>("ticketCount")->text(), u"4"_qs);

    // The first number is only shown.
    m_dialogs.queueInput(u"500"_qs);
    click("bsSkinButton1");
    EXPECT_EQ(control<QLabel>("firstNumber")->text(), u"500"_qs);

    const QString today = QDate::currentDate().toString(u"yyyy/MM/dd"_qs);
    // Printing a second time must give the same pages, as a run leaves no mark on the bills.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        click("Bt_B");
        const QList<receipts::ReceiptPage> pages = lastJob();
        ASSERT_EQ(pages.size(), 3);
        const QStringList meters{u"M23"_qs, u"M2"_qs, u"N23"_qs};
        const QStringList deducted{u"20"_qs, u"12"_qs, u"8"_qs};
        for (int i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            const receipts::ReceiptPage &page = pages.at(i);
            EXPECT_EQ(textAt(page, u"Dt_Sbbh"), meters.at(i));
            EXPECT_EQ(textAt(page, u"Dt_Tbsm"), u"说明"_qs + meters.at(i));
            EXPECT_EQ(textAt(page, u"Lab_Tbsm"), u"贴补说明"_qs);
            // The layout gives this item a place, yet it must not appear.
            EXPECT_EQ(textAt(page, u"Lab_Ycsm"), u"(not printed)"_qs);
            EXPECT_EQ(textAt(page, u"Dt_Sfr"), u"admin"_qs);
            EXPECT_EQ(textAt(page, u"Dt_Kprq"), today);
            // 开票金额 is 0 on these bills because prepayment covered them, so the three boxes
            // together read 零￥.
            EXPECT_EQ(textAt(page, u"Dt_Y") + textAt(page, u"Dt_S") + textAt(page, u"Dt_B"),
                      u"零￥"_qs);
            const receipts::PlacedText *kcyc = page.find(u"Dt_Kcyc"_qs);
            ASSERT_TRUE(kcyc);
            EXPECT_EQ(kcyc->text, deducted.at(i));
            EXPECT_NEAR(kcyc->at.x(), 96 / kPixelsPerInch, 1e-9);
            EXPECT_NEAR(kcyc->at.y(), 96 / kPixelsPerInch, 1e-9);
            // RadBox_A was never ticked.
            EXPECT_FALSE(page.drawsBackground);
        }
    }
    // Nothing is written: not the bills, not the receipt number.
    EXPECT_EQ(scalar(conn(), QStringLiteral("select concat(count(*),min(票据状态)) from %1 "
                                            "where 票据状态='未打印' and 票据编号=0")
                                 .arg(m_bills)),
              u"6未打印"_qs);
    QFile file(m_folder.settingsPath(QStringLiteral("PrtInfo.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("PJH=77"));

    // A bill too large for the boxes is left out and named.
    exec(conn(), QStringLiteral("update %1 set 开票金额=123456 where 水表编号='M2'").arg(m_bills));
    // The print takes its amounts from the grid, so the change needs a new query. That ticks every
    // row again, M24 included, and leaving out M2 makes three pages.
    query(u"<所有用户>"_qs, {});
    click("Bt_B");
    EXPECT_TRUE(m_dialogs.messageTexts().join(u'\n').contains(u"没有打印：M2"_qs));
    EXPECT_EQ(lastJob().size(), 3);
}

} // namespace
