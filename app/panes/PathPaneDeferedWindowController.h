#pragma once
// One pane in a separate document window with a path of its own, starting with a description shared
// with the path it came from. The document keeps the controller; the controller owns its window.

#include <QObject>
#include <QString>

#include <memory>

class FunctionPaneDescription;
class PaneDocument;
class PathPaneContainerController;
class PathPaneContainerWindow;

class PathPaneDeferedWindowController final : public QObject {
    Q_OBJECT
public:
    PathPaneDeferedWindowController(const std::shared_ptr<FunctionPaneDescription> &description,
                                    PaneDocument *document);
    ~PathPaneDeferedWindowController() override;

    PathPaneContainerWindow *window() const { return m_window.get(); }
    PathPaneContainerController *pathPaneContainerController() const { return m_container.get(); }
    PaneDocument *document() const { return m_document; }
    void setDocument(PaneDocument *document);

    // "<first pane's display name> - <document display name>"; the display name alone for an empty path.
    QString windowTitleForDocumentDisplayName(const QString &displayName) const;
    // Sets the window title from the document's display name.
    void synchronizeWindowTitleWithDocumentName();
    void showWindow();

Q_SIGNALS:
    void windowClosed();

private:
    PaneDocument *m_document = nullptr;
    std::unique_ptr<PathPaneContainerWindow> m_window;
    // Declared after the window so that it goes first, while the window's widgets still exist.
    std::unique_ptr<PathPaneContainerController> m_container;
};
