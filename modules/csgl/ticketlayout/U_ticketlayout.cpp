#include "modules/csgl/ticketlayout/U_ticketlayout.h"

#include "runtime/formhelpers.h"
#include "runtime/moduleentry.h"
#include "runtime/receipts/layout.h"

#include "platform/db/decimal.h"
#include "platform/ui/dialogs.h"

#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPanelWidth = 387;
constexpr int kPanelHeight = 225;
constexpr int kBoxWidth = 56;
constexpr int kPlaceWidth = 20; // the amount places 万 … 分
constexpr int kBoxHeight = 18;
// The opening blocks: three columns of boxes left of the receipt, captions above data.
constexpr int kBlockLeft = 4;
constexpr int kBlockTop = 36;
constexpr int kColumnStep = 60;
constexpr int kRowStep = 21;
constexpr int kBlockColumns = 3;
constexpr int kBlockGap = 10;

bool isAmountPlace(const QString &item)
{
    static const QRegularExpression place(QStringLiteral("^(Lab|Dt)_[WQBSYJF]$"));
    return place.match(item).hasMatch();
}

// A whole number as the position and offset edits take it (an int column's range).
std::optional<int> wholeNumber(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

// Millimetres to the designer's pixels: mm × 3.78, cut toward zero, computed exactly
// (3.78 in binary floating point would give 377 px for 100 mm).
int millimetresToPixels(db::Decimal::Units tenThousandthsMm)
{
    // Beyond any paper, and short of overflowing the product.
    constexpr std::int64_t kLimit = 1'000'000'000'000;
    const std::int64_t pixels =
        std::int64_t(std::clamp<db::Decimal::Units>(tenThousandthsMm, -kLimit, kLimit)) * 378
        / (100 * 10000);
    return int(std::clamp<std::int64_t>(pixels, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// A position typed so far: nothing happens while the edit is empty or holds only a
// sign (a negative number being typed); any other text that is no whole number is
// refused.
std::optional<int> typedPosition(const QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty() || text == u"-" || text == u"+")
        return std::nullopt;
    const std::optional<int> value = wholeNumber(text);
    if (!value)
        ui::showErrorBox(QStringLiteral("'%1' 不是有效的整数").arg(text));
    return value;
}

QLabel *newUnit(QWidget *parent, const QString &text)
{
    return new QLabel(text, parent);
}

} // namespace

TTicketlayoutFrm::TTicketlayoutFrm()
{
    setObjectName(QStringLiteral("TicketlayoutFrm"));
    createTopBar();
    createWorkArea();
    createItemBoxes();
    fitWorkArea();
    connectHandlers();
}

void TTicketlayoutFrm::createTopBar()
{
    Pan_A = named(new QWidget(this), "Pan_A");
    auto *bar = new QHBoxLayout(Pan_A);
    bar->addWidget(newUnit(Pan_A, QStringLiteral("票据长：")));
    bar->addWidget(Edit_A = newEdit(Pan_A, "Edit_A"));
    bar->addWidget(newUnit(Pan_A, QStringLiteral("mm")));
    bar->addWidget(newUnit(Pan_A, QStringLiteral("票据宽：")));
    bar->addWidget(Edit_B = newEdit(Pan_A, "Edit_B"));
    bar->addWidget(newUnit(Pan_A, QStringLiteral("mm")));
    bar->addWidget(bsSkinButton1 =
                       named(new QPushButton(QStringLiteral("加载票样图"), Pan_A), "bsSkinButton1"));
    bar->addWidget(bsSkinButton2 =
                       named(new QPushButton(QStringLiteral("保存格式"), Pan_A), "bsSkinButton2"));
    bar->addWidget(bsSkinButton4 =
                       named(new QPushButton(QStringLiteral("当前格式"), Pan_A), "bsSkinButton4"));
    bar->addWidget(bsSkinButton3 =
                       named(new QPushButton(QStringLiteral("关闭"), Pan_A), "bsSkinButton3"));
    bar->addStretch();
}

void TTicketlayoutFrm::createWorkArea()
{
    // The work area places its children itself: the receipt panel is centred in it and
    // the item boxes stand wherever they were dragged. It fills the tab and grows past it
    // for a receipt the tab cannot hold, and then scrolls (fitWorkArea).
    auto *scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    Pan_B = named(new QWidget(scroller), "Pan_B");
    scroller->setWidget(Pan_B);
    auto *positionBar = m_positionBar = new QWidget(Pan_B);
    auto *bar = new QHBoxLayout(positionBar);
    bar->setContentsMargins(4, 4, 4, 4);
    const auto addEdit = [&](const QString &caption, const char *name) {
        bar->addWidget(newUnit(positionBar, caption));
        QLineEdit *edit = newEdit(positionBar, name);
        edit->setFixedWidth(60);
        bar->addWidget(edit);
        return edit;
    };
    Edit_E = addEdit(QStringLiteral("当前标签："), "Edit_E");
    Edit_C = addEdit(QStringLiteral("左(X)："), "Edit_C");
    Edit_D = addEdit(QStringLiteral("上(Y)："), "Edit_D");
    Edit_F = addEdit(QStringLiteral("左偏移："), "Edit_F");
    Edit_G = addEdit(QStringLiteral("上偏移："), "Edit_G");
    positionBar->resize(positionBar->sizeHint());

    Pan_C = named(new QFrame(Pan_B), "Pan_C");
    Pan_C->setFrameShape(QFrame::Box);
    Img_A = named(new QLabel(Pan_C), "Img_A");
    Img_A->setScaledContents(true);
    Img_A->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Pan_C->resize(kPanelWidth, kPanelHeight);
    Img_A->setGeometry(Pan_C->contentsRect());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pan_A);
    layout->addWidget(scroller, 1);
}

void TTicketlayoutFrm::createItemBoxes()
{
    int captions = 0;
    int data = 0;
    const int captionRows = 35 / kBlockColumns + 1;
    for (const receipts::LayoutItem &item : receipts::layoutItems()) {
        auto *box = new QLabel(item.shown, Pan_B);
        box->setObjectName(item.name);
        box->setFrameShape(QFrame::Box);
        box->setAlignment(Qt::AlignCenter);
        box->resize(isAmountPlace(item.name) ? kPlaceWidth : kBoxWidth, kBoxHeight);
        int &index = item.isCaption() ? captions : data;
        const int top = kBlockTop + (item.isCaption() ? 0 : captionRows * kRowStep + kBlockGap);
        box->move(kBlockLeft + (index % kBlockColumns) * kColumnStep,
                  top + (index / kBlockColumns) * kRowStep);
        ++index;
        box->installEventFilter(this);
        itemBoxes << box;
        m_openingBlocks |= box->geometry();
    }
}

// A 200 mm receipt is 756 px long, more than the tab of a 1366 × 768 screen holds: the
// centred receipt would cover the position bar and its top would lie out of reach. The
// work area is kept large enough for the receipt centred below the position bar and
// for the opening blocks of items; the scroll area shows the rest.
void TTicketlayoutFrm::fitWorkArea()
{
    const int bar = m_positionBar->height();
    const QSize room(
        std::max(Pan_C->width() + 2 * kBlockLeft, m_openingBlocks.right() + 1 + kBlockLeft),
        std::max(Pan_C->height() + 2 * bar, m_openingBlocks.bottom() + 1 + kBlockLeft));
    Pan_B->setMinimumSize(room.boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
}

void TTicketlayoutFrm::resizeReceipt(const QSize &size)
{
    Pan_C->resize(size.expandedTo(QSize(0, 0)));
    Img_A->setGeometry(Pan_C->contentsRect());
    fitWorkArea();
}

void TTicketlayoutFrm::connectHandlers()
{
    for (QLineEdit *edit : {Edit_A, Edit_B, Edit_C, Edit_D})
        edit->installEventFilter(this);
    Pan_B->installEventFilter(this);
    bind(bsSkinButton1, &QPushButton::clicked, &TTicketlayoutFrm::bsSkinButton1Click);
    bind(bsSkinButton2, &QPushButton::clicked, &TTicketlayoutFrm::bsSkinButton2Click);
    bind(bsSkinButton4, &QPushButton::clicked, &TTicketlayoutFrm::bsSkinButton4Click);
    bind(bsSkinButton3, &QPushButton::clicked, &TTicketlayoutFrm::bsSkinButton3Click);
}

bool TTicketlayoutFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Pan_B && event->type() == QEvent::Resize) {
        guarded([this] { Pan_BResize(); });
    } else if (event->type() == QEvent::KeyRelease) {
        const std::function<void()> handler = watched == Edit_A   ? [this] { Edit_AKeyUp(); }
                                              : watched == Edit_B ? [this] { Edit_BKeyUp(); }
                                              : watched == Edit_C ? [this] { Edit_CKeyUp(); }
                                              : watched == Edit_D ? [this] { Edit_DKeyUp(); }
                                                                  : std::function<void()>();
        if (handler)
            guarded(handler);
    } else if (auto *box = qobject_cast<QLabel *>(watched); box && itemBoxes.contains(box)) {
        if (dragEvent(box, event))
            return true;
    }
    return ModuleForm::eventFilter(watched, event);
}

