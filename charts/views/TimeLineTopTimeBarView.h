#pragma once
// The year ruler above the scrolling timeline: a shaded bar with the axis's base line, a tick and
// a label every so many years (1, 5, 25, 125 ...: ticks at least 30 pixels apart at the zoom in
// force), years divisible by 50 in bold, following the chart's horizontal scrolling and zoom.
// The pane is not owned; the ruler belongs to the view hierarchy it is placed in.

#include <QPointer>
#include <QWidget>

class TimeLineChartPane;

class TimeLineTopTimeBarView final : public QWidget {
    Q_OBJECT
public:
    explicit TimeLineTopTimeBarView(TimeLineChartPane *pane, QWidget *parent = nullptr);
    ~TimeLineTopTimeBarView() override;

    // Forgets the measured chart (every rebuild calls it) and redraws.
    void invalidateObjects();
    // The chart view or its scroll view moved, scrolled or zoomed: redraw.
    void graphicsViewChanged();
    // Watches the pane's current chart view and scroll view (again after either was replaced).
    void observeViews();

    // The years between ticks at the zoom in force and the pixels between them; (0, 0) when the
    // chart is too narrow for a ruler.
    struct Step {
        int years = 0;
        double pixels = 0;
    };
    Step step() const;
    // Where the axis's start year and end year lie on the ruler (following the scrolling).
    double startX() const;
    double endX() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<TimeLineChartPane> m_pane;
    QPointer<QWidget> m_observedView;
    QPointer<QObject> m_observedScrollBar;
    QPointer<QWidget> m_observedViewport;
    bool m_measured = false;
};
