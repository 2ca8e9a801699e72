/*
 * Creates, removes and finds the objects of a document on the context handed in, and does the bulk
 * work on labels and cached names. Creators run through insert, which logs a failure and answers
 * nullptr; the removers of single objects run through remove, which checks the object first and
 * answers the reason for a refusal. Families are built in two steps: persons become child
 * relations, then the relations are joined to a new family. Callers must therefore test a created
 * pointer for null and a Result for its error.
 */
#include "model/ContextOperations.h"

#include "model/ChangeDateManager.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Label.h"
#include "model/Person.h"
#include "model/Source.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectID.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/PersistentStore.h"

#include <QColor>
#include <QtDebug>

namespace ContextOperations {

namespace {

// Answers nullptr both when the store refuses the insertion and when the inserted object is not a
// T. In the second case the object is deleted again, so the context keeps no entity that callers
// cannot reach.
template <typename T> T *insert(ObjectContext &context, const QString &entityName)
{
    const Result<ManagedObject *> inserted = context.insertNewObject(entityName);
    if (!inserted) {
        qWarning().noquote() << "Context operations:" << inserted.error();
        return nullptr;
    }
    auto *object = dynamic_cast<T *>(*inserted);
    if (!object) {
        // The entity's class is not registered: the object is of no use to callers; take it back.
        qWarning().noquote() << "Context operations: the entity" << entityName << "does not have its class";
        // Taking back a just-inserted object: nothing refers to it that could refuse.
        (void)context.deleteObject(*inserted);
    }
    return object;
}

// Whether an object may take part in an operation on the context; the message says why not.
Result<void> usable(const ObjectContext &context, const ManagedObject *object, const QString &role)
{
    // The null test must come first, because the later tests read the object. The role goes into
    // the message as given: "man" yields "The man has been deleted."
    if (!object)
        return Error{QStringLiteral("No %1 was given.").arg(role)};
    if (object->context() != &context)
        return Error{QStringLiteral("The %1 belongs to another document.").arg(role)};
    if (object->isDeleted())
        return Error{QStringLiteral("The %1 has been deleted.").arg(role)};
    return success();
}

// For the optional partners of a family: a missing man or woman passes, but one that is given must
// meet the same conditions as any other object.
Result<void> usableOrNull(const ObjectContext &context, const ManagedObject *object, const QString &role)
{
    return object ? usable(context, object, role) : success();
}

Result<void> remove(ObjectContext &context, ManagedObject *object, const QString &role)
{
    if (const Result<void> check = usable(context, object, role); !check)
        return check;
    return context.deleteObject(object);
}

// Loads a fault's row, so that a row gone from the file shows as a deleted object.
void fulfill(const ManagedObject *object)
{
    // Which property is read does not matter, so the first value slot serves; an entity without
    // value slots is loaded through its first list relationship. With neither kind of slot nothing
    // is read.
    const EntityDescription *entity = object->entity();
    // Read for the side effect: the read fires the fault.
    if (entity->valueSlotCount() > 0)
        (void)object->primitiveValueForKey(entity->valueSlotProperty(0)->name());
    else if (entity->listSlotCount() > 0)
        (void)object->valueForKey(entity->listSlotRelationship(0)->name());
}

} // namespace

Person *createNewPerson(ObjectContext &context)
{
    return insert<Person>(context, QStringLiteral("Person"));
}

Result<void> removePerson(ObjectContext &context, Person *person)
{
    return remove(context, person, QStringLiteral("person"));
}

Family *createNewFamily(ObjectContext &context)
{
    return insert<Family>(context, QStringLiteral("Family"));
}

Result<Family *> createNewFamilyWithPersonAsManWomanAndChildren(ObjectContext &context, Person *man,
                                                                Person *woman,
                                                                const QList<Person *> &children)
{
    // Everything is checked before anything is inserted, so a refusal leaves the context as it was.
    for (Person *child : children) {
        if (const Result<void> check = usable(context, child, QStringLiteral("child")); !check)
            return Error{check.error()};
    }
    if (const Result<void> check = usableOrNull(context, man, QStringLiteral("man")); !check)
        return Error{check.error()};
    if (const Result<void> check = usableOrNull(context, woman, QStringLiteral("woman")); !check)
        return Error{check.error()};

    // Each entry of the list gets a relation of its own, in the given order: three children make
    // three relations, and a person listed twice gets two. The relation type is not set here.
    QList<ChildRelation *> relations;
    relations.reserve(children.size());
    for (Person *child : children) {
        auto *relation = insert<ChildRelation>(context, QStringLiteral("ChildRelation"));
        if (!relation)
            return Error{QStringLiteral("A child relation could not be created.")};
        relation->setChild(child);
        relations.append(relation);
    }
    return createNewFamilyWithPersonAsManWomanAndChildRelations(context, man, woman, relations);
}

Result<Family *>
createNewFamilyWithPersonAsManWomanAndChildRelations(ObjectContext &context, Person *man, Person *woman,
                                                     const QList<ChildRelation *> &childRelations)
{
    // Checked here as well, because callers may come straight to this function with relations and
    // partners of their own.
    for (ChildRelation *relation : childRelations) {
        if (const Result<void> check = usable(context, relation, QStringLiteral("child relation")); !check)
            return Error{check.error()};
    }
    if (const Result<void> check = usableOrNull(context, man, QStringLiteral("man")); !check)
        return Error{check.error()};
    if (const Result<void> check = usableOrNull(context, woman, QStringLiteral("woman")); !check)
        return Error{check.error()};

    Family *family = createNewFamily(context);
    if (!family)
        return Error{QStringLiteral("A family could not be created.")};
    if (man)
        family->setMan(man);
    if (woman)
        family->setWoman(woman);
    // A relation that the family refuses is logged and passed over, and the family is still
    // answered. A successful result thus says that the family exists, not that every relation was
    // joined.
    for (ChildRelation *relation : childRelations) {
        if (const Result<void> added = family->addObject(QStringLiteral("childRelations"), relation); !added)
            qWarning().noquote() << "Context operations:" << added.error();
    }
    return family;
}

Result<void> removeFamily(ObjectContext &context, Family *family)
{
    return remove(context, family, QStringLiteral("family"));
}

Source *createNewSource(ObjectContext &context)
{
    return insert<Source>(context, QStringLiteral("Source"));
}

Result<void> removeSource(ObjectContext &context, ManagedObject *source)
{
    // The parameter is any managed object, so the entity is compared by its exact name before
    // deletion. A null source skips this test and is refused by remove with its own message.
    if (source && source->entity()->name() != QLatin1String("Source"))
        return Error{QStringLiteral("The object to remove is not a source.")};
    return remove(context, source, QStringLiteral("source"));
}

Label *createNewLabel(ObjectContext &context)
{
    return insert<Label>(context, QStringLiteral("Label"));
}

Result<void> removeAllLabels(ObjectContext &context)
{
    const Result<QList<ManagedObject *>> labels =
        context.executeFetchRequest(FetchRequest(QStringLiteral("Label")));
    if (!labels)
        return Error{labels.error()};
    // The first refusal ends the loop and is answered; labels deleted before it stay deleted in
    // the context.
    for (ManagedObject *label : *labels) {
        if (const Result<void> deleted = context.deleteObject(label); !deleted)
            return deleted;
    }
    return success();
}

void addStandardLabels(ObjectContext &context)
{
    FetchRequest request(QStringLiteral("Label"));
    // One label is enough to know that the document has labels, so no more are fetched. A document
    // with even a single label of its own gets no standard ones.
    request.setFetchLimit(1);
    const Result<QList<ManagedObject *>> existing = context.executeFetchRequest(request);
    if (!existing)
        qWarning().noquote() << "Context operations: labels not fetched:" << existing.error();
    else if (!existing->isEmpty())
        return;

    struct StandardLabel {
        QString titleKey;
        QColor color;
    };
    const StandardLabel standard[] = {
        {QStringLiteral("_Label_StandardLabels_ImportantTitle"), QColor::fromRgbF(0, 0, 1)},
        {QStringLiteral("_Label_StandardLabels_IncompleteTitle"), QColor::fromRgbF(1, 0, 0)},
        {QStringLiteral("_Label_StandardLabels_NoteworthyTitle"), QColor::fromRgbF(0, 1, 0)},
    };
    for (const StandardLabel &entry : standard) {
        Label *label = createNewLabel(context);
        if (!label)
            return;
        // The title is set to the localized text, not the key, so it is in the language in force
        // when the labels are added.
        label->setTitle(localizedString(entry.titleKey));
        if (const Result<void> set = label->setColor(entry.color); !set)
            qWarning().noquote() << "Context operations:" << set.error();
    }
}

// The context is not needed here; the parameter gives the function the same shape as its
// counterpart objectForID. A null object gives an empty string, which objectForID turns back into
// nullptr.
QString idForObject(ObjectContext &, const ManagedObject *object)
{
    return object ? object->objectIDString() : QString();
}

ManagedObject *objectForID(ObjectContext &context, const QString &id)
{
    if (id.isEmpty())
        return nullptr;
    ManagedObject *object = context.objectForURIString(id);
    if (!object)
        return nullptr;
    // The row must be loaded before isDeleted is asked: until then a fault for a vanished row
    // looks like a living object, and callers would be handed it.
    if (object->isFault())
        fulfill(object);
    return object->isDeleted() ? nullptr : object;
}

Result<void> updateCachedFullNamesOfAllPersons(ObjectContext &context, ChangeDateManager *manager)
{
    const Result<QList<ManagedObject *>> persons =
        context.executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    if (!persons)
        return Error{persons.error()};
    // Opened after the fetch, so a failed fetch returns without touching tracking or undo. It
    // lives until the function returns and so covers every name update in the loop; the persons
    // keep their change dates, and the user finds no undo step for the recomputing.
    const BookkeepingScope bookkeeping(context, manager);
    for (ManagedObject *object : *persons) {
        if (auto *person = dynamic_cast<Person *>(object))
            person->updateCachedFullName();
    }
    return success();
}

} // namespace ContextOperations
