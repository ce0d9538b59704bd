// Paints the pictures of waterhub into the folder given as the only argument:
// welcome.jpg (the main window's welcome tab), login.jpg (the login's background,
// 890 x 553) and about.png (the about box). Run at build time, without a display.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("泺芫自来水管理系统");

// A drop of water standing on its tip at the bottom of rect.
QPainterPath dropPath(const QRectF &rect)
{
    // The outline starts at the point in the middle of the top edge, runs down the right side,
    // round the bottom and back up the left. The second curve mirrors the first (0.62 against 0.38
    // of the width), so both sides must change together.
    const qreal w = rect.width();
    const qreal h = rect.height();
    const QPointF top(rect.center().x(), rect.top());
    QPainterPath path(top);
    path.cubicTo(rect.left() + w * 0.62, rect.top() + h * 0.28, rect.right(), rect.top() + h * 0.5,
                 rect.right(), rect.top() + h * 0.68);
    // The half circle as wide as rect starts at bottom - w / 2, and a negative sweep takes it
    // clockwise through the bottom. arcTo joins it to the curve's end at 0.68 h with a straight
    // line, which vanishes when h is about 1.56 w: for 84 x 130 the ends lie at 88.4 and 88.
    path.arcTo(QRectF(rect.left(), rect.bottom() - w, w, w), 0, -180);
    path.cubicTo(rect.left(), rect.top() + h * 0.5, rect.left() + w * 0.38, rect.top() + h * 0.28,
                 top.x(), top.y());
    path.closeSubpath();
    return path;
}

void paintDrop(QPainter &painter, const QRectF &rect)
{
    QRadialGradient body(rect.left() + rect.width() * 0.35, rect.top() + rect.height() * 0.6,
                         rect.width() * 0.9);
    body.setColorAt(0.0, QColor(200, 236, 255));
    body.setColorAt(0.55, QColor(64, 160, 230));
    body.setColorAt(1.0, QColor(18, 84, 160));
    // The rim scales with the drop but stays at least one pixel wide: 230 gives about 3.8, 84
    // gives 1.4.
    painter.setPen(QPen(QColor(255, 255, 255, 170), qMax(1.0, rect.width() / 60)));
    painter.setBrush(body);
    painter.drawPath(dropPath(rect));
    // The shine on the left flank.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawEllipse(QRectF(rect.left() + rect.width() * 0.22, rect.top() + rect.height() * 0.5,
                               rect.width() * 0.16, rect.height() * 0.24));
}

// Layers of waves from y downwards, lighter at the back.
void paintWaves(QPainter &painter, const QRectF &area, qreal y, int layers)
{
    painter.setPen(Qt::NoPen);
    for (int layer = 0; layer < layers; ++layer) {
        // Dividing by layers + 1 keeps the last base above the bottom edge. With y = 558, bottom
        // 900 and 4 layers the step is 68.4, so the bases are 558, 626.4, 694.8 and 763.2.
        const qreal base = y + layer * (area.bottom() - y) / (layers + 1);
        const qreal amplitude = 6 + 3 * layer;
        const qreal length = area.width() / (2.2 + layer * 0.7);
        QPainterPath path(QPointF(area.left(), area.bottom()));
        // Running up to 4 past the edge guarantees a point at or beyond it, even when the width is
        // no multiple of 4: 890 ends at 892. The shift of 57 per layer keeps the crests from
        // lining up.
        for (qreal x = area.left(); x <= area.right() + 4; x += 4)
            path.lineTo(x, base + amplitude * std::sin((x + layer * 57) / length * 2 * M_PI));
        path.lineTo(area.right(), area.bottom());
        path.closeSubpath();
        QColor colour = QColor::fromHsv(205, 150 + 20 * layer, 235 - 25 * layer);
        // Nearer layers are darker and more opaque. Alpha reaches 250 at layer 4, so more than 5
        // layers would leave the range of 0 to 255.
        colour.setAlpha(150 + 25 * layer);
        painter.setBrush(colour);
        painter.drawPath(path);
    }
}

