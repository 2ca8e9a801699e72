/*
 * Shows a drawing layer in a zoomable widget and turns mouse and key input into selection, moves,
 * resizes, rotations, deletions and undo steps. Layer coordinates become view pixels by adding the
 * layer's draw offset and multiplying by the zoom; input takes the reverse way. A drag runs from
 * mouseDownAt() through mouseDraggedTo() to mouseUpAt(), which share the clicked handle, the
 * selection band and a pending edit step. Painting, printing and PDF output all go through
 * drawRect(), the latter two with the zoom set to 100 percent for the duration.
 */
#include "drawing/views/GraphicsView.h"

#include "drawing/BezierPathAdditions.h"
#include "drawing/GraphicsUtilities.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/InspectorEntry.h"
#include "drawing/views/SelectionController.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Mouse angles are kept in radians while rotateHandleAtIndex() is given and answers degrees, so
// this factor is used in both directions.
constexpr double degreesPerRadian = 57.29577951308232;
// Older edits are forgotten.
constexpr size_t maximumUndoSteps = 100;

} // namespace

GraphicsView::GraphicsView(Drawplane *layer, QWidget *parent) : QWidget(parent), m_layer(layer)
{
    resize(1000, 1000);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before painting, so drawBackgroundWithClipRect() has to fill
    // the exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A drag ends when the program loses the focus.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // No mouse position comes with this change; mouseUpAt() then asks for the cursor's place.
        // It does little when no button was down.
        if (state != Qt::ApplicationActive)
            mouseUpAt(std::nullopt);
    });
    if (m_layer) {
        m_layer->addGraphicsView(this);
        m_layer->moveAllObjectsToTopLeft(true);
    }
    followScrollArea();
}

// Both the scroll area and the layer refer to this view, so it withdraws from each before it goes.
GraphicsView::~GraphicsView()
{
    if (m_followedScrollArea)
        m_followedScrollArea->removeEventFilter(this);
    if (m_layer)
        m_layer->removeGraphicsView(this);
}

namespace {

// The layer's getNewGraphicsView() makes canvas views.
const bool graphicsViewFactoryInstalled = [] {
    // Installed while static objects are initialised, so the layer can create views without its
    // own code depending on this class.
    Drawplane::setGraphicsViewFactory([](Drawplane &layer) -> std::unique_ptr<DrawplaneView> {
        return std::make_unique<GraphicsView>(&layer);
    });
    return true;
}();

} // namespace

bool GraphicsView::event(QEvent *event)
{
    // The base class handles the event first; the new parent is then looked up to find the scroll
    // area to follow.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange)
        followScrollArea();
    return handled;
}

void GraphicsView::followScrollArea()
{
    // Moved into a scroll area (or out of one): follow the new one's frame.
    QScrollArea *area = scrollArea();
    // Other changes of parent can leave the scroll area the same; returning here avoids a second
    // filter installation and a needless resize of the layer.
    if (area == m_followedScrollArea)
        return;
    if (m_followedScrollArea)
        m_followedScrollArea->removeEventFilter(this);
    m_followedScrollArea = area;
    if (area) {
        area->installEventFilter(this);
        scrollViewFrameChanged();
    }
}

bool GraphicsView::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: a scroll area being destroyed still sends events, and is no scroll area then.
    if (event->type() == QEvent::Resize && watched == m_followedScrollArea)
        scrollViewFrameChanged();
    return QWidget::eventFilter(watched, event);
}

void GraphicsView::scrollViewFrameChanged()
{
    // During an editing bracket the sizing is left alone, so a resize event cannot shift the
    // drawing in the middle of a group of changes.
    if (m_layer && !m_layer->isEditing())
        m_layer->setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
}

void GraphicsView::setDrawplane(Drawplane *layer)
{
    // The selection is cleared while the old layer is still set, so the redraw of the deselected
    // objects reaches the layer they belong to.
    setSelectedObjects({});
    if (m_layer)
        m_layer->removeGraphicsView(this);
    m_layer = layer;
    if (m_layer)
        m_layer->addGraphicsView(this);
    update();
}

QScrollArea *GraphicsView::scrollArea() const
{
    // In a scroll area the view's parent is its viewport.
    QWidget *viewport = parentWidget();
    return viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
}

void GraphicsView::setScalingFactor(qreal percent)
{
    // The point that stays in the middle is given in view pixels at the present zoom. With the
    // scroll bar at 200 and a viewport 600 wide it is 500; without a scroll area it is the centre
    // of the widget.
    QPointF centre(width() / 2.0, height() / 2.0);
    if (QScrollArea *area = scrollArea()) {
        const QWidget *viewport = area->viewport();
        centre = QPointF(area->horizontalScrollBar()->value() + viewport->width() / 2.0,
                         area->verticalScrollBar()->value() + viewport->height() / 2.0);
    }
    setScalingFactor(percent, centre);
}

void GraphicsView::setScalingFactor(qreal percent, const QPointF &centeringPoint)
{
    // A zoom of 0, below 0 or not a number would divide by zero further on.
    if (!std::isfinite(percent) || percent <= 0)
        return;
    const double old = m_scalingFactor;
    // Differences up to 0.05 percent count as no change, which keeps repeated calls from resizing
    // the layer over rounding noise.
    if (std::fabs(old - percent / 100) > 0.0005) {
        const double ratio = percent / (old * 100);
        m_scalingFactor = percent / 100;
        // The layer adapts the view's size before the scroll bars are set, because a scroll bar
        // cuts its value to the range it has at that moment.
        if (m_layer)
            m_layer->setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
        if (QScrollArea *area = scrollArea()) {
            const QWidget *viewport = area->viewport();
            // Going from 100 to 200 percent gives a ratio of 2: a centre at 500 moves to 1000, and
            // with a viewport 600 wide the bar goes to 700, so the same spot stays in the middle.
            area->horizontalScrollBar()->setValue(
                int(std::round(centeringPoint.x() * ratio - viewport->width() * 0.5)));
            area->verticalScrollBar()->setValue(
                int(std::round(centeringPoint.y() * ratio - viewport->height() * 0.5)));
        }
        update();
    }
    // Sent even when the zoom was close enough to be left alone, so a control showing the
    // percentage falls back to the value in force.
    Q_EMIT scalingFactorChanged(scalingFactor());
}

