/*
 * Computes plane geometry on Qt's floating-point points, sizes and rectangles, handing back new
 * values and leaving the arguments untouched. The functions build on one another: distances reduce
 * to the length of a difference, and both rectangle-fitting functions first settle a size and then
 * let centerRect place it. Divisions whose divisor could be zero are guarded beforehand, either by
 * a test that leads to a fallback value or by keeping the divisor away from zero. Zero tests are
 * exact, without tolerance, so tiny but non-zero vectors still go through the full calculation.
 */
#include "drawing/GraphicsUtilities.h"

#include <QtDebug>

#include <cmath>
#include <limits>

namespace {

constexpr double Pi = 3.141592653589793;
// The sentinel "no distance yet" and "no length" value of the drawing library.
constexpr qreal LargestFloat = std::numeric_limits<float>::max();
// Keeps the slope of a nearly vertical direction finite.
constexpr qreal AlmostZero = 0.000001;

// Must hold before a width-to-height ratio is taken: it rules out division by zero and negative
// proportions.
bool hasArea(const QSizeF &size)
{
    return size.width() > 0 && size.height() > 0;
}

} // namespace

qreal GraphicsUtilities::angleOfRay(const QPointF &ray)
{
    if (ray.x() > 0)
        return std::atan(ray.y() / std::max(ray.x(), AlmostZero));
    // atan only covers the right half-plane, so a ray with x <= 0 is turned by half a circle, the
    // sign of y choosing the way. For (-1, 1), atan gives -pi/4 and the answer is 3pi/4; for (-1,
    // -1), pi/4 becomes -3pi/4.
    const qreal angle = std::atan(ray.y() / std::min(ray.x(), -AlmostZero));
    return ray.y() >= 0 ? angle + Pi : angle - Pi;
}

qreal GraphicsUtilities::dotProductWithPoint(const QPointF &point, const QPointF &secondPoint)
{
    return point.x() * secondPoint.x() + point.y() * secondPoint.y();
}

qreal GraphicsUtilities::distanceOfPointToLineOriginAbsoluteDestination(const QPointF &point,
                                                                        const QPointF &lineOrigin,
                                                                        const QPointF &absoluteDestination)
{
    const QPointF d = absoluteDestination - lineOrigin;
    if (d.x() == 0 && d.y() == 0)
        return LargestFloat;
    const QPointF w = point - lineOrigin;
    // u is the position of the point's projection along the segment, 0 at the origin and 1 at the
    // destination; outside that range the nearer end point counts. From (0, 0) to (10, 0), the
    // point (3, 4) gives u = 30 / 100 = 0.3, foot (3, 0) and distance 4.
    const qreal u = dotProductWithPoint(d, w) / dotProductWithPoint(d, d);
    if (u < 0)
        return distanceOfPoint(point, lineOrigin);
    if (u > 1)
        return distanceOfPoint(point, absoluteDestination);
    return distanceOfPoint(point, lineOrigin + u * d);
}

QPointF GraphicsUtilities::nearestPointInArray(const QList<QPointF> &points, const QPointF &fromPoint)
{
    if (points.isEmpty()) {
        qWarning("No Points for distance measuring specified!");
        return {0, 0};
    }
    // The first point is kept whatever its distance, so a non-empty list always answers one of
    // its points; later points replace it only when strictly nearer.
    QPointF nearest = points.first();
    qreal nearestDistance = distanceOfPoint(nearest, fromPoint);
    for (qsizetype i = 1; i < points.size(); ++i) {
        const qreal distance = distanceOfPoint(points.at(i), fromPoint);
        if (distance < nearestDistance) {
            nearest = points.at(i);
            nearestDistance = distance;
        }
    }
    return nearest;
}

qreal GraphicsUtilities::distanceOfPoint(const QPointF &point, const QPointF &toPoint)
{
    return length(toPoint - point);
}

qreal GraphicsUtilities::length(const QPointF &vector)
{
    return std::sqrt(vector.x() * vector.x() + vector.y() * vector.y());
}

QRectF GraphicsUtilities::centerRect(const QRectF &rect, const QRectF &inRect)
{
    // The size is never changed, so a larger rect sticks out past the far edge. A 40 x 20 rect at
    // (0, 0) placed in a 100 x 10 one at (5, 5) lands at x = 5 + 30 = 35 and y = 5.
    qreal x = inRect.x() + rect.x();
    if (inRect.width() > rect.width())
        x += (inRect.width() - rect.width()) / 2;
    qreal y = inRect.y() + rect.y();
    if (inRect.height() > rect.height())
        y += (inRect.height() - rect.height()) / 2;
    return {x, y, rect.width(), rect.height()};
}

QRectF GraphicsUtilities::scaledRectInBounds(const QRectF &bounds, const QSizeF &size)
{
    // The scaled size is given the origin (0, 0) because centerRect would add another origin as an
    // offset.
    return centerRect(QRectF(QPointF(0, 0), proportionallyScaleSize(size, bounds.size())), bounds);
}

