#pragma once
// What a drawing layer needs of a view that shows it. The layer holds its views without owning
// them; a view removes itself from its layer before it goes. Sizes and rectangles are in the
// view's own pixels unless said otherwise; the zoom is in percent (100 = one pixel per unit).

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class GraphicsBaseObject;

class DrawplaneView {
public:
    virtual ~DrawplaneView() = default;

    virtual qreal scalingFactor() const = 0;
    virtual void setNeedsDisplayInRect(const QRectF &rect) = 0;
    virtual void setNeedsDisplay() = 0;
    virtual QSizeF frameSize() const = 0;
    virtual void setFrameSize(const QSizeF &size) = 0;
    virtual bool isObjectSelected(const GraphicsBaseObject *object) const = 0;

    // The enclosing scroll view, where there is one: whether the view never gets smaller than
    // it, its frame size, and moving its visible area by some pixels.
    virtual bool neverSmallerSizeThanEnclosingScrollView() const { return false; }
    virtual QSizeF enclosingScrollViewSize() const { return {}; }
    virtual void scrollVisibleOriginBy(const QPointF & /*pixels*/) {}

    // The object is about to leave the layer: drop it from the selection.
    virtual void objectWillBeDeleted(const GraphicsBaseObject * /*object*/) {}
    // Every object left the layer at once.
    virtual void allObjectsWereRemoved() {}
};
