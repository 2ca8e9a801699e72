// Every event's parsed date follows the list of date formats.

#include "app/shell/MyDocument.h"

#include "model/ChangeDateManager.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QDebug>

void MyDocument::registerDateFormatChangedObserver()
{
    m_dateFormatObserver =
        ScopedObserver(NotificationCenter::defaultCenter(), DateParser::dateFormatsChangedNotification(),
                       nullptr, [this](const Notification &) { updateDateCache(); });
}

void MyDocument::unregisterDateFormatChangedObserver()
{
    m_dateFormatObserver.reset();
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
