/*
 * Grows a cluster of related persons from one start person, then lays the resulting boxes out in
 * generation rows and sizes a frame around them. Filling is a recursion: each newly made box asks
 * for its partners, children and parents, and a chart-wide look-up through the pane decides
 * whether a relative already has a box, gets one here or opens a linked bubble. Placement comes
 * after the filling, because it reads the fitted heights of the boxes, and may be left to a pane
 * that fits many bubbles at once. A second recursion later follows the connections between bubbles
 * and splits leaves of the pane's layout grid so that each linked bubble gets a spot.
 */
#include "charts/views/FamilyChartBubble.h"

#include "charts/views/FamilyChartBox.h"
#include "charts/views/FamilyChartBubbleConnection.h"
#include "charts/views/FamilyChartConnectionHub.h"
#include "charts/views/FamilyChartMarriageConnectionLine.h"
#include "charts/views/FamilyChartPane.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/DrawplaneView.h"
#include "model/Family.h"
#include "model/Person.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QColor firstBubbleColor = QColor::fromRgbF(0.4f, 0.7f, 1.0f, 0.5f);
const QColor otherBubbleColor = QColor::fromRgbF(0.4f, 1.0f, 0.8f, 0.5f);

} // namespace

FamilyChartBubble::FamilyChartBubble(FamilyChartPane *hostPane) : m_hostPane(hostPane) {}

FamilyChartBubble::~FamilyChartBubble()
{
    // The boxes' neighbour lists point into this bubble's boxes; none outlives the chart.
    for (const std::shared_ptr<FamilyChartBox> &box : m_boxes)
        box->removeAllSubAndSuperNodes();
}

FamilyChartPane *FamilyChartBubble::hostPane() const
{
    // The pane is held through a QPointer, so this reads as null once the pane is destroyed; the
    // methods here test for that before they use it.
    return m_hostPane;
}

QStringList FamilyChartBubble::archiveClasses() const
{
    QStringList classes = GraphicsFramedBox::archiveClasses();
    classes.prepend(u"FamilyChartBubble"_s);
    return classes;
}

void FamilyChartBubble::addStandardProperties()
{
    // The base class fills in its defaults first, so that the values set below replace its own for
    // the same keys.
    GraphicsFramedBox::addStandardProperties();
    m_properties.insert(u"borderWidth"_s, 0);
    m_properties.insert(u"roundEdges"_s, 30);
    m_properties.insert(u"fillColor"_s, otherBubbleColor);
}

void FamilyChartBubble::setIsFirstBubble(bool first)
{
    m_isFirstBubble = first;
    setPropertyValue(u"fillColor"_s, first ? firstBubbleColor : otherBubbleColor);
}

void FamilyChartBubble::setValueForKeyPath(const QVariant &value, const QString &keyPath)
{
    if (keyPath == u"properties.origin"_s && m_carriesBoxes && !m_boxes.empty()) {
        // The distance must be taken while origin() still gives the old place, which is why the
        // base class stores the new value only at the end. Moving from (100, 50) to (130, 50)
        // gives (30, 0), so a box at (125, 75) goes to (155, 75).
        const QPointF delta = value.toPointF() - origin();
        if (delta != QPointF(0, 0)) {
            // A box selected together with its bubble is moved by the drag itself.
            const Drawplane *layer = hostDrawplane();
            // Being selected in one view of the layer is enough to leave a box out; without a
            // layer no box counts as selected, so all of them are carried.
            const auto selected = [layer](const FamilyChartBox &box) {
                if (!layer)
                    return false;
                const auto &views = layer->views();
                return std::any_of(views.begin(), views.end(),
                                   [&box](const DrawplaneView *view) { return box.isSelectedInView(view); });
            };
            for (const std::shared_ptr<FamilyChartBox> &box : m_boxes) {
                if (!selected(*box))
                    box->setPropertyValue(u"origin"_s, box->origin() + delta);
            }
        }
    }
    GraphicsFramedBox::setValueForKeyPath(value, keyPath);
}

void FamilyChartBubble::setLayoutOrigin(const QPointF &origin)
{
    setPropertyValue(u"origin"_s, origin);
}

// ---- filling

