#pragma once
// Converts a document store of an older data version into a new SQLite store of the current model
// ("MyDocument", data version 9): every object of the old store is copied, and what changed between
// the versions is rewritten on the way (sources cited through a many-to-many link become citations,
// media owned by one container become ordered media relations, a medium's old relation set gets its
// new name, six kinds of person events become person facts).
//
// The old models are the resources "MyDocument<v>"; versions 0 to 6 share the layout of version 7
// (nothing changed before 7), so they read through "MyDocument7". Up to version 8 a source kept
// "page" and "certainty" and its citing objects ("objects", many-to-many with "sources" of a source
// container), and a medium was a plain note container whose relation set was named "mediaRelations";
// before 8 a medium had one owner ("object", with the owner's "media" and "defaultPictureMedia") and
// there were no media relations. Old objects are plain managed objects (the old model carries no
// classes); attributes are copied as stored values, so the current classes' setters do not recompute
// derived values halfway through a copy.
//
// All or nothing: the old file is only read, from a private copy, and stays byte for byte as it was;
// a conversion that fails in any step (a model, store, fetch, copy or save) removes the new file and
// answers the error. The caller decides what happens to the old file.
//
// One converter per conversion; it owns nothing but its settings. Main thread only.

#include "platform/foundation/Result.h"
#include "platform/store/PersistentStore.h"

#include <QHash>
#include <QString>
#include <QStringList>

class ManagedObject;
class ObjectContext;
class ObjectModel;
class RelationshipDescription;

class DatabaseConverter final {
public:
    // Old object's URI string → the new object made from it; lives for one conversion.
    using References = QHash<QString, ManagedObject *>;

    static constexpr int currentDataVersion = 9;
    static QString dataVersionKey(); // "DataVersion"
    static QString nameFormatKey();  // "nameFormat"
    // The model resource a store of the version was written with; empty for 9 and above or below 0.
    static QString modelNameForVersion(int version);

    DatabaseConverter() = default;

    // Rule for attribute values: a source keeps every attribute but "page" and "certainty" (they
    // moved to the citations). True when it copied the attributes itself; fails when a value cannot
    // be set.
    Result<bool> handleMigrationForPropertiesOfOldObject(ManagedObject *oldObject, ManagedObject *newObject,
                                                         const QStringList &attributeKeys,
                                                         int fromVersion) const;
    // Rules for relationships that changed; true when the relationship was dealt with.
    Result<bool> handleMigrationForRelationshipDescription(
        const RelationshipDescription *relationshipDescription, const QString &relationshipName,
        ManagedObject *oldObject, ManagedObject *newObject, References &references, int fromVersion) const;
    // Links one relationship of a new object to the copies of the old object's targets; targets not
    // copied yet are skipped (the link is made from their side).
    Result<void> handleRelationshipDescription(const RelationshipDescription *relationshipDescription,
                                               const QString &relationshipName, ManagedObject *oldObject,
                                               ManagedObject *newObject, References &references,
                                               int fromVersion) const;
    // Rule for old objects that become an object of another entity (person events that are facts
    // now) or are dropped (the coordinate of such an event); true when it dealt with the object.
    Result<bool> handleNewManagedObjectWithName(const QString &entityName, ManagedObject *oldObject,
                                                References &references, ObjectContext &newContext,
                                                int fromVersion) const;
    // Copies one old object into newContext.
    Result<void> insertNewManagedObjectWithName(const QString &entityName, ManagedObject *oldObject,
                                                References &references, ObjectContext &newContext,
                                                int fromVersion) const;

    static void removeAllCustomClassesFromMoM(ObjectModel &model);
    // The error of a failed conversion; reason says which step failed.
    static Error generalError(const QString &reason);

    // Copies every object of the old context into the new one, entity by entity, saving the new
    // context after each. Fails at the first fetch, copy or save that fails.
    Result<void> migrateOldMOC(ObjectContext &oldContext, int version, ObjectContext &newContext) const;

    // The whole conversion: the store at oldPath (data version `version`, of the given type) becomes
    // a new SQLite store at newPath with the metadata "DataVersion" = 9 and "nameFormat" = the user
    // setting. Fails, leaving no file at newPath and oldPath untouched, for a version outside 0 to 8,
    // a missing old file or one of another type, a file already at newPath, a missing model, or any
    // failed step.
    Result<void> convertDatabaseAtPath(const QString &oldPath, int version,
                                       PersistentStore::Type persistantStoreType,
                                       const QString &newPath) const;

    // The order in which the old model's leaf entities are copied: the named ones first, the rest in
    // the model's order (the default). Results that depend on it are the media relations of stores
    // before version 8 (which end makes a relation decides its order).
    void setEntityOrder(const QStringList &entityNames) { m_entityOrder = entityNames; }

private:
    QStringList copyOrder(const ObjectModel &oldModel) const;
    Result<void> linkGenerically(const RelationshipDescription *relationshipDescription,
                                 const QString &relationshipName, ManagedObject *oldObject,
                                 ManagedObject *newObject, References &references) const;

    QStringList m_entityOrder;
};
