/*
 * Keeps a drawing's objects in drawing order and keeps the views' size, scroll position and
 * redisplay in step with them. Adding, removing and reordering go through the object list, a
 * membership set and each object's stored index, which must agree; moves to front or back may wait
 * as notes until the order is next read. Two caches, the union of all frames and a list of drawing
 * extents, are patched on small changes and rebuilt on demand after larger ones. Bulk changes
 * belong between beginEditing and endEditing, whose outermost end settles the order, resorts,
 * resizes the views and then redraws the collected area. Archiving, PNG output and hit testing all
 * read the settled order.
 */
#include "drawing/objects/Drawplane.h"

#include "drawing/GraphicsUtilities.h"
#include "drawing/PngWriter.h"
#include "drawing/objects/DrawableRegistry.h"
#include "drawing/objects/DrawplaneView.h"
#include "drawing/objects/PreparedProperties.h"
#include "drawing/objects/SeveralThreads.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Resources.h"
#include "platform/images/Images.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Posted by removeGraphicsObject with the object's raw pointer while the object is still in the
// layer; observers match on this exact text.
const QString willBeDeletedNotification = u"drawplaneObjectWillBeDeleted"_s;

// The view's scale is a percentage, so 150 gives 1.5. Zero, negative, infinite and NaN scales
// count as 1, because callers divide by the result as well as multiply.
qreal zoomFraction(const DrawplaneView *view)
{
    const qreal zoom = view->scalingFactor() / 100;
    return zoom > 0 && std::isfinite(zoom) ? zoom : 1;
}

// The picture of a handle, from the resources, or drawn here when they lack it.
QImage loadHandleImage(const QString &name, bool rotate)
{
    QImage image = Images::imageNamed(name, QSize(32, 32));
    if (!image.isNull())
        return image;
    // The fallback has the same 32 by 32 size as the picture asked for above: a circle for the
    // rotate handle, a square for the other, each centred on (16, 16).
    image = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(42, 106, 216), 3));
    painter.setBrush(Qt::white);
    if (rotate)
        painter.drawEllipse(QRectF(10, 14, 12, 12));
    else
        painter.drawRect(QRectF(8, 8, 16, 16));
    return image;
}

// Created on first use and shared by all layers, so it exists whenever the first caller arrives,
// whatever the order of static initialisation.
QHash<QString, QImage> &registeredImages()
{
    static QHash<QString, QImage> images;
    return images;
}

// Both entries are filled in one go, and later calls insert nothing. That matters because
// handleImage and rotateHandleImage return references into the hash, which a later insertion could
// move.
void registerHandleImages()
{
    QHash<QString, QImage> &images = registeredImages();
    if (!images.contains(u"DrawplaneHandle"_s))
        images.insert(u"DrawplaneHandle"_s, loadHandleImage(u"Handle.png"_s, false));
    if (!images.contains(u"DrawplaneRotateHandle"_s))
        images.insert(u"DrawplaneRotateHandle"_s, loadHandleImage(u"RotateHandle.png"_s, true));
}

} // namespace

Drawplane::Drawplane()
{
    registerHandleImages();
    DrawableRegistry::registerLibraryClasses();
}

// Objects are shared and can outlive the layer, so their back pointer is cleared here. The
// comparison leaves alone an object that already names another layer as its host.
Drawplane::~Drawplane()
{
    for (const GraphicsObjectPtr &object : m_objects) {
        if (object->hostDrawplane() == this)
            object->setHostDrawplane(nullptr);
    }
}

const QImage &Drawplane::handleImage()
{
    // Registering here as well lets the picture be fetched before any layer exists.
    registerHandleImages();
    return registeredImages()[u"DrawplaneHandle"_s];
}

const QImage &Drawplane::rotateHandleImage()
{
    registerHandleImages();
    return registeredImages()[u"DrawplaneRotateHandle"_s];
}

QString Drawplane::handleImagePath()
{
    return u"%1/Handle.png"_s.arg(Resources::resourceDirectory() + u"/images"_s);
}

QString Drawplane::rotateHandleImagePath()
{
    return u"%1/RotateHandle.png"_s.arg(Resources::resourceDirectory() + u"/images"_s);
}

namespace {

// A function-local static, so a library can install its factory during its own static
// initialisation without depending on this file's globals being ready.
Drawplane::GraphicsViewFactory &graphicsViewFactory()
{
    static Drawplane::GraphicsViewFactory factory;
    return factory;
}

} // namespace

