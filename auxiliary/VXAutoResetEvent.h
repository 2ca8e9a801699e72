#pragma once
// An auto-reset event: each set() releases one wait(), which consumes it.

#include <condition_variable>
#include <mutex>

class VXAutoResetEvent final {
public:
    // Waits without limit.
    static constexpr long waitForever = 0x7FFFFFFF;

    explicit VXAutoResetEvent(bool initiallySet = false);

    void set();
    // Waits for the event: a positive timeout counts milliseconds, a negative one microseconds,
    // 0 does not wait, waitForever waits without limit. Answers true when the event was set (and
    // consumes it), false on time-out.
    bool wait(long timeout);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_set = false;
};