void GraphicsView::focusPoint(const QPointF &layerPoint)
{
    QScrollArea *area = scrollArea();
    if (!area || !m_layer)
        return;
    const QPointF d = m_layer->drawOffsetForGraphicsView(this);
    const QWidget *viewport = area->viewport();
    // A point at 100 with an offset of 20 lies at 240 pixels at zoom 2; half of a 200 pixel
    // viewport is taken off, which gives 140.
    area->horizontalScrollBar()->setValue(
        int(std::round((layerPoint.x() + d.x()) * m_scalingFactor - viewport->width() * 0.5)));
    area->verticalScrollBar()->setValue(
        int(std::round((layerPoint.y() + d.y()) * m_scalingFactor - viewport->height() * 0.5)));
}

// Hides QWidget::size() and answers in layer units: 1000 pixels at zoom 2 are 500. Code that needs
// pixels must write QWidget::size() or use width() and height().
QSizeF GraphicsView::size() const
{
    return QSizeF(width() / m_scalingFactor, height() / m_scalingFactor);
}

void GraphicsView::setNeverSmallerSizeThanEnclosingScrollView(bool neverSmaller)
{
    m_neverSmaller = neverSmaller;
    if (m_layer)
        m_layer->setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
}

// With zoom 2 and an offset of 20, the pixel 300 is layer position 300 / 2 - 20 = 130. Without a
// layer the offset counts as zero.
QPointF GraphicsView::layerPointFromViewPoint(const QPointF &viewPoint) const
{
    const QPointF d = m_layer ? m_layer->drawOffsetForGraphicsView(this) : QPointF();
    return viewPoint / m_scalingFactor - d;
}

// The exact inverse of layerPointFromViewPoint(): (130 + 20) * 2 = 300. drawRect() sets up the
// same mapping on the painter, so clicks land on what is drawn.
QPointF GraphicsView::viewPointFromLayerPoint(const QPointF &layerPoint) const
{
    const QPointF d = m_layer ? m_layer->drawOffsetForGraphicsView(this) : QPointF();
    return (layerPoint + d) * m_scalingFactor;
}

// ---- the layer's view interface

void GraphicsView::setNeedsDisplayInRect(const QRectF &rect)
{
    // The rectangle is in view pixels. toAlignedRect() rounds outwards, so pixels that are only
    // partly covered are redrawn too.
    update(rect.toAlignedRect());
}

void GraphicsView::setNeedsDisplay()
{
    update();
}

QSizeF GraphicsView::frameSize() const
{
    return QWidget::size();
}

void GraphicsView::setFrameSize(const QSizeF &size)
{
    // At least one pixel each way, so an empty drawing does not give the widget a zero size.
    resize(std::max(1, int(std::round(size.width()))), std::max(1, int(std::round(size.height()))));
}

bool GraphicsView::isObjectSelected(const GraphicsBaseObject *object) const
{
    // The set mirrors the ordered list m_selectedObjects, so this needs no search through it. Any
    // code that changes one must change the other.
    return m_selectedSet.contains(object);
}

QSizeF GraphicsView::enclosingScrollViewSize() const
{
    const QScrollArea *area = scrollArea();
    return area ? QSizeF(area->size()) : QSizeF();
}

void GraphicsView::scrollVisibleOriginBy(const QPointF &pixels)
{
    if (QScrollArea *area = scrollArea()) {
        // Fractions are cut towards zero: 3.7 moves by 3 and -3.7 by -3.
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() + int(pixels.x()));
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + int(pixels.y()));
    }
}

void GraphicsView::objectWillBeDeleted(const GraphicsBaseObject *object)
{
    // Listeners hear of a deletion only if it changed the selection.
    if (!m_selectedSet.contains(object))
        return;
    deselect(object);
    Q_EMIT selectedObjectsChanged();
}

void GraphicsView::allObjectsWereRemoved()
{
    // Objects gathered by a band in progress are forgotten too; otherwise the next drag would test
    // objects that have left the layer.
    m_objectsSelectedFromCurrentSelectionRect.clear();
    if (m_selectedObjects.empty())
        return;
    m_selectedObjects.clear();
    m_selectedSet.clear();
    Q_EMIT selectedObjectsChanged();
}

// ---- selection

void GraphicsView::select(const GraphicsObjectPtr &object, QRectF *collectedArea)
{
    // Null and already selected objects are ignored, so the list holds no duplicates. No signal is
    // sent from here: the caller emits once after all its changes.
    if (!object || m_selectedSet.contains(object.get()))
        return;
    m_selectedObjects.push_back(object);
    m_selectedSet.insert(object.get());
    // A caller changing many objects passes an area and redraws it once at the end; without one
    // the object is redrawn at once.
    if (collectedArea)
        *collectedArea = collectedArea->united(object->cachedDrawingExtent());
    else if (m_layer)
        m_layer->invalidateForObject(*object);
}

void GraphicsView::deselect(const GraphicsBaseObject *object, QRectF *collectedArea)
{
    if (!m_selectedSet.remove(object))
        return;
    const auto found = std::find_if(m_selectedObjects.begin(), m_selectedObjects.end(),
                                    [object](const GraphicsObjectPtr &o) { return o.get() == object; });
    if (found == m_selectedObjects.end())
        return;
    // The list may hold the last reference to the object, so a copy is kept until its extent has
    // been used for the redraw.
    const GraphicsObjectPtr keep = *found;
    m_selectedObjects.erase(found);
    if (collectedArea)
        *collectedArea = collectedArea->united(keep->cachedDrawingExtent());
    else if (m_layer)
        m_layer->invalidateForObject(*keep);
}

void GraphicsView::setSelectedObjects(const std::vector<GraphicsObjectPtr> &objects)
{
    QRectF area;
    // The extents of the objects leaving are collected before the list is cleared, so their
    // selection marks are erased in the same redraw that draws the new ones.
    for (const GraphicsObjectPtr &object : m_selectedObjects)
        area = area.united(object->cachedDrawingExtent());
    m_selectedObjects.clear();
    m_selectedSet.clear();
    for (const GraphicsObjectPtr &object : objects)
        select(object, &area);
    if (m_layer && !area.isNull())
        m_layer->invalidateRectOnViews(area);
    Q_EMIT selectedObjectsChanged();
}