void Drawplane::setGraphicsViewFactory(GraphicsViewFactory factory)
{
    graphicsViewFactory() = std::move(factory);
}

// The factory only makes the view; listing and sizing happen here. The caller owns the result
// while m_views keeps a bare pointer, so the view has to be out of the list, through
// removeGraphicsView, by the time it is destroyed.
std::unique_ptr<DrawplaneView> Drawplane::getNewGraphicsView()
{
    if (!graphicsViewFactory())
        return nullptr;
    std::unique_ptr<DrawplaneView> view = graphicsViewFactory()(*this);
    if (view)
        addGraphicsView(view.get());
    return view;
}

void Drawplane::addGraphicsView(DrawplaneView *view)
{
    // A view listed twice would be resized, scrolled and invalidated twice for every change.
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return;
    m_views.push_back(view);
    setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
}

void Drawplane::removeGraphicsView(DrawplaneView *view)
{
    std::erase(m_views, view);
}

// Rounds in view pixels, then converts back to layer units. An offset of 10.3 at 150 percent is
// 15.45 pixels, becomes 16, and returns as about 10.67, so the drawing starts on a whole pixel.
QPointF Drawplane::drawOffsetForGraphicsView(const DrawplaneView *view) const
{
    const qreal z = zoomFraction(view);
    return {std::ceil(m_drawOffset.x() * z) / z, std::ceil(m_drawOffset.y() * z) / z};
}

void Drawplane::invalidateAllViews()
{
    for (DrawplaneView *view : m_views)
        view->setNeedsDisplay();
}

void Drawplane::invalidateRectOnViews(const QRectF &rect)
{
    for (DrawplaneView *view : m_views) {
        const qreal z = zoomFraction(view);
        // Layer coordinates become view coordinates by adding the draw offset first and scaling
        // afterwards. The margin is scaled too: 32 layer units on each side are 64 view units at
        // 200 percent.
        const QRectF area((rect.x() + m_drawOffset.x()) * z, (rect.y() + m_drawOffset.y()) * z,
                          rect.width() * z, rect.height() * z);
        view->setNeedsDisplayInRect(area.adjusted(-32 * z, -32 * z, 32 * z, 32 * z));
    }
}

// Position and size are rounded separately, so the rectangle can miss the true extent by a
// fraction of a unit; the margin added by invalidateRectOnViews covers that.
void Drawplane::invalidateForObject(const GraphicsBaseObject &object)
{
    const QRectF extent = object.cachedDrawingExtent();
    invalidateRectOnViews(QRectF(std::round(extent.x()), std::round(extent.y()), std::round(extent.width()),
                                 std::round(extent.height())));
}

void Drawplane::invalidateEverything()
{
    invalidateAllViews();
}

void Drawplane::setOptimalRectForAllObjectsMargin(qreal margin)
{
    m_margin = margin;
}

// Grows the cached union by one frame. It compares edges itself rather than using QRectF::united,
// which ignores null rectangles, so an object without size still counts by its position.
void Drawplane::uniteExtent(const QRectF &frame) const
{
    // The stored edges mean nothing while the union is empty. The first frame replaces them;
    // otherwise the origin would be drawn into every union.
    if (m_extentEmpty) {
        m_minX = frame.left();
        m_minY = frame.top();
        m_maxX = frame.right();
        m_maxY = frame.bottom();
        m_extentEmpty = false;
        return;
    }
    m_minX = std::min(m_minX, frame.left());
    m_minY = std::min(m_minY, frame.top());
    m_maxX = std::max(m_maxX, frame.right());
    m_maxY = std::max(m_maxY, frame.bottom());
}

// True when removing this frame could shrink the union. Touching an edge is enough, since another
// object may hold the same edge and only a full recompute can tell.
bool Drawplane::touchesExtentEdge(const QRectF &frame) const
{
    return frame.left() <= m_minX || frame.top() <= m_minY || frame.right() >= m_maxX ||
           frame.bottom() >= m_maxY;
}

void Drawplane::recomputeExtent() const
{
    m_extentEmpty = true;
    for (const GraphicsObjectPtr &object : m_objects)
        uniteExtent(object->cachedFrameCheckBounds());
    m_extentValid = true;
}

