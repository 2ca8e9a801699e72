/*
 * Holds a borrowed view in a layout without margins and turns a close request into a call that
 * sends the view back.
 */
#include "gl/engine/views/GLEngineFullScreenWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

GLEngineFullScreenWindow::GLEngineFullScreenWindow(std::function<void()> switchBack)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_switchBack(std::move(switchBack))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void GLEngineFullScreenWindow::closeEvent(QCloseEvent *event)
{
    // A filled layout means the view is still inside, so the close is refused; with an empty
    // layout, or no callback, the window closes normally.
    if (m_switchBack && layout()->count() > 0) {
        event->ignore();
        m_switchBack();
        return;
    }
    QWidget::closeEvent(event);
}