void GraphicsView::setInspectorArrayController(SelectionController *controller)
{
    disconnect(this, &GraphicsView::selectedObjectsChanged, nullptr, nullptr);
    if (!controller)
        return;
    // The controller is the connection's context object, so Qt ends the connection when the
    // controller is destroyed and the captured pointer is not used after that.
    connect(this, &GraphicsView::selectedObjectsChanged, controller,
            [this, controller] { controller->setContent(m_selectedObjects); });
    // Hands over the present selection at once, not only at the next change.
    controller->setContent(m_selectedObjects);
}

void GraphicsView::sendSelectedObjectsToFront()
{
    if (m_layer)
        m_layer->sendToFront(m_selectedObjects);
}

void GraphicsView::sendSelectedObjectsToBack()
{
    if (m_layer)
        m_layer->sendToBack(m_selectedObjects);
}

void GraphicsView::deleteSelectedObjects()
{
    if (!m_layer || m_selectedObjects.empty())
        return;
    // Connection lines leave with their ends: what went is what the layer no longer holds.
    const std::vector<GraphicsObjectPtr> before = m_layer->objects();
    // Every object is recorded, not just the selected ones, because it is not known beforehand
    // which connection lines will go, and their ends must be read while still attached.
    std::vector<Snapshot> snapshots;
    snapshots.reserve(before.size());
    for (const GraphicsObjectPtr &object : before)
        snapshots.push_back(snapshotOf(object));
    // Passes a copy, because objectWillBeDeleted() takes objects out of m_selectedObjects and
    // would alter the list while it is being worked through.
    m_layer->removeGraphicsObjects(std::vector<GraphicsObjectPtr>(m_selectedObjects));
    EditStep step;
    // The index is the position before the removal. Deleting A and C from A, B, C stores 0 and 2,
    // in ascending order, which undo() relies on.
    for (size_t i = 0; i < before.size(); ++i) {
        if (!m_layer->containsObject(before[i].get()))
            step.removed.emplace_back(i, snapshots[i]);
    }
    pushEditStep(std::move(step));
}

GraphicsView::Snapshot GraphicsView::snapshotOf(const GraphicsObjectPtr &object)
{
    Snapshot snapshot{object, object->properties(), nullptr, nullptr};
    // The two ends of a line are kept beside its properties, since undo() must attach them again
    // through their own setters.
    if (const auto line = std::dynamic_pointer_cast<GraphicsConnectionLine>(object)) {
        snapshot.originEnd = line->originObject();
        snapshot.destinationEnd = line->destinationObject();
    }
    return snapshot;
}

void GraphicsView::beginEditStep()
{
    // mouseDraggedTo() calls this on every move; only the first call takes the snapshots, so the
    // step holds the state from before the whole drag.
    if (m_pendingStep)
        return;
    EditStep step;
    for (const GraphicsObjectPtr &object : m_selectedObjects)
        step.changed.push_back(snapshotOf(object));
    m_pendingStep = std::move(step);
}

void GraphicsView::endEditStep()
{
    if (!m_pendingStep)
        return;
    EditStep step = std::move(*m_pendingStep);
    m_pendingStep.reset();
    // Objects that end as they began are dropped: a drag out and back to the same place leaves no
    // step. The dragging marker is ignored, as it is only bookkeeping of the drag.
    std::erase_if(step.changed, [](const Snapshot &snapshot) {
        PropertyDictionary now = snapshot.object->properties();
        now.remove(u"originBeforeDragging"_s);
        return now == snapshot.properties;
    });
    if (!step.changed.empty())
        pushEditStep(std::move(step));
}

void GraphicsView::pushEditStep(EditStep step)
{
    if (step.changed.empty() && step.removed.empty())
        return;
    m_undoSteps.push_back(std::move(step));
    // The oldest step goes first: adding the 101st removes the one at the front.
    if (m_undoSteps.size() > maximumUndoSteps)
        m_undoSteps.erase(m_undoSteps.begin());
}

bool GraphicsView::undo()
{
    if (!m_layer || m_undoSteps.empty())
        return false;
    const EditStep step = std::move(m_undoSteps.back());
    m_undoSteps.pop_back();
    // Brings an object back to its snapshot in two passes: properties it has gained since are set
    // to an invalid value, then those that differ are rewritten. Equal values are skipped to spare
    // needless change notices.
    const auto restore = [](const Snapshot &snapshot) {
        GraphicsBaseObject &object = *snapshot.object;
        for (const QString &key : object.properties().keys()) {
            if (!snapshot.properties.contains(key))
                object.setPropertyValue(key, QVariant());
        }
        for (auto it = snapshot.properties.cbegin(); it != snapshot.properties.cend(); ++it) {
            if (object.properties().value(it.key()) != it.value())
                object.setPropertyValue(it.key(), it.value());
        }
    };
    m_layer->beginEditing();
    // Ascending order makes each stored index right at the time of its insertion: with only B
    // left, A goes in at 0 and then C at 2, giving A, B, C.
    for (const auto &[index, snapshot] : step.removed)
        m_layer->insertGraphicsObject(snapshot.object, index);
    // A second pass, because a line may stand before its ends in the list; by now all the removed
    // objects are back. The properties follow the ends, so the stored values have the last word.
    for (const auto &[index, snapshot] : step.removed) {
        if (const auto line = std::dynamic_pointer_cast<GraphicsConnectionLine>(snapshot.object)) {
            line->setOriginObject(snapshot.originEnd);
            line->setDestionationObject(snapshot.destinationEnd);
        }
        restore(snapshot);
    }
    for (const Snapshot &snapshot : step.changed)
        restore(snapshot);
    m_layer->endEditing();
    m_layer->invalidateAllViews();
    return true;
}

QRectF GraphicsView::currentSelectionRect() const
{
    // Dragging up or left gives negative sizes. From (100, 100) to (60.4, 80) the raw band is
    // -39.6 by -20, which becomes 40 by 20 at (60, 80).
    const QRectF band = m_currentSelectionRect.normalized();
    return QRectF(std::round(band.x()), std::round(band.y()), std::round(band.width()),
                  std::round(band.height()));
}

