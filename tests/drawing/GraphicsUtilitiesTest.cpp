/*
 * Checks the plane geometry of GraphicsUtilities against worked values: angles, distances,
 * vectors, segment crossings, bounds and the fitting of sizes into boxes. The larger tests keep a
 * table of a local Case struct and run it through one loop, so a new case is one more row. Results
 * go through expectPoint and expectRect, which compare coordinate by coordinate within a
 * tolerance. Special answers are pinned as well, such as the origin for segments that do not meet
 * and the largest float for a segment without length. LogCapture serves the one test that expects
 * a logged message.
 */
#include "drawing/GraphicsUtilities.h"

#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double Pi = 3.141592653589793;
// The largest float held as a qreal, used as the answer for "no distance". Neighbouring doubles of
// this size lie far more than 1e-9 apart, so even a comparison with tolerance accepts nothing but
// this exact value.
constexpr qreal LargestFloat = std::numeric_limits<float>::max();

// The checks are non-fatal, so a wrong x does not hide a wrong y and a loop over cases goes on. A
// failure is reported at the lines in here; a SCOPED_TRACE in the caller tells which case it was.
void expectPoint(const QPointF &actual, const QPointF &expected, qreal tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

void expectRect(const QRectF &actual, const QRectF &expected, qreal tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

// True when none of the four values is infinite or NaN, as a division by a zero width or height
// would make them.
bool isFinite(const QRectF &rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height());
}

// Captures what the library logs while a test runs.
class LogCapture final {
public:
    LogCapture()
    {
        // The list is static and outlives a capture, so messages of an earlier one have to go
        // before the new handler is installed.
        s_messages.clear();
        m_previous = qInstallMessageHandler(&LogCapture::record);
    }
    // Puts back the handler that was active before, so later tests log as usual even when the test
    // body returned early through an ASSERT.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList &messages() const { return s_messages; }

private:
    // Stores the message without passing it on to the previous handler, so captured messages are
    // not printed.
    static void record(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        s_messages.append(message);
    }
    // Static because Qt's message handler is a plain function pointer and gets no object to write
    // to. Two captures alive at once would share this list.
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(GraphicsUtilitiesAngle, AngleOfRayCoversEveryQuadrantAndTheAxes)
{
    struct Case {
        QPointF ray;
        double angle;
        double tolerance;
    };
    // The ray along negative x must give exactly Pi, and so must the ray without length. The two
    // vertical rays may be off by 1e-5. The last ray lies just below the negative x axis, where
    // the angle jumps: about -Pi + 1e-9, not Pi.
    const Case cases[] = {
        {{1, 0}, 0, 0},
        {{0, 1}, Pi / 2, 1e-5},
        {{-1, 0}, Pi, 0},
        {{0, -1}, -Pi / 2, 1e-5},
        {{0, 0}, Pi, 0},
        {{1, 1}, Pi / 4, 1e-12},
        {{-1, 1}, 3 * Pi / 4, 1e-12},
        {{-1, -1}, -3 * Pi / 4, 1e-12},
        {{1, -1}, -Pi / 4, 1e-12},
        {{-1, -1e-9}, -Pi, 1e-8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "ray (" << c.ray.x() << ", " << c.ray.y() << ")");
        const qreal angle = GraphicsUtilities::angleOfRay(c.ray);
        EXPECT_NEAR(angle, c.angle, c.tolerance);
        // The range is half open: Pi belongs to it and -Pi does not, so one direction cannot come
        // back under two different angles.
        EXPECT_GT(angle, -Pi);
        EXPECT_LE(angle, Pi);
    }
}

TEST(GraphicsUtilitiesAngle, RotatePointTurnsFromXTowardsY)
{
    struct Case {
        QPointF point;
        QPointF centre;
        double degrees;
        QPointF expected;
    };
    // A positive angle turns x towards y. For the point (15, 20) about (10, 20) the offset is (5,
    // 0); turned by 270 degrees it becomes (0, -5), which gives (10, 15). A point that is its own
    // centre stays put whatever the angle.
    const Case cases[] = {
        {{1, 0}, {0, 0}, 90, {0, 1}},
        {{1, 0}, {0, 0}, 180, {-1, 0}},
        {{1, 0}, {0, 0}, -90, {0, -1}},
        {{1, 0}, {0, 0}, 360, {1, 0}},
        {{1, 0}, {0, 0}, 45, {std::sqrt(0.5), std::sqrt(0.5)}},
        {{6, 5}, {5, 5}, 90, {5, 6}},
        {{15, 20}, {10, 20}, 270, {10, 15}},
        {{3, 4}, {3, 4}, 123, {3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "degrees " << c.degrees);
        expectPoint(GraphicsUtilities::rotatePoint(c.point, c.centre, c.degrees), c.expected, 1e-12);
    }
}

TEST(GraphicsUtilitiesDistance, DistanceToSegmentUsesTheNearestPartOfTheSegment)
{
    struct Case {
        const char *name;
        QPointF point;
        QPointF origin;
        QPointF destination;
        qreal distance;
    };
    // Past an end, the distance is that to the end point: (13, 4) is off (10, 0) by (3, 4), hence
    // 5, though the endless line is only 4 away. A segment without length answers LargestFloat
    // even when the point lies on it, so it loses any search for the nearest line.
    const Case cases[] = {
        {"foot inside the segment", {5, 3}, {0, 0}, {10, 0}, 3},
        {"on the segment", {7, 0}, {0, 0}, {10, 0}, 0},
        {"beyond the destination", {13, 4}, {0, 0}, {10, 0}, 5},
        {"before the origin", {-3, -4}, {0, 0}, {10, 0}, 5},
        {"diagonal segment", {0, 10}, {0, 0}, {10, 10}, std::sqrt(50.0)},
        {"segment without length", {5, 5}, {2, 2}, {2, 2}, LargestFloat},
        {"segment without length through the point", {2, 2}, {2, 2}, {2, 2}, LargestFloat},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(GraphicsUtilities::distanceOfPointToLineOriginAbsoluteDestination(c.point, c.origin,
                                                                                      c.destination),
                    c.distance, 1e-9);
    }
}

TEST(GraphicsUtilitiesDistance, PointDistancesAndLengths)
{
    EXPECT_DOUBLE_EQ(GraphicsUtilities::distanceOfPoint({1, 1}, {4, 5}), 5);
    EXPECT_DOUBLE_EQ(GraphicsUtilities::distanceOfPoint({4, 5}, {1, 1}), 5);
    EXPECT_DOUBLE_EQ(GraphicsUtilities::distanceOfPoint({2, 2}, {2, 2}), 0);
    EXPECT_DOUBLE_EQ(GraphicsUtilities::length({3, -4}), 5);
    EXPECT_DOUBLE_EQ(GraphicsUtilities::length({0, 0}), 0);
    EXPECT_DOUBLE_EQ(GraphicsUtilities::dotProductWithPoint({2, 3}, {4, 5}), 23);
    EXPECT_DOUBLE_EQ(GraphicsUtilities::dotProductWithPoint({1, 2}, {-2, 1}), 0);
}

TEST(GraphicsUtilitiesDistance, NearestPointKeepsTheFirstOfEquallyNearPoints)
{
    const QList<QPointF> points = {{10, 0}, {0, 10}, {-10, 0}, {3, 4}, {4, 3}};
    // Both (3, 4) and (4, 3) are 5 away from the origin; the earlier one in the list wins, so the
    // order of the points decides ties.
    expectPoint(GraphicsUtilities::nearestPointInArray(points, {0, 0}), {3, 4});
    expectPoint(GraphicsUtilities::nearestPointInArray(points, {0, 9}), {0, 10});
    expectPoint(GraphicsUtilities::nearestPointInArray(points, {-100, 0}), {-10, 0});
    expectPoint(GraphicsUtilities::nearestPointInArray({{0, 2}, {2, 0}, {0, -2}}, {0, 0}), {0, 2});
    expectPoint(GraphicsUtilities::nearestPointInArray({{7, 8}}, {1000, 1000}), {7, 8});
}

TEST(GraphicsUtilitiesDistance, NearestPointOfAnEmptyListLogsAndAnswersTheOrigin)
{
    // Has to exist before the call below, or the message would go to the usual handler.
    LogCapture log;
    expectPoint(GraphicsUtilities::nearestPointInArray({}, {5, 5}), {0, 0});
    // Fatal, because first() on the next line needs a message to be there.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first(), QStringLiteral("No Points for distance measuring specified!"));
}

TEST(GraphicsUtilitiesDistance, NearestPointOnRectangleClampsOutsidePoints)
{
    const QRectF rect(0, 0, 10, 10);
    struct Case {
        QPointF point;
        QPointF expected;
    };
    // Each coordinate is clamped by itself: (15, -5) has x cut to 10 and y raised to 0. A point
    // inside comes back unchanged and is not moved to the nearest edge.
    const Case cases[] = {
        {{15, -5}, {10, 0}}, {{5, 5}, {5, 5}},     {{-3, 4}, {0, 4}}, {{4, 20}, {4, 10}},
        {{-1, -1}, {0, 0}},  {{10, 10}, {10, 10}}, {{0, 0}, {0, 0}},  {{12, 12}, {10, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "point (" << c.point.x() << ", " << c.point.y() << ")");
        expectPoint(GraphicsUtilities::findNearestPointOnRectangle(rect, c.point), c.expected);
    }
    // A rectangle away from the origin shows that the clamping uses its edges and not just its
    // size.
    expectPoint(GraphicsUtilities::findNearestPointOnRectangle({100, 50, 20, 10}, {0, 0}), {100, 50});
}

TEST(GraphicsUtilitiesVectors, VectorArithmetic)
{
    expectPoint(GraphicsUtilities::addVector({1, 2}, {3, -5}), {4, -3});
    // Multiplies component by component, (2 * 4, 3 * 5); the dot product of the same vectors would
    // be 23.
    expectPoint(GraphicsUtilities::multipyVector({2, 3}, {4, 5}), {8, 15});
    expectPoint(GraphicsUtilities::multipyVector({-2, 3}, {4, 0}), {-8, 0});
    // Takes (x, y) to (y, -x), the opposite sense to rotatePoint with +90 degrees, which would
    // give (-2, 1). Done twice it negates the vector.
    expectPoint(GraphicsUtilities::flipBy90Degrees({1, 2}), {2, -1});
    expectPoint(GraphicsUtilities::flipBy90Degrees(GraphicsUtilities::flipBy90Degrees({1, 2})), {-1, -2});
    expectPoint(GraphicsUtilities::scaleVector({1.5, -2}, 4), {6, -8});
    expectPoint(GraphicsUtilities::scaleVector({1.5, -2}, 0), {0, 0});
}

TEST(GraphicsUtilitiesVectors, NormalizeGivesUnitVectorsAndKeepsTheZeroVector)
{
    expectPoint(GraphicsUtilities::normalize({3, 4}), {0.6, 0.8});
    expectPoint(GraphicsUtilities::normalize({0, -7}), {0, -1});
    // The zero vector has no direction; dividing by its length would give NaN.
    expectPoint(GraphicsUtilities::normalize({0, 0}), {0, 0});
    EXPECT_NEAR(GraphicsUtilities::length(GraphicsUtilities::normalize({1e-3, 2e-3})), 1, 1e-12);
}

TEST(GraphicsUtilitiesIntersection, SegmentsCrossOnlyWithinBothSegments)
{
    struct Case {
        const char *name;
        QPointF p1, p2, p3, p4;
        QPointF expected;
    };
    // The answer (0, 0) stands for "no crossing", so a true crossing at the origin could not be
    // told from it, and the cases that do cross meet elsewhere. End points count as part of a
    // segment. In "lines cross beyond the first segment" the lines meet at (5, 5), but the first
    // segment ends at (4, 4). Overlapping collinear segments count as not crossing.
    const Case cases[] = {
        {"crossing diagonals", {0, 0}, {10, 10}, {0, 10}, {10, 0}, {5, 5}},
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, {0, 0}},
        {"collinear", {0, 0}, {10, 0}, {5, 0}, {15, 0}, {0, 0}},
        {"touching at an end point", {0, 0}, {10, 0}, {10, 0}, {10, 10}, {10, 0}},
        {"T at the end of the second", {0, 5}, {10, 5}, {4, 5}, {4, 9}, {4, 5}},
        {"lines cross beyond the first segment", {0, 0}, {4, 4}, {0, 10}, {10, 0}, {0, 0}},
        {"lines cross beyond the second segment", {0, 0}, {10, 10}, {0, 10}, {4, 6}, {0, 0}},
        {"degenerate first segment", {3, 3}, {3, 3}, {0, 10}, {10, 0}, {0, 0}},
        {"off-origin crossing", {2, 1}, {2, 9}, {0, 3}, {8, 3}, {2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectPoint(GraphicsUtilities::intersectLineStartPoint(c.p1, c.p2, c.p3, c.p4), c.expected, 1e-12);
    }
}

TEST(GraphicsUtilitiesBounds, BoundsOfPoints)
{
    expectRect(GraphicsUtilities::boundsOfPoints({{1, 2}, {3, -1}}), {1, -1, 2, 3});
    expectRect(GraphicsUtilities::boundsOfPoints({{3, -1}, {1, 2}, {2, 0}}), {1, -1, 2, 3});
    expectRect(GraphicsUtilities::boundsOfPoints({{5, 6}}), {5, 6, 0, 0});
    // The maxima start at -10000, not at the lowest float.
    expectRect(GraphicsUtilities::boundsOfPoints({{-20000, -20000}}), {-20000, -20000, 10000, 10000});

    // Without points the minima keep their starting value and the maxima theirs, so width and
    // height come out negative. Callers can recognise the empty case by that.
    const QRectF empty = GraphicsUtilities::boundsOfPoints({});
    EXPECT_EQ(empty.x(), LargestFloat);
    EXPECT_EQ(empty.y(), LargestFloat);
    EXPECT_LT(empty.width(), 0);
    EXPECT_LT(empty.height(), 0);
}

TEST(GraphicsUtilitiesFitting, CenterRectCentresWhereThereIsRoomAndAddsTheOffset)
{
    struct Case {
        QRectF rect;
        QRectF bounds;
        QRectF expected;
    };
    // First case: 100 + (50 - 10) / 2 + 5 = 125 and 100 + (20 - 10) / 2 + 5 = 110. Along an axis
    // where the rectangle is larger than the bounds it starts at their edge: 80 in 50 stays at x 0
    // and does not move to -15.
    const Case cases[] = {
        {{5, 5, 10, 10}, {100, 100, 50, 20}, {125, 110, 10, 10}},
        {{0, 0, 80, 10}, {0, 0, 50, 20}, {0, 5, 80, 10}},
        {{0, 0, 10, 80}, {0, 0, 50, 20}, {20, 0, 10, 80}},
        {{0, 0, 50, 20}, {10, 10, 50, 20}, {10, 10, 50, 20}},
        {{0, 0, 0, 0}, {0, 0, 100, 50}, {50, 25, 0, 0}},
    };
    for (const Case &c : cases)
        expectRect(GraphicsUtilities::centerRect(c.rect, c.bounds), c.expected);
}

TEST(GraphicsUtilitiesFitting, ProportionalScalingEnlargesAndReducesInBothOrientations)
{
    struct Case {
        const char *name;
        QSizeF size;
        QSizeF box;
        QSizeF expected;
    };
    // The expected sizes follow the smaller of the two ratios of box to size: 200 x 100 into 100 x
    // 400 gives 0.5 and 4, so 0.5 and 100 x 50. A ratio above 1 enlarges.
    const Case cases[] = {
        {"landscape reduced", {200, 100}, {50, 50}, {50, 25}},
        {"landscape enlarged", {10, 5}, {100, 100}, {100, 50}},
        {"portrait reduced", {100, 200}, {50, 50}, {25, 50}},
        {"portrait enlarged", {5, 10}, {100, 100}, {50, 100}},
        {"landscape into a wider box", {200, 100}, {400, 100}, {200, 100}},
        {"landscape into a taller box", {200, 100}, {100, 400}, {100, 50}},
        {"same proportions", {30, 20}, {90, 60}, {90, 60}},
        {"picture of the image export", {8192, 2048}, {4096, 4096}, {4096, 1024}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QSizeF result = GraphicsUtilities::proportionallyScaleSize(c.size, c.box);
        EXPECT_NEAR(result.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(result.height(), c.expected.height(), 1e-9);
    }
}

TEST(GraphicsUtilitiesFitting, ProportionalScalingOfSizesWithoutAreaAnswersTheEmptySize)
{
    // Each pair has a zero or negative side in the size or in the box. The answer is 0 x 0, not a
    // NaN from 0 / 0 or a mirrored size.
    const QSizeF cases[][2] = {
        {{0, 0}, {100, 100}}, {{0, 50}, {100, 100}},  {{50, 0}, {100, 100}}, {{50, 50}, {0, 0}},
        {{50, 0}, {100, 0}},  {{-10, 5}, {100, 100}}, {{10, 5}, {100, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c[0].width() << "x" << c[0].height() << " into " << c[1].width()
                                        << "x" << c[1].height());
        EXPECT_EQ(GraphicsUtilities::proportionallyScaleSize(c[0], c[1]), QSizeF(0, 0));
    }
}

TEST(GraphicsUtilitiesFitting, ScaledRectFillsTheBoundsAlongOneAxis)
{
    struct Case {
        QRectF bounds;
        QSizeF size;
        QRectF expected;
    };
    // The first two sizes differ 40 times but share their proportions, so they fill the same
    // rectangle. A size without area becomes an empty rectangle at the centre of the bounds.
    const Case cases[] = {
        {{0, 0, 100, 100}, {10, 5}, {0, 25, 100, 50}}, {{0, 0, 100, 100}, {400, 200}, {0, 25, 100, 50}},
        {{0, 0, 100, 100}, {5, 10}, {25, 0, 50, 100}}, {{10, 20, 100, 100}, {10, 5}, {10, 45, 100, 50}},
        {{0, 0, 100, 100}, {0, 0}, {50, 50, 0, 0}},
    };
    for (const Case &c : cases)
        expectRect(GraphicsUtilities::scaledRectInBounds(c.bounds, c.size), c.expected);
}

TEST(GraphicsUtilitiesFitting, FittedRectShrinksButNeverEnlarges)
{
    struct Case {
        const char *name;
        QRectF bounds;
        QSizeF size;
        QRectF expected;
    };
    // The case "wide, still too tall after the width" needs both steps: 200 x 100 is cut to 100 x
    // 50 for the width, then to 80 x 40 for the height, and is centred at x 10. Bounds of negative
    // size give an empty rectangle at their own x and y.
    const Case cases[] = {
        {"small size is only centred", {0, 0, 100, 100}, {10, 5}, {45, 47.5, 10, 5}},
        {"too wide", {0, 0, 100, 100}, {200, 100}, {0, 25, 100, 50}},
        {"too tall", {0, 0, 100, 100}, {100, 200}, {25, 0, 50, 100}},
        {"wide, still too tall after the width", {0, 0, 100, 40}, {200, 100}, {10, 0, 80, 40}},
        {"exactly fitting", {0, 0, 100, 50}, {100, 50}, {0, 0, 100, 50}},
        {"offset bounds", {20, 20, 60, 60}, {120, 60}, {20, 35, 60, 30}},
        {"empty size", {0, 0, 100, 100}, {0, 0}, {50, 50, 0, 0}},
        {"shrinking a line without height", {0, 0, 100, 100}, {200, 0}, {50, 50, 0, 0}},
        {"bounds of a view smaller than its insets", {20, 20, -10, -10}, {30, 20}, {20, 20, 0, 0}},
        {"empty bounds", {0, 0, 0, 0}, {30, 20}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF result = GraphicsUtilities::fittedRectInBounds(c.bounds, c.size);
        // Tells a division by zero apart from a merely wrong position, which the comparison below
        // reports.
        EXPECT_TRUE(isFinite(result));
        expectRect(result, c.expected);
    }
}