// Every change of order must end here: detach, objectFrameDidChange and applyPendingOrder find
// objects through their stored index. Objects before the given place keep theirs. The extents list
// follows the same order, so it is dropped as well.
void Drawplane::reindex(size_t from) const
{
    for (size_t i = from; i < m_objects.size(); ++i)
        m_objects[i]->setLayerIndex(i);
    m_drawingExtentsValid = false;
}

const std::vector<QRectF> &Drawplane::drawingExtents() const
{
    // Has to come before the validity test, because making the noted moves reindexes the objects
    // and thereby invalidates the list.
    settleOrder();
    if (!m_drawingExtentsValid) {
        m_drawingExtents.clear();
        m_drawingExtents.reserve(m_objects.size());
        for (const GraphicsObjectPtr &object : m_objects)
            m_drawingExtents.push_back(object->cachedDrawingExtent());
        m_drawingExtentsValid = true;
    }
    return m_drawingExtents;
}

void Drawplane::objectFrameDidChange(const GraphicsBaseObject &object, const QRectF &oldFrame,
                                     const QRectF &newFrame)
{
    if (m_drawingExtentsValid) {
        const size_t index = object.layerIndex();
        // The index is checked against the list before it is trusted, since the object may not be
        // in this layer. Noted moves do not disturb this: the list and the indices both still
        // follow the order before those moves.
        if (index < m_objects.size() && m_objects[index].get() == &object)
            m_drawingExtents[index] = object.cachedDrawingExtent();
    }
    if (!m_extentValid || !m_members.contains(&object) || oldFrame == newFrame)
        return;
    // Growing is cheap; an object that held an edge and moved inwards makes the next query
    // look at every object again.
    const bool retreats = (oldFrame.left() <= m_minX && newFrame.left() > oldFrame.left()) ||
                          (oldFrame.top() <= m_minY && newFrame.top() > oldFrame.top()) ||
                          (oldFrame.right() >= m_maxX && newFrame.right() < oldFrame.right()) ||
                          (oldFrame.bottom() >= m_maxY && newFrame.bottom() < oldFrame.bottom());
    // With the right edge at 200, an object shrinking from 200 to 150 may have been the only one
    // there, so the union is marked stale. One shrinking from 180 to 150 held no edge, and uniting
    // its new frame changes nothing.
    if (retreats)
        m_extentValid = false;
    else
        uniteExtent(newFrame);
}

QRectF Drawplane::optimalRectForAllObjects() const
{
    if (m_objects.empty())
        return {0, 0, 0, 0};
    if (!m_extentValid)
        recomputeExtent();
    // Frames spanning x from 10 to 110 with a margin of 25 give x = -15 and a width of 150.
    return QRectF(m_minX - m_margin, m_minY - m_margin, m_maxX - m_minX + 2 * m_margin,
                  m_maxY - m_minY + 2 * m_margin);
}

// Sizes each view so that the whole drawing fits, including what lies at negative coordinates.
// With adjust set, the draw offset may first grow to bring those parts into view; without it, the
// present offset is used.
void Drawplane::setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(bool adjust)
{
    if (m_views.empty() && !adjust)
        return;
    const QRectF r = optimalRectForAllObjects();
    const qreal right = r.x() + r.width();
    const qreal bottom = r.y() + r.height();
    const QPointF oldOffset = m_drawOffset;
    if (adjust) {
        // The offset only ever grows here, so the drawing does not jump back when an object leaves
        // the negative side; moveAllObjectsToTopLeft is what resets it. A rectangle from -125 to
        // 75 raises an offset of 0 to 125, and at 100 percent the view becomes 75 + 125 = 200
        // wide.
        m_drawOffset.setX(std::max<qreal>(std::max(m_drawOffset.x(), -r.x()), 0));
        m_drawOffset.setY(std::max<qreal>(std::max(m_drawOffset.y(), -r.y()), 0));
    }
    for (DrawplaneView *view : m_views) {
        const qreal z = zoomFraction(view);
        qreal w = right * z;
        qreal h = bottom * z;
        // The scroll view's size is a lower limit for the part right of and below the layer's
        // origin; the offset is added on top of it afterwards.
        if (view->neverSmallerSizeThanEnclosingScrollView()) {
            const QSizeF scroll = view->enclosingScrollViewSize();
            w = std::max(w, scroll.width() - 11);
            h = std::max(h, scroll.height() - 11);
        }
        w += m_drawOffset.x() * z;
        h += m_drawOffset.y() * z;
        if (m_dontShrinkViewWhenResizing) {
            const QSizeF current = view->frameSize();
            w = std::max(w, current.width());
            h = std::max(h, current.height());
        }
        view->setFrameSize(QSizeF(std::round(w), std::round(h)));
        // A larger offset pushes everything right and down in the view. Scrolling by the same
        // distance keeps what the user was looking at in place.
        if (adjust && m_drawOffset != oldOffset) {
            view->scrollVisibleOriginBy(QPointF(std::round((m_drawOffset.x() - oldOffset.x()) * z),
                                                std::round((m_drawOffset.y() - oldOffset.y()) * z)));
        }
    }
}

