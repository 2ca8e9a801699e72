#pragma once
// Helpers for widget tests on the offscreen platform: screenshots a reviewer can look at, and
// waiting on a condition while the event loop runs.

#include "platform/foundation/Result.h"

#include <QPoint>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace WidgetTest {

// Where screenshots go: $ARBORLY_SCREENS_DIR (set by ctest), else <build>/screens.
QString screensDirectory();

// Brings every running animation of the widget's object tree to its end state, so that a picture
// shows what the user sees once it has settled (endless animations are left running).
void finishRunningAnimations(QObject *root);

// Renders the widget (shown or not), after finishing its running animations, and writes "<name>.png" to
// screensDirectory(); characters other than [A-Za-z0-9_.-] in the name become "_". Returns the file's path,
// or an error when the widget rendered nothing or the file could not be written.
Result<QString> saveScreenshot(QWidget *widget, const QString &name);

// Delivers what is queued now, once, deferred deletions included; it does not wait for anything to come.
void runEventLoopOnce();

// Runs the event loop until the predicate holds or the time is up; answers the last predicate value.
bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 5000);

// Runs the event loop until the widget's rendering shows a dark pixel (text, lines): views that draw
// in the background (web pages, PDF pages) show their content some time after they report a load.
bool waitUntilDrawn(QWidget *widget, int timeoutMs = 20000);

// Shows the widget and waits until its window is exposed; false on a timeout.
bool showAndWaitExposed(QWidget *widget, int timeoutMs = 5000);

// A drag with the left button held from one point of the widget to another, in ten steps (past any
// drag distance), then the posted events handled.
void dragWithLeftButton(QWidget *widget, QPoint from, QPoint to);

// How far the view reaches below its lowest visible child: an options panel sized by a default
// rather than by its contents shows an empty band there.
int emptyHeightBelowChildren(const QWidget *view);

} // namespace WidgetTest
