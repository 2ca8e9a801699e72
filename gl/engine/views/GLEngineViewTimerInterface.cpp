/*
 * Wraps a QTimer that exists only while ticking, so its presence is the running state and a new
 * rate means building a new one.
 */
#include "gl/engine/views/GLEngineViewTimerInterface.h"

#include <QTimer>

#include <cmath>

GLEngineViewTimerInterface::GLEngineViewTimerInterface(std::function<void()> callback, QObject *parent)
    : QObject(parent), m_callback(std::move(callback))
{
}

GLEngineViewTimerInterface::~GLEngineViewTimerInterface() = default;

int GLEngineViewTimerInterface::interval() const
{
    // Rounded to whole milliseconds: 50 gives 20, 8 gives 125 and 60 gives 17.
    return int(std::lround(1000.0f / float(m_fps)));
}

bool GLEngineViewTimerInterface::isRunning() const
{
    return m_timer != nullptr;
}

void GLEngineViewTimerInterface::startTimer()
{
    if (m_timer)
        return;
    m_timer = std::make_unique<QTimer>();
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(interval());
    connect(m_timer.get(), &QTimer::timeout, this, &GLEngineViewTimerInterface::timerFired);
    m_timer->start();
}

void GLEngineViewTimerInterface::stopTimer()
{
    m_timer.reset();
}

void GLEngineViewTimerInterface::setNewFrameRate(int fps)
{
    // Read before stopTimer, which clears the state; the rate is set before startTimer, which
    // reads it for the interval.
    const bool running = isRunning();
    stopTimer();
    // At least 1, so interval never divides by zero.
    m_fps = fps > 0 ? fps : 1;
    if (running)
        startTimer();
}

void GLEngineViewTimerInterface::timerFired()
{
    if (m_timer && m_callback)
        m_callback();
}
