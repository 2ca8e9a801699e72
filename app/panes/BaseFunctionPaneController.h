#pragma once
// The base of every pane: keeps its description (shared with the path) and the path container that
// shows it (not owned), and declares the hooks through which the container creates, installs, names,
// observes, prints and removes the pane. The container calls them in this order: the class's
// displayLoadingScreenPriorToOpen; the constructor; setPathPaneContainerController and
// didAssignPathPaneContainerController; outerScrollViewForPane (then
// automaticallyHideScrollBarsOnOuterScrollViewForPane); installation (nibName, the interface,
// topBarAboveContentView, contentViewDidAddToSuperView, nibDidLoad, bindings); the display-name
// observation; pathPaneBackgroundMode and viewForPrinting; handleEvent while shown; removal.

#include "app/panes/NibLoadingPaneController.h"
#include "app/panes/ViewForPrinting.h"

#include <QImage>
#include <QStringList>

#include <memory>

class ButtonBar;
class FunctionPaneDescription;
class ManagedObject;
class PathPaneContainerController;
class QEvent;

class BaseFunctionPaneController : public NibLoadingPaneController, public ViewForPrinting {
    Q_OBJECT
public:
    explicit BaseFunctionPaneController(std::shared_ptr<FunctionPaneDescription> description);
    ~BaseFunctionPaneController() override;

    const std::shared_ptr<FunctionPaneDescription> &functionPaneDescription() const { return m_description; }
    PathPaneContainerController *pathPaneContainerController() const { return m_pathPaneContainerController; }
    // Stores the container without owning it; a non-null one calls didAssignPathPaneContainerController.
    void setPathPaneContainerController(PathPaneContainerController *container);

    // Class operations, hidden by subclasses (see FunctionPaneRegistry::registerClass).
    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    static bool displayLoadingScreenPriorToOpen();

    virtual ManagedObject *objectToObserveForDisplayNameChange() const;
    virtual QStringList keysForObjectToObserveForDisplayNameChange() const;
    virtual void didAssignPathPaneContainerController();
    virtual void populateBottomButtonBar(ButtonBar *bar);
    virtual bool showAvailableSubViewsPopUpButtonIfAvailable() const;
    // Fills the container's bottom bar, then the base's nibDidLoad, then the first responder.
    void nibDidLoad() override;
    virtual bool outerScrollViewForPane() const;
    virtual bool automaticallyHideScrollBarsOnOuterScrollViewForPane() const;
    virtual int pathPaneBackgroundMode() const;
    // What the content view answers when it is a PaneContentView; false otherwise.
    virtual bool handleEvent(QEvent *event);
    virtual QWidget *firstResponderAfterNibDidLoad() const;
    QWidget *viewForPrinting() const override;
    Pagination horizontalPagination() const override;
    Pagination verticalPagination() const override;
    // A help bar of 32 points with the description's "topBarHelpString" while "showHelpBars" is on.
    QWidget *topBarAboveContentView() override;

private:
    std::shared_ptr<FunctionPaneDescription> m_description;
    PathPaneContainerController *m_pathPaneContainerController = nullptr; // the container owns the pane
};
