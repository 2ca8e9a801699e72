#include "publishing/website/WebSiteWorkQueue.h"

#include "platform/foundation/ParallelFor.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace {

constexpr std::size_t wakeEvery = 8;

} // namespace

std::size_t WebSiteWorkQueue::defaultThreadCount()
{
    return ParallelFor::defaultThreadCount();
}

WebSiteWorkQueue::WebSiteWorkQueue(std::size_t threads, std::size_t capacity)
    : m_capacity(std::max<std::size_t>(capacity, 1))
{
    threads = std::max<std::size_t>(threads, 1);
    m_threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            break; // the threads that started do the work; none: the caller does
        }
    }
}

WebSiteWorkQueue::~WebSiteWorkQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting.clear();
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void WebSiteWorkQueue::recordFailure(std::size_t sequence, const QString &message)
{
    if (!m_failure || sequence < m_failure->first)
        m_failure.emplace(sequence, message);
}

Result<void> WebSiteWorkQueue::push(Job job)
{
    std::unique_lock lock(m_mutex);
    if (m_failure) {
        lock.unlock();
        return finish();
    }
    const std::size_t sequence = m_nextSequence++;
    if (m_threads.empty()) {
        lock.unlock();
        Result<void> done = job();
        if (done)
            return success();
        lock.lock();
        recordFailure(sequence, done.error());
        return Error{m_failure->second};
    }
    if (m_waiting.size() >= m_capacity)
        m_room.wait(lock, [this] { return m_waiting.size() <= roomAt(); });
    m_waiting.push_back({sequence, std::move(job)});
    // The helpers are woken for a handful of jobs at a time (and by finish): waking one for every
    // small page costs the main thread a system call per page.
    const bool wake = m_waiting.size() % wakeEvery == 0 || m_waiting.size() >= m_capacity;
    lock.unlock();
    if (wake)
        m_wake.notify_all();
    return success();
}

Result<void> WebSiteWorkQueue::finish()
{
    m_wake.notify_all();
    std::unique_lock lock(m_mutex);
    m_settled.wait(lock, [this] { return m_waiting.empty() && m_running == 0; });
    if (m_failure)
        return Error{m_failure->second};
    return success();
}

void WebSiteWorkQueue::discardPending()
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting.clear();
    }
    m_room.notify_all();
    m_settled.notify_all();
}

void WebSiteWorkQueue::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_stopping)
            return;
        Entry entry = std::move(m_waiting.front());
        m_waiting.pop_front();
        ++m_running;
        // A job queued after a failure has nothing left to do: its run stops anyway.
        const bool skip = m_failure && m_failure->first < entry.sequence;
        // A full queue's pusher waits until half of it has gone, not for each job: helpers
        // that are the slower side would otherwise wake it once per job.
        const bool room = m_waiting.size() == roomAt();
        lock.unlock();
        if (room)
            m_room.notify_all();
        Result<void> done = skip ? Result<void>(success()) : entry.job();
        entry.job = nullptr; // what the job holds goes now, not with the next one
        lock.lock();
        if (!done)
            recordFailure(entry.sequence, done.error());
        --m_running;
        const bool settled = m_waiting.empty() && m_running == 0;
        if (settled) {
            lock.unlock();
            m_settled.notify_all();
            lock.lock();
        }
    }
}
