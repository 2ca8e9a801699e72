// The helper threads of a web site run: every job runs once, the earliest failure (in queue
// order) is the one answered, nothing runs after a failure, dropped jobs never run, and without
// threads the jobs run on the caller's.

#include "publishing/website/WebSiteWorkQueue.h"

#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

TEST(WebSiteWorkQueue, EveryJobRunsOnceAndTheEarliestFailureIsAnswered)
{
    const struct {
        const char *name;
        std::size_t threads;
        std::size_t capacity;
    } shapes[] = {{"many threads, a short queue", 4, 2}, {"one thread", 1, 64}, {"a queue of one", 3, 1}};
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.name);
        constexpr int jobs = 500;
        std::vector<std::atomic<int>> runs(jobs);
        {
            WebSiteWorkQueue queue(shape.threads, shape.capacity);
            for (int i = 0; i < jobs; ++i)
                ASSERT_TRUE(queue.push([&runs, i]() -> Result<void> {
                    runs[size_t(i)].fetch_add(1);
                    return success();
                }));
            EXPECT_TRUE(queue.finish());
            for (int i = 0; i < jobs; ++i)
                ASSERT_EQ(runs[size_t(i)].load(), 1) << "job " << i;
        }

        // With more than one thread job 3 fails after job 7 has: the run still hears of job 3.
        // Jobs queued once the failure is known do not run.
        WebSiteWorkQueue queue(shape.threads, shape.capacity);
        const bool late = shape.threads > 1;
        std::promise<void> sevenFailed;
        const std::shared_future<void> seven = sevenFailed.get_future().share();
        std::atomic<int> ranAfter{0};
        for (int i = 0; i < 10; ++i) {
            const Result<void> pushed = queue.push([i, late, seven, &sevenFailed]() -> Result<void> {
                if (i == 3) {
                    if (late)
                        seven.wait();
                    return Error{u"page 3 not written"_s};
                }
                if (i == 7) {
                    sevenFailed.set_value();
                    return Error{u"page 7 not written"_s};
                }
                return success();
            });
            ASSERT_TRUE(pushed || i > 3) << i;
        }
        const Result<void> finished = queue.finish();
        ASSERT_FALSE(finished);
        EXPECT_EQ(finished.error().toStdString(), "page 3 not written");
        const Result<void> later = queue.push([&ranAfter]() -> Result<void> {
            ranAfter.fetch_add(1);
            return success();
        });
        ASSERT_FALSE(later);
        EXPECT_EQ(later.error().toStdString(), "page 3 not written");
        EXPECT_FALSE(queue.finish());
        EXPECT_EQ(ranAfter.load(), 0);
    }
}

TEST(WebSiteWorkQueue, DroppedJobsNeverRunAndTheQueueGoesOn)
{
    WebSiteWorkQueue queue(1, 8);
    std::promise<void> started, release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> runs{0};
    ASSERT_TRUE(queue.push([&started, released]() -> Result<void> {
        started.set_value();
        released.wait();
        return success();
    }));
    // The helper starts once the queue holds a handful of jobs; then it is busy and the rest wait.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(queue.push([&runs]() -> Result<void> {
            runs.fetch_add(1);
            return success();
        }));
    started.get_future().wait();
    queue.discardPending();
    release.set_value();
    EXPECT_TRUE(queue.finish());
    EXPECT_EQ(runs.load(), 0);

    ASSERT_TRUE(queue.push([&runs]() -> Result<void> {
        runs.fetch_add(1);
        return success();
    }));
    EXPECT_TRUE(queue.finish());
    EXPECT_EQ(runs.load(), 1);
}

TEST(WebSiteWorkQueue, ThreadsFollowTheProcessorsAllowed)
{
    const std::size_t threads = WebSiteWorkQueue::defaultThreadCount();
    EXPECT_GE(threads, 1u);
    EXPECT_LE(threads, 8u);
    EXPECT_LE(threads, std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace
