/*
 * Renders widgets to picture files, sends them mouse input and waits for them to reach a state,
 * all on the calling thread. The waiting functions rest on waitUntil, which tests its predicate
 * between short turns of the event loop, so a predicate may touch widgets directly. Saving a
 * picture first settles the animations below the widget, then grabs it, and only then touches the
 * disk.
 */
#include "tests/support/WidgetTestHelpers.h"

#include <algorithm>

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace WidgetTest {

QString screensDirectory()
{
    const QString fromEnv = qEnvironmentVariable("ARBORLY_SCREENS_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(ARBORLY_SCREENS_DEFAULT_DIR) : fromEnv;
}

void finishRunningAnimations(QObject *root)
{
    if (!root)
        return;
    bool finished = false;
    const QList<QAbstractAnimation *> animations = root->findChildren<QAbstractAnimation *>();
    for (QAbstractAnimation *animation : animations) {
        // Children of a running group are driven by the group.
        if (animation->group() || animation->state() != QAbstractAnimation::Running ||
            animation->totalDuration() < 0)
            continue;
        // Jumping to the total duration makes a forward animation apply its end value and stop. A
        // total of -1 means endless or unknown, so those were skipped above.
        animation->setCurrentTime(animation->totalDuration());
        finished = true;
    }
    // What the ends changed (layouts, deferred deletes); otherwise the loop is left alone, so
    // that a state a test set up stays for the picture.
    if (finished)
        QCoreApplication::processEvents();
}

Result<QString> saveScreenshot(QWidget *widget, const QString &name)
{
    if (!widget)
        return Error{QStringLiteral("no widget to take a screenshot of")};
    QString fileName = name;
    for (QChar &c : fileName) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                           u == u'_' || u == u'.' || u == u'-';
        // A slash is replaced as well, so a name cannot point into a subfolder: "a b/c" becomes
        // "a_b_c".
        if (!plain)
            c = u'_';
    }
    // Without this an empty name would give ".png", a hidden file; ".x" becomes "screen.x".
    if (fileName.isEmpty() || fileName.startsWith(u'.'))
        fileName.prepend(QStringLiteral("screen"));

    finishRunningAnimations(widget);
    const QImage image = widget->grab().toImage();
    if (image.isNull())
        return Error{QStringLiteral("the widget rendered no image for %1").arg(name)};
    const QString directory = screensDirectory();
    if (!QDir().mkpath(directory))
        return Error{QStringLiteral("cannot create %1").arg(directory)};
    const QString path = directory + u'/' + fileName + QStringLiteral(".png");
    if (!image.save(path, "PNG"))
        return Error{QStringLiteral("cannot write %1").arg(path)};
    return path;
}

void runEventLoopOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents leaves deleteLater requests pending, so they are sent separately, for all
    // objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool waitUntil(const std::function<bool()> &predicate, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (predicate())
            return true;
        // The predicate is asked once more, as it may have come true since the test above.
        if (deadline.hasExpired())
            return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // With nothing queued processEvents returns at once; the short sleep keeps the loop from
        // spinning.
        QThread::msleep(1);
    }
}

bool waitUntilDrawn(QWidget *widget, int timeoutMs)
{
    return waitUntil(
        [widget] {
            const QImage shown = widget->grab().toImage();
            // Every fourth pixel both ways is read, so a 400 by 200 image costs at most 5000
            // reads. Grey runs from 0 (black) to 255; pure red gives 87 and counts as dark.
            for (int y = 0; y < shown.height(); y += 4) {
                for (int x = 0; x < shown.width(); x += 4) {
                    if (qGray(shown.pixel(x, y)) < 100)
                        return true;
                }
            }
            return false;
        },
        timeoutMs);
}

bool showAndWaitExposed(QWidget *widget, int timeoutMs)
{
    if (!widget)
        return false;
    widget->show();
    // The window handle is null until a native window exists, so it is tested first.
    return waitUntil([widget] { return widget->windowHandle() && widget->windowHandle()->isExposed(); },
                     timeoutMs);
}

void dragWithLeftButton(QWidget *widget, QPoint from, QPoint to)
{
    const auto send = [widget](QEvent::Type type, QPoint at, Qt::MouseButton button,
                               Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Multiplying before dividing makes step 10 land exactly on the target: for a drag of 24
    // pixels, step 1 is at 2 and step 10 at 24. A move names no button of its own, only the one
    // held.
    for (int step = 1; step <= 10; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 10, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
}

int emptyHeightBelowChildren(const QWidget *view)
{
    int lowest = 0;
    // bottom() is the last row inside the child, hence the added 1: top 10 and height 20 give 30,
    // leaving 70 in a view of 100. Without visible children the whole height counts as empty.
    for (const QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(view))
            lowest = std::max(lowest, child->geometry().bottom() + 1);
    return view->height() - lowest;
}

} // namespace WidgetTest
