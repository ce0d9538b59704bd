// Counter collection: finding open bills, tender and change, the receipts as pages,
// the posting with its receipt numbers, and what another workstation may have done
// between the lookup and the posting.

#include "tests/support/planfixture.h"
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/clock.h"
#include "runtime/guardedbatch.h"
#include "runtime/billing/billformula.h"
#include "runtime/billing/journal.h"
#include "runtime/billing/plantables.h"
#include "runtime/receipts/receiptnumber.h"
#include "runtime/receipts/receiptpage.h"

#include "platform/db/mariadbconnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace testsupport;

namespace {

const QString kPlanOne = QStringLiteral("2024N01_2024N02");
const QString kPlanTwo = QStringLiteral("2024N03_2024N04");
const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
constexpr double kPixelsPerInch = 37.8 * 2.54;

class CountercashTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        m_tables.insert(kPlanOne, makePlan(kPlanOne, 1, 2));
        m_tables.insert(kPlanTwo, makePlan(kPlanTwo, 3, 4));
        // 100723 has one open bill and one paid from prepayment; 100643 one; 100999
        // two meters in two plans.
        struct Bill
        {
            const char *customer, *name, *meter, *plan, *amount, *paid;
        };
        const Bill bills[] = {
            {"100723", "张三", "M1", "2024N01_2024N02", "35", "未收"},
            {"100723", "张三", "M9", "2024N03_2024N04", "0", "已收"},
            {"100643", "李四", "M2", "2024N01_2024N02", "20", "未收"},
            {"100999", "王五", "M3", "2024N01_2024N02", "12", "未收"},
            {"100999", "王五", "M4", "2024N03_2024N04", "7", "未收"},
        };
        for (const Bill &b : bills) {
            const QString plan = QString::fromUtf8(b.plan);
            exec(conn(), QStringLiteral("insert into K_欠费用户 (用户编号,用户姓名,水表编号,所属总表,"
                                        "抄表计划,开票金额,累积欠费,收费与否) values "
                                        "('%1','%2','%3','东区','%4',%5,0.4,'%6')")
                             .arg(QString::fromUtf8(b.customer), QString::fromUtf8(b.name),
                                  QString::fromUtf8(b.meter), plan, QString::fromUtf8(b.amount),
                                  QString::fromUtf8(b.paid)));
            exec(conn(), QStringLiteral("insert into %1 (用户编号,水表编号,开票金额,累积欠费,收费与否,"
                                        "票据状态) values ('%2','%3',%4,99,'未收','未打印')")
                             .arg(m_tables.value(plan), QString::fromUtf8(b.customer),
                                  QString::fromUtf8(b.meter), QString::fromUtf8(b.amount)));
        }
        exec(conn(), QStringLiteral(
                         "insert into H_用户信息 (用户编号,户主姓名,供电户号,本组序号) values "
                         "('100723','张三','GD723',1),('100643','李四','GD643',2),"
                         "('100999','王五','GD999',3)"));
        exec(conn(), QStringLiteral("insert into G_抄表信息 (水表编号,用户编号,所属总表) values "
                                    "('M1','100723','东区'),('M2','100643','东区')"));
        m_dialogs.setPrintFile(m_folder.path() + QStringLiteral("/receipts.pdf"));
    }

    QString makePlan(const QString &name, int startMonth, int endMonth)
    {
        exec(conn(), QStringLiteral("insert into J_抄表计划 (计划名称,计划状态) values ('%1','录入示数')")
                         .arg(name));
        db::Query query(&conn());
        const std::optional<billing::Plan> plan =
            billing::findPlan(billing::Runner{u"admin"_qs, false}, query, name);
        EXPECT_TRUE(plan);
        exec(conn(), billing::billTableDefinition(plan->billTable(), startMonth, endMonth));
        exec(conn(), billing::summaryTableDefinition(plan->summaryTable(), {}));
        exec(conn(), billing::masterTableDefinition(plan->masterTable()));
        return plan->billTable();
    }

    db::MariaDbConnection &conn() { return m_database.connection(); }
    db::MariaDbConnection &checker() { return m_database.checker(); }
    QString layoutFile() const { return m_folder.settingsPath(QStringLiteral("PrtInfo.ini")); }
    void writeLayout(const QString &content)
    {
        QFile file(layoutFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.toUtf8());
    }

    void open()
    {
        openModule(QStringLiteral("dtsf/countercash.so"), QStringLiteral("CountercashFrm"));
    }
    void search(const QString &text, bool byPowerNumber = false)
    {
        control<QRadioButton>(byPowerNumber ? "RadBox_AC" : "RadBox_AB")->setChecked(true);
        control("Edit_AA")->setText(text);
        click("Bt_AA");
    }
    void collect(const QString &tendered)
    {
        control("Edit_AK")->setText(tendered);
        click("Bt_AD");
    }
    QStringList listedMeters()
    {
        QStringList meters;
        QWidget *grid = control<QWidget>("SGrid_A");
        for (int row = 1; row < gridRowCount(grid); ++row) {
            if (!cell(grid, 3, row).isEmpty())
                meters << cell(grid, 3, row);
        }
        return meters;
    }
    QStringList openBills()
    {
        return rows(checker(), QStringLiteral("select concat(水表编号,'/',抄表计划) from K_欠费用户 "
                                              "where 收费与否='未收' order by 1"));
    }
    QString journalCount()
    {
        return scalar(checker(), QStringLiteral("select count(*) from %1").arg(YearTableName()));
    }

    QMap<QString, QString> m_tables;
};

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The contrast ratio (1 to 21) between the most frequent colour of a rendering, its
// background, and the colour that stands out most from it, its text.
double textContrast(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    const auto luminance = [](QRgb rgb) {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb))
            + 0.0722 * channel(qBlue(rgb));
    };
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background))
            background = it.key();
    }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double a = luminance(it.key());
        const double b = luminance(background);
        best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
    }
    return best;
}