void Drawplane::moveObjectsByX(qreal dx, qreal dy)
{
    for (const GraphicsObjectPtr &object : m_objects) {
        if (object->wholeObjectMovable())
            object->moveObjectTo(object->origin() + QPointF(dx, dy));
    }
}

// Shifts the movable objects so that the optimal rectangle starts at (0, 0). That rectangle
// includes the margin, so with a margin of 25 the leftmost frame lands at 25. With onlyNegative,
// each axis is treated separately and is left alone unless it reaches below zero.
void Drawplane::moveAllObjectsToTopLeft(bool onlyNegative)
{
    const QRectF r = optimalRectForAllObjects();
    qreal dx = 0;
    qreal dy = 0;
    if (!onlyNegative) {
        dx = -r.x();
        dy = -r.y();
        m_drawOffset = QPointF(0, 0);
    } else {
        if (r.x() < 0) {
            dx = -r.x();
            m_drawOffset.setX(0);
        }
        if (r.y() < 0) {
            dy = -r.y();
            m_drawOffset.setY(0);
        }
    }
    if (dx == 0 && dy == 0)
        return;
    moveObjectsByX(dx, dy);
    invalidateAllViews();
}

// Appending does not need noted moves to the back to be made first: the new object ends above
// those either way. An object hosted by another layer is removed there first, with that layer's
// full round of notifications.
void Drawplane::addGraphicsObject(const GraphicsObjectPtr &object)
{
    if (!object || m_members.contains(object.get()))
        return;
    // An object noted for the front stays above those added after the note.
    if (m_pendingToFront)
        settleOrder();
    if (Drawplane *previous = object->hostDrawplane(); previous && previous != this)
        previous->removeGraphicsObject(object);
    object->setHostDrawplane(this);
    m_objects.push_back(object);
    object->setLayerIndex(m_objects.size() - 1);
    // Patching the caches instead of dropping them keeps building a large drawing from costing a
    // full walk per added object.
    if (m_drawingExtentsValid)
        m_drawingExtents.push_back(object->cachedDrawingExtent());
    m_members.insert(object.get());
    if (m_extentValid)
        uniteExtent(object->cachedFrameCheckBounds());
    // Inside a bracket, sorting and redisplay wait for endEditing; only the affected area is
    // collected here.
    if (!isEditing())
        resortObjects();
    callDrawplaneChangedActionWithObject(*object);
    if (!isEditing())
        invalidateForObject(*object);
    else
        noteAreaChangedWhileEditing(object->cachedDrawingExtent());
}

void Drawplane::insertGraphicsObject(const GraphicsObjectPtr &object, size_t index)
{
    if (!object || m_members.contains(object.get()))
        return;
    // The index is meant against the settled order, so noted moves are made before anything is
    // placed.
    settleOrder();
    addGraphicsObject(object);
    const auto found = std::find(m_objects.begin(), m_objects.end(), object);
    // The rotation moves the one object down and shifts those between up by one, keeping their
    // order. Inserting X at 1 into A B C goes from A B C X to A X B C.
    if (found != m_objects.end() && index < m_objects.size())
        std::rotate(m_objects.begin() + qsizetype(index), found, found + 1);
    reindex(std::min(index, m_objects.size()));
}

