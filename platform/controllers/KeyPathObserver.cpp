/*
 * Keeps one context observer per key of the path, each on the object that the key before it led
 * to. When a link reports a change, the links behind it are dropped and rebuilt from the new
 * value, and then the handler runs.
 */
#include "platform/controllers/KeyPathObserver.h"

#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

KeyPathObserver::~KeyPathObserver()
{
    stop();
}

void KeyPathObserver::observe(ManagedObject *root, const QString &keyPath, Handler handler)
{
    // The earlier watch must end before m_context changes, as its tokens belong to the old
    // context.
    stop();
    m_keyPath = keyPath;
    m_keys = keyPath.split(u'.', Qt::SkipEmptyParts);
    m_handler = std::move(handler);
    m_context = root ? root->context() : nullptr;
    if (root && m_context && !m_keys.isEmpty())
        linkFrom(0, root);
}

void KeyPathObserver::stop()
{
    // Links go before the pointer is cleared, since removing an observer needs the context.
    unlinkFrom(0);
    m_context = nullptr;
}

QVariant KeyPathObserver::value() const
{
    if (m_links.empty() || !m_context)
        return {};
    return m_links.front().object->valueForKeyPath(m_keyPath);
}

void KeyPathObserver::linkFrom(size_t step, ManagedObject *object)
{
    while (object && step < static_cast<size_t>(m_keys.size())) {
        const QString &key = m_keys.at(static_cast<qsizetype>(step));
        const quint64 token = m_context->addObserver(
            object, key, [this, step](ManagedObject *, const QString &) { stepChanged(step); });
        m_links.push_back({object, token});
        // For "man.fullName", step 0 watches man on the root and step 1 fullName on the partner;
        // the last value itself is not followed.
        if (step + 1 == static_cast<size_t>(m_keys.size()))
            break;
        const QVariant next = object->valueForKey(key);
        KeyValueCoding *target = KeyValueCoding::fromVariant(next);
        object = target ? target->asManagedObject() : nullptr;
        ++step;
    }
}

void KeyPathObserver::unlinkFrom(size_t step)
{
    while (m_links.size() > step) {
        // Once the context is destroyed m_context is null, and the links are just dropped.
        if (m_context)
            m_context->removeObserver(m_links.back().token);
        m_links.pop_back();
    }
}

void KeyPathObserver::stepChanged(size_t step)
{
    if (!m_context)
        return;
    // A step before the last names a new object, or none: watch from there on again.
    if (step + 1 < m_links.size() || step + 1 < static_cast<size_t>(m_keys.size())) {
        ManagedObject *object = m_links[step].object;
        // The link at this step stays, since its object is the same and only its value is new.
        unlinkFrom(step + 1);
        const QVariant next = object->valueForKey(m_keys.at(static_cast<qsizetype>(step)));
        KeyValueCoding *target = KeyValueCoding::fromVariant(next);
        if (target && target->asManagedObject())
            linkFrom(step + 1, target->asManagedObject());
    }
    if (m_handler)
        m_handler();
}
