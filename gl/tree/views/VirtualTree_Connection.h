#pragma once
// A tube of the 3D tree: a partner tube (type 0) from the man's to the woman's box, or a child tube
// (type 1) from a child's box to its parents' tube or single parent. Every frame it follows its two
// ends (middle, length, direction), hides while either end is hidden, fades with them and eases
// towards the colour of the "connectionsColor" scheme, brighter while both ends are highlighted.
// The ends are not owned: the view's mesh object list owns them and the tube.

#include "gl/tree/views/VirtualTree_ConnectionPointProtocol.h"

#include <span>

class VirtualTree_3DView;

class VirtualTree_Connection : public VirtualTree_ConnectionPointProtocol {
public:
    static constexpr int partnerType = 0;
    static constexpr int childType = 1;

    VirtualTree_Connection(VirtualTree_ConnectionPointProtocol *object1,
                           VirtualTree_ConnectionPointProtocol *object2, int connectionType,
                           VirtualTree_3DView *view);

    VirtualTree_ConnectionPointProtocol *object1() const { return m_object1; }
    VirtualTree_ConnectionPointProtocol *object2() const { return m_object2; }
    int type() const { return m_type; }
    GLEngineColor targetColor() const { return m_targetColor; }

    // Onto the view's shared tube mesh.
    virtual void resetMesh();
    // The polyline the mesh's rings are strung on, in mesh units.
    virtual std::span<const GLEngineVertex> axis() const;
    // The target colour of the scheme; a scheme outside 0 to 2 leaves it.
    void resetColor();
    // A box: highlighted or sub-highlighted; a tube: both ends pass; nullptr: no.
    static bool checkObjectHighlighted(const VirtualTree_ConnectionPointProtocol *object);

    GLEngineVertex connectionPointForConnectionType(int type, GLEngineVertex fromPoint) const override;
    bool isHighlightedForConnections() const override;
    void handle(float seconds) override;

protected:
    VirtualTree_3DView *treeView() const { return m_treeView; }
    // The average of the ends' points for the tube's own type.
    GLEngineVertex middleOfEnds() const;

private:
    VirtualTree_3DView *m_treeView;
    VirtualTree_ConnectionPointProtocol *m_object1;
    VirtualTree_ConnectionPointProtocol *m_object2;
    GLEngineVertex m_lastPosition1;
    GLEngineVertex m_lastPosition2;
    int m_type;
    GLEngineColor m_targetColor;
    const int *m_connectionsColor;
};
