#pragma once
// The content view of every pane built from sub views. It owns the pane's sub-view controllers and
// the layout grid that places them, opens and closes sub views by class name and keeps the open
// ones in the pane's preference "openFunctionPaneNames", offers the pop-up of the pane's
// "availableFunctionPaneNames" in the bottom bar, sizes itself to the grid inside the pane's scroll
// view, lets the user drag splitters, and moves the keyboard focus between sub views
// (Ctrl+Alt+Tab) while "keyboardPaneNavigationEnabled" is on, numbering the focused sub view's
// bottom-bar buttons as shortcuts. Tab goes through the fields of the sub views in the order a
// reader meets them, and only to fields that show their focus.
//
// The pane is not owned; the controllers are owned here and their frames are child widgets.

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/FunctionPaneLayoutGridBaseNode.h"
#include "app/panes/PaneContentView.h"
#include "app/ui/MyImagePopUpButton.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class BaseFunctionPaneContainerSubViewController;
class BaseFunctionPaneController;
class ButtonBar;

class QMenu;
class QScrollArea;

class FunctionPaneContainerView final : public QWidget,
                                        public PaneContentView,
                                        public FunctionPaneLayoutGridNodeSplittingProtocol {
    Q_OBJECT
public:
    static QString rootNodeFrameDidUpdateNotification(); // "RootNodeFrameDidUpdate"

    explicit FunctionPaneContainerView(BaseFunctionPaneController *functionPaneController,
                                       QWidget *parent = nullptr);
    ~FunctionPaneContainerView() override;

    BaseFunctionPaneController *functionPaneController() const { return m_pane; }
    FunctionPaneLayoutGridBaseNode *layoutGridRootNode() const { return m_root.get(); }
    // In visual order after a rebuild or an open (top to bottom, then left to right).
    QList<BaseFunctionPaneContainerSubViewController *> subViewControllers() const;
    MyImagePopUpButton *availableSubViewsPopUp() const { return m_popUp; }
    BaseFunctionPaneContainerSubViewController *focusedController() const { return m_focused; }

    // PaneContentView.
    bool handleEvent(QEvent *event) override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    void contentViewWillBeRemovedFromSuperView() override;

    bool exchangeLayoutGridNode(FunctionPaneLayoutGridBaseNode *old,
                                std::shared_ptr<FunctionPaneLayoutGridBaseNode> replacement) override;

    void buildKeyViews();
    // The fields Tab visits, in order: sub view by sub view in visual order, in each its visible,
    // enabled fields that take focus by Tab, top to bottom, then left to right.
    QList<QWidget *> keyViewLoop() const;
    void saveLayoutGridPaths();
    // Every leaf stops being a placeholder: after a move ended, no outline stays behind.
    void endPlaceholders();
    BaseFunctionPaneContainerSubViewController *
    functionPaneSubViewControllerWithName(const QString &className) const;
    bool isFunctionPaneWithNameOpen(const QString &className) const;
    void collapseEmptySplitsForNode(FunctionPaneLayoutGridBaseNode *node);
    void updateSubViewControllersOrder();
    void addFunctionPaneWithName(const QString &className, bool allowEmptySplitViews,
                                 bool updateRootNodeAndSortViewOrder);
    void closeFunctionPaneWithName(const QString &className);
    void openFunctionPaneWithName(const QString &className, bool allowEmptySplitViews);
    void resetFunctionPanes();
    // The pop-up's choice of the name at that index of "availableFunctionPaneNames".
    void panesMenuChanged(int index);
    void buildAvailableSubViewsPopUp();
    void rebuildSubViewsFromDefaults();
    // The controller whose frame holds the widget, or nullptr.
    BaseFunctionPaneContainerSubViewController *subViewControllerForView(QWidget *view) const;
    void makeControllerFirstResponder(BaseFunctionPaneContainerSubViewController *controller);
    // Lays the grid out in the enclosing scroll view's size and sizes this view to the answer.
    void updateRootNodeFrame();
    // The scroll view this view is the content of, or nullptr.
    QScrollArea *enclosingScrollView() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Tab and Shift+Tab from a field of a sub view go along keyViewLoop, wrapping at its ends.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class FocusOverlay;
    QStringList openNames() const;
    void setOpenNames(const QStringList &names);
    QStringList availableNames() const;
    void placeByLayoutGridPath(BaseFunctionPaneContainerSubViewController *controller, bool allowEmptySplits);
    void focusController(BaseFunctionPaneContainerSubViewController *controller);
    void endFocus();
    void followScrollView();

    QPointer<BaseFunctionPaneController> m_pane;
    std::vector<std::unique_ptr<BaseFunctionPaneContainerSubViewController>> m_controllers;
    std::shared_ptr<FunctionPaneLayoutGridBaseNode> m_root;
    QPointer<MyImagePopUpButton> m_popUp;
    FunctionPaneLayoutGridSplitNode *m_splitterDragNode = nullptr;
    QPointF m_lastDragPosition;
    QPointer<BaseFunctionPaneContainerSubViewController> m_focused;
    QRectF m_currentFocusedControllerRect;
    QRectF m_targetFocusedControllerRect;
    FocusOverlay *m_overlay = nullptr;
    QPointer<QScrollArea> m_followedScrollView;
};
