#pragma once
// The objects a search runs over: every live object of an entity (and the entities below it) in
// the order a fetch of the whole entity answers them, primary-key order. A fetch reads every row
// of the store again; this keeps the keys of the objects between searches instead, follows the
// context's processed inserts and deletions, and fetches again only when it knows nothing yet or an
// object is no longer in memory. Main thread only.

#include <QList>
#include <QString>

#include <vector>

class ManagedObject;
class ObjectContext;

namespace SearchContent {

// Processes the context's pending changes first, so that the answer is what a fetch would answer
// now. Empty for an unknown entity or a store that cannot be read.
QList<ManagedObject *> objectsOfEntity(ObjectContext &context, const QString &entityName);

// A value the search derives from one object's own attributes (a folded name, a date's time), kept
// between searches: working it out again for every object made most of a search's time.
struct Derived {
    enum class State : unsigned char { Unknown, Absent, Present };
    State state = State::Unknown;
    qint64 time = 0;
    QString text;
};

// The derived values under name, one per object of the last objectsOfEntity answer and in its
// order, each Unknown until the caller fills it. An object's entry goes back to Unknown when a
// processed change names the object, and the whole column when objects come or go. Null when the
// answer was a fetch whose order could not be kept. Valid until the next call of objectsOfEntity.
// Only values read from the object's own attributes may be kept here: a change of another object
// would not clear them.
std::vector<Derived> *derivedValues(ObjectContext &context, const QString &entityName, const QString &name);

} // namespace SearchContent
