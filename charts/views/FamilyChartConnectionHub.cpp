/*
 * Keeps a point between two groups of drawables and draws a straight line from it to each of them.
 * Adding a box lists it, starts watching its origin and its deletion and places the hub; after
 * that, an announced move places the hub again and a deletion takes the box out of both lists.
 * connectionPoints serves the drawing as well as the bounds, so the two agree. A watch holds only
 * a raw address, so it has to be removed while its box is still listed. Reading an archive fills
 * the lists through the same add methods, which restores the watches.
 */
#include "charts/views/FamilyChartConnectionHub.h"

#include "charts/views/FamilyChartBox.h"
#include "drawing/GraphicsUtilities.h"
#include "drawing/objects/GraphicsBox.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/LocalizedString.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <limits>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

bool listed(const std::vector<GraphicsObjectPtr> &list, const GraphicsBaseObject *box)
{
    return std::any_of(list.begin(), list.end(),
                       [box](const GraphicsObjectPtr &b) { return b.get() == box; });
}

QSizeF sizeOf(const GraphicsObjectPtr &box)
{
    return box->sizeProperty(u"size"_s);
}

// Wraps each box as the pointer type that initWithCoder looks for when it reads the list back.
QVariantList archivedList(const std::vector<GraphicsObjectPtr> &boxes)
{
    QVariantList list;
    for (const GraphicsObjectPtr &box : boxes)
        list.append(QVariant::fromValue(KeyedArchivablePtr(box)));
    return list;
}

} // namespace

FamilyChartConnectionHub::FamilyChartConnectionHub() = default;

FamilyChartConnectionHub::~FamilyChartConnectionHub()
{
    // The observers capture this, so they have to be gone before the hub is.
    removeAllObservers();
}

QStringList FamilyChartConnectionHub::archiveClasses() const
{
    QStringList classes = GraphicsBaseObject::archiveClasses();
    classes.prepend(u"FamilyChartConnectionHub"_s);
    return classes;
}

void FamilyChartConnectionHub::addStandardProperties()
{
    // A chart makes thousands of hubs, all with the same defaults.
    const StandardPropertiesPart part(*this, typeid(FamilyChartConnectionHub));
    if (part.taken())
        return;
    GraphicsBaseObject::addStandardProperties();
    m_properties.insert(u"color"_s, QColor::fromRgbF(0, 0, 0, 1));
    m_userInterfaceProperties.insert(u"color"_s,
                                     InspectorEntry::editor(u"ColorPicker"_s, u"_BorderColor"_s, 1));
    // Only the inspector entry goes; m_properties is left as it is.
    m_userInterfaceProperties.remove(u"rotation"_s);
}

bool FamilyChartConnectionHub::hasSuperConnectionBox(const GraphicsBaseObject *box) const
{
    return listed(m_superConnectionBoxes, box);
}

void FamilyChartConnectionHub::addSuperConnectionBox(const GraphicsObjectPtr &box)
{
    if (!box || listed(m_superConnectionBoxes, box.get()))
        return;
    m_superConnectionBoxes.push_back(box);
    addObserversForBox(box);
    // Only a parent box is told of the hub; addSubConnectionBox has no such step.
    if (auto *familyBox = dynamic_cast<FamilyChartBox *>(box.get()))
        familyBox->addHubAsSuperBox(this);
    observeValueForKeyPath();
}

void FamilyChartConnectionHub::addSubConnectionBox(const GraphicsObjectPtr &box)
{
    if (!box || listed(m_subConnectionBoxes, box.get()))
        return;
    m_subConnectionBoxes.push_back(box);
    addObserversForBox(box);
    observeValueForKeyPath();
}

// A box that is parent and child at once comes twice.
std::vector<GraphicsObjectPtr> FamilyChartConnectionHub::allConnectedBoxes() const
{
    std::vector<GraphicsObjectPtr> all = m_superConnectionBoxes;
    all.insert(all.end(), m_subConnectionBoxes.begin(), m_subConnectionBoxes.end());
    return all;
}

void FamilyChartConnectionHub::addObserversForBox(const GraphicsObjectPtr &box)
{
    const auto found = std::find_if(m_watches.begin(), m_watches.end(),
                                    [&box](const Watch &watch) { return watch.box == box.get(); });
    if (found != m_watches.end())
        return; // a box that is parent and child at once is watched once
    // A rotation is announced to the observers of the origin too.
    const Token origin = box->addObserver(
        u"properties.origin"_s, [this](GraphicsBaseObject &, const QString &) { observeValueForKeyPath(); });
    // Without this watch the shared pointers in the lists would keep a deleted box in the hub.
    const Token deletion =
        box->addWillBeDeletedObserver([this](GraphicsBaseObject &deleted) { boxWillBeDeleted(deleted); });
    m_watches.push_back({box.get(), origin, deletion});
}