std::vector<GraphicsObjectPtr> GraphicsView::objectsUnderPoint(const QPointF &layerPoint) const
{
    std::vector<GraphicsObjectPtr> under;
    if (!m_layer)
        return under;
    const auto &objects = m_layer->objects();
    // Walks backwards because later objects are painted over earlier ones, so the first hit is the
    // topmost.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        // A cheap test on the cached bounds, widened by 16 units, spares most distant objects the
        // exact one.
        const QRectF b = (*it)->cachedBounds().adjusted(-16, -16, 16, 16);
        if (b.contains(layerPoint) && (*it)->checkPointInObject(layerPoint))
            under.push_back(*it);
    }
    return under;
}

// ---- mouse and keys

void GraphicsView::mouseDownAt(const QPointF &viewPoint, Qt::KeyboardModifiers modifiers, int clickCount)
{
    if (!m_layer)
        return;
    const QPointF p = layerPointFromViewPoint(viewPoint);
    m_currentlyMouseDown = true;
    m_draggingMouseStartPoint = p;
    if (clickCount == 2) {
        // The objects are asked from the top down until one accepts the double click, with the
        // point given relative to its origin. The selection stays as it is.
        for (const GraphicsObjectPtr &object : objectsUnderPoint(p)) {
            if (object->objectHasBeenDoubleClickedAtPoint(p - object->origin()))
                break;
        }
        return;
    }
    if (clickCount != 1)
        return;
    const bool adding = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    m_clickedHandle = -1;
    m_clickedRotateHandle = -1;
    GraphicsObjectPtr hit;
    if (editable()) {
        // Handles are tried before the objects under the mouse, so a handle can be grabbed even
        // where another object covers it. The first selected object with a handle at the point
        // wins.
        for (const GraphicsObjectPtr &object : m_selectedObjects) {
            if (const int handle = object->checkPointInHandle(p, &m_handleOffset, this); handle >= 0) {
                m_clickedHandle = handle;
                hit = object;
                object->beginMoveHandleAtIndex(handle, p);
                object->beginResizeObject();
                break;
            }
            if (const int handle = object->checkPointInRotateHandle(p, &m_handleOffset, this); handle >= 0) {
                m_clickedRotateHandle = handle;
                hit = object;
                // No angle is known yet: the first drag movement sets it, so the object does not
                // jump to the mouse.
                m_lastRotationAngle.reset();
                object->beginRotateObject();
                break;
            }
        }
    }
    const std::vector<GraphicsObjectPtr> under = objectsUnderPoint(p);
    for (const GraphicsObjectPtr &object : under) {
        // An object that uses the click itself ends the handling here, with no selection change
        // and no band; listeners are still told, as its state may have changed.
        if (object->objectHasBeenClickedAtPoint(p - object->origin())) {
            Q_EMIT selectedObjectsChanged();
            return;
        }
    }
    if (!editable())
        return;
    const bool handleHit = bool(hit);
    // Pressing on a selected object keeps the whole selection, so that a group can be dragged.
    // With Shift or Ctrl held the object is taken out instead.
    if (!handleHit && !under.empty() && m_selectedSet.contains(under.front().get()))
        hit = under.front();
    if (hit) {
        if (!handleHit && adding) {
            deselect(hit.get());
            Q_EMIT selectedObjectsChanged();
        }
        return;
    }
    // A plain press elsewhere replaces the selection; with a modifier the new object or band adds
    // to it.
    if (!adding) {
        while (!m_selectedObjects.empty())
            deselect(m_selectedObjects.back().get());
    }
    // Background objects are passed over, so a band can start on top of them. mouseUpAt() selects
    // them when the band stayed tiny.
    const auto front = std::find_if(under.begin(), under.end(),
                                    [](const GraphicsObjectPtr &o) { return !o->isBackgroundObject(); });
    if (front != under.end()) {
        select(*front);
    } else {
        m_selectionRectActive = true;
        m_currentSelectionRect = QRectF(p, QSizeF(0, 0));
    }
    Q_EMIT selectedObjectsChanged();
}

void GraphicsView::invalidateBand()
{
    const QRectF band = currentSelectionRect();
    const QPointF d = m_layer->drawOffsetForGraphicsView(this);
    const double z = m_scalingFactor;
    // The extra 25 pixels cover the band's outline and its shifted shadow. Callers run this before
    // and after changing the band, so both the old and the new place are redrawn.
    update(QRectF((band.x() + d.x()) * z, (band.y() + d.y()) * z, band.width() * z, band.height() * z)
               .adjusted(-25, -25, 25, 25)
               .toAlignedRect());
}

