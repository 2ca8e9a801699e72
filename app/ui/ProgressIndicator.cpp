/*
 * Paints the bar from the stored percentage or, when indeterminate, from the elapsed time, so no
 * stripe position is kept between paints. The setters only store their value: it shows at the next
 * repaint, and the timer asks for one only while the bar is indeterminate.
 */
#include "app/ui/ProgressIndicator.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int stripePeriod = 16; // pixels between two stripes
constexpr int millisecondsPerPixel = 20;

} // namespace

ProgressIndicator::ProgressIndicator(QWidget *parent) : QWidget(parent)
{
    m_clock.start();
    // At 20 milliseconds a pixel, the stripes move 2 pixels per tick.
    m_animation.setInterval(40);
    connect(&m_animation, &QTimer::timeout, this, [this] {
        if (m_indeterminate)
            update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressIndicator::setIndeterminate(bool indeterminate)
{
    m_indeterminate = indeterminate;
}

void ProgressIndicator::setValue(double value)
{
    m_value = qBound(0.0, value, 100.0);
}

void ProgressIndicator::startAnimation()
{
    m_animation.start();
}

void ProgressIndicator::stopAnimation()
{
    m_animation.stop();
}

QSize ProgressIndicator::sizeHint() const
{
    return QSize(200, 12);
}

void ProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward, the one-pixel outline falls on whole pixels and stays sharp.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath track;
    track.addRoundedRect(bounds, 3, 3);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawPath(track);

    // Keeps the stripes and the filled part inside the rounded corners.
    painter.setClipPath(track);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Highlight));
    if (m_indeterminate) {
        const int h = height();
        const qint64 now = m_clockOverride ? m_clockOverride() : m_clock.elapsed();
        // After 1000 ms the stripes have moved 50 pixels, and 50 % 16 gives an offset of 2.
        const int offset = int((now / millisecondsPerPixel) % stripePeriod);
        // Stripes lean right by the bar's height, so the first starts that far and one period
        // outside the left edge, leaving no gap there: at height 12 and offset 2, x starts at -26.
        for (int x = -h - stripePeriod + offset; x < width() + h; x += stripePeriod) {
            const QPointF stripe[] = {{qreal(x), qreal(h)},
                                      {qreal(x + h), 0},
                                      {qreal(x + h + stripePeriod / 2), 0},
                                      {qreal(x + stripePeriod / 2), qreal(h)}};
            painter.drawPolygon(stripe, 4);
        }
    } else {
        painter.drawRect(
            QRectF(bounds.left(), bounds.top(), bounds.width() * m_value / 100.0, bounds.height()));
    }
}
