#pragma once
// A queue whose objects are handed one at a time, oldest first, to a target on a worker thread.
// The target's three steps (set-up, processing of one object, tear-down) all run on the worker,
// never under the queue's lock; each is optional.
//
// Lifecycle: stopped -> processing (startProcessing) -> stopped (stopProcessing returns after the
// worker ended). Objects added while stopped wait but are dropped by the next start. Destroying a
// processing queue stops it first (pending objects are still processed). stopProcessing must not
// be called from the target's own steps.

#include <QVariant>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class VXMessageQueue final {
public:
    struct Target {
        std::function<void()> setUp;
        std::function<void()> tearDown;
        std::function<void(const QVariant &object)> processObject;
    };

    VXMessageQueue() = default;
    ~VXMessageQueue();
    VXMessageQueue(const VXMessageQueue &) = delete;
    VXMessageQueue &operator=(const VXMessageQueue &) = delete;

    // Keeps the target and starts processing.
    bool startProcessingWithTarget(Target target);
    // Clears both flags, drops the pending objects and starts the worker. Refused (false) while the
    // queue processes already, and when the thread cannot be made (logged with its error number).
    bool startProcessing();
    // Appends under the lock and wakes a waiting worker.
    void addObject(const QVariant &object);
    // Processes what is pending, then tears down and ends the worker.
    void stopProcessing() { stopProcessingSkipPending(false); }
    // With skip set, only the object being processed completes. A queue that is not processing
    // is left as it is. Clears the target afterwards.
    void stopProcessingSkipPending(bool skip);
    int numberOfObjectsInQueue() const;
    bool isProcessing() const;

private:
    void processList();

    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<QVariant> m_objects;
    std::thread m_thread;
    bool m_backgroundThreadWaiting = false;
    bool m_exitBackgroundThread = false;
    Target m_target;
};