FamilyChartBox *FamilyChartBubble::fillBubbleWithStartPerson(Person *person, int startLevel)
{
    // With no dependant box the new box gets level 0, so the real start level is set right after.
    // Sourcing out is refused here, since the start person must open this bubble and not yet
    // another one.
    FamilyChartBox *start = addBoxForPerson(person, nullptr, nullptr, nullptr, false, false);
    if (!start)
        return nullptr;
    start->setLevel(startLevel);
    // The level has to be set before this call: the expansion compares it with the pane's limit
    // and gives every relative a level one higher.
    createParentsAndChildsIfNecessaryForBox(start);
    // Placing the boxes needs their heights; a pane that builds many bubbles fits all their boxes
    // together first and then places the boxes of each bubble (nothing the filling does depends
    // on where the boxes of a bubble stand).
    if (FamilyChartPane *pane = hostPane(); pane && pane->placesBoxesLater())
        return start;
    std::vector<ChartBox *> fitted;
    fitted.reserve(m_boxes.size());
    for (const std::shared_ptr<FamilyChartBox> &box : m_boxes)
        fitted.push_back(box.get());
    // Row heights are measured from the box sizes, so the fitting must be finished before the
    // boxes are placed.
    ChartBox::fitHeights(fitted);
    placeFittedBoxes();
    return start;
}

void FamilyChartBubble::placeFittedBoxes()
{
    // Each step needs the one before: looking up a row relies on the sorted boxes, finding a free
    // spot on the measured rows, and the final size on boxes that have been placed and shifted.
    sortBoxesByRow();
    measureRowHeightForBoxes();
    for (const std::shared_ptr<FamilyChartBox> &box : m_boxes)
        box->alignSubAndSuperBoxes();
    moveAllObjectsToTopLeft();
    autosetRequiredSize();
}

FamilyChartBox *FamilyChartBubble::addBoxForPerson(Person *person, FamilyChartBox *dependantBox,
                                                   bool *sourcedOut, bool *created, bool canBeSourcedOut,
                                                   bool isChildConnection)
{
    // Both results are cleared before the first return, so a caller that gets no box never reads a
    // stale flag.
    if (sourcedOut)
        *sourcedOut = false;
    if (created)
        *created = false;
    FamilyChartPane *pane = hostPane();
    if (!person || !pane)
        return nullptr;
    FamilyChartBubble *foundIn = nullptr;
    FamilyChartBox *existing = pane->findBoxForPerson(person, &foundIn);
    // The level counts steps away from the start person, whatever the direction: a partner, a
    // parent and a child of a level 2 box are all proposed at level 3. The row, set by the
    // callers, tells the generations apart.
    const int proposedLevel = dependantBox ? dependantBox->level() + 1 : 0;
    const auto makeHere = [&]() -> FamilyChartBox * {
        // Takes one box from the chart's allowance before anything is built; when it is used up,
        // nothing is added to the layer, the bubble or the pane.
        if (!pane->takeBox())
            return nullptr;
        Drawplane *layer = hostDrawplane();
        auto box = FamilyChartBox::make(layer, person, proposedLevel, pane, this);
        if (layer)
            layer->addGraphicsObject(box);
        m_boxes.push_back(box);
        pane->registerBox(box.get());
        // Callers expand only boxes reported as created. Families are full of cycles, such as
        // child to parent and back, and this flag stops the recursion from expanding the same box
        // again.
        if (created)
            *created = true;
        return box.get();
    };
    if (!existing) {
        // The size is a soft limit. With a maximum of 10 and 10 boxes present, a partner or parent
        // still goes in here, because their calls forbid sourcing out, while a split-worthy child
        // starts a new bubble.
        const bool full = int(m_boxes.size()) >= pane->bubbleMaxSize();
        if (!full || !isSplitworthyPerson(person, proposedLevel) || !canBeSourcedOut)
            return makeHere();
        auto bubble = GraphicsBaseObject::create<FamilyChartBubble>(hostDrawplane(), pane);
        pane->addBubble(bubble);
        // The new bubble is filled completely, including bubbles it sources out itself, before
        // this one goes on with its next relative.
        FamilyChartBox *start = bubble->fillBubbleWithStartPerson(person, proposedLevel);
        if (!start)
            return nullptr;
        auto connection =
            std::make_unique<FamilyChartBubbleConnection>(this, bubble.get(), dependantBox, start);
        connection->setIsChildConnection(isChildConnection);
        // Ownership passes to the pane; the bubbles keep only plain pointers to their connections.
        pane->addConnection(std::move(connection));
        if (created)
            *created = true;
        if (sourcedOut)
            *sourcedOut = true;
        return start;
    }
    // The person already has a box, so created stays false and only the bubble it lies in decides
    // the other flag.
    if (sourcedOut)
        *sourcedOut = foundIn != this;
    return existing;
}

