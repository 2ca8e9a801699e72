/*
 * Copies a document of an older data version, object by object, into a new SQLite store with the
 * current model. convertDatabaseAtPath checks the request, opens a private copy of the old file
 * and the new store in two contexts, and has migrateOldMOC walk the entities. For each object,
 * relationship and attribute set, a version rule is asked first, and the generic copy runs only if
 * the rule answers false. All steps share the References map from old object IDs to new objects: a
 * link is made only when both ends have been copied, so the end copied second makes it. A failure
 * anywhere ends the conversion and removes the new file.
 */
#include "model/DatabaseConverter.h"

#include "model/ModelClasses.h"
#include "model/PersonFact.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/UndoManager.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

namespace {

const QString coordinateRelationKey = QStringLiteral("coordinate");

// Old person-event types that the current model keeps as facts, with the fact's key.
std::optional<QString> factKeyForOldEventType(qint64 type)
{
    // The keys are an intermediate form: handleNewManagedObjectWithName passes them to
    // PersonFact::factTypeForKey for the current number. A type without a case stays an event.
    switch (type) {
    case 8:
        return QStringLiteral("_PersonFact_CasteName");
    case 31:
        return QStringLiteral("_PersonFact_NationalID");
    case 32:
        return QStringLiteral("_PersonFact_NationalOrTribalOrigin");
    case 37:
        return QStringLiteral("_PersonFact_PhysicalDescription");
    case 38:
        return QStringLiteral("_PersonFact_Possession");
    case 43:
        return QStringLiteral("_PersonFact_SocialSecurityNumber");
    default:
        return std::nullopt;
    }
}

// The single test for this rule, used for the event itself and for its coordinate, so the two
// cannot be judged differently. A nullptr or an event without a type answers false, and the event
// is then copied as it is.
bool becomesFact(const ManagedObject *oldObject, int fromVersion)
{
    return fromVersion <= 8 && oldObject && oldObject->entity()->name() == u"PersonEvent" &&
           oldObject->valueForKey(QStringLiteral("type")).isValid() &&
           factKeyForOldEventType(oldObject->integerForKey(QStringLiteral("type")));
}

// Whether the object is of the named entity of its own model, or below it (the class tests of the
// version rules, made on the entity so they hold for plain objects too).
bool isKindOf(const ManagedObject *object, const QString &entityName)
{
    // The name is looked up in the model of the object's own context, so the same call works for
    // old and new objects. A name that model lacks answers false.
    const EntityDescription *entity = object->context()->model().entity(entityName);
    return entity && object->entity()->isKindOf(entity);
}

Error copyError(const ManagedObject *object, const QString &detail)
{
    return Error{QStringLiteral("The %1 %2 cannot be converted: %3")
                     .arg(object->entity()->name(), object->objectIDString(), detail)};
}

// Links are set through setValueForKey, whereas attributes are copied with the primitive
// accessors.
Result<void> setToOne(ManagedObject *object, const QString &key, ManagedObject *target)
{
    return object->setValueForKey(key, KeyValueCoding::toVariant(target));
}

Result<ManagedObject *> insertObject(ObjectContext &context, const QString &entityName)
{
    Result<ManagedObject *> object = context.insertNewObject(entityName);
    if (!object)
        return Error{QStringLiteral("A new %1 cannot be made: %2").arg(entityName, object.error())};
    return object;
}

// A citation carrying the page and certainty that the old store kept on the source.
Result<void> insertCitation(ObjectContext &context, ManagedObject *oldSource, ManagedObject *newSource,
                            ManagedObject *newContainer)
{
    // The old source held one page and one certainty for all who cited it. A source cited by three
    // objects therefore gives three citations, each with the same two values.
    Result<ManagedObject *> citation = insertObject(context, QStringLiteral("SourceRelation"));
    if (!citation)
        return Error{citation.error()};
    for (const QString &key : {QStringLiteral("page"), QStringLiteral("certainty")}) {
        if (Result<void> set =
                (*citation)->setPrimitiveValueForKey(key, oldSource->primitiveValueForKey(key));
            !set)
            return copyError(oldSource, set.error());
    }
    if (Result<void> set = setToOne(*citation, QStringLiteral("source"), newSource); !set)
        return copyError(oldSource, set.error());
    if (Result<void> set = setToOne(*citation, QStringLiteral("sourceContainer"), newContainer); !set)
        return copyError(oldSource, set.error());
    return success();
}

// The relation carries the place of the medium among its container's media. The callers give the
// default picture 1.0 and the others 100.0 or more, so the default has the lowest order.
Result<void> insertMediaRelation(ObjectContext &context, ManagedObject *container, ManagedObject *medium,
                                 double order)
{
    Result<ManagedObject *> relation = insertObject(context, QStringLiteral("MediaRelation"));
    if (!relation)
        return Error{relation.error()};
    if (Result<void> set = (*relation)->setPrimitiveValueForKey(QStringLiteral("order"), order); !set)
        return copyError(medium, set.error());
    if (Result<void> set = setToOne(*relation, QStringLiteral("mediaContainer"), container); !set)
        return copyError(medium, set.error());
    if (Result<void> set = setToOne(*relation, QStringLiteral("baseMedia"), medium); !set)
        return copyError(medium, set.error());
    return success();
}

// Removes a store file with the companions SQLite keeps beside it.
void removeStoreFile(const QString &path)
{
    // QFile::remove just answers false for a file that is not there, so companions that were not
    // created need no test.
    for (const QString &suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

// Copies the old file (and an unfolded write-ahead log) into folder, writable, so that opening it
// as a store can change nothing of the original.
Result<QString> privateCopy(const QString &oldPath, const QString &folder)
{
    const QString copy = folder + QStringLiteral("/old-store");
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        // Only the write-ahead log may be missing. The store file itself goes on to the copy,
        // which then reports the error.
        if (!suffix.isEmpty() && !QFileInfo::exists(oldPath + suffix))
            continue;
        if (!QFile::copy(oldPath + suffix, copy + suffix))
            return Error{QStringLiteral("The file “%1” cannot be read.").arg(oldPath + suffix)};
        // QFile::copy takes over the permissions of its source, so the copy of a read-only
        // document would be read-only too.
        QFile::setPermissions(copy + suffix, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return copy;
}

} // namespace

QString DatabaseConverter::dataVersionKey()
{
    return QStringLiteral("DataVersion");
}

QString DatabaseConverter::nameFormatKey()
{
    return QStringLiteral("nameFormat");
}

// The empty name is how convertDatabaseAtPath learns that a version is not an older one. Versions
// below 7 share one model: version 3 becomes max(3, 7) and so "MyDocument7", while 8 gives
// "MyDocument8".
QString DatabaseConverter::modelNameForVersion(int version)
{
    if (version < 0 || version >= currentDataVersion)
        return {};
    return QStringLiteral("MyDocument%1").arg(std::max(version, 7));
}

// Answers true when it has copied the attributes itself and false to have the caller copy them
// all. Only sources up to version 8 need it.
Result<bool> DatabaseConverter::handleMigrationForPropertiesOfOldObject(ManagedObject *oldObject,
                                                                        ManagedObject *newObject,
                                                                        const QStringList &attributeKeys,
                                                                        int fromVersion) const
{
    if (fromVersion > 8 || !isKindOf(newObject, QStringLiteral("Source")))
        return false;
    for (const QString &key : attributeKeys) {
        // These two moved to the citations, where insertCitation writes them.
        if (key == u"page" || key == u"certainty")
            continue;
        if (Result<void> set = newObject->setPrimitiveValueForKey(key, oldObject->primitiveValueForKey(key));
            !set)
            return copyError(oldObject, set.error());
    }
    return true;
}

// The relationship rules. True means the relationship is settled, even if no link was made because
// the other end has no copy yet; false sends it on to linkGenerically. The name comes from the old
// model, while the kind of object is judged by the new one. The order matters: rules above the
// version 8 check hold up to and including 8, those below it only for older files.
Result<bool> DatabaseConverter::handleMigrationForRelationshipDescription(
    const RelationshipDescription *relationshipDescription, const QString &relationshipName,
    ManagedObject *oldObject, ManagedObject *newObject, References &references, int fromVersion) const
{
    if (fromVersion > 8)
        return false;
    ObjectContext &context = *newObject->context();
    const bool toMany = relationshipDescription->isToMany();

    // The medium's old relation set: in the current model "mediaRelations" of a medium are its own media.
    if (relationshipName == u"mediaRelations" && toMany && isKindOf(newObject, QStringLiteral("BaseMedia"))) {
        for (ManagedObject *target : oldObject->objectsForKey(relationshipName)) {
            // A target not yet in the map is passed over here and linked when its own turn comes.
            // The other loops over old targets do the same.
            if (ManagedObject *copy = references.value(target->objectIDString())) {
                if (Result<void> added =
                        newObject->addObject(QStringLiteral("mediaContainerRelations"), copy);
                    !added)
                    return copyError(oldObject, added.error());
            }
        }
        return true;
    }
    // The two ends of the old many-to-many citation link: one citation per pair, made by the end copied
    // second.
    if (relationshipName == u"objects" && toMany && isKindOf(newObject, QStringLiteral("Source"))) {
        // Say a person is copied before the source it cites. At the person's turn the source has
        // no copy and nothing is made; at the source's turn this loop finds the person and makes
        // the citation. As each object enters the map before its links are handled, exactly one of
        // the two turns sees both ends.
        for (ManagedObject *citing : oldObject->objectsForKey(relationshipName)) {
            if (ManagedObject *copy = references.value(citing->objectIDString())) {
                if (Result<void> made = insertCitation(context, oldObject, newObject, copy); !made)
                    return Error{made.error()};
            }
        }
        return true;
    }
    // The mirror case, in which the source was copied first. Page and certainty are still read
    // from the old source, not from the citing object.
    if (relationshipName == u"sources" && toMany && isKindOf(newObject, QStringLiteral("BaseObject"))) {
        for (ManagedObject *source : oldObject->objectsForKey(relationshipName)) {
            if (ManagedObject *copy = references.value(source->objectIDString())) {
                if (Result<void> made = insertCitation(context, source, copy, newObject); !made)
                    return Error{made.error()};
            }
        }
        return true;
    }
    // A person's old events that are facts now join the person's facts.
    if (relationshipName == u"events" && toMany && isKindOf(newObject, QStringLiteral("Person"))) {
        for (ManagedObject *event : oldObject->objectsForKey(relationshipName)) {
            ManagedObject *copy = references.value(event->objectIDString());
            if (!copy)
                continue;
            // The copy's entity decides, not the old type number: an event that was replaced is
            // found in the map as its PersonFact.
            const QString key =
                isKindOf(copy, QStringLiteral("PersonFact")) ? QStringLiteral("facts") : relationshipName;
            if (Result<void> added = newObject->addObject(key, copy); !added)
                return copyError(oldObject, added.error());
        }
        return true;
    }
    // Version 8 needs none of the media rules below.
    if (fromVersion == 8)
        return false;

    // Before version 8 a medium had one owner, and a container its media with a default picture.
    if (relationshipName == u"object" && !toMany && isKindOf(newObject, QStringLiteral("BaseMedia"))) {
        ManagedObject *owner = oldObject->objectForKey(relationshipName);
        ManagedObject *ownerCopy = owner ? references.value(owner->objectIDString()) : nullptr;
        if (!ownerCopy)
            return true; // the relation is made from the owner's side
        // Seen from a single medium, its position among the others is not known, so all but the
        // default picture get the same 100.0. The numbered orders arise in the "media" rule below,
        // when the owner is copied last.
        const double order =
            owner->objectForKey(QStringLiteral("defaultPictureMedia")) == oldObject ? 1.0 : 100.0;
        if (Result<void> made = insertMediaRelation(context, ownerCopy, newObject, order); !made)
            return Error{made.error()};
        return true;
    }
    if (relationshipName == u"media" && toMany && isKindOf(newObject, QStringLiteral("MediaContainer"))) {
        const ManagedObject *defaultPicture = oldObject->objectForKey(QStringLiteral("defaultPictureMedia"));
        double counter = 100.0;
        for (ManagedObject *medium : oldObject->objectsForKey(relationshipName)) {
            ManagedObject *copy = references.value(medium->objectIDString());
            if (!copy)
                continue;
            // The counter also advances past the default picture. Three media with the second as
            // default get 100, 1 and 300. A medium without a copy is skipped and uses up no
            // number.
            const double order = medium == defaultPicture ? 1.0 : counter;
            if (Result<void> made = insertMediaRelation(context, newObject, copy, order); !made)
                return Error{made.error()};
            counter += 100.0;
        }
        return true;
    }
    // The default picture lives on only as the order 1.0 of its relation.
    if (relationshipName == u"defaultPictureMedia" && !toMany &&
        isKindOf(newObject, QStringLiteral("MediaContainer")))
        return true;
    return false;
}

// Used both for ordinary copies and for events turned into facts, so the version rules apply to
// either in the same way.
Result<void> DatabaseConverter::handleRelationshipDescription(
    const RelationshipDescription *relationshipDescription, const QString &relationshipName,
    ManagedObject *oldObject, ManagedObject *newObject, References &references, int fromVersion) const
{
    const Result<bool> handled = handleMigrationForRelationshipDescription(
        relationshipDescription, relationshipName, oldObject, newObject, references, fromVersion);
    if (!handled)
        return Error{handled.error()};
    if (*handled)
        return success();
    return linkGenerically(relationshipDescription, relationshipName, oldObject, newObject, references);
}

// Assumes the relationship has the same name in both models. A target without a copy is no error:
// it is still to come, or it was dropped, as the coordinate of a replaced event is.
Result<void> DatabaseConverter::linkGenerically(const RelationshipDescription *relationshipDescription,
                                                const QString &relationshipName, ManagedObject *oldObject,
                                                ManagedObject *newObject, References &references) const
{
    if (relationshipDescription->isToMany()) {
        for (ManagedObject *target : oldObject->objectsForKey(relationshipName)) {
            if (ManagedObject *copy = references.value(target->objectIDString())) {
                if (Result<void> added = newObject->addObject(relationshipName, copy); !added)
                    return copyError(oldObject, added.error());
            }
        }
        return success();
    }
    ManagedObject *target = oldObject->objectForKey(relationshipName);
    ManagedObject *copy = target ? references.value(target->objectIDString()) : nullptr;
    if (!copy)
        return success();
    if (Result<void> set = setToOne(newObject, relationshipName, copy); !set)
        return copyError(oldObject, set.error());
    return success();
}

// Answers true when the object needs no ordinary copy, either because a fact has taken its place
// or because it is dropped. A coordinate without an event is not dropped, since becomesFact
// answers false for nullptr.
Result<bool> DatabaseConverter::handleNewManagedObjectWithName(const QString &entityName,
                                                               ManagedObject *oldObject,
                                                               References &references,
                                                               ObjectContext &newContext,
                                                               int fromVersion) const
{
    if (fromVersion > 8)
        return false;
    // A coordinate whose event became a fact is dropped, whichever of the two is copied first.
    if (entityName == u"Coordinate")
        return becomesFact(oldObject->objectForKey(QStringLiteral("object")), fromVersion);
    if (entityName != u"PersonEvent" || !becomesFact(oldObject, fromVersion))
        return false;

    // The optional can be read without a test because becomesFact has just found a key for this
    // type.
    const QString factKey = *factKeyForOldEventType(oldObject->integerForKey(QStringLiteral("type")));
    Result<ManagedObject *> fact = insertObject(newContext, QStringLiteral("PersonFact"));
    if (!fact)
        return Error{fact.error()};
    // The fact is entered under the old event's ID, so whatever pointed to the event finds the
    // fact. This must come before the links, as in insertNewManagedObjectWithName.
    references.insert(oldObject->objectIDString(), *fact);
    for (const RelationshipDescription *relationship : oldObject->entity()->relationships()) {
        // The event's coordinate is dropped by the rule above, so there is nothing to link.
        if (relationship->name() == coordinateRelationKey)
            continue;
        const Result<void> linked = handleRelationshipDescription(relationship, relationship->name(),
                                                                  oldObject, *fact, references, fromVersion);
        if (!linked)
            return Error{linked.error()};
    }
    // Only the description and the kind carry over; the fact keeps its own new creation date.
    const QVariant description = oldObject->primitiveValueForKey(QStringLiteral("userDescription"));
    if (Result<void> set = (*fact)->setPrimitiveValueForKey(QStringLiteral("value"), description); !set)
        return copyError(oldObject, set.error());
    // The old number is translated, not copied: 8 leads to "_PersonFact_CasteName", and
    // factTypeForKey gives that key's number in the current model.
    const int type = PersonFact::factTypeForKey(factKey);
    if (Result<void> set = (*fact)->setPrimitiveValueForKey(QStringLiteral("type"), type); !set)
        return copyError(oldObject, set.error());
    return true;
}

// Copies one old object in a fixed order: replacement rule, insertion, entry in the map,
// relationships, attributes. The first error is handed up and ends the whole conversion, so a
// half-copied object need not be undone here.
Result<void> DatabaseConverter::insertNewManagedObjectWithName(const QString &entityName,
                                                               ManagedObject *oldObject,
                                                               References &references,
                                                               ObjectContext &newContext,
                                                               int fromVersion) const
{
    const Result<bool> replaced =
        handleNewManagedObjectWithName(entityName, oldObject, references, newContext, fromVersion);
    if (!replaced)
        return Error{replaced.error()};
    if (*replaced)
        return success();

    Result<ManagedObject *> newObject = insertObject(newContext, entityName);
    if (!newObject)
        return Error{newObject.error()};
    // Recorded before any link, so that targets copied later find this object.
    references.insert(oldObject->objectIDString(), *newObject);
    for (const RelationshipDescription *relationship : oldObject->entity()->relationships()) {
        const Result<void> linked = handleRelationshipDescription(
            relationship, relationship->name(), oldObject, *newObject, references, fromVersion);
        if (!linked)
            return linked;
    }
    // The names come from the old entity. An attribute that exists only in the current model is
    // not touched and keeps what the insertion gave it.
    QStringList attributeKeys;
    for (const AttributeDescription *attribute : oldObject->entity()->attributes())
        attributeKeys.append(attribute->name());
    const Result<bool> copied =
        handleMigrationForPropertiesOfOldObject(oldObject, *newObject, attributeKeys, fromVersion);
    if (!copied)
        return Error{copied.error()};
    if (*copied)
        return success();
    for (const QString &key : std::as_const(attributeKeys)) {
        if (Result<void> set =
                (*newObject)->setPrimitiveValueForKey(key, oldObject->primitiveValueForKey(key));
            !set)
            return copyError(oldObject, set.error());
    }
    return success();
}

void DatabaseConverter::removeAllCustomClassesFromMoM(ObjectModel &model)
{
    model.removeAllCustomClasses();
}

// Gives the failures of convertDatabaseAtPath one common opening, with the particular reason after
// it.
Error DatabaseConverter::generalError(const QString &reason)
{
    return Error{QStringLiteral("The document could not be converted: %1").arg(reason)};
}

// Entities named in m_entityOrder come first, the remaining leaves follow in model order. With
// leaves A, B, C, D and the order C, X, C, A the answer is C, A, B, D: unknown and repeated names
// fall out, and no leaf is lost.
QStringList DatabaseConverter::copyOrder(const ObjectModel &oldModel) const
{
    QStringList leaves;
    for (const EntityDescription *entity : oldModel.entities()) {
        // Only leaf entities are fetched, so each old object is fetched once, under its own entity.
        if (entity->subentities().empty())
            leaves.append(entity->name());
    }
    QStringList order;
    for (const QString &name : m_entityOrder) {
        if (leaves.contains(name) && !order.contains(name))
            order.append(name);
    }
    for (const QString &name : std::as_const(leaves)) {
        if (!order.contains(name))
            order.append(name);
    }
    return order;
}

Result<void> DatabaseConverter::migrateOldMOC(ObjectContext &oldContext, int version,
                                              ObjectContext &newContext) const
{
    // One map for the whole run, because links cross entities. Its keys are ID strings of the old
    // store, which saving the new context does not affect.
    References references;
    for (const QString &entityName : copyOrder(oldContext.model())) {
        const Result<QList<ManagedObject *>> objects =
            oldContext.executeFetchRequest(FetchRequest(entityName));
        if (!objects)
            return Error{QStringLiteral("The objects of the entity %1 cannot be read: %2")
                             .arg(entityName, objects.error())};
        for (ManagedObject *oldObject : *objects) {
            const Result<void> copied =
                insertNewManagedObjectWithName(entityName, oldObject, references, newContext, version);
            if (!copied)
                return copied;
        }
        // Saving after each entity, not once at the end, writes the copies out in portions and
        // lets an error name the entity it arose in.
        if (Result<void> saved = newContext.save(); !saved)
            return Error{QStringLiteral("The copies of the entity %1 cannot be saved: %2")
                             .arg(entityName, saved.error())};
        // The old objects are needed again only by their IDs and the few values the rules read.
        oldContext.refreshAllRegisteredObjects();
    }
    return success();
}

// All checks come before the first file is created, and the original is only inspected and copied,
// not opened as a store.
Result<void> DatabaseConverter::convertDatabaseAtPath(const QString &oldPath, int version,
                                                      PersistentStore::Type persistantStoreType,
                                                      const QString &newPath) const
{
    const QString oldModelName = modelNameForVersion(version);
    if (oldModelName.isEmpty())
        return generalError(QStringLiteral("there is no older data version %1.").arg(version));
    if (!QFileInfo(oldPath).isFile())
        return generalError(QStringLiteral("there is no file “%1”.").arg(oldPath));
    if (PersistentStore::typeOfFileAtPath(oldPath) != persistantStoreType)
        return generalError(
            QStringLiteral("the file “%1” is not a store of the expected type.").arg(oldPath));
    // An existing target must be refused here, because a later failure removes whatever lies at
    // newPath. The link test catches a symbolic link whose target is gone, for which exists
    // answers false.
    if (QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink())
        return generalError(QStringLiteral("there is already a file “%1”.").arg(newPath));

    const Result<std::shared_ptr<ObjectModel>> currentModel =
        ObjectModel::named(QStringLiteral("MyDocument"));
    if (!currentModel)
        return generalError(currentModel.error());
    const Result<std::shared_ptr<ObjectModel>> oldModel = ObjectModel::named(oldModelName);
    if (!oldModel)
        return generalError(oldModel.error());
    // Old objects are read as plain data, without any behaviour of the entity classes.
    removeAllCustomClassesFromMoM(**oldModel);
    registerModelClasses();

    // Declared outside the block of the contexts, so the folder is deleted only after the old
    // store in it has been closed.
    QTemporaryDir workFolder;
    if (!workFolder.isValid())
        return generalError(
            QStringLiteral("no private folder for the old file: %1").arg(workFolder.errorString()));
    const Result<QString> oldCopy = privateCopy(oldPath, workFolder.path());
    if (!oldCopy)
        return generalError(oldCopy.error());

    Result<void> result = success();
    {
        ObjectContext oldContext(*oldModel);
        ObjectContext newContext(*currentModel);
        // Without an undo manager, neither context collects undo steps for the objects being
        // copied.
        oldContext.setUndoManager(nullptr);
        newContext.setUndoManager(nullptr);
        // The lambda lets each step leave early with its error, while the removal of the new file
        // stays in one place below.
        const auto run = [&]() -> Result<void> {
            if (Result<void> opened = oldContext.openStore(*oldCopy, persistantStoreType); !opened)
                return Error{opened.error()};
            if (Result<void> created = newContext.openStore(newPath, PersistentStore::Type::SQLite); !created)
                return Error{created.error()};
            // The present metadata is read, extended by two entries and put back, so whatever the
            // store wrote there itself is kept.
            QVariantMap metadata = newContext.store()->metadata();
            metadata.insert(dataVersionKey(), currentDataVersion);
            // The old file does not supply the name format; the new document starts with the
            // user's default.
            metadata.insert(nameFormatKey(), int(UserDefaults::standard().integer(nameFormatKey())));
            newContext.store()->setMetadata(metadata);
            oldContext.processPendingChanges();
            newContext.processPendingChanges();
            if (Result<void> saved = newContext.save(); !saved)
                return Error{saved.error()};
            if (Result<void> copied = migrateOldMOC(oldContext, version, newContext); !copied)
                return copied;
            // migrateOldMOC has saved after each entity; this last round takes in changes still
            // pending after it.
            newContext.processPendingChanges();
            return newContext.save();
        };
        result = run();
    } // both stores are closed here, before the new file is kept or removed
    if (result)
        return success();
    // Reached by any failure inside run, also when the new store was only partly filled. The log
    // gets the bare reason, the caller the one wrapped by generalError.
    removeStoreFile(newPath);
    qWarning().noquote() << "DatabaseConverter:" << result.error();
    return generalError(result.error());
}
