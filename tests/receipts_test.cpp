// The receipt unit: the layout file and its placing rule, the amount in words, the
// counter's receipt number, and the pages every receipt printer draws.

#include "tests/support/testsupport.h"

#include "runtime/receipts/amountwords.h"
#include "runtime/receipts/layout.h"
#include "runtime/receipts/receiptnumber.h"
#include "runtime/receipts/receiptpage.h"

#include "platform/text/inifile.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using namespace receipts;

void writeFile(const QString &path, const QString &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content.toUtf8());
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One inch in the designer's pixels.
constexpr double kPixelsPerInch = 37.8 * 2.54;

TEST(AmountInWords, FillsTheDigitBoxesFromTheRight)
{
    struct Case
    {
        const char *amount;
        const char16_t *wan, *qian, *bai, *shi, *yuan;
        bool fits;
    };
    // The text is laid into the five boxes character by character from the right, and the sign
    // goes into the box left of it. For 35 that is 伍 in yuan, 叁 in shi and ￥ in bai, with the rest
    // blank; 12345 fills all five and leaves no room for the sign.
    const Case cases[] = {
        {"35", u"", u"", u"￥", u"叁", u"伍", true},
        {"0", u"", u"", u"", u"￥", u"零", true},
        {"12345", u"壹", u"贰", u"叁", u"肆", u"伍", true},
        {"4000", u"￥", u"肆", u"零", u"零", u"零", true},
        // Six digits lose the leading one: a printer refuses them before printing.
        {"200035", u"零", u"零", u"零", u"叁", u"伍", false},
        {"35.5", u"￥", u"叁", u"伍", u".", u"伍", false},
        {"", u"￥", u"￥", u"￥", u"￥", u"￥", false},
        {"-5", u"", u"", u"￥", u"-", u"伍", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        // The boxes are filled even for amounts that do not fit, as with the point of 35.5 taking
        // a box of its own, so fitsDigitBoxes has to be asked separately.
        const AmountInWords words = amountInWords(QString::fromUtf8(c.amount));
        EXPECT_EQ(words.wan, QString::fromUtf16(c.wan));
        EXPECT_EQ(words.qian, QString::fromUtf16(c.qian));
        EXPECT_EQ(words.bai, QString::fromUtf16(c.bai));
        EXPECT_EQ(words.shi, QString::fromUtf16(c.shi));
        EXPECT_EQ(words.yuan, QString::fromUtf16(c.yuan));
        EXPECT_EQ(fitsDigitBoxes(QString::fromUtf8(c.amount)), c.fits);
    }
}

class LayoutFileTest : public ::testing::Test
{
protected:
    QString path() const { return m_folder.settingsPath(QStringLiteral("PrtInfo.ini")); }

    testsupport::ProgramFolder m_folder;
};

TEST_F(LayoutFileTest, MissingFileReadsAsZerosAndPlacesAtTheCorner)
{
    // The code finds the file by itself; that it is the fixture's path is what lets the other
    // tests write there and call readLayout without an argument.
    EXPECT_EQ(layoutPath(), path());
    const Layout layout = readLayout();
    EXPECT_EQ(layout.widthMm, 0);
    EXPECT_EQ(layout.offset, Position());
    // The list is complete even without a file; an item without stored values stands at 0, which
    // still counts as on the paper.
    EXPECT_EQ(layout.items.size(), layoutItems().size());
    EXPECT_EQ(layout.place(QStringLiteral("Dt_Kpje")), QPointF(0, 0));
    EXPECT_TRUE(layout.paperInches().isEmpty());
}

TEST_F(LayoutFileTest, PlacingRuleAddsTheOffsetAndLeavesOffWhatLiesLeft)
{
    // The offset section is in small letters here and must be found all the same. Values are
    // pixels, save the paper's W and H, which are millimetres.
    writeFile(path(), QStringLiteral("[prt_py]\r\nX=10\r\nY=-4\r\n"
                                     "[Prt_Pjgg]\r\nW=254\r\nH=127\r\n"
                                     "[Lab_Yhbh]\r\nX=-20\r\nY=5\r\n"
                                     "[Dt_Yhbh]\r\nX=-5\r\nY=0\r\n"
                                     "[Dt_Kpje]\r\nX=86\r\nY=abc\r\n"
                                     "[PRTPJH]\r\nPJH=1001\r\n"));
    const Layout layout = readLayout();
    struct Case
    {
        const char *item;
        bool printed;
        double xPixels, yPixels;
    };
    const Case cases[] = {
        {"Lab_Yhbh", false, 0, 0},  // -20 + 10 lies left of the paper
        {"Dt_Yhbh", true, 5, -4},   // -5 + 10 does not; y above the top edge is kept
        {"Dt_Kpje", true, 96, -4},  // a value that is no number reads as 0
        {"Lab_Sfr", true, 10, -4},  // a missing item stands at the offset
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        const std::optional<QPointF> at = layout.place(QString::fromLatin1(c.item));
        ASSERT_EQ(at.has_value(), c.printed);
        if (at) {
            // Pixels become inches at 96.012 to the inch, so the 96 of Dt_Kpje, 86 plus the offset
            // 10, is about 0.9999 inches.
            EXPECT_NEAR(at->x(), c.xPixels / kPixelsPerInch, 1e-9);
            EXPECT_NEAR(at->y(), c.yPixels / kPixelsPerInch, 1e-9);
        }
    }
    // 254 and 127 mm divided by 25.4 are 10 and 5 inches; the offset moves the items, not the
    // paper.
    EXPECT_EQ(layout.paperInches(), QRectF(0, 0, 10, 5));
}

TEST_F(LayoutFileTest, DesignerSaveKeepsTheReceiptNumberAndRewritesInPlace)
{
    // The file already holds a receipt number and a width, neither of which the update below
    // mentions, so both have to outlive the save.
    writeFile(path(),
              QStringLiteral("[PRTPJH]\r\nPJH=1001\r\n[Prt_Pjgg]\r\nW=200\r\npmW=756\r\n"));
    LayoutUpdate update;
    update.heightMm = 90;
    update.panelHeightPx = 340;
    update.offset = {3, -2};
    update.items.insert(QStringLiteral("Dt_Kpje"), {120, 40});
    update.items.insert(QStringLiteral("Lab_Kpje"), {-30, 40});
    // A name outside layoutItems is dropped by the save and must not reach the file.
    update.items.insert(QStringLiteral("NotAnItem"), {1, 1});
    // Saving twice shows that a section is rewritten in place: an appending writer would leave
    // [Dt_Kpje] in the file two times.
    ASSERT_TRUE(writeLayout(update));
    ASSERT_TRUE(writeLayout(update));

    const Layout layout = readLayout();
    EXPECT_EQ(layout.widthMm, 200); // no width given: the stored one stays
    EXPECT_EQ(layout.heightMm, 90);
    EXPECT_EQ(layout.panelHeightPx, 340);
    EXPECT_EQ(layout.offset, (Position{3, -2}));
    EXPECT_EQ(layout.position(QStringLiteral("Dt_Kpje")), (Position{120, 40}));
    // -30 plus the offset 3 is -27, left of the paper, so the caption is stored but gets no place.
    EXPECT_FALSE(layout.place(QStringLiteral("Lab_Kpje")));
    EXPECT_EQ(storedReceiptNumber(), QStringLiteral("1001"));
    const QString content = readFile(path());
    EXPECT_EQ(content.count(QStringLiteral("[Dt_Kpje]")), 1);
    EXPECT_FALSE(content.contains(QStringLiteral("NotAnItem")));
}

TEST_F(LayoutFileTest, ReceiptNumberIsClaimedUnderTheFileLock)
{
    struct Case
    {
        const char *text;
        std::optional<qint64> number;
    };
    // Blanks around the number are dropped and 0 is accepted, while a minus sign, a fraction, a
    // letter or a sixteenth digit gives no number.
    const Case cases[] = {{"1001", 1001},        {" 42 ", 42},     {"0", 0},
                          {"", std::nullopt},    {"-1", std::nullopt},
                          {"12a", std::nullopt}, {"1.5", std::nullopt},
                          {"1234567890123456", std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseReceiptNumber(QString::fromUtf8(c.text)), c.number);
    }

    EXPECT_EQ(storedReceiptNumber(), QString());
    LayoutUpdate update;
    update.items.insert(QStringLiteral("Dt_Yhbh"), {7, 8});
    ASSERT_TRUE(writeLayout(update));
    {
        // The claim holds the lock for as long as it lives; the braces end it before the next
        // claim is tried.
        ReceiptNumberClaim claim;
        ASSERT_TRUE(claim.isLocked());
        // A second window of this workstation waits for the first collection; so does
        // the designer's save.
        EXPECT_FALSE(ReceiptNumberClaim(path(), 50).isLocked());
        // The number and the layout share one file and one lock; with separate ones each writer
        // could put back old content over the other's change.
        EXPECT_FALSE(LayoutFileLock(path(), 50).isLocked());
        EXPECT_TRUE(claim.store(1004));
        EXPECT_EQ(claim.stored(), QStringLiteral("1004"));
    }
    EXPECT_TRUE(ReceiptNumberClaim(path(), 50).isLocked());
    EXPECT_EQ(storedReceiptNumber(), QStringLiteral("1004"));
    EXPECT_EQ(readLayout().position(QStringLiteral("Dt_Yhbh")), (Position{7, 8}));
}

// A collection is refused with its real cause; the number stored after it is always one
// the next collection accepts.
TEST_F(LayoutFileTest, ReceiptNumberProblemsNameTheirCause)
{
    struct Case
    {
        const char *number;
        int count;
        const char *message; // empty: the collection may go ahead
    };
    // The bound applies to the number left after the collection: 999999999999990 plus 9 is
    // 999999999999999, still 15 digits, while plus 10 is 1000000000000000 with 16. The same goes
    // for 999999999999999 plus 1.
    const Case cases[] = {
        {"999999999999990", 9, ""},
        {"999999999999990", 10, "从票据编号999999999999990起收10张票据，下一张票据编号将超过15位数字"},
        {"999999999999999", 1, "下一张票据编号将超过15位数字"},
        {"1000000000000000", 1, "当前票据编号超过15位数字"},
        {"12a", 1, "当前票据编号必须是整数"},
        {"", 1, "当前票据编号必须是整数"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        const QString problem = receiptNumberProblem(QString::fromUtf8(c.number), c.count);
        // An empty expected message would be contained in any text, so that case is compared as a
        // whole.
        if (*c.message == 0)
            EXPECT_EQ(problem, QString());
        else
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.message))) << problem.toStdString();
    }

    {
        // Held through the block, so the second claim fails because of another window; the lock
        // has to be gone before the folder below takes its name.
        ReceiptNumberClaim first;
        ASSERT_TRUE(first.isLocked());
        EXPECT_EQ(ReceiptNumberClaim(path(), 50).problem(),
                  u"另一个收费窗口正在使用票据编号，请稍后再收费！"_qs);
    }
    // A lock file that cannot be made, or that is no lock, is named; no other window
    // is blamed.
    const QString missingFolder = m_folder.path() + QStringLiteral("/gone/PrtInfo.ini");
    const QString blocked = path() + QStringLiteral(".lock");
    // A folder standing under the lock's name can neither be created as a lock file nor taken as
    // one.
    ASSERT_TRUE(QDir().mkpath(blocked));
    for (const QString &file : {missingFolder, path()}) {
        SCOPED_TRACE(file.toStdString());
        const ReceiptNumberClaim claim(file, 50);
        EXPECT_FALSE(claim.isLocked());
        EXPECT_TRUE(claim.problem().startsWith(u"锁文件"_qs + file + u".lock"_qs))
            << claim.problem().toStdString();
    }
}