TEST_F(CountercashTest, FindsOpenBillsByCustomerOrPowerNumber)
{
    open();
    struct Case
    {
        const char *text;
        bool byPowerNumber;
        QStringList meters;
        const char *count, *due;
    };
    const Case cases[] = {
        {"100723/", false, {u"M1"_qs}, "1", "35"},
        {"100723/100643/", false, {u"M1"_qs, u"M2"_qs}, "2", "55"},
        {"100723/ /100643/", false, {u"M1"_qs, u"M2"_qs}, "2", "55"},
        // A number without its closing "/" still counts.
        {"100723/100643", false, {u"M1"_qs, u"M2"_qs}, "2", "55"},
        {"100999/", false, {u"M3"_qs, u"M4"_qs}, "2", "19"},
        // The bill paid from prepayment (M9) is never listed.
        {"GD723/", true, {u"M1"_qs}, "1", "35"},
        {"100723/", true, {}, "0", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        search(QString::fromUtf8(c.text), c.byPowerNumber);
        EXPECT_EQ(sorted(listedMeters()), c.meters);
        EXPECT_EQ(control("Edit_AE")->text(), QString::fromUtf8(c.count));
        EXPECT_EQ(control("Edit_AF")->text(), QString::fromUtf8(c.due));
        EXPECT_EQ(control("Edit_AK")->text(), QString::fromUtf8(c.due));
        if (!c.meters.isEmpty()) {
            EXPECT_EQ(control("Edit_AC")->text(), listedMeters().first());
        }
    }
    for (const char *text : {"", " / "}) {
        m_dialogs.clear();
        search(QString::fromUtf8(text));
        EXPECT_EQ(m_dialogs.lastMessage(), u"请输入用户编号信息后再进行查询！"_qs);
        EXPECT_EQ(m_dialogs.messages().last().caption, u"收费提示"_qs);
    }

    // Enter in the search box runs the query.
    control<QRadioButton>("RadBox_AB")->setChecked(true);
    control("Edit_AA")->clear();
    QTest::keyClicks(control("Edit_AA"), u"100999/"_qs);
    QTest::keyClick(control("Edit_AA"), Qt::Key_Return);
    EXPECT_EQ(sorted(listedMeters()), (QStringList{u"M3"_qs, u"M4"_qs}));
}

// The help line and the background warning stand out from the page in every skin, the
// dark one included.
TEST_F(CountercashTest, HelpLineIsReadableInEverySkin)
{
    for (const char *skin : {"wltk.skn", "jszy.skn", "jsst.skn", "ddyk.skn"}) {
        SCOPED_TRACE(skin);
        m_folder.setSkin(QString::fromLatin1(skin));
        if (!m_page)
            open();
        else
            m_page = m_host.open(&m_database.connection(), u"admin"_qs);
        QWidget *help = nullptr;
        for (QLabel *label : m_page->findChildren<QLabel *>()) {
            if (label->text().contains(u"说明：输入格式"_qs))
                help = label;
        }
        ASSERT_TRUE(help);
        for (QWidget *shown : {help, control<QWidget>("RadBox_AA")}) {
            shown->ensurePolished();
            EXPECT_GE(textContrast(shown->grab().toImage()), 4.5)
                << shown->metaObject()->className();
        }
    }
}

TEST_F(CountercashTest, TenderAndChange)
{
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
    open();
    struct Case
    {
        const char *tendered;
        const char16_t *message;
        bool posted;
    };
    const Case cases[] = {
        {"54", u"你实收的金额小于应收的金额，请重新收取费用！", false},
        {"abc", u"实收金额必须是数字！", false},
        {"60.5", u"实收金额必须是整元金额（不能有角分）！", false},
        {"60", u"应找你余额【5】元， 点击确定开始打印！", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tendered);
        search(u"100723/100643/"_qs);
        m_dialogs.clear();
        collect(QString::fromUtf8(c.tendered));
        EXPECT_EQ(m_dialogs.messageTexts().value(0), QString::fromUtf16(c.message));
        EXPECT_EQ(m_dialogs.printJobs().size(), c.posted ? 1 : 0);
        EXPECT_EQ(openBills().contains(u"M1/2024N01_2024N02"_qs), !c.posted);
    }
    EXPECT_EQ(control("Edit_AK")->text(), u"0"_qs);

    // Nothing listed after the posting; a tender equal to the amount gives change 0.
    m_dialogs.clear();
    collect(u"0"_qs);
    EXPECT_EQ(m_dialogs.lastMessage(), u"请先查询除需要收费的用户！"_qs);
    search(u"100999/"_qs);
    m_dialogs.clear();
    collect(u"19"_qs);
    EXPECT_EQ(m_dialogs.messageTexts().value(0), u"应找你余额【0】元， 点击确定开始打印！"_qs);
}

TEST_F(CountercashTest, TheTenderTypedAfterAClickReplacesTheAmountShown)
{
    open();
    search(u"100723/100643/"_qs);
    QLineEdit *tender = control("Edit_AK");
    ASSERT_EQ(tender->text(), u"55"_qs);
    tender->setCursorPosition(tender->text().size());
    QFocusEvent clicked(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(tender, &clicked);
    processEvents();
    QTest::keyClicks(tender, u"60"_qs);
    EXPECT_EQ(tender->text(), u"60"_qs) << "not 5560";
}

TEST_F(CountercashTest, PostsThreeBillsWithConsecutiveNumbersAndPrintsThreePages)
{
    // The offset puts 开票金额 at 96 px and hides its caption.
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1001\r\n[Prt_Py]\r\nX=10\r\nY=20\r\n"
                               "[Lab_Kpje]\r\nX=-15\r\nY=76\r\n[Dt_Kpje]\r\nX=86\r\nY=76\r\n"));
    open();
    EXPECT_EQ(control("Edit_AI")->text(), u"1001"_qs);
    search(u"100723/100999/"_qs);
    const QStringList meters = listedMeters();
    ASSERT_EQ(sorted(meters), (QStringList{u"M1"_qs, u"M3"_qs, u"M4"_qs}));
    QStringList amounts;
    for (int row = 1; row <= 3; ++row)
        amounts << cell(control<QWidget>("SGrid_A"), 24, row);
    // The next number is on file before the job reaches the printer: a program stopped
    // while the receipts print never gives their numbers again.
    QString storedAtHandOver;
    m_dialogs.setSubmitHook([&] { storedAtHandOver = receipts::storedReceiptNumber(); });
    collect(u"54"_qs);
    m_dialogs.setSubmitHook({});
    EXPECT_EQ(storedAtHandOver, u"1004"_qs);
    EXPECT_EQ(m_dialogs.acceptedJobs(), QStringList{u"坐收水费"_qs});

    const QString serverDay =
        scalar(checker(), QStringLiteral("select date_format(now(),'%Y-%m-%d')"));
    const QString journal = YearTableName();
    QStringList expected;
    for (int i = 0; i < 3; ++i) {
        const QString plan = meters.at(i) == u"M4" ? kPlanTwo : kPlanOne;
        expected << QStringLiteral("%1|%2|%3|%4|已收|坐收|现金|已打印|未入账|admin|%5")
                        .arg(QString::number(1001 + i), meters.at(i), plan, amounts.at(i),
                             serverDay);
    }
    EXPECT_EQ(rows(checker(), QStringLiteral("select 票据编号,备注,收费类型,收款金额,类型,收费方式,"
                                             "结算方式,票据状态,收款交接,收费人,"
                                             "date_format(收款时间,'%Y-%m-%d') from %1 order by 票据编号")
                                  .arg(journal)),
              expected);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(meters.at(i).toStdString());
        const QString plan = meters.at(i) == u"M4" ? kPlanTwo : kPlanOne;
        EXPECT_EQ(rows(checker(), QStringLiteral("select 收费与否,票据状态,收费方式,收费人员,制据日期,"
                                                 "票据编号,累积欠费 from %1 where 水表编号='%2'")
                                      .arg(m_tables.value(plan), meters.at(i))),
                  QStringList{QStringLiteral("已收|已打印|坐收|admin|%1|%2|0.4")
                                  .arg(kToday, QString::number(1001 + i))});
    }
    EXPECT_EQ(openBills(), QStringList{u"M2/2024N01_2024N02"_qs});
    EXPECT_EQ(scalar(checker(), QStringLiteral("select count(*) from K_欠费用户 where 水表编号='M9'")),
              u"1"_qs);
    EXPECT_EQ(control("Edit_AI")->text(), u"1004"_qs);
    EXPECT_EQ(receipts::storedReceiptNumber(), u"1004"_qs);
    EXPECT_EQ(control("Edit_AE")->text() + control("Edit_AF")->text(), u"00"_qs);
    EXPECT_EQ(control("Edit_AG")->text() + u'/' + control("Edit_AH")->text(), u"3/54"_qs);
    EXPECT_TRUE(listedMeters().isEmpty());

    ASSERT_EQ(m_dialogs.receiptJobs().size(), 1);
    const QList<receipts::ReceiptPage> pages =
        receipts::pagesFromVariant(m_dialogs.receiptJobs().first());
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const receipts::ReceiptPage &page = pages.at(i);
        EXPECT_FALSE(page.drawsBackground);
        const receipts::PlacedText *amount = page.find(u"Dt_Kpje"_qs);
        ASSERT_TRUE(amount);
        EXPECT_EQ(amount->text, amounts.at(i));
        EXPECT_NEAR(amount->at.x(), 96 / kPixelsPerInch, 1e-9);
        EXPECT_NEAR(amount->at.y(), 96 / kPixelsPerInch, 1e-9);
        EXPECT_FALSE(page.find(u"Lab_Kpje"_qs));
        const auto textAt = [&page](const char16_t *item) {
            const receipts::PlacedText *text = page.find(QString::fromUtf16(item));
            return text ? text->text : u"(not printed)"_qs;
        };
        EXPECT_EQ(textAt(u"Dt_Sbbh"), meters.at(i));
        EXPECT_EQ(textAt(u"Dt_Sfr"), u"admin"_qs);
        EXPECT_EQ(textAt(u"Dt_Kprq"), serverDay);
        EXPECT_EQ(textAt(u"Lab_Ycsm"), u"存3"_qs);
    }

    // The day list with its 合计 row; a day without receipts has none.
    showPage("Sheet_B");
    click("Bt_BB");
    QWidget *dayList = control<QWidget>("SGrid_B");
    ASSERT_EQ(gridRowCount(dayList), 5);
    EXPECT_EQ(cell(dayList, 1, 4) + u'|' + cell(dayList, 8, 4) + u'|' + cell(dayList, 2, 4),
              u"合计|54|"_qs);
    control("DtEdit_BA")->setText(u"2001/01/01"_qs);
    click("Bt_BB");
    EXPECT_EQ(gridRowCount(dayList), 2);
    EXPECT_EQ(cell(dayList, 1, 1), QString());
}

