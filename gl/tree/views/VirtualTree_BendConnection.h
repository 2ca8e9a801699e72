#pragma once
// A partner tube that arches 40 mesh units out of the plane (towards −z when flipped), so that the
// couples of a person with several families stay apart; it attaches child tubes at the arch's top.

#include "gl/tree/views/VirtualTree_Connection.h"

class VirtualTree_BendConnection final : public VirtualTree_Connection {
public:
    VirtualTree_BendConnection(VirtualTree_ConnectionPointProtocol *object1,
                               VirtualTree_ConnectionPointProtocol *object2, int connectionType,
                               VirtualTree_3DView *view);

    bool flipped() const { return m_flipped; }
    void setFlipped(bool flipped) { m_flipped = flipped; }

    void resetMesh() override;
    std::span<const GLEngineVertex> axis() const override;
    GLEngineVertex connectionPointForConnectionType(int type, GLEngineVertex fromPoint) const override;
    void handle(float seconds) override;

private:
    bool m_flipped = false;
};