// A bill row as the counter's list shows it.
QString billCell(const QString &column, const QString &amount)
{
    // Only the amount is a real value; another column answers with its own name plus 值, such as
    // 抄表人员值, so a text on the receipt shows which column it was taken from.
    if (column == u"开票金额")
        return amount;
    return column + QStringLiteral("值");
}

TEST(ReceiptItems, EachPrinterPrintsItsOwnItems)
{
    const auto cell = [](const QString &column) { return billCell(column, u"35"_qs); };
    struct Case
    {
        Printer printer;
        bool ycsm, tbsm;
    };
    for (const Case c : {Case{Counter, true, true}, Case{Prepaid, false, true},
                         Case{Reprint, false, false}}) {
        SCOPED_TRACE(int(c.printer));
        const ReceiptContent content = billReceipt(c.printer, cell, u"收费员"_qs, u"2024-03-05"_qs);
        QMap<QString, QString> texts;
        // A map keeps one entry per name, so an item printed twice would make it smaller than the
        // list, which the size check below relies on.
        for (const auto &[item, text] : content.items)
            texts.insert(item, text);
        EXPECT_EQ(texts.contains(u"Lab_Ycsm"_qs), c.ycsm);
        EXPECT_EQ(texts.contains(u"Lab_Tbsm"_qs), c.tbsm);
        EXPECT_EQ(texts.contains(u"Dt_Tbsm"_qs), c.tbsm);
        EXPECT_EQ(texts.value(u"Lab_Yhxm"_qs), u"户主姓名"_qs);
        EXPECT_EQ(texts.value(u"Lab_Kcyc"_qs), u"扣除余额"_qs);
        EXPECT_EQ(texts.value(u"Dt_Cbr"_qs), u"抄表人员值"_qs);
        EXPECT_EQ(texts.value(u"Dt_Sfr"_qs), u"收费员"_qs);
        EXPECT_EQ(texts.value(u"Dt_Kprq"_qs), u"2024-03-05"_qs);
        EXPECT_EQ(texts.value(u"Dt_Kpje"_qs), u"35"_qs);
        // 35 again fills the boxes from the right: 叁 in Dt_S, 伍 in Dt_Y and the sign in Dt_B.
        // Having no fraction, it prints 0 in both Dt_J and Dt_F.
        EXPECT_EQ(texts.value(u"Dt_S"_qs) + texts.value(u"Dt_Y"_qs), u"叁伍"_qs);
        EXPECT_EQ(texts.value(u"Dt_B"_qs), u"￥"_qs);
        EXPECT_EQ(texts.value(u"Dt_J"_qs) + texts.value(u"Dt_F"_qs), u"00"_qs);
        // Every item the printer prints appears once, captions before data.
        EXPECT_EQ(texts.size(), content.items.size());
        EXPECT_TRUE(content.items.first().first.startsWith(u"Lab_"_qs));
        EXPECT_TRUE(content.items.last().first.startsWith(u"Dt_"_qs));
    }
}

