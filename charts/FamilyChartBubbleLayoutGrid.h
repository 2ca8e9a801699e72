#pragma once
// The packing of the family chart's bubbles: a binary layout tree grown by splitting the leaf of a
// bubble on the side where a bubble sourced out of it is linked, measured bottom up and laid out
// top down, so that every bubble touches its source bubble on the side of the link with a gap of
// 10 units between neighbours. Every tree starts at a top-level leaf of the grid; the trees are
// stacked from the top left. Widget-free: a bubble is anything that answers FamilyChartLayoutBubble.
//
// Ownership: the grid owns its top-level nodes, a split node its two children; a leaf does not own
// its bubble, and a bubble keeps only a plain pointer to its leaf. The tree lives for one alignment.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <vector>

class FamilyChartBubbleLayoutGridLeafNode;

// What the layout needs of a bubble.
class FamilyChartLayoutBubble {
public:
    virtual ~FamilyChartLayoutBubble() = default;
    virtual QSizeF layoutSize() const = 0;
    // Moves the bubble (and what it carries) so that its top-left corner is the point.
    virtual void setLayoutOrigin(const QPointF &origin) = 0;
    virtual FamilyChartBubbleLayoutGridLeafNode *layoutGridLeafNode() const = 0;
    virtual void setLayoutGridLeafNode(FamilyChartBubbleLayoutGridLeafNode *leaf) = 0;
};

namespace FamilyChartBubbleSides {
// The sides of a bubble, as the layout numbers them.
enum Side { Left = 0, Top = 1, Right = 2, Bottom = 3 };
// The side a further bubble on an occupied side is split off at: left 0 becomes top 1, right 2
// becomes bottom 3, top 1 becomes left 0, bottom 3 becomes right 2.
int turnedSide(int side);
// The side of the bubble a box of it lies on, seen from the bubble's centre: right or left when the
// box is far more to the side (0.25 |dx| > |dy|), else top or bottom (y grows downwards).
int findBestEdgeForBox(const QRectF &box, const QRectF &bubble);
} // namespace FamilyChartBubbleSides

class FamilyChartBubbleLayoutGridBaseNode;

// The grid and the split nodes hold nodes; a node's super node is one of them.
class FamilyChartBubbleLayoutGridNodeHolder {
public:
    virtual ~FamilyChartBubbleLayoutGridNodeHolder() = default;
    // Puts the replacement where the old node was and hands the old node back (null when the old
    // node is not held here, the replacement then being dropped).
    virtual std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode>
    exchangeNode(FamilyChartBubbleLayoutGridBaseNode *oldNode,
                 std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> newNode) = 0;
};

class FamilyChartBubbleLayoutGridBaseNode : public FamilyChartBubbleLayoutGridNodeHolder {
public:
    explicit FamilyChartBubbleLayoutGridBaseNode(FamilyChartBubbleLayoutGridNodeHolder *superNode);
    ~FamilyChartBubbleLayoutGridBaseNode() override;
    FamilyChartBubbleLayoutGridBaseNode(const FamilyChartBubbleLayoutGridBaseNode &) = delete;
    FamilyChartBubbleLayoutGridBaseNode &operator=(const FamilyChartBubbleLayoutGridBaseNode &) = delete;

    FamilyChartBubbleLayoutGridNodeHolder *superNode() const { return m_superNode; }
    void setSuperNode(FamilyChartBubbleLayoutGridNodeHolder *superNode) { m_superNode = superNode; }

    // Puts a split node in this node's place holding this node and a new leaf of the bubble on
    // the side (left and top: the leaf first); answers the leaf. Null when this node is held by
    // nothing.
    FamilyChartBubbleLayoutGridLeafNode *splitNodeAtSide(int side, FamilyChartLayoutBubble *bubble);

    virtual QSizeF requiredSize() const { return {0, 0}; }
    // The size the last requiredSize() answered: laying out reads it instead of measuring every
    // subtree again at every level.
    QSizeF measuredSize() const { return m_measuredSize; }
    virtual void alignNodeInRect(const QRectF & /*rect*/) {}
    std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode>
    exchangeNode(FamilyChartBubbleLayoutGridBaseNode *oldNode,
                 std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> newNode) override;

protected:
    QSizeF remember(QSizeF size) const
    {
        m_measuredSize = size;
        return size;
    }

private:
    FamilyChartBubbleLayoutGridNodeHolder *m_superNode = nullptr;
    mutable QSizeF m_measuredSize;
};

class FamilyChartBubbleLayoutGridLeafNode final : public FamilyChartBubbleLayoutGridBaseNode {
public:
    // Registers itself in the bubble.
    FamilyChartBubbleLayoutGridLeafNode(FamilyChartBubbleLayoutGridNodeHolder *superNode,
                                        FamilyChartLayoutBubble *bubble);
    ~FamilyChartBubbleLayoutGridLeafNode() override;

    FamilyChartLayoutBubble *bubble() const { return m_bubble; }
    QRectF alignRect() const { return m_alignRect; }
    // The bubble's size plus 10 in each direction.
    QSizeF requiredSize() const override;
    // The bubble centred in the rectangle.
    void alignNodeInRect(const QRectF &rect) override;

private:
    FamilyChartLayoutBubble *m_bubble = nullptr;
    QRectF m_alignRect;
};

class FamilyChartBubbleLayoutGridSplitNode final : public FamilyChartBubbleLayoutGridBaseNode {
public:
    // Not horizontal: first left, second right; horizontal: first above, second below. Becomes the
    // super node of both.
    FamilyChartBubbleLayoutGridSplitNode(FamilyChartBubbleLayoutGridNodeHolder *superNode,
                                         std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> firstNode,
                                         std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> secondNode,
                                         bool horizontal);

    FamilyChartBubbleLayoutGridBaseNode *firstNode() const { return m_firstNode.get(); }
    FamilyChartBubbleLayoutGridBaseNode *secondNode() const { return m_secondNode.get(); }
    bool horizontal() const { return m_horizontal; }
    QSizeF requiredSize() const override;
    // The children side by side (or one above the other), grown in proportion to fill the
    // rectangle, never below their required size.
    void alignNodeInRect(const QRectF &rect) override;
    std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode>
    exchangeNode(FamilyChartBubbleLayoutGridBaseNode *oldNode,
                 std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> newNode) override;

private:
    std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> m_firstNode;
    std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> m_secondNode;
    bool m_horizontal = false;
};

class FamilyChartBubbleLayoutGrid final : public FamilyChartBubbleLayoutGridNodeHolder {
public:
    FamilyChartBubbleLayoutGrid();
    ~FamilyChartBubbleLayoutGrid() override;

    // A leaf of the bubble starting a tree of its own, appended to the nodes.
    FamilyChartBubbleLayoutGridLeafNode *newTopLevelLeafNodeWithBubble(FamilyChartLayoutBubble *bubble);
    std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode>
    exchangeNode(FamilyChartBubbleLayoutGridBaseNode *oldNode,
                 std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> newNode) override;
    // Lays the trees out one below the other from (10, 10), 10 apart.
    void alignBubblesInGrid();

    const std::vector<std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode>> &nodes() const { return m_nodes; }

private:
    std::vector<std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode>> m_nodes;
};