// Takes the object out of the list, the member set and the caches without telling anyone;
// removeGraphicsObject does the notifying.
void Drawplane::detach(const GraphicsObjectPtr &object)
{
    // Noted moves hold raw pointers. They are used up here, while the object still exists, so that
    // none is left pointing to a removed one.
    settleOrder();
    const size_t at = object->layerIndex();
    // The stored index normally finds the object at once; the linear search is the fallback when
    // the index does not match.
    const auto found = at < m_objects.size() && m_objects[at] == object
                           ? m_objects.begin() + qsizetype(at)
                           : std::find(m_objects.begin(), m_objects.end(), object);
    if (found == m_objects.end())
        return;
    if (m_extentValid && touchesExtentEdge(object->cachedFrameCheckBounds()))
        m_extentValid = false;
    const size_t index = size_t(found - m_objects.begin());
    m_objects.erase(found);
    reindex(index);
    m_members.remove(object.get());
    if (object->hostDrawplane() == this)
        object->setHostDrawplane(nullptr);
    // The union of no objects is known without a recompute: empty and valid.
    if (m_objects.empty())
        m_extentEmpty = true, m_extentValid = true;
}

void Drawplane::removeGraphicsObject(const GraphicsObjectPtr &object)
{
    if (!object || !m_members.contains(object.get()))
        return;
    const GraphicsObjectPtr keep = object; // observers may drop every other reference
    // The bracket delays resizing and sorting to the outermost end, so connection lines removed
    // along with the object do not each resize the views.
    beginEditing();
    // The views and outside observers first, then the connection lines, which leave the layer
    // themselves (re-entering here).
    for (DrawplaneView *view : std::vector<DrawplaneView *>(m_views))
        view->objectWillBeDeleted(keep.get());
    NotificationCenter::defaultCenter().post(willBeDeletedNotification, keep.get());
    keep->objectWillBeDeleted();
    callDrawplaneChangedActionWithObject(*keep);
    detach(keep);
    invalidateEverything();
    endEditing();
}

void Drawplane::removeGraphicsObjects(const std::vector<GraphicsObjectPtr> &objects)
{
    beginEditing();
    for (const GraphicsObjectPtr &object : objects)
        removeGraphicsObject(object);
    endEditing();
}

void Drawplane::removeAllObjects()
{
    beginEditing();
    for (DrawplaneView *view : std::vector<DrawplaneView *>(m_views))
        view->allObjectsWereRemoved();
    // The local list keeps the objects alive until their back pointers are cleared, while the
    // layer itself already appears empty.
    const std::vector<GraphicsObjectPtr> removed = std::move(m_objects);
    m_objects.clear();
    // The notes name objects that are leaving the layer, so they are discarded rather than
    // applied.
    m_pendingOrder.clear();
    m_pendingToFront = false;
    m_members.clear();
    m_drawingExtentsValid = false;
    for (const GraphicsObjectPtr &object : removed) {
        if (object->hostDrawplane() == this)
            object->setHostDrawplane(nullptr);
    }
    m_extentEmpty = true;
    m_extentValid = true;
    invalidateEverything();
    endEditing();
}

void Drawplane::sortObjectsByKey(const QString &keyPath)
{
    m_sortKey = keyPath;
    resortObjects();
}

// Does nothing without a sort key. With one, it runs after each unbracketed addition and at the
// end of each outermost bracket, so the key overrides manual moves between objects with different
// values. The sort is stable, so objects with equal values keep their relative drawing order.
void Drawplane::resortObjects()
{
    if (m_sortKey.isEmpty())
        return;
    settleOrder();
    std::stable_sort(m_objects.begin(), m_objects.end(),
                     [this](const GraphicsObjectPtr &a, const GraphicsObjectPtr &b) {
                         return QVariant::compare(a->valueForKeyPath(m_sortKey),
                                                  b->valueForKeyPath(m_sortKey)) == QPartialOrdering::Less;
                     });
    reindex();
}

void Drawplane::sendToBack(const GraphicsObjectPtr &object)
{
    reorder({object}, false);
}

void Drawplane::sendToFront(const GraphicsObjectPtr &object)
{
    reorder({object}, true);
}

void Drawplane::sendToBack(const std::vector<GraphicsObjectPtr> &objects)
{
    reorder(objects, false);
}

void Drawplane::sendToFront(const std::vector<GraphicsObjectPtr> &objects)
{
    reorder(objects, true);
}

