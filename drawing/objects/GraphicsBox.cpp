/*
 * Keeps a rectangle as an unrotated origin, a size and an angle about its centre, and does its
 * geometry by turning points into that unrotated frame, working there and turning the result back.
 * Changes from sliders and handles end as writes of "origin" and "size" through the base class's
 * write path, and m_size is the typed copy that the geometry reads. A resize drag runs begin,
 * move, end; in between, the two stored drag points replace the box's own centre as the pivot.
 * Since the cached rectangles depend on that pivot, each drag step drops them.
 */
#include "drawing/objects/GraphicsBox.h"

#include "drawing/GraphicsUtilities.h"
#include "drawing/objects/Drawplane.h"
#include "platform/foundation/LocalizedString.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The width and height paths name no stored value: setValueForKeyPath() turns them into a size
// write, and valueForKeyPath() answers them from m_size.
const QString sizeKeyPath = u"properties.size"_s;
const QString widthKeyPath = u"properties.virtualWidthForWidthSlider"_s;
const QString heightKeyPath = u"properties.virtualHeightForHeightSlider"_s;

// With -rotation() this takes a layer point into the unrotated frame, with rotation() it takes one
// back. Both turns need the same centre.
QPointF rotated(const QPointF &point, const QPointF &centre, double degrees)
{
    return GraphicsUtilities::rotatePoint(point, centre, degrees);
}

} // namespace

GraphicsBox::GraphicsBox() = default;

QStringList GraphicsBox::archiveClasses() const
{
    return {u"GraphicsBox"_s, u"GraphicsBaseObject"_s, u"NSObject"_s};
}

// The limits come from virtual calls, so a subclass with other limits gets another signature and
// does not share slider ranges that are wrong for it.
QVariant GraphicsBox::frameLimitsSignature() const
{
    return QVariantList{minimumFrameSize(), maximumFrameSize()};
}

void GraphicsBox::addStandardProperties()
{
    // The frame limits set the size sliders' ranges.
    const StandardPropertiesPart part(*this, typeid(GraphicsBox), frameLimitsSignature());
    // This check has to precede the superclass call, because the part acts only on dictionaries
    // that are still empty.
    if (part.taken())
        return;
    GraphicsBaseObject::addStandardProperties();
    m_userInterfaceProperties.insert(u"geometryTopic"_s, InspectorEntry::topic(u"_GeometryTopic"_s, 0));
    m_properties.insert(u"size"_s, QSizeF(100, 100));
    const QSizeF minimum = minimumFrameSize();
    const QSizeF maximum = maximumFrameSize();
    InspectorEntry width;
    width.editorClass = u"Slider"_s;
    width.editorTitle = localizedString(u"_Width"_s, u"Drawplane"_s);
    width.minValue = minimum.width();
    // The slider ends at 500 even if the class allows more: with a maximum width of 2000 the
    // slider stops at 500, while a handle drag can still reach 2000.
    width.maxValue = std::min<qreal>(500, maximum.width());
    width.numberOfTickMarks = 16;
    width.order = 1;
    m_userInterfaceProperties.insert(u"virtualWidthForWidthSlider"_s, width);
    InspectorEntry height = width;
    height.editorTitle = localizedString(u"_Height"_s, u"Drawplane"_s);
    height.minValue = minimum.height();
    height.maxValue = std::min<qreal>(500, maximum.height());
    height.order = 2;
    m_userInterfaceProperties.insert(u"virtualHeightForHeightSlider"_s, height);
}

void GraphicsBox::propertyDidChange(const QString &key)
{
    GraphicsBaseObject::propertyDidChange(key);
    // An empty key refreshes the copy too. Without this step the geometry would go on using the
    // old size after a write.
    if (key.isEmpty() || key == u"size"_s)
        m_size = sizeProperty(u"size"_s);
}

