/*
 * Places the boxes of an ancestor chart in two passes over nodes that refer to their parents by
 * index. The first pass works from the outermost ancestors back to the root and records the room
 * each branch needs; the second starts at the root, whose origin must already be set, and places
 * each node's parents from its own position and those sizes. The sizes must therefore be computed
 * first, with the same spacing that align uses as its vertical one.
 */
#include "charts/AncestorLayout.h"

#include <algorithm>
#include <cmath>

namespace AncestorLayout {

int clampedGenerations(int generations)
{
    return std::clamp(generations, minimumGenerations, maximumGenerations);
}

namespace {

// Parents before children without recursion: the order in which a stack walk first meets each
// node, reversed.
std::vector<int> preorder(const std::vector<Node> &nodes, int root)
{
    std::vector<int> order;
    // A root out of range gives an empty order, so both passes then change nothing.
    if (root < 0 || root >= int(nodes.size()))
        return order;
    std::vector<char> seen(nodes.size(), 0);
    std::vector<int> stack{root};
    while (!stack.empty()) {
        const int index = stack.back();
        stack.pop_back();
        if (seen[size_t(index)])
            continue; // a node listed twice is laid out once
        seen[size_t(index)] = 1;
        order.push_back(index);
        const auto &parents = nodes[size_t(index)].parents;
        // Pushed in reverse so that the first parent is taken first. If 0 has parents 1 and 2, and
        // 1 has parent 3, the order is 0, 1, 3, 2.
        for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
            if (*it >= 0 && *it < int(nodes.size()))
                stack.push_back(*it);
        }
    }
    return order;
}

bool validIndex(const std::vector<Node> &nodes, int index)
{
    return index >= 0 && index < int(nodes.size());
}

} // namespace

void computeRequiredSizes(std::vector<Node> &nodes, int root, double spacing)
{
    const std::vector<int> order = preorder(nodes, root);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Node &node = nodes[size_t(*it)];
        // Both directions are summed, as the alignment is not known here. With spacing 10, two
        // parents 100 wide need 10 + 110 + 110 = 230.
        double width = spacing;
        double height = spacing;
        for (const int parent : node.parents) {
            if (!validIndex(nodes, parent))
                continue;
            width += nodes[size_t(parent)].requiredWidth + spacing;
            height += nodes[size_t(parent)].requiredHeight + spacing;
        }
        node.requiredWidth = std::max(node.size.width(), width);
        node.requiredHeight = std::max(node.size.height(), height);
    }
}

void align(std::vector<Node> &nodes, int root, const int alignment, const Spacing &spacing,
           const double largestBoxHeight)
{
    const double s = spacing.vertical;
    const double g = spacing.horizontal;
    for (const int index : preorder(nodes, root)) {
        const Node &node = nodes[size_t(index)];
        const double x = node.origin.x();
        const double y = node.origin.y();
        const double w = node.size.width();
        const double h = node.size.height();
        if (alignment == 1) {
            const double L = largestBoxHeight;
            // Rows are bands of height L centred on their boxes. With y 0, h 40, L 60 and g 30 the
            // next band starts at 80, or at 60 after a children box, which counts its own height
            // instead of L.
            const double row = node.childrenBox ? y + h / 2 - L / 2 + g + h : y + h / 2 + L / 2 + g;
            double cursor = x + w / 2 - node.requiredWidth / 2 + s;
            for (const int parent : node.parents) {
                if (!validIndex(nodes, parent))
                    continue;
                Node &p = nodes[size_t(parent)];
                p.origin = QPointF(cursor + p.requiredWidth / 2 - p.size.width() / 2,
                                   row + L / 2 - p.size.height() / 2);
                cursor += p.requiredWidth + s;
            }
        } else {
            const double column = x + w + g;
            // Centres the parents' branches on the node. With h 40, s 10 and two parents 40 high,
            // the required height is 110, so they start at -25 and 25, around the node's middle at
            // 20.
            double cursor = y + h / 2 - node.requiredHeight / 2 + s;
            for (const int parent : node.parents) {
                if (!validIndex(nodes, parent))
                    continue;
                Node &p = nodes[size_t(parent)];
                p.origin = QPointF(column, cursor + p.requiredHeight / 2 - p.size.height() / 2);
                cursor += p.requiredHeight + s;
            }
        }
    }
}

} // namespace AncestorLayout