// Only notes the moves; applyPendingOrder carries them out, at once outside a bracket and
// otherwise when the order is next read. Null entries and objects of other layers are skipped.
void Drawplane::reorder(const std::vector<GraphicsObjectPtr> &objects, bool toFront)
{
    bool moved = false;
    for (const GraphicsObjectPtr &object : objects) {
        if (!object || !m_members.contains(object.get()))
            continue;
        m_pendingOrder.push_back({object.get(), toFront});
        // Stays set until the moves are made, and tells addGraphicsObject that it must settle them
        // before appending.
        m_pendingToFront = m_pendingToFront || toFront;
        moved = true;
        if (!isEditing())
            invalidateForObject(*object);
        else
            noteAreaChangedWhileEditing(object->cachedDrawingExtent());
    }
    if (moved && !isEditing())
        settleOrder();
}

// Gives the same result as making the moves one by one, but rebuilds the list once. For A B C D
// with B to the back, D to the back, then A to the front, the back group is D B, C is untouched
// and A comes last: D B C A.
void Drawplane::applyPendingOrder() const
{
    // Each object ends where its last move put it: the later a move to the back, the nearer the
    // start; the later a move to the front, the nearer the end. The others keep their order.
    // The objects' indices are current until the moves are made (removals settle them first).
    const size_t count = m_objects.size();
    std::vector<qsizetype> lastMove(count, -1);
    std::vector<char> toFront(count, 0);
    for (size_t move = 0; move < m_pendingOrder.size(); ++move) {
        const size_t index = m_pendingOrder[move].object->layerIndex();
        if (index < count && m_objects[index].get() == m_pendingOrder[move].object) {
            // A later move of the same object overwrites the earlier one, because only the last
            // decides where it ends.
            lastMove[index] = qsizetype(move);
            toFront[index] = m_pendingOrder[move].toFront;
        }
    }
    std::vector<std::pair<qsizetype, size_t>> back;
    std::vector<std::pair<qsizetype, size_t>> front;
    std::vector<GraphicsObjectPtr> order;
    order.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (lastMove[i] < 0)
            continue;
        (toFront[i] ? front : back).emplace_back(lastMove[i], i);
    }
    std::sort(back.begin(), back.end(), std::greater<>());
    std::sort(front.begin(), front.end());
    for (const auto &[move, index] : back)
        order.push_back(m_objects[index]);
    for (size_t i = 0; i < count; ++i) {
        if (lastMove[i] < 0)
            order.push_back(m_objects[i]);
    }
    for (const auto &[move, index] : front)
        order.push_back(m_objects[index]);
    m_objects = std::move(order);
    m_pendingOrder.clear();
    m_pendingToFront = false;
    // Until this line the stored indices still describe the old order, which the lookup above
    // relied on.
    reindex();
}

void Drawplane::beginEditing()
{
    ++m_currentlyEditing;
}

// An unmatched call is ignored, and inner brackets merely count down. The order of work at the
// outermost end matters: the views are resized before the redraw, because resizing may change the
// draw offset used to place the redrawn area.
void Drawplane::endEditing()
{
    if (m_currentlyEditing <= 0)
        return;
    if (m_currentlyEditing == 1) {
        settleOrder();
        resortObjects();
        setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
        // What changed meanwhile was not redrawn yet.
        if (!m_areaChangedWhileEditing.isNull())
            invalidateRectOnViews(m_areaChangedWhileEditing);
        m_areaChangedWhileEditing = QRectF();
    }
    // Lowered last, so a bracket that a view opens during the work above nests inside this one
    // instead of running the whole block again.
    --m_currentlyEditing;
}

void Drawplane::noteAreaChangedWhileEditing(const QRectF &area)
{
    m_areaChangedWhileEditing =
        m_areaChangedWhileEditing.isNull() ? area : m_areaChangedWhileEditing.united(area);
}

namespace {

// The objects' property archives are independent of each other and most of a changed layer's
// archiving time: encode those missing on several threads first; the archive then writes them.
void prepareArchivedProperties(const std::vector<GraphicsObjectPtr> &objects)
{
    // Collecting the unprepared objects first spreads the threads over real work only; objects
    // that kept their archive since the last save cost nothing here.
    std::vector<const GraphicsBaseObject *> pending;
    for (const GraphicsObjectPtr &object : objects) {
        if (!object->hasArchivedProperties())
            pending.push_back(object.get());
    }
    onSeveralThreads(pending.size(), [&pending](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            pending[i]->prepareArchivedProperties();
    });
}

} // namespace

