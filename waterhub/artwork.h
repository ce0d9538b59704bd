#pragma once

#include <QImage>
#include <QPixmap>

#include <future>

// The program's own pictures, painted at build time and embedded in the program.
namespace artwork {

// The welcome picture is decoded on a thread of its own while the login runs: it is
// only seen once the main window opens, and decoding it held the login back.
std::future<QImage> welcomePictureLater();
QPixmap loginPicture();
QPixmap aboutPicture();

} // namespace artwork
