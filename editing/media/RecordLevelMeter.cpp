/*
 * Turns a recorder's channel levels into a row of glossy segments. A timer, present only while a
 * recorder is connected, calls timerFired(), which averages the channels, shifts the mean by the
 * maximum level and stores it through setCurrentLevel(); that asks for a repaint. paintEvent()
 * then works out the segment colours from the stored level alone, so a level set by hand is drawn
 * the same way as a polled one.
 */
#include "editing/media/RecordLevelMeter.h"

#include "platform/media/MediaCapture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

// The colour moved by the fraction toward the other, alpha included.
QColor blended(const QColor &colour, double fraction, const QColor &other)
{
    const auto mix = [fraction](float a, float b) { return float(a * (1.0 - fraction) + b * fraction); };
    return QColor::fromRgbF(mix(colour.redF(), other.redF()), mix(colour.greenF(), other.greenF()),
                            mix(colour.blueF(), other.blueF()), mix(colour.alphaF(), other.alphaF()));
}

QPainterPath rounded(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, 8, 8);
    return path;
}

QColor withAlpha(Qt::GlobalColor colour, double alpha)
{
    QColor result(colour);
    result.setAlphaF(float(alpha));
    return result;
}

void drawSegment(QPainter &painter, const QRectF &rect, const QColor &base)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const QPainterPath a = rounded(QRectF(x + 1, y + 1, w - 2, h - 2));
    const QPainterPath b = rounded(QRectF(x, y, w - 2, h - 2));
    const QPainterPath c = rounded(QRectF(x + 1.5, y + 2, w - 2, h - 2));
    painter.fillPath(c, withAlpha(Qt::white, 0.9));
    painter.fillPath(b, withAlpha(Qt::black, 0.4));
    // Light at the top, as the Mac's unflipped vertical gradient runs from the bottom.
    QLinearGradient body(0, y + h, 0, y);
    body.setColorAt(0, blended(base, 0.3, Qt::black));
    body.setColorAt(1, blended(base, 0.6, Qt::white));
    painter.fillPath(a, body);
    painter.save();
    // Clips shade and gloss to the body: the gloss ellipse is three times as wide as the segment
    // and would otherwise spill onto the neighbours.
    painter.setClipPath(a);
    QLinearGradient shade(x, 0, x + w, 0);
    shade.setColorAt(0, withAlpha(Qt::black, 0));
    shade.setColorAt(1, withAlpha(Qt::black, 0.15));
    painter.fillPath(a, shade);
    QPainterPath gloss;
    gloss.addEllipse(QRectF(x - w, y - h, 3 * w, 1.5 * h));
    painter.fillPath(gloss, withAlpha(Qt::white, 0.2));
    painter.restore();
}

} // namespace

RecordLevelMeter::RecordLevelMeter(QWidget *parent) : QWidget(parent) {}

RecordLevelMeter::~RecordLevelMeter() = default;

void RecordLevelMeter::setConnectionToMonitor(CaptureRecorder *connection)
{
    m_connection = connection;
    if (!m_timer && connection) {
        m_timer = new QTimer(this);
        m_timer->setInterval(30);
        connect(m_timer, &QTimer::timeout, this, &RecordLevelMeter::timerFired);
        m_timer->start();
    } else if (m_timer && !connection) {
        delete m_timer;
        m_timer = nullptr;
    }
}

void RecordLevelMeter::setCurrentLevel(float level)
{
    m_currentLevel = level;
    update();
}

void RecordLevelMeter::setMaxLevel(int level)
{
    m_maxLevel = level;
    update();
}

void RecordLevelMeter::timerFired()
{
    if (!m_connection)
        return;
    const QList<float> levels = m_connection->averagePowerLevels();
    // With a maximum of 50, channels at −20 and −30 dB give 30 and 20, so the level is 25. An
    // empty list gives 0 instead of a division by zero.
    float sum = 0;
    for (float level : levels)
        sum += float(m_maxLevel) + level;
    setCurrentLevel(levels.isEmpty() ? 0.0f : sum / float(levels.size()));
}

double RecordLevelMeter::highlight(int segment) const
{
    return double(m_currentLevel) / double(m_maxLevel) * double(m_segments) - double(segment);
}

QColor RecordLevelMeter::segmentBaseColor(int segment) const
{
    const double place = double(segment) / double(m_segments);
    const QColor colour = place < 0.33   ? QColor(Qt::red)
                          : place < 0.66 ? QColor(Qt::yellow)
                                         : QColor(Qt::green);
    const double h = highlight(segment);
    // Clamps the highlight into a dimming from 0 to 1: 0.2 gives 0.8, so the colour goes 68
    // percent of the way to black. A dark segment stops at 85 percent and keeps a trace of its
    // colour.
    const double dim = h > 1 ? 0 : h < 0 ? 1 : 1 - h;
    return blended(colour, 0.85 * dim, Qt::black);
}

void RecordLevelMeter::paintEvent(QPaintEvent *)
{
    if (m_segments <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Whole pixels per segment, so a remainder of the width stays free at the right; each segment
    // gives up 5 pixels on either side for the gap.
    const int w = width() / m_segments;
    for (int i = 0; i < m_segments; ++i)
        drawSegment(painter, QRectF(i * w + 5, 0, w - 10, height()), segmentBaseColor(i));
}
