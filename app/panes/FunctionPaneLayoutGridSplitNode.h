#pragma once
// A split of the layout grid: two sub nodes side by side (vertical) or one above the other, the
// first taking `dividerPosition` of the length. Its layout honours the sub nodes' minimum and
// maximum sizes by moving the divider and, where the minima cannot be met, by growing beyond the
// rect it was given. A sub node with equal minimum and maximum along the axis makes it fixed: no
// grip is drawn, and it stays fixed.

#include "app/panes/FunctionPaneLayoutGridBaseNode.h"

class FunctionPaneLayoutGridSplitNode final : public FunctionPaneLayoutGridBaseNode,
                                              public FunctionPaneLayoutGridNodeSplittingProtocol {
public:
    FunctionPaneLayoutGridSplitNode(FunctionPaneLayoutGridNodeSplittingProtocol *host,
                                    FunctionPaneContainerView *containerView, bool isVertical);
    ~FunctionPaneLayoutGridSplitNode() override;

    void setFirstSubNode(std::shared_ptr<FunctionPaneLayoutGridBaseNode> node);
    void setSecondSubNode(std::shared_ptr<FunctionPaneLayoutGridBaseNode> node);
    FunctionPaneLayoutGridBaseNode *firstSubNode() const { return m_first.get(); }
    FunctionPaneLayoutGridBaseNode *secondSubNode() const { return m_second.get(); }
    bool isVertical() const { return m_vertical; }
    bool isFixed() const { return m_fixed; }
    float dividerPosition() const { return m_divider; }
    // Stores the fraction without laying out.
    void setDividerPosition(float fraction) { m_divider = fraction; }

    FunctionPaneLayoutGridLeafNode *findLargestLeafNode() override;
    FunctionPaneLayoutGridLeafNode *
    findLeafNodeWithSubViewController(const BaseFunctionPaneContainerSubViewController *controller) override;
    FunctionPaneLayoutGridLeafNode *
    findLeafNodeWithSubViewControllerNamed(const QString &className,
                                           BaseFunctionPaneContainerSubViewController **found) override;
    FunctionPaneLayoutGridLeafNode *findNodeAtPoint(const QPointF &point) override;
    FunctionPaneLayoutGridSplitNode *findSplitNodeClickedAtSplitterAtPoint(const QPointF &point) override;
    void updateFrontmostController() override;

    // Asks the host to put the other sub node in this split's place; logs
    // "Collapse Drop Node not found!" when the node is neither sub node.
    void collapseByDroppingNode(FunctionPaneLayoutGridBaseNode *node);
    bool exchangeLayoutGridNode(FunctionPaneLayoutGridBaseNode *old,
                                std::shared_ptr<FunctionPaneLayoutGridBaseNode> replacement) override;
    // The pointer's movement since the last drag event; a move of no length changes nothing.
    void dragSplitterWithDeltaX(double dx, double dy);
    QString layoutGridPathForNode(const FunctionPaneLayoutGridBaseNode *node,
                                  const BaseFunctionPaneContainerSubViewController *controller) const;

    QSizeF maximumSize() const override;
    QSizeF minimumSize() const override;
    void drawRect(QPainter &painter, const QRectF &dirty) override;
    QRectF splitterRect() const;
    QRectF updateFrameWithRect(const QRectF &rect) override;
    FunctionPaneLayoutGridSplitNode *asSplit() override { return this; }

private:
    QSizeF combined(const QSizeF &a, const QSizeF &b) const;
    void adopt(std::shared_ptr<FunctionPaneLayoutGridBaseNode> &slot,
               std::shared_ptr<FunctionPaneLayoutGridBaseNode> node);

    std::shared_ptr<FunctionPaneLayoutGridBaseNode> m_first;
    std::shared_ptr<FunctionPaneLayoutGridBaseNode> m_second;
    bool m_vertical;
    bool m_fixed = false;
    float m_divider = 0.5f;
};
