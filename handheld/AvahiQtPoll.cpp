#include "handheld/AvahiQtPoll.h"

#include <avahi-common/timeval.h>
#include <avahi-common/watch.h>

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/time.h>

// The structs Avahi's interface names; it only ever holds pointers to them.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchCallback callback = nullptr;
    void *userdata = nullptr;
    AvahiWatchEvent lastEvent = AvahiWatchEvent(0);
    std::unique_ptr<QSocketNotifier> reader;
    std::unique_ptr<QSocketNotifier> writer;
    bool dispatching = false;
    bool freed = false;
};

struct AvahiTimeout {
    QTimer *timer = new QTimer; // deleted later: it may be inside its own signal when freed
    AvahiTimeoutCallback callback = nullptr;
    void *userdata = nullptr;
};

namespace {

void dispatch(AvahiWatch *watch, AvahiWatchEvent event)
{
    watch->lastEvent = event;
    watch->dispatching = true;
    watch->callback(watch, watch->fd, event, watch->userdata);
    watch->dispatching = false;
    watch->lastEvent = AvahiWatchEvent(0);
    if (watch->freed)
        delete watch;
}

void setEvents(AvahiWatch *watch, AvahiWatchEvent events)
{
    watch->reader->setEnabled(events & AVAHI_WATCH_IN);
    watch->writer->setEnabled(events & AVAHI_WATCH_OUT);
}

AvahiWatch *watchNew(const AvahiPoll *, int fd, AvahiWatchEvent events, AvahiWatchCallback callback,
                     void *userdata)
{
    auto *watch = new AvahiWatch;
    watch->fd = fd;
    watch->callback = callback;
    watch->userdata = userdata;
    watch->reader = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    watch->writer = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(watch->reader.get(), &QSocketNotifier::activated, watch->reader.get(),
                     [watch] { dispatch(watch, AVAHI_WATCH_IN); });
    QObject::connect(watch->writer.get(), &QSocketNotifier::activated, watch->writer.get(),
                     [watch] { dispatch(watch, AVAHI_WATCH_OUT); });
    setEvents(watch, events);
    return watch;
}

void watchUpdate(AvahiWatch *watch, AvahiWatchEvent events)
{
    setEvents(watch, events);
}

AvahiWatchEvent watchGetEvents(AvahiWatch *watch)
{
    return watch->lastEvent;
}

void watchFree(AvahiWatch *watch)
{
    watch->reader->setEnabled(false);
    watch->writer->setEnabled(false);
    // Freed from inside its own callback: the notifier that called is still on the stack.
    if (watch->dispatching)
        watch->freed = true;
    else
        delete watch;
}

void timeoutUpdate(AvahiTimeout *timeout, const struct timeval *tv)
{
    if (!tv) {
        timeout->timer->stop();
        return;
    }
    const AvahiUsec due = -avahi_age(tv); // microseconds from now, negative when past
    timeout->timer->start(int(std::max<AvahiUsec>(0, (due + 999) / 1000)));
}

AvahiTimeout *timeoutNew(const AvahiPoll *, const struct timeval *tv, AvahiTimeoutCallback callback,
                         void *userdata)
{
    auto *timeout = new AvahiTimeout;
    timeout->callback = callback;
    timeout->userdata = userdata;
    timeout->timer->setSingleShot(true);
    QObject::connect(timeout->timer, &QTimer::timeout, timeout->timer,
                     [timeout] { timeout->callback(timeout, timeout->userdata); });
    timeoutUpdate(timeout, tv);
    return timeout;
}

void timeoutFree(AvahiTimeout *timeout)
{
    timeout->timer->stop();
    // The callback may free its own time-out while the timer's signal runs: the lambda touches
    // nothing after the callback returns, and the timer itself goes when control is back in the loop.
    QObject::disconnect(timeout->timer, nullptr, nullptr, nullptr);
    timeout->timer->deleteLater();
    delete timeout;
}

} // namespace

struct AvahiQtPoll::Private {
    AvahiPoll api{};
};

AvahiQtPoll::AvahiQtPoll() : d(std::make_unique<Private>())
{
    d->api.userdata = this;
    d->api.watch_new = watchNew;
    d->api.watch_update = watchUpdate;
    d->api.watch_get_events = watchGetEvents;
    d->api.watch_free = watchFree;
    d->api.timeout_new = timeoutNew;
    d->api.timeout_update = timeoutUpdate;
    d->api.timeout_free = timeoutFree;
}

AvahiQtPoll::~AvahiQtPoll() = default;

const AvahiPoll *AvahiQtPoll::poll() const
{
    return &d->api;
}
