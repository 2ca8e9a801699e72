#pragma once
// A scene object of the 3D tree that a tube can attach to: a person box, or another tube (a child
// tube runs to the middle of its parents' tube).

#include "gl/engine/GLEngineTypes.h"
#include "gl/engine/views/GLEngineMeshObject.h"

class VirtualTree_ConnectionPointProtocol : public GLEngineMeshObject {
public:
    using GLEngineMeshObject::GLEngineMeshObject;

    // Where a tube of that type (0 partner, 1 child) attaches; no implementation uses the point.
    virtual GLEngineVertex connectionPointForConnectionType(int type, GLEngineVertex fromPoint) const = 0;
    // A box: highlighted or sub-highlighted; a tube: both of its ends are.
    virtual bool isHighlightedForConnections() const = 0;
};
