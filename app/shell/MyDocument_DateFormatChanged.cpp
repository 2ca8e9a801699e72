// Every event's parsed date follows the list of date formats.

#include "app/shell/MyDocument.h"

#include "model/ChangeDateManager.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

void MyDocument::registerDateFormatChangedObserver()
{
    if (!m_dateCacheTimer) {
        m_dateCacheTimer = std::make_unique<QTimer>();
        m_dateCacheTimer->setSingleShot(true);
        m_dateCacheTimer->setInterval(250);
        QObject::connect(m_dateCacheTimer.get(), &QTimer::timeout, this, [this] {
            ++m_dateCacheUpdateCount;
            updateDateCache();
        });
    }
    // Every edit of the list posts; a burst of them re-dates once.
    m_dateFormatObserver =
        ScopedObserver(NotificationCenter::defaultCenter(), DateParser::dateFormatsChangedNotification(),
                       nullptr, [this](const Notification &) { m_dateCacheTimer->start(); });
}

void MyDocument::unregisterDateFormatChangedObserver()
{
    m_dateFormatObserver.reset();
    if (m_dateCacheTimer)
        m_dateCacheTimer->stop();
}

void MyDocument::setDateCacheUpdateDelay(int milliseconds)
{
    if (m_dateCacheTimer)
        m_dateCacheTimer->setInterval(std::max(0, milliseconds));
}

bool MyDocument::hasPendingDateCacheUpdate() const
{
    return m_dateCacheTimer && m_dateCacheTimer->isActive();
}

void MyDocument::updatePendingDateCache()
{
    if (!hasPendingDateCacheUpdate())
        return;
    m_dateCacheTimer->stop();
    ++m_dateCacheUpdateCount;
    updateDateCache();
}

// Re-reading a date is bookkeeping, not an edit: it stamps no change date and leaves no undo step,
// and the store's setters write only values that differ.
void MyDocument::updateDateCache()
{
    if (!m_context || !m_context->store())
        return;
    const Result<QList<ManagedObject *>> events =
        m_context->executeFetchRequest(FetchRequest(QStringLiteral("Event")));
    if (!events) {
        qWarning().noquote() << events.error();
        return;
    }
    const BookkeepingScope bookkeeping(*m_context, m_changeDateManager.get());
    for (ManagedObject *object : *events) {
        if (auto *event = dynamic_cast<Event *>(object))
            event->setDate(event->date());
    }
}
