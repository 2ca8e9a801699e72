#pragma once
// The 3D tree's layout, without widgets: it places the trees of an object graph side by side
// along +X, each in three phases. The parent phase sets partners apart along X by the contours of
// their ancestries and hangs children one generation below (Y); the multiple-marriage phase lines
// up a person's several partners one beyond another; the children phase sets siblings one behind
// another along Z by depth maps of their relatives, builds the tubes and shows the boxes.
//
// A run never places from scratch: it moves boxes, each with every box below it, from where the
// object graph created them (all at the origin). It reads targets and the graph without locks and
// makes every change inside Scene::changeScene, which holds the view's locks for that one step.
// A stop request is seen at every traversal step, node alignment, distance and measurement, which
// then return at once (a node alignment already begun moves from empty measurements).
//
// Scene provides stopRequested(), parentsDistance(), childsDistance(),
// alignmentMode(), changeScene(callable), willAlignTree(index). A Box has targetPosition(),
// moveObjectsAndSubBoxesBy(), subBoxes(), nodesAsParent(), nodesAsChild(),
// shouldBeAlignedAndMadeVisible() and setVisible(); a Node has manBox(), womanBox(), superBox(),
// childBoxes(), getOtherParentForPerson() and buildConnectionsForBoxes(). The traversals recurse
// along the families; the contours stop at 64 generations and the maps at their edges.

#include "gl/engine/GLEngineTypes.h"
#include "gl/tree/VirtualTree_DepthMaps.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <unordered_set>
#include <vector>

