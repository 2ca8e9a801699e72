/*
 * Cuts a range into chunks that the calling thread and its helpers draw from one atomic counter
 * until none is left. The first exception is kept and thrown again on the calling thread after the
 * joins. The helpers work on local variables of parallelFor by reference, so it must not return
 * before all of them are joined.
 */
#include "platform/foundation/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

#include <sched.h>

namespace {

std::mutex starterLock;

ParallelFor::ThreadStarter &installedStarter()
{
    static ParallelFor::ThreadStarter starter;
    return starter;
}

std::thread startThread(std::function<void()> body)
{
    ParallelFor::ThreadStarter starter;
    {
        // Held only for the copy, so the starter itself runs unlocked.
        const std::lock_guard lock(starterLock);
        starter = installedStarter();
    }
    if (starter)
        return starter(std::move(body));
    return std::thread(std::move(body));
}

} // namespace

void parallelFor(std::size_t count, const std::function<void(std::size_t begin, std::size_t end)> &work,
                 ParallelForOptions options)
{
    const std::size_t grain = std::max<std::size_t>(options.grain, 1);
    // Rounds up: 10 items with a grain of 4 give 2 + 1 = 3 chunks, [0, 4), [4, 8) and [8, 10).
    const std::size_t chunks = count / grain + (count % grain != 0);
    if (chunks == 0)
        return;
    const std::size_t threads =
        std::min(options.maxThreads > 0 ? options.maxThreads : ParallelFor::defaultThreadCount(), chunks);

    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto drain = [&] {
        for (std::size_t chunk = next++; chunk < chunks; chunk = next++) {
            try {
                work(chunk * grain, std::min(count, (chunk + 1) * grain));
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                next = chunks; // hand out nothing more
            }
        }
    };
    std::vector<std::thread> helpers;
    // There is at least one chunk and one thread here, so the subtraction cannot wrap. Reserving
    // first keeps push_back from reallocating, and so from throwing, with a started thread in
    // hand.
    helpers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            helpers.push_back(startThread(drain));
        } catch (const std::system_error &) {
            break; // fewer helpers, or none: the chunks they would have taken run here
        }
    }
    drain();
    for (std::thread &helper : helpers) {
        if (helper.joinable())
            helper.join();
    }
    if (failure)
        std::rethrow_exception(failure);
}

namespace ParallelFor {

ThreadStarter setThreadStarter(ThreadStarter starter)
{
    const std::lock_guard lock(starterLock);
    ThreadStarter previous = std::move(installedStarter());
    installedStarter() = std::move(starter);
    return previous;
}

std::size_t usableCoreCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::size_t(std::max(1, CPU_COUNT(&allowed)));
    // hardware_concurrency may answer 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t defaultThreadCount()
{
    return std::clamp<std::size_t>(usableCoreCount(), 1, 8);
}

} // namespace ParallelFor
