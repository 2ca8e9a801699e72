/*
 * Builds one family's part of the chart in three passes that must run in order.
 * generateBoxesAndSubConnections makes the partner and child boxes and has each box carry the
 * build on from there; alignBoxesAndSubConnections places both rows around the origin and passes
 * the layout on; generateLinesToBoxes reads the placed boxes to draw between them. The connection
 * holds its boxes through shared pointers while the boxes point back weakly, so the links form no
 * ownership cycle.
 */
#include "charts/views/GenogramChartConnection.h"

#include "charts/views/BaseChartFunctionPaneController.h"
#include "charts/views/ChartPaneObjects.h"
#include "charts/views/GenogramChartBox.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsLine.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Person.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Cuts toward zero, so 12.7 becomes 12 and -12.7 becomes -12, where floor would give -13.
int truncated(double value)
{
    return int(std::trunc(value));
}

} // namespace

GenogramChartConnection::GenogramChartConnection(Family *family, int level,
                                                 BaseChartFunctionPaneController *hostPane)
    : m_hostPane(hostPane), m_family(family), m_level(level)
{
}

QStringList GenogramChartConnection::archiveClasses() const
{
    QStringList classes = GraphicsBaseObject::archiveClasses();
    // The own name goes in front of the base class names, so the list runs from the most derived
    // class down.
    classes.prepend(u"GenogramChartConnection"_s);
    return classes;
}

void GenogramChartConnection::innerDraw(QPainter &, bool) {}

// Partners and children alike get the connection's own level. Without a host layer the box is
// still made and returned, but then only the holders of the returned pointer keep it alive.
std::shared_ptr<GenogramChartBox> GenogramChartConnection::generateNewBoxWithPerson(Person *person, int)
{
    Drawplane *layer = hostDrawplane();
    auto box = GenogramChartBox::make(layer, person, m_level, m_hostPane.data());
    if (layer)
        layer->addGraphicsObject(box);
    return box;
}

void GenogramChartConnection::addAboveBox(const std::shared_ptr<GenogramChartBox> &box)
{
    m_aboveBoxes.push_back(box);
}

void GenogramChartConnection::addBelowBox(const std::shared_ptr<GenogramChartBox> &box)
{
    m_belowBoxes.push_back(box);
}

bool GenogramChartConnection::hasBelowBoxWithPerson(const Person *person) const
{
    // Compares addresses, so only the very same Person object counts as present.
    return std::any_of(m_belowBoxes.begin(), m_belowBoxes.end(),
                       [person](const auto &box) { return box->person() == person; });
}

std::vector<std::shared_ptr<GenogramChartBox>> GenogramChartConnection::allBoxes() const
{
    std::vector<std::shared_ptr<GenogramChartBox>> boxes = m_belowBoxes;
    boxes.insert(boxes.end(), m_aboveBoxes.begin(), m_aboveBoxes.end());
    return boxes;
}

void GenogramChartConnection::generateBoxesAndSubConnections()
{
    if (!m_family)
        return;
    // shared_from_this needs a connection already owned by a shared_ptr, so this method cannot run
    // on a stack object or from the constructor.
    auto self = std::static_pointer_cast<GenogramChartConnection>(shared_from_this());
    for (Person *partner : {m_family->man(), m_family->woman()}) {
        if (!partner)
            continue;
        auto box = generateNewBoxWithPerson(partner, 0);
        // The box knows this family before it builds upward, and it already stands in the row by
        // then.
        box->setBelowConnection(self);
        addAboveBox(box);
        box->generateAboveConnection();
    }
    for (const ChildRelation *relation : ChartPaneObjects::childRelationsByBirthDate(*m_family)) {
        Person *child = relation->child();
        // Keeps one box per person in the row: a child with a second relation to the family, or
        // one whose box was added earlier, is passed over.
        if (hasBelowBoxWithPerson(child))
            continue;
        auto box = generateNewBoxWithPerson(child, 1);
        addBelowBox(box);
        box->setAboveConnection(self);
        box->generateBelowBoxes();
    }
}

// Gaps count only between boxes: two slots of 350 need 350 + 10 + 350 = 710, and an empty row
// needs 0.
int GenogramChartConnection::requiredWithForAboveBoxes() const
{
    int sum = 0;
    for (size_t i = 0; i < m_aboveBoxes.size(); ++i)
        sum += m_aboveBoxes[i]->requiredWidthAboveIncludingBox() +
               (i + 1 < m_aboveBoxes.size() ? boxDistance : 0);
    return sum;
}

