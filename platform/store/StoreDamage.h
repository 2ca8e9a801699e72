#pragma once
// A document store whose file turned out damaged while it was worked on. The context posts
// storeDamagedNotification() on NotificationCenter::defaultCenter(), with itself as the object and
// the message under "message", once: at the first read that found the damage. The lists shown
// since may be incomplete, and saves fail from then on. Reads happen while views paint, so an
// observer that answers with a dialog shows it on a later turn of the event loop.

#include <QString>

namespace StoreDamage {

inline QString storeDamagedNotification()
{
    return QStringLiteral("ObjectContextStoreDamagedNotification");
}

inline QString messageKey()
{
    return QStringLiteral("message");
}

} // namespace StoreDamage
