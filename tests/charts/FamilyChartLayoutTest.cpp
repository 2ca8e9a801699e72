// The family chart's geometry without a window: generation rows and free spots inside a bubble,
// the side a sourced-out bubble is linked on, and the packing of bubbles by the layout tree.

#include "charts/FamilyChartBoxPlacement.h"
#include "charts/FamilyChartBubbleLayoutGrid.h"

#include <gtest/gtest.h>

using namespace FamilyChartBoxPlacement;
namespace Sides = FamilyChartBubbleSides;

TEST(FamilyChartBoxPlacementTest, RowsKeepARunningMaximumAndFollowEachOther70Apart)
{
    const Rows one = measureRowHeights({{0, 60}, {0, 80}, {0, 70}});
    EXPECT_EQ(one.firstRow, 0);
    EXPECT_EQ(one.heights, std::vector<int>({80}));

    // A short row below a tall one is as high as the tall one.
    const Rows rows = measureRowHeights({{-1, 90.7}, {0, 60}, {1, 40}});
    EXPECT_EQ(rows.firstRow, -1);
    EXPECT_EQ(rows.heights, std::vector<int>({90, 90, 90}));

    const Rows even = measureRowHeights({{-1, 60}, {0, 60}, {1, 60}});
    EXPECT_EQ(startPositionForRow(even, -1), 0);
    EXPECT_EQ(startPositionForRow(even, 0), 130);
    EXPECT_EQ(startPositionForRow(even, 1), 260);
    EXPECT_EQ(startPositionForRow(even, -5), 0) << "above the first row";
    EXPECT_EQ(startPositionForRow(even, 9), 390) << "rows without an entry add nothing";
    EXPECT_EQ(startPositionForRow(Rows{}, 3), 0) << "unmeasured";
    EXPECT_TRUE(measureRowHeights({}).heights.empty());
}

TEST(FamilyChartBoxPlacementTest, AFreeSpotIsTheNearestGapAndTheFirstOfEqualDistancesWins)
{
    const Rows rows = measureRowHeights({{0, 60}, {0, 60}, {1, 40}});
    const QSizeF box(200, 60);
    // An empty row: exactly at nearX, centred on the row.
    EXPECT_EQ(findFreeSpot(rows, 0, box, 0, {}), QPointF(0, 0));
    EXPECT_EQ(findFreeSpot(rows, 1, QSizeF(200, 40), 35, {}), QPointF(35, 130 + 30 - 20));
    // Next to a box at 0: left and right gaps are equally near, the left one (found first) wins,
    // and the new box ends 40 before the first.
    EXPECT_EQ(findFreeSpot(rows, 0, box, 0, {QRectF(0, 0, 200, 60)}), QPointF(-240, 0));
    // Nearer to the right gap.
    EXPECT_EQ(findFreeSpot(rows, 0, box, 10, {QRectF(0, 0, 200, 60)}), QPointF(240, 0));
    // A gap between two boxes that is too narrow is passed over; a wide enough one is taken.
    const std::vector<QRectF> tight = {QRectF(450, 0, 200, 60), QRectF(0, 0, 200, 60)};
    EXPECT_EQ(findFreeSpot(rows, 0, box, 300, tight), QPointF(690, 0)) << "the gap 240..450 is too narrow";
    const std::vector<QRectF> wide = {QRectF(0, 0, 200, 60), QRectF(600, 0, 200, 60)};
    EXPECT_EQ(findFreeSpot(rows, 0, box, 300, wide), QPointF(300, 0));
    // A row without an entry: no half height.
    EXPECT_EQ(findFreeSpot(rows, 4, box, 0, {}).y(), startPositionForRow(rows, 4) - 30);
}

TEST(FamilyChartBubbleSidesTest, TheSideOfALinkFollowsTheBoxFromTheBubblesCentre)
{
    const QRectF bubble(0, 0, 400, 200); // centre (200, 100)
    struct Case {
        QRectF box;
        int side;
    } cases[] = {
        {{350, 90, 20, 20}, Sides::Right},   // level with the centre, far right
        {{350, 100, 20, 20}, Sides::Right},  // slightly below, |dy| 10 < 160 / 4
        {{350, 150, 20, 20}, Sides::Bottom}, // clearly lower
        {{10, 90, 20, 20}, Sides::Left},     {{190, 0, 20, 20}, Sides::Top},
        {{190, 90, 20, 20}, Sides::Bottom}, // the centre itself counts as bottom
    };
    for (const Case &c : cases)
        EXPECT_EQ(Sides::findBestEdgeForBox(c.box, bubble), c.side) << c.box.x() << "," << c.box.y();
    EXPECT_EQ(Sides::turnedSide(Sides::Left), Sides::Top);
    EXPECT_EQ(Sides::turnedSide(Sides::Right), Sides::Bottom);
    EXPECT_EQ(Sides::turnedSide(Sides::Top), Sides::Left);
    EXPECT_EQ(Sides::turnedSide(Sides::Bottom), Sides::Right);
}