class ReceiptPagesTest : public LayoutFileTest
{
protected:
    QList<ReceiptContent> threeBills()
    {
        QList<ReceiptContent> receipts;
        for (const char *amount : {"35", "20", "7"}) {
            const QString text = QString::fromLatin1(amount);
            receipts << billReceipt(
                Counter, [&](const QString &column) { return billCell(column, text); },
                u"收费员"_qs, u"2024-03-05"_qs);
        }
        return receipts;
    }

    testsupport::DialogResponder m_dialogs;
};

TEST_F(ReceiptPagesTest, OnePagePerBillPlacedByTheLayout)
{
    // With the offset (-10, 20), Dt_Kpje at (106, 76) lands on 96 in both directions; the paper of
    // 100 mm is 3.937 inches wide.
    writeFile(path(), QStringLiteral("[Prt_Py]\r\nX=-10\r\nY=20\r\n[Prt_Pjgg]\r\nW=100\r\nH=50\r\n"
                                     "[Dt_Kpje]\r\nX=106\r\nY=76\r\n"
                                     "[Dt_Yhbh]\r\nX=5\r\nY=0\r\n"));
    const QList<ReceiptPage> pages = composePages(readLayout(), threeBills(), true);
    ASSERT_EQ(pages.size(), 3);
    const QStringList amounts = {u"35"_qs, u"20"_qs, u"7"_qs};
    for (qsizetype i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const ReceiptPage &page = pages.at(i);
        EXPECT_TRUE(page.drawsBackground);
        EXPECT_NEAR(page.background.width(), 100 / 25.4, 1e-9);
        const PlacedText *amount = page.find(u"Dt_Kpje"_qs);
        ASSERT_TRUE(amount);
        EXPECT_EQ(amount->text, amounts.at(i));
        EXPECT_NEAR(amount->at.x(), 96 / kPixelsPerInch, 1e-9);
        EXPECT_NEAR(amount->at.y(), 96 / kPixelsPerInch, 1e-9);
        // X 5 with the offset -10 lies left of the paper: not printed.
        EXPECT_FALSE(page.find(u"Dt_Yhbh"_qs));
        // Items left at 0 stand at the offset, which hides them too.
        EXPECT_FALSE(page.find(u"Lab_Sbbh"_qs));
    }
}

