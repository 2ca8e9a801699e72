/*
 * Works component by component on vertices and on boxes given by two corners. The box tests expect
 * start to be the lower corner on each axis and don't check it. unionCube and expandCube change
 * their cube in place, while the vector functions leave their arguments alone and answer new
 * values.
 */
#include "gl/engine/GLEngineGeometryUtils.h"

#include <algorithm>
#include <cmath>

// Both boxes count in full: if a starts as a zeroed box, the result also takes in the origin.
void GLEngineGeometryUtils::unionCube(GLEngineCube *a, const GLEngineCube *b)
{
    a->start.x = std::min(a->start.x, b->start.x);
    a->start.y = std::min(a->start.y, b->start.y);
    a->start.z = std::min(a->start.z, b->start.z);
    a->end.x = std::max(a->end.x, b->end.x);
    a->end.y = std::max(a->end.y, b->end.y);
    a->end.z = std::max(a->end.z, b->end.z);
}

namespace {
bool overlaps(float aStart, float aEnd, float bStart, float bEnd)
{
    // Two ranges meet exactly when one of them starts inside the other. For 0 to 2 and 2 to 5 the
    // second start, 2, lies in the first range, so they overlap.
    return (aStart >= bStart && aStart <= bEnd) || (bStart >= aStart && bStart <= aEnd);
}
} // namespace

bool GLEngineGeometryUtils::isCubeIntersectingCube(const GLEngineCube *a, const GLEngineCube *b)
{
    return overlaps(a->start.x, a->end.x, b->start.x, b->end.x) &&
           overlaps(a->start.y, a->end.y, b->start.y, b->end.y) &&
           overlaps(a->start.z, a->end.z, b->start.z, b->end.z);
}

void GLEngineGeometryUtils::expandCube(GLEngineCube *cube, float d)
{
    cube->start.x -= d;
    cube->start.y -= d;
    cube->start.z -= d;
    cube->end.x += d;
    cube->end.y += d;
    cube->end.z += d;
}

float GLEngineGeometryUtils::lengthOfVector(const GLEngineVertex *v)
{
    return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

// The order of the arguments matters: (1, 0, 0) and (0, 1, 0) give (0, 0, 1), swapped they give
// (0, 0, -1).
GLEngineVertex GLEngineGeometryUtils::dotProduct(const GLEngineVertex *a, const GLEngineVertex *b)
{
    return {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

GLEngineVertex GLEngineGeometryUtils::substractVector(const GLEngineVertex *a, const GLEngineVertex *b)
{
    return {a->x - b->x, a->y - b->y, a->z - b->z};
}

GLEngineVertex GLEngineGeometryUtils::rotateVector(const GLEngineVertex *v, GLEngineVertex rotation)
{
    constexpr float radiansPerDegree = 0.017453292f;
    GLEngineVertex r = *v;
    // The turns build on each other, so their order is part of the result. A y angle of 90 takes
    // (0, 0, 1) to about (1, 0, 0), and a z angle of 90 then takes that to about (0, 1, 0).
    if (rotation.y != 0.0f) {
        const float angle = rotation.y * radiansPerDegree;
        const float c = std::cos(angle), s = std::sin(angle);
        r = {r.x * c + r.z * s, r.y, -r.x * s + r.z * c};
    }
    if (rotation.z != 0.0f) {
        const float angle = rotation.z * radiansPerDegree;
        const float c = std::cos(angle), s = std::sin(angle);
        r = {r.x * c - r.y * s, r.x * s + r.y * c, r.z};
    }
    if (rotation.x != 0.0f) {
        const float angle = rotation.x * radiansPerDegree;
        const float c = std::cos(angle), s = std::sin(angle);
        r = {r.x, r.y * c - r.z * s, r.y * s + r.z * c};
    }
    return r;
}