QVariant GraphicsBox::clampedPropertyValue(const QString &key, const QVariant &value) const
{
    const QVariant limited = GraphicsBaseObject::clampedPropertyValue(key, value);
    // Other keys, and a value that is not a QSizeF, pass through as the superclass left them. The
    // clamp below needs each minimum to be no larger than its maximum.
    if (key != u"size"_s || limited.metaType() != QMetaType::fromType<QSizeF>())
        return limited;
    const QSizeF size = limited.toSizeF();
    const QSizeF minimum = minimumFrameSize();
    const QSizeF maximum = maximumFrameSize();
    return QSizeF(std::clamp(size.width(), minimum.width(), maximum.width()),
                  std::clamp(size.height(), minimum.height(), maximum.height()));
}

void GraphicsBox::setRotatedSizeAndPreserveOrigin(const QSizeF &size)
{
    // The difference must be taken before the writes, which update m_size. Growing moves the
    // centre by d / 2 and so shifts the rotated corner; (rd - d) / 2 cancels that. At 180 degrees,
    // 20 more width gives d = (20, 0) and rd = (-20, 0), so the origin moves 20 to the left.
    const QPointF d(size.width() - m_size.width(), size.height() - m_size.height());
    const QPointF rd = rotated(d, QPointF(0, 0), rotation());
    setPropertyValue(u"origin"_s, origin() + (rd - d) / 2);
    setPropertyValue(u"size"_s, size);
}

void GraphicsBox::setValueForKeyPath(const QVariant &value, const QString &keyPath)
{
    if (keyPath == widthKeyPath || keyPath == heightKeyPath) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Input that is no finite number is dropped before it can reach the size.
        if (!ok || !std::isfinite(number))
            return;
        QSizeF size = m_size;
        if (keyPath == widthKeyPath)
            size.setWidth(number);
        else
            size.setHeight(number);
        // The size write inside comes back through this method with the size path, which is how
        // the slider observers get told.
        setRotatedSizeAndPreserveOrigin(size);
        return;
    }
    GraphicsBaseObject::setValueForKeyPath(value, keyPath);
    // Observers of the sliders hear of every size change.
    if (keyPath == sizeKeyPath) {
        notifyObserversOfKeyPath(widthKeyPath);
        notifyObserversOfKeyPath(heightKeyPath);
    }
}

QVariant GraphicsBox::valueForKeyPath(const QString &keyPath) const
{
    if (keyPath == widthKeyPath)
        return double(m_size.width());
    if (keyPath == heightKeyPath)
        return double(m_size.height());
    return GraphicsBaseObject::valueForKeyPath(keyPath);
}

QPointF GraphicsBox::edgeAtIndex(int index) const
{
    const QPointF o = origin();
    switch (index) {
    case 1:
        return {o.x() + m_size.width(), o.y()};
    case 2:
        return {o.x(), o.y() + m_size.height()};
    case 3:
        return {o.x() + m_size.width(), o.y() + m_size.height()};
    default:
        return o;
    }
}

QPointF GraphicsBox::oppositeEdgeAtIndex(int index) const
{
    return edgeAtIndex(std::abs(index - 3));
}

void GraphicsBox::beginMoveHandleAtIndex(int index, const QPointF &withPoint)
{
    // Computed from origin and size, not with centerPoint(), which answers from the drag points if
    // a drag is already under way.
    const QPointF c = origin() + QPointF(m_size.width(), m_size.height()) / 2;
    m_moveTargetPoint = rotated(edgeAtIndex(index), c, rotation());
    // Remembers where the corner was grabbed, so it does not jump to the pointer. A corner at
    // (100, 50) pressed at (103, 52) gives (3, 2), which each move subtracts.
    m_resizeAnchorDelta = withPoint - m_moveTargetPoint;
    m_moveAnchorPoint = rotated(oppositeEdgeAtIndex(index), c, rotation());
    geometryDidChange();
}