bool FamilyChartBubble::isSplitworthyPerson(Person *person, int proposedLevel) const
{
    const FamilyChartPane *pane = hostPane();
    // Near the level limit a branch would stay too short for a bubble of its own: with a limit of
    // 4, a person proposed at level 2 can qualify, one at level 3 cannot.
    if (!pane || !person || !(proposedLevel + 1 < pane->level()))
        return false;
    const auto hasBox = [pane](const Person *relative) {
        return pane->findBoxForPerson(relative) != nullptr;
    };
    int count = 0;
    for (Family *family : person->familiesWithPersonAsParent()) {
        const Person *partner = family->partnerForPerson(person);
        // A partner who already has a box ties the person to the existing cluster, so one such
        // partner rules out the split whatever the count has reached.
        if (partner && hasBox(partner))
            return false;
        for (const Person *child : family->allChildsInFamily())
            count += hasBox(child) ? 0 : 1;
    }
    for (Family *family : person->familiesWithPersonAsChild()) {
        const Person *man = family->man();
        const Person *woman = family->woman();
        count += (man && hasBox(man)) ? 0 : 1;
        count += (woman && hasBox(woman)) ? 0 : 1;
    }
    // At least two relatives must still lack a box. A person whose parents both have boxes and who
    // has two children without one reaches 2 and qualifies; with a single such child the count is
    // 1 and the person stays.
    return count > 1;
}

void FamilyChartBubble::createParentsAndChildsIfNecessaryForBox(FamilyChartBox *box)
{
    const FamilyChartPane *pane = hostPane();
    if (!box || !pane)
        return;
    // Value 0 follows parents and children, 1 parents only, 2 children only. Partners are added in
    // all three cases, and a box that has reached the pane's level limit is not expanded.
    const int follow = pane->followPersonsType();
    if (box->level() < pane->level())
        addFamilyMemberBoxesForBox(box, follow == 0 || follow == 2);
    if ((follow == 0 || follow == 1) && box->level() < pane->level())
        addParentBoxesForBox(box);
}

