#pragma once
// The objects a search runs over: every live object of an entity (and the entities below it) in
// the order a fetch of the whole entity answers them, primary-key order. A fetch reads every row
// of the store again; this keeps the keys of the objects between searches instead, follows the
// context's processed inserts and deletions, and fetches again only when it knows nothing yet or an
// object is no longer in memory. Main thread only.

#include <QList>
#include <QString>

class ManagedObject;
class ObjectContext;

namespace SearchContent {

// Processes the context's pending changes first, so that the answer is what a fetch would answer
// now. Empty for an unknown entity or a store that cannot be read.
QList<ManagedObject *> objectsOfEntity(ObjectContext &context, const QString &entityName);

} // namespace SearchContent
