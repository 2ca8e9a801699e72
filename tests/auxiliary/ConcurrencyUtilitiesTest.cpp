/*
 * Checks a thread object that runs once, a queue that hands objects to a worker thread, an event
 * that releases one wait per set, and a millisecond counter. For the queue tests a RecordingTarget
 * notes on the worker's side what is called, and the test compares that log once the stop has
 * returned, since stopping waits for the worker. Two events can hold the worker inside its first
 * object, which lets a test fill the queue at a known moment. Many waits have no time limit, so a
 * lost signal shows up as a hanging test and not as a failed check.
 */
#include "auxiliary/VXAutoResetEvent.h"
#include "auxiliary/VXMessageQueue.h"
#include "auxiliary/VXThread.h"
#include "auxiliary/VXTiming.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// What a queue's target saw, in order: "setUp", "process:<object>", "tearDown".
class RecordingTarget {
public:
    // The returned steps capture this object, so it must outlive the worker. The tests declare the
    // recorder before the queue, which is thereby destroyed and stopped first. The steps are
    // listed as set-up, tear-down, processing, which is not the order in which they run.
    VXMessageQueue::Target target()
    {
        return {[this] { record(QStringLiteral("setUp")); }, [this] { record(QStringLiteral("tearDown")); },
                [this](const QVariant &object) {
                    // Reads and clears the flag in one step, so one object is held and later ones
                    // pass. The entry is recorded after the release, so a held object is not in
                    // the log yet.
                    if (m_blockFirst.exchange(false)) {
                        m_firstStarted.set();
                        m_releaseFirst.wait(VXAutoResetEvent::waitForever);
                    }
                    record(QStringLiteral("process:") + object.toString());
                }};
    }
    QStringList log() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    // The first object's processing waits until releaseFirst().
    void blockFirstObject() { m_blockFirst = true; }
    // Returns once the worker has taken the first object off the list and is busy with it. From
    // then on the queue's count covers just the objects added later.
    void waitUntilFirstStarted() { m_firstStarted.wait(VXAutoResetEvent::waitForever); }
    // The event stays set until a wait uses it, so a release that comes before the worker starts
    // waiting is not lost.
    void releaseFirst() { m_releaseFirst.set(); }

private:
    void record(const QString &entry)
    {
        std::lock_guard lock(m_mutex);
        m_log.append(entry);
    }

    mutable std::mutex m_mutex;
    QStringList m_log;
    std::atomic<bool> m_blockFirst{false};
    VXAutoResetEvent m_firstStarted, m_releaseFirst;
};

TEST(VXThread, RunsItsMessageOnceAndEndsNotRunning)
{
    std::atomic<int> runs{0};
    // Not atomic: join() makes the thread's write visible before the value is read here.
    std::thread::id ranOn;
    std::shared_ptr<VXThread> thread = VXThread::startNewThread([&] {
        ranOn = std::this_thread::get_id();
        ++runs;
    });
    thread->join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(thread->isRunning());
    EXPECT_FALSE(thread->start()); // a thread object runs once
    thread->join();
    EXPECT_EQ(runs.load(), 1);
}

TEST(VXThread, KeepsItselfAliveUntilTheRunEndsWhenTheCallerLetsGo)
{
    VXAutoResetEvent release, finished;
    // Observes the thread object without keeping it alive, so the check below shows whether
    // something else does.
    std::weak_ptr<VXThread> weak;
    {
        std::shared_ptr<VXThread> thread = VXThread::startNewThread([&] {
            release.wait(VXAutoResetEvent::waitForever);
            finished.set();
        });
        weak = thread;
        EXPECT_TRUE(thread->isRunning());
    }
    // The caller's pointer is gone, but the run is still held at the release event, so the object
    // has to be kept by the run itself.
    EXPECT_FALSE(weak.expired());
    release.set();
    EXPECT_TRUE(finished.wait(VXAutoResetEvent::waitForever));
}

TEST(VXThread, WithoutMessageRunsNothingAndEnds)
{
    std::shared_ptr<VXThread> thread = VXThread::create();
    EXPECT_FALSE(thread->isRunning());
    // Starting succeeds even with nothing to run, and the join below returns because the thread
    // ends at once.
    EXPECT_TRUE(thread->start());
    thread->join();
    EXPECT_FALSE(thread->isRunning());
}

