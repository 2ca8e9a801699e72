#pragma once
// Independent work over many items, split over several threads when there is enough of it: a
// chart's drawables archive and read their properties independently of each other.

#include "platform/foundation/ParallelFor.h"

#include <algorithm>
#include <cstddef>

// Runs work(begin, end) over consecutive runs of [0, count), each item once, through parallelFor
// on up to 8 threads (the calling thread among them, at least itemsPerThread items a thread), and
// returns true; returns false without running anything when count is too small for two threads.
// The threads take small runs as they go, so that one the machine holds back delays the others
// little: which thread works on an item depends on timing, so an item's work must depend on
// nothing else. Without helper threads the calling thread runs every item.
template <typename Work> bool onSeveralThreads(size_t count, const Work &work, size_t itemsPerThread = 512)
{
    const size_t threads = std::min(count / itemsPerThread, ParallelFor::defaultThreadCount());
    if (threads < 2)
        return false;
    parallelFor(count, [&work](size_t begin, size_t end) { work(begin, end); },
                {.grain = 64, .maxThreads = threads});
    return true;
}
