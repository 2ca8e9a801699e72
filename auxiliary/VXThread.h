#pragma once
// Runs one message on a thread of its own. The message is a callable; what it captures is the
// caller's to keep alive until the run has ended. A thread object runs once.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class VXThread final : public std::enable_shared_from_this<VXThread> {
public:
    using Message = std::function<void()>;

    // Creates a thread object for the message and starts it; the thread holds its own reference
    // until the run has ended, so the caller may drop the answer at once.
    static std::shared_ptr<VXThread> startNewThread(Message message);

    // A thread object with no message: it runs nothing.
    static std::shared_ptr<VXThread> create(Message message = {});

    // Joins a thread still running unless the last reference goes on that thread itself.
    ~VXThread();
    VXThread(const VXThread &) = delete;
    VXThread &operator=(const VXThread &) = delete;

    // Marks the object running and starts the thread. When the thread cannot be made, logs
    // "ERROR; return code from pthread_create() is <n>" and the object does not count as running;
    // answers whether the thread started. A second start is refused.
    bool start();
    // Waits until the run has ended; harmless before start and after an earlier join.
    void join();
    bool isRunning() const { return m_running.load(); }

private:
    explicit VXThread(Message message);
    void run();

    Message m_message;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    bool m_started = false;
};
