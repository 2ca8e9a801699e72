/*
 * Computes positions for a tree of boxes that grows to the right. Both passes use the same
 * explicit-stack preorder: one walks it backwards to sum subtree heights upwards, the other walks
 * it forwards to hand origins down. The heights have to be computed first, because each sibling
 * starts where the measured height of the one before it ends.
 */
#include "charts/DescendantLayout.h"

#include <algorithm>
#include <cmath>

namespace DescendantLayout {

int clampedGenerations(int generations)
{
    return std::clamp(generations, minimumGenerations, maximumGenerations);
}

namespace {

bool validIndex(const std::vector<Node> &nodes, int index)
{
    return index >= 0 && index < int(nodes.size());
}

// Parents before children, each node once, without recursion (deep trees, bad data).
std::vector<int> preorder(const std::vector<Node> &nodes, int root)
{
    std::vector<int> order;
    if (!validIndex(nodes, root))
        return order;
    std::vector<char> seen(nodes.size(), 0);
    std::vector<int> stack{root};
    while (!stack.empty()) {
        const int index = stack.back();
        stack.pop_back();
        if (seen[size_t(index)])
            continue;
        seen[size_t(index)] = 1;
        order.push_back(index);
        const auto &children = nodes[size_t(index)].children;
        // Pushed in reverse, so that the first child is popped first and siblings keep their
        // order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (validIndex(nodes, *it))
                stack.push_back(*it);
        }
    }
    return order;
}

} // namespace

void measure(std::vector<Node> &nodes, int root, const Spacing &spacing)
{
    const std::vector<int> order = preorder(nodes, root);
    std::vector<char> measured(nodes.size(), 0);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Node &node = nodes[size_t(*it)];
        // With a vertical spacing of 10, a box 40.5 high gives trunc(70.5) = 70; children summing
        // to 140 then raise the measure to 140.
        const int own = int(std::trunc(node.size.height() + 3.0 * spacing.vertical));
        long long sum = 0;
        for (int child : node.children) {
            // A shared child can come after one of its parents in this reversed order, and so does
            // the start of a cycle; it is still unmeasured then and adds nothing.
            if (validIndex(nodes, child) && measured[size_t(child)])
                sum += nodes[size_t(child)].measuredHeight;
        }
        // Summed in long long and capped at 2^30, so the cast to int cannot overflow.
        node.measuredHeight = int(std::min<long long>(std::max<long long>(own, sum), 1LL << 30));
        measured[size_t(*it)] = 1;
    }
}

void align(std::vector<Node> &nodes, int root, const Spacing &spacing)
{
    std::vector<char> placed(nodes.size(), 0);
    for (int index : preorder(nodes, root)) {
        const Node &node = nodes[size_t(index)];
        const double x = node.origin.x() + node.size.width() + 3.0 * spacing.horizontal;
        double y = std::trunc(node.origin.y());
        for (int child : node.children) {
            // A cycle may lead back to the root, whose origin is the fixed starting point and must
            // not be overwritten.
            if (!validIndex(nodes, child) || child == root || placed[size_t(child)])
                continue;
            placed[size_t(child)] = 1;
            nodes[size_t(child)].origin = QPointF(x, y);
            y += nodes[size_t(child)].measuredHeight;
        }
    }
}

} // namespace DescendantLayout