template <typename Scene, typename Box, typename Node> class VirtualTree_Layout final {
public:
    // The nodes, and in the multiple-marriage phase the boxes, a phase has handled.
    using TraversedItems = std::unordered_set<const void *>;
    using TraversedBoxes = std::unordered_set<const Box *>;

    explicit VirtualTree_Layout(Scene &scene) : m_scene(scene) {}

    // The trees in this order, each `parentsDistance` right of the one before; the first stays.
    void alignTrees(const std::vector<Box *> &startBoxes)
    {
        float previousRight = 0.0f;
        for (std::size_t i = 0; i < startBoxes.size(); ++i) {
            m_scene.willAlignTree(i);
            if (stop())
                break;
            Box *box = startBoxes[i];
            // The tree unfolds near where it will end up.
            if (i > 0)
                move(box, {previousRight, 0.0f, 0.0f});
            alignForBox(box);
            const GLEngineCube extent = measureSizeOfBoxAndAllSubBoxes(box);
            float right = extent.end.x;
            if (stop())
                break;
            if (i > 0) {
                const float dx = previousRight - extent.start.x + m_scene.parentsDistance();
                move(box, {dx, 0.0f, 0.0f});
                right += dx;
            }
            previousRight = right;
            if (stop())
                break;
        }
    }

    // The three phases of one tree.
    void alignForBox(Box *box)
    {
        alignParentsForBox(box);
        alignMarriagesForBox(box);
        alignChildrenForBox(box);
    }

    void alignParentsForBox(Box *box)
    {
        runPhase(box, "PARENT", &VirtualTree_Layout::traverseSubNodesForParentAlign);
    }

    void alignMarriagesForBox(Box *box)
    {
        runPhase(box, "MULTIPLE MARRIAGES", &VirtualTree_Layout::traverseSubNodesForMultipleMarriagesAlign);
    }

    // Shows the box first.
    void alignChildrenForBox(Box *box)
    {
        runPhase(box, "CHILDREN", &VirtualTree_Layout::traverseSubNodesForChildrenAlign);
    }

    // The box around the unit cubes at the targets of the box and of every box below it.
    static GLEngineCube measureSizeOfBoxAndAllSubBoxes(const Box *box)
    {
        const GLEngineVertex *t = box->targetPosition();
        GLEngineCube cube{{t->x - 0.5f, t->y - 0.5f, t->z - 0.5f}, {t->x + 0.5f, t->y + 0.5f, t->z + 0.5f}};
        std::vector<const Box *> pending(box->subBoxes().begin(), box->subBoxes().end());
        while (!pending.empty()) {
            const Box *sub = pending.back();
            pending.pop_back();
            const GLEngineVertex *s = sub->targetPosition();
            cube.start.x = std::min(cube.start.x, s->x - 0.5f);
            cube.start.y = std::min(cube.start.y, s->y - 0.5f);
            cube.start.z = std::min(cube.start.z, s->z - 0.5f);
            cube.end.x = std::max(cube.end.x, s->x + 0.5f);
            cube.end.y = std::max(cube.end.y, s->y + 0.5f);
            cube.end.z = std::max(cube.end.z, s->z + 0.5f);
            pending.insert(pending.end(), sub->subBoxes().begin(), sub->subBoxes().end());
        }
        return cube;
    }

    // Parent phase: post-order, the parents' other families and ancestors before the node, the
    // children's families after it.
    void traverseSubNodesForParentAlign(Node *node, TraversedItems &traversed)
    {
        if (stop() || !traversed.insert(node).second)
            return;
        const Traversal self = &VirtualTree_Layout::traverseSubNodesForParentAlign;
        traverseParentsFamilies(node, traversed, self);
        traverseParentsAncestry(node, traversed, self);
        alignParentsInNode(node);
        traverseChildrensFamilies(node, traversed, self);
    }

    void alignParentsInNode(Node *node)
    {
        if (stop())
            return;
        Box *man = node->manBox();
        Box *woman = node->womanBox();
        const Box *super = node->superBox();
        const float c = m_scene.childsDistance();
        const int mode = m_scene.alignmentMode();
        const float d = xDistanceBetweenParents(man, woman);
        if (super && (super == man || super == woman)) {
            // The expanded parent stays, the other goes to its side, the children one generation
            // down halfway between.
            const GLEngineVertex step{super == man ? d * 0.5f : d * -0.5f,
                                      mode == 0   ? -c
                                      : mode == 1 ? c
                                                  : 0.0f,
                                      0.0f};
            m_scene.changeScene([&] {
                for (Box *child : node->childBoxes())
                    child->moveObjectsAndSubBoxesBy(&step);
            });
            if (super == man && woman)
                move(woman, {d, 0.0f, 0.0f});
            else if (super == woman && man)
                move(man, {-d, 0.0f, 0.0f});
            return;
        }
        // Reached from the first child: both parents one generation up, centred over it.
        if (man)
            move(man, {d * -0.5f, mode == 0 ? c : mode == 1 ? -c : 0.0f, 0.0f});
        if (woman)
            move(woman, {d * 0.5f, mode == 1 ? -c : c, 0.0f});
    }

    // How far the second parent must stand right of the first; 0 for a missing one or a stop.
    float xDistanceBetweenParents(Box *left, Box *right)
    {
        if (stop() || !left || !right)
            return 0.0f;
        float *manX = m_maps.manX();
        float *womanX = m_maps.womanX();
        VirtualTree_DepthMaps::clearX(manX);
        VirtualTree_DepthMaps::clearX(womanX);
        float minZ = 0.0f, maxZ = 0.0f;
        measureRequiredXSpace(left, manX, startRow(left), minZ, maxZ, true, 0);
        minZ = maxZ = 0.0f;
        measureRequiredXSpace(right, womanX, startRow(right), minZ, maxZ, false, 0);
        return VirtualTree_DepthMaps::compareX(manX, womanX) + m_scene.parentsDistance();
    }

    // The box and its ancestry (at most 64 generations) into the contour.
    void measureRequiredXSpace(Box *box, float *array, int startY, float &minZ, float &maxZ, bool atRightSide,
                               int level)
    {
        if (stop() || level > 63)
            return;
        const GLEngineVertex *t = box->targetPosition();
        if (!recordX(array, startY, t, t->x, atRightSide))
            return;
        minZ = std::min(minZ, t->z);
        maxZ = std::max(maxZ, t->z);
        forEachParentOfFirstChild(box, [&](Box *parent) {
            measureRequiredXSpace(parent, array, startY, minZ, maxZ, atRightSide, level + 1);
        });
    }

    // Multiple-marriage phase.
    void traverseSubNodesForMultipleMarriagesAlign(Node *node, TraversedItems &traversed)
    {
        if (stop() || !traversed.insert(node).second)
            return;
        const Traversal self = &VirtualTree_Layout::traverseSubNodesForMultipleMarriagesAlign;
        traverseChildrensFamilies(node, traversed, self);
        for (Box *parent : {node->manBox(), node->womanBox()}) {
            if (parent && traversed.insert(parent).second)
                alignMultipleMarriagesForBox(parent);
        }
        traverseParentsFamilies(node, traversed, self);
        traverseParentsAncestry(node, traversed, self);
    }

    // The partners of the families created from the box, one beyond another, each family's
    // children following their partner by half the distance.
    void alignMultipleMarriagesForBox(Box *box)
    {
        if (!box || box->nodesAsParent().size() <= 1)
            return;
        Box *previous = box;
        for (Node *family : box->nodesAsParent()) {
            if (family->superBox() != box)
                continue;
            Box *partner = family->getOtherParentForPerson(box);
            // A family without a partner is skipped, and so is the one after it.
            if (!previous || !partner) {
                previous = partner;
                continue;
            }
            const float d = box == family->manBox()
                                ? xDistanceBetweenMultipleMarriagePersons(previous, partner, box)
                                : -xDistanceBetweenMultipleMarriagePersons(partner, previous, box);
            m_scene.changeScene([&] {
                const GLEngineVertex offset{d, 0.0f, 0.0f};
                partner->moveObjectsAndSubBoxesBy(&offset);
                const GLEngineVertex half{d * 0.5f, 0.0f, 0.0f};
                for (Box *child : family->childBoxes())
                    child->moveObjectsAndSubBoxesBy(&half);
            });
            previous = partner;
        }
    }

    float xDistanceBetweenMultipleMarriagePersons(Box *left, Box *right, const Box *ignoring)
    {
        if (stop() || !left || !right)
            return 0.0f;
        float *manX = m_maps.multipleMarriageManX();
        float *womanX = m_maps.multipleMarriageWomanX();
        VirtualTree_DepthMaps::clearX(manX);
        VirtualTree_DepthMaps::clearX(womanX);
        float minZ = 0.0f, maxZ = 0.0f;
        TraversedBoxes leftSkip{ignoring};
        measureRequiredMultipleMarriageXSpace(left, manX, startRow(left), minZ, maxZ, true, 0, leftSkip);
        minZ = maxZ = 0.0f;
        TraversedBoxes rightSkip{ignoring};
        measureRequiredMultipleMarriageXSpace(right, womanX, startRow(right), minZ, maxZ, false, 0,
                                              rightSkip);
        return VirtualTree_DepthMaps::compareX(manX, womanX) + m_scene.parentsDistance();
    }

    // The box and its relatives in both directions into the contour (levels -63 to 63), never
    // through a box of the set. Below the root's generation a box counts at twice its X: the
    // children follow their partner by half the distance, so their rows need twice the overlap.
    void measureRequiredMultipleMarriageXSpace(Box *box, float *array, int startY, float &minZ, float &maxZ,
                                               bool atRightSide, int level, TraversedBoxes &traversed)
    {
        if (stop() || level < -63 || level > 63 || !traversed.insert(box).second)
            return;
        const GLEngineVertex *t = box->targetPosition();
        if (!recordX(array, startY, t, level < 0 ? t->x + t->x : t->x, atRightSide))
            return;
        minZ = std::min(minZ, t->z);
        maxZ = std::max(maxZ, t->z);
        forEachParentOfFirstChild(box, [&](Box *parent) {
            measureRequiredMultipleMarriageXSpace(parent, array, startY, minZ, maxZ, atRightSide, level + 1,
                                                  traversed);
        });
        for (Node *node : box->nodesAsParent()) {
            for (Box *partner : {node->manBox(), node->womanBox()}) {
                if (partner != box && shown(partner))
                    measureRequiredMultipleMarriageXSpace(partner, array, startY, minZ, maxZ, atRightSide,
                                                          level, traversed);
            }
            if (!node->childBoxes().empty() && shown(node->childBoxes().front()))
                measureRequiredMultipleMarriageXSpace(node->childBoxes().front(), array, startY, minZ, maxZ,
                                                      atRightSide, level - 1, traversed);
        }
    }

    // Children phase: the children's families before their parents.
    void traverseSubNodesForChildrenAlign(Node *node, TraversedItems &traversed)
    {
        if (stop() || !traversed.insert(node).second)
            return;
        const Traversal self = &VirtualTree_Layout::traverseSubNodesForChildrenAlign;
        traverseChildrensFamilies(node, traversed, self);
        alignChildrenInNode(node);
        traverseParentsAncestry(node, traversed, self);
        traverseParentsFamilies(node, traversed, self);
        for (Box *child : node->childBoxes()) {
            if (shown(child))
                show(child);
        }
    }

    // The node's tubes and boxes shown, and each child set behind the ones before it.
    void alignChildrenInNode(Node *node)
    {
        if (stop())
            return;
        m_scene.changeScene([&] { node->buildConnectionsForBoxes(); });
        Box *man = node->manBox();
        Box *woman = node->womanBox();
        const Box *super = node->superBox();
        for (Box *parent : {man, woman}) {
            if (shown(parent))
                show(parent);
        }
        const std::vector<Box *> &children = node->childBoxes();
        if (children.empty())
            return;
        // A node created from its first child leaves that child where it is.
        const std::size_t first = super && (super == man || super == woman) ? 0 : 1;
        float *previousChildren = m_maps.previousChildXY();
        float *child = m_maps.childXY();
        m_maps.clearZ(previousChildren);
        bool previousHasMarriages = false;
        for (std::size_t i = first; i < children.size(); ++i) {
            Box *current = children[i];
            const bool hasMarriages =
                current->nodesAsParent().size() > 1 &&
                shown(current->nodesAsParent().front()->getOtherParentForPerson(current));
            if (shown(current))
                show(current);
            if (i > 0) {
                Box *before = children[i - 1];
                m_maps.clearZ(child);
                TraversedBoxes beforeSkip(children.begin(), children.end());
                if (man)
                    beforeSkip.insert(man);
                if (woman)
                    beforeSkip.insert(woman);
                TraversedBoxes currentSkip = beforeSkip;
                beforeSkip.erase(before);
                currentSkip.erase(current);
                measureRequiredZSpace(before, previousChildren, zStartX(before), zStartY(before), false,
                                      beforeSkip);
                measureRequiredZSpace(current, child, zStartX(current), zStartY(current), true, currentSkip);
                float dz = VirtualTree_DepthMaps::compareZ(child, previousChildren) + 2.0f;
                if (previousHasMarriages)
                    dz += 6.0f;
                if (hasMarriages)
                    dz += 6.0f;
                move(current, {0.0f, 0.0f, dz});
            }
            previousHasMarriages = hasMarriages;
        }
    }

    // The box with its partners, descendants and the parents of the nodes created from it into
    // the map, never through a box of the set.
    void measureRequiredZSpace(Box *box, float *map, int startX, int startY, bool atNegativeSide,
                               TraversedBoxes &traversed)
    {
        if (stop() || !shown(box) || !traversed.insert(box).second)
            return;
        const GLEngineVertex *t = box->targetPosition();
        const float p = m_scene.parentsDistance();
        const float c = m_scene.childsDistance();
        const int column = VirtualTree_DepthMaps::zCell(startX, t->x, p);
        const int row = VirtualTree_DepthMaps::zCell(startY, t->y, c);
        if (!VirtualTree_DepthMaps::recordZ(map, column, row, t->z, atNegativeSide)) {
            qInfo().noquote() << QStringLiteral("Beyond map StartX %1 StartY %2 x %3 y %4 posX %5 posY %6")
                                     .arg(startX)
                                     .arg(startY)
                                     .arg(column)
                                     .arg(row)
                                     .arg(double(t->x / p), 0, 'f', 6)
                                     .arg(double(t->y / c), 0, 'f', 6);
            return;
        }
        const auto drawNode = [&](Node *node) {
            const auto &children = node->childBoxes();
            const auto at = std::find(children.begin(), children.end(), box);
            if (at != children.end() && at != children.begin())
                return; // a node in which the box is a later child
            for (Box *parent : {node->manBox(), node->womanBox()}) {
                if (parent)
                    measureRequiredZSpace(parent, map, startX, startY, atNegativeSide, traversed);
            }
            for (Box *child : children)
                measureRequiredZSpace(child, map, startX, startY, atNegativeSide, traversed);
        };
        for (Node *node : box->nodesAsChild())
            drawNode(node);
        for (Node *node : box->nodesAsParent())
            drawNode(node);
    }

    VirtualTree_DepthMaps &depthMaps() { return m_maps; }

private:
    using Traversal = void (VirtualTree_Layout::*)(Node *, TraversedItems &);

    // One phase from the box's first node as a child, else its first as a parent, between its log
    // lines; the children phase shows the box first.
    void runPhase(Box *box, const char *phase, Traversal traversal)
    {
        qInfo().noquote() << QStringLiteral("START %1 ALIGN").arg(QLatin1String(phase));
        TraversedItems traversed;
        if (box && traversal == &VirtualTree_Layout::traverseSubNodesForChildrenAlign)
            show(box);
        if (Node *start = startNode(box))
            (this->*traversal)(start, traversed);
        qInfo().noquote() << QStringLiteral("END %1 ALIGN").arg(QLatin1String(phase));
    }

    bool stop() const { return m_scene.stopRequested(); }
    static bool shown(const Box *box) { return box && box->shouldBeAlignedAndMadeVisible(); }

    // The first node as a child, else the first as a parent.
    static Node *startNode(Box *box)
    {
        if (!box)
            return nullptr;
        if (!box->nodesAsChild().empty())
            return box->nodesAsChild().front();
        if (!box->nodesAsParent().empty())
            return box->nodesAsParent().front();
        return nullptr;
    }

    // The shown parents of each family whose first child is the box: the man, then the woman.
    template <typename Visit> static void forEachParentOfFirstChild(Box *box, Visit &&visit)
    {
        for (Node *node : box->nodesAsChild()) {
            if (node->childBoxes().empty() || node->childBoxes().front() != box)
                continue;
            for (Box *parent : {node->manBox(), node->womanBox()}) {
                if (shown(parent))
                    visit(parent);
            }
        }
    }
    // The families of the node's shown children as parents.
    void traverseChildrensFamilies(Node *node, TraversedItems &traversed, Traversal traversal)
    {
        for (Box *child : node->childBoxes()) {
            if (shown(child))
                for (Node *down : child->nodesAsParent())
                    (this->*traversal)(down, traversed);
        }
    }
    // The shown man's families as a parent, then the shown woman's (the node itself returns at once).
    void traverseParentsFamilies(Node *node, TraversedItems &traversed, Traversal traversal)
    {
        std::vector<Node *> nodes;
        for (Box *parent : {node->manBox(), node->womanBox()}) {
            if (shown(parent))
                nodes.insert(nodes.end(), parent->nodesAsParent().begin(), parent->nodesAsParent().end());
        }
        for (Node *other : nodes)
            (this->*traversal)(other, traversed);
    }
    // The families in which the shown man, then the shown woman, is a child.
    void traverseParentsAncestry(Node *node, TraversedItems &traversed, Traversal traversal)
    {
        for (Box *parent : {node->manBox(), node->womanBox()}) {
            if (shown(parent))
                for (Node *up : parent->nodesAsChild())
                    (this->*traversal)(up, traversed);
        }
    }

    void move(Box *box, GLEngineVertex offset)
    {
        m_scene.changeScene([&] { box->moveObjectsAndSubBoxesBy(&offset); });
    }
    void show(Box *box)
    {
        m_scene.changeScene([&] { box->setVisible(true); });
    }

    int startRow(const Box *root) const
    {
        return VirtualTree_DepthMaps::xStartRow(root->targetPosition()->y, m_scene.childsDistance());
    }
    int zStartX(const Box *root) const
    {
        return VirtualTree_DepthMaps::zStart(root->targetPosition()->x, m_scene.parentsDistance());
    }
    int zStartY(const Box *root) const
    {
        return VirtualTree_DepthMaps::zStart(root->targetPosition()->y, m_scene.childsDistance());
    }

    // The contour's row of the target; logged and false outside the array.
    bool recordX(float *array, int startY, const GLEngineVertex *t, float x, bool atRightSide)
    {
        const float c = m_scene.childsDistance();
        const int row = VirtualTree_DepthMaps::xRow(startY, t->y, c);
        if (VirtualTree_DepthMaps::recordX(array, row, x, atRightSide))
            return true;
        qInfo().noquote() << QStringLiteral("Beyond X Map Parents map Y:%1 startY:%2 posY:%3 max:%4")
                                 .arg(row)
                                 .arg(startY)
                                 .arg(double(t->y / c), 0, 'f', 6)
                                 .arg(VirtualTree_DepthMaps::xRows);
        return false;
    }

    Scene &m_scene;
    VirtualTree_DepthMaps m_maps;
};
