// Receipt layout designer: dragging and typing places, the paper size, saving and
// loading the layout file and the background picture.

#include "tests/support/testsupport.h"

#include "runtime/receipts/layout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class TicketlayoutTest : public ModuleTest
{
protected:
    void SetUp() override { open(); }

    void open()
    {
        openModule(QStringLiteral("csgl/ticketlayout.so"), QStringLiteral("TicketlayoutFrm"));
    }
    // Closes the form and opens the module afresh.
    void reopen()
    {
        click("bsSkinButton3");
        m_page = m_host.open(&m_database.connection(), u"admin"_qs);
        ASSERT_TRUE(widget<QWidget>(m_page, u"TicketlayoutFrm"_qs));
    }

    QString layoutFile() const { return m_folder.settingsPath(QStringLiteral("PrtInfo.ini")); }
    QByteArray fileContent() const
    {
        QFile file(layoutFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QByteArray &content)
    {
        QFile file(layoutFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QLabel *box(const char *item) { return control<QLabel>(item); }
    QPoint receiptCorner() { return control<QFrame>("Pan_C")->pos(); }
    QPoint placeOf(const char *item) { return box(item)->pos() - receiptCorner(); }

    // Presses on the box, moves the mouse by `by` with the button held and releases it.
    void drag(const char *item, QPoint by)
    {
        QLabel *target = box(item);
        const QPointF local(5, 5);
        const QPointF global = target->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(target, &press);
        QMouseEvent move(QEvent::MouseMove, local + by, global + by, Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local + by, global + by, Qt::LeftButton,
                            Qt::NoButton, {});
        QApplication::sendEvent(target, &release);
        processEvents();
    }
    // Types text into a cleared edit key by key, as the operator does.
    void type(const char *edit, const QString &text)
    {
        control(edit)->clear();
        QTest::keyClicks(control(edit), text);
        processEvents();
    }
};

TEST_F(TicketlayoutTest, ItemsDraggedOrTypedAreSavedAndLoadedBack)
{
    writeFile("[PRTPJH]\r\nPJH=1234\r\n");
    auto *panel = control<QFrame>("Pan_C");
    QWidget *area = control<QWidget>("Pan_B");
    EXPECT_EQ(panel->size(), QSize(387, 225));
    EXPECT_EQ(receiptCorner(), QPoint(area->width() / 2 - 193, area->height() / 2 - 112));

    // A file holding only the receipt number has no layout to load: nothing moves.
    const QPoint opening = placeOf("Lab_Kpje");
    click("bsSkinButton4");
    EXPECT_EQ(m_dialogs.lastMessage(), u"还没有保存过票据格式，没有当前格式可以读取！"_qs);
    EXPECT_EQ(panel->size(), QSize(387, 225));
    EXPECT_EQ(placeOf("Lab_Kpje"), opening);

    // Saved at once, the opening arrangement puts every item left of the receipt.
    click("bsSkinButton2");
    receipts::Layout saved = receipts::readLayout();
    ASSERT_EQ(saved.items.size(), 69);
    for (auto it = saved.items.cbegin(); it != saved.items.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_LT(it->x, 0);
        EXPECT_FALSE(saved.place(it.key()));
    }
    EXPECT_FALSE(fileContent().contains("[Prt_Pjgg]"));

    // A drag ends with the item current and its place shown.
    const QPoint before = placeOf("Lab_Kpje");
    drag("Lab_Kpje", QPoint(400, 30));
    EXPECT_EQ(placeOf("Lab_Kpje"), before + QPoint(400, 30));
    EXPECT_EQ(control("Edit_C")->text(), QString::number(before.x() + 400));
    EXPECT_EQ(control("Edit_D")->text(), QString::number(before.y() + 30));
    EXPECT_EQ(control("Edit_E")->text(), u"开票金额"_qs);
    // Typed places move the current item; above the receipt is allowed.
    type("Edit_C", u"25"_qs);
    type("Edit_D", u"-7"_qs);
    EXPECT_EQ(placeOf("Lab_Kpje"), QPoint(25, -7));
    drag("Dt_W", QPoint(300, 0));
    // Each key moves the item; a text that is no number moves nothing.
    type("Edit_C", u"14x"_qs);
    EXPECT_EQ(m_dialogs.lastMessage(), u"'14x' 不是有效的整数"_qs);
    EXPECT_EQ(placeOf("Dt_W").x(), 14);
    type("Edit_C", u"140"_qs);
    type("Edit_D", u"60"_qs);
    EXPECT_EQ(placeOf("Dt_W"), QPoint(140, 60));

    // A length of 95.5 mm sizes the panel (360 px) but is no whole number: the save
    // writes nothing at all.
    type("Edit_A", u"95.5"_qs);
    EXPECT_EQ(panel->height(), 360);
    EXPECT_EQ(receiptCorner().y(), area->height() / 2 - 180);
    const QByteArray unchanged = fileContent();
    m_dialogs.clear();
    click("bsSkinButton2");
    EXPECT_EQ(m_dialogs.lastMessage(), u"票据长【95.5】不是不小于0的整数毫米数，格式没有保存！"_qs);
    EXPECT_EQ(fileContent(), unchanged);

    type("Edit_A", u"100"_qs);
    type("Edit_B", u"150"_qs);
    EXPECT_EQ(panel->size(), QSize(567, 378));
    type("Edit_F", u"10"_qs);
    type("Edit_G", u"-5"_qs);
    // The counter took receipt numbers meanwhile: the save keeps its number.
    QByteArray withNumber = fileContent();
    withNumber.replace("PJH=1234", "PJH=1300");
    writeFile(withNumber);
    const QPoint kpje = placeOf("Lab_Kpje");
    const QPoint digit = placeOf("Dt_W");
    const QPoint untouched = placeOf("Lab_Sbbh");
    click("bsSkinButton2");
    saved = receipts::readLayout();
    EXPECT_EQ(saved.widthMm, 150);
    EXPECT_EQ(saved.heightMm, 100);
    EXPECT_EQ(saved.panelWidthPx, 567);
    EXPECT_EQ(saved.panelHeightPx, 378);
    EXPECT_EQ(saved.offset, (receipts::Position{10, -5}));
    EXPECT_EQ(saved.position(u"Lab_Kpje"_qs), (receipts::Position{kpje.x(), kpje.y()}));
    // The size changes re-centred the receipt under the items.
    EXPECT_NE(digit, QPoint(140, 60));
    EXPECT_EQ(saved.position(u"Dt_W"_qs), (receipts::Position{digit.x(), digit.y()}));
    EXPECT_TRUE(fileContent().contains("PJH=1300"));
    EXPECT_EQ(fileContent().count("[Lab_Kpje]"), 1);

    // A new form shows the opening arrangement until the layout is loaded.
    reopen();
    EXPECT_TRUE(control("Edit_A")->text().isEmpty());
    click("bsSkinButton4");
    EXPECT_EQ(control<QFrame>("Pan_C")->size(), QSize(567, 378));
    EXPECT_EQ(control("Edit_A")->text() + u'/' + control("Edit_B")->text() + u'/'
                  + control("Edit_F")->text() + u'/' + control("Edit_G")->text(),
              u"100/150/10/-5"_qs);
    EXPECT_EQ(placeOf("Lab_Kpje"), kpje);
    EXPECT_EQ(placeOf("Dt_W"), digit);
    EXPECT_EQ(placeOf("Lab_Sbbh"), untouched);
    EXPECT_TRUE(control<QLabel>("Img_A")->pixmap().isNull());

    // Saved again untouched, the same values go back, each section once.
    const QByteArray first = fileContent();
    click("bsSkinButton2");
    EXPECT_EQ(fileContent(), first);
}

TEST_F(TicketlayoutTest, BackgroundPictureIsStoredAndLoaded)
{
    const QString source = m_folder.path() + QStringLiteral("/form.png");
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(source, "PNG"));
    const QString broken = m_folder.path() + QStringLiteral("/broken.png");
    QFile brokenFile(broken);
    ASSERT_TRUE(brokenFile.open(QIODevice::WriteOnly));
    brokenFile.write("not a picture");
    brokenFile.close();

    // Cancel changes nothing; a file that is no picture is refused.
    m_dialogs.queueFileName(QString());
    click("bsSkinButton1");
    EXPECT_TRUE(control<QLabel>("Img_A")->pixmap().isNull());
    m_dialogs.queueFileName(broken);
    click("bsSkinButton1");
    EXPECT_TRUE(m_dialogs.lastMessage().startsWith(u"无法读取图片"_qs));
    EXPECT_TRUE(control<QLabel>("Img_A")->pixmap().isNull());

    m_dialogs.queueFileName(source);
    click("bsSkinButton1");
    EXPECT_FALSE(control<QLabel>("Img_A")->pixmap().isNull());
    click("bsSkinButton2");
    const QImage stored(receipts::backgroundPath());
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(stored.size(), QSize(40, 20));
    EXPECT_EQ(stored.pixelColor(3, 3), QColor(Qt::red));

    reopen();
    click("bsSkinButton4");
    EXPECT_FALSE(control<QLabel>("Img_A")->pixmap().isNull());
    // A save without a picture shown keeps the stored one.
    reopen();
    click("bsSkinButton2");
    EXPECT_EQ(QImage(receipts::backgroundPath()).size(), QSize(40, 20));
}

// A 200 mm receipt is longer than the tab of a 1366 × 768 screen: the work area scrolls,
// and neither the position bar nor any part of the receipt is out of reach.
TEST_F(TicketlayoutTest, ALongReceiptScrollsAndLeavesThePositionBarInSight)
{
    m_host.tabs()->resize(1366, 768);
    processEvents();
    type("Edit_A", u"200"_qs);
    auto *panel = control<QFrame>("Pan_C");
    QWidget *area = control<QWidget>("Pan_B");
    ASSERT_EQ(panel->height(), 756);
    EXPECT_EQ(receiptCorner(),
              QPoint(area->width() / 2 - panel->width() / 2, area->height() / 2 - 378));
    EXPECT_TRUE(area->rect().contains(panel->geometry())) << "the whole receipt can be reached";
    const char *const positionBar[] = {"Edit_C", "Edit_D", "Edit_F", "Edit_G"};
    for (const char *name : positionBar) {
        QLineEdit *edit = control(name);
        EXPECT_FALSE(panel->geometry().intersects(QRect(edit->mapTo(area, QPoint()), edit->size())))
            << "the receipt covers " << name;
    }

    auto *scroller = m_page->findChild<QScrollArea *>();
    ASSERT_TRUE(scroller);
    EXPECT_GT(scroller->verticalScrollBar()->maximum(), 0);
    for (const char *name : positionBar) {
        QLineEdit *edit = control(name);
        EXPECT_TRUE(scroller->viewport()->rect().contains(
            QRect(edit->mapTo(scroller->viewport(), QPoint()), edit->size())))
            << name << " is out of sight";
    }
    // The offset typed there is what the save writes.
    type("Edit_G", u"-5"_qs);
    click("bsSkinButton2");
    EXPECT_EQ(receipts::readLayout().offset, (receipts::Position{0, -5}));
    EXPECT_EQ(receipts::readLayout().heightMm, 200);
}

TEST_F(TicketlayoutTest, ResizeRecentresTheReceiptAndAnUnwritableFileIsReported)
{
    QWidget *area = control<QWidget>("Pan_B");
    const QPoint before = box("Lab_Yhbh")->pos();
    m_host.tabs()->resize(900, 650);
    processEvents();
    EXPECT_EQ(receiptCorner(), QPoint(area->width() / 2 - 193, area->height() / 2 - 112));
    EXPECT_EQ(box("Lab_Yhbh")->pos(), before);

    // A folder where the file should be: the save says so.
    ASSERT_TRUE(QDir().mkpath(layoutFile()));
    click("bsSkinButton2");
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("票样格式无法写入 %1！").arg(layoutFile()));
}

} // namespace
