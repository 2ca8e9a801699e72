#pragma once
// The event loop adapter Avahi's client library runs on: its watches become QSocketNotifiers and
// its time-outs QTimers, so every Avahi callback arrives on the thread of the Qt event loop (the
// main thread) and nothing needs a lock. One per client; it outlives the client it serves.

#include <memory>

struct AvahiPoll;

class AvahiQtPoll final {
public:
    AvahiQtPoll();
    ~AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll &) = delete;
    AvahiQtPoll &operator=(const AvahiQtPoll &) = delete;

    const AvahiPoll *poll() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