QSizeF GraphicsUtilities::proportionallyScaleSize(const QSizeF &size, const QSizeF &toFitInSize)
{
    if (!hasArea(size) || !hasArea(toFitInSize))
        return {0, 0};
    const qreal ratio = size.width() / size.height();
    // A size relatively wider than the box is limited by the width, otherwise by the height. In a
    // 100 x 100 box, 200 x 100 becomes 100 x 50 and 100 x 200 becomes 50 x 100.
    if (ratio > toFitInSize.width() / toFitInSize.height())
        return {toFitInSize.width(), toFitInSize.width() / ratio};
    return {ratio * toFitInSize.height(), toFitInSize.height()};
}

QPointF GraphicsUtilities::findNearestPointOnRectangle(const QRectF &rect, const QPointF &forPoint)
{
    // Half-open containment, as the drawing library's hit tests count it; on the far edges the
    // clamp below answers the point as well.
    const bool inside = forPoint.x() >= rect.x() && forPoint.x() < rect.x() + rect.width() &&
                        forPoint.y() >= rect.y() && forPoint.y() < rect.y() + rect.height();
    if (inside)
        return forPoint;
    return {std::min(rect.x() + rect.width(), std::max(rect.x(), forPoint.x())),
            std::min(rect.y() + rect.height(), std::max(rect.y(), forPoint.y()))};
}

QPointF GraphicsUtilities::rotatePoint(const QPointF &point, const QPointF &aroundPoint, double withDegrees)
{
    const double angle = withDegrees / 360.0 * (2 * Pi);
    const double dx = point.x() - aroundPoint.x();
    const double dy = point.y() - aroundPoint.y();
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    return {aroundPoint.x() + (cosine * dx - sine * dy), aroundPoint.y() + (cosine * dy + sine * dx)};
}

QPointF GraphicsUtilities::addVector(const QPointF &vector, const QPointF &toVector)
{
    return vector + toVector;
}

QPointF GraphicsUtilities::multipyVector(const QPointF &vector, const QPointF &withVector)
{
    return {vector.x() * withVector.x(), vector.y() * withVector.y()};
}

QPointF GraphicsUtilities::flipBy90Degrees(const QPointF &vector)
{
    // A quarter turn that keeps the length, opposite to rotatePoint with positive degrees: (1, 0)
    // becomes (0, -1).
    return {vector.y(), -vector.x()};
}

QPointF GraphicsUtilities::normalize(const QPointF &vector)
{
    const qreal len = length(vector);
    if (len == 0)
        return {0, 0};
    return vector / len;
}

QPointF GraphicsUtilities::scaleVector(const QPointF &vector, qreal by)
{
    return {by * vector.x(), by * vector.y()};
}

QPointF GraphicsUtilities::intersectLineStartPoint(const QPointF &startPoint, const QPointF &endPoint,
                                                   const QPointF &withLineStartPoint,
                                                   const QPointF &withLineEndPoint)
{
    const QPointF &p1 = startPoint;
    const QPointF &p3 = withLineStartPoint;
    const QPointF d = endPoint - p1;
    const QPointF e = withLineEndPoint - p3;
    // The cross product of the two directions. It is zero for parallel segments, overlapping ones
    // included, and when either segment has no length.
    const qreal den = e.y() * d.x() - e.x() * d.y();
    if (den == 0)
        return {0, 0};
    const qreal ua = (e.x() * (p1.y() - p3.y()) - e.y() * (p1.x() - p3.x())) / den;
    const qreal ub = (d.x() * (p1.y() - p3.y()) - d.y() * (p1.x() - p3.x())) / den;
    // ua and ub are the crossing's positions along each segment, so both must lie in 0 to 1. For
    // (0, 0)-(4, 4) and (0, 4)-(4, 0), den is -32, both are 0.5 and the answer is (2, 2).
    if (ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1)
        return p1 + ua * d;
    return {0, 0};
}

QRectF GraphicsUtilities::boundsOfPoints(const QList<QPointF> &points)
{
    qreal minX = LargestFloat;
    qreal minY = LargestFloat;
    qreal maxX = -10000;
    qreal maxY = -10000;
    for (const QPointF &point : points) {
        minX = std::min(minX, point.x());
        minY = std::min(minY, point.y());
        maxX = std::max(maxX, point.x());
        maxY = std::max(maxY, point.y());
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

QRectF GraphicsUtilities::fittedRectInBounds(const QRectF &bounds, const QSizeF &size)
{
    qreal w = size.width();
    qreal h = size.height();
    if (size.width() > bounds.width() || size.height() > bounds.height()) {
        // Tested only once shrinking is needed, so a flat size that already fits, such as 50 x 0,
        // keeps its width.
        if (!hasArea(size) || !hasArea(bounds.size())) {
            w = 0;
            h = 0;
        } else {
            const qreal ratio = size.width() / size.height();
            if (w > bounds.width()) {
                w = bounds.width();
                h = bounds.width() / ratio;
            }
            // Must follow the width step, since it checks the height that step may have reduced.
            // Fitting 400 x 300 into 200 x 100 first gives 200 x 150, still too high, then about
            // 133.3 x 100.
            if (h > bounds.height()) {
                w = ratio * bounds.height();
                h = bounds.height();
            }
        }
    }
    return centerRect(QRectF(0, 0, w, h), bounds);
}
