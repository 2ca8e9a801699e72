/*
 * Shows a content view in a small window of its own, and places, fades and closes that window. The
 * shows at the cursor, at a point or beside a view build the window on demand, work out a global
 * rectangle and end in showWithRect, which clamps it and then fades in or appears at once. Fades
 * and unfaded closes meet in animationDidEnd, which reads m_isOpen to tell an opening from a
 * closing. In between, m_isAnimating holds off further shows and closes. An anchor view is watched
 * through an event filter and its destroyed signal.
 */
#include "app/ui/BaseFloatingWidget.h"

#include "app/ui/FloatingWidgetWindow.h"
#include "app/ui/NibCache.h"
#include "auxiliary/NibRegistry.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtDebug>

namespace {

constexpr int fadeMilliseconds = 500;
constexpr int sideMargin = 8;
constexpr int titleMargin = 28;

} // namespace

BaseFloatingWidget::BaseFloatingWidget(QObject *parent) : QObject(parent) {}

BaseFloatingWidget::~BaseFloatingWidget()
{
    // A fade stopped before its end does not emit finished, so animationDidEnd does not run on a
    // widget that is being destroyed.
    if (m_fade)
        m_fade->stop();
    delete m_widgetWindow.data(); // takes the content view and the interface's widgets with it
}

FloatingWidgetWindow *BaseFloatingWidget::widgetWindow() const
{
    return m_widgetWindow;
}

QString BaseFloatingWidget::nibName() const
{
    return {};
}

void BaseFloatingWidget::nibDidLoad() {}

QString BaseFloatingWidget::title() const
{
    return localizedString(QStringLiteral("_BaseFloatingWidget_DefaultTitleForWidget"));
}

BaseFloatingWidget::ContentViewClass BaseFloatingWidget::floatingWidgetWindowContentViewClass() const
{
    return ContentViewClass::Standard;
}

QWidget *BaseFloatingWidget::buildInterface()
{
    return nullptr;
}

void BaseFloatingWidget::registerInterface(const QString &nibName)
{
    // The builder captures no widget but works on the owner it is handed, so one registration per
    // name can serve many instances. An owner of another class gets nullptr.
    NibRegistry::registerNibIfAbsent(nibName, [](QObject *owner) -> QWidget * {
        auto *widget = qobject_cast<BaseFloatingWidget *>(owner);
        return widget ? widget->buildInterface() : nullptr;
    });
}

// Both looks alike: room for the title bar when there is a title.
int BaseFloatingWidget::contentTopMargin() const
{
    return title().isNull() ? sideMargin : titleMargin;
}

QSize BaseFloatingWidget::windowSizeForContent(QSize content) const
{
    // With a title, a 200 by 100 content needs a 216 by 136 window: 8 on each side, 28 above and 8
    // below. contentRectForWindowSize is the inverse and must change together with this.
    return {content.width() + 2 * sideMargin, content.height() + sideMargin + contentTopMargin()};
}

QRect BaseFloatingWidget::contentRectForWindowSize(QSize window) const
{
    const int top = contentTopMargin();
    return {sideMargin, top, window.width() - 2 * sideMargin, window.height() - top - sideMargin};
}

QFont BaseFloatingWidget::systemFont(int points, bool bold)
{
    QFont font = QGuiApplication::font();
    // The size is set in pixels, so text keeps the same proportion to the pixel margins whatever
    // the screen's DPI.
    font.setPixelSize(points);
    font.setBold(bold);
    return font;
}

QRect BaseFloatingWidget::usableAreaForPoint(QPoint point)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *chosen = screens.isEmpty() ? nullptr : screens.front();
    // The loop runs to the end, so where screens overlap the last one holding the point wins.
    for (QScreen *screen : screens) {
        if (screen->geometry().contains(point))
            chosen = screen;
    }
    const QRect frame = chosen ? chosen->geometry() : QRect(0, 0, 1024, 768);
    return frame.adjusted(10, 10, -10, -10 - 64);
}

