/*
 * Gives the neutral behaviour of a grid node without content: it takes up whatever rect it is
 * handed, finds nothing, paints nothing and sets no size limits. Subclasses override the calls
 * they can answer, so a tree walk can call any node without checking its kind first.
 */
#include "app/panes/FunctionPaneLayoutGridBaseNode.h"

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/FunctionPaneLayoutGridSplitNode.h"
#include "platform/foundation/PropertyList.h"

#include <limits>

FunctionPaneLayoutGridBaseNode::FunctionPaneLayoutGridBaseNode(
    FunctionPaneLayoutGridNodeSplittingProtocol *host, FunctionPaneContainerView *containerView)
    : m_host(host), m_containerView(containerView)
{
}

FunctionPaneLayoutGridBaseNode::~FunctionPaneLayoutGridBaseNode() = default;

FunctionPaneLayoutGridSplitNode *FunctionPaneLayoutGridBaseNode::hostSplitNode() const
{
    // The host may also be the container view, so the cast decides at run time; a null host gives
    // nullptr too.
    return dynamic_cast<FunctionPaneLayoutGridSplitNode *>(m_host);
}

QRectF FunctionPaneLayoutGridBaseNode::updateFrameWithRect(const QRectF &rect)
{
    m_rect = rect;
    // The rect is not clamped to minimumSize or maximumSize.
    return rect;
}

void FunctionPaneLayoutGridBaseNode::updateFrontmostController() {}

FunctionPaneLayoutGridLeafNode *FunctionPaneLayoutGridBaseNode::findLargestLeafNode()
{
    return nullptr;
}

FunctionPaneLayoutGridLeafNode *FunctionPaneLayoutGridBaseNode::findLeafNodeWithSubViewController(
    const BaseFunctionPaneContainerSubViewController *)
{
    return nullptr;
}

FunctionPaneLayoutGridLeafNode *FunctionPaneLayoutGridBaseNode::findLeafNodeWithSubViewControllerNamed(
    const QString &, BaseFunctionPaneContainerSubViewController **)
{
    // The out parameter stays untouched here, so callers should initialise it.
    return nullptr;
}

FunctionPaneLayoutGridLeafNode *FunctionPaneLayoutGridBaseNode::findNodeAtPoint(const QPointF &)
{
    return nullptr;
}

FunctionPaneLayoutGridSplitNode *
FunctionPaneLayoutGridBaseNode::findSplitNodeClickedAtSplitterAtPoint(const QPointF &)
{
    return nullptr;
}

QSizeF FunctionPaneLayoutGridBaseNode::minimumSize() const
{
    return {0, 0};
}

QSizeF FunctionPaneLayoutGridBaseNode::maximumSize() const
{
    return unlimitedSize();
}

void FunctionPaneLayoutGridBaseNode::drawRect(QPainter &, const QRectF &) {}

QSizeF FunctionPaneLayoutGridBaseNode::unlimitedSize()
{
    // Held as double, two such limits still add up to a finite value, about 6.8e38.
    constexpr double largest = std::numeric_limits<float>::max();
    return {largest, largest};
}

QSizeF FunctionPaneLayoutGridBaseNode::frameSizePreference(
    const BaseFunctionPaneContainerSubViewController *controller, const QString &key)
{
    // A stored zero size and unreadable text give the same answer. The controller must not be
    // null.
    return PropertyList::sizeFromString(controller->valueForKey(key).toString()).value_or(QSizeF(0, 0));
}
