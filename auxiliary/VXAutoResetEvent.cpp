/*
 * Keeps one flag under a mutex and wakes a waiter through a condition variable. Setting it twice
 * before a wait still releases only one.
 */
#include "auxiliary/VXAutoResetEvent.h"

#include <chrono>

VXAutoResetEvent::VXAutoResetEvent(bool initiallySet) : m_set(initiallySet) {}

void VXAutoResetEvent::set()
{
    std::lock_guard lock(m_mutex);
    m_set = true;
    m_condition.notify_one();
}

bool VXAutoResetEvent::wait(long timeout)
{
    std::unique_lock lock(m_mutex);
    const auto isSet = [this] { return m_set; };
    bool released = false;
    if (timeout == waitForever) {
        m_condition.wait(lock, isSet);
        released = true;
    } else if (timeout == 0) {
        released = m_set;
    } else if (timeout > 0) {
        released = m_condition.wait_for(lock, std::chrono::milliseconds(timeout), isSet);
    } else {
        released = m_condition.wait_for(lock, std::chrono::microseconds(-timeout), isSet);
    }
    // Cleared under the same lock that saw it set, so two waiters cannot both consume one event.
    if (released)
        m_set = false;
    return released;
}