QRect BaseFloatingWidget::clampedRect(QRect rect, const QRect &area)
{
    // The order decides what happens to a rectangle larger than the area. One that is too wide
    // ends up flush right and sticks out on the left; one that is too tall ends up flush with the
    // top, which keeps its title bar in reach.
    if (rect.left() < area.left())
        rect.moveLeft(area.left());
    if (rect.left() + rect.width() > area.left() + area.width())
        rect.moveLeft(area.left() + area.width() - rect.width());
    if (rect.top() + rect.height() > area.top() + area.height())
        rect.moveTop(area.top() + area.height() - rect.height());
    if (rect.top() < area.top())
        rect.moveTop(area.top());
    return rect;
}

void BaseFloatingWidget::createNibAndWindow()
{
    if (m_windowBuilt)
        return;
    // Set before the build, so a failed interface is not tried again at the next show. The window
    // then exists without content, and nibDidLoad is not called.
    m_windowBuilt = true;
    m_widgetWindow = new FloatingWidgetWindow(this);
    if (!m_contentView) {
        const Nib *nib = NibCache::nibNamed(nibName());
        if (!nib)
            qWarning().noquote() << QStringLiteral("Widget NIB %1 not found").arg(nibName());
        else
            m_contentView = nib->instantiate(this);
        if (!m_contentView) {
            qWarning().noquote() << QStringLiteral("Widget Content View not found in NIB: %1").arg(nibName());
            return;
        }
    }
    // Reparenting hides a widget, hence the explicit show below. The window is sized from the
    // content, not the content from the window.
    const QSize contentSize = m_contentView->size();
    m_contentView->setParent(m_widgetWindow->windowContentView());
    m_contentView->setGeometry(QRect(QPoint(sideMargin, contentTopMargin()), contentSize));
    m_contentView->show();
    m_widgetWindow->resize(windowSizeForContent(contentSize));
    m_widgetWindow->addCloseButton();
    nibDidLoad();
}

void BaseFloatingWidget::showAtCursorPosition()
{
    showAtPoint(QCursor::pos() - QPoint(10, 10));
}

void BaseFloatingWidget::showAtPoint(QPoint globalPoint)
{
    // The window has to exist first, because its size goes into the rectangle.
    createNibAndWindow();
    showWithRect(QRect(globalPoint, m_widgetWindow->size()));
}

void BaseFloatingWidget::showAttachedToView(QWidget *view, QSize size, int alignment)
{
    createNibAndWindow();
    watchAnchor(view);
    const int w = size.width() == -1 ? m_widgetWindow->width() : size.width();
    const int h = size.height() == -1 ? m_widgetWindow->height() : size.height();
    QPoint local;
    switch (alignment) {
    case 1:
        // For a view 200 by 100 this is (25, 75) in the view's coordinates; the window's
        // bottom-right corner goes there.
        local = QPoint(25, view->height() - 25);
        break;
    case 2:
        local = QPoint(view->width() / 2, view->height() / 2);
        break;
    default:
        local = QPoint(-10, view->height() + 10);
        break;
    }
    const QPoint s = view->mapToGlobal(local);
    QRect rect;
    switch (alignment) {
    case 1:
        rect = QRect(s.x() - w, s.y() - h, w, h);
        break;
    case 2:
        rect = QRect(s.x() - w / 2, s.y() - h / 2, w, h);
        break;
    default:
        rect = QRect(s.x(), s.y(), w, h);
        break;
    }
    if (m_widgetWindow && view->window()->windowHandle()) {
        // winId() forces the native window into being; before that windowHandle() may be null. The
        // transient parent ties the widget's window to the one holding the view.
        m_widgetWindow->winId();
        m_widgetWindow->windowHandle()->setTransientParent(view->window()->windowHandle());
    }
    showWithRect(rect);
}

bool BaseFloatingWidget::animationsEnabled()
{
    return UserDefaults::standard().integer(QStringLiteral("animateFloatingWidgets")) != 0;
}

