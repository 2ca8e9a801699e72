#pragma once
// What the report generators share: fetching every object of an entity, and the date order with
// undated objects first.

#include <QDateTime>
#include <QList>
#include <QString>

#include <algorithm>

class ObjectContext;
class Event;
class Person;

namespace ReportData {

// Every person and family event of the context, every person; empty when the fetch fails.
QList<Event *> allEvents(ObjectContext *context);
QList<Person *> allPersons(ObjectContext *context);

// Ascending by the date that dateOf answers, invalid dates first; equal dates keep their order.
template <typename Container, typename DateOf> void sortByDate(Container &objects, DateOf dateOf)
{
    std::stable_sort(objects.begin(), objects.end(), [&](const auto &a, const auto &b) {
        const QDateTime da = dateOf(a), db = dateOf(b);
        if (da.isValid() != db.isValid())
            return !da.isValid();
        return da.isValid() && da < db;
    });
}

// Ascending by the parsed date (dateAsDate), objects without one first.
template <typename T> void sortByDate(QList<T *> &objects)
{
    sortByDate(objects, [](const T *object) { return object->dateAsDate(); });
}

} // namespace ReportData
