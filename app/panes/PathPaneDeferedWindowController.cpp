/*
 * Gives one pane description a window of its own. The constructor makes the window, puts the view
 * of a fresh path container into it, and then hands the container its document and a path holding
 * just that description. The title is worked out from the path and the document, again on each
 * reported path change and whenever the document is replaced. An accepted close of the window
 * comes out as windowClosed.
 */
#include "app/panes/PathPaneDeferedWindowController.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PaneDocument.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/PathPaneContainerWindow.h"
#include "model/FunctionPaneDescription.h"

#include <QCloseEvent>

namespace {

// Tells its controller when the user closes it.
class DeferedWindow final : public PathPaneContainerWindow {
public:
    explicit DeferedWindow(PathPaneDeferedWindowController *controller) : m_controller(controller) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The base handles the event first, because only afterwards is it known whether the close
        // was accepted; a refused close leaves the window open and is not announced.
        PathPaneContainerWindow::closeEvent(event);
        if (event->isAccepted())
            Q_EMIT m_controller->windowClosed();
    }

private:
    // Not owned; the controller owns this window.
    PathPaneDeferedWindowController *m_controller;
};

} // namespace

PathPaneDeferedWindowController::PathPaneDeferedWindowController(
    const std::shared_ptr<FunctionPaneDescription> &description, PaneDocument *document)
    : m_document(document)
{
    m_window = std::make_unique<DeferedWindow>(this);
    m_window->setObjectName(QStringLiteral("PathPaneDeferedWindow"));
    m_container = std::make_unique<PathPaneContainerController>();
    m_window->setCentralWidget(m_container->view());
    m_window->setPathPaneContainerController(m_container.get());
    m_window->resize(800, 600);
    m_container->setDocument(document);
    m_container->setPanesWithFunctionPaneDescriptions({description});
    // Called directly because the connection to pathChanged is made only below, after the first
    // path was set.
    synchronizeWindowTitleWithDocumentName();
    connect(m_container.get(), &PathPaneContainerController::pathChanged, this,
            &PathPaneDeferedWindowController::synchronizeWindowTitleWithDocumentName);
}

// Defaulted here, where the window and container types are complete, as their unique_ptr members
// need for deletion.
PathPaneDeferedWindowController::~PathPaneDeferedWindowController() = default;

void PathPaneDeferedWindowController::setDocument(PaneDocument *document)
{
    m_document = document;
    m_container->setDocument(document);
    synchronizeWindowTitleWithDocumentName();
}

QString PathPaneDeferedWindowController::windowTitleForDocumentDisplayName(const QString &displayName) const
{
    const auto &path = m_container->functionPaneDescriptions();
    if (path.isEmpty())
        return displayName;
    QString paneName;
    if (const FunctionPaneClass *paneClass = functionPaneClassForDescription(*path.first()))
        paneName = paneClass->displayNameWithDescription
                       ? paneClass->displayNameWithDescription(*path.first())
                       : QString();
    return paneName + QStringLiteral(" - ") + displayName;
}

void PathPaneDeferedWindowController::synchronizeWindowTitleWithDocumentName()
{
    m_window->setWindowTitle(
        windowTitleForDocumentDisplayName(m_document ? m_document->displayName() : QString()));
}

void PathPaneDeferedWindowController::showWindow()
{
    // Showing a window that is already open does not bring it forward, so it is also raised and
    // activated.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