void paintSky(QPainter &painter, const QRectF &area)
{
    // Must come first in a picture without a fill of its own, because it covers all of area
    // opaquely and a new QImage starts with undefined pixels.
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0.0, QColor(24, 96, 176));
    sky.setColorAt(0.55, QColor(120, 190, 240));
    sky.setColorAt(1.0, QColor(222, 242, 255));
    painter.fillRect(area, sky);
    QRadialGradient glow(area.right() - area.width() * 0.18, area.top() + area.height() * 0.2,
                         area.height() * 0.45);
    glow.setColorAt(0.0, QColor(255, 255, 240, 200));
    glow.setColorAt(1.0, QColor(255, 255, 240, 0));
    // Beyond its radius the gradient keeps its last colour, which is fully transparent, so filling
    // the whole area leaves the remaining sky unchanged.
    painter.fillRect(area, glow);
}

void paintText(QPainter &painter, const QRectF &rect, const QString &text, int pixelSize,
               int flags, bool bold = true)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    painter.setFont(font);
    // The translucent dark copy, 2 pixels down and right, goes first so that the white text lies
    // on top and stays readable on pale sky. Font and pen remain set on the painter afterwards.
    painter.setPen(QColor(0, 40, 90, 120));
    painter.drawText(rect.translated(2, 2), flags, text);
    painter.setPen(Qt::white);
    painter.drawText(rect, flags, text);
}

QImage welcomePicture()
{
    // No alpha channel is needed, as the sky covers everything and JPEG could not store one.
    QImage image(1600, 900, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = image.rect();
    paintSky(painter, area);
    paintWaves(painter, area, area.height() * 0.62, 4);
    paintDrop(painter, QRectF(180, 170, 230, 330));
    paintText(painter, QRectF(470, 220, 1080, 110), kTitle, 84, Qt::AlignLeft | Qt::AlignVCenter);
    paintText(painter, QRectF(476, 330, 1080, 60), QStringLiteral("用户 · 水表 · 抄表 · 收费 · 查询"),
              34, Qt::AlignLeft | Qt::AlignVCenter, false);
    paintText(painter, QRectF(0, 760, 1600, 80), QStringLiteral("欢迎使用"), 44, Qt::AlignCenter);
    return image;
}

QImage loginPicture()
{
    QImage image(890, 553, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = image.rect();
    paintSky(painter, area);
    paintWaves(painter, area, area.height() * 0.7, 3);
    paintDrop(painter, QRectF(70, 120, 120, 172));
    paintText(painter, QRectF(40, 320, 430, 60), kTitle, 36, Qt::AlignCenter);
    paintText(painter, QRectF(40, 380, 430, 36), QStringLiteral("客户与水费管理"), 22, Qt::AlignCenter,
              false);
    // The pane behind the login's fields.
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
    // Translucent white lets sky and waves show through, so the pane has to be painted after them.
    // It begins at x = 500, clear of the titles, whose boxes end at 470.
    painter.setBrush(QColor(255, 255, 255, 175));
    painter.drawRoundedRect(QRectF(500, 110, 350, 320), 12, 12);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    // Drawn directly instead of through paintText, whose white letters would be lost on the pale
    // pane.
    painter.setPen(QColor(24, 84, 150));
    painter.drawText(QRectF(500, 125, 350, 40), Qt::AlignCenter, QStringLiteral("用户登录"));
    return image;
}

QImage aboutPicture()
{
    QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
    // The pixels are undefined until filled, and whatever the halo and drop leave untouched must
    // stay transparent in the PNG.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient halo(80, 92, 78);
    halo.setColorAt(0.0, QColor(160, 215, 250, 160));
    halo.setColorAt(1.0, QColor(160, 215, 250, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    // The ellipse shares the halo's centre (80, 92) and radius 78, so the colour has faded to
    // nothing at its edge and no rim shows.
    painter.drawEllipse(QRectF(2, 14, 156, 156));
    paintDrop(painter, QRectF(38, 12, 84, 130));
    return image;
}

bool save(const QImage &image, const QString &path, const char *format)
{
    if (image.save(path, format, 90))
        return true;
    std::fprintf(stderr, "paintart: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts need a GUI application, a display does not.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen while this object is constructed, so the variable has to be set
    // before it. The constructor also removes Qt's own options from argc and argv, hence the
    // argument check comes after it.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: paintart <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates the folder with any missing parents, and succeeds if it already exists.
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    // The && chain stops at the first failure: later pictures are neither painted nor written,
    // while files already saved stay in place.
    const bool ok = save(welcomePicture(), folder.filePath(QStringLiteral("welcome.jpg")), "JPG")
        && save(loginPicture(), folder.filePath(QStringLiteral("login.jpg")), "JPG")
        && save(aboutPicture(), folder.filePath(QStringLiteral("about.png")), "PNG");
    return ok ? 0 : 1;
}
