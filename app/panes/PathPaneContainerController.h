#pragma once
// The content area of a document window: the path, a stack of pane descriptions whose first is the
// pane chosen in the sidebar and whose last is the pane on screen. Only the last description is a
// live pane (owned); the others are turned into panes again when the user walks back. Above the
// pane the path bar, below it the bottom bar the pane fills, behind it the background view.
//
// Make one for a document and put view() into the window; a window that is a
// PathPaneContainerWindow learns of its container as soon as the view is inside it.

#include "app/panes/NibLoadingPaneController.h"
#include "app/panes/PathControl.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <memory>
#include <vector>

class KeyPathObserver;

class BaseFunctionPaneController;
class ButtonBar;
class FunctionPaneDescription;
class ObjectContext;
class PaneDocument;
class PathPaneBackgroundView;
class QEvent;
class QScrollArea;
class QWidget;

class PathPaneContainerController final : public NibLoadingPaneController, public PathControlDelegate {
    Q_OBJECT
public:
    using Path = QList<std::shared_ptr<FunctionPaneDescription>>;

    explicit PathPaneContainerController(PaneDocument *document = nullptr);
    ~PathPaneContainerController() override;

    // The container's top widget (built on first use): path bar, pane area, bottom bar.
    QWidget *view();

    PaneDocument *document() const { return m_document; }
    void setDocument(PaneDocument *document) { m_document = document; }

    // Path operations. Each rebuilds unless said otherwise.
    void appendFunctionPaneWithFunctionPaneDescription(
        const std::shared_ptr<FunctionPaneDescription> &description);
    // Replaces the last description; nothing on an empty path.
    void replaceFunctionPaneWithFunctionPaneDescription(
        const std::shared_ptr<FunctionPaneDescription> &description);
    // Nothing for an index outside the path.
    void replaceFunctionPaneAtIndex(int index, const std::shared_ptr<FunctionPaneDescription> &description);
    // With two or more descriptions removes the last and answers true; otherwise false and nothing changes.
    bool removeLastFunctionPane();
    // Removes the description at the index; does not rebuild (the caller does).
    void removeFunctionPaneAtIndex(int index);
    // Keeps descriptions 0 to index; rebuilds only when something was removed.
    void removeAllFunctionPanesToIndex(int index);
    // The path becomes the list's elements (shared); an empty list empties it.
    void setPanesWithFunctionPaneDescriptions(const Path &descriptions);
    // Removes the live pane and empties the path without a rebuild.
    void flushAllPanes();
    const Path &functionPaneDescriptions() const { return m_functionPaneDescriptions; }

    BaseFunctionPaneController *currentPaneController() const { return m_currentPaneController.get(); }
    // The parts of the view; nullptr before view() and after the window took the view down with it.
    ButtonBar *bottomButtonBar() const;
    PathControl *pathControl() const;
    PathPaneBackgroundView *backgroundView() const;
    QScrollArea *scrollViewForCurrentPane() const;
    QWidget *viewForCurrentPane() const;
    QWidget *progressIndicator() const;
    // How many rebuilds ran (a click that changes nothing must not rebuild).
    int rebuildCount() const { return m_rebuildCount; }

    // The current pane's answer; false without a pane.
    bool handleEvent(QEvent *event);

    void rebuildPanes();
    void removeCurrentPane();
    void
    displayLoadingScreenIfNecessaryForFunctionPaneDescription(const FunctionPaneDescription &description);
    void removeLoadingScreenIfNecessary();
    void updatePrintingToolbarIcon();

    // Path bar clicks.
    void didClickPathAtIndex(int index) override;
    void didClickOnCloseButton() override;
    void didClickOnDeferButton() override;
    void didClickOnBackButton() override;
    void didClickOnForwardButton() override;

    QString nibName() const override;
    void contentViewDidAddToSuperView() override;

Q_SIGNALS:
    // The path changed and was rebuilt (or flushed).
    void pathChanged();

protected:
    QWidget *buildInterface(const QString &nibName) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildPanesOnce();
    // Takes the current pane off screen; deletes it at once or after the current event.
    void retireCurrentPane(bool deferDeletion);
    void stepToSibling(const QString &neighbourKey);
    void addObserverForDisplayNameForPane(BaseFunctionPaneController *pane);
    void removeObserverForDisplayNameForPane(BaseFunctionPaneController *pane);
    void tellWindow();

    PaneDocument *m_document = nullptr;
    Path m_functionPaneDescriptions;
    std::unique_ptr<BaseFunctionPaneController> m_currentPaneController;
    // The view's parts belong to the view, which the window may destroy first.
    QPointer<PathControl> m_pathControl;
    QPointer<ButtonBar> m_bottomButtonBar;
    QPointer<PathPaneBackgroundView> m_backgroundView;
    QPointer<QScrollArea> m_scrollViewForCurrentPane;
    QPointer<QWidget> m_viewForCurrentPane;
    QPointer<QWidget> m_progressIndicator;
    QList<quint64> m_displayNameObservations;
    // Keys with a dot ("man.fullName") are watched along their whole path.
    std::vector<std::unique_ptr<KeyPathObserver>> m_displayNamePathObservers;
    QPointer<ObjectContext> m_displayNameContext;
    int m_rebuildCount = 0;
    bool m_rebuilding = false;
    bool m_rebuildAgain = false;
};