// Works from the address alone: the watch is looked up first, then the listed box that owns the
// tokens. A box without a watch is ignored.
void FamilyChartConnectionHub::removeObserversForBox(const GraphicsBaseObject *box)
{
    const auto found = std::find_if(m_watches.begin(), m_watches.end(),
                                    [box](const Watch &watch) { return watch.box == box; });
    if (found == m_watches.end())
        return;
    const auto owner = [box](const std::vector<GraphicsObjectPtr> &list) -> GraphicsBaseObject * {
        const auto it = std::find_if(list.begin(), list.end(),
                                     [box](const GraphicsObjectPtr &b) { return b.get() == box; });
        return it != list.end() ? it->get() : nullptr;
    };
    GraphicsBaseObject *object = owner(m_superConnectionBoxes);
    if (!object)
        object = owner(m_subConnectionBoxes);
    // An address found in neither list is not dereferenced; its watch is just dropped. Callers
    // therefore remove the observers first and empty the lists afterwards.
    if (object) {
        object->removeObserver(found->origin);
        object->removeWillBeDeletedObserver(found->deletion);
    }
    m_watches.erase(found);
}

void FamilyChartConnectionHub::removeAllObservers()
{
    // Ends because each call erases the watch it was given, whether or not the box is still
    // listed.
    while (!m_watches.empty())
        removeObserversForBox(m_watches.back().box);
}

void FamilyChartConnectionHub::boxWillBeDeleted(GraphicsBaseObject &box)
{
    // Keeps the hub alive to the end of this method, whatever dropping the box releases.
    const GraphicsObjectPtr keep = shared_from_this();
    removeObserversForBox(&box);
    const auto drop = [&box](std::vector<GraphicsObjectPtr> &list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&box](const GraphicsObjectPtr &b) { return b.get() == &box; }),
                   list.end());
    };
    // Both lists are searched, since one box may stand in both while having a single watch.
    drop(m_superConnectionBoxes);
    drop(m_subConnectionBoxes);
    observeValueForKeyPath();
}

void FamilyChartConnectionHub::holdPlace(bool hold)
{
    m_holdsPlace = hold;
    // However many moves came in while held, they left one flag, so the hub is placed once.
    // Without any move, letting go does nothing.
    if (!hold && m_placePending) {
        m_placePending = false;
        observeValueForKeyPath();
    }
}

// Runs on each announced move, on each added or deleted box and when a hold ends. It takes the
// mean of each group, then the midpoint of the two means, so three children weigh no more than one
// parent.
void FamilyChartConnectionHub::observeValueForKeyPath()
{
    if (m_holdsPlace) {
        m_placePending = true;
        return;
    }
    // Each group's mean by the number of its boxes: a box at x = 0 counts like any other.
    QPointF parents;
    // The start values of both limits have no effect in the clamp below when their group is empty.
    double lowestParent = std::numeric_limits<double>::lowest();
    for (const GraphicsObjectPtr &box : m_superConnectionBoxes) {
        const QSizeF s = sizeOf(box);
        parents += QPointF(box->origin().x() + s.width() / 2, box->origin().y() + s.height());
        lowestParent = std::max(lowestParent, box->origin().y() + s.height() + 10);
    }
    QPointF children;
    double highestChild = std::numeric_limits<double>::max();
    for (const GraphicsObjectPtr &box : m_subConnectionBoxes) {
        const QSizeF s = sizeOf(box);
        children += QPointF(box->origin().x() + s.width() / 2, box->origin().y());
        highestChild = std::min(highestChild, box->origin().y() - 10);
    }
    const size_t p = m_superConnectionBoxes.size();
    const size_t c = m_subConnectionBoxes.size();
    QPointF point;
    if (p && c)
        point = (parents / double(p) + children / double(c)) / 2;
    else if (p)
        point = parents / double(p);
    else if (c)
        point = children / double(c);
    else
        return;
    // The parents' limit is applied last and wins. With a parent 100 by 50 at (0, 0) and a child
    // 100 wide at (200, 150), the means (50, 50) and (250, 150) give (150, 100), which lies within
    // 60 and 140 and stays. With the child at y = 55 the midpoint 52.5 is first cut to 45, then
    // raised to 60. With children only, the hub ends up 10 above the highest of them.
    point.setY(std::max(std::min(point.y(), highestChild), lowestParent));
    // Written even when unchanged: a box that moved changes the hub's extent.
    if (origin() == point)
        geometryDidChange();
    setPropertyValue(u"origin"_s, point);
}

QList<QPointF> FamilyChartConnectionHub::connectionPoints() const
{
    QList<QPointF> points;
    // Asked anew on every call, so the points fit the hub's present origin.
    for (const GraphicsObjectPtr &box : allConnectedBoxes())
        points.append(box->connectionPointFromPoint(origin()));
    return points;
}

