/*
 * Paints a speech bubble: a rounded body from y 20 down and, when the anchor allows it, a triangle
 * touching the top edge. pointerTip() is worked out afresh at each paint, so the triangle follows
 * the anchor.
 */
#include "app/ui/BubbleFloatingWidgetWindowContentView.h"

#include "app/ui/BaseFloatingWidget.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

std::optional<QPoint> BubbleFloatingWidgetWindowContentView::pointerTip() const
{
    const QPoint anchor = mapFromGlobal(floatingWidget()->originalOrigin());
    // In a view 200 wide, x from 31 to 170 passes; the 40-wide base then stays between 11 and 190,
    // clear of the 6-point corners.
    if (anchor.x() > 30 && anchor.x() <= width() - 30)
        return QPoint(anchor.x(), 0);
    return std::nullopt;
}

void BubbleFloatingWidgetWindowContentView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal w = width();
    const qreal h = height();
    clearForPainting(painter);

    const QRectF bodyRect(0, 20, w, h - 20);
    QPainterPath body;
    body.addRoundedRect(bodyRect, 6, 6);
    QLinearGradient bodyGradient(bodyRect.topLeft(), bodyRect.bottomLeft());
    bodyGradient.setColorAt(0, QColor::fromRgbF(0.75, 0.75, 0.75));
    bodyGradient.setColorAt(1, QColor::fromRgbF(0.5, 0.5, 0.5));
    painter.fillPath(body, bodyGradient);

    if (const std::optional<QPoint> tip = pointerTip()) {
        const qreal x = tip->x();
        QPainterPath pointer;
        pointer.moveTo(x, 0);
        // The base reaches half a point into the body so that no seam shows; both gradients are
        // grey 0.75 where they meet.
        pointer.lineTo(x + 20, 20.5);
        pointer.lineTo(x - 20, 20.5);
        pointer.closeSubpath();
        QLinearGradient pointerGradient(QPointF(0, 0), QPointF(0, 20));
        pointerGradient.setColorAt(0, QColor::fromRgbF(0.95, 0.95, 0.95));
        pointerGradient.setColorAt(1, QColor::fromRgbF(0.75, 0.75, 0.75));
        painter.fillPath(pointer, pointerGradient);
    }
}
