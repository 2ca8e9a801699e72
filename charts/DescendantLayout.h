#pragma once
// The geometry of a descendant tree growing to the right: each node a box of a known size with its
// child nodes in order. Every subtree's height is measured once, bottom up; the children of a node
// then stand in one column right of it, the first child's top level with the node's top, each
// further child where the previous child's subtree ends. Widget-free: the chart pane feeds it the
// sizes of its boxes and reads the origins back.
//
// The limits of the tree the chart builds are here as well, so that no data (a person recorded as
// his own descendant) can grow a chart without bound.

#include <QPointF>
#include <QSizeF>

#include <vector>

namespace DescendantLayout {

// The generations a chart shows below its root, and the most boxes it builds.
constexpr int minimumGenerations = 0;
constexpr int maximumGenerations = 30;
constexpr int maximumBoxCount = 50000;

// A stored "generationsCount" brought into the range above.
int clampedGenerations(int generations);

struct Node {
    QSizeF size;
    std::vector<int> children; // indices into the node list, top to bottom
    QPointF origin;            // the root's is read, the others' written by align()
    int measuredHeight = 0;    // written by measure()
};

struct Spacing {
    int vertical = 10;   // each box reserves 3 x this below it
    int horizontal = 50; // the gap to the children's column is 3 x this
};

// The measure of every node reachable from the root, children before their parent, each once:
// own = trunc(height + 3 x vertical), the measure = max(own, sum of the children's measures).
// A node reached twice keeps its first measure.
void measure(std::vector<Node> &nodes, int root, const Spacing &spacing);

// Places the children of every node reachable from the root (the root keeps its origin). Needs
// measure() first. Each node is placed once, however often it is listed.
void align(std::vector<Node> &nodes, int root, const Spacing &spacing);

} // namespace DescendantLayout