// A counter left open over New Year: the first look at the day list comes before
// anything made the new year's journal.
TEST_F(CountercashTest, ANewYearWithoutItsJournalListsNothingAndCollectsIntoIt)
{
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
    open();
    const QDate newYear(QDate::currentDate().year() + 1, 1, 1);
    workstation::setNow(QDateTime(newYear, QTime(8, 0)));
    const auto restore = qScopeGuard([] { workstation::setNow(QDateTime()); });
    const QString journal = u"SF_%1"_qs.arg(newYear.year());
    exec(checker(), u"drop table if exists "_qs + journal);
    m_dialogs.clear();
    showPage("Sheet_B");
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(gridRowCount(control<QWidget>("SGrid_B")), 2);
    showPage("Sheet_A");
    search(u"100643/"_qs);
    collect(u"20"_qs);
    EXPECT_EQ(scalar(checker(), u"select sum(收款金额) from "_qs + journal), u"20"_qs)
        << m_dialogs.lastMessage().toStdString();
    exec(checker(), u"drop table if exists "_qs + journal);
}

// The workstation reads 23:59:50 on 31 December while the server is already in the new
// year. The receipt carries the workstation's day, sits in that year's journal, counts
// for the cashier's day and is posted by 收费销账 on the day it carries.
TEST_F(CountercashTest, AReceiptTakenAcrossTheYearEndIsDatedAndPostedByOneClock)
{
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
    workstation::setNow(QDateTime(QDate(2030, 12, 31), QTime(23, 59, 50)));
    exec(conn(), u"SET timestamp=UNIX_TIMESTAMP('2031-01-01 00:00:20')"_qs);
    const auto restore = qScopeGuard([this] {
        workstation::setNow(QDateTime());
        exec(conn(), u"SET timestamp=DEFAULT"_qs);
    });
    open();
    search(u"100643/"_qs);
    collect(u"20"_qs);
    EXPECT_EQ(rows(checker(), u"select 备注,date_format(收款时间,'%Y-%m-%d') from SF_2030"_qs),
              QStringList{u"M2|2030-12-31"_qs})
        << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(scalar(checker(), u"select count(*) from information_schema.tables where "
                                "table_schema=database() and table_name='SF_2031'"_qs),
              u"0"_qs);
    EXPECT_EQ(control("Edit_AG")->text() + u'/' + control("Edit_AH")->text(), u"1/20"_qs);
    const receipts::PlacedText *date =
        receipts::pagesFromVariant(m_dialogs.receiptJobs().value(0)).value(0).find(u"Dt_Kprq"_qs);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->text, u"2030-12-31"_qs);

    ModuleHost finance;
    ASSERT_TRUE(finance.load(QStringLiteral("cwgl/chargewriteoff.so")));
    QWidget *writeoff = finance.open(&conn(), QStringLiteral("admin"));
    widget<QLineEdit>(writeoff, u"DtEdit_AA"_qs)->setText(u"2030/12/31"_qs);
    auto *cashier = widget<QComboBox>(writeoff, u"CmbBox_AA"_qs);
    cashier->setCurrentIndex(cashier->findText(u"admin"_qs));
    widget<QPushButton>(writeoff, u"Bt_AA"_qs)->click();
    widget<QPushButton>(writeoff, u"Bt_AB"_qs)->click();
    processEvents();
    EXPECT_EQ(rows(checker(), u"select 收款交接,销账人 from SF_2030"_qs),
              QStringList{u"已入账|admin"_qs});
}

