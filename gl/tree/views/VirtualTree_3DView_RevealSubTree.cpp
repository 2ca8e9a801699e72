// The restricted scopes: only the boxes within some generation steps of a person stay shown and
// are laid out around that person; the way back to the whole tree; and the marks of the families
// around the box under the pointer.

#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Node.h"
#include "gl/tree/views/VirtualTree_Person.h"

#include <QHash>

#include <limits>
#include <unordered_set>
#include <vector>

void VirtualTree_3DView::setShouldBeAlignedAndMadeVisibleForBox(VirtualTree_Person *box, int level,
                                                                QSet<VirtualTree_Person *> &boxesToShow) const
{
    // The most steps left with which each box was reached: a box first met along a longer way (a
    // sister through the parents, say) is followed again when a shorter way leaves it more. A stack
    // of our own, as chains of partners and in-laws keep their level and can be long.
    QHash<VirtualTree_Person *, int> levels;
    // Boxes the caller collected before are not followed again.
    for (VirtualTree_Person *shown : std::as_const(boxesToShow))
        levels.insert(shown, std::numeric_limits<int>::max());
    std::vector<std::pair<VirtualTree_Person *, int>> pending{{box, level}};
    while (!pending.empty()) {
        const auto [current, left] = pending.back();
        pending.pop_back();
        if (left < 0 || !current)
            continue;
        if (const auto found = levels.constFind(current); found != levels.constEnd() && *found >= left)
            continue;
        levels.insert(current, left);
        boxesToShow.insert(current);
        // Pushed in reverse, so that they are followed in this order.
        std::vector<std::pair<VirtualTree_Person *, int>> next;
        for (const VirtualTree_Node *node : current->nodesAsParent()) {
            next.emplace_back(node->manBox(), left);
            next.emplace_back(node->womanBox(), left);
            for (VirtualTree_Person *child : node->childBoxes())
                next.emplace_back(child, left - 1);
        }
        if (left - 1 > 0) {
            for (const VirtualTree_Node *node : current->nodesAsChild()) {
                next.emplace_back(node->manBox(), left - 1);
                next.emplace_back(node->womanBox(), left - 1);
                for (VirtualTree_Person *sibling : node->childBoxes())
                    next.emplace_back(sibling, left);
            }
        }
        pending.insert(pending.end(), next.rbegin(), next.rend());
    }
}

void VirtualTree_3DView::revealSubTreeForBox(VirtualTree_Person *box, int levels)
{
    stopThreadedAlign();
    // The layout steps below run to their end.
    setForceAlignmentThreadToStop(false);
    resetTargetPositions();
    QSet<VirtualTree_Person *> boxesToShow;
    setShouldBeAlignedAndMadeVisibleForBox(box, levels, boxesToShow);
    {
        std::lock_guard lock(handleLock());
        for (const auto &object : m_meshObjects) {
            auto *candidate = dynamic_cast<VirtualTree_Person *>(object.get());
            if (!candidate)
                continue;
            if (!boxesToShow.contains(candidate)) {
                candidate->setVisible(false);
                candidate->setShouldBeAlignedAndMadeVisible(false);
            } else if (!candidate->shouldBeAlignedAndMadeVisible()) {
                // It fades in while it moves out of the centre.
                candidate->setShouldBeAlignedAndMadeVisible(true);
                GLEngineColor color = *candidate->colorForMeshsWithUnassignedColors();
                color.a = 0.0f;
                candidate->setColorForMeshsWithUnassignedColors(color);
                candidate->setPosition({0.0f, 0.0f, 0.0f});
                candidate->invalidateTranslatedBoundingBox();
            }
        }
    }
    alignForBox(box);
    resetTiming();
}

void VirtualTree_3DView::revealAllTrees()
{
    stopThreadedAlign();
    resetTargetPositions();
    {
        std::lock_guard lock(handleLock());
        for (const auto &object : m_meshObjects) {
            auto *box = dynamic_cast<VirtualTree_Person *>(object.get());
            if (!box)
                continue;
            if (!box->shouldBeAlignedAndMadeVisible()) {
                GLEngineColor color = *box->colorForMeshsWithUnassignedColors();
                color.a = 0.0f;
                box->setColorForMeshsWithUnassignedColors(color);
            }
            box->setShouldBeAlignedAndMadeVisible(true);
        }
    }
    startThreadedAlign();
    resetTiming();
}

void VirtualTree_3DView::subHighlightboxesForBox(VirtualTree_Person *box, int generations)
{
    for (const auto &object : m_meshObjects)
        if (auto *candidate = dynamic_cast<VirtualTree_Person *>(object.get()))
            candidate->setSubHighlighted(false);
    if (!box)
        return;
    if (!box->nodesAsParent().empty())
        recursiveSubHighlightBoxesInNodeAndSubnodes(box->nodesAsParent().front(), nullptr, generations);
    if (!box->nodesAsChild().empty())
        recursiveSubHighlightBoxesInNodeAndSubnodes(box->nodesAsChild().front(), nullptr, generations);
}

void VirtualTree_3DView::recursiveSubHighlightBoxesInNodeAndSubnodes(VirtualTree_Node *node,
                                                                     VirtualTree_Node *ignoreNode,
                                                                     int levelsLeft)
{
    // The neighbour nodes once each, in the order met.
    std::vector<VirtualTree_Node *> neighbours;
    std::unordered_set<const VirtualTree_Node *> met;
    const auto mark = [&](VirtualTree_Person *box) {
        if (!box)
            return;
        box->setSubHighlighted(true);
        for (const auto *nodes : {&box->nodesAsChild(), &box->nodesAsParent()})
            for (VirtualTree_Node *neighbour : *nodes)
                if (met.insert(neighbour).second)
                    neighbours.push_back(neighbour);
    };
    mark(node->manBox());
    mark(node->womanBox());
    for (VirtualTree_Person *child : node->childBoxes())
        mark(child);
    if (levelsLeft <= 0)
        return;
    for (VirtualTree_Node *neighbour : neighbours)
        if (neighbour != ignoreNode)
            recursiveSubHighlightBoxesInNodeAndSubnodes(neighbour, node, levelsLeft - 1);
}
