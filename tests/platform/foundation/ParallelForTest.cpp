// parallelFor: every item once in chunks that do not depend on the threads, the calling thread
// alone when no thread can start, and a failing item's exception on the caller.
#include "platform/foundation/ParallelFor.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Installs a thread starter for the test's life and counts the threads asked for.
class ScopedStarter {
public:
    // Starts threads while fewer than `allowed` were started, then fails as std::thread does.
    explicit ScopedStarter(int allowed)
    {
        m_previous = ParallelFor::setThreadStarter([this, allowed](std::function<void()> body) {
            ++asked;
            if (started >= allowed)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread(std::move(body));
        });
    }
    ~ScopedStarter() { ParallelFor::setThreadStarter(std::move(m_previous)); }
    ScopedStarter(const ScopedStarter &) = delete;
    ScopedStarter &operator=(const ScopedStarter &) = delete;

    int asked = 0;
    int started = 0;

private:
    ParallelFor::ThreadStarter m_previous;
};

// What a run did: each item's value (written by the chunk that had it), the chunks as (begin, end)
// and the threads that ran them.
struct Outcome {
    std::vector<long> values;
    std::set<std::pair<size_t, size_t>> chunks;
    std::set<std::thread::id> threads;
    int calls = 0;
};

Outcome runOver(size_t count, ParallelForOptions options)
{
    Outcome run;
    run.values.assign(count, -1);
    std::mutex lock;
    parallelFor(
        count,
        [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                run.values[i] = long(i * i % 1009) + (run.values[i] == -1 ? 0 : 100000); // twice would show
            const std::lock_guard guard(lock);
            ++run.calls;
            run.chunks.insert({begin, end});
            run.threads.insert(std::this_thread::get_id());
        },
        options);
    return run;
}

std::vector<long> expectedValues(size_t count)
{
    std::vector<long> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(long(i * i % 1009));
    return values;
}

TEST(ParallelForTest, EveryItemRunsOnceInTheSameChunksWhateverTheThreads)
{
    struct Case {
        size_t count, grain;
        size_t chunks;
    };
    const Case cases[] = {
        {1000, 64, 16},                        // the last chunk shorter: 15 * 64 + 40
        {64, 64, 1},    {7, 1, 7}, {5, 10, 1}, // fewer items than a chunk
        {3, 0, 3},                             // grain 0 counts as 1
    };
    for (const Case &c : cases) {
        std::set<std::pair<size_t, size_t>> firstChunks;
        for (const size_t threads : {size_t(1), size_t(2), size_t(3), size_t(8)}) {
            SCOPED_TRACE(testing::Message()
                         << c.count << " items, grain " << c.grain << ", " << threads << " threads");
            const Outcome run = runOver(c.count, {.grain = c.grain, .maxThreads = threads});
            EXPECT_EQ(run.values, expectedValues(c.count));
            EXPECT_EQ(run.calls, int(c.chunks));
            EXPECT_EQ(run.chunks.size(), c.chunks);
            EXPECT_LE(run.threads.size(), threads);
            if (firstChunks.empty())
                firstChunks = run.chunks;
            EXPECT_EQ(run.chunks, firstChunks) << "the chunks do not depend on the threads";
        }
    }
}

TEST(ParallelForTest, HelpersAreStartedUpToTheLimitAndNeverBeyondTheChunks)
{
    {
        ScopedStarter starter(100);
        const Outcome run = runOver(100, {.grain = 10, .maxThreads = 4});
        EXPECT_EQ(run.values, expectedValues(100));
        EXPECT_EQ(starter.asked, 3) << "the calling thread is the fourth";
    }
    {
        ScopedStarter starter(100);
        runOver(2, {.grain = 1, .maxThreads = 8});
        EXPECT_EQ(starter.asked, 1) << "two chunks need one helper";
    }
    {
        ScopedStarter starter(100);
        runOver(0, {.grain = 1, .maxThreads = 8});
        EXPECT_EQ(starter.asked, 0);
    }
}

TEST(ParallelForTest, WhenNoThreadCanStartTheCallingThreadDoesEverything)
{
    struct Case {
        const char *name;
        int allowed; // threads the starter lets start before it fails
    };
    for (const Case &c : {Case{"no thread at all", 0}, Case{"one, then none", 1}}) {
        SCOPED_TRACE(c.name);
        ScopedStarter starter(c.allowed);
        const Outcome run = runOver(5000, {.grain = 7, .maxThreads = 6});
        EXPECT_EQ(run.values, expectedValues(5000)) << "every result arrives";
        EXPECT_EQ(run.calls, 715);
        EXPECT_EQ(starter.started, c.allowed);
        EXPECT_GE(starter.asked, c.allowed + 1) << "it tried, and went on without";
        EXPECT_LE(run.threads.size(), size_t(c.allowed + 1));
        if (c.allowed == 0) {
            EXPECT_EQ(run.threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

TEST(ParallelForTest, AFailingChunkStopsTheRunAndItsExceptionReachesTheCaller)
{
    for (const size_t threads : {size_t(1), size_t(4)}) {
        SCOPED_TRACE(threads);
        std::atomic<int> ran{0};
        EXPECT_THROW(parallelFor(1000,
                                 [&](size_t begin, size_t) {
                                     ++ran;
                                     if (begin == 30)
                                         throw std::runtime_error("item 30 is broken");
                                 },
                                 {.grain = 10, .maxThreads = threads}),
                     std::runtime_error);
        if (threads == 1) {
            EXPECT_EQ(ran.load(), 4) << "no chunk is handed out after the failure";
        }
    }
}

} // namespace

// Under taskset or a container's limit the machine's core count overstates what may run at once;
// a thread confined to some cores must count only those.
TEST(ParallelForTest, TheThreadCountFollowsTheCoresTheProcessMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int cores = CPU_COUNT(&allowed);
    ASSERT_GE(cores, 1);
    EXPECT_EQ(ParallelFor::usableCoreCount(), std::size_t(cores));

    for (const int confinedTo : {1, 2, 9}) {
        if (confinedTo > cores)
            continue;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < confinedTo; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &some);
                ++taken;
            }
        }
        std::size_t usable = 0;
        std::size_t threads = 0;
        std::thread confined([&] {
            ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
            usable = ParallelFor::usableCoreCount();
            threads = ParallelFor::defaultThreadCount();
        });
        confined.join();
        EXPECT_EQ(usable, std::size_t(confinedTo));
        EXPECT_EQ(threads, std::min<std::size_t>(std::size_t(confinedTo), 8));
    }
}