Result<QByteArray> Drawplane::archive() const
{
    // The list is written as it stands, so noted moves must be made first or the file would hold
    // the old drawing order.
    settleOrder();
    prepareArchivedProperties(m_objects);
    QVariantList list;
    list.reserve(qsizetype(m_objects.size()));
    for (const GraphicsObjectPtr &object : m_objects)
        list.append(QVariant::fromValue(KeyedArchivablePtr(object)));
    KeyedArchiver archiver;
    archiver.encodeObject(u"objects"_s, list);
    return archiver.encodedData(PropertyList::Format::Binary);
}

// Drops the reason for a failure: the caller gets an empty array and should use archive() when it
// needs the error.
QByteArray Drawplane::data() const
{
    Result<QByteArray> archived = archive();
    return archived ? std::move(archived).value() : QByteArray();
}

// Works in two stages. Everything is decoded and checked into local containers first, and only
// then is the layer touched, so each error return leaves objects, order and views as they were.
Result<void> Drawplane::readObjectsFromData(const QByteArray &data)
{
    if (data.isEmpty())
        return Error{u"There is no chart data to read."_s};
    DrawableRegistry::registerLibraryClasses();
    KeyedUnarchiver unarchiver(DrawableRegistry::archiveClassNames());
    if (const Result<void> opened = unarchiver.open(data); !opened)
        return Error{opened.error()};
    const PreparedProperties prepared = PreparedProperties::decodeAll(unarchiver);
    // Passed by address, so the decoded properties must stay alive until decodeObject below has
    // finished.
    if (!prepared.isEmpty())
        unarchiver.setPrepared(&prepared);
    if (!unarchiver.containsValue(u"objects"_s))
        return Error{u"Not a chart archive: it has no \"objects\"."_s};
    const Result<QVariant> decoded = unarchiver.decodeObject(u"objects"_s);
    if (!decoded)
        return Error{u"Not a valid chart archive: "_s + decoded.error()};
    if (decoded->typeId() != QMetaType::QVariantList)
        return Error{u"Not a valid chart archive: \"objects\" is not an array."_s};
    const QVariantList list = decoded->toList();
    // Checked before any space is reserved for the drawables.
    if (list.size() > maximumObjectCount)
        return Error{u"The chart holds %1 objects, more than %2."_s.arg(list.size()).arg(maximumObjectCount)};

    std::vector<GraphicsObjectPtr> objects;
    objects.reserve(size_t(list.size()));
    QSet<const GraphicsBaseObject *> members;
    members.reserve(list.size());
    for (const QVariant &entry : list) {
        const GraphicsObjectPtr object =
            entry.metaType() == QMetaType::fromType<KeyedArchivablePtr>()
                ? std::dynamic_pointer_cast<GraphicsBaseObject>(entry.value<KeyedArchivablePtr>())
                : nullptr;
        if (!object)
            return Error{u"Not a valid chart archive: \"objects\" holds something that is not a drawable."_s};
        // Archive references can resolve two entries to the same object. It has just one layer
        // index, so a second place in the order could not be represented.
        if (members.contains(object.get()))
            return Error{u"Not a valid chart archive: a drawable appears twice in the drawing order."_s};
        members.insert(object.get());
        objects.push_back(object);
    }
    // A second pass, since an object may refer to one that comes later in the list. Null
    // references are accepted.
    for (const GraphicsObjectPtr &object : objects) {
        for (const GraphicsObjectPtr &referenced : object->referencedObjects()) {
            if (referenced && !members.contains(referenced.get()))
                return Error{
                    u"Not a valid chart archive: a connection refers to an object outside the drawing."_s};
        }
    }

    for (DrawplaneView *view : std::vector<DrawplaneView *>(m_views))
        view->allObjectsWereRemoved();
    for (const GraphicsObjectPtr &old : m_objects) {
        if (old->hostDrawplane() == this)
            old->setHostDrawplane(nullptr);
    }
    // Notes about the old objects must go before the new list is installed, or the next read of
    // the order would try to apply them.
    m_pendingOrder.clear();
    m_pendingToFront = false;
    m_objects = std::move(objects);
    m_members = std::move(members);
    reindex();
    for (const GraphicsObjectPtr &object : m_objects)
        object->setHostDrawplane(this);
    // Computed in full rather than united step by step, because the old union belongs to the
    // replaced objects.
    recomputeExtent();
    return success();
}