// The reprint's stamp keeps its usual place while no item is there; on a form whose
// items start there it moves to where it covers none of them, on the paper when there
// is room, else below them all.
TEST_F(ReceiptPagesTest, TheReprintStampCoversNoItem)
{
    // Every item in rows of four, 150 px apart, rows 30 px apart, from (left, top).
    const auto grid = [](int left, int top) {
        QString content = QStringLiteral("[Prt_Py]\r\nX=0\r\nY=0\r\n");
        // Item 5, for example, stands in the second column of the second row, at left + 150 and
        // top + 30.
        for (int i = 0; i < layoutItems().size(); ++i) {
            content += QStringLiteral("[%1]\r\nX=%2\r\nY=%3\r\n")
                           .arg(layoutItems().at(i).name)
                           .arg(left + i % 4 * 150)
                           .arg(top + i / 4 * 30);
        }
        return content;
    };
    struct Case
    {
        const char *name;
        QString layout;
        bool usualPlace;
        bool onPaper; // where the layout gives a paper size
    };
    // The grids differ in where they start: at 200 the rows begin well below the stamp's usual
    // place, at 19 or 0 they cover it. A4 leaves room elsewhere, while 60 by 40 mm is only 2.36 by
    // 1.57 inches.
    const Case cases[] = {
        {"nothing at the usual place", grid(19, 200), true, true},
        {"items from the usual place on", grid(19, 19), false, true},
        {"items from the corner, on A4",
         grid(0, 0) + u"[Prt_Pjgg]\r\nW=210\r\nH=297\r\n"_qs, false, true},
        {"no room on the paper", grid(0, 0) + u"[Prt_Pjgg]\r\nW=60\r\nH=40\r\n"_qs, false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(), c.layout);
        const Layout layout = readLayout();
        ReceiptContent receipt = billReceipt(
            Reprint, [](const QString &column) { return billCell(column, u"35"_qs); },
            u"收费员"_qs, u"2024/03/05"_qs);
        receipt.stamp = u"补出发票，补打时间:2024/03/05 10:20:30"_qs;
        const QList<ReceiptPage> pages = composePages(layout, {receipt}, false);
        ASSERT_EQ(pages.size(), 1);
        const QList<PlacedText> &texts = pages.first().texts;
        // The stamp is the first text of the page, which is why the overlap loop below starts at
        // 1.
        ASSERT_EQ(texts.first().item, QString::fromLatin1(kStampItem));
        const QRectF stamp = textArea(texts.first());
        EXPECT_GT(stamp.width(), 2.0); // 27 characters of 10 points
        EXPECT_EQ(texts.first().at == QPointF(kStampInches, kStampInches), c.usualPlace);
        // Without a paper size there is no edge to hold the stamp against, so onPaper counts only
        // for the two cases that give one.
        if (!layout.paperInches().isEmpty()) {
            EXPECT_EQ(layout.paperInches().contains(stamp), c.onPaper);
        }
        for (qsizetype i = 1; i < texts.size(); ++i) {
            EXPECT_FALSE(stamp.intersects(textArea(texts.at(i))))
                << texts.at(i).item.toStdString();
        }
    }
}

