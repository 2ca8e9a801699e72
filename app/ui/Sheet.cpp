/*
 * Sizes, shows and places dialogs, either as a sheet over a window or centred on the primary
 * screen. Both ways show the dialog first and then move it, because the frame's size is known only
 * for a shown window. waitUntilExposed is a separate step for callers that must paint before they
 * return to the event loop.
 */
#include "app/ui/Sheet.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace Sheet {
namespace {

// Puts the window's content (not its frame) at the point; move() places the frame.
void placeAt(QWidget *window, QPoint contentTopLeft)
{
    // With the frame at (100, 100), the content at (100, 128) and a wanted point of (300, 200),
    // the window moves by (200, 72) to (300, 172), which puts its content at (300, 200).
    window->move(window->pos() + (contentTopLeft - window->geometry().topLeft()));
}

} // namespace

void showOnWindow(QDialog *dialog, QWidget *window)
{
    QWidget *parent = window->window();
    // Changing the parent hides a widget and resets its window flags, so it is done before show()
    // and the flags are passed along.
    if (dialog->parentWidget() != parent)
        dialog->setParent(parent, dialog->windowFlags() | Qt::Sheet);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->adjustSize();
    const QRect frame = parent->geometry();
    dialog->show();
    // A parent at x 100, 800 wide, with a dialog 400 wide gives x = 100 + (800 - 400) / 2 = 300.
    placeAt(dialog, QPoint(frame.x() + (frame.width() - dialog->width()) / 2, frame.y()));
}

void showCentred(QDialog *dialog)
{
    dialog->adjustSize();
    dialog->show();
    QRect frame(QPoint(), dialog->size());
    // Without a screen the rectangle stays at the origin and the dialog is placed there.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    placeAt(dialog, frame.topLeft());
}

void show(QDialog *dialog, QWidget *windowOrNull)
{
    if (windowOrNull)
        showOnWindow(dialog, windowOrNull);
    else
        showCentred(dialog);
}

bool waitUntilExposed(QWidget *window, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The handle is null until the native window exists, so a widget not yet shown counts as not
    // exposed.
    auto exposed = [window] { return window->windowHandle() && window->windowHandle()->isExposed(); };
    // No user input, timers or sockets: nothing of the program's own runs inside the caller's work.
    const QEventLoop::ProcessEventsFlags onlyWindowSystem = QEventLoop::ExcludeUserInputEvents |
                                                            QEventLoop::ExcludeSocketNotifiers |
                                                            QEventLoop::X11ExcludeTimers;
    while (!exposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(onlyWindowSystem, 10);
    return exposed();
}

} // namespace Sheet
