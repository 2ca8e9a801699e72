/*
 * Moves the view itself, not a copy, into a separate window and back. openAsFullScreen records the
 * parent, geometry and layout slot that switchBackToWindowed uses to restore it, and
 * m_windowForFullScreen being set is what marks the view as full screen. The Escape hint lives
 * only between the two calls.
 */
#include "gl/engine/GLEngineGL.h"
#include "gl/engine/views/GLEngineFullScreenWindow.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/engine/views/GLEngineView.h"
#include "platform/foundation/LocalizedString.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>

bool GLEngineView::isFullScreen() const
{
    return m_windowForFullScreen != nullptr;
}

GLEngineFullScreenWindow *GLEngineView::fullScreenWindow() const
{
    return m_windowForFullScreen;
}

void GLEngineView::openAsFullScreen()
{
    if (m_windowForFullScreen)
        return;
    // Recorded before addWidget below changes the parent and geometry.
    m_previousSuperView = parentWidget();
    m_previousGeometry = geometry();
    m_previousLayoutIndex = -1;
    m_previousLayoutStretch = 0;
    if (m_previousSuperView && m_previousSuperView->layout()) {
        m_previousLayoutIndex = m_previousSuperView->layout()->indexOf(this);
        if (auto *box = qobject_cast<QBoxLayout *>(m_previousSuperView->layout());
            box && m_previousLayoutIndex >= 0)
            m_previousLayoutStretch = box->stretch(m_previousLayoutIndex);
    }
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();

    auto *window = new GLEngineFullScreenWindow([this] { switchBackToWindowed(); });
    m_windowForFullScreen = window;
    window->setGeometry(screen->geometry());
    window->layout()->addWidget(this); // takes the view out of its old parent
    window->showFullScreen();
    window->raise();
    window->activateWindow();
    setFocus(Qt::OtherFocusReason);

    GLEngineTextAttributes attributes;
    attributes.font.setBold(true);
    attributes.font.setPixelSize(24);
    attributes.foregroundColor = Qt::white;
    m_pressEscToReturnString = std::make_unique<GLEngineString>(
        localizedString(QStringLiteral("_GLEngineView_PressEscToQuitFullscreen")), attributes);
    // The switch must not reach handle as one big step.
    resetTiming();
    update();
}

void GLEngineView::switchBackToWindowed()
{
    if (!m_windowForFullScreen)
        return;
    GLEngineFullScreenWindow *window = m_windowForFullScreen;
    // Cleared first, so a nested call, say through the window's callback, returns at the check
    // above.
    m_windowForFullScreen = nullptr;
    QWidget *previous = m_previousSuperView;
    auto *box = previous ? qobject_cast<QBoxLayout *>(previous->layout()) : nullptr;
    if (box && m_previousLayoutIndex >= 0) {
        // A view that was second with stretch 2 returns to index 1 with stretch 2; other layouts
        // only get it appended.
        box->insertWidget(m_previousLayoutIndex, this, m_previousLayoutStretch);
    } else if (previous && previous->layout()) {
        previous->layout()->addWidget(this);
    } else {
        // Also the path when the old parent was destroyed meanwhile: the QPointer is then null and
        // the view becomes a top-level window.
        setParent(previous);
        setGeometry(m_previousGeometry);
    }
    raise(); // topmost among its siblings again
    // Changing the parent hides a widget, so it has to be shown again.
    show();
    window->hide();
    // Deferred, since the call may come from the window's own callback, still running.
    window->deleteLater();
    if (context()) {
        // The hint's texture can be deleted only with its context, or one sharing with it,
        // current.
        makeCurrent();
        m_pressEscToReturnString.reset();
        doneCurrent();
    }
    m_pressEscToReturnString.reset();
    if (previous)
        previous->activateWindow();
    setFocus(Qt::OtherFocusReason);
    update();
}

void GLEngineView::drawPressEscToCloseString()
{
    if (!m_pressEscToReturnString)
        return;
    GLEngineGL::enableBlending();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    m_pressEscToReturnString->drawAtPoint(QPointF(10.0, 10.0));
}
