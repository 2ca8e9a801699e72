/*
 * Divides a rect between two sub nodes and passes searches, size limits, layout and drawing down
 * to them, which makes the grid a binary tree. Both slots are filled through adopt(), which sets
 * the host and lays out again; the sub nodes are placed once both are present. The divider
 * fraction is the central state: dragging changes it, layout corrects and stores it, and the grip
 * and the path text read it. Replacing a node goes through its host's exchangeLayoutGridNode(),
 * which may release the last reference, so a node that asks for its own replacement holds a
 * shared_ptr to itself.
 */
#include "app/panes/FunctionPaneLayoutGridSplitNode.h"

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneLayoutGridLeafNode.h"
#include "platform/images/Images.h"

#include <QPainter>
#include <QtDebug>

#include <cmath>

FunctionPaneLayoutGridSplitNode::FunctionPaneLayoutGridSplitNode(
    FunctionPaneLayoutGridNodeSplittingProtocol *host, FunctionPaneContainerView *containerView,
    bool isVertical)
    : FunctionPaneLayoutGridBaseNode(host, containerView), m_vertical(isVertical)
{
}

FunctionPaneLayoutGridSplitNode::~FunctionPaneLayoutGridSplitNode() = default;

void FunctionPaneLayoutGridSplitNode::adopt(std::shared_ptr<FunctionPaneLayoutGridBaseNode> &slot,
                                            std::shared_ptr<FunctionPaneLayoutGridBaseNode> node)
{
    // The assignment gives up the slot's reference to the previous node, which dies here unless
    // someone else holds it. A null node simply empties the slot.
    slot = std::move(node);
    if (slot)
        slot->setHostNode(this);
    updateFrameWithRect(rect());
}

void FunctionPaneLayoutGridSplitNode::setFirstSubNode(std::shared_ptr<FunctionPaneLayoutGridBaseNode> node)
{
    adopt(m_first, std::move(node));
}

void FunctionPaneLayoutGridSplitNode::setSecondSubNode(std::shared_ptr<FunctionPaneLayoutGridBaseNode> node)
{
    adopt(m_second, std::move(node));
}

FunctionPaneLayoutGridLeafNode *FunctionPaneLayoutGridSplitNode::findLargestLeafNode()
{
    FunctionPaneLayoutGridLeafNode *first = m_first ? m_first->findLargestLeafNode() : nullptr;
    FunctionPaneLayoutGridLeafNode *second = m_second ? m_second->findLargestLeafNode() : nullptr;
    // With one side missing the other side's answer stands, and with both missing the result is
    // null.
    if (!first || !second)
        return first ? first : second;
    const auto area = [](const FunctionPaneLayoutGridLeafNode *leaf) {
        return leaf->rect().width() * leaf->rect().height();
    };
    // Equal areas go to the first: 200 by 100 and 100 by 200 are both 20000.
    return area(first) >= area(second) ? first : second;
}

FunctionPaneLayoutGridLeafNode *FunctionPaneLayoutGridSplitNode::findLeafNodeWithSubViewController(
    const BaseFunctionPaneContainerSubViewController *controller)
{
    FunctionPaneLayoutGridLeafNode *found =
        m_first ? m_first->findLeafNodeWithSubViewController(controller) : nullptr;
    return found ? found : (m_second ? m_second->findLeafNodeWithSubViewController(controller) : nullptr);
}

FunctionPaneLayoutGridLeafNode *FunctionPaneLayoutGridSplitNode::findLeafNodeWithSubViewControllerNamed(
    const QString &className, BaseFunctionPaneContainerSubViewController **found)
{
    FunctionPaneLayoutGridLeafNode *leaf =
        m_first ? m_first->findLeafNodeWithSubViewControllerNamed(className, found) : nullptr;
    return leaf ? leaf
                : (m_second ? m_second->findLeafNodeWithSubViewControllerNamed(className, found) : nullptr);
}

FunctionPaneLayoutGridLeafNode *FunctionPaneLayoutGridSplitNode::findNodeAtPoint(const QPointF &point)
{
    FunctionPaneLayoutGridLeafNode *found = m_first ? m_first->findNodeAtPoint(point) : nullptr;
    return found ? found : (m_second ? m_second->findNodeAtPoint(point) : nullptr);
}

FunctionPaneLayoutGridSplitNode *
FunctionPaneLayoutGridSplitNode::findSplitNodeClickedAtSplitterAtPoint(const QPointF &point)
{
    // The split's own grip is tested before those below it, so where grips overlap the outer split
    // wins.
    const QRectF grip = splitterRect();
    if (point.x() >= grip.left() && point.x() < grip.right() && point.y() >= grip.top() &&
        point.y() < grip.bottom())
        return this;
    FunctionPaneLayoutGridSplitNode *found =
        m_first ? m_first->findSplitNodeClickedAtSplitterAtPoint(point) : nullptr;
    return found ? found : (m_second ? m_second->findSplitNodeClickedAtSplitterAtPoint(point) : nullptr);
}