// A box follows the mouse inside the work area while a button is held.
bool TTicketlayoutFrm::dragEvent(QLabel *box, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        m_dragged = box;
        m_dragStart = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        m_boxStart = box->pos();
        box->raise();
        return true;
    }
    case QEvent::MouseMove: {
        if (m_dragged != box)
            return false;
        const QPoint to = m_boxStart + static_cast<QMouseEvent *>(event)->globalPosition().toPoint()
                          - m_dragStart;
        box->move(std::clamp(to.x(), 0, std::max(0, Pan_B->width() - box->width())),
                  std::clamp(to.y(), 0, std::max(0, Pan_B->height() - box->height())));
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragged != box)
            return false;
        m_dragged = nullptr;
        guarded([this, box] { Lab_YhbhMouseDown(box); });
        return true;
    default:
        return false;
    }
}

QPoint TTicketlayoutFrm::itemPosition(const QLabel *box) const
{
    return box->pos() - Pan_C->pos();
}

void TTicketlayoutFrm::Lab_YhbhMouseDown(QLabel *box)
{
    m_current = box;
    const QPoint at = itemPosition(box);
    Edit_C->setText(QString::number(at.x()));
    Edit_D->setText(QString::number(at.y()));
    Edit_E->setText(box->text());
}

void TTicketlayoutFrm::Edit_CKeyUp()
{
    if (!m_current)
        return;
    if (const std::optional<int> x = typedPosition(Edit_C))
        m_current->move(Pan_C->x() + *x, m_current->y());
}

