// The exploration view's arithmetic: rows, order keys, hit areas, where a family's lines meet and
// how the partner arc runs.

#include "gl/exploration/ExplorationGeometry.h"

#include <gtest/gtest.h>

using namespace ExplorationGeometry;

TEST(ExplorationGeometry, TheChildrenJunctionLiesAtThirteenTwelfthsOfASharedX)
{
    // Parents at x = −50 and 50 and children at −50 and 50, rows at 0 and 125, cards 50 high.
    EXPECT_EQ(childrenLineJunction({0, 25}, {0, 100}), QPointF(0, 62.5));
    // The same family 300 to the right: the junction is not the plain midpoint.
    const QPointF shifted = childrenLineJunction({300, 25}, {300, 100});
    EXPECT_DOUBLE_EQ(shifted.x(), 325.0);
    EXPECT_DOUBLE_EQ(shifted.x(), 13.0 / 12.0 * 300.0);
    EXPECT_DOUBLE_EQ(shifted.y(), 62.5);
    const QPointF left = childrenLineJunction({-120, 0}, {-120, 100});
    EXPECT_DOUBLE_EQ(left.x(), -130.0);
    // Different x values: the mean of 1.5 × T and B / 1.5.
    EXPECT_DOUBLE_EQ(childrenLineJunction({100, 0}, {-150, 50}).x(), (150.0 - 100.0) * 0.5);
}

TEST(ExplorationGeometry, ThePartnerArcRisesFifteenAtItsMiddleAndEndsOnTheSecondCard)
{
    EXPECT_EQ(partnerArcPoint({0, 0}, {100, 0}, 0), QPointF(0, 0));
    const QPointF middle = partnerArcPoint({0, 0}, {100, 0}, 10);
    EXPECT_DOUBLE_EQ(middle.x(), 50.0);
    EXPECT_DOUBLE_EQ(middle.y(), -15.0);
    const QPointF end = partnerArcPoint({0, 0}, {100, 0}, 20);
    EXPECT_DOUBLE_EQ(end.x(), 100.0);
    EXPECT_NEAR(end.y(), 0.0, 1e-12);
    EXPECT_FLOAT_EQ(partnerArcGlow(0), 0.0f);
    EXPECT_FLOAT_EQ(partnerArcGlow(10), 0.6f);
    EXPECT_FLOAT_EQ(partnerArcGlow(20), 0.0f);
}

TEST(ExplorationGeometry, RowsLieAQuarterMoreThanTheDistanceApartAroundTheMiddle)
{
    EXPECT_EQ(rowYPosition(0, 3, 100), -187);
    EXPECT_EQ(rowYPosition(1, 3, 100), -62);
    EXPECT_EQ(rowYPosition(2, 3, 100), 62);
    EXPECT_EQ(rowYPosition(0, 1, 100), -62);
    EXPECT_FLOAT_EQ(alignedX(0, 3, 100), -100);
    EXPECT_FLOAT_EQ(alignedX(2, 3, 100), 100);
    EXPECT_FLOAT_EQ(alignedX(0, 1, 100), 0);
}

TEST(ExplorationGeometry, TheDepthFactorGrowsDownwardsAndShrinksUpwards)
{
    EXPECT_FLOAT_EQ(depthFactor(0, 0), 3);
    EXPECT_FLOAT_EQ(depthFactor(0, 1), 4);
    EXPECT_FLOAT_EQ(depthFactor(3, 0), 0);
    EXPECT_FLOAT_EQ(depthFactor(4, 0), -1);
}

TEST(ExplorationGeometry, TheHitAreaIsSixtyTwoSquareWithItsRightAndBottomEdgesOutside)
{
    const QRectF hit = cardHitRect({0, 0}, {50, 50});
    EXPECT_EQ(hit, QRectF(-31, -31, 62, 62));
    EXPECT_TRUE(rectContains(hit, {30, 0}));
    EXPECT_FALSE(rectContains(hit, {31, 0}));
    EXPECT_TRUE(rectContains(hit, {-31, -31}));
    EXPECT_FALSE(rectContains(hit, {0, 31}));
}

TEST(ExplorationGeometry, RoundingGoesHalfAwayFromZeroAndTruncationTowardZero)
{
    EXPECT_FLOAT_EQ(rnd(2.5), 3);
    EXPECT_FLOAT_EQ(rnd(-2.5), -3);
    EXPECT_EQ(truncated(-62.5), -62);
    EXPECT_EQ(truncated(101.5), 101);
}