void FunctionPaneLayoutGridSplitNode::updateFrontmostController()
{
    if (m_first)
        m_first->updateFrontmostController();
    if (m_second)
        m_second->updateFrontmostController();
}

void FunctionPaneLayoutGridSplitNode::collapseByDroppingNode(FunctionPaneLayoutGridBaseNode *node)
{
    std::shared_ptr<FunctionPaneLayoutGridBaseNode> other;
    // The null test keeps a null node from matching an empty slot.
    if (node && node == m_first.get())
        other = m_second;
    else if (node && node == m_second.get())
        other = m_first;
    else {
        qWarning("Collapse Drop Node not found!");
        return;
    }
    const std::shared_ptr<FunctionPaneLayoutGridBaseNode> self = shared_from_this(); // alive until we return
    // The host takes over the surviving node and drops this split, which is destroyed on return if
    // nobody else holds it. The dropped node goes with it, so a caller who still needs that node
    // must own a reference. Without a host nothing changes.
    if (hostNode())
        hostNode()->exchangeLayoutGridNode(this, std::move(other));
}

bool FunctionPaneLayoutGridSplitNode::exchangeLayoutGridNode(
    FunctionPaneLayoutGridBaseNode *old, std::shared_ptr<FunctionPaneLayoutGridBaseNode> replacement)
{
    // A null old node is refused, as it would otherwise match an empty slot. When neither slot
    // matches, false is returned and the tree is unchanged.
    if (old && old == m_first.get()) {
        setFirstSubNode(std::move(replacement));
        return true;
    }
    if (old && old == m_second.get()) {
        setSecondSubNode(std::move(replacement));
        return true;
    }
    return false;
}

void FunctionPaneLayoutGridSplitNode::dragSplitterWithDeltaX(double dx, double dy)
{
    const double length = m_vertical ? rect().width() : rect().height();
    const double delta = m_vertical ? dx : dy;
    // A split of no length has no fraction to move: dividing by it would store infinity.
    if (length <= 0 || delta == 0 || !std::isfinite(delta))
        return;
    // A drag of 20 in a split 400 wide moves 0.5 to 0.55. The sum may leave the range 0 to 1 here;
    // the layout that follows brings it back within the sub nodes' limits.
    m_divider = static_cast<float>(m_divider + delta / length);
    updateFrameWithRect(rect());
    if (containerView())
        containerView()->update(rect().toAlignedRect());
}

QString FunctionPaneLayoutGridSplitNode::layoutGridPathForNode(
    const FunctionPaneLayoutGridBaseNode *node,
    const BaseFunctionPaneContainerSubViewController *controller) const
{
    // The path is built from the root down, one part per split. A leaf on the second side of a
    // horizontal split at 0.25, itself first in a vertical root at 0.5, gets "L;0.5;V/R;0.25;H".
    QString path;
    if (const FunctionPaneLayoutGridSplitNode *host = hostSplitNode())
        path = host->layoutGridPathForNode(this, controller);
    if (!path.isEmpty())
        path += u'/';
    // Whatever is not the first sub node is written as R, so the caller must pass one of the two.
    path += node == m_first.get() ? QStringLiteral("L;") : QStringLiteral("R;");
    path += QString::number(m_divider, 'g', 7);
    path += m_vertical ? QStringLiteral(";V") : QStringLiteral(";H");
    // The mark is added just for the frontmost controller of a stack of two or more. The cast is
    // needed because asLeaf() is not const; the node is not modified.
    if (auto *leaf = const_cast<FunctionPaneLayoutGridBaseNode *>(node)->asLeaf();
        leaf && leaf->subViewControllers().size() >= 2 && leaf->frontmostController() == controller)
        path += QStringLiteral(";F");
    return path;
}

// Serves minimum and maximum alike. Side by side, 200 by 100 and 150 by 300 combine to 350 by 300.
QSizeF FunctionPaneLayoutGridSplitNode::combined(const QSizeF &a, const QSizeF &b) const
{
    // The sum along the split's axis, the larger across it.
    return m_vertical ? QSizeF(a.width() + b.width(), std::max(a.height(), b.height()))
                      : QSizeF(std::max(a.width(), b.width()), a.height() + b.height());
}

QSizeF FunctionPaneLayoutGridSplitNode::maximumSize() const
{
    if (!m_first || !m_second)
        return FunctionPaneLayoutGridBaseNode::maximumSize();
    return combined(m_first->maximumSize(), m_second->maximumSize());
}

