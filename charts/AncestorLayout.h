#pragma once
// The geometry of an ancestor tree: each node a box of a known size with its parent nodes in
// order, the root first. The space each node's subtree needs is computed once, bottom up, and the
// parents are then placed in a column to the right of their child (alignment 0) or in generation
// rows below it (alignment 1), each centred in its slot. Widget-free: the chart pane feeds it the
// sizes of its boxes and reads the origins back.
//
// The limits of the tree the chart builds are here as well, so that no data (pedigree collapse, a
// person recorded as his own ancestor) can grow a chart without bound.

#include <QPointF>
#include <QSizeF>

#include <vector>

namespace AncestorLayout {

// The generations a chart shows above its root, and the most boxes it builds.
constexpr int minimumGenerations = 0;
constexpr int maximumGenerations = 20;
constexpr int maximumBoxCount = 8191;

// A stored "generationsCount" brought into the range above (a non-number counts as the default).
int clampedGenerations(int generations);

struct Node {
    QSizeF size;
    std::vector<int> parents; // indices into the node list, in drawing order
    bool childrenBox = false; // the root box of a family start, which lists the children
    QPointF origin;           // written by align()
    // Written by computeRequiredSizes().
    double requiredWidth = 0;
    double requiredHeight = 0;
};

struct Spacing {
    double vertical = 15;   // between neighbouring boxes across the tree's breadth
    double horizontal = 50; // between generations
};

// Required width = max(own width, s + sum(parents' required width + s)), the same for heights;
// every node once, parents before their child. Nodes not reachable from the root are left alone.
void computeRequiredSizes(std::vector<Node> &nodes, int root, double spacing);

// Places the parents of every node reachable from the root (the root keeps its origin). Needs
// computeRequiredSizes() first. largestBoxHeight is the row height under alignment 1: the
// tallest person box of the chart.
void align(std::vector<Node> &nodes, int root, int alignment, const Spacing &spacing,
           double largestBoxHeight);

} // namespace AncestorLayout
