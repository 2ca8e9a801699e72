/*
 * Drives a row's animation from a timer: each tick turns the time since start into a progress from
 * 0 to 1, eases it and hands it to the item.
 */
#include "app/panes/TopLevelPaneListBaseItemAnimation.h"

#include "app/panes/TopLevelPaneListBaseItem.h"

#include <QPointer>

#include <cmath>

TopLevelPaneListBaseItemAnimation::TopLevelPaneListBaseItemAnimation(TopLevelPaneListBaseItem *item)
    : m_item(item)
{
    m_timer.setInterval(1000 / 20);
    connect(&m_timer, &QTimer::timeout, this, &TopLevelPaneListBaseItemAnimation::step);
}

double TopLevelPaneListBaseItemAnimation::easeInOut(double progress)
{
    const double t = std::clamp(progress, 0.0, 1.0);
    // A progress of 0.25 gives about 0.146, 0.5 gives 0.5 and 0.75 about 0.854.
    return 0.5 - 0.5 * std::cos(M_PI * t);
}

double TopLevelPaneListBaseItemAnimation::currentValue() const
{
    return easeInOut(m_progress);
}

void TopLevelPaneListBaseItemAnimation::start()
{
    m_progress = 0;
    m_started = std::chrono::steady_clock::now();
    m_timer.start();
}

void TopLevelPaneListBaseItemAnimation::stop()
{
    m_timer.stop();
}

void TopLevelPaneListBaseItemAnimation::step()
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started)
            .count();
    // Measured by the clock, so late ticks do not lengthen the animation; 50 of 200 ms gives 0.25,
    // and a duration of 0 finishes at once.
    m_progress = m_duration > 0 ? std::min(1.0, double(elapsed) / m_duration) : 1.0;
    if (m_progress >= 1.0)
        m_timer.stop();
    // The item may let go of this animation in the step; it is deleted later, not now.
    m_item->setAnimationProgress(currentValue());
}
