#pragma once

#include <QRect>
#include <QScreen>
#include <QWidget>

// Centres a window on its screen. The start-up dialogs appear before the main window
// does, so centring them on it would mean nothing.
inline void centreOnScreen(QWidget *window)
{
    if (QScreen *screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}
