/*
 * Puts the boxes of a tree view at plain, predictable places and advances the view by hand.
 * Positions spread outward from the start boxes at the origin: each node places the boxes that
 * hang from its super box, reading the super box's target. Whole trees are then shifted along x,
 * and only after that are the connections built. placeAndShow holds the view's handle and draw
 * locks throughout; settle takes neither itself.
 */
#include "tests/gl/TreeTestScene.h"

#include "gl/tree/views/VirtualTree_Node.h"
#include "gl/tree/views/VirtualTree_Person.h"

// A key left out of this map reads as an invalid QVariant through valueForKey.
TreeTestHost::TreeTestHost()
{
    settings = {{QStringLiteral("personColor"), 0},
                {QStringLiteral("connectionsColor"), 0},
                {QStringLiteral("connectionsThickness"), 100},
                {QStringLiteral("boxModel"), 0},
                {QStringLiteral("LightingMode"), 1},
                {QStringLiteral("BackgroundMode"), 2},
                {QStringLiteral("showPersonPictures"), false},
                {QStringLiteral("enlargeBookmarkedPersons"), false},
                {QStringLiteral("showDeadPersonsDarker"), 0}};
}

namespace TreeTestScene {

namespace {

// Sets target and current position together, so a placed box has no way left to glide.
void place(VirtualTree_Person *box, GLEngineVertex at)
{
    box->setTargetPosition(&at);
    box->setPosition(at);
}

GLEngineVertex plus(const GLEngineVertex *a, float x, float y, float z)
{
    return {a->x + x, a->y + y, a->z + z};
}

} // namespace

void placeAndShow(VirtualTree_3DView &view)
{
    std::lock_guard handle(view.handleLock());
    std::lock_guard draw(view.drawLock());
    for (VirtualTree_Person *start : view.startBoxes())
        place(start, {});
    // Nodes come in the order of the expansion, so a node's super box is placed before the node.
    for (const auto &node : view.nodes()) {
        VirtualTree_Person *super = node->superBox();
        const GLEngineVertex *s = super->targetPosition();
        // A node is reached either from one of its parents, and then grows downwards, or from one
        // of its children, and then grows upwards and sideways.
        const bool fromParent = super == node->manBox() || super == node->womanBox();
        if (fromParent) {
            VirtualTree_Person *other = node->getOtherParentForPerson(super);
            float middle = 0.0f;
            // A partner is placed here only if it hangs from this super box; otherwise the target
            // it already has gives the middle. With a woman placed at +8 the middle is 4, so the
            // children get x + 4, y - 10 and z + 0, 2, 4.
            if (other && other->superBox() == super) {
                const float side = other == node->womanBox() ? 8.0f : -8.0f;
                place(other, plus(s, side, 0.0f, 0.0f));
                middle = side * 0.5f;
            } else if (other) {
                middle = (other->targetPosition()->x - s->x) * 0.5f;
            }
            int i = 0;
            for (VirtualTree_Person *child : node->childBoxes())
                if (child->superBox() == super)
                    place(child, plus(s, middle, -10.0f, 2.0f * float(i++)));
        } else {
            // Two parents stand at -4 and +4 around the child; a single one stands straight above
            // it.
            if (node->manBox() && node->manBox()->superBox() == super)
                place(node->manBox(), plus(s, node->womanBox() ? -4.0f : 0.0f, 10.0f, 0.0f));
            if (node->womanBox() && node->womanBox()->superBox() == super)
                place(node->womanBox(), plus(s, node->manBox() ? 4.0f : 0.0f, 10.0f, 0.0f));
            // Counting starts at 1 because the super box is itself a child of this node and holds
            // z + 0; its siblings get 2, 4 and so on.
            int i = 1;
            for (VirtualTree_Person *child : node->childBoxes())
                if (child != super && child->superBox() == super)
                    place(child, plus(s, 0.0f, 0.0f, 2.0f * float(i++)));
        }
    }
    // The trees side by side, 4 apart, the first where it is.
    float x = -0.5f;
    for (VirtualTree_Person *start : view.startBoxes()) {
        const GLEngineCube extent = view.measureSizeOfBoxAndAllSubBoxes(start);
        // A tree measured from -8.5 to 0.5 is moved by 8 to begin at -0.5, and the next begins at
        // -0.5 + 9 + 4 = 12.5.
        const GLEngineVertex offset{x - extent.start.x, 0.0f, 0.0f};
        start->moveObjectsAndSubBoxesBy(&offset);
        x += extent.end.x - extent.start.x + 4.0f;
    }
    for (const auto &object : view.meshObjects()) {
        if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get())) {
            // The shift must be finished before this copy, which makes the current position agree
            // with the final target.
            box->setPosition(*box->targetPosition());
            box->setVisible(true);
            box->invalidateTranslatedBoundingBox();
        }
    }
    for (const auto &node : view.nodes())
        node->buildConnectionsForBoxes();
}

void settle(VirtualTree_3DView &view, int ticks)
{
    // The count is fixed: the default of 100 steps adds up to 10 seconds of the view's time.
    for (int i = 0; i < ticks; ++i)
        view.handle(0.1f);
}

} // namespace TreeTestScene