TEST_F(CountercashTest, ReceiptNumberBoxAndFile)
{
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1001\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
    open();
    // Set with the input box; Cancel gives 0.
    m_dialogs.queueInput(QVariant());
    click("Bt_AC");
    EXPECT_EQ(control("Edit_AI")->text(), u"0"_qs);
    // A number typed but not used is forgotten when the page is left.
    control("Edit_AI")->setText(u"7000"_qs);
    showPage("Sheet_B");
    showPage("Sheet_A");
    EXPECT_EQ(control("Edit_AI")->text(), u"1001"_qs);

    m_dialogs.queueInput(u"5000"_qs);
    click("Bt_AC");
    search(u"100643/"_qs);
    collect(u"20"_qs);
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 票据编号 from %1").arg(YearTableName())),
              u"5000"_qs);
    EXPECT_EQ(receipts::storedReceiptNumber(), u"5001"_qs);

    // Another window of this workstation took numbers meanwhile: the next collection
    // goes on from the stored number, not from the one this page showed.
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=6000\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
    search(u"100723/"_qs);
    collect(u"35"_qs);
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 票据编号 from %1 where 备注='M1'")
                                    .arg(YearTableName())),
              u"6000"_qs);
    EXPECT_EQ(receipts::storedReceiptNumber(), u"6001"_qs);
}

