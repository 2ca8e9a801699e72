#pragma once
// The filters of the search pane, built from the values of its criteria rows: per object kind a
// predicate text with "%@" placeholders and the list of its arguments. Everything the user typed or
// chose travels as an argument and never becomes predicate syntax.
//
// Values: a row identifier ("Persons_Name") to the row's field values in field order; texts as
// typed, date fields as their text (first the lower bound, then the upper), the label pop-up's
// label as an object value or a null QVariant for the no-label entry.

#include "platform/store/Predicate.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class ManagedObject;
class ObjectContext;

namespace SearchPredicates {

// The search modes, the tags of the mode buttons.
enum Mode { All = 0, Persons = 1, Families = 2, Sources = 3 };

struct Clause;

struct Filter {
    QString format;
    QVariantList arguments;
    // The parsed predicate; nullopt only if the format failed to parse (a program error, logged).
    std::optional<Predicate> predicate() const;
    // The same filter as clauses joined by AND, each tested directly on an object; holds exactly
    // where the predicate holds. Null when the filter could not be taken apart so.
    std::shared_ptr<const std::vector<Clause>> clauses;
    // The names of the derived values the clauses may keep between searches, by the clauses' slots.
    QStringList derivedNames;
};

// "(K CONTAINS[cd] %@ AND …)" with one piece per blank-separated word, the words appended to
// arguments; empty (appending nothing) when the text has no word.
QString buildSearchComponentsString(const QString &key, const QString &text, QVariantList &arguments);

// The filters of a mode, in search order: entity name ("Person", "Family", "Source") and its filter,
// nullopt when no criterion of that kind is present. A mode outside 0 to 3 has none.
QList<std::pair<QString, std::optional<Filter>>> filtersForMode(int mode, const QVariantMap &values);

// The objects of the entity that pass the predicate, in fetch order, tested in memory (the filters
// read derived values the store cannot evaluate); nothing without a predicate. The objects come
// from SearchContent, which fetches only when it must.
QList<ManagedObject *> objectsOfType(ObjectContext &context, const QString &entityName,
                                     const std::optional<Predicate> &predicate);
// The same for a filter, tested by its clauses.
QList<ManagedObject *> objectsMatching(ObjectContext &context, const QString &entityName,
                                       const Filter &filter);
// Every object the mode's filters find, persons before families before sources.
QList<ManagedObject *> search(ObjectContext &context, int mode, const QVariantMap &values);
// The last moment of the period a date text names, the date being the parser's reading of it: a
// year alone ends on 31 December, a month with its year on the month's last day, a full date at
// the end of that day.
QDateTime endOfPeriod(const QString &text, const QDateTime &date);

} // namespace SearchPredicates