void Drawplane::drawObjects(QPainter &painter, const QRectF &layerRect, DrawplaneView *view) const
{
    const bool all = layerRect.isNull();
    // The extents match the objects by position, so one contiguous array decides what to paint and
    // only the objects that meet the rectangle are visited.
    const std::vector<QRectF> &extents = drawingExtents(); // settles the order
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (all || extents[i].intersects(layerRect))
            m_objects[i]->drawWithClipRect(painter, layerRect, view);
    }
}

QImage Drawplane::pngImage(int maximumSide) const
{
    QRectF r = optimalRectForAllObjects();
    // Written as a negated comparison so that NaN sizes are refused as well as zero and negative
    // ones.
    if (!(r.width() > 0) || !(r.height() > 0))
        return {};
    // The optimal rectangle comes from the frame-check bounds, while painting may reach further;
    // uniting the drawing extents keeps such parts from being cut off.
    for (const GraphicsObjectPtr &object : m_objects)
        r = r.united(object->cachedDrawingExtent());
    QSizeF size = r.size();
    qreal f = 1;
    if (size.width() > maximumSide || size.height() > maximumSide) {
        size = GraphicsUtilities::proportionallyScaleSize(size, QSizeF(maximumSide, maximumSide));
        // One factor serves both axes, so nothing is distorted. A rectangle of 8192 by 2048
        // brought down to 4096 by 1024 gives 0.5.
        f = std::min(size.width() / r.width(), size.height() / r.height());
    }
    // The small subtraction absorbs rounding errors: without it a side of 4096.0000001 would
    // become 4097 pixels and exceed the limit. Each side has at least one pixel.
    const QSize pixels(std::max(1, int(std::ceil(size.width() - 1e-6))),
                       std::max(1, int(std::ceil(size.height() - 1e-6))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(f, f);
    // Painter transforms apply to points in reverse order of the calls, so the rectangle's corner
    // is first moved to (0, 0) and the result then scaled.
    painter.translate(-r.topLeft());
    drawObjects(painter, QRectF(), nullptr);
    // Painting has to be finished before the image is handed out.
    painter.end();
    return image;
}

QByteArray Drawplane::pngData() const
{
    const QImage image = pngImage();
    if (image.isNull())
        return {};
    return PngWriter::pngData(image);
}

// Walks from the end of the order, because the last object is drawn on top. The widened bounds are
// a cheap first test that spares most objects the exact shape check; the slack must stay above the
// 15 units a line may reach, or hits near a line would be lost.
GraphicsObjectPtr Drawplane::objectAtPoint(const QPointF &point) const
{
    // Shapes lie within their bounds, lines within 15 units of theirs.
    constexpr qreal slack = 16;
    settleOrder();
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
        const QRectF b = (*it)->cachedBounds();
        if (point.x() < b.left() - slack || point.x() > b.right() + slack || point.y() < b.top() - slack ||
            point.y() > b.bottom() + slack)
            continue;
        if ((*it)->checkPointInObject(point))
            return *it;
    }
    return nullptr;
}

void Drawplane::setDrawplaneChangedAction(std::function<void(GraphicsBaseObject &object)> action)
{
    m_changedAction = std::move(action);
}

void Drawplane::callDrawplaneChangedActionWithObject(GraphicsBaseObject &object)
{
    if (m_changedAction)
        m_changedAction(object);
}

void Drawplane::beginMoveObjects(const std::vector<GraphicsObjectPtr> &, const QPointF &) {}

void Drawplane::moveObjects(const std::vector<GraphicsObjectPtr> &objects,
                            const QPointF &draggingMouseStartPoint, const QPointF &newLocation)
{
    const QString before = u"originBeforeDragging"_s;
    for (const GraphicsObjectPtr &object : objects) {
        if (!object->wholeObjectMovable())
            continue;
        if (!object->properties().contains(before))
            object->setPropertyValue(before, object->origin());
        // Each step starts from the remembered origin and the total mouse distance, so rounding
        // does not build up during the drag. An origin of (10, 10), a drag begun at (100, 100) and
        // the mouse at (130, 90) give (40, 0).
        object->moveObjectTo(object->pointProperty(before) + (newLocation - draggingMouseStartPoint));
    }
}

void Drawplane::endMoveObjects(const std::vector<GraphicsObjectPtr> &, const QPointF &) {}
