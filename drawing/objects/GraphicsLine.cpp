/*
 * Draws a line with optional arrow heads and answers the geometry questions about it: bounds,
 * drawing extent, hit test and handles. The destination is an offset from the origin, and paths
 * are built with the start at (0, 0), so moving a line leaves them valid. propertyDidChange()
 * copies the destination, the curve flag and the reach out of the properties and drops the kept
 * paths; drawnPaths() builds them again at the next drawing. Subclasses that change properties
 * should go through the property calls, or these copies fall behind.
 */
#include "drawing/objects/GraphicsLine.h"

#include "drawing/BezierPathAdditions.h"
#include "drawing/GraphicsUtilities.h"
#include "drawing/objects/DrawingShadow.h"
#include "platform/foundation/LocalizedString.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Measures of one kind of arrow head, in drawing units except for the angle.
struct ArrowHead {
    qreal length;
    qreal halfAngle;
    // How far the stroked line is cut back at the arrow, so that its blunt end does not show at
    // the tip.
    qreal shortening;
};

// Indexed by the values of "arrowStart" and "arrowEnd", in the order of the inspector's options:
// none, small, large. The first row only keeps the index aligned.
constexpr ArrowHead arrowHeads[] = {{0, 0, 0}, {10, 30, 3}, {35, 35, 25}};

const ArrowHead *arrowHead(int kind)
{
    // Any other number, negative ones included, means no arrow, so a stored value cannot index
    // outside the table.
    return kind == 1 || kind == 2 ? &arrowHeads[kind] : nullptr;
}

QStringList texts(std::initializer_list<QString> keys)
{
    QStringList list;
    for (const QString &key : keys)
        list.append(drawplaneString(key));
    return list;
}

} // namespace

QStringList GraphicsLine::archiveClasses() const
{
    return {u"GraphicsLine"_s, u"GraphicsBaseObject"_s, u"NSObject"_s};
}

void GraphicsLine::addStandardProperties()
{
    const StandardPropertiesPart part(*this, typeid(GraphicsLine));
    if (part.taken())
        return;
    GraphicsBaseObject::addStandardProperties();
    // Only the inspector entry goes; the drawing still reads the rotation.
    m_userInterfaceProperties.remove(u"rotation"_s);
    m_properties.insert(u"destination"_s, QSizeF(100, 100));

    m_userInterfaceProperties.insert(u"lineStyleTopic"_s, InspectorEntry::topic(u"_LineStyleTopic"_s, 0));

    m_properties.insert(u"lineType"_s, 0);
    InspectorEntry type = InspectorEntry::editor(u"PopUp"_s, u"_LineType"_s, 1);
    // The elbow, type 2 in linePath(), is not offered here.
    type.options = texts({u"_LineTypeStraight"_s, u"_LineTypeCurve"_s});
    m_userInterfaceProperties.insert(u"lineType"_s, type);
    m_properties.insert(u"lineStyle"_s, 0);
    InspectorEntry style = InspectorEntry::editor(u"PopUp"_s, u"_LineStyle"_s, 2);
    style.options = texts({u"_LineTypeStroked"_s, u"_LineTypeDashed"_s, u"_LineTypeWideDashed"_s});
    m_userInterfaceProperties.insert(u"lineStyle"_s, style);
    m_properties.insert(u"lineWidth"_s, 1.0);
    InspectorEntry width = InspectorEntry::editor(u"Slider"_s, u"_LineWidth"_s, 3);
    width.minValue = 0.001;
    width.maxValue = 10;
    width.numberOfTickMarks = 11;
    m_userInterfaceProperties.insert(u"lineWidth"_s, width);
    m_properties.insert(u"color"_s, QColor(Qt::black));
    m_userInterfaceProperties.insert(u"color"_s,
                                     InspectorEntry::editor(u"ColorPicker"_s, u"_LineColor"_s, 4));
    m_properties.insert(u"shadow"_s, true);
    InspectorEntry shadow = InspectorEntry::editor(u"CheckBox"_s, u"_Shadow"_s, 10);
    shadow.checkBoxTitle = drawplaneString(u"_EnableShadow"_s);
    m_userInterfaceProperties.insert(u"shadow"_s, shadow);

    m_userInterfaceProperties.insert(u"arrowTopic"_s, InspectorEntry::topic(u"_ArrowsTopic"_s, 100));
    const QStringList arrows = texts({u"_NoArrow"_s, u"_SmallArrow"_s, u"_LargeArrow"_s});
    m_properties.insert(u"arrowStart"_s, 0);
    InspectorEntry start = InspectorEntry::editor(u"PopUp"_s, u"_ArrowStart"_s, 101);
    start.options = arrows;
    m_userInterfaceProperties.insert(u"arrowStart"_s, start);
    m_properties.insert(u"arrowEnd"_s, 0);
    InspectorEntry end = InspectorEntry::editor(u"PopUp"_s, u"_ArrowEnd"_s, 102);
    end.options = arrows;
    m_userInterfaceProperties.insert(u"arrowEnd"_s, end);
}

