#include "app/panes/PathPaneContainerWindow.h"

#include "app/panes/PathPaneContainerController.h"

#include <QApplication>
#include <QInputEvent>
#include <QtDebug>

#include <exception>

namespace {

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

void logDroppedEvent(const std::exception &exception)
{
    qWarning().noquote()
        << QStringLiteral("EXCEPTION IN SEND EVENT: %1").arg(QString::fromUtf8(exception.what()));
}

} // namespace

PathPaneContainerWindow::PathPaneContainerWindow(QWidget *parent) : QMainWindow(parent)
{
    // Input events go to the widget under the pointer or in focus; the application-wide filter lets
    // the window see those of its own widgets first.
    qApp->installEventFilter(this);
}

PathPaneContainerWindow::~PathPaneContainerWindow()
{
    qApp->removeEventFilter(this);
}

void PathPaneContainerWindow::setPathPaneContainerController(PathPaneContainerController *container)
{
    m_pathPaneContainerController = container;
}

PathPaneContainerController *PathPaneContainerWindow::pathPaneContainerController() const
{
    return m_pathPaneContainerController;
}

void PathPaneContainerWindow::closeCurrentPane()
{
    if (!m_pathPaneContainerController || !m_pathPaneContainerController->removeLastFunctionPane())
        QApplication::beep();
}

void PathPaneContainerWindow::setPrintingEnabled(bool) {}

QWidget *PathPaneContainerWindow::viewForPrinting() const
{
    BaseFunctionPaneController *pane =
        m_pathPaneContainerController ? m_pathPaneContainerController->currentPaneController() : nullptr;
    return pane ? pane->viewForPrinting() : nullptr;
}

BaseFunctionPaneController::Pagination PathPaneContainerWindow::horizontalPagination() const
{
    BaseFunctionPaneController *pane =
        m_pathPaneContainerController ? m_pathPaneContainerController->currentPaneController() : nullptr;
    return pane ? pane->horizontalPagination() : BaseFunctionPaneController::AutoPagination;
}

BaseFunctionPaneController::Pagination PathPaneContainerWindow::verticalPagination() const
{
    BaseFunctionPaneController *pane =
        m_pathPaneContainerController ? m_pathPaneContainerController->currentPaneController() : nullptr;
    return pane ? pane->verticalPagination() : BaseFunctionPaneController::AutoPagination;
}

bool PathPaneContainerWindow::offerToContainer(QEvent *event)
{
    if (!m_pathPaneContainerController)
        return false;
    // An event passed on to the parents of an ignoring widget comes by again: offer it once.
    const ulong timestamp = event->isInputEvent() ? static_cast<QInputEvent *>(event)->timestamp() : 0;
    if (event == m_lastOfferedEvent && timestamp == m_lastOfferedTimestamp)
        return false;
    m_lastOfferedEvent = event;
    m_lastOfferedTimestamp = timestamp;
    try {
        return m_pathPaneContainerController->handleEvent(event);
    } catch (const std::exception &exception) {
        logDroppedEvent(exception);
        return true;
    }
}

bool PathPaneContainerWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (isInputEvent(event->type()) && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this && offerToContainer(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool PathPaneContainerWindow::event(QEvent *event)
{
    try {
        return QMainWindow::event(event);
    } catch (const std::exception &exception) {
        logDroppedEvent(exception);
        return true;
    }
}