TEST(VXMessageQueue, PendingObjectsAreProcessedInOrderBeforeTearDown)
{
    RecordingTarget recorder;
    recorder.blockFirstObject();
    VXMessageQueue queue;
    ASSERT_TRUE(queue.startProcessingWithTarget(recorder.target()));
    queue.addObject(QStringLiteral("a"));
    recorder.waitUntilFirstStarted();
    queue.addObject(QStringLiteral("b"));
    queue.addObject(QStringLiteral("c"));
    // "a" is already with the worker and no longer on the list, so 2 are pending and not 3.
    EXPECT_EQ(queue.numberOfObjectsInQueue(), 2);
    // The release must come before the stop: the stop waits for the worker, which would otherwise
    // never get past "a".
    recorder.releaseFirst();
    queue.stopProcessing();
    EXPECT_EQ(recorder.log(),
              (QStringList{QStringLiteral("setUp"), QStringLiteral("process:a"), QStringLiteral("process:b"),
                           QStringLiteral("process:c"), QStringLiteral("tearDown")}));
    EXPECT_FALSE(queue.isProcessing());
}

TEST(VXMessageQueue, SkippingPendingCompletesOnlyTheObjectInProcess)
{
    RecordingTarget recorder;
    recorder.blockFirstObject();
    VXMessageQueue queue;
    ASSERT_TRUE(queue.startProcessingWithTarget(recorder.target()));
    queue.addObject(QStringLiteral("a"));
    recorder.waitUntilFirstStarted();
    queue.addObject(QStringLiteral("b"));
    queue.addObject(QStringLiteral("c"));
    // The stop runs on a second thread because it waits for the worker, which is held until
    // releaseFirst(). Called directly, it would never return.
    std::thread stopper([&] { queue.stopProcessingSkipPending(true); });
    // The stop empties the list under the lock before it waits for the worker.
    while (queue.numberOfObjectsInQueue() != 0)
        std::this_thread::yield();
    // Released only after the list is seen empty. Any earlier, the worker could finish "a" and
    // take "b" before the stop has dropped it.
    recorder.releaseFirst();
    stopper.join();
    EXPECT_EQ(recorder.log(), (QStringList{QStringLiteral("setUp"), QStringLiteral("process:a"),
                                           QStringLiteral("tearDown")}));
}

TEST(VXMessageQueue, StoppingAnIdleQueueWakesTheWorkerWhichTearsDown)
{
    RecordingTarget recorder;
    VXMessageQueue queue;
    ASSERT_TRUE(queue.startProcessingWithTarget(recorder.target()));
    // No object was added, so the worker is waiting or has hardly begun. Either way the log must
    // show the set-up followed by the tear-down.
    queue.stopProcessing();
    EXPECT_EQ(recorder.log(), (QStringList{QStringLiteral("setUp"), QStringLiteral("tearDown")}));
}

TEST(VXMessageQueue, StopWhenNotRunningIsANoOpAndARestartDropsObjectsAddedMeanwhile)
{
    RecordingTarget recorder;
    VXMessageQueue queue;
    queue.stopProcessing(); // never started
    queue.stopProcessingSkipPending(true);
    ASSERT_TRUE(queue.startProcessingWithTarget(recorder.target()));
    EXPECT_FALSE(queue.startProcessing()); // not twice without a stop
    queue.stopProcessing();
    queue.stopProcessing(); // already stopped
    queue.addObject(QStringLiteral("dropped"));
    // A stopped queue still accepts objects. This one sits on the list until the next start clears
    // it.
    EXPECT_EQ(queue.numberOfObjectsInQueue(), 1);
    // A recorder of its own, so the log of the first run cannot mix with that of the second.
    RecordingTarget second;
    ASSERT_TRUE(queue.startProcessingWithTarget(second.target()));
    EXPECT_EQ(queue.numberOfObjectsInQueue(), 0);
    queue.addObject(QStringLiteral("kept"));
    queue.stopProcessing();
    EXPECT_EQ(second.log(), (QStringList{QStringLiteral("setUp"), QStringLiteral("process:kept"),
                                         QStringLiteral("tearDown")}));
}