void GraphicsView::mouseDraggedTo(const QPointF &viewPoint)
{
    if (!m_currentlyMouseDown || !editable() || !m_layer)
        return;
    const QPointF p = layerPointFromViewPoint(viewPoint);
    // The view keeps its size while the mouse is down, so it does not shrink under the pointer;
    // mouseUpAt() lifts this again.
    m_layer->setDontShrinkViewWhenResizing(true);
    if (!m_selectionRectActive)
        beginEditStep();
    if (!m_selectionRectActive) {
        if (!m_selectedObjects.empty() && m_clickedHandle < 0 && m_clickedRotateHandle < 0) {
            // Only movable objects without the dragging marker are started, so beginMoveObjects()
            // is not repeated for them on each mouse event.
            std::vector<GraphicsObjectPtr> starting;
            for (const GraphicsObjectPtr &object : m_selectedObjects) {
                if (object->wholeObjectMovable() && !object->properties().contains(u"originBeforeDragging"_s))
                    starting.push_back(object);
            }
            if (!starting.empty())
                m_layer->beginMoveObjects(starting, p);
            // One bracket for the whole group: views are sized once per mouse move.
            m_layer->beginEditing();
            // Every move is given both the point of the press and the present one, so the layer
            // can work from the whole distance and not from the last small step.
            m_layer->moveObjects(m_selectedObjects, m_draggingMouseStartPoint, p);
            m_layer->endEditing();
            return;
        }
        // Handles and rotation work on a single object; with several selected the drag has no
        // effect.
        if (m_selectedObjects.size() != 1)
            return;
        const GraphicsObjectPtr &object = m_selectedObjects.front();
        if (m_clickedHandle >= 0) {
            object->moveHandleAtIndex(m_clickedHandle, p);
        } else if (m_clickedRotateHandle >= 0) {
            const QPointF o = object->origin();
            const QPointF c = object->centerPointForRotateHandle(m_clickedRotateHandle);
            // Adding the offset measured at the press keeps the handle where it was grabbed
            // instead of snapping its centre to the mouse.
            const QPointF q = p + m_handleOffset;
            const double a =
                GraphicsUtilities::angleOfRay(QPointF(q.x() - (o.x() + c.x()), q.y() - (o.y() + c.y())));
            if (!m_lastRotationAngle) {
                m_lastRotationAngle = a;
                return;
            }
            // The reference angle advances only by what the object really turned. If the mouse
            // moves 11.5 degrees and the object applies 10, the other 1.5 are offered again at the
            // next move, so snapping loses nothing.
            const double applied = object->rotateHandleAtIndex(
                m_clickedRotateHandle, float((a - *m_lastRotationAngle) * degreesPerRadian));
            *m_lastRotationAngle += applied / degreesPerRadian;
        }
        return;
    }
    invalidateBand();
    // Only the size changes, so the top-left corner of this unnormalised rectangle remains the
    // point of the press, which mouseUpAt() uses.
    m_currentSelectionRect.setSize(
        QSizeF(p.x() - m_currentSelectionRect.x(), p.y() - m_currentSelectionRect.y()));
    invalidateBand();
    const QRectF band = m_currentSelectionRect.normalized();
    bool changed = false;
    // One redraw for all that the band changed: thousands of small ones would cost more.
    QRectF area;
    QSet<const GraphicsBaseObject *> leaving;
    // Only objects that this band selected can leave again. If A was selected before a Shift drag
    // and the band catches A and B and then shrinks off both, B is dropped and A stays.
    std::erase_if(m_objectsSelectedFromCurrentSelectionRect, [&](const GraphicsObjectPtr &object) {
        if (object->checkObjectInRect(band))
            return false;
        leaving.insert(object.get());
        return true;
    });
    if (!leaving.isEmpty()) {
        // Dropped in one pass: erasing them one by one from the ordered selection is quadratic.
        std::erase_if(m_selectedObjects, [&](const GraphicsObjectPtr &object) {
            if (!leaving.contains(object.get()))
                return false;
            area = area.united(object->cachedDrawingExtent());
            m_selectedSet.remove(object.get());
            return true;
        });
        changed = true;
    }
    // A set beside the ordered list makes the membership test below cheap for every object of the
    // layer.
    QSet<const GraphicsBaseObject *> fromBand;
    for (const GraphicsObjectPtr &object : m_objectsSelectedFromCurrentSelectionRect)
        fromBand.insert(object.get());
    for (const GraphicsObjectPtr &object : m_layer->objects()) {
        if (object->isBackgroundObject() || !object->checkObjectInRect(band))
            continue;
        // An object selected before the band reached it is not recorded as the band's, which is
        // what protects it when the band shrinks.
        if (!m_selectedSet.contains(object.get()) && !fromBand.contains(object.get())) {
            m_objectsSelectedFromCurrentSelectionRect.push_back(object);
            fromBand.insert(object.get());
            select(object, &area);
            changed = true;
        }
    }
    if (!area.isNull())
        m_layer->invalidateRectOnViews(area);
    // Many mouse moves change nothing in the selection; listeners such as an inspector then have
    // no reason to rebuild.
    if (changed)
        Q_EMIT selectedObjectsChanged();
}

void GraphicsView::mouseUpAt(std::optional<QPointF> viewPoint)
{
    if (!m_currentlyMouseDown || !editable() || !m_layer) {
        m_currentlyMouseDown = false;
        return;
    }
    // A copy, so that anything the ending calls do to the selection cannot disturb these loops.
    const std::vector<GraphicsObjectPtr> selection = m_selectedObjects;
    if (m_clickedHandle >= 0) {
        for (const GraphicsObjectPtr &object : selection)
            object->endMoveHandleAtIndex(m_clickedHandle);
    }
    if (m_clickedHandle >= 0 || m_clickedRotateHandle >= 0) {
        for (const GraphicsObjectPtr &object : selection) {
            if (m_clickedHandle >= 0)
                object->endResizeObject();
            else
                object->endRotateObject();
        }
    }
    m_clickedHandle = -1;
    m_clickedRotateHandle = -1;
    m_lastRotationAngle.reset();
    if (m_selectionRectActive) {
        const QRectF band = currentSelectionRect();
        // A band under 8 units both ways counts as a click: 5 by 6 selects the background objects
        // at the point of the press, while 5 by 20 does not.
        if (band.width() < 8 && band.height() < 8) {
            for (const GraphicsObjectPtr &object : m_layer->objects()) {
                if (object->isBackgroundObject() &&
                    object->checkPointInObject(m_currentSelectionRect.topLeft()))
                    select(object);
            }
        }
        m_objectsSelectedFromCurrentSelectionRect.clear();
        // The band is still active here, but the repaint runs later, when the flag is off, and so
        // erases it.
        invalidateBand();
        m_selectionRectActive = false;
        Q_EMIT selectedObjectsChanged();
    }
    // The marker tells which objects were really moved by this drag; a plain click finds none and
    // skips the ending of the move.
    std::vector<GraphicsObjectPtr> moved;
    for (const GraphicsObjectPtr &object : m_selectedObjects) {
        if (object->properties().contains(u"originBeforeDragging"_s))
            moved.push_back(object);
    }
    if (!moved.empty()) {
        // Without a release point, as when the program loses the focus, the cursor's present
        // position stands in for it.
        const QPointF where =
            layerPointFromViewPoint(viewPoint ? *viewPoint : QPointF(mapFromGlobal(QCursor::pos())));
        m_layer->endMoveObjects(moved, where);
    }
    // The marker must go after the move has ended, or the next drag would take these objects for
    // ones already under way.
    for (const GraphicsObjectPtr &object : moved)
        object->setPropertyValue(u"originBeforeDragging"_s, QVariant());
    endEditStep();
    // Shrinking is allowed again before the sizing on the next line, which can then bring the view
    // down to what the drawing needs.
    m_layer->setDontShrinkViewWhenResizing(false);
    m_layer->setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
    m_currentlyMouseDown = false;
}