void GraphicsLine::propertyDidChange(const QString &key)
{
    GraphicsBaseObject::propertyDidChange(key);
    if (key.isEmpty() || key == u"destination"_s)
        m_destination = pointProperty(u"destination"_s);
    // The paths do not contain the origin, so a mere move keeps them. Every other key drops them,
    // the empty one too.
    if (key != u"origin"_s)
        m_drawnPaths.reset();
    if (key.isEmpty() || key == u"lineType"_s || key == u"lineWidth"_s || key == u"arrowStart"_s ||
        key == u"arrowEnd"_s) {
        m_curved = int(numberProperty(u"lineType"_s)) == 1;
        const bool arrows =
            arrowHead(int(numberProperty(u"arrowStart"_s))) || arrowHead(int(numberProperty(u"arrowEnd"_s)));
        // Half the pen, room for an arrow head (the longest is 35) and 10 for the shadow. A width
        // of 1 gives 10.5 without arrows, the initial value in the header, and 46.5 with one.
        m_reach = numberProperty(u"lineWidth"_s, 1) / 2 + (arrows ? 36 : 0) + 10;
    }
}

QRectF GraphicsLine::bounds() const
{
    const QPointF o = origin();
    const QPointF d = m_destination;
    // A negative component puts the corner at the far end: origin (50, 50) with destination (-30,
    // 20) spans (20, 50, 30, 20). The margin of 1 added below keeps a level or upright line from
    // having an empty rectangle.
    const QRectF spanned(d.x() > 0 ? o.x() : o.x() + d.x(), d.y() > 0 ? o.y() : o.y() + d.y(),
                         std::fabs(d.x()), std::fabs(d.y()));
    return spanned.adjusted(-1, -1, 1, 1);
}

QRectF GraphicsLine::drawingExtent() const
{
    // The path with its curve's control points, turned about the start, then the pen, the
    // arrow barbs and the shadow around it.
    QRectF extent;
    if (!m_curved && rotation() == 0) {
        // Straight lines and elbows stay inside the rectangle of their two ends.
        extent = QRectF(origin(), origin() + m_destination).normalized();
    } else {
        const QPainterPath path = linePath();
        QList<QPointF> points;
        // A Bézier curve stays within the hull of its control points, so the box around all path
        // elements contains it without computing the curve's true extremes.
        for (int i = 0; i < path.elementCount(); ++i)
            points.append(
                GraphicsUtilities::rotatePoint(origin() + QPointF(path.elementAt(i)), origin(), rotation()));
        extent = GraphicsUtilities::boundsOfPoints(points);
    }
    return extent.adjusted(-m_reach, -m_reach, m_reach, m_reach).united(cachedBounds());
}

bool GraphicsLine::checkPointInObject(const QPointF &point) const
{
    // A tolerance of 15 units lets a thin line be picked. The distance is taken to the straight
    // line between the ends, whatever the line type.
    return GraphicsUtilities::distanceOfPointToLineOriginAbsoluteDestination(point, origin(),
                                                                             origin() + m_destination) < 15;
}

QList<QPointF> GraphicsLine::resizeHandlePositions() const
{
    // Relative to the origin; the order, start then end, is the index that moveHandleAtIndex()
    // expects.
    return {{0, 0}, m_destination};
}

void GraphicsLine::moveHandleAtIndex(int index, const QPointF &toPoint)
{
    if (index == 0) {
        // Both old values are copied before the origin changes, so that the far end can stay in
        // place. With origin (10, 10) and destination (100, 0), dragging the start to (30, 10)
        // makes the destination (80, 0): the end remains at (110, 10).
        const QPointF oldOrigin = origin();
        const QPointF oldDestination = m_destination;
        setPropertyValue(u"origin"_s, toPoint);
        setPropertyValue(u"destination"_s, oldDestination - (toPoint - oldOrigin));
    } else if (index == 1) {
        setPropertyValue(u"destination"_s, toPoint - origin());
    }
}

