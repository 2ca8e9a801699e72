#pragma once
// The quit key. Qt names Ctrl+Q only under the desktop themes of X11; under others (the offscreen
// and minimal platforms, some Wayland sessions) the standard key is empty and quitting would have
// no key at all.

#include <QKeySequence>

inline QKeySequence quitShortcut()
{
    const QKeySequence standard(QKeySequence::Quit);
    return standard.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : standard;
}
