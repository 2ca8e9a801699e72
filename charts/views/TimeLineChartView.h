#pragma once
// The canvas of the timeline: a chart view that reports a plain click (no drag, no Ctrl zoom) to
// its click target, and that never grows past the size a widget can have: the zoom is held down so
// that the view stays within maximumViewSide() pixels each way, however long the chart.

#include "charts/views/ChartView.h"

#include <QPointer>

class TimeLineChartPane;

class TimeLineChartView final : public ChartView {
    Q_OBJECT
public:
    explicit TimeLineChartView(Drawplane *layer, QWidget *parent = nullptr);

    void setClickTarget(TimeLineChartPane *target) { m_clickTarget = target; }
    TimeLineChartPane *clickTarget() const { return m_clickTarget; }
    bool eventIsDragEvent() const { return m_eventIsDragEvent; }

    // The zoom, at most maximumZoomForLayer().
    void setScalingFactor(qreal percent) override;
    // The largest zoom in percent at which the drawing fits into maximumViewSide() (at least the
    // chart view's minimum, at most its maximum).
    qreal maximumZoomForLayer() const;
    // The side a widget may have (Qt's QWIDGETSIZE_MAX); tests set a smaller one.
    static int maximumViewSide();
    static void setMaximumViewSide(int side);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<TimeLineChartPane> m_clickTarget;
    bool m_eventIsDragEvent = false;
};
