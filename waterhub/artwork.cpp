#include "waterhub/artwork.h"

#include <QString>

// The pictures sit in a resource file compiled into a static library, which keeps
// its registration only when something calls it.
static void initArtwork()
{
    static bool registered = false;
    if (!registered) {
        Q_INIT_RESOURCE(art);
        registered = true;
    }
}

namespace artwork {

namespace {

QPixmap picture(const QString &name)
{
    initArtwork();
    return QPixmap(QStringLiteral(":/art/") + name);
}

} // namespace

std::future<QImage> welcomePictureLater()
{
    initArtwork();
    return std::async(std::launch::async, [] { return QImage(QStringLiteral(":/art/welcome.jpg")); });
}

QPixmap loginPicture()
{
    return picture(QStringLiteral("login.jpg"));
}

QPixmap aboutPicture()
{
    return picture(QStringLiteral("about.png"));
}

} // namespace artwork
