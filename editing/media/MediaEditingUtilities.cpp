#include "editing/media/MediaEditingUtilities.h"

#include "drawing/BezierPathAdditions.h"

#include <QPainter>
#include <QPainterPath>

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
    switch (sector) {
    case 0: // lower-left: the right and top edges stay
        w -= q.x() - x;
        h -= q.y() - y;
        x = q.x();
        y = q.y();
        if (x < 0) {
            w += x;
            x = 0;
        }
        if (y < 0) {
            h += y;
            y = 0;
        }
        if (w < m) {
            x -= m - w;
            w = m;
        }
        if (h < m) {
            y -= m - h;
            h = m;
        }
        break;
    case 1: // lower-right: the left and top edges stay
        w += q.x() - (x + w);
        h -= q.y() - y;
        y = q.y();
        if (x + w > W)
            w = W - x;
        if (w < m)
            w = m;
        if (y < 0) {
            h += y;
            y = 0;
        }
        if (h < m) {
            y -= m - h;
            h = m;
        }
        break;
    case 2: // upper-right: the left and bottom edges stay
        w += q.x() - (x + w);
        h += q.y() - (y + h);
        if (y + h > H)
            h = H - y;
        if (h < m)
            h = m;
        if (x + w > W)
            w = W - x;
        if (w < m)
            w = m;
        break;
    case 3: // upper-left: the right and bottom edges stay
        w -= q.x() - x;
        x = q.x();
        h += q.y() - (y + h);
        if (y + h > H)
            h = H - y;
        if (h < m)
            h = m;
        if (x < 0) {
            w += x;
            x = 0;
        }
        if (y < 0) {
            h += y;
            y = 0;
        }
        if (w < m) {
            x -= m - w;
            w = m;
        }
        break;
    case moveSector:
        x = q.x();
        y = q.y();
        if (x < 0)
            x = 0;
        if (y < 0)
            y = 0;
        if (x + w > W)
            x = W - w;
        if (y + h > H)
            y = H - h;
        break;
    default:
        break;
    }
    return {x, y, w, h};
}