void FamilyChartBubble::addFamilyMemberBoxesForBox(FamilyChartBox *box, bool createChildBoxes)
{
    Person *person = box ? box->person() : nullptr;
    if (!person)
        return;
    for (Family *family : person->familiesWithPersonAsParent()) {
        bool partnerSourcedOut = false;
        bool partnerCreated = false;
        FamilyChartBox *partnerBox = addBoxForPerson(family->partnerForPerson(person), box,
                                                     &partnerSourcedOut, &partnerCreated, false, false);
        // A partner found instead of made keeps its row and neighbours and gets no second marriage
        // line.
        const bool partnerMadeHere = partnerBox && partnerCreated && !partnerSourcedOut;
        if (partnerMadeHere) {
            partnerBox->setRow(box->row());
            box->addSideNode(partnerBox);
            connectFirstBox(box, partnerBox, family);
        }
        std::vector<FamilyChartBox *> collected;
        std::vector<FamilyChartBox *> newChildren;
        // Children are handled here when the partner is unknown or has a box in this bubble; with
        // the partner in another bubble, this family's children are passed over.
        if (!partnerBox || partnerBox->hostBubble() == this) {
            for (Person *child : family->allChildsInFamily()) {
                if (!createChildBoxes) {
                    // Without permission to make child boxes, children who already stand in this
                    // bubble are still collected, so the hub can join them to their parents.
                    if (FamilyChartBox *childBox = findBoxForPerson(child))
                        collected.push_back(childBox);
                    continue;
                }
                bool childSourcedOut = false;
                bool childCreated = false;
                FamilyChartBox *childBox =
                    addBoxForPerson(child, box, &childSourcedOut, &childCreated, true, true);
                // A child in another bubble takes no part in the rows or the hub of this one.
                if (!childBox || childSourcedOut)
                    continue;
                if (childCreated && childBox->hostBubble() == box->hostBubble()) {
                    childBox->setRow(box->row() + 1);
                    childBox->addSuperNode(box);
                    if (partnerBox && partnerBox->hostBubble() == childBox->hostBubble())
                        childBox->addSuperNode(partnerBox);
                    newChildren.push_back(childBox);
                }
                // Children found in this bubble are collected beside the new ones, but only new
                // ones receive a row and parents and are expanded below.
                collected.push_back(childBox);
            }
        }
        if (!collected.empty()) {
            const std::vector<FamilyChartConnectionHub *> hubs = box->hubsAsSuperBox();
            // The same family is visited again when the partner is expanded. The hub that already
            // has both as parents is recognised then, which prevents a second one; without a
            // partner box there is no match and a hub is made.
            const bool joined =
                std::any_of(hubs.begin(), hubs.end(), [partnerBox](FamilyChartConnectionHub *hub) {
                    return partnerBox && hub->hasSuperConnectionBox(partnerBox);
                });
            if (!joined) {
                Drawplane *layer = hostDrawplane();
                auto hub = GraphicsBaseObject::create<FamilyChartConnectionHub>(layer);
                if (layer)
                    layer->addGraphicsObject(hub);
                if (FamilyChartPane *pane = hostPane())
                    pane->holdPlaceWhileBuilding(hub.get());
                hub->addSuperConnectionBox(box->shared_from_this());
                if (partnerBox)
                    hub->addSuperConnectionBox(partnerBox->shared_from_this());
                for (FamilyChartBox *childBox : collected) {
                    if (childBox->hostBubble() == this)
                        hub->addSubConnectionBox(childBox->shared_from_this());
                }
            }
        }
        // Expansion waits until the whole family stands. The partner's own pass then finds the
        // children and the hub in place, and all siblings have had their turn for a box before the
        // descendants of the first one use up the bubble's room.
        if (partnerMadeHere)
            createParentsAndChildsIfNecessaryForBox(partnerBox);
        for (FamilyChartBox *childBox : newChildren)
            createParentsAndChildsIfNecessaryForBox(childBox);
    }
}

void FamilyChartBubble::addParentBoxesForBox(FamilyChartBox *box)
{
    Person *person = box ? box->person() : nullptr;
    if (!person)
        return;
    for (Family *family : person->familiesWithPersonAsChild()) {
        bool manSourcedOut = false, manCreated = false, womanSourcedOut = false, womanCreated = false;
        // Both parents are requested before either is expanded. The man's expansion therefore
        // finds the woman as an existing partner and draws no marriage line, which leaves that
        // line to the end of this loop.
        FamilyChartBox *manBox =
            addBoxForPerson(family->man(), box, &manSourcedOut, &manCreated, false, false);
        FamilyChartBox *womanBox =
            addBoxForPerson(family->woman(), box, &womanSourcedOut, &womanCreated, false, false);
        const bool manMadeHere = manBox && manCreated && !manSourcedOut;
        const bool womanMadeHere = womanBox && womanCreated && !womanSourcedOut;
        if (manMadeHere) {
            // Rows run downwards from 0 at the start person, so they can be negative: parents
            // stand in row -1, grandparents in -2, children in 1.
            manBox->setRow(box->row() - 1);
            manBox->addSubNode(box);
            // Below the level limit, this expansion also builds the hub between the parents and
            // the box, since it meets that child as an existing one.
            createParentsAndChildsIfNecessaryForBox(manBox);
        }
        if (womanMadeHere) {
            womanBox->setRow(box->row() - 1);
            womanBox->addSubNode(box);
            if (manBox)
                womanBox->addSideNode(manBox);
            createParentsAndChildsIfNecessaryForBox(womanBox);
        }
        if (manMadeHere && womanMadeHere)
            connectFirstBox(manBox, womanBox, family);
    }
}

