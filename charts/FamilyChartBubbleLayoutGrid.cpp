/*
 * Packs bubbles into rectangles by means of binary trees. A tree starts as a single leaf and grows
 * when a node is split: a split node takes over its slot in the holder and owns both the old node
 * and the new leaf. Laying out takes two passes per tree, first the required sizes from the leaves
 * up, then the rectangles from the top down. The second pass reads the sizes the first one stored,
 * so it must not run on a tree that changed after measuring.
 */
#include "charts/FamilyChartBubbleLayoutGrid.h"

#include <algorithm>
#include <cmath>

namespace FamilyChartBubbleSides {

// Turning twice gives the side one started from, and a turn always switches between splitting side
// by side and splitting one above the other. The default branch takes Bottom and also any number
// outside the enum.
int turnedSide(int side)
{
    switch (side) {
    case Left:
        return Top;
    case Right:
        return Bottom;
    case Top:
        return Left;
    default:
        return Right;
    }
}

int findBestEdgeForBox(const QRectF &box, const QRectF &bubble)
{
    const QPointF d = (box.topLeft() + QPointF(box.width() / 2, box.height() / 2)) -
                      (bubble.topLeft() + QPointF(bubble.width() / 2, bubble.height() / 2));
    // An offset of (100, 20) gives 25 > 20 and so Right; (100, 30) gives 25 < 30 and so Bottom.
    // Equal centres end up at Bottom.
    if (0.25 * std::fabs(d.x()) > std::fabs(d.y()))
        return d.x() >= 0 ? Right : Left;
    return d.y() < 0 ? Top : Bottom;
}

} // namespace FamilyChartBubbleSides

// ---- base node

FamilyChartBubbleLayoutGridBaseNode::FamilyChartBubbleLayoutGridBaseNode(
    FamilyChartBubbleLayoutGridNodeHolder *superNode)
    : m_superNode(superNode)
{
}

FamilyChartBubbleLayoutGridBaseNode::~FamilyChartBubbleLayoutGridBaseNode() = default;

// The version a leaf inherits: it holds no nodes, so nothing can match and the replacement is
// destroyed with the parameter.
std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode>
FamilyChartBubbleLayoutGridBaseNode::exchangeNode(FamilyChartBubbleLayoutGridBaseNode *,
                                                  std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode>)
{
    return nullptr;
}

// Works in two exchanges because the holder owns this node: an empty split node goes into the slot
// first to get that ownership out, then the filled split node replaces it. Existing pointers to
// this node stay valid, as the node itself is only moved between owners.
FamilyChartBubbleLayoutGridLeafNode *
FamilyChartBubbleLayoutGridBaseNode::splitNodeAtSide(int side, FamilyChartLayoutBubble *bubble)
{
    FamilyChartBubbleLayoutGridNodeHolder *holder = m_superNode;
    if (!holder)
        return nullptr;
    // The split node takes this node's place first, then this node and the new leaf move into it.
    auto placeholder =
        std::make_unique<FamilyChartBubbleLayoutGridSplitNode>(holder, nullptr, nullptr, false);
    FamilyChartBubbleLayoutGridSplitNode *split = placeholder.get();
    std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> self =
        holder->exchangeNode(this, std::move(placeholder));
    // Null means that the holder does not hold this node. The placeholder is already destroyed by
    // then, so split must not be used.
    if (!self)
        return nullptr;
    auto leaf = std::make_unique<FamilyChartBubbleLayoutGridLeafNode>(split, bubble);
    FamilyChartBubbleLayoutGridLeafNode *made = leaf.get();
    const bool leafFirst = side == FamilyChartBubbleSides::Left || side == FamilyChartBubbleSides::Top;
    const bool horizontal = side == FamilyChartBubbleSides::Top || side == FamilyChartBubbleSides::Bottom;
    // Exactly one of the two pointers is moved in each argument, whichever way leafFirst falls.
    // The constructor also points both children at the new split node, which matters for the leaf:
    // until now its super node is the placeholder.
    auto filled = std::make_unique<FamilyChartBubbleLayoutGridSplitNode>(
        holder, leafFirst ? std::move(leaf) : std::move(self), leafFirst ? std::move(self) : std::move(leaf),
        horizontal);
    // The returned placeholder is dropped here, and split dangles from this line on.
    holder->exchangeNode(split, std::move(filled));
    return made;
}

