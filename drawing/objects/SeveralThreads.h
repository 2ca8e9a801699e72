#pragma once
// Independent work over many items, split over several threads when there is enough of it: a
// chart's drawables archive and read their properties independently of each other.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// Runs work(begin, end) over consecutive runs of [0, count), each item once, on 2 to 8 threads
// (the calling thread among them, at least itemsPerThread items a thread), and returns true;
// returns false without running anything when count is too small for two threads. The threads
// take small runs as they go, so that one the machine holds back delays the others little: which
// thread works on an item depends on timing, so an item's work must depend on nothing else.
template <typename Work>
bool onSeveralThreads(size_t count, const Work &work, size_t itemsPerThread = 512)
{
    const size_t threads =
        std::min<size_t>({count / itemsPerThread, std::max(1u, std::thread::hardware_concurrency()), 8});
    if (threads < 2)
        return false;
    constexpr size_t run = 64;
    std::atomic<size_t> next{0};
    const auto takeRuns = [&work, &next, count] {
        for (size_t begin = next.fetch_add(run); begin < count; begin = next.fetch_add(run))
            work(begin, std::min(begin + run, count));
    };
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(takeRuns);
    takeRuns();
    for (std::thread &worker : workers)
        worker.join();
    return true;
}
