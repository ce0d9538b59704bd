#pragma once

#include <QPixmap>

// The program's own pictures, painted at build time and embedded in the program.
namespace artwork {

QPixmap welcomePicture();
QPixmap loginPicture();
QPixmap aboutPicture();

} // namespace artwork
