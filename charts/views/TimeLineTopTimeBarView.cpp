/*
 * Paints a year ruler whose tick positions are worked out afresh on each paint from the pane's
 * axis, zoom and scroll position. observeViews() hooks the ruler to the chart view, the horizontal
 * scroll bar and the viewport, and what they report ends in update(), which only schedules a
 * paint. paintEvent() then asks step() for the tick spacing and startX() and endX() for the ends
 * of the axis. When the pane replaces its views, observeViews() has to run again, directly or
 * through invalidateObjects(), before the ruler follows the new ones.
 */
#include "charts/views/TimeLineTopTimeBarView.h"

#include "charts/views/ChartView.h"
#include "charts/views/TimeLineChartPane.h"
#include "drawing/objects/Drawplane.h"
#include "platform/appearance/ColorAdditions.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

TimeLineTopTimeBarView::TimeLineTopTimeBarView(TimeLineChartPane *pane, QWidget *parent)
    : QWidget(parent), m_pane(pane)
{
    setObjectName(QStringLiteral("timeLineTopTimeBar"));
    // The height goes with the fixed y positions in paintEvent(), such as the base line at 20.5
    // and the ticks from 15.5 to 25.5; change them together.
    setFixedHeight(32);
    setMinimumWidth(100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    observeViews();
    invalidateObjects();
}

// The QPointers turn null when a watched widget dies first, so only live widgets are asked to drop
// the filter. The signal connections end with this object by themselves.
TimeLineTopTimeBarView::~TimeLineTopTimeBarView()
{
    if (m_observedView)
        m_observedView->removeEventFilter(this);
    if (m_observedViewport)
        m_observedViewport->removeEventFilter(this);
}

// May be called any number of times: each object is compared with the one already watched, so an
// unchanged view gets no second connection and no needless second filter. A missing pane, view or
// scroll area is skipped and can be picked up by a later call.
void TimeLineTopTimeBarView::observeViews()
{
    if (!m_pane)
        return;
    ChartView *view = m_pane->graphicsView();
    if (view && view != m_observedView) {
        if (m_observedView)
            m_observedView->removeEventFilter(this);
        view->installEventFilter(this);
        connect(view, &GraphicsView::scalingFactorChanged, this,
                &TimeLineTopTimeBarView::graphicsViewChanged);
        m_observedView = view;
    }
    QScrollArea *area = m_pane->scrollContainerView();
    QScrollBar *bar = area ? area->horizontalScrollBar() : nullptr;
    if (bar && bar != m_observedScrollBar) {
        connect(bar, &QScrollBar::valueChanged, this, &TimeLineTopTimeBarView::graphicsViewChanged);
        // The range can change while the value stays, for example when the chart grows, so both
        // signals are needed.
        connect(bar, &QScrollBar::rangeChanged, this, &TimeLineTopTimeBarView::graphicsViewChanged);
        m_observedScrollBar = bar;
    }
    QWidget *viewport = area ? area->viewport() : nullptr;
    if (viewport && viewport != m_observedViewport) {
        if (m_observedViewport)
            m_observedViewport->removeEventFilter(this);
        viewport->installEventFilter(this);
        m_observedViewport = viewport;
    }
}

// Only listens: the base class's answer is returned, so the watched widget still handles its own
// resize or move.
bool TimeLineTopTimeBarView::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_observedView || watched == m_observedViewport) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        graphicsViewChanged();
    return QWidget::eventFilter(watched, event);
}

void TimeLineTopTimeBarView::invalidateObjects()
{
    m_measured = false;
    // A rebuild may have replaced the chart view, so the watching is renewed before the repaint is
    // requested.
    observeViews();
    update();
}

void TimeLineTopTimeBarView::graphicsViewChanged()
{
    update();
}

namespace {

// The view's factor is in percent, so 150 gives 1.5; without a view the chart counts as unzoomed.
double zoomOf(const TimeLineChartPane &pane)
{
    const ChartView *view = pane.graphicsView();
    return view ? view->scalingFactor() / 100 : 1.0;
}

double scrolledX(const TimeLineChartPane &pane)
{
    const QScrollArea *area = pane.scrollContainerView();
    return area ? area->horizontalScrollBar()->value() : 0;
}

} // namespace

// Converts from chart to ruler coordinates: the drawing offset is added before zooming, the scroll
// position taken off after it, since scrolling is counted in zoomed pixels. With zoom 1.5, axis
// start 100, offset 20 and scroll 80 the result is 1.5 * 120 - 80 = 100. The result is negative
// once the start has scrolled out to the left.
double TimeLineTopTimeBarView::startX() const
{
    if (!m_pane)
        return 0;
    const Drawplane *layer = m_pane->drawplane();
    const double offset = layer ? layer->drawOffset().x() : 0;
    return zoomOf(*m_pane) * (m_pane->axisStartX() + offset) - scrolledX(*m_pane);
}

double TimeLineTopTimeBarView::endX() const
{
    if (!m_pane)
        return 0;
    const Drawplane *layer = m_pane->drawplane();
    const double offset = layer ? layer->drawOffset().x() : 0;
    return zoomOf(*m_pane) * (m_pane->axisEndX() + offset) - scrolledX(*m_pane);
}

