/*
 * A main window that lets the current pane see key, mouse and wheel events before the widgets they
 * are meant for. The application-wide filter picks out input for this window's widgets and offers
 * it to the container; if the container answers true, the event stops there. The last offered
 * event is remembered, so that the same input climbing through parent widgets is offered only
 * once. Exceptions thrown during handling are logged and the event counts as handled. Printing
 * questions are passed on to the current pane.
 */
#include "app/panes/PathPaneContainerWindow.h"

#include "app/panes/PathPaneContainerController.h"

#include <QApplication>
#include <QInputEvent>
#include <QtDebug>

#include <exception>

namespace {

bool isInputEvent(QEvent::Type type)
{
    // Each type listed here must belong to a QInputEvent, because the code behind this check casts
    // without testing.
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
    // Beeps without a container and also when only one pane is left, since that one can't be
    // closed.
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

bool PathPaneContainerWindow::isPropagationOfLastOffered(QObject *receiver, const QEvent *event) const
{
    // Qt hands a key event on to the parents as the same object, a mouse event as a copy with the
    // same time and screen position; both go to an ancestor of the widget that ignored them.
    const auto *widget = static_cast<QWidget *>(receiver);
    // A widget is not its own ancestor, so a second event for the same widget counts as new.
    if (!m_lastReceiver || event->type() != m_lastType || !widget->isAncestorOf(m_lastReceiver))
        return false;
    const auto *input = static_cast<const QInputEvent *>(event);
    if (input->timestamp() != m_lastTimestamp)
        return false;
    if (const auto *pointer = dynamic_cast<const QSinglePointEvent *>(event))
        return pointer->globalPosition() == m_lastGlobalPosition;
    // The address alone proves little, since a later event may reuse it; it counts only after
    // type, time and ancestry have matched.
    return event == m_lastEvent;
}

bool PathPaneContainerWindow::offerToContainer(QObject *receiver, QEvent *event)
{
    if (!m_pathPaneContainerController)
        return false;
    // Must be worked out before the fields below are overwritten with this event.
    const bool propagation = isPropagationOfLastOffered(receiver, event);
    m_lastEvent = event;
    m_lastType = event->type();
    m_lastTimestamp = static_cast<const QInputEvent *>(event)->timestamp();
    const auto *pointer = dynamic_cast<const QSinglePointEvent *>(event);
    m_lastGlobalPosition = pointer ? pointer->globalPosition() : QPointF();
    // Updated for propagated events too, so the chain can be followed upwards: a click ignored by
    // a label and then by its form is recognised at each step.
    m_lastReceiver = static_cast<QWidget *>(receiver);
    if (propagation)
        return false;
    try {
        return m_pathPaneContainerController->handleEvent(event);
    } catch (const std::exception &exception) {
        logDroppedEvent(exception);
        // True stops the event, so the receiver doesn't get input that the pane handled only
        // halfway.
        return true;
    }
}

bool PathPaneContainerWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The order matters: both casts depend on the checks before them. Widgets in dialogs and other
    // windows have a different window() and are left alone.
    if (isInputEvent(event->type()) && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this && offerToContainer(watched, event))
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