void GraphicsView::nudgeSelection(const QPointF &by)
{
    if (!editable() || !m_layer)
        return;
    // Each key press is a step of its own for undo(), and the editing bracket treats the movement
    // of all the objects as one change. Objects that cannot be moved as a whole stay put and leave
    // no snapshot behind.
    beginEditStep();
    m_layer->beginEditing();
    for (const GraphicsObjectPtr &object : m_selectedObjects) {
        if (object->wholeObjectMovable())
            object->moveObjectTo(object->origin() + by);
    }
    m_layer->endEditing();
    endEditStep();
}

void GraphicsView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Key events go to the widget with the focus, so a press makes Delete, the arrows and undo
    // work on this view.
    setFocus(Qt::MouseFocusReason);
    mouseDownAt(event->position(), event->modifiers(), 1);
}

void GraphicsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // Qt sends this in place of the second press, so the count of 2 is passed here and the first
    // click has already been handled as a single one.
    mouseDownAt(event->position(), event->modifiers(), 2);
}

void GraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        mouseDraggedTo(event->position());
}

void GraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        mouseUpAt(event->position());
}

void GraphicsView::keyPressEvent(QKeyEvent *event)
{
    // Tested before the single keys, by the platform's own shortcut. The key counts as used even
    // when there is nothing to undo.
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    // Layer units, not pixels: at zoom 2 an arrow key moves the selection by 2 pixels on the
    // screen, or 20 with Shift.
    const qreal step = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        deleteSelectedObjects();
        return;
    case Qt::Key_Left:
        return nudgeSelection({-step, 0});
    case Qt::Key_Right:
        return nudgeSelection({step, 0});
    case Qt::Key_Up:
        return nudgeSelection({0, -step});
    case Qt::Key_Down:
        return nudgeSelection({0, step});
    default:
        // Keys without a meaning here go to the base class, which lets the parent have them.
        QWidget::keyPressEvent(event);
    }
}

void GraphicsView::contextMenuEvent(QContextMenuEvent *event)
{
    // Treated as a press first, so the object under the pointer is normally selected before the
    // menu is asked for. The provider gets the first selected object, or null when there is none.
    mouseDownAt(event->pos(), event->modifiers(), 1);
    if (!m_contextMenuProvider)
        return;
    QMenu *menu = m_contextMenuProvider(m_selectedObjects.empty() ? nullptr : m_selectedObjects.front(),
                                        event->globalPos());
    if (menu)
        menu->popup(event->globalPos());
}

// ---- drawing

void GraphicsView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    drawRect(painter, event->rect());
}

bool GraphicsView::isDrawingToScreen(const QPainter &painter)
{
    return BezierPathAdditions::isDrawingToScreen(painter);
}

void GraphicsView::drawRect(QPainter &painter, const QRectF &rect)
{
    if (!m_layer)
        return;
    const bool toScreen = isDrawingToScreen(painter);
    const QPointF d = m_layer->drawOffsetForGraphicsView(this);
    const double z = m_scalingFactor;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Background, grid and page frames are drawn in view pixels, so they must come before the
    // painter is scaled to layer coordinates below.
    drawBackgroundWithClipRect(painter, rect);
    if (toScreen) {
        drawGridWithClipRect(painter, rect);
        drawPageFramesWithClipRect(painter, rect);
    }
    // The exposed area in layer coordinates: at zoom 2 with an offset of 20, a left edge at pixel
    // 200 becomes 200 / 2 - 20 = 80.
    const QRectF c(rect.x() / z - d.x(), rect.y() / z - d.y(), rect.width() / z, rect.height() / z);
    // Printing and PDF set the print scaling up before they call here (see printPages()).
    painter.scale(z, z);
    // Painter transforms apply in reverse order of the calls, so a point is first shifted by the
    // offset and then scaled, as in viewPointFromLayerPoint().
    painter.translate(d);
    // Off the screen too only what can reach the area is drawn: a printed tile gets every object
    // whose drawing extent meets it, the whole drawing gets them all.
    const QRectF near = c.adjusted(-10, -10, 10, 10);
    const std::vector<GraphicsObjectPtr> &objects = m_layer->objects();
    const std::vector<QRectF> &extents = m_layer->drawingExtents();
    // Both lists run in step: extents[i] belongs to objects[i]. Painting in list order puts later
    // objects on top, which objectsUnderPoint() relies on.
    for (size_t i = 0; i < objects.size(); ++i) {
        if (extents[i].intersects(near))
            objects[i]->drawWithClipRect(painter, c, this);
    }
    if (toScreen)
        drawSelectionRect(painter);
    painter.restore();
}

void GraphicsView::drawBackgroundWithClipRect(QPainter &painter, const QRectF &rect)
{
    // Paper and PDF pages keep their own ground; only the screen needs the fill.
    if (isDrawingToScreen(painter))
        painter.fillRect(rect, Qt::white);
}