int GenogramChartConnection::requiredWithForBelowBoxes() const
{
    int sum = 0;
    for (size_t i = 0; i < m_belowBoxes.size(); ++i)
        sum += m_belowBoxes[i]->requiredWidthBelowIncludingBox() +
               (i + 1 < m_belowBoxes.size() ? boxDistance : 0);
    return sum;
}

int GenogramChartConnection::requiredTotalWidth() const
{
    return std::max(requiredWithForAboveBoxes(), requiredWithForBelowBoxes());
}

// The children's boxes stand side by side, so the tallest one decides rather than the sum; without
// children the height is 0.
int GenogramChartConnection::requiredHeightBelow() const
{
    int height = 0;
    for (const auto &box : m_belowBoxes)
        height = std::max(height, box->requiredHeightBelowIncludingBox());
    return height;
}

void GenogramChartConnection::alignBoxesAndSubConnections()
{
    const QPointF junction = origin();
    const double ox = junction.x();
    const double oy = junction.y();
    const int above = requiredWithForAboveBoxes();
    const int below = requiredWithForBelowBoxes();
    int aboveStart = 0;
    int belowStart = 0;
    // Centres both rows on the junction. With above = 730 and below = 350, aboveStart is -365 and
    // belowStart is 190 - 365 = -175, so the narrower row spans -175 to 175.
    if (above > below) {
        aboveStart = -(above / 2);
        belowStart = ((above - below) / 2) - (above / 2);
    } else {
        belowStart = -(below / 2);
        aboveStart = ((below - above) / 2) - (below / 2);
    }
    double start = aboveStart;
    for (const auto &box : m_aboveBoxes) {
        const int slot = box->requiredWidthAboveIncludingBox();
        const int width = truncated(box->size().width());
        // Centres the box in the slot its ancestors need: a box 350 wide in a slot of 730 moves in
        // by 365 - 175 = 190. Its bottom edge ends rowDistance above the junction.
        box->setPropertyValue(u"origin"_s, QPointF(ox + start + (slot / 2) - (width / 2),
                                                   oy - rowDistance - box->size().height()));
        start = truncated(start + slot + boxDistance);
    }
    start = belowStart;
    for (const auto &box : m_belowBoxes) {
        box->setPropertyValue(u"origin"_s, QPointF(ox + start, oy + rowDistance));
        start = truncated(start + truncated(box->size().width()) + boxDistance);
    }
    // Both rows have their final origins before any box passes the layout on to its neighbours.
    for (const auto &box : m_aboveBoxes)
        box->alignAboveConnection();
    for (const auto &box : m_belowBoxes)
        box->alignBoxesBelow();
}

// Compares only the first box of each row, which relies on the rows being filled from left to
// right. On equal x the upper box wins; with both rows empty the result is null.
GenogramChartBox *GenogramChartConnection::leftmostBox() const
{
    GenogramChartBox *above = m_aboveBoxes.empty() ? nullptr : m_aboveBoxes.front().get();
    GenogramChartBox *below = m_belowBoxes.empty() ? nullptr : m_belowBoxes.front().get();
    if (!above || !below)
        return above ? above : below;
    return below->origin().x() < above->origin().x() ? below : above;
}

GenogramChartBox *GenogramChartConnection::rightmostBox() const
{
    GenogramChartBox *above = m_aboveBoxes.empty() ? nullptr : m_aboveBoxes.back().get();
    GenogramChartBox *below = m_belowBoxes.empty() ? nullptr : m_belowBoxes.back().get();
    if (!above || !below)
        return above ? above : below;
    return below->origin().x() > above->origin().x() ? below : above;
}

void GenogramChartConnection::generateLinesToBoxes()
{
    Drawplane *layer = hostDrawplane();
    const double oy = origin().y();
    GenogramChartBox *left = leftmostBox();
    GenogramChartBox *right = rightmostBox();
    // With a single box both ends are the same, and no horizontal line is needed.
    if (left && right && left != right && layer) {
        const double leftCentre = left->origin().x() + left->size().width() / 2;
        const double rightCentre = right->origin().x() + right->size().width() / 2;
        auto line = GraphicsBaseObject::create<GraphicsLine>(layer);
        line->setPropertyValue(u"origin"_s, QPointF(leftCentre, oy));
        // The destination is an offset from the line's origin, not a point on the layer: centres
        // at 100 and 460 give (360, 0).
        line->setPropertyValue(u"destination"_s, QPointF(rightCentre - leftCentre, 0));
        layer->addGraphicsObject(line);
    }
    for (const auto &box : allBoxes())
        box->generateLinesToBoxesFromConnection(this);
}
