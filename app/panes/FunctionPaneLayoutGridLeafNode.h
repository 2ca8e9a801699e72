#pragma once
// A leaf of the layout grid: a stack of sub views of which the frontmost shows its content and the
// others only their tabs. While a sub view is dragged within, into or out of it, the leaf is a
// placeholder: it leaves its sub views' frames alone and draws a crawling drop outline. The stack
// does not own its controllers (the container view does); it only points to them.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/FunctionPaneLayoutGridBaseNode.h"

#include <QList>
#include <QPointer>

class QTimer;

class FunctionPaneLayoutGridLeafNode final : public FunctionPaneLayoutGridBaseNode {
public:
    FunctionPaneLayoutGridLeafNode(FunctionPaneLayoutGridNodeSplittingProtocol *host,
                                   FunctionPaneContainerView *containerView);
    ~FunctionPaneLayoutGridLeafNode() override;

    BaseFunctionPaneContainerSubViewController *frontmostController() const { return m_frontmost; }
    void makeFrontmostController(BaseFunctionPaneContainerSubViewController *controller);
    void updateFrontmostController() override;

    bool isPlaceholderForSubViewController() const { return m_placeholder; }
    void setIsPlaceholderForSubViewController(bool placeholder);
    float placeholderLinePhase() const { return m_phase; }
    bool placeholderAnimationRunning() const;
    void startPlaceholderAnimationTimer();
    void stopPlaceholderAnimationTimer();
    // One tick of the outline's animation.
    void placeholderLinePhaseTimer();

    void addSubViewController(BaseFunctionPaneContainerSubViewController *controller);
    void removeSubViewController(BaseFunctionPaneContainerSubViewController *controller);
    void removeAllSubViewControllers();
    QList<BaseFunctionPaneContainerSubViewController *> subViewControllers() const;
    bool isEmpty() const { return m_controllers.isEmpty(); }

    QRectF updateFrameWithRect(const QRectF &rect) override;

    // Replaces this leaf in its host by a new split holding the new node and this leaf.
    FunctionPaneLayoutGridSplitNode *
    splitNodeWithNewNode(std::shared_ptr<FunctionPaneLayoutGridBaseNode> node, bool newNodeIsFirstNode,
                         bool isVertical);
    // The same with side and orientation chosen by the drop zone of the point.
    FunctionPaneLayoutGridSplitNode *
    splitNodeWithNewNode(std::shared_ptr<FunctionPaneLayoutGridBaseNode> node, const QPointF &point);

    FunctionPaneLayoutGridLeafNode *findLargestLeafNode() override;
    FunctionPaneLayoutGridLeafNode *
    findLeafNodeWithSubViewController(const BaseFunctionPaneContainerSubViewController *controller) override;
    FunctionPaneLayoutGridLeafNode *
    findLeafNodeWithSubViewControllerNamed(const QString &className,
                                           BaseFunctionPaneContainerSubViewController **found) override;
    FunctionPaneLayoutGridLeafNode *findNodeAtPoint(const QPointF &point) override;

    QSizeF minimumSize() const override;
    QSizeF maximumSize() const override;

    QString layoutGridPathForController(const BaseFunctionPaneContainerSubViewController *controller) const;
    // Hands a click (in global coordinates) to the frames of the other sub views of the stack.
    void redirectMouseDownEvent(const QPointF &globalPosition,
                                const BaseFunctionPaneContainerSubViewController *except);

    void drawRect(QPainter &painter, const QRectF &dirty) override;
    FunctionPaneLayoutGridLeafNode *asLeaf() override { return this; }

private:
    void redrawAround();

    QList<QPointer<BaseFunctionPaneContainerSubViewController>> m_controllers;
    QPointer<BaseFunctionPaneContainerSubViewController> m_frontmost;
    bool m_placeholder = false;
    float m_phase = 0;
    std::unique_ptr<QTimer> m_phaseTimer;
};