void GraphicsView::drawGridWithClipRect(QPainter &painter, const QRectF &rect)
{
    if (!BezierPathAdditions::isDrawingToScreen(painter))
        return;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    const QPointF d = m_layer->drawOffsetForGraphicsView(this);
    const double z = m_scalingFactor;
    // The remainder keeps the shift of the grid below 50 pixels, however far the drawing is
    // offset: 130 becomes 30. The values tx and ty below repeat it to map the exposed area back
    // into the shifted grid.
    painter.translate(std::fmod(std::trunc(d.x() * z), 50.0), std::fmod(std::trunc(d.y() * z), 50.0));
    painter.scale(z, z);
    const QSizeF extent = size();
    QColor minor = m_gridColor;
    minor.setAlphaF(0.6f);
    // Dividing by the zoom cancels the painter's scale, so the lines are equally thin at every
    // zoom.
    const QPen minorPen(minor, 0.5 / z);
    const QPen majorPen(m_gridColor, 0.75 / z);
    // Only the blocks of lines that meet the redrawn area are walked; their positions are those
    // of the whole grid (majors every 100 from trunc(-50 / z)).
    const qreal tx = std::fmod(std::trunc(d.x() * z), 50.0);
    const qreal ty = std::fmod(std::trunc(d.y() * z), 50.0);
    const QRectF visible((rect.left() - tx) / z, (rect.top() - ty) / z, rect.width() / z, rect.height() / z);
    // Draws one family of parallel lines, as long as the exposed area plus one unit at each end,
    // so no gap shows at its border.
    const auto lines = [&](bool vertical) {
        const qreal length = vertical ? extent.width() : extent.height();
        const qreal low = vertical ? visible.left() : visible.top();
        const qreal high = vertical ? visible.right() : visible.bottom();
        const qreal from = (vertical ? visible.top() : visible.left()) - 1;
        const qreal to = (vertical ? visible.bottom() : visible.right()) + 1;
        const qreal first = std::trunc(-50 / z);
        // Starts one block before the first visible one. At zoom 1 with low at 420: floor(470 /
        // 100) - 1 = 3, so the walk begins at -50 + 300 = 250. The bound of 0 keeps it from
        // starting before the grid does.
        qreal at = first + 100 * std::max(0.0, std::floor((low - first) / 100) - 1);
        while (length + 50 / z > at && at <= high + 100) {
            painter.setPen(minorPen);
            // Four minor lines at 20, 40, 60 and 80 after the block's start; the major line
            // follows at 100, which is also the start of the next block.
            for (int step = 20; step <= 80; step += 20) {
                const qreal x = at + step;
                if (vertical)
                    painter.drawLine(QPointF(x, from), QPointF(x, to));
                else
                    painter.drawLine(QPointF(from, x), QPointF(to, x));
            }
            at = std::trunc(at + 100);
            painter.setPen(majorPen);
            if (vertical)
                painter.drawLine(QPointF(at, from), QPointF(at, to));
            else
                painter.drawLine(QPointF(from, at), QPointF(to, at));
        }
    };
    // Thin straight lines would blur across two pixel rows with antialiasing on; restore() brings
    // the setting back.
    painter.setRenderHint(QPainter::Antialiasing, false);
    lines(true);
    lines(false);
    painter.restore();
}

void GraphicsView::drawPageFramesWithClipRect(QPainter &painter, const QRectF &rect)
{
    if (!m_printInfo || !m_showPageFrames || !m_printInfo->canTile())
        return;
    const QSizeF page = m_printInfo->imageablePageSize();
    const double s = m_printInfo->scalingFactor;
    const double z = m_scalingFactor;
    // The width of a page in view pixels: 500 points printed at half scale hold 1000 layer units,
    // which take 2000 pixels at zoom 2.
    const qreal pw = page.width() / s * z;
    const qreal ph = page.height() / s * z;
    // Numbered as they print: row by row.
    const int columns = int(std::ceil(width() / pw));
    const int rows = int(std::ceil(height() / ph));
    painter.save();
    QFont font = painter.font();
    font.setBold(true);
    // Grows with the zoom, but stays at one pixel or more, since a font cannot have a pixel size
    // of 0.
    font.setPixelSize(std::max(1, int(std::round(40 * z))));
    painter.setFont(font);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QRectF frame(pw * column, ph * row, pw, ph);
            if (!frame.intersects(rect))
                continue;
            const QRectF inset = frame.adjusted(2, 2, -2, -2);
            painter.fillRect(inset, QColor::fromRgbF(0, 0, 0, 0.05f));
            painter.setPen(Qt::gray);
            painter.drawRect(inset);
            painter.setPen(QColor::fromRgbF(0, 0, 0, 0.2f));
            const int number = row * columns + column + 1;
            painter.drawText(frame, Qt::AlignCenter,
                             drawplaneString(u"_PageNumber"_s).replace(u"%d"_s, QString::number(number)));
        }
    }
    painter.restore();
}

void GraphicsView::drawSelectionRect(QPainter &painter)
{
    if (!m_selectionRectActive)
        return;
    // The painter is already scaled here, so widths are divided by the zoom to look the same on
    // the screen at any magnification.
    const double z = m_scalingFactor;
    const QRectF band = currentSelectionRect();
    const QPainterPath path = BezierPathAdditions::pathWithRect(band, int(10 / z));
    painter.save();
    painter.fillPath(path.translated(4 / z, 4 / z), QColor::fromRgbF(0, 0, 0, 0.08f));
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.07f));
    QPen pen(QColor::fromRgbF(0, 0, 0, 0.8f), 3 / z);
    // Dash lengths count in pen widths: with a pen of 3 pixels this makes dashes of 5 pixels and
    // gaps of 3.
    pen.setDashPattern({5.0 / 3, 1.0});
    painter.strokePath(path, pen);
    painter.restore();
}

// ---- printing

void GraphicsView::setPrintInfo(const PrintInfo &printInfo)
{
    m_printInfo = printInfo;
    update();
}

void GraphicsView::setShowPageFrames(bool show)
{
    m_showPageFrames = show;
    update();
}

QSize GraphicsView::pageGrid() const
{
    // Without tiling, everything goes on a single page, and the page rectangles are not divided
    // by.
    if (!m_printsToMultiplePages || !m_printInfo || !m_printInfo->canTile() || !m_layer)
        return {1, 1};
    const QRectF r = m_layer->optimalRectForAllObjects();
    const QPointF d = m_layer->drawOffset();
    const QSizeF page = m_printInfo->imageablePageSize();
    const double s = m_printInfo->scalingFactor;
    // The drawing as it prints: from the view's origin, the draw offset included.
    const double right = (r.x() + r.width() + d.x()) * s;
    const double bottom = (r.y() + r.height() + d.y()) * s;
    // A drawing that ends at 1200 points on pages 500 wide needs ceil(2.4) = 3 columns. The tiny
    // subtraction keeps rounding noise from adding an empty page when the drawing fits exactly,
    // and an empty drawing still gets one page.
    const int columns = std::max(1, int(std::ceil(right / page.width() - 1e-9)));
    const int rows = std::max(1, int(std::ceil(bottom / page.height() - 1e-9)));
    return {columns, rows};
}

