/*
 * Moves a float towards a target on a repeating timer. A new target starts the timer when the
 * value differs, each tick closes part of the gap in proportion to the time passed and calls the
 * action, and arrival stops the timer.
 */
#include "app/ui/FloatTargetAnimator.h"

#include <chrono>
#include <cmath>

namespace {

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

FloatTargetAnimator::FloatTargetAnimator(float initialValue, QObject *parent)
    : QObject(parent), m_currentValue(initialValue), m_targetValue(initialValue), m_clock(steadySeconds)
{
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &FloatTargetAnimator::timerFired);
}

FloatTargetAnimator::~FloatTargetAnimator()
{
    stop();
}

void FloatTargetAnimator::setTargetValue(float value)
{
    m_targetValue = value;
    startIfNecessary();
}

void FloatTargetAnimator::setTargetAndAction(QObject *target, Action action)
{
    m_target = target;
    m_hasTarget = target != nullptr;
    m_action = std::move(action);
}

void FloatTargetAnimator::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(steadySeconds);
}

void FloatTargetAnimator::startIfNecessary()
{
    if (!m_timer.isActive() && m_currentValue != m_targetValue)
        m_timer.start();
}

void FloatTargetAnimator::stop()
{
    m_lastFireDate.reset();
    m_timer.stop();
}

void FloatTargetAnimator::timerFired()
{
    const double now = m_clock();
    // The first tick after a start has no earlier time, so dt is 0 and the step covers no
    // distance. With speed 5 and dt 0.05, a value of 0 with target 10 goes to 2.5, then to 4.375.
    const double dt = m_lastFireDate ? now - *m_lastFireDate : 0.0;
    const float before = m_currentValue;
    const float next = float(before + (m_targetValue - before) * dt * m_speedMultiplicator);
    // The gap changes sign when dt × speed exceeds 1; the overshoot is then replaced by the target
    // itself.
    const bool passed = (m_targetValue - before) * (m_targetValue - next) < 0;
    m_currentValue = next;
    if (std::fabs(m_targetValue - next) < 0.01f || passed) {
        stop();
        m_currentValue = m_targetValue;
    }
    // A target that went away hears nothing; one never set neither.
    if (m_hasTarget && m_target && m_action)
        m_action(*this);
    // After a stop, here or in the action, no time is kept, so a later start does not count the
    // pause as dt.
    if (m_timer.isActive())
        m_lastFireDate = now;
}