void GraphicsBox::moveHandleAtIndex(int index, const QPointF &toPoint)
{
    // An x of noPoint means no drag is active, so a move without a begin starts one here.
    if (m_moveAnchorPoint.x() == noPoint)
        beginMoveHandleAtIndex(index, toPoint);
    if (Drawplane *layer = hostDrawplane())
        layer->invalidateForObject(*this);
    const double r = rotation();
    const QSizeF minimum = minimumFrameSize();
    const QSizeF maximum = maximumFrameSize();
    const QPointF target = toPoint - m_resizeAnchorDelta;
    // The midpoint of two opposite corners is the centre of the rotated box, so turning both back
    // about it gives the unrotated corners: a is the dragged one, b the fixed one.
    const QPointF m = (target + m_moveAnchorPoint) / 2;
    const QPointF a = rotated(target, m, -r);
    const QPointF b = rotated(m_moveAnchorPoint, m, -r);
    const QSizeF span(maximum.width() - minimum.width(), maximum.height() - minimum.height());
    QPointF allowedOrigin;
    // Builds the rectangle of positions the dragged corner may take within the frame limits. With
    // b.x = 200 and widths from 10 to 500, a left corner may lie from -300 to 190, a right one
    // from 210 to 700.
    switch (index) {
    case 0:
        allowedOrigin = {b.x() - maximum.width(), b.y() - maximum.height()};
        break;
    case 1:
        allowedOrigin = {b.x() + minimum.width(), b.y() - maximum.height()};
        break;
    case 2:
        allowedOrigin = {b.x() - maximum.width(), b.y() + minimum.height()};
        break;
    default:
        allowedOrigin = {b.x() + minimum.width(), b.y() + minimum.height()};
        break;
    }
    const QPointF q = GraphicsUtilities::findNearestPointOnRectangle(QRectF(allowedOrigin, span), a);
    m_moveTargetPoint = rotated(q, m, r);
    geometryDidChange();

    // Limiting the corner may have moved the midpoint, so both corners are turned back again about
    // the new centre, which centerPoint() takes from the drag points.
    const QPointF c = centerPoint();
    const QPointF a2 = rotated(m_moveAnchorPoint, c, -r);
    const QPointF t2 = rotated(m_moveTargetPoint, c, -r);
    const qreal width = std::clamp(std::fabs(t2.x() - a2.x()), minimum.width(), maximum.width());
    const qreal height = std::clamp(std::fabs(t2.y() - a2.y()), minimum.height(), maximum.height());
    QPointF newOrigin;
    // Puts the top-left corner together from both points. For index 1 with the fixed corner at
    // (10, 90) and the dragged one at (60, 20), the origin is (10, 20) and the size 50 by 70.
    switch (index) {
    case 0:
        newOrigin = t2;
        break;
    case 1:
        newOrigin = {a2.x(), t2.y()};
        break;
    case 2:
        newOrigin = {t2.x(), a2.y()};
        break;
    default:
        newOrigin = a2;
        break;
    }
    setPropertyValue(u"origin"_s, newOrigin);
    setPropertyValue(u"size"_s, QSizeF(width, height));
}

void GraphicsBox::endMoveHandleAtIndex(int)
{
    // Asks for a redraw while the drag's pivot still applies; the call at the end covers the final
    // place.
    if (Drawplane *layer = hostDrawplane())
        layer->invalidateForObject(*this);
    m_moveAnchorPoint = {noPoint, noPoint};
    m_moveTargetPoint = {noPoint, noPoint};
    geometryDidChange();
    // The pivot moves back to the box's own centre; the layer's extent follows.
    if (Drawplane *layer = hostDrawplane()) {
        layer->objectFrameDidChange(*this, QRectF(), cachedFrameCheckBounds());
        layer->invalidateForObject(*this);
    }
}

QList<QPointF> GraphicsBox::resizeHandlePositions() const
{
    // The order must match edgeAtIndex(), since a handle's index is also its corner's index.
    const qreal w = m_size.width();
    const qreal h = m_size.height();
    return {{0, 0}, {w, 0}, {0, h}, {w, h}};
}

QList<QPointF> GraphicsBox::rotateHandlePositions() const
{
    const qreal w = m_size.width();
    const qreal h = m_size.height();
    return {{w / 2, 0}, {w / 2, h}, {0, h / 2}, {w, h / 2}};
}

