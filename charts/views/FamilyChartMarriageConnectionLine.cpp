/*
 * Draws a curved line between the top edges of two boxes and works out its end points from their
 * origins and widths. calculateNewOriginAndDestination writes the start and the offset to the end
 * as properties, and arcPath and drawLine read them from there. While the line is held,
 * recalculation is only noted, and letting go carries it out once.
 */
#include "charts/views/FamilyChartMarriageConnectionLine.h"

#include "drawing/objects/DrawingShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

QStringList FamilyChartMarriageConnectionLine::archiveClasses() const
{
    QStringList classes = GraphicsConnectionLine::archiveClasses();
    classes.prepend(u"FamilyChartMarriageConnectionLine"_s);
    return classes;
}

void FamilyChartMarriageConnectionLine::holdPlace(bool hold)
{
    m_holdsPlace = hold;
    if (!hold && m_placePending) {
        m_placePending = false;
        calculateNewOriginAndDestination();
    }
}

void FamilyChartMarriageConnectionLine::calculateNewOriginAndDestination()
{
    if (m_holdsPlace) {
        m_placePending = true;
        return;
    }
    const GraphicsObjectPtr &from = originObject();
    const GraphicsObjectPtr &to = destinationObject();
    // With either partner missing the line stays where it was.
    if (!from || !to)
        return;
    const double fromWidth = from->sizeProperty(u"size"_s).width();
    const double toWidth = to->sizeProperty(u"size"_s).width();
    const QPointF start(from->origin().x() + fromWidth / 2, from->origin().y());
    // The end is an offset from the start: for boxes 100 wide at (0, 0) and (200, 40) the start is
    // (50, 0) and the end (200, 40), not (250, 40).
    const QPointF end(to->origin().x() + toWidth / 2 - start.x(), to->origin().y() - from->origin().y());
    // Both values are worked out before either is written, and each is written only if it differs,
    // so unmoved boxes cause no change.
    if (propertyValue(u"destination"_s) != QVariant(end))
        setPropertyValue(u"destination"_s, end);
    if (propertyValue(u"origin"_s) != QVariant(start))
        setPropertyValue(u"origin"_s, start);
}

QPainterPath FamilyChartMarriageConnectionLine::arcPath() const
{
    const QPointF d = destination();
    QPainterPath path(QPointF(0, 0));
    // Both control points coincide. They pull the curve up without lying on it: between level ends
    // its top is 22.5 above the start, three quarters of 30.
    path.cubicTo(QPointF(d.x() / 2, -30), QPointF(d.x() / 2, -30), d);
    return path;
}

void FamilyChartMarriageConnectionLine::drawLine(QPainter &painter)
{
    QColor color = colorProperty(u"color"_s);
    if (!color.isValid())
        color = Qt::black;
    const QPainterPath path = arcPath();
    QPen pen(color, numberProperty(u"lineWidth"_s, 1.0));
    const int style = int(numberProperty(u"lineStyle"_s));
    if (style == 1 || style == 2) {
        const double dash = style == 1 ? 3 : 10;
        // Qt measures dashes in pen widths.
        const double width = std::max(pen.widthF(), 0.001);
        // Dividing by the width keeps dashes the same length for any pen: style 2 at width 2 gives
        // 5 pen widths, which is 10 units. The lower limit avoids a division by zero; other styles
        // stay solid.
        pen.setDashPattern({dash / width, dash / width});
        pen.setDashOffset(0);
    }
    // Qt's default square cap would lengthen each dash by a pen width and eat into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (boolProperty(u"shadow"_s)) {
        // Black at 0.3, 2 units down and right, blurred by 5: as it looks on screen at any zoom.
        const DrawingShadow shadow{0.3, {2, 2}, 5};
        // Drawn before the line so that it lies beneath it.
        shadow.drawForPath(painter, path, rotation(), &pen);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

QRectF FamilyChartMarriageConnectionLine::drawingExtent() const
{
    const QPointF o = origin();
    const QRectF arc = QRectF(o, o + destination()).normalized().united(QRectF(o.x(), o.y() - 30, 0, 0));
    // Half the pen falls outside the path and 10 more is added on each side: width 2 gives 11.
    const double reach = numberProperty(u"lineWidth"_s, 1.0) / 2 + 10;
    return arc.adjusted(-reach, -reach, reach, reach).united(cachedBounds());
}
