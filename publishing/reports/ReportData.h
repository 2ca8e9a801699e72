#pragma once
// What the report generators share: fetching every object of an entity, and the date order with
// undated objects first.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

class ObjectContext;
class Event;
class Person;

namespace ReportData {

// Every person and family event of the context, every person; empty when the fetch fails.
QList<Event *> allEvents(ObjectContext *context);
QList<Person *> allPersons(ObjectContext *context);

// The localised name of an event's type, looked up once per kind for a whole report.
class EventTypeNames {
public:
    const QString &nameOf(const Event *event);

private:
    QHash<QString, QString> m_names;
};

// Ascending by the date that dateOf answers, invalid dates first; equal dates keep their order.
// Each date is read once: reading one from the store costs more than comparing two.
template <typename Container, typename DateOf> void sortByDate(Container &objects, DateOf dateOf)
{
    std::vector<std::pair<qint64, qsizetype>> keys;
    keys.reserve(size_t(objects.size()));
    for (qsizetype i = 0; i < qsizetype(objects.size()); ++i) {
        const QDateTime date = dateOf(objects[i]);
        keys.emplace_back(date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), i);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    Container sorted;
    sorted.reserve(objects.size());
    for (const auto &key : keys)
        sorted.push_back(std::move(objects[key.second]));
    objects = std::move(sorted);
}

// Ascending by the parsed date (dateAsDate), objects without one first.
template <typename T> void sortByDate(QList<T *> &objects)
{
    sortByDate(objects, [](const T *object) { return object->dateAsDate(); });
}

} // namespace ReportData
