#pragma once
// What the 3D tree's tests, the sandbox and the benchmarks share: a host with settings in a map and
// a document, and a simple placement of the object graph (the real layout is a later piece): a
// partner 8 to the side (the woman to +x), children 10 below, halfway between their parents and 2
// apart in z, parents 10 above a child 4 to either side, siblings 2 apart in z, and the trees side
// by side along x. Every placed box is shown, and each node gets its tubes.

#include "gl/tree/views/VirtualTree_3DView.h"

#include <QHash>

class TreeTestHost final : public VirtualTree_3DViewHost {
public:
    // The pane's defaults: gender colours, tubes of thickness 100, the rounded cube, lights 1.
    TreeTestHost();
    QVariant valueForKey(const QString &key) const override { return settings.value(key); }
    ObjectContext *managedObjectContext() const override { return context; }

    QHash<QString, QVariant> settings;
    ObjectContext *context = nullptr;
};

namespace TreeTestScene {

// Places every box of the graph the view holds (targets and current positions), shows them and
// builds the tubes.
void placeAndShow(VirtualTree_3DView &view);

// The camera on its target at once and every box, tube and the overlay settled: ticks of
// 0.1 seconds until nothing moves (at most `ticks`).
void settle(VirtualTree_3DView &view, int ticks = 100);

} // namespace TreeTestScene
