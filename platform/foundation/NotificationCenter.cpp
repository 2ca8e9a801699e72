/*
 * Keeps observers in a registry and delivers each post by calling a snapshot of the matching ones.
 * One shared entry stands both in a list by name and in an index by token; removal takes it out of
 * both and clears its flag, which running deliveries check. The center owns the registry through a
 * shared pointer that a post also holds while it delivers, whereas ScopedObserver keeps a weak one
 * and so has nothing to do once the registry is gone. Nothing here locks.
 */
#include "platform/foundation/NotificationCenter.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

struct Entry {
    NotificationCenter::Token token = 0;
    QString name;
    // Compared by address only; nullptr accepts every sender.
    const void *sender = nullptr;
    NotificationCenter::Handler handler;
    // Cleared on removal, so that a delivery whose snapshot still holds the entry skips it.
    bool active = true;
};

using Entries = std::vector<std::shared_ptr<Entry>>;

void eraseEntry(Entries &entries, NotificationCenter::Token token)
{
    std::erase_if(entries, [token](const std::shared_ptr<Entry> &entry) { return entry->token == token; });
}

} // namespace

// Observers indexed by name, so a post looks only at those that can match. Entries are shared with
// running deliveries, which keep them (and their handlers) alive and check `active` before calling.
struct NotificationCenter::Registry {
    // Starts at 1, which leaves 0 to mean "no observation" in ScopedObserver. Tokens are not
    // reused after a removal.
    Token nextToken = 1;
    QHash<QString, Entries> byName;
    Entries anyName;
    // Lets remove find an entry, and through it the name list to clean, from the token alone.
    QHash<Token, std::shared_ptr<Entry>> byToken;

    Token add(const QString &name, const void *sender, Handler handler)
    {
        auto entry = std::make_shared<Entry>(Entry{nextToken++, name, sender, std::move(handler)});
        (name.isEmpty() ? anyName : byName[name]).push_back(entry);
        byToken.insert(entry->token, entry);
        return entry->token;
    }

    void remove(Token token)
    {
        // Taking the entry out of the index makes a second removal of the same token find nothing.
        // This local reference lasts to the end of the function, so a handler that no delivery
        // holds is destroyed only after the lists are in order again.
        const std::shared_ptr<Entry> entry = byToken.take(token);
        if (!entry)
            return;
        entry->active = false;
        if (entry->name.isEmpty()) {
            eraseEntry(anyName, token);
        } else {
            const auto it = byName.find(entry->name);
            if (it != byName.end()) {
                eraseEntry(*it, token);
                // Names without observers are dropped, so the index does not grow with every name
                // once used.
                if (it->empty())
                    byName.erase(it);
            }
        }
    }

    // The observers a post reaches, in order of registration (tokens grow with each addition).
    Entries targets(const QString &name, const void *object) const
    {
        Entries result;
        const auto wants = [object](const std::shared_ptr<Entry> &entry) {
            return entry->sender == nullptr || entry->sender == object;
        };
        // Observers with an empty name stand in anyName, never in byName, so a post with an empty
        // name reaches only those.
        if (!name.isEmpty()) {
            const auto named = byName.constFind(name);
            if (named != byName.cend())
                std::copy_if(named->cbegin(), named->cend(), std::back_inserter(result), wants);
        }
        // Kept as an offset because the appending below may reallocate and invalidate iterators.
        // Both halves are already sorted by token: named 1, 4 and unnamed 2, 3 merge to 1, 2, 3,
        // 4.
        const auto middle = static_cast<std::ptrdiff_t>(result.size());
        std::copy_if(anyName.cbegin(), anyName.cend(), std::back_inserter(result), wants);
        std::inplace_merge(result.begin(), result.begin() + middle, result.end(),
                           [](const auto &a, const auto &b) { return a->token < b->token; });
        return result;
    }
};

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() : m_registry(std::make_shared<Registry>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, const void *sender,
                                                          Handler handler)
{
    return m_registry->add(name, sender, std::move(handler));
}

void NotificationCenter::removeObserver(Token token)
{
    m_registry->remove(token);
}

bool NotificationCenter::hasObservers(const QString &name, const void *object) const
{
    return !m_registry->targets(name, object).empty();
}

void NotificationCenter::post(const QString &name, const void *object, const QVariantMap &userInfo)
{
    // Held for the delivery: a handler may even destroy the center.
    const std::shared_ptr<Registry> registry = m_registry;
    // A snapshot, so handlers may add and remove observers without disturbing the loop.
    const Entries targets = registry->targets(name, object);
    if (targets.empty())
        return;
    const Notification notification{name, object, userInfo};
    for (const auto &entry : targets) {
        // Checked right before each call, as an earlier handler of this same delivery may have
        // removed the entry.
        if (entry->active)
            entry->handler(notification);
    }
}

ScopedObserver::ScopedObserver(NotificationCenter &center, const QString &name, const void *sender,
                               NotificationCenter::Handler handler)
    : m_registry(center.m_registry), m_token(center.addObserver(name, sender, std::move(handler)))
{
}

ScopedObserver::~ScopedObserver()
{
    reset();
}

ScopedObserver::ScopedObserver(ScopedObserver &&other) noexcept
    : m_registry(std::move(other.m_registry)), m_token(std::exchange(other.m_token, 0))
{
}

ScopedObserver &ScopedObserver::operator=(ScopedObserver &&other) noexcept
{
    // Without this check, assigning an object to itself would remove its own observation.
    if (this != &other) {
        reset();
        m_registry = std::move(other.m_registry);
        m_token = std::exchange(other.m_token, 0);
    }
    return *this;
}

void ScopedObserver::reset()
{
    // Locking fails for a default-made, moved-from or already reset observer as well as for a
    // destroyed center.
    if (const auto registry = m_registry.lock())
        registry->remove(m_token);
    m_registry.reset();
    m_token = 0;
}

bool ScopedObserver::isActive() const
{
    // Asks the registry and not just the token, since the center may have gone in the meantime.
    const auto registry = m_registry.lock();
    return registry && registry->byToken.contains(m_token);
}