TimeLineTopTimeBarView::Step TimeLineTopTimeBarView::step() const
{
    if (!m_pane || !m_pane->hasAxis())
        return {};
    // The scroll position cancels out in the difference, so the step depends on the zoom and the
    // axis but not on scrolling.
    const double span = endX() - startX();
    const int years = m_pane->currentEndYear() - m_pane->currentStartYear();
    if (span <= 100 || years <= 0)
        return {};
    const double perYear = span / years;
    int step = 1;
    // A span of 600 pixels over 100 years gives 6 pixels a year; step 1 is too tight, step 5 gives
    // exactly 30 and is taken. The second condition ends the loop for extremely long axes.
    while (perYear * step < 30 && step < 1000000)
        step *= 5;
    return {step, perYear * step};
}

void TimeLineTopTimeBarView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRectF b = rect();
    painter.fillRect(event->rect(), Qt::white);
    const QColor header = ColorAdditions::paneTabHeaderColor();
    QLinearGradient shade(0, 0, 0, b.height());
    shade.setColorAt(0, ColorAdditions::blendedColorWithFraction(header, 0.4, Qt::white));
    shade.setColorAt(1, ColorAdditions::blendedColorWithFraction(header, 0.3, Qt::black));
    painter.fillRect(b, shade);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.4f));
    // The ellipse is centred on the middle of the top edge and twice as wide as the bar, so only
    // its flat lower part shows, as a gloss reaching half way down.
    painter.drawEllipse(QRectF(-b.width() / 2, -b.height() / 2, 2 * b.width(), b.height()));
    painter.restore();
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(QPointF(0, 0.5), QPointF(b.width(), 0.5));
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 1));
    painter.drawLine(QPointF(0, b.height() - 0.5), QPointF(b.width(), b.height() - 0.5));
    QLinearGradient bottom(0, b.height() - 6, 0, b.height());
    bottom.setColorAt(0, Qt::transparent);
    bottom.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.25f));
    painter.fillRect(QRectF(0, b.height() - 6, b.width(), 6), bottom);

    const Step s = step();
    // The shaded background is complete at this point, so a chart without a usable axis still
    // shows an empty bar.
    if (s.years <= 0 || !m_pane)
        return;
    const double start = startX();
    const double end = endX();
    const double span = end - start;
    QFont normal = font();
    normal.setPointSizeF(9);
    QFont bold = normal;
    bold.setBold(true);
    const QFontMetricsF boldMetrics(bold);
    // Bold is the wider case to allow for, and the two end years stand in for all labels between
    // them.
    const double widest = std::max(boldMetrics.horizontalAdvance(QString::number(m_pane->currentStartYear())),
                                   boldMetrics.horizontalAdvance(QString::number(m_pane->currentEndYear())));
    // Labels need their width plus 6 pixels. With a width of 28 and ticks 30 apart, 34 / 30 rounds
    // up to 2, so every second tick is labelled.
    const long long stride =
        std::max<long long>(1, static_cast<long long>(std::ceil((widest + 6) / s.pixels)));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(QPointF(std::round(start), 20.5), QPointF(std::round(end), 20.5));
    // The margin of 100 covers labels whose tick lies just outside the bar: a label box reaches 50
    // to each side of its tick, and the relief adds 2. With the start at -5000 and ticks 30 apart,
    // the first tick drawn is number 163, at -110.
    const double visibleLeft = -100;
    const double visibleRight = b.width() + 100;
    const int firstYear = m_pane->currentStartYear();
    // Only the ticks that can be seen are drawn, however long the axis.
    const long long firstK =
        std::max<long long>(0, static_cast<long long>(std::floor((visibleLeft - start) / s.pixels)));
    for (long long k = firstK;; ++k) {
        const double pos = k * s.pixels;
        // The extra pixel keeps the tick of the end year when rounding puts it slightly past the
        // span. Written as a negation, the test also ends the loop if a position is not a number.
        if (!(pos < span + 1))
            break;
        const double t = pos + start;
        if (t > visibleRight)
            break;
        const int year = firstYear + int(k) * s.years;
        const double x = std::round(t) + 0.5;
        const bool fifty = year % 50 == 0;
        // Every tick is drawn, a label on every stride-th one counted from the start year, so that
        // four-digit years in steps of 30 pixels do not run into each other.
        const QString label = QString::number(year);
        // k counts from the start of the axis and not from the first visible tick, so the same
        // years keep their labels while scrolling.
        const bool labelled = k % stride == 0;
        const auto draw = [&](const QPointF &shift, const QColor &tickColour, const QColor &textColour) {
            painter.setPen(QPen(tickColour, fifty ? 1.5 : 1));
            painter.drawLine(QPointF(x, 25.5) + shift, QPointF(x, 15.5) + shift);
            if (!labelled)
                return;
            painter.setFont(fifty ? bold : normal);
            painter.setPen(textColour);
            painter.drawText(QRectF(std::round(t - 50), 2, 100, 20).translated(shift),
                             Qt::AlignHCenter | Qt::AlignTop, label);
        };
        // A white relief below and to the right of each tick and label.
        const QColor relief = QColor::fromRgbF(1, 1, 1, 0.6f);
        // The relief has to come first, so that the dark tick and label lie on top of it.
        draw(QPointF(2, 2), relief, relief);
        draw(QPointF(0, 0), fifty ? QColor(Qt::black) : QColor::fromRgbF(0, 0, 0, 0.5f),
             fifty ? QColor(Qt::black) : QColor::fromRgbF(0, 0, 0, 0.75f));
    }
}
