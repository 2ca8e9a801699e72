/*
 * Turns the straight tube of the base class into an arched one by swapping its mesh, its axis and
 * the point where other tubes attach. Flipping moves that point at once, while the tube itself
 * turns over at the next handle().
 */
#include "gl/tree/views/VirtualTree_BendConnection.h"

#include "gl/engine/GLEngineMesh.h"
#include "gl/tree/VirtualTree_SharedMeshData.h"
#include "gl/tree/views/VirtualTree_3DView.h"

VirtualTree_BendConnection::VirtualTree_BendConnection(VirtualTree_ConnectionPointProtocol *object1,
                                                       VirtualTree_ConnectionPointProtocol *object2,
                                                       int connectionType, VirtualTree_3DView *view)
    : VirtualTree_Connection(object1, object2, connectionType, view)
{
    // The base made the straight tube (no virtual call reaches here from its constructor).
    VirtualTree_BendConnection::resetMesh();
}

void VirtualTree_BendConnection::resetMesh()
{
    removeAllMeshs();
    if (auto data = treeView()->meshDataForName(VirtualTree_SharedMeshData::bendConnectionName))
        addMesh(std::make_unique<GLEngineMesh>(std::move(data)));
}

std::span<const GLEngineVertex> VirtualTree_BendConnection::axis() const
{
    return VirtualTree_SharedMeshData::bendConnectionAxis();
}

GLEngineVertex VirtualTree_BendConnection::connectionPointForConnectionType(int, GLEngineVertex) const
{
    GLEngineVertex top = middleOfEnds();
    const float lift = scale().z * 40.0f;
    top.z += m_flipped ? -lift : lift;
    return top;
}

void VirtualTree_BendConnection::handle(float seconds)
{
    // The base places the tube first; the turn is applied even when it returned early for a hidden
    // end.
    VirtualTree_Connection::handle(seconds);
    GLEngineVertex r = rotation();
    const float turn = m_flipped ? 180.0f : 0.0f;
    if (r.x != turn) {
        r.x = turn;
        setRotation(r);
        invalidateTranslatedBoundingBox();
    }
}
