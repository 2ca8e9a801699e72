#pragma once
// One drawing: the drawables in drawing order (index 0 drawn first), the views that show it, the
// offset that keeps objects at negative coordinates visible, a nested editing counter that
// defers view updates during bulk changes, the sizing of the views to the drawing, the chart
// archive the drawing is stored in, and its rendering to PNG.
//
// The layer owns its objects through shared pointers and holds its views without owning them.
// Main thread only; archiving a large layer prepares its drawables' property archives on helper
// threads (parallelFor), which read the drawables and change nothing. Failures of reading come back
// as errors and leave the layer as it was.

#include "drawing/objects/GraphicsBaseObject.h"
#include "platform/foundation/Result.h"

#include <QImage>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

class DrawplaneView;
class QPainter;

class Drawplane final {
public:
    // A chart archive with more drawables than this is refused.
    static constexpr qsizetype maximumObjectCount = 100000;
    // PNG images are scaled down to fit this square.
    static constexpr int maximumImageSide = 4096;

    Drawplane();
    ~Drawplane();
    Drawplane(const Drawplane &) = delete;
    Drawplane &operator=(const Drawplane &) = delete;

    // The handle pictures, registered process-wide as "DrawplaneHandle" and
    // "DrawplaneRotateHandle" by the first layer.
    static const QImage &handleImage();
    static const QImage &rotateHandleImage();
    static QString handleImagePath();
    static QString rotateHandleImagePath();

    // Views: appended and sized to the drawing (with top-left adjustment); removal forgets them.
    // A view new on this layer, among its views and sized, made by the canvas library's factory
    // (the canvas view); null while none is installed. The caller owns it: a widget, it goes to
    // its parent or scroll area.
    std::unique_ptr<DrawplaneView> getNewGraphicsView();
    using GraphicsViewFactory = std::function<std::unique_ptr<DrawplaneView>(Drawplane &layer)>;
    // Installed by the canvas library when it loads; the view it makes is not yet among the
    // layer's views.
    static void setGraphicsViewFactory(GraphicsViewFactory factory);
    void addGraphicsView(DrawplaneView *view);
    void removeGraphicsView(DrawplaneView *view);
    const std::vector<DrawplaneView *> &views() const { return m_views; }

    QPointF drawOffset() const { return m_drawOffset; }
    // The offset rounded up to whole pixels of that view.
    QPointF drawOffsetForGraphicsView(const DrawplaneView *view) const;

    void invalidateAllViews();
    // Marks the layer rectangle, grown by 32 pixels, for redisplay on every view.
    void invalidateRectOnViews(const QRectF &rect);
    // The object's drawing extent, rounded to whole units.
    void invalidateForObject(const GraphicsBaseObject &object);

    void setOptimalRectForAllObjectsMargin(qreal margin);
    qreal optimalRectForAllObjectsMargin() const { return m_margin; }
    // The union of every object's boundsForViewFrameCheck() grown by the margin; (0, 0, 0, 0)
    // for no objects. Kept up to date as objects change, not recomputed on every write.
    QRectF optimalRectForAllObjects() const;
    void setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(bool adjust);

    void moveObjectsByX(qreal dx, qreal dy);
    void moveAllObjectsToTopLeft(bool onlyNegative = false);
    void setDontShrinkViewWhenResizing(bool dontShrink) { m_dontShrinkViewWhenResizing = dontShrink; }
    bool dontShrinkViewWhenResizing() const { return m_dontShrinkViewWhenResizing; }

    const std::vector<GraphicsObjectPtr> &objects() const
    {
        settleOrder();
        return m_objects;
    }
    // Every object's drawing extent, in the order of objects(): one contiguous walk decides
    // what a redraw must paint, instead of a visit to each object.
    const std::vector<QRectF> &drawingExtents() const;
    bool containsObject(const GraphicsBaseObject *object) const { return m_members.contains(object); }
    // Appends the object (the topmost); nothing when it is in the layer already.
    void addGraphicsObject(const GraphicsObjectPtr &object);
    // The same at a place in the drawing order (an index past the end appends).
    void insertGraphicsObject(const GraphicsObjectPtr &object, size_t index);
    // Tells the object's observers, the views and the notification "drawplaneObjectWillBeDeleted",
    // then removes it; nothing for an object that is not in the layer.
    void removeGraphicsObject(const GraphicsObjectPtr &object);
    // The same for many objects inside one editing bracket.
    void removeGraphicsObjects(const std::vector<GraphicsObjectPtr> &objects);
    // Empties the layer without notifications; the views drop their selections.
    void removeAllObjects();
    void sortObjectsByKey(const QString &keyPath);
    void resortObjects();
    // Moves the object to the start of the drawing order (drawn first) or to its end (on top).
    // Inside an editing bracket the move is noted and made together with the others the next
    // time the order is read, so a chart that sends each of its lines to the back while it is
    // built reorders once, not once per line.
    void sendToBack(const GraphicsObjectPtr &object);
    void sendToFront(const GraphicsObjectPtr &object);
    // Many objects in one pass, as the single moves one after another would leave them: sent
    // to the back, the last of the list ends first; to the front, the last ends on top. Objects
    // not in the layer are passed over.
    void sendToBack(const std::vector<GraphicsObjectPtr> &objects);
    void sendToFront(const std::vector<GraphicsObjectPtr> &objects);