void BaseFloatingWidget::showWithRect(QRect rect)
{
    if (m_isOpen || m_isAnimating)
        return;
    // Taken before clamping, so it keeps the point asked for even when the window is moved to fit.
    // A value set by a subclass beforehand stays, unless it is (0, 0), which counts as unset.
    if (m_originalOrigin.isNull())
        m_originalOrigin = rect.topLeft();
    rect = clampedRect(rect, usableAreaForPoint(rect.topLeft()));
    createNibAndWindow();
    // Transparent before it is shown, so the window does not flash up ahead of the fade.
    m_widgetWindow->setOpacity(0);
    m_isOpen = true;
    m_widgetWindow->setGeometry(rect);
    m_widgetWindow->show();
    m_widgetWindow->raise();
    m_widgetWindow->activateWindow();
    if (animationsEnabled()) {
        startFade(1);
    } else {
        m_widgetWindow->setOpacity(1);
    }
    if (m_delegate.widgetWillOpen)
        m_delegate.widgetWillOpen(this);
    // With a fade running, animationDidEnd emits this signal later instead.
    if (!m_isAnimating)
        Q_EMIT animationFinished();
}

void BaseFloatingWidget::startFade(qreal to)
{
    m_isAnimating = true;
    // No start value is given, so the animation starts from the opacity the window has at that
    // moment.
    auto *fade = new QPropertyAnimation(m_widgetWindow, "opacity", this);
    fade->setDuration(fadeMilliseconds);
    fade->setEndValue(to);
    connect(fade, &QPropertyAnimation::finished, this, [this, fade] {
        fade->deleteLater();
        animationDidEnd();
    });
    m_fade = fade;
    fade->start();
}

// A widget shows the objects of the pane it was opened from. That pane may be retired with the
// widget still open (or fading out) and its document closed before the pane's deferred deletion:
// so the widget closes, at once, when its anchor is hidden or destroyed.
void BaseFloatingWidget::watchAnchor(QWidget *view)
{
    // Showing again from the same view must not connect its destroyed signal a second time.
    if (m_anchor == view)
        return;
    if (m_anchor) {
        m_anchor->removeEventFilter(this);
        disconnect(m_anchor, &QObject::destroyed, this, nullptr);
    }
    m_anchor = view;
    if (!view)
        return;
    view->installEventFilter(this);
    connect(view, &QObject::destroyed, this, &BaseFloatingWidget::closeAtOnce);
}

bool BaseFloatingWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base's answer lets it go on to the view.
    if (watched == m_anchor && event->type() == QEvent::Hide)
        closeAtOnce();
    return QObject::eventFilter(watched, event);
}

void BaseFloatingWidget::closeAtOnce()
{
    // cancel() has no effect during a fade, and may itself start one, so a window still visible
    // afterwards is finished directly below.
    if (m_isOpen && !m_isAnimating)
        cancel();
    if (m_widgetWindow && m_widgetWindow->isVisible())
        m_widgetWindow->finishClose();
}

void BaseFloatingWidget::cancel()
{
    close();
}

void BaseFloatingWidget::commit()
{
    // The action and the slots of committed() run while the widget still counts as open, so they
    // can read its fields before the close.
    if (m_commitAction)
        m_commitAction();
    Q_EMIT committed();
    close();
}

void BaseFloatingWidget::close()
{
    if (!m_isOpen || m_isAnimating)
        return;
    if (QWidget *focus = m_widgetWindow->focusWidget())
        focus->clearFocus(); // ends editing in the widget's fields
    // Cleared before the fade starts, so that animationDidEnd takes the closing branch.
    m_isOpen = false;
    if (animationsEnabled()) {
        startFade(0);
        if (m_delegate.widgetWillClose)
            m_delegate.widgetWillClose(this);
    } else {
        // The delegate goes first because animationDidEnd completes the close within this call.
        if (m_delegate.widgetWillClose)
            m_delegate.widgetWillClose(this);
        animationDidEnd();
    }
}

void BaseFloatingWidget::animationDidEnd()
{
    // Cleared first, otherwise the cancel() below would return without closing.
    m_isAnimating = false;
    if (m_isOpen) {
        // The end of a fade-in: a window that lost the user meanwhile (a click elsewhere hid or
        // deactivated it) closes now, so that it does not stay open without hearing Escape.
        Q_EMIT animationFinished();
        if (!m_widgetWindow->isVisible() || !m_widgetWindow->isActiveWindow())
            cancel();
        return;
    }
    // Back to unset, so the next show records its own origin.
    m_originalOrigin = QPoint();
    m_widgetWindow->finishClose();
    Q_EMIT animationFinished();
    Q_EMIT didClose();
}
