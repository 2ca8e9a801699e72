#include "drawing/objects/DrawingShadow.h"

#include "drawing/BezierPathAdditions.h"
#include "drawing/GraphicsUtilities.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

QPointF DrawingShadow::offsetInObject(qreal rotationDegrees) const
{
    return GraphicsUtilities::rotatePoint(offset, QPointF(0, 0), -rotationDegrees);
}

void DrawingShadow::drawForPath(QPainter &painter, const QPainterPath &path, qreal rotationDegrees,
                                const QPen *stroke) const
{
    if (!BezierPathAdditions::isDrawingToScreen(painter))
        return;
    painter.save();
    painter.translate(offsetInObject(rotationDegrees));
    painter.setBrush(Qt::NoBrush);
    // Three layers: the core, then two wider, fainter rims for the blur.
    const qreal layers[][2] = {{0, 0.55}, {blur * 0.6, 0.25}, {blur * 1.2, 0.12}};
    for (const auto &layer : layers) {
        QColor colour(0, 0, 0);
        colour.setAlphaF(float(opacity * layer[1]));
        const qreal widen = layer[0];
        if (stroke) {
            QPen pen(*stroke);
            pen.setColor(colour);
            pen.setWidthF(stroke->widthF() + widen);
            painter.strokePath(path, pen);
        } else if (widen == 0) {
            painter.fillPath(path, colour);
        } else {
            painter.strokePath(path, QPen(colour, widen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    }
    painter.restore();
}