void TTicketlayoutFrm::Edit_DKeyUp()
{
    if (!m_current)
        return;
    if (const std::optional<int> y = typedPosition(Edit_D))
        m_current->move(m_current->x(), Pan_C->y() + *y);
}

std::optional<int> TTicketlayoutFrm::panelSide(const QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    if (text == u"-" || text == u"+")
        return std::nullopt; // a number still being typed
    const std::optional<db::Decimal> mm = db::Decimal::parse(text);
    if (!mm) {
        ui::showErrorBox(QStringLiteral("'%1' 不是有效的数值").arg(text));
        return std::nullopt;
    }
    return millimetresToPixels(mm->units());
}

void TTicketlayoutFrm::Edit_AKeyUp()
{
    if (Edit_A->text().isEmpty())
        return;
    if (const std::optional<int> height = panelSide(Edit_A)) {
        resizeReceipt(QSize(Pan_C->width(), *height));
        Pan_BResize();
    }
}

void TTicketlayoutFrm::Edit_BKeyUp()
{
    if (Edit_B->text().isEmpty())
        return;
    if (const std::optional<int> width = panelSide(Edit_B)) {
        resizeReceipt(QSize(*width, Pan_C->height()));
        Pan_BResize();
    }
}

// The item boxes keep their places on screen, so their places on the receipt change.
void TTicketlayoutFrm::Pan_BResize()
{
    centreInParent(Pan_C);
}

void TTicketlayoutFrm::showPicture(const QImage &picture)
{
    m_picture = picture;
    if (picture.isNull())
        Img_A->clear();
    else
        Img_A->setPixmap(QPixmap::fromImage(picture));
}

