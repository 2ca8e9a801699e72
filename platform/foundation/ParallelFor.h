#pragma once
// The one way our code spreads independent work over threads. parallelFor cuts [0, count) into
// chunks of a fixed size and runs them on the calling thread and a few helper threads, each chunk
// exactly once; it returns when every chunk has run. The chunks do not depend on the number of
// threads, so work that writes only its own chunk's results gives the same answer on one thread as
// on eight. When no helper thread can start, the calling thread runs every chunk: a starved machine
// gets slower, never a terminated program.
//
// Helpers are started per call and joined before it returns; they run nothing but `work`. Code
// calling parallelFor starts threads and says so in its header.

#include <cstddef>
#include <functional>
#include <thread>

struct ParallelForOptions {
    // Items per chunk (at least 1); a chunk is one call of work on one thread.
    std::size_t grain = 1;
    // The most threads taking part, the calling one included; 0 for the machine's cores, at most 8.
    std::size_t maxThreads = 0;
};

// Runs work(begin, end) for the chunks [0, g), [g, 2g), … of [0, count), the last one shorter.
// Which thread runs a chunk depends on timing. An exception thrown by work stops the handing out
// of further chunks and is thrown again here once every thread has finished.
void parallelFor(std::size_t count, const std::function<void(std::size_t begin, std::size_t end)> &work,
                 ParallelForOptions options = {});

namespace ParallelFor {

// Starts a thread that runs body, throwing std::system_error when none can start (as the
// std::thread constructor does). Tests install one that fails.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// Replaces the starter of helper threads for every later call (nullptr: std::thread again) and
// answers the one it replaces. Not while a parallelFor runs.
ThreadStarter setThreadStarter(ThreadStarter starter);

// The cores this process may run on (its affinity mask, which a machine's core count overstates
// under taskset or a container's limit), at least 1.
std::size_t usableCoreCount();

// The threads a call with maxThreads 0 may use: the usable cores, 1 to 8.
std::size_t defaultThreadCount();

} // namespace ParallelFor
