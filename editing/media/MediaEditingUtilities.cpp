#include "editing/media/MediaEditingUtilities.h"

#include "drawing/BezierPathAdditions.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

void MediaEditingUtilities::drawHandleAtPoint(QPainter &painter, const QPointF &point)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath outer;
    outer.addEllipse(QRectF(point.x() - 6, point.y() - 6, 12, 12));
    QPainterPath inner;
    inner.addEllipse(QRectF(point.x() - 2, point.y() - 2, 4, 4));
    // A hard drop shadow down and to the right: cheap enough for every repaint of a drag.
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawPath(outer.translated(2, 2));
    painter.setBrush(Qt::white);
    painter.drawPath(outer);
    BezierPathAdditions::fillPath(painter, outer, QColor::fromRgbF(0.8f, 0.8f, 0.8f), Qt::white);
    BezierPathAdditions::fillPath(painter, inner, QColor::fromRgbF(0.5f, 0.5f, 0.5f), Qt::black);
    painter.restore();
}

QRectF MediaEditingUtilities::dragRect(const QRectF &rect, int sector, const QPointF &q, double W, double H,
                                       double m)
{
    double x = rect.x();
    double y = rect.y();
    double w = rect.width();
    double h = rect.height();
    // The corrections of the table, each on what the one before left.
    const auto keepAboveZero = [](double &origin, double &size) {
        if (origin < 0) {
            size += origin;
            origin = 0;
        }
    };
    const auto keepMinimumMovingOrigin = [m](double &origin, double &size) {
        if (size < m) {
            origin -= m - size;
            size = m;
        }
    };
    const auto keepWithin = [m](double origin, double &size, double bound) {
        if (origin + size > bound)
            size = bound - origin;
        if (size < m)
            size = m;
    };
    switch (sector) {
    case 0: // lower-left: the right and top edges stay
        w -= q.x() - x;
        h -= q.y() - y;
        x = q.x();
        y = q.y();
        keepAboveZero(x, w);
        keepAboveZero(y, h);
        keepMinimumMovingOrigin(x, w);
        keepMinimumMovingOrigin(y, h);
        break;
    case 1: // lower-right: the left and top edges stay
        w += q.x() - (x + w);
        h -= q.y() - y;
        y = q.y();
        keepWithin(x, w, W);
        keepAboveZero(y, h);
        keepMinimumMovingOrigin(y, h);
        break;
    case 2: // upper-right: the left and bottom edges stay
        w += q.x() - (x + w);
        h += q.y() - (y + h);
        keepWithin(y, h, H);
        keepWithin(x, w, W);
        break;
    case 3: // upper-left: the right and bottom edges stay
        w -= q.x() - x;
        x = q.x();
        h += q.y() - (y + h);
        keepWithin(y, h, H);
        keepAboveZero(x, w);
        keepAboveZero(y, h);
        keepMinimumMovingOrigin(x, w);
        break;
    case moveSector:
        x = std::min(std::max(q.x(), 0.0), W - w);
        y = std::min(std::max(q.y(), 0.0), H - h);
        break;
    default:
        break;
    }
    return {x, y, w, h};
}