// ---- leaf

FamilyChartBubbleLayoutGridLeafNode::FamilyChartBubbleLayoutGridLeafNode(
    FamilyChartBubbleLayoutGridNodeHolder *superNode, FamilyChartLayoutBubble *bubble)
    : FamilyChartBubbleLayoutGridBaseNode(superNode), m_bubble(bubble)
{
    // A bubble that already had a leaf is simply pointed at the new one; the old leaf is not told.
    if (m_bubble)
        m_bubble->setLayoutGridLeafNode(this);
}

FamilyChartBubbleLayoutGridLeafNode::~FamilyChartBubbleLayoutGridLeafNode()
{
    // Clears the link only if it still points here, so that a leaf made later for the same bubble
    // stays registered. The bubble must still be alive at this moment.
    if (m_bubble && m_bubble->layoutGridLeafNode() == this)
        m_bubble->setLayoutGridLeafNode(nullptr);
}

QSizeF FamilyChartBubbleLayoutGridLeafNode::requiredSize() const
{
    const QSizeF size = m_bubble ? m_bubble->layoutSize() : QSizeF();
    // The extra 10 leaves 5 units on each side of the centred bubble, so two leaves that touch
    // keep their bubbles at least 10 apart. A bubble of 100 x 50 asks for 110 x 60.
    return remember(size + QSizeF(10, 10));
}

void FamilyChartBubbleLayoutGridLeafNode::alignNodeInRect(const QRectF &rect)
{
    m_alignRect = rect;
    if (!m_bubble)
        return;
    const QSizeF size = m_bubble->layoutSize();
    // In a rectangle of 110 x 60 at (10, 10), a bubble of 100 x 50 gets its corner at (15, 15).
    m_bubble->setLayoutOrigin(QPointF(rect.x() + (rect.width() - size.width()) / 2,
                                      rect.y() + (rect.height() - size.height()) / 2));
}

// ---- split

FamilyChartBubbleLayoutGridSplitNode::FamilyChartBubbleLayoutGridSplitNode(
    FamilyChartBubbleLayoutGridNodeHolder *superNode,
    std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> firstNode,
    std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> secondNode, bool horizontal)
    : FamilyChartBubbleLayoutGridBaseNode(superNode), m_firstNode(std::move(firstNode)),
      m_secondNode(std::move(secondNode)), m_horizontal(horizontal)
{
    if (m_firstNode)
        m_firstNode->setSuperNode(this);
    if (m_secondNode)
        m_secondNode->setSuperNode(this);
}

// Sizes add up along the split and the larger one counts across it: 110 x 60 and 210 x 40 need 320
// x 60 side by side, or 210 x 100 one above the other. The recursion makes every node below store
// its own size for the layout pass.
QSizeF FamilyChartBubbleLayoutGridSplitNode::requiredSize() const
{
    const QSizeF a = m_firstNode ? m_firstNode->requiredSize() : QSizeF(0, 0);
    const QSizeF b = m_secondNode ? m_secondNode->requiredSize() : QSizeF(0, 0);
    if (m_horizontal)
        return remember({std::max(a.width(), b.width()), a.height() + b.height()});
    return remember({a.width() + b.width(), std::max(a.height(), b.height())});
}