QRectF FamilyChartConnectionHub::bounds() const
{
    QList<QPointF> points = connectionPoints();
    // A point at exactly (0, 0) counts as no point, as in innerDraw. The origin is added after
    // this step, so it stays in even when it is (0, 0) itself, and the list is never empty.
    points.removeAll(QPointF(0, 0));
    points.append(origin());
    return GraphicsUtilities::boundsOfPoints(points);
}

bool FamilyChartConnectionHub::checkPointInObject(const QPointF &point) const
{
    // The point is turned back by the hub's rotation, so the square can stay upright: for a hub at
    // (100, 100) it runs from 76 to 124 both ways.
    const QPointF turned = GraphicsUtilities::rotatePoint(point, centerPoint(), -rotation());
    return QRectF(origin() - QPointF(24, 24), QSizeF(48, 48)).contains(turned);
}

void FamilyChartConnectionHub::innerDraw(QPainter &painter, bool selected)
{
    QColor color = colorProperty(u"color"_s);
    if (!color.isValid())
        color = Qt::black;
    if (selected)
        color = ColorAdditions::blendedColorWithFraction(
            color, 0.5, QGuiApplication::palette().color(QPalette::Highlight));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1));
    const QPointF hub = origin();
    // The painter's zero is the hub, while the points are in layer coordinates: with the hub at
    // (150, 100), a point at (50, 50) is drawn to (-100, -50). The test for (0, 0) has to look at
    // the point before the subtraction.
    for (const QPointF &p : connectionPoints()) {
        if (p != QPointF(0, 0))
            painter.drawLine(QPointF(0, 0), p - hub);
    }
    // One parent with one child is a plain bent line and gets no dot. The dot comes after the
    // lines so that it covers their meeting point.
    if (m_superConnectionBoxes.size() > 1 || m_subConnectionBoxes.size() > 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ColorAdditions::blendedColorWithFraction(color, 0.2, Qt::white));
        painter.drawEllipse(QPointF(0, 0), 5, 5);
    }
    painter.restore();
    GraphicsBaseObject::innerDraw(painter, selected);
}

// Watches and the hold state are not stored; reading builds the watches again.
void FamilyChartConnectionHub::encodeWithCoder(KeyedArchiver &coder) const
{
    GraphicsBaseObject::encodeWithCoder(coder);
    coder.encodeObject(u"superConnectionBoxes"_s, QVariant(archivedList(m_superConnectionBoxes)));
    coder.encodeObject(u"subConnectionBoxes"_s, QVariant(archivedList(m_subConnectionBoxes)));
}

// Both lists are decoded in full before a box is added, so a failed reading leaves the hub without
// boxes or watches. A missing list is no error and leaves its group empty.
Result<void> FamilyChartConnectionHub::initWithCoder(KeyedUnarchiver &coder)
{
    // Has to come before the lists are cleared, as the boxes are found through them.
    removeAllObservers();
    m_superConnectionBoxes.clear();
    m_subConnectionBoxes.clear();
    if (const Result<void> base = GraphicsBaseObject::initWithCoder(coder); !base)
        return base;
    const QString keys[2] = {u"superConnectionBoxes"_s, u"subConnectionBoxes"_s};
    std::vector<GraphicsObjectPtr> lists[2];
    for (int i = 0; i < 2; ++i) {
        if (!coder.containsValue(keys[i]))
            continue;
        const Result<QVariant> decoded = coder.decodeObject(keys[i]);
        if (!decoded)
            return Error{decoded.error()};
        if (decoded->typeId() != QMetaType::QVariantList)
            return Error{u"the hub's \"%1\" is not a list"_s.arg(keys[i])};
        for (const QVariant &entry : decoded->toList()) {
            const auto object =
                entry.metaType() == QMetaType::fromType<KeyedArchivablePtr>()
                    ? std::dynamic_pointer_cast<GraphicsBaseObject>(entry.value<KeyedArchivablePtr>())
                    : nullptr;
            // A null entry ends here too, and a single bad entry fails the whole reading.
            if (!object)
                return Error{u"the hub's \"%1\" holds something that is not a drawable"_s.arg(keys[i])};
            lists[i].push_back(object);
        }
    }
    // Read back as the builder made them: watched again, the parent boxes told of the hub. The
    // stored point stays until a box moves.
    const QPointF stored = origin();
    for (const GraphicsObjectPtr &box : lists[0])
        addSuperConnectionBox(box);
    for (const GraphicsObjectPtr &box : lists[1])
        addSubConnectionBox(box);
    // Each add above placed the hub anew, at first with only some of its boxes listed, so the
    // stored point is put back at the end.
    if (origin() != stored)
        setPropertyValue(u"origin"_s, stored);
    return success();
}
