#pragma once

#include <QPixmap>

// The program's own pictures, painted at build time and embedded in the program.
namespace artwork {

// Starts decoding the welcome and login pictures on threads of their own: the start-up
// connects to the server and builds the main window meanwhile, and the welcome picture
// is seen only once the main window opens, after the login.
void decodeAhead();

// Each waits for its picture when it is being decoded ahead, else decodes it now.
QPixmap welcomePicture();
QPixmap loginPicture();
QPixmap aboutPicture();

} // namespace artwork