double GraphicsBox::rotateHandleAtIndex(int, double byDegree)
{
    if (Drawplane *layer = hostDrawplane())
        layer->invalidateForObject(*this);
    // fmod() keeps the sign, so 10 degrees turned by -30 gives -20, which becomes 340 below.
    double angle = std::fmod(rotation() + byDegree, 360.0);
    if (!std::isfinite(angle))
        return 0;
    if (angle < 0)
        angle += 360;
    rotateObjectBy(angle);
    return byDegree;
}

QPointF GraphicsBox::centerPoint() const
{
    // During a drag the origin and size are written one after the other and briefly do not match;
    // the drag points keep the pivot steady meanwhile.
    if (m_moveAnchorPoint.x() != noPoint)
        return (m_moveAnchorPoint + m_moveTargetPoint) / 2;
    return origin() + QPointF(m_size.width(), m_size.height()) / 2;
}

QPointF GraphicsBox::connectionPointFromPoint(const QPointF &point) const
{
    const QPointF c = centerPoint();
    const double r = rotation();
    const QPointF p = rotated(point, c, -r);
    const QPointF o = origin();
    const qreal w = m_size.width();
    const qreal h = m_size.height();
    const QPointF sides[4][2] = {
        {{o.x() + w, o.y()}, {o.x() + w, o.y() + h}},
        {{o.x(), o.y()}, {o.x(), o.y() + h}},
        {{o.x(), o.y()}, {o.x() + w, o.y()}},
        {{o.x(), o.y() + h}, {o.x() + w, o.y() + h}},
    };
    // The sides are tried in the order right, left, top, bottom, and (0, 0) counts as no crossing.
    // For an unrotated 100 by 50 box at (100, 100), the point (300, 125) gives (200, 125) on the
    // right side.
    for (const auto &side : sides) {
        const QPointF crossing = GraphicsUtilities::intersectLineStartPoint(c, p, side[0], side[1]);
        if (crossing != QPointF(0, 0))
            return rotated(crossing, c, r);
    }
    return {0, 0};
}

bool GraphicsBox::checkPointInObject(const QPointF &point) const
{
    // Turns the point instead of the box; the edges count as inside. A 100 by 20 box at (0, 0)
    // turned by 90 degrees contains (50, 50), which lies outside the unrotated box.
    const QPointF p = rotated(point, centerPoint(), -rotation());
    const QPointF o = origin();
    return p.x() >= o.x() && p.x() <= o.x() + m_size.width() && p.y() >= o.y() &&
           p.y() <= o.y() + m_size.height();
}

QList<QPointF> GraphicsBox::rotatedCorners() const
{
    const QPointF c = centerPoint();
    const double r = rotation();
    QList<QPointF> corners;
    for (int i = 0; i < 4; ++i)
        corners.append(r == 0 ? edgeAtIndex(i) : rotated(edgeAtIndex(i), c, r));
    return corners;
}

QRectF GraphicsBox::bounds() const
{
    // Unturned and idle, the corners span the box itself (most boxes of a chart).
    if (rotation() == 0 && m_moveAnchorPoint.x() == noPoint && m_size.width() >= 0 && m_size.height() >= 0)
        return QRectF(origin(), m_size);
    // A 100 by 20 box at (0, 0) turned by 90 degrees has corners spanning x 40 to 60 and y -40 to
    // 60.
    return GraphicsUtilities::boundsOfPoints(rotatedCorners());
}

QRectF GraphicsBox::drawingExtent() const
{
    // Shadows fall up to 4 + 2 * 5 units beyond the outline; borders reach half their width out.
    constexpr qreal reach = 16;
    // The margin is added to the bounds of the already rotated box, so it is equally wide on each
    // side at any angle.
    return cachedBounds().adjusted(-reach, -reach, reach, reach);
}

void GraphicsBox::innerDraw(QPainter &painter, bool selected)
{
    // The border comes first, so whatever the superclass paints lies over it.
    drawBorder(painter);
    GraphicsBaseObject::innerDraw(painter, selected);
}

void GraphicsBox::drawBorder(QPainter & /*painter*/) {}