QPainterPath GraphicsLine::linePath() const
{
    const QPointF d = m_destination;
    QPainterPath path;
    path.moveTo(0, 0);
    switch (int(numberProperty(u"lineType"_s))) {
    case 1: {
        const QPointF n = GraphicsUtilities::normalize(d);
        const QPointF perpendicular(n.y(), -n.x());
        // The bend lies near the start, to one side of the line. For d = (80, 0) the direction is
        // (1, 0), the perpendicular (0, -1), and the control point (10, -10). It can thus lie
        // outside the rectangle of the two ends, which is why drawingExtent() treats curves apart.
        const QPointF control = (n + perpendicular) * (GraphicsUtilities::length(d) / 8);
        path.cubicTo(QPointF(0, 0), control, d);
        break;
    }
    case 2:
        // Across to the halfway point, along the height, then across again: d = (100, 40) passes
        // (50, 0) and (50, 40).
        path.lineTo(d.x() / 2, 0);
        path.lineTo(d.x() / 2, d.y());
        path.lineTo(d);
        break;
    default:
        path.lineTo(d);
        break;
    }
    return path;
}

void GraphicsLine::innerDraw(QPainter &painter, bool selected)
{
    drawLine(painter);
    GraphicsBaseObject::innerDraw(painter, selected);
}

const GraphicsLine::DrawnPaths &GraphicsLine::drawnPaths() const
{
    if (m_drawnPaths)
        return *m_drawnPaths;
    DrawnPaths paths{linePath(), {}, {}};
    if (const ArrowHead *head = arrowHead(int(numberProperty(u"arrowStart"_s)))) {
        // The head is made before the line is trimmed, so that its tip sits at the real start and
        // not at the shortened one.
        paths.startHead = BezierPathAdditions::bezierPathWithArrowHeadForStartOfLength(
            paths.line, head->length, head->halfAngle);
        paths.line = BezierPathAdditions::bezierPathByTrimmingFromLength(paths.line, head->shortening);
    }
    if (const ArrowHead *head = arrowHead(int(numberProperty(u"arrowEnd"_s)))) {
        paths.endHead = BezierPathAdditions::bezierPathWithArrowHeadForEndOfLength(paths.line, head->length,
                                                                                   head->halfAngle);
        // The length is measured again because the start may already be trimmed. A line of 100
        // with small arrows at both ends goes to 97 and then to 94.
        paths.line = BezierPathAdditions::bezierPathByTrimmingToLength(
            paths.line, BezierPathAdditions::length(paths.line) - head->shortening);
    }
    return m_drawnPaths.emplace(std::move(paths));
}

void GraphicsLine::drawLine(QPainter &painter)
{
    QColor colour = colorProperty(u"color"_s);
    if (!colour.isValid())
        colour = Qt::black;
    const DrawnPaths &paths = drawnPaths();
    const QPainterPath &path = paths.line;
    const QPainterPath &startHead = paths.startHead;
    const QPainterPath &endHead = paths.endHead;
    const qreal width = numberProperty(u"lineWidth"_s, 1);
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt measures dashes in pen widths; the pattern is in drawing units.
    const qreal unit = std::max<qreal>(width, 0.01);
    switch (int(numberProperty(u"lineStyle"_s))) {
    case 1:
        pen.setDashPattern({3 / unit, 3 / unit});
        break;
    case 2:
        pen.setDashPattern({10 / unit, 10 / unit});
        break;
    default:
        break;
    }
    if (boolProperty(u"shadow"_s)) {
        const DrawingShadow shadow{0.6, {3, 3}, 3};
        // The line's shadow gets the pen, as the line is stroked, while the heads are filled and
        // pass none. All shadows come before the line and heads, so none falls on top of them.
        shadow.drawForPath(painter, path, rotation(), &pen);
        if (!startHead.isEmpty())
            shadow.drawForPath(painter, startHead, rotation());
        if (!endHead.isEmpty())
            shadow.drawForPath(painter, endHead, rotation());
    }
    painter.strokePath(path, pen);
    if (!startHead.isEmpty())
        painter.fillPath(startHead, colour);
    if (!endHead.isEmpty())
        painter.fillPath(endHead, colour);
}
