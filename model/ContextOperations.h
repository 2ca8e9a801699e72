#pragma once
// The operations every subsystem creates and removes the document's main entities with, so that
// creation is the same call everywhere: persons, families with their partners and children,
// sources, labels with the three standard labels of a new document, object-ID strings and back,
// and the document's recomputation of every cached name.
//
// The context owns everything created here. Creators without arguments answer nullptr only when
// the context's model cannot insert the entity (logged). Operations that take objects refuse,
// changing nothing, objects that are nullptr where one is needed, deleted, or of another context.

#include "platform/foundation/Result.h"

#include <QList>
#include <QString>

class ChangeDateManager;
class ChildRelation;
class Family;
class Label;
class ManagedObject;
class ObjectContext;
class Person;
class Source;

namespace ContextOperations {

// Persons.
Person *createNewPerson(ObjectContext &context);
Result<void> removePerson(ObjectContext &context, Person *person);

// Families. A nullptr partner leaves that partner unset.
Family *createNewFamily(ObjectContext &context);
// One new child relation (of the model's default type) per child, in order, then the family.
Result<Family *> createNewFamilyWithPersonAsManWomanAndChildren(ObjectContext &context, Person *man,
                                                                Person *woman,
                                                                const QList<Person *> &children);
Result<Family *>
createNewFamilyWithPersonAsManWomanAndChildRelations(ObjectContext &context, Person *man, Person *woman,
                                                     const QList<ChildRelation *> &childRelations);
Result<void> removeFamily(ObjectContext &context, Family *family);

// Sources: objects of the entity "Source".
Source *createNewSource(ObjectContext &context);
Result<void> removeSource(ObjectContext &context, ManagedObject *source);

// Labels. A new label titles and colours itself (see Label).
Label *createNewLabel(ObjectContext &context);
// Fails, deleting nothing, when the labels cannot be fetched.
Result<void> removeAllLabels(ObjectContext &context);
// On a context without labels inserts "_Label_StandardLabels_ImportantTitle" (blue),
// "_Label_StandardLabels_IncompleteTitle" (red) and "_Label_StandardLabels_NoteworthyTitle"
// (green), titled with their localized texts; a context with any label is left alone. A fetch that
// fails reads as no labels.
void addStandardLabels(ObjectContext &context);

// The object-ID URI string of an object; empty for nullptr.
QString idForObject(ObjectContext &context, const ManagedObject *object);
// The object of such a string, only when it exists in this context: nullptr for an empty or
// malformed string, one of another document's store, and an object that was deleted (also one
// deleted and saved, or deleted in the file by someone else).
ManagedObject *objectForID(ObjectContext &context, const QString &id);

// The document's answer to a changed "nameFormat": every person recomputes its cached full name.
// That is bookkeeping, no user edit, so it stamps no change date and leaves no undo step (see
// BookkeepingScope). The manager may be nullptr. Fails, changing nothing, when the persons cannot
// be fetched.
Result<void> updateCachedFullNamesOfAllPersons(ObjectContext &context, ChangeDateManager *manager);

} // namespace ContextOperations
