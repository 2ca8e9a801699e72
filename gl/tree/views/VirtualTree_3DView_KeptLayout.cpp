// The layout of the whole tree kept per document, so that a view built again for the same
// document (the pane rebuilt when the user walks back along the path) shows it at once. The layout
// follows from the object graph and the layout settings alone: a graph of the same shape over the
// same persons, under the same settings, is laid out the same.

#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Node.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "platform/store/ObjectContext.h"

#include <unordered_map>

namespace {

struct KeptLayout {
    float parentsDistance = 0.0f;
    float childsDistance = 0.0f;
    int alignmentMode = 0;
    std::vector<const void *> graph;     // the shape of the graph, see graphShape
    std::vector<GLEngineVertex> targets; // of the boxes, in the mesh objects' order
};

// Main thread only. An entry goes with its document's context.
std::unordered_map<const ObjectContext *, KeptLayout> &keptLayouts()
{
    static std::unordered_map<const ObjectContext *, KeptLayout> layouts;
    return layouts;
}

} // namespace

std::vector<const void *> VirtualTree_3DView::graphShape() const
{
    // Every box with its person, super box and sub boxes, in the mesh objects' order; every node with
    // its couple, super box and children; the start boxes. Markers keep the parts apart.
    static const char partEnd = 0;
    const auto personOf = [](const VirtualTree_Person *box) -> const void * {
        return box ? box->person() : nullptr;
    };
    std::vector<const void *> shape;
    for (const auto &object : m_meshObjects) {
        if (const auto *box = dynamic_cast<const VirtualTree_Person *>(object.get())) {
            shape.push_back(box->person());
            shape.push_back(personOf(box->superBox()));
            for (const VirtualTree_Person *sub : box->subBoxes())
                shape.push_back(sub->person());
            shape.push_back(&partEnd);
        }
    }
    for (const auto &node : m_nodes) {
        shape.push_back(personOf(node->manBox()));
        shape.push_back(personOf(node->womanBox()));
        shape.push_back(personOf(node->superBox()));
        for (const VirtualTree_Person *child : node->childBoxes())
            shape.push_back(child->person());
        shape.push_back(&partEnd);
    }
    for (const VirtualTree_Person *start : m_startBoxes)
        shape.push_back(start->person());
    return shape;
}

void VirtualTree_3DView::keepLayout()
{
    ObjectContext *context =
        m_hostSubViewController ? m_hostSubViewController->managedObjectContext() : nullptr;
    if (!context)
        return;
    KeptLayout kept;
    {
        std::lock_guard lock(handleLock());
        for (const auto &object : m_meshObjects) {
            if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get())) {
                // Only the whole tree.
                if (!box->shouldBeAlignedAndMadeVisible())
                    return;
                kept.targets.push_back(*box->targetPosition());
            }
        }
        kept.graph = graphShape();
    }
    kept.parentsDistance = m_parentsDistance;
    kept.childsDistance = m_childsDistance;
    kept.alignmentMode = m_alignmentMode;
    auto &layouts = keptLayouts();
    if (!layouts.contains(context))
        QObject::connect(context, &QObject::destroyed, [context] { keptLayouts().erase(context); });
    layouts[context] = std::move(kept);
}

bool VirtualTree_3DView::restoreKeptLayout()
{
    ObjectContext *context =
        m_hostSubViewController ? m_hostSubViewController->managedObjectContext() : nullptr;
    const auto found = keptLayouts().find(context);
    if (!context || found == keptLayouts().end())
        return false;
    const KeptLayout &kept = found->second;
    if (kept.parentsDistance != m_parentsDistance || kept.childsDistance != m_childsDistance ||
        kept.alignmentMode != m_alignmentMode)
        return false;
    stopThreadedAlign();
    std::vector<VirtualTree_Person *> boxes;
    {
        std::lock_guard lock(handleLock());
        if (graphShape() != kept.graph)
            return false;
        for (const auto &object : m_meshObjects)
            if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get()))
                boxes.push_back(box);
    }
    if (boxes.size() != kept.targets.size())
        return false;
    changeSceneLocked([&] {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            VirtualTree_Person *box = boxes[i];
            box->setShouldBeAlignedAndMadeVisible(true);
            box->setTargetPosition(&kept.targets[i]);
            box->setPosition(kept.targets[i]);
            box->setVisible(true);
            box->invalidateTranslatedBoundingBox();
        }
        for (const auto &node : m_nodes)
            node->buildConnectionsForBoxes();
    });
    resetTiming();
    return true;
}
