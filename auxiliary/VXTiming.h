#pragma once
// A process-wide millisecond clock: milliseconds since the first call, never going back.

#include <QtGlobal>

#include <functional>

class VXTiming final {
public:
    using MicrosecondClock = std::function<quint64()>;

    // 0 at the first call of the process; later calls answer the whole milliseconds since then.
    // A reading below the start (the clock went back) answers the last answer again.
    static quint64 getMilliseconds();

    // Tests: reads this clock instead of the steady clock (an empty one restores it) and forgets
    // the start, so the next call counts as the first.
    static void setClockForTesting(MicrosecondClock clock);

    VXTiming() = delete;
};
