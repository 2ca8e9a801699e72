#pragma once
// Broadcasts named notifications to the observers registered for them: synchronous, in order of
// registration, on the posting thread. Main thread only.
//
// An observer names the notification it wants (empty: every one) and optionally the one sender it
// listens to (nullptr: any). Adding and removing observers while a notification is being delivered
// is safe: an observer removed meanwhile is not called again in that delivery, one added meanwhile
// is called from the next post on. The center owns the handlers; removing an observation destroys
// its handler once no delivery is running it.

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

struct Notification {
    QString name;
    const void *object = nullptr; // the sender; never dereferenced by the center
    QVariantMap userInfo;
};

class NotificationCenter final {
public:
    using Handler = std::function<void(const Notification &)>;
    using Token = quint64;

    static NotificationCenter &defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    // Answers a token for removeObserver (never 0).
    Token addObserver(const QString &name, const void *sender, Handler handler);
    // Unknown or already removed tokens are ignored.
    void removeObserver(Token token);
    void post(const QString &name, const void *object = nullptr, const QVariantMap &userInfo = {});
    // Whether a post of name by object would reach an observer: a poster whose user info is costly
    // to make need not make it for no one.
    bool hasObservers(const QString &name, const void *object = nullptr) const;

private:
    friend class ScopedObserver;
    struct Registry;

    std::shared_ptr<Registry> m_registry;
};

// Owns one observation and removes it when destroyed or reset. Safe to outlive its center: a
// destroyed center leaves nothing to remove.
class ScopedObserver final {
public:
    ScopedObserver() = default;
    ScopedObserver(NotificationCenter &center, const QString &name, const void *sender,
                   NotificationCenter::Handler handler);
    ~ScopedObserver();
    ScopedObserver(ScopedObserver &&other) noexcept;
    ScopedObserver &operator=(ScopedObserver &&other) noexcept;
    ScopedObserver(const ScopedObserver &) = delete;
    ScopedObserver &operator=(const ScopedObserver &) = delete;

    // Removes the observation now; later calls do nothing.
    void reset();
    bool isActive() const;

private:
    std::weak_ptr<NotificationCenter::Registry> m_registry;
    NotificationCenter::Token m_token = 0;
};