void FamilyChartBubble::connectFirstBox(FamilyChartBox *first, FamilyChartBox *second, Family *)
{
    Drawplane *layer = hostDrawplane();
    if (!first || !second)
        return;
    auto line = GraphicsBaseObject::create<FamilyChartMarriageConnectionLine>(layer);
    if (layer)
        layer->addGraphicsObject(line);
    if (FamilyChartPane *pane = hostPane())
        pane->holdPlaceWhileBuilding(line.get());
    line->setPropertyValue(u"lineStyle"_s, 1);
    line->setPropertyValue(u"lineWidth"_s, 3.0);
    line->setPropertyValue(u"color"_s, QColor(Qt::blue));
    // The line is given the boxes themselves and not points, because it is made during the
    // filling, before they have their places.
    line->setOriginObject(first->shared_from_this());
    line->setDestionationObject(second->shared_from_this());
}

// ---- geometry

void FamilyChartBubble::sortBoxesByRow()
{
    // Brings the boxes of one row next to each other, which the row look-up depends on; the stable
    // sort keeps them in the order they were added.
    std::stable_sort(m_boxes.begin(), m_boxes.end(),
                     [](const auto &a, const auto &b) { return a->row() < b->row(); });
}

void FamilyChartBubble::moveAllObjectsToTopLeft()
{
    if (m_boxes.empty())
        return;
    double mx = std::numeric_limits<double>::max();
    double my = std::numeric_limits<double>::max();
    for (const std::shared_ptr<FamilyChartBox> &box : m_boxes) {
        mx = std::min(mx, box->originX());
        my = std::min(my, box->originY());
    }
    const QPointF b = origin();
    // Puts the leftmost and topmost edges 25 inside the bubble's origin. With the bubble at (0, 0)
    // and the smallest x at -310, the shift is 335 and that box lands at x 25.
    const QPointF shift(-(mx - b.x()) + 25, -(my - b.y()) + 25);
    for (const std::shared_ptr<FamilyChartBox> &box : m_boxes)
        box->setPropertyValue(u"origin"_s, box->origin() + shift);
}

void FamilyChartBubble::autosetRequiredSize()
{
    double w = 0;
    double h = 0;
    for (const std::shared_ptr<FamilyChartBox> &box : m_boxes) {
        w = std::max(w, box->originX() + box->size().width());
        h = std::max(h, box->originY() + box->size().height());
    }
    // Adds the same margin of 25 on the right and at the bottom: for a bubble at (0, 0) whose
    // furthest box starts at 25 and is 200 wide, the width is 250. A bubble without boxes becomes
    // 25 by 25.
    setPropertyValue(u"size"_s, QSizeF(w + 25, h + 25));
}

void FamilyChartBubble::addSuperBubbleConnection(FamilyChartBubbleConnection *connection)
{
    m_superBubbleConnections.push_back(connection);
}

void FamilyChartBubble::addSubBubbleConnection(FamilyChartBubbleConnection *connection)
{
    m_subBubbleConnections.push_back(connection);
}

void FamilyChartBubble::removeAllSubAndSuperConnections()
{
    // Only the lists are emptied; the connections live on with the pane.
    m_superBubbleConnections.clear();
    m_subBubbleConnections.clear();
}

FamilyChartBox *FamilyChartBubble::findBoxForPerson(const Person *person) const
{
    FamilyChartBubble *found = nullptr;
    FamilyChartBox *box = m_hostPane ? m_hostPane->findBoxForPerson(person, &found) : nullptr;
    // The look-up covers the whole chart, so a box in another bubble is turned into none here.
    return found == this ? box : nullptr;
}

// ---- rows

void FamilyChartBubble::measureRowHeightForBoxes()
{
    std::vector<FamilyChartBoxPlacement::RowBox> rows;
    rows.reserve(m_boxes.size());
    // Copies the present heights, so a box that changes its height or row later needs a new
    // measurement.
    for (const std::shared_ptr<FamilyChartBox> &box : m_boxes)
        rows.push_back({box->row(), box->size().height()});
    m_rows = FamilyChartBoxPlacement::measureRowHeights(rows);
}

