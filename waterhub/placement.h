#pragma once

#include <QRect>
#include <QScreen>
#include <QWidget>

// Centres a window on its screen. The start-up dialogs appear before the main window
// does, so centring them on it would mean nothing.
//
// Call it before the window is shown (from setVisible), not from its showEvent: a move
// while it is being mapped reaches the screen under a window manager, but Qt keeps the
// old place, and lists and menus then open where the window is not.
inline void centreOnScreen(QWidget *window)
{
    if (QScreen *screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}
