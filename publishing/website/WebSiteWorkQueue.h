#pragma once
// The work of a web site run that touches no model object (a page's bytes into its file, a person
// chart drawn and written) done on a few helper threads while the main thread builds the next
// pages. The queue is bounded: push waits while it is full, so that the pages waiting to be
// written stay few on any tree. The helpers are woken a few jobs at a time, and by finish: a job
// may wait until then. A failed job is kept and answered by the next push and by finish,
// so that the run stops with the message of its earliest failing job (in queue order).
//
// Starts its threads (std::thread) in the constructor and joins them in the destructor, which
// drops the jobs not yet started. When no thread can start, push runs each job at once on the
// calling thread. push, finish and discardPending are for one thread, the one that owns the queue.

#include "platform/foundation/Result.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class WebSiteWorkQueue final {
public:
    using Job = std::function<Result<void>()>;

    // threads: helper threads (at least one is tried); capacity: jobs waiting at the most (at least one).
    WebSiteWorkQueue(std::size_t threads, std::size_t capacity);
    ~WebSiteWorkQueue();
    WebSiteWorkQueue(const WebSiteWorkQueue &) = delete;
    WebSiteWorkQueue &operator=(const WebSiteWorkQueue &) = delete;

    // Queues the job, waiting while the queue is full. Once a job has failed, nothing more is
    // queued: the job is dropped and the answer is finish()'s.
    Result<void> push(Job job);
    // Waits until every queued job has ended; answers the earliest failure, success if none.
    Result<void> finish();
    // Drops the jobs that have not started: they neither run nor fail. The running ones go on.
    void discardPending();
    // The processors this process may run on (its affinity), 1 to 8.
    static std::size_t defaultThreadCount();
    // The helper threads that started; 0 when jobs run on the calling thread.
    std::size_t threadCount() const { return m_threads.size(); }

private:
    struct Entry {
        std::size_t sequence;
        Job job;
    };
    void work();
    void recordFailure(std::size_t sequence, const QString &message);
    // The queue's length at which a pusher waiting for room goes on.
    std::size_t roomAt() const { return m_capacity / 2; }

    std::size_t m_capacity;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;    // a job waits, or the queue stops
    std::condition_variable m_room;    // the queue has gone down to roomAt()
    std::condition_variable m_settled; // no job waits or runs
    std::deque<Entry> m_waiting;
    std::size_t m_running = 0;
    std::size_t m_nextSequence = 0;
    bool m_stopping = false;
    std::optional<std::pair<std::size_t, QString>> m_failure;
};