// Whatever stops a collection before its receipts are printed prints and posts nothing.
TEST_F(CountercashTest, RefusedBeforePrinting)
{
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1001\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
    open();
    struct Case
    {
        const char *name;
        std::function<void()> change;
        bool afterLookup;             // else before it
        QString search;
        QString message;              // a part of the message
    };
    const auto setAmount = [this](const char *amount) {
        return [this, amount] {
            exec(conn(), QStringLiteral("update K_欠费用户 set 开票金额=%1 where 水表编号='M1'")
                             .arg(QString::fromUtf8(amount)));
        };
    };
    const Case cases[] = {
        {"cents", setAmount("35.6"), false, u"100723/100643/"_qs, u"水表【M1】的开票金额【35.6】"_qs},
        {"six digits", setAmount("100000"), false, u"100723/"_qs, u"水表【M1】的开票金额【100000】"_qs},
        {"negative", setAmount("-5"), false, u"100723/100643/"_qs, u"水表【M1】"_qs},
        {"empty", setAmount("null"), false, u"100723/100643/"_qs, u"水表【M1】"_qs},
        {"re-billed by another workstation",
         [this] {
             exec(checker(), u"update K_欠费用户 set 开票金额=40 where 水表编号='M1'"_qs);
         },
         true, u"100723/"_qs, u"以下水表的欠费已被收取或已重新开票：M1"_qs},
        {"collected by another workstation",
         [this] { exec(checker(), u"delete from K_欠费用户 where 水表编号='M2'"_qs); }, true,
         u"100723/100643/"_qs, u"以下水表的欠费已被收取或已重新开票：M2"_qs},
        {"plan tables gone",
         [this] { exec(conn(), QStringLiteral("drop table %1").arg(m_tables.value(kPlanTwo))); },
         true, u"100999/"_qs, u"抄表计划【2024N03_2024N04】已经不存在"_qs},
        {"receipt number not whole",
         [this] { control("Edit_AI")->setText(u"12a"_qs); }, true, u"100723/"_qs,
         u"当前票据编号必须是整数"_qs},
        {"receipt numbers at their end",
         [this] { control("Edit_AI")->setText(u"999999999999999"_qs); }, true, u"100723/"_qs,
         u"下一张票据编号将超过15位数字"_qs},
        {"background picture missing",
         [this] { control<QCheckBox>("RadBox_AA")->setChecked(true); }, true, u"100723/"_qs,
         u"无法读取票据背景图片"_qs},
        // The printer is asked before the change is announced.
        {"scheduler stopped", [this] { m_dialogs.setPrinter(DialogResponder::Printer::SchedulerStopped); },
         true, u"100723/"_qs,
         u"打印机不可用或打印失败，票据没有打印，本次收费没有入账！\n无法连接打印服务（CUPS）"_qs},
        {"queue rejecting jobs", [this] { m_dialogs.setPrinter(DialogResponder::Printer::Rejecting); },
         true, u"100723/"_qs,
         u"打印机不可用或打印失败，票据没有打印，本次收费没有入账！\n默认打印机“PDF”拒绝接收打印任务"_qs},
        {"no default printer", [this] { m_dialogs.setPrinter(DialogResponder::Printer::NoDefault); },
         true, u"100723/"_qs, u"没有设置系统默认打印机"_qs},
        {"no layout saved",
         [this] { writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1001\r\n")); }, true,
         u"100723/"_qs, u"还没有保存过票据格式，请先用票样设置设置并保存票据格式！"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(conn(), u"update K_欠费用户 set 开票金额=35 where 水表编号='M1'"_qs);
        if (!c.afterLookup)
            c.change();
        search(c.search);
        if (c.afterLookup)
            c.change();
        m_dialogs.clear();
        collect(u"100000"_qs);
        EXPECT_NE(m_dialogs.lastMessage().indexOf(c.message), -1)
            << m_dialogs.lastMessage().toStdString();
        // Refused before any change is announced, and for its own cause alone.
        EXPECT_EQ(m_dialogs.messages().size(), 1) << m_dialogs.messageTexts().join(u'\n').toStdString();
        EXPECT_TRUE(m_dialogs.printJobs().isEmpty());
        EXPECT_EQ(journalCount(), u"0"_qs);
        EXPECT_EQ(receipts::storedReceiptNumber(), u"1001"_qs);
        control("Edit_AI")->setText(u"1001"_qs);
        control<QCheckBox>("RadBox_AA")->setChecked(false);
        m_dialogs.setPrinter(DialogResponder::Printer::Ready);
    }
}

// Nothing is held while the cashier reads the change: from another workstation the
// counter has no transaction open and its bills can be locked, re-billed or collected
// meanwhile; the posting then finds the change and refuses, nothing printed. Only while
// the receipts are handed to the printer are the bills claimed.
TEST_F(CountercashTest, NothingIsHeldWhileTheChangeMessageIsOpen)
{
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1001\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
    open();
    exec(checker(), u"SET SESSION innodb_lock_wait_timeout=1"_qs);
    const auto otherWorkstation = [this](const char16_t *sql) {
        const QByteArray text = QString::fromUtf16(sql).toUtf8();
        return checker().execute(text.constData(), static_cast<unsigned long>(text.size()),
                                 nullptr, nullptr)
            ? QString()
            : QString::number(checker().lastErrorCode());
    };
    QStringList whileAnnounced;
    m_dialogs.setMessageHook([&] {
        // Asked on the counter's own session, which the message leaves alone.
        whileAnnounced << scalar(conn(), u"select @@in_transaction"_qs);
        whileAnnounced << otherWorkstation(u"start transaction");
        whileAnnounced << otherWorkstation(u"select count(*) from K_欠费用户 where 水表编号 in "
                                           "('M1','M2') for update nowait");
        whileAnnounced << otherWorkstation(u"rollback");
        whileAnnounced << otherWorkstation(
            u"update K_欠费用户 set 滞纳金=1,本期金额=36,开票金额=36 where 水表编号='M1'");
    });
    search(u"100723/100643/"_qs);
    m_dialogs.clear();
    collect(u"55"_qs);
    EXPECT_EQ(whileAnnounced, (QStringList{u"0"_qs, {}, {}, {}, {}}));
    EXPECT_EQ(m_dialogs.messageTexts(),
              (QStringList{u"应找你余额【0】元， 点击确定开始打印！"_qs,
                           u"以下水表的欠费已被收取或已重新开票：M1，请重新查询后再收费！"_qs}));
    EXPECT_TRUE(m_dialogs.acceptedJobs().isEmpty());
    EXPECT_EQ(journalCount(), u"0"_qs);
    EXPECT_EQ(receipts::storedReceiptNumber(), u"1001"_qs);

    // Listed again; while the job is handed over the bills are claimed: another
    // workstation's collection waits its lock wait and is refused.
    QString meanwhile;
    m_dialogs.setSubmitHook(
        [&] { meanwhile = otherWorkstation(u"delete from K_欠费用户 where 水表编号='M2'"); });
    collect(u"56"_qs);
    m_dialogs.setSubmitHook({});
    EXPECT_EQ(meanwhile, u"1205"_qs);
    EXPECT_EQ(rows(checker(), QStringLiteral("select 备注,收款金额 from %1 order by 备注")
                                  .arg(YearTableName())),
              (QStringList{u"M1|36"_qs, u"M2|20"_qs}));
    EXPECT_EQ(receipts::storedReceiptNumber(), u"1003"_qs);
}

// A workstation that stops answering while its posting is held (here: while the job is
// handed to the printer) loses the hold within the server's bound: another workstation
// can lock the bills again, and the cashier is told that nothing was recorded and not to
// hand over the receipt, which is so.
TEST_F(CountercashTest, AHoldOfAWorkstationThatStopsAnsweringEndsWithinTheBound)
{
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1001\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
    open();
    search(u"100723/100643/"_qs);
    bool lockedAtFirst = false;
    bool freedWithinBound = false;
    m_dialogs.setSubmitHook([&] {
        // The counter's window stops here; another workstation keeps trying the bills.
        const QByteArray tryLock =
            u"start transaction;select count(*) from K_欠费用户 where 水表编号 in ('M1','M2') "
            "for update nowait;rollback"_qs.toUtf8();
        const auto free = [&] {
            return checker().execute(tryLock.constData(), static_cast<unsigned long>(tryLock.size()),
                                     nullptr, nullptr);
        };
        lockedAtFirst = !free();
        QElapsedTimer waited;
        waited.start();
        const qint64 bound = (db::MariaDbConnection::kIdleHoldSeconds + 3) * 1000;
        while (!(freedWithinBound = free()) && waited.elapsed() < bound)
            QThread::msleep(200);
    });
    m_dialogs.clear();
    collect(u"55"_qs);
    m_dialogs.setSubmitHook({});
    EXPECT_TRUE(lockedAtFirst);
    EXPECT_TRUE(freedWithinBound);
    EXPECT_NE(m_dialogs.lastMessage().indexOf(u"本次收费没有入账！请不要把刚打印的票据交给用户"_qs), -1)
        << m_dialogs.lastMessage().toStdString();
    EXPECT_EQ(journalCount(), u"0"_qs);
    EXPECT_EQ(openBills().size(), 4);
    // The numbers that may be on paper are not given again.
    EXPECT_EQ(receipts::storedReceiptNumber(), u"1003"_qs);
}

// The posting is kept only when the printer's queue took the job: a paused queue holds it
// (printed later), a queue that rejects jobs or a stopped scheduler prints nothing, and
// then nothing is recorded and the numbers are given again.
TEST_F(CountercashTest, APostingIsKeptOnlyWhenTheQueueTookTheJob)
{
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1001\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
    open();
    using Printer = DialogResponder::Printer;
    struct Case
    {
        const char *name;
        Printer atHandOver;
        bool kept;
        QString message;
    };
    const Case cases[] = {
        {"rejecting jobs", Printer::Rejecting, false,
         u"打印机不可用或打印失败，票据没有打印，本次收费没有入账！\n打印服务拒绝了打印任务："
         "Destination \"PDF\" is not accepting jobs."_qs},
        {"scheduler stopped", Printer::SchedulerStopped, false,
         u"打印机不可用或打印失败，票据没有打印，本次收费没有入账！\n无法连接打印服务（CUPS），"
         "打印服务没有启动或没有响应"_qs},
        {"paused", Printer::Paused, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        search(u"100643/"_qs);
        // Ready when asked before the change, changed by the time the job is handed over.
        m_dialogs.setMessageHook([&] { m_dialogs.setPrinter(c.atHandOver); });
        m_dialogs.clear();
        collect(u"20"_qs);
        m_dialogs.setPrinter(Printer::Ready);
        EXPECT_EQ(journalCount(), c.kept ? u"1"_qs : u"0"_qs);
        EXPECT_EQ(openBills().contains(u"M2/2024N01_2024N02"_qs), !c.kept);
        EXPECT_EQ(receipts::storedReceiptNumber(), c.kept ? u"1002"_qs : u"1001"_qs);
        if (!c.kept) {
            EXPECT_EQ(m_dialogs.lastMessage(), c.message);
        }
    }
}

// A bill that another workstation is collecting stops the collection before the change is
// announced: nothing is printed or posted, and nothing stays locked.
TEST_F(CountercashTest, ABillHeldByAnotherWorkstationIsRefusedBeforeTheChangeIsAnnounced)
{
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1001\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
    open();
    exec(conn(), u"SET SESSION innodb_lock_wait_timeout=1"_qs);
    exec(checker(), u"start transaction;"
                    "select count(*) from K_欠费用户 where 水表编号='M2' for update"_qs);
    search(u"100723/100643/"_qs);
    m_dialogs.clear();
    collect(u"55"_qs);
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{guard::lockConflictMessage()});
    EXPECT_TRUE(m_dialogs.printJobs().isEmpty());
    EXPECT_EQ(journalCount(), u"0"_qs);
    EXPECT_EQ(receipts::storedReceiptNumber(), u"1001"_qs);
    exec(checker(), u"rollback"_qs);

    exec(checker(), u"SET SESSION innodb_lock_wait_timeout=1"_qs);
    exec(checker(), u"update K_欠费用户 set 贴补说明='x' where 水表编号='M1'"_qs);
    collect(u"55"_qs);
    EXPECT_EQ(journalCount(), u"2"_qs) << m_dialogs.lastMessage().toStdString();
}

// A collection whose receipts could not be painted posts nothing; one whose session was
// lost while they were handed to the printer is settled by the journal: undone, the
// cashier withholds the receipts; in doubt (the lost session's transaction not yet
// ended), the cashier is told to check. The receipt numbers that may have been used are
// not given again.
TEST_F(CountercashTest, NothingPostedWhenTheReceiptsDidNotPrintOrTheSessionWasLost)
{
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1001\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
    open();
    auto holder = testsupport::connect(m_database.name());
    const auto postingsLogged = [this] {
        return scalar(checker(), u"select count(*) from C_操作日志 where 备注 like "
                                 "'%delete from K_欠费用户 where 水表编号=|M1|%'"_qs)
            .toInt();
    };
    struct Case
    {
        const char *name;
        bool printed;
        bool lockAfterwards; // another session takes the bill before the check
        QString message;
        QString nextNumber;
    };
    const Case cases[] = {
        {"print cancelled", false, false, u"打印机不可用或打印失败，票据没有打印，本次收费没有入账！"_qs,
         u"1001"_qs},
        {"session lost while printing", true, false,
         u"本次收费没有入账！请不要把刚打印的票据交给用户"_qs, u"1003"_qs},
        {"in doubt", true, true, u"无法确认本次收费是否已经入账！"_qs, u"1003"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        search(u"100723/100643/"_qs);
        const QString session = scalar(conn(), u"select connection_id()"_qs);
        m_dialogs.setPrintFile(c.printed ? m_folder.path() + QStringLiteral("/receipts.pdf")
                                         : QString());
        if (c.printed) {
            m_dialogs.setSubmitHook([&] {
                exec(checker(), u"KILL "_qs + session);
                if (c.lockAfterwards) {
                    exec(*holder, u"start transaction;select count(*) from K_欠费用户 "
                                  "where 水表编号='M1' for update"_qs);
                }
            });
        }
        const int logged = postingsLogged();
        m_dialogs.clear();
        collect(u"55"_qs);
        m_dialogs.setSubmitHook({});
        exec(*holder, u"rollback"_qs);
        EXPECT_NE(m_dialogs.lastMessage().indexOf(c.message), -1)
            << m_dialogs.lastMessage().toStdString();
        EXPECT_EQ(journalCount(), u"0"_qs);
        EXPECT_EQ(openBills(), (QStringList{u"M1/2024N01_2024N02"_qs, u"M2/2024N01_2024N02"_qs,
                                            u"M3/2024N01_2024N02"_qs, u"M4/2024N03_2024N04"_qs}));
        EXPECT_EQ(scalar(checker(), QStringLiteral("select count(*) from %1 where 收费与否='已收'")
                                        .arg(m_tables.value(kPlanOne))),
                  u"0"_qs);
        EXPECT_EQ(receipts::storedReceiptNumber(), c.nextNumber);
        // A job that could not be painted is known before anything is posted.
        if (!c.printed) {
            EXPECT_EQ(postingsLogged(), logged);
        }
        // Nothing stays locked.
        exec(checker(), u"SET SESSION innodb_lock_wait_timeout=1"_qs);
        exec(checker(), u"update K_欠费用户 set 贴补说明=null where 水表编号 in ('M1','M2')"_qs);
        writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1001\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
        showPage("Sheet_B");
        showPage("Sheet_A");
    }
}

// A late fee lives only on the open bill: the plan row of a collected bill takes the
// open bill's figures, so a reprint and the next plan read what was collected.
TEST_F(CountercashTest, PlanRowTakesTheFiguresOfTheOpenBillItCollects)
{
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
    exec(conn(), u"update K_欠费用户 set 滞纳金=8.06,本期金额=58.06,开票金额=58,累积欠费=0.06 "
                 "where 水表编号='M1'"_qs);
    open();
    search(u"100723/"_qs);
    collect(u"58"_qs);
    EXPECT_EQ(rows(checker(), QStringLiteral("select 滞纳金,本期金额,开票金额,累积欠费,收费与否 from %1 "
                                             "where 水表编号='M1'")
                                  .arg(m_tables.value(kPlanOne))),
              QStringList{u"8.06|58.06|58|0.06|已收"_qs});
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 收款金额 from %1").arg(YearTableName())),
              u"58"_qs);
}

// Another workstation changed a listed bill without changing the amount to pay: a
// corrected reading moves the remainder. Posting it as listed would carry a stale
// remainder, so nothing is collected, and the list shows the bill as it now stands.
// (While the receipts print, the bill is locked: see the claim test above.)
TEST_F(CountercashTest, RefusesABillWhoseFiguresChangedSinceTheList)
{
    writeLayout(QStringLiteral("[PRTPJH]\r\nPJH=1\r\n[Prt_Py]\r\nX=0\r\nY=0\r\n"));
    open();
    exec(conn(), u"update K_欠费用户 set 滞纳金=0,本期金额=20,开票金额=20,累积欠费=0 "
                 "where 水表编号='M2'"_qs);
    search(u"100643/"_qs);
    exec(checker(), u"update K_欠费用户 set 本期金额=20.3,累积欠费=0.3 where 水表编号='M2'"_qs);
    m_dialogs.clear();
    collect(u"20"_qs);
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList{u"以下水表的欠费已被收取或已重新开票：M2，请重新查询后再收费！"_qs});
    EXPECT_TRUE(m_dialogs.printJobs().isEmpty());
    EXPECT_EQ(journalCount(), u"0"_qs);
    EXPECT_TRUE(openBills().contains(u"M2/2024N01_2024N02"_qs));
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 收费与否 from %1 where 水表编号='M2'")
                                    .arg(m_tables.value(kPlanOne))),
              u"未收"_qs);
    QWidget *grid = control<QWidget>("SGrid_A");
    EXPECT_EQ(cell(grid, 21, 1) + u'|' + cell(grid, 22, 1) + u'|' + cell(grid, 26, 1),
              u"0|20.3|0.3"_qs);
}