int FamilyChartBubble::startPositionForRow(int row) const
{
    return FamilyChartBoxPlacement::startPositionForRow(m_rows, row);
}

std::vector<FamilyChartBox *> FamilyChartBubble::boxesInRow(int row) const
{
    // Reads one unbroken run of equal rows and so needs the boxes sorted by row. If the row has no
    // box, the search ends at the end of the list and the result is empty.
    const auto first =
        std::find_if(m_boxes.begin(), m_boxes.end(), [row](const auto &b) { return b->row() == row; });
    std::vector<FamilyChartBox *> found;
    for (auto it = first; it != m_boxes.end() && (*it)->row() == row; ++it)
        found.push_back(it->get());
    return found;
}

std::vector<FamilyChartBox *>
FamilyChartBubble::filterArrayAndOmitUnarrangedBoxes(const std::vector<FamilyChartBox *> &boxes)
{
    std::vector<FamilyChartBox *> placed;
    // A box that is not aligned yet has no meaningful position and must not block a spot.
    std::copy_if(boxes.begin(), boxes.end(), std::back_inserter(placed),
                 [](const FamilyChartBox *b) { return b->aligned(); });
    std::stable_sort(placed.begin(), placed.end(), [](const FamilyChartBox *a, const FamilyChartBox *b) {
        return a->originX() < b->originX();
    });
    return placed;
}

QPointF FamilyChartBubble::findFreeSpotForBox(FamilyChartBox *box, int row, double nearX) const
{
    std::vector<QRectF> placed;
    // The box being placed does not stand in its own way as long as it is not marked aligned.
    for (const FamilyChartBox *other : filterArrayAndOmitUnarrangedBoxes(boxesInRow(row)))
        placed.push_back(QRectF(other->origin(), other->size()));
    return FamilyChartBoxPlacement::findFreeSpot(m_rows, row, box->size(), nearX, std::move(placed));
}

// ---- layout tree

int FamilyChartBubble::findBestEdgeForBox(const FamilyChartBox &box, const FamilyChartBubble &bubble)
{
    return FamilyChartBubbleSides::findBestEdgeForBox(QRectF(box.origin(), box.size()),
                                                      QRectF(bubble.origin(), bubble.size()));
}

int FamilyChartBubble::findBestEdgeForConnection(const FamilyChartBubbleConnection &connection) const
{
    // A connection without a source box or bubble has no geometry to judge by and goes to the
    // bottom side.
    if (!connection.sourceBox() || !connection.sourceBubble())
        return FamilyChartBubbleSides::Bottom;
    return findBestEdgeForBox(*connection.sourceBox(), *connection.sourceBubble());
}

void FamilyChartBubble::alignSuperBubbles()
{
    FamilyChartPane *pane = hostPane();
    FamilyChartBubbleLayoutGrid *grid = pane ? pane->layoutGrid() : nullptr;
    if (m_aligned || !grid)
        return;
    // A bubble reached through a connection is given to a split before its own call, so this
    // branch serves a bubble at the top of a layout tree.
    if (!m_layoutGridLeafNode)
        grid->newTopLevelLeafNodeWithBubble(this);
    // Holds the first leaf split off at each side. The side is used as an index, so its value must
    // stay within 0 to 3.
    FamilyChartBubbleLayoutGridLeafNode *slots[4] = {nullptr, nullptr, nullptr, nullptr};
    for (FamilyChartBubbleConnection *connection : m_superBubbleConnections) {
        FamilyChartBubble *destination = connection->destinationBubble();
        if (!destination || !m_layoutGridLeafNode)
            continue;
        const int side = findBestEdgeForConnection(*connection);
        // The first bubble on a side splits this bubble's leaf; later ones on that side split the
        // first one's leaf along the turned side. Of three bubbles at the bottom, the second and
        // third both split the leaf of the first.
        if (!slots[side])
            slots[side] = m_layoutGridLeafNode->splitNodeAtSide(side, destination);
        else
            slots[side]->splitNodeAtSide(FamilyChartBubbleSides::turnedSide(side), destination);
        destination->alignSuperBubbles();
        // Marked only after its own call, which would return at once for a bubble already marked
        // and leave the bubbles beyond it without a place.
        destination->setAligned(true);
    }
}
