/*
 * Runs the countdown and the recording time as one number: m_timeLeft starts at 2.99 and goes on
 * below zero, where its negative is the time elapsed. timerFired() lowers it by the time the
 * installed clock has moved, updates the text field and calls the delegate as zero is crossed;
 * paintEvent() picks the digit or the light by its sign. The timer's presence is the running
 * state, and without it nothing is painted. The spinner is a separate child widget that turns on
 * its own timer.
 */
#include "editing/media/RecordStatusView.h"

#include "platform/images/Images.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

double steadySeconds()
{
    static QElapsedTimer clock;
    // Starts with the first call, so a value has no meaning alone; the view uses differences.
    if (!clock.isValid())
        clock.start();
    return double(clock.nsecsElapsed()) / 1e9;
}

RecordStatusView::Clock &installedClock()
{
    static RecordStatusView::Clock installed = steadySeconds;
    return installed;
}

// Twelve spokes turning, the newest one darkest.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget *parent) : QWidget(parent)
    {
        // Twelve steps of 80 milliseconds make a full turn in 0.96 seconds.
        m_turn.setInterval(80);
        connect(&m_turn, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % 12;
            update();
        });
        m_turn.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        const double radius = std::min(width(), height()) / 2.0;
        for (int spoke = 0; spoke < 12; ++spoke) {
            // Adding 12 keeps the remainder from going negative: at step 2, spoke 11 gets age 3
            // and about 77 percent opacity, while spoke 2 has age 0 and is solid.
            const int age = (m_step - spoke + 12) % 12;
            QColor colour(40, 40, 40);
            colour.setAlphaF(1.0 - age / 13.0);
            painter.setPen(QPen(colour, radius / 5, Qt::SolidLine, Qt::RoundCap));
            painter.save();
            painter.rotate(spoke * 30.0);
            painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
            painter.restore();
        }
    }

private:
    QTimer m_turn;
    int m_step = 0;
};

// The rectangle of that size fitted into the bounds, aspect kept and centred.
QRectF fittedFrame(const QRectF &bounds, QSizeF size)
{
    // An empty size has no aspect to keep, so the bounds are used as they are.
    if (size.isEmpty())
        return bounds;
    size.scale(bounds.size(), Qt::KeepAspectRatio);
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2,
                  size.width(), size.height());
}

} // namespace

RecordStatusView::RecordStatusView(QWidget *parent) : QWidget(parent) {}

RecordStatusView::~RecordStatusView() = default;

void RecordStatusView::setClock(Clock installed)
{
    installedClock() = installed ? std::move(installed) : Clock(steadySeconds);
}

void RecordStatusView::startTimerAndCallDelegateWhenReady()
{
    // Clears away a spinner and any earlier timer first, so that a second start begins the
    // countdown anew and never leaves two timers running.
    hideIntermediateProgressIndicator();
    stopTimer();
    m_timer = new QTimer(this);
    m_timer->setInterval(30);
    connect(m_timer, &QTimer::timeout, this, &RecordStatusView::timerFired);
    m_timer->start();
    m_timeLeft = 2.99f;
    m_lastFireDate = installedClock()();
    if (m_textFieldToShowRecordingTime)
        m_textFieldToShowRecordingTime->clear();
}

void RecordStatusView::timerFired()
{
    if (!m_timer)
        return;
    if (m_textFieldToShowRecordingTime) {
        // The text shows the time as of the tick before: −75.4 left gives 75 whole seconds and so
        // 01:15.
        if (m_timeLeft <= 0) {
            const int seconds = int(-m_timeLeft);
            m_textFieldToShowRecordingTime->setText(QStringLiteral("%1:%2")
                                                        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                                                        .arg(seconds % 60, 2, 10, QLatin1Char('0')));
        } else {
            m_textFieldToShowRecordingTime->clear();
        }
    }
    const float previous = m_timeLeft;
    const double now = installedClock()();
    // Subtracts the measured time, not the 30 milliseconds asked for, so late ticks do not stretch
    // the countdown.
    m_timeLeft -= float(now - m_lastFireDate);
    m_lastFireDate = now;
    update();
    // Fires on the tick that crosses zero, say from 0.02 to −0.01; once the previous value is
    // negative it stays quiet. The call comes last, since the delegate may stop this timer.
    if (m_delegate && previous >= 0 && m_timeLeft <= 0)
        m_delegate();
}

void RecordStatusView::stopTimer()
{
    delete m_timer;
    m_timer = nullptr;
    update();
    if (m_textFieldToShowRecordingTime)
        m_textFieldToShowRecordingTime->clear();
}

void RecordStatusView::stopAndDisplayIntermediateProgressIndicator()
{
    hideIntermediateProgressIndicator();
    stopTimer();
    auto *spinner = new Spinner(this);
    spinner->setGeometry(width() / 2 - 16, height() / 2 - 16, 32, 32);
    spinner->show();
    m_intermediateProgressIndicator = spinner;
}

void RecordStatusView::hideIntermediateProgressIndicator()
{
    delete m_intermediateProgressIndicator.data();
    if (m_textFieldToShowRecordingTime)
        m_textFieldToShowRecordingTime->clear();
}

void RecordStatusView::paintEvent(QPaintEvent *)
{
    if (!m_timer)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (m_timeLeft > 0) {
        const int n = int(std::ceil(m_timeLeft));
        QFont font(QStringLiteral("Helvetica"));
        font.setBold(true);
        font.setPixelSize(std::max(1, height() - 10));
        QPainterPath path;
        path.addText(0, 0, font, QString::number(n));
        const QRectF outline = path.boundingRect();
        const QPointF centred(bounds.center().x() - outline.width() / 2,
                              bounds.center().y() - outline.height() / 2);
        // The fraction of the current second still left drives both slide and fade: at 2.25 the
        // digit is 3 and f is 0.25, so it stands 5 pixels left of centre with a quarter of its
        // opacity.
        const double f = 1.0 - (double(n) - double(m_timeLeft));
        painter.translate(centred.x() - outline.x() - 10 + 20 * f, centred.y() - outline.y());
        QLinearGradient gradient(0, outline.bottom(), 0, outline.top());
        gradient.setColorAt(0, QColor::fromRgbF(0.6f, 0, 0, float(f)));
        gradient.setColorAt(1, QColor::fromRgbF(1.0f, 0.5f, 0.5f, float(f)));
        painter.fillPath(path, gradient);
        return;
    }
    const double elapsed = -double(m_timeLeft);
    // The light changes about every 0.32 seconds: −0.2 left gives 0 and on, −0.5 gives −1 and off,
    // −0.8 gives −2 and on. Testing for 0 works for negative k, where an odd remainder is −1.
    const int k = int(std::ceil(3.1 * double(m_timeLeft)));
    const QImage light = Images::imageNamed(k % 2 == 0 ? QStringLiteral("RecordingLightOn.png")
                                                       : QStringLiteral("RecordingLightOff.png"),
                                            QSize(std::max(1, height()), std::max(1, height())));
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.setOpacity(std::min(elapsed, 1.0));
    painter.drawImage(fittedFrame(bounds, light.size()), light);
}
