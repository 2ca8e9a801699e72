/*
 * Fetches all objects of one entity as typed pointers and looks up event type names; a missing
 * context, a failed fetch or an object of another type adds nothing to the list and raises no
 * error.
 */
#include "publishing/reports/ReportData.h"

#include "model/Event.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

using namespace Qt::StringLiterals;

namespace {

template <typename T> QList<T *> fetchAll(ObjectContext *context, const QString &entity)
{
    QList<T *> objects;
    if (!context)
        return objects;
    if (Result<QList<ManagedObject *>> fetched = context->executeFetchRequest(FetchRequest(entity))) {
        objects.reserve(fetched->size());
        for (ManagedObject *object : *fetched)
            if (auto *typed = dynamic_cast<T *>(object))
                objects.append(typed);
    }
    return objects;
}

} // namespace

QList<Event *> ReportData::allEvents(ObjectContext *context)
{
    return fetchAll<Event>(context, u"Event"_s);
}

QList<Person *> ReportData::allPersons(ObjectContext *context)
{
    return fetchAll<Person>(context, u"Person"_s);
}

// The reference points into the hash, and a later call that inserts a new key may move the entry,
// so use or copy the name before asking for the next one.
const QString &ReportData::EventTypeNames::nameOf(const Event *event)
{
    const QString key = event->eventKey();
    auto it = m_names.find(key);
    if (it == m_names.end())
        it = m_names.insert(key, event->localizedEventTypeString());
    return it.value();
}
