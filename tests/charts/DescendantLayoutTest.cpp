// The descendant tree's geometry: each subtree takes exactly its measured height, a parent stands
// level with its first child, the children's column keeps its distance, and bad lists (a node
// listed twice, a loop back to the root) neither hang nor move a node twice.

#include "charts/DescendantLayout.h"

#include <gtest/gtest.h>

using DescendantLayout::Node;

namespace {

Node box(double height, std::vector<int> children = {})
{
    Node node;
    node.size = QSizeF(300, height);
    node.children = std::move(children);
    return node;
}

} // namespace

TEST(DescendantLayoutTest, SubtreesStackByTheirMeasureAndParentsAlignWithTheirFirstChild)
{
    // 0 ─┬─ 1 ─┬─ 3
    //    │     └─ 4
    //    └─ 2
    std::vector<Node> nodes = {box(40, {1, 2}), box(50, {3, 4}), box(100), box(20), box(25)};
    nodes[0].origin = QPointF(10, 7.6);
    const DescendantLayout::Spacing spacing{10, 50};
    DescendantLayout::measure(nodes, 0, spacing);
    EXPECT_EQ(nodes[3].measuredHeight, 50); // 20 + 3 x 10
    EXPECT_EQ(nodes[4].measuredHeight, 55);
    EXPECT_EQ(nodes[1].measuredHeight, 105) << "the children need more than the box itself";
    EXPECT_EQ(nodes[2].measuredHeight, 130);
    EXPECT_EQ(nodes[0].measuredHeight, 235);

    DescendantLayout::align(nodes, 0, spacing);
    EXPECT_EQ(nodes[1].origin, QPointF(10 + 300 + 150, 7)) << "the first child starts at the parent's top";
    EXPECT_EQ(nodes[2].origin, QPointF(460, 7 + 105)) << "the next child where the first subtree ends";
    EXPECT_EQ(nodes[3].origin, QPointF(460 + 450, 7));
    EXPECT_EQ(nodes[4].origin, QPointF(910, 7 + 50));
}

TEST(DescendantLayoutTest, BadListsNeitherHangNorPlaceANodeTwice)
{
    struct Case {
        const char *name;
        std::vector<Node> nodes;
    };
    const std::vector<Case> cases = {
        {"a child listed twice", {box(40, {1, 1}), box(40)}},
        {"a loop back to the root", {box(40, {1}), box(40, {0})}},
        {"an index out of range", {box(40, {1, 7, -2}), box(40)}},
    };
    for (Case c : cases) {
        DescendantLayout::measure(c.nodes, 0, {10, 50});
        DescendantLayout::align(c.nodes, 0, {10, 50});
        EXPECT_EQ(c.nodes[0].origin, QPointF(0, 0)) << c.name;
        EXPECT_EQ(c.nodes[1].origin, QPointF(450, 0)) << c.name;
        EXPECT_GT(c.nodes[0].measuredHeight, 0) << c.name;
    }
}

TEST(DescendantLayoutTest, GenerationsAreClampedToTheRangeTheOptionsOffer)
{
    EXPECT_EQ(DescendantLayout::clampedGenerations(-3), 0);
    EXPECT_EQ(DescendantLayout::clampedGenerations(10), 10);
    EXPECT_EQ(DescendantLayout::clampedGenerations(1000), DescendantLayout::maximumGenerations);
}
