#pragma once
// Independent work over many items, split over several threads when there is enough of it: a
// chart's drawables archive and read their properties independently of each other.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

// Runs work(begin, end) over consecutive slices of [0, count) on 2 to 8 threads, at least
// itemsPerThread items each, and returns true; returns false without running anything when
// count is too small for two threads. Which items a slice holds does not depend on timing.
template <typename Work>
bool onSeveralThreads(size_t count, const Work &work, size_t itemsPerThread = 512)
{
    const size_t threads =
        std::min<size_t>({count / itemsPerThread, std::max(1u, std::thread::hardware_concurrency()), 8});
    if (threads < 2)
        return false;
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (size_t t = 0; t < threads; ++t)
        workers.emplace_back([&work, count, t, threads] { work(count * t / threads, count * (t + 1) / threads); });
    for (std::thread &worker : workers)
        worker.join();
    return true;
}