TEST_F(CountercashTest, CustomerLookupAndPowerNumberChange)
{
    open();
    showPage("Sheet_C");
    m_dialogs.clear();
    click("Bt_CA");
    EXPECT_EQ(m_dialogs.lastMessage(), u"输入你需要查询的条件！"_qs);
    control("Edit_CA")->setText(u"张"_qs);
    click("Bt_CA");
    QWidget *grid = control<QWidget>("SGrid_C");
    ASSERT_EQ(gridRowCount(grid), 2);
    EXPECT_EQ(cell(grid, 2, 1) + u'|' + cell(grid, 5, 1), u"100723|M1"_qs);
    clickRow("SGrid_C", 1);
    EXPECT_EQ(control("Edit_CC")->text() + u'|' + control("Edit_CB")->text(), u"100723|GD723"_qs);

    control("Edit_CB")->setText(u"GD-NEW"_qs);
    click("Bt_CB");
    EXPECT_EQ(scalar(checker(), u"select 供电户号 from H_用户信息 where 用户编号='100723'"_qs),
              u"GD-NEW"_qs);
    EXPECT_EQ(cell(grid, 1, 1), u"GD-NEW"_qs);
    EXPECT_TRUE(control("Edit_CC")->text().isEmpty());

    auto *table = control<QTableView>("SGrid_C");
    const QPoint customerCell = table->visualRect(table->model()->index(1, 2)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, customerCell);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, customerCell);
    processEvents();
    EXPECT_EQ(control<QTabWidget>("PageControl")->currentWidget(), control<QWidget>("Sheet_A"));
    EXPECT_EQ(control("Edit_AA")->text(), u"100723/"_qs);
}

