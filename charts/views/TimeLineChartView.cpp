/*
 * Shows the timeline with its zoom capped so that the scaled drawing still fits into a widget, and
 * tells plain clicks from drags. Press clears the drag flag, a move with the left button sets it,
 * and release reports a click only if it is still clear.
 */
#include "charts/views/TimeLineChartView.h"

#include "charts/views/TimeLineChartPane.h"
#include "drawing/objects/Drawplane.h"

#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace {

// One limit shared by all timeline views; the reference lets the setter write to it.
int &viewSide()
{
    static int side = QWIDGETSIZE_MAX;
    return side;
}

} // namespace

TimeLineChartView::TimeLineChartView(Drawplane *layer, QWidget *parent) : ChartView(layer, parent) {}

int TimeLineChartView::maximumViewSide()
{
    return viewSide();
}

void TimeLineChartView::setMaximumViewSide(int side)
{
    // Zero or a negative side restores Qt's own maximum.
    viewSide() = side > 0 ? std::min(side, int(QWIDGETSIZE_MAX)) : int(QWIDGETSIZE_MAX);
}

qreal TimeLineChartView::maximumZoomForLayer() const
{
    const Drawplane *layer = drawplane();
    if (!layer)
        return maximumZoom;
    const QRectF r = layer->optimalRectForAllObjects();
    const QPointF offset = layer->drawOffset();
    // The layer sizes its views to the drawing's far edge plus the draw offset; a few pixels of
    // rounding are kept spare.
    const double extent = std::max(r.x() + r.width() + offset.x(), r.y() + r.height() + offset.y());
    if (!(extent > 0))
        return maximumZoom;
    // The longer side decides: a limit of 10016 and an extent of 5000 allow 200 percent.
    const double fitting = (maximumViewSide() - 16) / extent * 100;
    return std::clamp<qreal>(fitting, minimumZoom, maximumZoom);
}

void TimeLineChartView::setScalingFactor(qreal percent)
{
    ChartView::setScalingFactor(std::min(percent, maximumZoomForLayer()));
}

void TimeLineChartView::mousePressEvent(QMouseEvent *event)
{
    m_eventIsDragEvent = false;
    ChartView::mousePressEvent(event);
}

void TimeLineChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        m_eventIsDragEvent = true;
    ChartView::mouseMoveEvent(event);
}

void TimeLineChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // Releases with Control held are not reported as clicks.
    if (event->button() == Qt::LeftButton && !m_eventIsDragEvent && m_clickTarget &&
        !(event->modifiers() & Qt::ControlModifier))
        m_clickTarget->didClickAtPoint(event->position(), this);
    ChartView::mouseReleaseEvent(event);
}
