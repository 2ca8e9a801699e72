#pragma once
// Observes a dotted key path from one object ("man.fullName"): every step through a to-one
// relationship is watched, so that a new partner as well as a renamed one tells the handler, and
// the watch moves on to the new object. The path's last key may be stored or derived (derived keys
// are told through their registered dependencies). Steps after a to-many value are not followed.
//
// Neither the object nor its context is owned; observing stops when either goes.

#include "platform/store/ObjectContext.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class ManagedObject;

class KeyPathObserver final {
public:
    using Handler = std::function<void()>;

    KeyPathObserver() = default;
    ~KeyPathObserver();
    KeyPathObserver(const KeyPathObserver &) = delete;
    KeyPathObserver &operator=(const KeyPathObserver &) = delete;

    // Starts watching (stopping an earlier watch); a nullptr root watches nothing.
    void observe(ManagedObject *root, const QString &keyPath, Handler handler);
    void stop();
    ManagedObject *root() const { return m_links.empty() ? nullptr : m_links.front().object; }
    const QString &keyPath() const { return m_keyPath; }
    // The path's current value; nil without a root.
    QVariant value() const;

private:
    struct Link {
        ManagedObject *object = nullptr;
        quint64 token = 0;
    };
    void linkFrom(size_t step, ManagedObject *object);
    void unlinkFrom(size_t step);
    void stepChanged(size_t step);

    QPointer<ObjectContext> m_context;
    QString m_keyPath;
    QStringList m_keys;
    std::vector<Link> m_links; // m_links[i] watches m_keys[i] on its object
    Handler m_handler;
};
