#pragma once
// Two-dimensional geometry shared by the drawing library and the program: angles, distances,
// vector arithmetic, rotation, segment intersection, bounds of points, and fitting and centring
// of sizes and rectangles. Stateless; every operation is a static function and none fails: the
// degenerate inputs answer the documented fallback values (see each function).

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class GraphicsUtilities final {
public:
    GraphicsUtilities() = delete;

    // Angle of the direction in radians, in (-pi, pi]. x is kept away from zero (by 1e-6), so a
    // vertical direction answers nearly +-pi/2 and the zero vector answers pi.
    static qreal angleOfRay(const QPointF &ray);

    static qreal dotProductWithPoint(const QPointF &point, const QPointF &secondPoint);

    // Distance from the point to the segment from lineOrigin to absoluteDestination; the largest
    // finite float (3.4028235e38) when the segment has no length.
    static qreal distanceOfPointToLineOriginAbsoluteDestination(const QPointF &point,
                                                                const QPointF &lineOrigin,
                                                                const QPointF &absoluteDestination);

    // The first of the nearest points of the list. An empty list logs a warning and answers (0, 0).
    static QPointF nearestPointInArray(const QList<QPointF> &points, const QPointF &fromPoint);

    static qreal distanceOfPoint(const QPointF &point, const QPointF &toPoint);

    static qreal length(const QPointF &vector);

    // rect's size placed in inRect: centred along each axis where inRect is larger, at inRect's
    // origin along an axis where it is not; rect's own origin is added as an offset.
    static QRectF centerRect(const QRectF &rect, const QRectF &inRect);

    // size scaled up or down to fit bounds, centred in bounds.
    static QRectF scaledRectInBounds(const QRectF &bounds, const QSizeF &size);

    // The largest size with size's proportions that fits toFitInSize; it touches two sides of the
    // box and may be larger than size. Either size with a side that is not positive answers (0, 0):
    // there are no proportions to keep, or no room.
    static QSizeF proportionallyScaleSize(const QSizeF &size, const QSizeF &toFitInSize);

    // The point of the rectangle nearest to the point; the point itself when it lies inside.
    static QPointF findNearestPointOnRectangle(const QRectF &rect, const QPointF &forPoint);

    // point rotated about aroundPoint; positive degrees turn from the x axis towards the y axis,
    // which is clockwise on screen (y downwards).
    static QPointF rotatePoint(const QPointF &point, const QPointF &aroundPoint, double withDegrees);

    static QPointF addVector(const QPointF &vector, const QPointF &toVector);

    // Component-wise product.
    static QPointF multipyVector(const QPointF &vector, const QPointF &withVector);

    // (y, -x).
    static QPointF flipBy90Degrees(const QPointF &vector);

    // The unit vector in the same direction; (0, 0) for the zero vector.
    static QPointF normalize(const QPointF &vector);

    static QPointF scaleVector(const QPointF &vector, qreal by);

    // Crossing point of the segments startPoint-endPoint and withLineStartPoint-withLineEndPoint,
    // end points included; (0, 0) when they do not cross or are parallel, so a crossing at (0, 0)
    // looks like none.
    static QPointF intersectLineStartPoint(const QPointF &startPoint, const QPointF &endPoint,
                                           const QPointF &withLineStartPoint,
                                           const QPointF &withLineEndPoint);

    // Smallest rectangle containing the points. The maxima start at -10000, so points all below
    // -10000 on an axis get that axis stretched to -10000; an empty list answers the origin
    // (3.4028235e38, 3.4028235e38) with negative sides.
    static QRectF boundsOfPoints(const QList<QPointF> &points);

    // size scaled down (never up) to fit bounds, centred in bounds. When it must shrink and
    // size or bounds has a side that is not positive, the size becomes (0, 0).
    static QRectF fittedRectInBounds(const QRectF &bounds, const QSizeF &size);
};