TEST_F(ReceiptPagesTest, PrintsToTheResponderAndRefusesAMissingBackground)
{
    const QString pdf = m_folder.path() + QStringLiteral("/receipts.pdf");
    // With a file set, the responder lets jobs through and the output lands there; an empty name,
    // set at the end, cancels them instead.
    m_dialogs.setPrintFile(pdf);

    // Until a layout is saved nothing is printed; a receipt number alone is no layout.
    PrintOutcome outcome;
    // An empty file and one with nothing but the receipt number are both no layout, though each
    // can be read as one full of zeros.
    for (const QString &content : {QString(), u"[PRTPJH]\r\nPJH=5\r\n"_qs}) {
        writeFile(path(), content);
        outcome = printReceipts(u"票据"_qs, ui::PrintMode::Direct,
                                composePages(readLayout(), threeBills(), false));
        EXPECT_FALSE(outcome.printed);
        EXPECT_EQ(outcome.problem, u"还没有保存过票据格式，请先用票样设置设置并保存票据格式！"_qs);
    }
    EXPECT_TRUE(m_dialogs.printJobs().isEmpty());
    writeFile(path(), u"[PRTPJH]\r\nPJH=5\r\n[dt_kpje]\r\nX=86\r\nY=76\r\n"_qs);

    // No picture and the background asked for: nothing is printed.
    const QList<ReceiptPage> withBackground = composePages(readLayout(), threeBills(), true);
    // The pages are composed once and printed twice: the missing picture stops only the printing,
    // so the same pages go through when it is there.
    outcome = printReceipts(u"票据"_qs, ui::PrintMode::Direct, withBackground);
    EXPECT_FALSE(outcome.printed);
    EXPECT_TRUE(outcome.problem.contains(backgroundPath()));
    EXPECT_TRUE(m_dialogs.printJobs().isEmpty());

    // Any picture format is read, whatever the file is called.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Naming the format makes Qt write a BMP whatever the extension is, so the later read has to
    // go by the content.
    ASSERT_TRUE(picture.save(backgroundPath(), "BMP"));
    outcome = printReceipts(u"票据"_qs, ui::PrintMode::Direct, withBackground);
    EXPECT_TRUE(outcome.printed);
    ASSERT_EQ(m_dialogs.receiptJobs().size(), 1);
    const QList<ReceiptPage> reported = pagesFromVariant(m_dialogs.receiptJobs().first());
    ASSERT_EQ(reported.size(), 3);
    EXPECT_EQ(reported.at(2).texts, withBackground.at(2).texts);
    // A PDF file starts with these four characters, so something was really printed and not just
    // reported.
    EXPECT_EQ(readFile(pdf).left(4), u"%PDF"_qs);

    // A cancelled job reports no pages.
    m_dialogs.setPrintFile(QString());
    EXPECT_FALSE(printReceipts(u"票据"_qs, ui::PrintMode::Direct,
                               composePages(readLayout(), threeBills(), false))
                     .printed);
    EXPECT_EQ(m_dialogs.receiptJobs().size(), 1);
}

} // namespace
