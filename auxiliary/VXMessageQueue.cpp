/*
 * Hands queued objects to a target on one worker thread. Adding and stopping change the list and
 * the exit flag under the mutex and signal the condition; the worker sleeps on it, takes one
 * object at a time and gives the lock back while the target works, so other threads can add
 * meanwhile. Whether the queue is processing is read from the thread handle, which the mutex does
 * not cover.
 */
#include "auxiliary/VXMessageQueue.h"

#include <QDebug>

#include <system_error>

VXMessageQueue::~VXMessageQueue()
{
    stopProcessingSkipPending(false);
}

bool VXMessageQueue::startProcessingWithTarget(Target target)
{
    if (isProcessing())
        return false;
    m_target = std::move(target);
    return startProcessing();
}

bool VXMessageQueue::isProcessing() const
{
    // Stays true from a successful start until a stop has joined the worker, so also while the
    // last objects are being worked off.
    return m_thread.joinable();
}

bool VXMessageQueue::startProcessing()
{
    if (isProcessing())
        return false;
    {
        std::lock_guard lock(m_mutex);
        m_backgroundThreadWaiting = false;
        m_exitBackgroundThread = false;
        m_objects.clear();
    }
    try {
        m_thread = std::thread([this] { processList(); });
    } catch (const std::system_error &error) {
        qWarning().noquote()
            << QStringLiteral("ERROR; return code from pthread_create() is %1\n").arg(error.code().value());
        return false;
    }
    return true;
}

void VXMessageQueue::addObject(const QVariant &object)
{
    std::lock_guard lock(m_mutex);
    m_objects.push_back(object);
    // The worker looks at the list under this lock before it sleeps, so no object is missed when
    // the signal is left out.
    if (m_backgroundThreadWaiting)
        m_condition.notify_one();
}

void VXMessageQueue::stopProcessingSkipPending(bool skip)
{
    if (!isProcessing())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_exitBackgroundThread = true;
        if (skip)
            m_objects.clear();
        if (m_backgroundThreadWaiting)
            m_condition.notify_one();
    }
    // The lock is given back before joining, since the worker needs it to finish. The target goes
    // last because the worker calls it up to tearDown.
    m_thread.join();
    m_target = {};
}

int VXMessageQueue::numberOfObjectsInQueue() const
{
    std::lock_guard lock(m_mutex);
    return int(m_objects.size());
}

void VXMessageQueue::processList()
{
    if (m_target.setUp)
        m_target.setUp();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_backgroundThreadWaiting = true;
        // A spurious wake-up finds nothing to do and waits again.
        m_condition.wait(lock, [this] { return !m_objects.empty() || m_exitBackgroundThread; });
        m_backgroundThreadWaiting = false;
        // The exit flag alone does not end the loop: with three objects pending and no skip, all
        // three are processed first.
        if (m_objects.empty())
            break; // a stop was asked and nothing is left
        const QVariant object = std::move(m_objects.front());
        m_objects.pop_front();
        lock.unlock();
        if (m_target.processObject)
            m_target.processObject(object);
        lock.lock();
    }
    lock.unlock();
    if (m_target.tearDown)
        m_target.tearDown();
}
