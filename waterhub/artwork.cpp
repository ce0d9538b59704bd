#include "waterhub/artwork.h"

#include <QString>

#include <future>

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

QImage decoded(const QString &name)
{
    return QImage(QStringLiteral(":/art/") + name);
}

struct Ahead
{
    std::shared_future<QImage> welcome;
    std::shared_future<QImage> login;
};

Ahead &ahead()
{
    static Ahead pictures;
    return pictures;
}

// The picture decoded ahead when it was asked for, else decoded now.
QPixmap taken(std::shared_future<QImage> &future, const QString &name)
{
    initArtwork();
    if (!future.valid())
        return QPixmap::fromImage(decoded(name));
    QPixmap picture = QPixmap::fromImage(future.get());
    future = {};
    return picture;
}

} // namespace

void decodeAhead()
{
    initArtwork();
    Ahead &pictures = ahead();
    if (!pictures.welcome.valid())
        pictures.welcome = std::async(std::launch::async, decoded, QStringLiteral("welcome.jpg"));
    if (!pictures.login.valid())
        pictures.login = std::async(std::launch::async, decoded, QStringLiteral("login.jpg"));
}

QPixmap welcomePicture()
{
    return taken(ahead().welcome, QStringLiteral("welcome.jpg"));
}

QPixmap loginPicture()
{
    return taken(ahead().login, QStringLiteral("login.jpg"));
}

QPixmap aboutPicture()
{
    initArtwork();
    return QPixmap::fromImage(decoded(QStringLiteral("about.png")));
}

} // namespace artwork
