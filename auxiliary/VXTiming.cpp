/*
 * Measures elapsed milliseconds against a start reading shared by the whole process. The mutex
 * covers the start, the last answer and the clock, so calls from several threads agree on one
 * start.
 */
#include "auxiliary/VXTiming.h"

#include <chrono>
#include <mutex>

namespace {

struct TimingState {
    std::mutex mutex;
    bool started = false;
    quint64 start = 0;
    quint64 last = 0;
    VXTiming::MicrosecondClock clock;
};

TimingState &state()
{
    static TimingState timing;
    return timing;
}

quint64 steadyMicroseconds()
{
    using namespace std::chrono;
    return quint64(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

quint64 VXTiming::getMilliseconds()
{
    TimingState &timing = state();
    std::lock_guard lock(timing.mutex);
    const quint64 reading = timing.clock ? timing.clock() : steadyMicroseconds();
    if (!timing.started) {
        timing.started = true;
        timing.start = reading;
        timing.last = 0;
        return 0;
    }
    // With a start of 5000, a reading of 12900 gives 7900 / 1000 = 7. A later reading of 4000
    // skips the subtraction, which would wrap round in unsigned numbers, and answers 7 again.
    if (reading >= timing.start)
        timing.last = (reading - timing.start) / 1000;
    return timing.last;
}

void VXTiming::setClockForTesting(MicrosecondClock clock)
{
    TimingState &timing = state();
    std::lock_guard lock(timing.mutex);
    timing.clock = std::move(clock);
    timing.started = false;
}