void TTicketlayoutFrm::bsSkinButton1Click()
{
    const QString file = ui::openFileName(QStringLiteral("Open picture"), QString(),
                                          QStringLiteral("All (*.png)"));
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        showTip(QStringLiteral("无法读取图片 %1：%2").arg(file, reader.errorString()));
        return;
    }
    showPicture(picture);
}

// Every field is checked before anything is written, and the layout is written in one
// go, so a refused save leaves the file and the picture as they were.
void TTicketlayoutFrm::bsSkinButton2Click()
{
    receipts::LayoutUpdate update;
    const struct
    {
        QLineEdit *edit;
        QString caption;
        bool size;
    } fields[] = {
        {Edit_B, QStringLiteral("票据宽"), true},
        {Edit_A, QStringLiteral("票据长"), true},
        {Edit_F, QStringLiteral("左偏移"), false},
        {Edit_G, QStringLiteral("上偏移"), false},
    };
    std::optional<int> values[4];
    for (int i = 0; i < 4; ++i) {
        const QString text = trimmedText(fields[i].edit);
        if (text.isEmpty() && fields[i].size)
            continue;
        values[i] = text.isEmpty() ? 0 : wholeNumber(text);
        if (!values[i] || (fields[i].size && *values[i] < 0)) {
            showTip(QStringLiteral("%1【%2】不是%3，格式没有保存！")
                        .arg(fields[i].caption, text,
                             fields[i].size ? QStringLiteral("不小于0的整数毫米数")
                                            : QStringLiteral("整数")));
            fields[i].edit->setFocus();
            return;
        }
    }
    update.widthMm = values[0];
    update.panelWidthPx = Pan_C->width();
    update.heightMm = values[1];
    update.panelHeightPx = Pan_C->height();
    update.offset = {*values[2], *values[3]};
    for (const QLabel *box : itemBoxes) {
        const QPoint at = itemPosition(box);
        update.items.insert(box->objectName(), {at.x(), at.y()});
    }
    if (!m_picture.isNull() && !m_picture.save(receipts::backgroundPath(), "PNG")) {
        showTip(QStringLiteral("票样图无法保存到 %1，格式没有保存！").arg(receipts::backgroundPath()));
        return;
    }
    if (!receipts::writeLayout(update))
        showTip(QStringLiteral("票样格式无法写入 %1！").arg(receipts::layoutPath()));
}

void TTicketlayoutFrm::bsSkinButton4Click()
{
    // Loading nothing would shrink the receipt to nothing and gather every item in its
    // corner: the screen stays as it is.
    if (!receipts::layoutSaved()) {
        showTip(QStringLiteral("还没有保存过票据格式，没有当前格式可以读取！"));
        return;
    }
    const receipts::Layout layout = receipts::readLayout();
    // A layout saved without a picture loads all the same.
    QImage picture;
    if (QFile::exists(receipts::backgroundPath())) {
        QImageReader reader(receipts::backgroundPath());
        reader.setDecideFormatFromContent(true);
        picture = reader.read();
        if (picture.isNull()) {
            showTip(QStringLiteral("无法读取票样图 %1：%2")
                        .arg(receipts::backgroundPath(), reader.errorString()));
        }
    }
    showPicture(picture);
    // A work area that grows for the receipt centres it anew before the items are placed.
    resizeReceipt(QSize(millimetresToPixels(std::int64_t(layout.widthMm) * 10000),
                        millimetresToPixels(std::int64_t(layout.heightMm) * 10000)));
    Edit_A->setText(QString::number(layout.heightMm));
    Edit_B->setText(QString::number(layout.widthMm));
    Edit_F->setText(QString::number(layout.offset.x));
    Edit_G->setText(QString::number(layout.offset.y));
    // Every item goes where it was saved, also left of or above the receipt, so that
    // saving again without touching anything writes the same layout back (an item
    // left where it stood would be saved at a new place, perhaps onto the receipt).
    for (QLabel *box : itemBoxes) {
        const receipts::Position at = layout.position(box->objectName());
        box->move(Pan_C->x() + at.x, Pan_C->y() + at.y);
    }
}

void TTicketlayoutFrm::bsSkinButton3Click()
{
    close();
}

WATER_MODULE(TTicketlayoutFrm, "票样设置")
