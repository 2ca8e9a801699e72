#pragma once
// What the OpenGL benchmark programs share before their benchmarks run: the application on the X
// server (Xvfb on Mesa under the bench runner) with the GL views' surface format, and a view shown
// until it can draw, which then draws only when a benchmark asks.

#include "gl/engine/views/GlViews.h"

#include <QCoreApplication>

namespace bench {

// The X platform and the GL views' surface format; before the application exists.
inline void prepareGlApplication()
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    registerGlViews();
}

// Shows the view and runs the event loop until it is on screen with its GL context (and, with
// active, the active window); from then on it draws only when asked.
template <typename View> void showUntilDrawable(View &view, bool active = false)
{
    view.show();
    if (active)
        view.activateWindow();
    while (!view.isVisible() || !view.context() || (active && !view.isActiveWindow()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    view.stopRendering();
}

} // namespace bench