int GraphicsView::pageCount() const
{
    const QSize grid = pageGrid();
    return grid.width() * grid.height();
}

QRectF GraphicsView::rectForPage(int page) const
{
    const QSize grid = pageGrid();
    const QSizeF size = m_printInfo && m_printInfo->canTile() ? m_printInfo->imageablePageSize() : QSizeF();
    // Pages count from 1, and smaller numbers are treated as 1. In a grid 3 wide, page 5 has i =
    // 4, so row 1 and column 1.
    const int i = std::max(page, 1) - 1;
    const int row = i / grid.width();
    const int column = i % grid.width();
    // The result is in printed points, with the print scaling already in it, and not in layer
    // units; printPages() divides by the scaling where it needs those.
    return QRectF(column * size.width(), row * size.height(), size.width(), size.height());
}

void GraphicsView::beginPrintingOperation()
{
    // Nested brackets (a print command around printPages(), which brackets itself) keep the
    // zoom of the outermost: saving again would remember 100 % and lose the user's zoom.
    if (m_printingDepth++ > 0)
        return;
    // Both values must be saved before the two calls below overwrite them.
    m_scalingFactorBeforePrinting = m_scalingFactor;
    m_neverSmallerBeforePrinting = m_neverSmaller;
    setScalingFactor(100);
    setNeverSmallerSizeThanEnclosingScrollView(false);
}

void GraphicsView::endPrintingOperation()
{
    // An end without a begin is ignored, and inner ends only count down; the outermost one
    // restores the view.
    if (m_printingDepth == 0 || --m_printingDepth > 0)
        return;
    setScalingFactor(m_scalingFactorBeforePrinting * 100);
    setNeverSmallerSizeThanEnclosingScrollView(m_neverSmallerBeforePrinting);
    update();
}

bool GraphicsView::printPages(QPagedPaintDevice &device)
{
    if (!m_layer)
        return false;
    const bool tiled = m_printsToMultiplePages && m_printInfo && m_printInfo->canTile();
    // The tiles are pages of the print info's printable area.
    if (tiled)
        device.setPageLayout(m_printInfo->pageLayout);
    beginPrintingOperation();
    QPainter painter;
    // A device that cannot be opened must still close the bracket, or the view would stay at 100
    // percent.
    if (!painter.begin(&device)) {
        endPrintingOperation();
        return false;
    }
    // One unit of the drawing is one point on paper.
    const qreal pointScale = device.logicalDpiX() / 72.0;
    const double s = m_printInfo && m_printInfo->canTile() ? m_printInfo->scalingFactor : 1.0;
    if (tiled) {
        for (int page = 1; page <= pageCount(); ++page) {
            // The device already has its first page once painting begins, so a new one is asked
            // for only from the second on.
            if (page > 1)
                device.newPage();
            const QRectF area = rectForPage(page);
            painter.save();
            painter.scale(pointScale, pointScale);
            // Set while the painter still counts in points from the corner of the page, so each
            // tile is cut to its own page and neighbours do not overlap.
            painter.setClipRect(QRectF(QPointF(0, 0), area.size()));
            painter.translate(-area.topLeft());
            painter.scale(s, s);
            // drawRect() expects view pixels, which equal unscaled units at 100 percent. A tile
            // starting at 500 points at half scale therefore asks for the drawing from 1000 on.
            drawRect(painter, QRectF(area.topLeft() / s, area.size() / s));
            painter.restore();
        }
    } else {
        // One page: the drawing fitted to the printable area.
        const QRectF r = m_layer->optimalRectForAllObjects().translated(m_layer->drawOffset());
        const QSizeF page = device.pageLayout().paintRect(QPageLayout::Point).size();
        // Measured from the view's origin, not from the drawing's left edge, because drawRect()
        // keeps the space in front of it.
        const QSizeF drawn(r.right() * s, r.bottom() * s);
        // Shrinks but does not enlarge: 1000 points on a page of 500 give 0.5, while a small or
        // empty drawing stays at 1. The smaller factor wins, so both directions fit.
        const double fit = std::min({1.0, drawn.width() > 0 ? page.width() / drawn.width() : 1.0,
                                     drawn.height() > 0 ? page.height() / drawn.height() : 1.0});
        painter.scale(pointScale * fit * s, pointScale * fit * s);
        drawRect(painter, QRectF(QPointF(0, 0), QWidget::size()));
    }
    painter.end();
    endPrintingOperation();
    return true;
}

// Answers false when the dialog is dismissed, and otherwise whether the pages could be printed.
bool GraphicsView::print()
{
    QPrinter printer(QPrinter::HighResolution);
    if (m_printInfo)
        printer.setPageLayout(m_printInfo->pageLayout);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return printPages(printer);
}

QByteArray GraphicsView::pdfData()
{
    if (!m_layer)
        return {};
    // Zoom and size rule are remembered here and put back before the return, so the view on the
    // screen ends as it was. The drawing has to be measured after the change to 100 percent.
    const double zoom = scalingFactor();
    const bool neverSmaller = m_neverSmaller;
    setScalingFactor(100);
    setNeverSmallerSizeThanEnclosingScrollView(false);
    const QRectF r = m_layer->optimalRectForAllObjects().translated(m_layer->drawOffsetForGraphicsView(this));
    const double s = m_printInfo && m_printInfo->canTile() ? m_printInfo->scalingFactor : 1.0;
    QByteArray data;
    {
        // The inner block destroys the writer before the buffer and both before the data is
        // returned, so the bytes are complete by then.
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so the page size and the drawing
        // share a unit.
        writer.setResolution(72);
        // The page is the drawing's rectangle with the print scaling applied, so nothing is cut.
        const QSizeF pageSize(std::max(1.0, r.width() * s), std::max(1.0, r.height() * s));
        writer.setPageLayout(
            QPageLayout(QPageSize(pageSize, QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        painter.scale(s, s);
        // Brings the top-left corner of the drawing to the corner of the page, which is only as
        // large as the drawing itself.
        painter.translate(-r.topLeft());
        drawRect(painter, r);
        painter.end();
    }
    setNeverSmallerSizeThanEnclosingScrollView(neverSmaller);
    setScalingFactor(zoom);
    return data;
}
