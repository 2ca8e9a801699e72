// The engine's box and vector operations.

#include "gl/engine/GLEngineGeometryUtils.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// With the default tolerance of 0 each component must match exactly; only results that go through
// trigonometry need to pass one.
void expectVertex(const GLEngineVertex &v, float x, float y, float z, float tolerance = 0.0f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Compares bits, not values, so 0 and -0 would count as different.
bool same(const GLEngineCube &a, const GLEngineCube &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(EngineGeometry, UnionWithItselfOrAnInnerBoxKeepsTheBoxAndGrowsForAnOuterOne)
{
    const GLEngineCube box{{-1, -2, -3}, {1, 2, 3}};
    GLEngineCube a = box;
    GLEngineGeometryUtils::unionCube(&a, &box);
    EXPECT_TRUE(same(a, box));
    const GLEngineCube inner{{0, 0, 0}, {0.5f, 1, 1}};
    GLEngineGeometryUtils::unionCube(&a, &inner);
    EXPECT_TRUE(same(a, box));
    // Reaches beyond the box on x and on the low side of y only. Start takes the smaller value per
    // axis, end the larger: y runs from min(-2, -5) = -5 to max(2, 0) = 2.
    const GLEngineCube beside{{2, -5, 0}, {4, 0, 1}};
    GLEngineGeometryUtils::unionCube(&a, &beside);
    expectVertex(a.start, -1, -5, -3);
    expectVertex(a.end, 4, 2, 3);
}

TEST(EngineGeometry, BoxesIntersectWhenTheyOverlapOrTouchOnEveryAxis)
{
    struct Case {
        const char *what;
        GLEngineCube b;
        bool intersects;
    };
    const GLEngineCube a{{0, 0, 0}, {1, 1, 1}};
    const Case cases[] = {
        {"inside", {{0.2f, 0.2f, 0.2f}, {0.4f, 0.4f, 0.4f}}, true},
        {"around", {{-1, -1, -1}, {2, 2, 2}}, true},
        {"sharing a face", {{1, 0.5f, 0.5f}, {2, 2, 2}}, true},
        {"sharing a corner", {{1, 1, 1}, {2, 2, 2}}, true},
        {"apart on x only", {{1.01f, 0, 0}, {2, 1, 1}}, false},
        {"apart on z only", {{0, 0, -2}, {1, 1, -0.01f}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both argument orders are checked, since the answer must not depend on which box comes
        // first.
        EXPECT_EQ(GLEngineGeometryUtils::isCubeIntersectingCube(&a, &c.b), c.intersects);
        EXPECT_EQ(GLEngineGeometryUtils::isCubeIntersectingCube(&c.b, &a), c.intersects);
    }
}

TEST(EngineGeometry, ExpandingByANegativeAmountShrinksPastItself)
{
    GLEngineCube box{{0, 0, 0}, {1, 2, 3}};
    GLEngineGeometryUtils::expandCube(&box, 0.5f);
    expectVertex(box.start, -0.5f, -0.5f, -0.5f);
    expectVertex(box.end, 1.5f, 2.5f, 3.5f);
    // On x the box now runs from -0.5 to 1.5; moving both ends inwards by 1.5 gives a start of 1
    // and an end of 0.
    GLEngineGeometryUtils::expandCube(&box, -1.5f);
    expectVertex(box.start, 1, 1, 1);
    expectVertex(box.end, 0, 1, 2); // start above end on x: nothing keeps them in order
}

TEST(EngineGeometry, VectorOperationsComputeWhatTheyComputeWhateverTheirNames)
{
    const GLEngineVertex x{1, 0, 0}, y{0, 1, 0};
    expectVertex(GLEngineGeometryUtils::dotProduct(&x, &y), 0, 0, 1); // the cross product
    expectVertex(GLEngineGeometryUtils::dotProduct(&y, &x), 0, 0, -1);
    const GLEngineVertex a{5, 5, 5}, b{1, 2, 3};
    expectVertex(GLEngineGeometryUtils::substractVector(&a, &b), 4, 3, 2);
    // 9 + 16 + 144 = 169, whose root is exactly 13.
    const GLEngineVertex v{3, 4, 12};
    EXPECT_FLOAT_EQ(GLEngineGeometryUtils::lengthOfVector(&v), 13.0f);
}

TEST(EngineGeometry, RotationTurnsAboutYThenZThenX)
{
    const GLEngineVertex x{1, 0, 0};
    // Angles are in degrees. The tolerance is needed because the sine and cosine of 90 degrees are
    // not exact in floating point.
    expectVertex(GLEngineGeometryUtils::rotateVector(&x, {0, 90, 0}), 0, 0, -1, 1e-6f);
    expectVertex(GLEngineGeometryUtils::rotateVector(&x, {0, 0, 90}), 0, 1, 0, 1e-6f);
    // y first takes x to −z, which the turn about x then takes to y; the other order would leave x
    // on the z axis.
    expectVertex(GLEngineGeometryUtils::rotateVector(&x, {90, 90, 0}), 0, 1, 0, 1e-6f);

    // A zero rotation must give the input back bit for bit. The tiny z would be lost in the
    // rounding of any sum with a larger component. The result's name hides the helper of the same
    // name, hence the direct memcmp.
    const GLEngineVertex odd{0.1f, -7.25f, 1e-30f};
    const GLEngineVertex same = GLEngineGeometryUtils::rotateVector(&odd, {0, 0, 0});
    EXPECT_EQ(std::memcmp(&same, &odd, sizeof odd), 0);
}

} // namespace