    void beginEditing();
    void endEditing();
    bool isEditing() const { return m_currentlyEditing > 0; }

    // The chart archive: root key "objects" with the drawables in drawing order, as a binary
    // property list. Charts saved as XML property lists are read as well.
    Result<QByteArray> archive() const;
    QByteArray data() const;
    // Replaces the objects by those of the archive. Only registered drawable classes are made,
    // every property is checked, and objects may refer only to objects of the same archive;
    // on any failure the layer stays exactly as it was.
    Result<void> readObjectsFromData(const QByteArray &data);

    // The drawing as an image of the optimal rectangle (widened to the objects' drawing
    // extents), scaled down to fit maximumSide; null for an empty drawing.
    QImage pngImage(int maximumSide = maximumImageSide) const;
    QByteArray pngData() const;
    // Draws the objects whose drawing extent meets the layer rectangle (all for a null one).
    void drawObjects(QPainter &painter, const QRectF &layerRect, DrawplaneView *view) const;
    // The topmost object whose shape holds the layer point; null for none.
    GraphicsObjectPtr objectAtPoint(const QPointF &point) const;

    void setDrawplaneChangedAction(std::function<void(GraphicsBaseObject &object)> action);
    void callDrawplaneChangedActionWithObject(GraphicsBaseObject &object);

    // Hooks of a group drag; the move writes originBeforeDragging once, then the new origins.
    void beginMoveObjects(const std::vector<GraphicsObjectPtr> &objects, const QPointF &atLocation);
    void moveObjects(const std::vector<GraphicsObjectPtr> &objects, const QPointF &draggingMouseStartPoint,
                     const QPointF &newLocation);
    void endMoveObjects(const std::vector<GraphicsObjectPtr> &objects, const QPointF &atLocation);

    // From the write path of the objects.
    void objectFrameDidChange(const GraphicsBaseObject &object, const QRectF &oldFrame,
                              const QRectF &newFrame);
    void noteAreaChangedWhileEditing(const QRectF &area);

private:
    void reorder(const std::vector<GraphicsObjectPtr> &objects, bool toFront);
    // Makes the noted moves to the back and the front.
    void settleOrder() const
    {
        if (!m_pendingOrder.empty())
            applyPendingOrder();
    }
    void applyPendingOrder() const;
    void detach(const GraphicsObjectPtr &object);
    void recomputeExtent() const;
    // The objects' indices from the given place on, after the order changed.
    void reindex(size_t from = 0) const;
    void uniteExtent(const QRectF &frame) const;
    bool touchesExtentEdge(const QRectF &frame) const;
    void invalidateEverything();

    // Mutable: moves noted inside an editing bracket are made when the order is next read.
    mutable std::vector<GraphicsObjectPtr> m_objects;
    struct PendingMove {
        const GraphicsBaseObject *object;
        bool toFront;
    };
    mutable std::vector<PendingMove> m_pendingOrder;
    mutable bool m_pendingToFront = false;
    QSet<const GraphicsBaseObject *> m_members;
    std::vector<DrawplaneView *> m_views;
    QPointF m_drawOffset;
    QString m_sortKey;
    qreal m_margin = 25;
    std::function<void(GraphicsBaseObject &)> m_changedAction;
    bool m_dontShrinkViewWhenResizing = false;
    int m_currentlyEditing = 0;
    QRectF m_areaChangedWhileEditing;

    mutable std::vector<QRectF> m_drawingExtents;
    mutable bool m_drawingExtentsValid = false;

    // Union of the objects' frame-check bounds (without the margin), kept up to date.
    mutable bool m_extentValid = true;
    mutable bool m_extentEmpty = true;
    mutable qreal m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
};
