#pragma once
// Vector and box operations of the engine. Some names do not say what they compute (they are the
// names the rest of the engine calls): `dotProduct` answers the cross product and `substractVector`
// the first argument minus the second. Everything is single precision.

#include "gl/engine/GLEngineTypes.h"

class GLEngineGeometryUtils final {
public:
    GLEngineGeometryUtils() = delete;

    // a becomes the smallest box holding a and b.
    static void unionCube(GLEngineCube *a, const GLEngineCube *b);
    // Overlap on all three axes, bounds included: boxes that only touch intersect.
    static bool isCubeIntersectingCube(const GLEngineCube *a, const GLEngineCube *b);
    // Moves every component of start down and of end up by d; a negative d shrinks the box, and
    // nothing keeps start below end.
    static void expandCube(GLEngineCube *cube, float d);
    static float lengthOfVector(const GLEngineVertex *v);
    // The cross product a × b.
    static GLEngineVertex dotProduct(const GLEngineVertex *a, const GLEngineVertex *b);
    // a − b.
    static GLEngineVertex substractVector(const GLEngineVertex *a, const GLEngineVertex *b);
    // v turned by the rotation's angles (degrees) about y, then z, then x; an angle of exactly 0
    // is skipped, so a zero rotation answers v bit for bit.
    static GLEngineVertex rotateVector(const GLEngineVertex *v, GLEngineVertex rotation);
};
