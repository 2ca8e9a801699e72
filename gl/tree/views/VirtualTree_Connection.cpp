/*
 * Keeps a tube stretched between two connection points and coloured to match them. Each handle()
 * asks both ends for their attachment points, refits position, length and rotation if these moved,
 * then eases the colour towards a target. That target comes from resetColor(), which reads the
 * view's scheme through a shared pointer, so a changed scheme shows only after resetColor() has
 * run again. A tube is a connection point too, so further tubes can attach to its middle.
 */
#include "gl/tree/views/VirtualTree_Connection.h"

#include "gl/engine/GLEngineGeometryUtils.h"
#include "gl/engine/GLEngineMesh.h"
#include "gl/tree/VirtualTree_SharedMeshData.h"
#include "gl/tree/views/VirtualTree_3DView.h"

#include <cmath>

VirtualTree_Connection::VirtualTree_Connection(VirtualTree_ConnectionPointProtocol *object1,
                                               VirtualTree_ConnectionPointProtocol *object2,
                                               int connectionType, VirtualTree_3DView *view)
    : VirtualTree_ConnectionPointProtocol(view), m_treeView(view), m_object1(object1), m_object2(object2),
      m_type(connectionType), m_connectionsColor(view->connectionsColorPointer())
{
    VirtualTree_Connection::resetMesh();
    // Thickness goes into y and z; the x scale is a placeholder until handle() sets it from the
    // distance between the ends.
    const float thickness = connectionType == partnerType ? 0.085f : 0.03f;
    setScale({1.0f, thickness, thickness});
}

void VirtualTree_Connection::resetMesh()
{
    removeAllMeshs();
    if (auto data = m_treeView->meshDataForName(VirtualTree_SharedMeshData::connectionName))
        addMesh(std::make_unique<GLEngineMesh>(std::move(data)));
}

std::span<const GLEngineVertex> VirtualTree_Connection::axis() const
{
    return VirtualTree_SharedMeshData::connectionAxis();
}

// Rows are the schemes, columns the partner tubes and the rest. A scheme outside 0 to 2 leaves the
// target as it was, and the visible colour changes only gradually, in handle().
void VirtualTree_Connection::resetColor()
{
    static constexpr GLEngineColor schemes[3][2] = {
        {{0.5f, 1.0f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.3f, 1.0f}},
        {{1.0f, 0.3f, 0.3f, 1.0f}, {0.3f, 0.3f, 1.0f, 1.0f}},
        {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    const int scheme = *m_connectionsColor;
    if (scheme >= 0 && scheme <= 2)
        m_targetColor = schemes[scheme][m_type == partnerType ? 0 : 1];
}

bool VirtualTree_Connection::checkObjectHighlighted(const VirtualTree_ConnectionPointProtocol *object)
{
    return object && object->isHighlightedForConnections();
}

bool VirtualTree_Connection::isHighlightedForConnections() const
{
    return checkObjectHighlighted(m_object1) && checkObjectHighlighted(m_object2);
}

// The second end is asked with the first one's point as its origin. With a single end the result
// is that end's point, with none the zero point.
GLEngineVertex VirtualTree_Connection::middleOfEnds() const
{
    GLEngineVertex sum;
    int count = 0;
    GLEngineVertex first;
    if (m_object1) {
        first = m_object1->connectionPointForConnectionType(m_type, {});
        sum = first;
        ++count;
    }
    if (m_object2) {
        const GLEngineVertex second = m_object2->connectionPointForConnectionType(m_type, first);
        sum = {sum.x + second.x, sum.y + second.y, sum.z + second.z};
        ++count;
    }
    if (count == 0)
        return {};
    return {sum.x / float(count), sum.y / float(count), sum.z / float(count)};
}

GLEngineVertex VirtualTree_Connection::connectionPointForConnectionType(int, GLEngineVertex) const
{
    return middleOfEnds();
}

namespace {
bool differs(const GLEngineVertex &a, const GLEngineVertex &b, float by)
{
    return std::abs(a.x - b.x) > by || std::abs(a.y - b.y) > by || std::abs(a.z - b.z) > by;
}
} // namespace

void VirtualTree_Connection::handle(float seconds)
{
    // While an end is missing or hidden, placement and colour stand still; they are brought up to
    // date once both ends show again.
    if (!m_object1 || !m_object2 || !m_object1->visible() || !m_object2->visible()) {
        if (visible())
            setVisible(false);
        return;
    }
    if (!visible())
        setVisible(true);

    bool moved = false;
    const GLEngineVertex p1 = m_object1->connectionPointForConnectionType(m_type, m_object2->position());
    const GLEngineVertex p2 = m_object2->connectionPointForConnectionType(m_type, m_object1->position());
    // The comparison is with the points last applied, not with those of the previous call, so slow
    // drift adds up: at 0.004 a call, the third call (0.012) refits the tube.
    if (differs(p1, m_lastPosition1, 0.01f) || differs(p2, m_lastPosition2, 0.01f)) {
        m_lastPosition1 = p1;
        m_lastPosition2 = p2;
        const GLEngineVertex d{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
        const float length = GLEngineGeometryUtils::lengthOfVector(&d);
        setPosition({p1.x + d.x * 0.5f, p1.y + d.y * 0.5f, p1.z + d.z * 0.5f});
        GLEngineVertex s = scale();
        // The position is the midpoint, so the x scale is the half length: ends 10 apart give 5.
        s.x = length * 0.5f;
        setScale(s);
        if (m_type == childType) {
            // Only the y and z parts of the direction count, turned into degrees: straight down (y
            // −10, z 0) gives 180, straight along z gives 90.
            const double theta = std::atan2(double(d.z), double(d.y));
            setRotation({float(theta * 57.29577951308232), rotation().y, 90.0f});
        }
        moved = true;
    }

    GLEngineColor target = m_targetColor;
    if (checkObjectHighlighted(m_object1) && checkObjectHighlighted(m_object2)) {
        // The added 0.1 lets even a zero channel light up. A channel of 0.5 becomes 0.5 + 0.6 * 6
        // = 4.1; m_targetColor itself is untouched, so the tube fades back afterwards.
        target.r += (target.r + 0.1f) * 6.0f;
        target.g += (target.g + 0.1f) * 6.0f;
        target.b += (target.b + 0.1f) * 6.0f;
    }
    GLEngineColor c = *colorForMeshsWithUnassignedColors();
    // Opacity follows the ends at once, without easing: two ends at 0.5 give 0.25.
    c.a =
        m_object1->colorForMeshsWithUnassignedColors()->a * m_object2->colorForMeshsWithUnassignedColors()->a;
    if (std::abs(c.r - target.r) > 0.01f || std::abs(c.g - target.g) > 0.01f ||
        std::abs(c.b - target.b) > 0.01f) {
        // Each call closes the share of the gap given by the elapsed seconds, so 0.02 s takes 2
        // percent of it.
        c.r += (target.r - c.r) * seconds;
        c.g += (target.g - c.g) * seconds;
        c.b += (target.b - c.b) * seconds;
    }
    setColorForMeshsWithUnassignedColors(c);
    if (moved)
        invalidateTranslatedBoundingBox();
}
