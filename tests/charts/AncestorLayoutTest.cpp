// The ancestor tree's geometry: the space each subtree needs, the places of the parents in both
// alignments, and the limits that keep bad data from growing a chart without bound.

#include "charts/AncestorLayout.h"

#include <gtest/gtest.h>

using AncestorLayout::Node;

namespace {

Node box(double width, double height, std::vector<int> parents = {})
{
    Node node;
    node.size = QSizeF(width, height);
    node.parents = std::move(parents);
    return node;
}

} // namespace

TEST(AncestorLayoutTest, RequiredSizesAddTheParentsWithTheirGaps)
{
    // 0 ← (1, 2), 1 ← (3): widths and heights of the subtrees with s = 15 around each.
    std::vector<Node> nodes = {box(210, 60, {1, 2}), box(210, 80, {3}), box(210, 40), box(300, 20)};
    AncestorLayout::computeRequiredSizes(nodes, 0, 15);
    EXPECT_DOUBLE_EQ(nodes[3].requiredWidth, 300);
    EXPECT_DOUBLE_EQ(nodes[3].requiredHeight, 20);
    EXPECT_DOUBLE_EQ(nodes[2].requiredHeight, 40);
    EXPECT_DOUBLE_EQ(nodes[1].requiredWidth, 15 + 300 + 15);
    EXPECT_DOUBLE_EQ(nodes[1].requiredHeight, 80) << "its own height is larger than 15 + 20 + 15";
    EXPECT_DOUBLE_EQ(nodes[0].requiredHeight, 15 + 80 + 15 + 40 + 15);
    EXPECT_DOUBLE_EQ(nodes[0].requiredWidth, 15 + 330 + 15 + 210 + 15);
}

TEST(AncestorLayoutTest, ParentsStandInAColumnCentredOnTheirChild)
{
    std::vector<Node> nodes = {box(210, 60, {1, 2}), box(210, 60), box(210, 60)};
    nodes[0].origin = QPointF(100, 200);
    AncestorLayout::computeRequiredSizes(nodes, 0, 15);
    AncestorLayout::align(nodes, 0, 0, {15, 50}, 0);
    EXPECT_EQ(nodes[0].origin, QPointF(100, 200)) << "the root stays";
    EXPECT_EQ(nodes[1].origin, QPointF(100 + 210 + 50, 200 + 30 - 82.5 + 15));
    EXPECT_EQ(nodes[2].origin, QPointF(360, nodes[1].origin.y() + 75));
    const double centre = (nodes[1].origin.y() + nodes[2].origin.y()) / 2 + 30;
    EXPECT_DOUBLE_EQ(centre, 230) << "the parents' block is centred on the child";
}

TEST(AncestorLayoutTest, GenerationRowsHaveTheTallestBoxsHeight)
{
    struct Case {
        const char *name;
        bool childrenBox;
        double expectedRowTop; // the row band's top, from which the parents are centred
    };
    // A person box: the row starts at y + h/2 + L/2 + g; the children box at y + h/2 - L/2 + g + h.
    const Case cases[] = {{"person root", false, 0 + 50 + 60 + 50},
                          {"children root", true, 0 + 50 - 60 + 50 + 100}};
    for (const Case &c : cases) {
        std::vector<Node> nodes = {box(200, 100, {1, 2}), box(200, 120), box(200, 40)};
        nodes[0].childrenBox = c.childrenBox;
        AncestorLayout::computeRequiredSizes(nodes, 0, 15);
        AncestorLayout::align(nodes, 0, 1, {15, 50}, 120);
        EXPECT_DOUBLE_EQ(nodes[1].origin.y(), c.expectedRowTop)
            << c.name << ": the tallest box fills the band";
        EXPECT_DOUBLE_EQ(nodes[2].origin.y(), c.expectedRowTop + 60 - 20)
            << c.name << ": a short box is centred in it";
        EXPECT_DOUBLE_EQ(nodes[1].origin.x(), 100 - 222.5 + 15) << c.name;
        EXPECT_DOUBLE_EQ(nodes[2].origin.x(), nodes[1].origin.x() + 215) << c.name;
    }
}

TEST(AncestorLayoutTest, GenerationsAreClampedIntoTheirRange)
{
    const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {10, 10}, {20, 20}, {21, 20}, {1 << 30, 20}};
    for (const auto &[stored, shown] : cases)
        EXPECT_EQ(AncestorLayout::clampedGenerations(stored), shown) << stored;
    EXPECT_LT((2 << AncestorLayout::maximumGenerations), 1 << 30);
    EXPECT_GE(AncestorLayout::maximumBoxCount, 2047) << "ten full generations fit";
}

TEST(AncestorLayoutTest, ALongLineOfAncestorsNeedsNoDeepRecursion)
{
    // A hundred thousand generations: the walk keeps its own stack.
    const int count = 100000;
    std::vector<Node> nodes;
    nodes.reserve(count);
    for (int i = 0; i < count; ++i)
        nodes.push_back(box(100, 50, i + 1 < count ? std::vector<int>{i + 1} : std::vector<int>{}));
    AncestorLayout::computeRequiredSizes(nodes, 0, 10);
    AncestorLayout::align(nodes, 0, 0, {10, 20}, 0);
    EXPECT_DOUBLE_EQ(nodes.back().origin.x(), (count - 1) * 120.0);
    EXPECT_DOUBLE_EQ(nodes.back().origin.y(), 0);
}

TEST(AncestorLayoutTest, BadIndicesAndRepeatedNodesAreHarmless)
{
    // A parent index out of range is passed over; a node listed twice is laid out once.
    std::vector<Node> nodes = {box(100, 50, {1, 7, -2, 1}), box(100, 50)};
    AncestorLayout::computeRequiredSizes(nodes, 0, 10);
    AncestorLayout::align(nodes, 0, 0, {10, 20}, 0);
    EXPECT_DOUBLE_EQ(nodes[0].requiredHeight, 10 + 2 * (50 + 10));
    EXPECT_DOUBLE_EQ(nodes[1].origin.x(), 120);
    std::vector<Node> none;
    AncestorLayout::computeRequiredSizes(none, 0, 10);
    AncestorLayout::align(none, 0, 0, {}, 0);
    EXPECT_TRUE(none.empty());
}
