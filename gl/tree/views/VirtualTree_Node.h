#pragma once
// A family of the 3D tree: its couple (either may be missing), its child boxes in the order added,
// and the tubes between them, built once. Owned by the view; points at boxes and tubes the view's
// mesh object list owns.

#include <vector>

class VirtualTree_3DView;
class VirtualTree_Connection;
class VirtualTree_Person;

class VirtualTree_Node final {
public:
    explicit VirtualTree_Node(VirtualTree_3DView *view) : m_view(view) {}

    VirtualTree_3DView *view() const { return m_view; }
    VirtualTree_Person *manBox() const { return m_manBox; }
    void setManBox(VirtualTree_Person *box) { m_manBox = box; }
    VirtualTree_Person *womanBox() const { return m_womanBox; }
    void setWomanBox(VirtualTree_Person *box) { m_womanBox = box; }
    // The box whose expansion created the node.
    VirtualTree_Person *superBox() const { return m_superBoxInNode; }
    void setSuperBox(VirtualTree_Person *box) { m_superBoxInNode = box; }
    const std::vector<VirtualTree_Person *> &childBoxes() const { return m_childBoxes; }
    void addChildBox(VirtualTree_Person *box) { m_childBoxes.push_back(box); }
    // The woman for the man, the man for the woman, else nullptr.
    VirtualTree_Person *getOtherParentForPerson(const VirtualTree_Person *box) const;
    void removeAllPersonsAndConnections();

    const std::vector<VirtualTree_Connection *> &connections() const { return m_connections; }
    bool hasConnections() const { return m_hasConnections; }
    // The tubes, once: the partner tube (bent when a partner has several families) and one child
    // tube per child to it, or to the single parent. Each joins the view's mesh objects, coloured
    // and hidden until both of its ends show. The caller holds the view's locks when a frame may run.
    void buildConnectionsForBoxes();

private:
    VirtualTree_3DView *m_view;
    VirtualTree_Person *m_manBox = nullptr;
    VirtualTree_Person *m_womanBox = nullptr;
    VirtualTree_Person *m_superBoxInNode = nullptr;
    std::vector<VirtualTree_Person *> m_childBoxes;
    std::vector<VirtualTree_Connection *> m_connections;
    bool m_hasConnections = false;
};