QSizeF FunctionPaneLayoutGridSplitNode::minimumSize() const
{
    if (!m_first || !m_second)
        return FunctionPaneLayoutGridBaseNode::minimumSize();
    return combined(m_first->minimumSize(), m_second->minimumSize());
}

QRectF FunctionPaneLayoutGridSplitNode::splitterRect() const
{
    const QRectF r = rect();
    // The grip is centred on the divider and on the cross axis. For a 400 by 300 rect at the
    // origin with the divider at 0.5 it starts at (197, 134) and measures 6 by 32.
    if (m_vertical)
        return {std::round(r.x() + r.width() * m_divider - 3), std::round(r.y() + r.height() / 2 - 16), 6,
                32};
    return {std::round(r.x() + r.width() / 2 - 16), std::round(r.y() + r.height() * m_divider - 3), 32, 6};
}

void FunctionPaneLayoutGridSplitNode::drawRect(QPainter &painter, const QRectF &dirty)
{
    // The sub nodes are painted first because the grip reaches 3 units into each of them and would
    // be covered otherwise.
    if (m_first)
        m_first->drawRect(painter, dirty);
    if (m_second)
        m_second->drawRect(painter, dirty);
    if (m_fixed)
        return;
    const QRectF grip = splitterRect();
    const QImage image = Images::imageNamed(m_vertical ? QStringLiteral("SplitterVertical.png")
                                                       : QStringLiteral("SplitterHorizontal.png"),
                                            grip.size().toSize());
    if (!image.isNull())
        painter.drawImage(grip, image);
}

QRectF FunctionPaneLayoutGridSplitNode::updateFrameWithRect(const QRectF &rect)
{
    FunctionPaneLayoutGridBaseNode::updateFrameWithRect(rect);
    // An incomplete split keeps the rect for later but places nothing, as the limits of both sides
    // are needed.
    if (!m_first || !m_second)
        return rect;
    const QSizeF min1 = m_first->minimumSize();
    const QSizeF min2 = m_second->minimumSize();
    const QSizeF max1 = m_first->maximumSize();
    const QSizeF max2 = m_second->maximumSize();
    const auto along = [this](const QSizeF &size) { return m_vertical ? size.width() : size.height(); };
    const auto across = [this](const QSizeF &size) { return m_vertical ? size.height() : size.width(); };
    const double length = along(rect.size());
    const double crossLength = across(rect.size());
    double f = m_divider;

    // Space beyond both maxima together stays unused. Because of this cap the two sides cannot
    // both exceed their maximum, so correcting one is enough.
    const double available = std::min(length, along(max1) + along(max2));
    // With length 400, fraction 0.5 and a first maximum of 100, the first side would get 200, so
    // the fraction drops to 0.25.
    if (available * f > along(max1))
        f = along(max1) / available;
    else if (available * (1 - f) > along(max2))
        f = 1 - along(max2) / available;
    // Minima outrank the given length. For length 100 with minima 80 and 60, 140 is used; at 0.5
    // the first side would get 70, so the fraction becomes 80 / 140 and the second side keeps its
    // 60.
    const double used = std::max(available, along(min1) + along(min2));
    // With no length and no minima there is nothing to share, and the divisions below would be by
    // zero.
    if (used > 0) {
        if (used * f < along(min1))
            f = along(min1) / used;
        else if (used * (1 - f) < along(min2))
            f = 1 - along(min2) / used;
    }
    const double crossUsed = std::max({crossLength, across(min1), across(min2)});
    if (along(min1) == along(max1) || along(min2) == along(max2))
        m_fixed = true;
    // The corrected fraction replaces the old one, so the next drag starts from the visible
    // position. It also means that enlarging the split again does not bring back the earlier
    // fraction.
    m_divider = static_cast<float>(f);

    QRectF answer;
    if (m_vertical) {
        m_first->updateFrameWithRect(QRectF(rect.x(), rect.y(), f * used, crossUsed));
        m_second->updateFrameWithRect(QRectF(rect.x() + f * used, rect.y(), (1 - f) * used, crossUsed));
        answer = QRectF(rect.x(), rect.y(), used, crossUsed);
    } else {
        m_first->updateFrameWithRect(QRectF(rect.x(), rect.y(), crossUsed, f * used));
        m_second->updateFrameWithRect(QRectF(rect.x(), rect.y() + f * used, crossUsed, (1 - f) * used));
        answer = QRectF(rect.x(), rect.y(), crossUsed, used);
    }
    // The base class now gets the area really used, 140 instead of 100 in the example above, so
    // the grip and later drags are measured against what is on screen.
    FunctionPaneLayoutGridBaseNode::updateFrameWithRect(answer);
    return answer;
}