// A bill as the settlement of a plan leaves it is found, collected and posted, and its
// rounding remainder is what the plan's bill row keeps.
class SettledBillTest : public ModuleTest
{
};

TEST_F(SettledBillTest, CollectsABillTheSettlementWrote)
{
    const QString planName = QStringLiteral("2017N03_2017N05");
    db::Connection &c = m_database.checker();
    addCategories(c, {{u"居民"_qs, u"2.5"_qs, u"0"_qs, u"3"_qs}});
    addMasters(c, {{u"北区"_qs, u"B1"_qs, u"王工"_qs}});
    AccountRow account(u"U1"_qs, u"M1"_qs, u"北区"_qs, u"居民"_qs);
    account.holder = u"赵六"_qs;
    addAccounts(c, {account});
    const std::optional<billing::Plan> plan = makePlan(c, planName, {u"北区"_qs}, 3, 5);
    ASSERT_TRUE(plan);
    exec(c, QStringLiteral("update %1 set 收费模式='用水量*用水单价',水费单价=2.50,抄表水费=92.50,"
                           "容量水费=5,水资源费=3,上期欠费=0 where 水表编号='M1'")
                .arg(plan->billTable()));
    exec(c, QStringLiteral("update J_抄表计划 set 加锁总表='北区&' where 计划名称='%1'").arg(planName));
    db::Query query(&c);
    const billing::Runner run{u"admin"_qs, true};
    ASSERT_TRUE(run.guarded(
        query, billing::planSettlement(*plan, billing::ensureJournal(query), kToday), true));

    QFile layout(m_folder.settingsPath(QStringLiteral("PrtInfo.ini")));
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    layout.write("[Prt_Py]\r\nX=0\r\nY=0\r\n");
    layout.close();
    openModule(QStringLiteral("dtsf/countercash.so"), QStringLiteral("CountercashFrm"));
    m_dialogs.setPrintFile(m_folder.path() + QStringLiteral("/receipts.pdf"));
    control("Edit_AI")->setText(u"1"_qs);
    control("Edit_AA")->setText(u"U1/"_qs);
    click("Bt_AA");
    EXPECT_EQ(control("Edit_AF")->text(), u"101"_qs);
    control("Edit_AK")->setText(u"101"_qs);
    click("Bt_AD");

    EXPECT_EQ(rows(c, QStringLiteral("select 收款金额,票据编号,户主姓名,收费类型 from %1 "
                                     "where 收费方式='坐收'")
                          .arg(YearTableName())),
              QStringList{u"101|1|赵六|2017N03_2017N05"_qs});
    EXPECT_EQ(rows(c, QStringLiteral("select 收费与否,票据编号,累积欠费 from %1 where 水表编号='M1'")
                          .arg(plan->billTable())),
              QStringList{u"已收|1|-0.5"_qs});
    EXPECT_EQ(scalar(c, u"select count(*) from K_欠费用户"_qs), u"0"_qs);
}

} // namespace
