/*
 * Keeps one family of the tree together: it finds a person's partner, forgets the family's members
 * and strings the tubes between its boxes. The tubes are made from the couple and children known
 * at that moment, and a flag turns later builds into no-ops, so the boxes must be set first. The
 * node holds plain pointers, while the view's mesh object list does the owning.
 */
#include "gl/tree/views/VirtualTree_Node.h"

#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_BendConnection.h"
#include "gl/tree/views/VirtualTree_Person.h"

#include <algorithm>

VirtualTree_Person *VirtualTree_Node::getOtherParentForPerson(const VirtualTree_Person *box) const
{
    if (!box)
        return nullptr;
    if (box == m_manBox)
        return m_womanBox;
    if (box == m_womanBox)
        return m_manBox;
    return nullptr;
}

void VirtualTree_Node::removeAllPersonsAndConnections()
{
    // Only the node's own pointers go; the boxes and tubes stay in the view's list.
    m_childBoxes.clear();
    m_connections.clear();
    m_womanBox = nullptr;
    m_manBox = nullptr;
}

namespace {

// The index of the node among the box's families as a parent.
std::ptrdiff_t indexAsParent(const VirtualTree_Person *box, const VirtualTree_Node *node)
{
    const auto &nodes = box->nodesAsParent();
    return std::find(nodes.begin(), nodes.end(), node) - nodes.begin();
}

} // namespace

void VirtualTree_Node::buildConnectionsForBoxes()
{
    if (m_hasConnections)
        return;
    m_hasConnections = true;
    const auto add = [this](std::shared_ptr<VirtualTree_Connection> connection) {
        connection->setVisible(false);
        connection->resetColor();
        // Noted before the move below leaves the shared pointer empty.
        m_connections.push_back(connection.get());
        m_view->addMeshObject(std::move(connection));
    };

    // With one parent missing, the children hang from the other; with both, the partner tube
    // replaces this anchor.
    VirtualTree_ConnectionPointProtocol *anchor = m_manBox ? m_manBox : m_womanBox;
    if (m_manBox && m_womanBox) {
        std::shared_ptr<VirtualTree_Connection> partners;
        if (m_manBox->nodesAsParent().size() < 2 && m_womanBox->nodesAsParent().size() < 2) {
            partners = std::make_shared<VirtualTree_Connection>(m_manBox, m_womanBox,
                                                                VirtualTree_Connection::partnerType, m_view);
        } else {
            auto bent = std::make_shared<VirtualTree_BendConnection>(
                m_manBox, m_womanBox, VirtualTree_Connection::partnerType, m_view);
            // Index 0 for the man and 1 for the woman add up to 1, which is odd, so the tube is
            // flipped; 1 and 1 give 2, so it is not.
            bent->setFlipped((indexAsParent(m_manBox, this) + indexAsParent(m_womanBox, this)) % 2 == 1);
            partners = std::move(bent);
        }
        anchor = partners.get();
        add(std::move(partners));
    }
    for (VirtualTree_Person *child : m_childBoxes)
        add(std::make_shared<VirtualTree_Connection>(child, anchor, VirtualTree_Connection::childType,
                                                     m_view));
}