TEST(VXMessageQueue, DestroyingARunningQueueStopsItAfterItsPendingObjects)
{
    RecordingTarget recorder;
    {
        VXMessageQueue queue;
        ASSERT_TRUE(queue.startProcessingWithTarget(recorder.target()));
        queue.addObject(1);
        queue.addObject(2);
    }
    // No stop was called. The destructor at the end of the block waited for both objects and the
    // tear-down, so the log is complete here.
    EXPECT_EQ(recorder.log(), (QStringList{QStringLiteral("setUp"), QStringLiteral("process:1"),
                                           QStringLiteral("process:2"), QStringLiteral("tearDown")}));
}

TEST(VXMessageQueue, MissingStepsDoNothing)
{
    VXMessageQueue queue;
    std::atomic<int> processed{0};
    ASSERT_TRUE(queue.startProcessingWithTarget({{}, {}, [&](const QVariant &) { ++processed; }}));
    // An empty text is still an object and is processed like another, so the counter goes to 1.
    queue.addObject(QString());
    queue.stopProcessing();
    EXPECT_EQ(processed.load(), 1);
    // With no steps at all the worker still takes the object and ends normally, and the counter
    // from the first run stays at 1.
    ASSERT_TRUE(queue.startProcessingWithTarget({}));
    queue.addObject(QString());
    queue.stopProcessing();
    EXPECT_EQ(processed.load(), 1);
}

TEST(VXAutoResetEvent, EachSetReleasesOneWait)
{
    VXAutoResetEvent event;
    // A limit of 0 asks for the state without waiting. A wait that succeeds also resets the event,
    // so the same question gives true and then false.
    EXPECT_FALSE(event.wait(0));
    event.set();
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.wait(0));
    event.set();
    event.set(); // not counted twice
    EXPECT_TRUE(event.wait(-1));
    EXPECT_FALSE(event.wait(0));

    VXAutoResetEvent initiallySet(true);
    EXPECT_TRUE(initiallySet.wait(0));
    EXPECT_FALSE(initiallySet.wait(0));
}

TEST(VXAutoResetEvent, ReleasesAWaiterOnAnotherThread)
{
    VXAutoResetEvent event;
    std::atomic<bool> released{false};
    std::thread waiter([&] { released = event.wait(VXAutoResetEvent::waitForever); });
    // This may happen before the other thread starts to wait. The event stays set until then, so
    // both orders release it.
    event.set();
    waiter.join();
    EXPECT_TRUE(released.load());
}

TEST(VXTiming, CountsFromTheFirstCallAndNeverGoesBack)
{
    // The clock counts in microseconds. The first reading takes 5,000,000 as its start and gives
    // 0.
    quint64 now = 5'000'000;
    VXTiming::setClockForTesting([&] { return now; });
    EXPECT_EQ(VXTiming::getMilliseconds(), 0u);
    now += 1'999;
    // 1,999 microseconds are cut down to 1 whole millisecond, and the 251,999 reached next give
    // 251.
    EXPECT_EQ(VXTiming::getMilliseconds(), 1u);
    now += 250'000;
    EXPECT_EQ(VXTiming::getMilliseconds(), 251u);
    now = 4'000'000; // the clock went back behind the start
    // A plain subtraction would wrap round to a huge unsigned number here. The last reading is
    // repeated instead.
    EXPECT_EQ(VXTiming::getMilliseconds(), 251u);
    now = 5'400'000;
    // The start is still 5,000,000 after the step back, so 400,000 microseconds give 400.
    EXPECT_EQ(VXTiming::getMilliseconds(), 400u);

    // The test clock refers to the local variable, so it must be taken out before the test ends.
    // Changing the clock also starts the count again at 0.
    VXTiming::setClockForTesting({});
    EXPECT_EQ(VXTiming::getMilliseconds(), 0u);
    quint64 previous = 0;
    for (int i = 0; i < 1000; ++i) {
        const quint64 reading = VXTiming::getMilliseconds();
        // Equal readings are allowed, as many calls fall within the same millisecond.
        EXPECT_GE(reading, previous);
        previous = reading;
    }
}

} // namespace