void FamilyChartBubbleLayoutGridSplitNode::alignNodeInRect(const QRectF &rect)
{
    // Measured by the requiredSize() of this node that came before.
    const QSizeF a = m_firstNode ? m_firstNode->measuredSize() : QSizeF(0, 0);
    const QSizeF b = m_secondNode ? m_secondNode->measuredSize() : QSizeF(0, 0);
    if (!m_horizontal) {
        double w1 = a.width(), w2 = b.width();
        // Only spare room is shared out: required widths of 110 and 210 in a rectangle 640 wide
        // are doubled to 220 and 420. The second test avoids a division by zero when neither child
        // needs any width.
        if (w1 + w2 < rect.width() && w1 + w2 > 0) {
            const double grow = rect.width() / (w1 + w2);
            w1 *= grow;
            w2 *= grow;
        }
        if (m_firstNode)
            m_firstNode->alignNodeInRect(QRectF(rect.x(), rect.y(), w1, rect.height()));
        if (m_secondNode)
            m_secondNode->alignNodeInRect(QRectF(rect.x() + w1, rect.y(), w2, rect.height()));
        return;
    }
    double h1 = a.height(), h2 = b.height();
    if (h1 + h2 < rect.height() && h1 + h2 > 0) {
        const double grow = rect.height() / (h1 + h2);
        h1 *= grow;
        h2 *= grow;
    }
    if (m_firstNode)
        m_firstNode->alignNodeInRect(QRectF(rect.x(), rect.y(), rect.width(), h1));
    if (m_secondNode)
        m_secondNode->alignNodeInRect(QRectF(rect.x(), rect.y() + h1, rect.width(), h2));
}

std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> FamilyChartBubbleLayoutGridSplitNode::exchangeNode(
    FamilyChartBubbleLayoutGridBaseNode *oldNode,
    std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> newNode)
{
    for (std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> *slot : {&m_firstNode, &m_secondNode}) {
        // The test for null keeps a null oldNode from matching an empty slot, where old would then
        // be null and could not be dereferenced.
        if (slot->get() == oldNode && oldNode) {
            std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> old = std::move(*slot);
            *slot = std::move(newNode);
            if (*slot)
                (*slot)->setSuperNode(this);
            old->setSuperNode(nullptr);
            return old;
        }
    }
    return nullptr;
}

// ---- grid

FamilyChartBubbleLayoutGrid::FamilyChartBubbleLayoutGrid() = default;

FamilyChartBubbleLayoutGrid::~FamilyChartBubbleLayoutGrid() = default;

FamilyChartBubbleLayoutGridLeafNode *
FamilyChartBubbleLayoutGrid::newTopLevelLeafNodeWithBubble(FamilyChartLayoutBubble *bubble)
{
    auto leaf = std::make_unique<FamilyChartBubbleLayoutGridLeafNode>(this, bubble);
    FamilyChartBubbleLayoutGridLeafNode *made = leaf.get();
    // Growing the vector moves the owning pointers, not the nodes, so the returned leaf pointer
    // stays valid.
    m_nodes.push_back(std::move(leaf));
    return made;
}

// The replacement takes over the same index, so splitting a top-level node does not change the
// order in which the trees are stacked.
std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode>
FamilyChartBubbleLayoutGrid::exchangeNode(FamilyChartBubbleLayoutGridBaseNode *oldNode,
                                          std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> newNode)
{
    const auto found = std::find_if(m_nodes.begin(), m_nodes.end(),
                                    [oldNode](const auto &node) { return node.get() == oldNode; });
    if (!oldNode || found == m_nodes.end())
        return nullptr;
    std::unique_ptr<FamilyChartBubbleLayoutGridBaseNode> old = std::move(*found);
    *found = std::move(newNode);
    if (*found)
        (*found)->setSuperNode(this);
    old->setSuperNode(nullptr);
    return old;
}

void FamilyChartBubbleLayoutGrid::alignBubblesInGrid()
{
    double y = 10;
    for (const auto &node : m_nodes) {
        // Has to come before alignNodeInRect(), since the split nodes read the sizes this call
        // stores. A first tree 60 high starts at y 10 and the next one at 80.
        const QSizeF s = node->requiredSize();
        node->alignNodeInRect(QRectF(10, y, s.width(), s.height()));
        y += s.height() + 10;
    }
}