namespace {

struct Bubble final : FamilyChartLayoutBubble {
    explicit Bubble(QSizeF s) : size(s) {}
    QSizeF layoutSize() const override { return size; }
    void setLayoutOrigin(const QPointF &o) override { origin = o; }
    FamilyChartBubbleLayoutGridLeafNode *layoutGridLeafNode() const override { return leaf; }
    void setLayoutGridLeafNode(FamilyChartBubbleLayoutGridLeafNode *l) override { leaf = l; }
    QRectF frame() const { return {origin, size}; }
    QSizeF size;
    QPointF origin{-1, -1};
    FamilyChartBubbleLayoutGridLeafNode *leaf = nullptr;
};

} // namespace

TEST(FamilyChartBubbleLayoutGridTest, OneBubbleSitsAt15And15)
{
    Bubble a(QSizeF(300, 200));
    {
        FamilyChartBubbleLayoutGrid grid;
        FamilyChartBubbleLayoutGridLeafNode *leaf = grid.newTopLevelLeafNodeWithBubble(&a);
        EXPECT_EQ(a.leaf, leaf);
        grid.alignBubblesInGrid();
        EXPECT_EQ(a.origin, QPointF(15, 15));
        EXPECT_EQ(leaf->alignRect(), QRectF(10, 10, 310, 210));
    }
    EXPECT_EQ(a.leaf, nullptr) << "a bubble keeps no pointer to a leaf that went";
}

TEST(FamilyChartBubbleLayoutGridTest, BubblesTouchTheirSourceOnTheSideOfTheLinkAndFurtherOnesTurn)
{
    Bubble source(QSizeF(300, 200)), left(QSizeF(100, 80)), secondLeft(QSizeF(120, 60)),
        right(QSizeF(90, 90)), secondRight(QSizeF(90, 50)), top(QSizeF(50, 40)), bottom(QSizeF(60, 30)),
        alone(QSizeF(40, 40));
    FamilyChartBubbleLayoutGrid grid;
    FamilyChartBubbleLayoutGridLeafNode *root = grid.newTopLevelLeafNodeWithBubble(&source);
    FamilyChartBubbleLayoutGridLeafNode *leftLeaf = root->splitNodeAtSide(Sides::Left, &left);
    leftLeaf->splitNodeAtSide(Sides::turnedSide(Sides::Left), &secondLeft);
    FamilyChartBubbleLayoutGridLeafNode *rightLeaf = root->splitNodeAtSide(Sides::Right, &right);
    rightLeaf->splitNodeAtSide(Sides::turnedSide(Sides::Right), &secondRight);
    root->splitNodeAtSide(Sides::Top, &top);
    root->splitNodeAtSide(Sides::Bottom, &bottom);
    grid.newTopLevelLeafNodeWithBubble(&alone);
    ASSERT_EQ(grid.nodes().size(), 2u);
    grid.alignBubblesInGrid();

    const QRectF s = source.frame();
    EXPECT_LT(left.frame().right(), s.left());
    EXPECT_LT(secondLeft.frame().bottom(), left.frame().top()) << "a second left bubble goes above the first";
    EXPECT_GT(right.frame().left(), s.right());
    EXPECT_GT(secondRight.frame().top(), right.frame().bottom())
        << "a second right bubble goes below the first";
    EXPECT_LT(top.frame().bottom(), s.top());
    EXPECT_GT(bottom.frame().top(), s.bottom());
    EXPECT_NEAR(top.frame().center().x(), s.center().x(), 0.001) << "centred over its source";
    // Neighbours keep 10 units between them: each leaf is 10 larger than its bubble.
    EXPECT_GE(s.left() - left.frame().right(), 10);
    EXPECT_GE(right.frame().left() - s.right(), 10);
    // The second tree stacks below the first, 10 apart.
    const QSizeF first = grid.nodes()[0]->requiredSize();
    EXPECT_DOUBLE_EQ(alone.origin.y(), 10 + first.height() + 10 + 5);
    EXPECT_DOUBLE_EQ(alone.origin.x(), 15);
    // The first tree's leaves never overlap.
    const std::vector<const Bubble *> all = {&source,      &left, &secondLeft, &right,
                                             &secondRight, &top,  &bottom};
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(all[i]->frame().intersects(all[j]->frame())) << i << " meets " << j;
}

TEST(FamilyChartBubbleLayoutGridTest, ChildrenGrowInProportionToFillTheirRectangle)
{
    Bubble a(QSizeF(90, 10)), b(QSizeF(190, 10));
    FamilyChartBubbleLayoutGrid grid;
    grid.newTopLevelLeafNodeWithBubble(&a)->splitNodeAtSide(Sides::Right, &b);
    auto *split = dynamic_cast<FamilyChartBubbleLayoutGridSplitNode *>(grid.nodes()[0].get());
    ASSERT_NE(split, nullptr);
    EXPECT_FALSE(split->horizontal());
    EXPECT_EQ(split->requiredSize(), QSizeF(300, 20));
    split->alignNodeInRect(QRectF(0, 0, 600, 20));
    const auto *first = dynamic_cast<FamilyChartBubbleLayoutGridLeafNode *>(split->firstNode());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->bubble(), &a);
    EXPECT_EQ(first->alignRect(), QRectF(0, 0, 200, 20));
    EXPECT_EQ(a.origin, QPointF(55, 5));
    EXPECT_EQ(b.origin, QPointF(200 + 105, 5));
    // Never shrunk below the required size.
    split->alignNodeInRect(QRectF(0, 0, 10, 5));
    EXPECT_EQ(first->alignRect(), QRectF(0, 0, 100, 5));
}
