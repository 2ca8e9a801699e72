#pragma once
// One object of an entity, owned by its ObjectContext (never deleted by anyone else; a deleted
// object stays allocated, marked isDeleted, until its context goes or, once saved and a fault,
// ObjectContext::forgetSavedFaultsAfter frees it). Values live in slot vectors
// laid out by the entity description; a fault holds only its key and loads its row on first touch.
//
// Setters come in two kinds. The observed setters (setValueForKey, addObject, removeObject) keep
// inverse relationships in step, record undo, put the object into the context's change sets and
// notify the observers of the key and of every derived key registered as depending on it. The
// primitive setters change the stored value only: no inverse, no undo, no notification (the object
// is still saved).
//
// Subclasses are registered per class name (registerClass) and answer derived keys by overriding
// valueForKey; they may override the hooks awakeFromInsert, awakeFromFetch, didChangeValueForKey,
// valueForUndefinedKey, setValueForUndefinedKey and setValueThroughAccessor. Key dependencies
// (registerKeyDependencies) hold for the class and every entity below it in the model.
//
// To-many values are lists in creation order of their members (their primary keys), the same
// before and after a save and reopen.

#include "platform/foundation/Result.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectID.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class AttributeDescription;
class EntityDescription;
class ObjectContext;
class PropertyDescription;
class RelationshipDescription;

class ManagedObject : public KeyValueCoding {
public:
    using Factory = std::function<std::unique_ptr<ManagedObject>()>;

    ManagedObject();
    ~ManagedObject() override;
    ManagedObject(const ManagedObject &) = delete;
    ManagedObject &operator=(const ManagedObject &) = delete;

    // Objects live in chunks of their own, apart from their values, so that the memory of values
    // dropped by faulting goes back to the system instead of staying between live objects.
    static void *operator new(std::size_t size);
    static void operator delete(void *pointer, std::size_t size);

    // Objects of entities whose class is className are made by factory (later calls replace).
    static void registerClass(const QString &className, Factory factory);
    template <typename T> static void registerClass(const QString &className)
    {
        registerClass(className, [] { return std::make_unique<T>(); });
    }
    // Observers of derivedKey are told whenever one of affectingKeys changes, on objects of every
    // entity whose class or any ancestor entity's class is className. Keys, not key paths.
    static void registerKeyDependencies(const QString &className, const QString &derivedKey,
                                        const QStringList &affectingKeys);

    const EntityDescription *entity() const { return m_entity; }
    ObjectContext *context() const { return m_context; }
    ManagedObject *asManagedObject() final { return this; }
    const ManagedObject *asManagedObject() const final { return this; }

    ObjectID objectID() const;
    QString objectIDString() const;
    qint64 primaryKey() const { return m_primaryKey; }

    bool isFault() const { return m_flags & Fault; }
    bool isInserted() const;
    bool isUpdated() const;
    bool isDeleted() const { return m_flags & Deleted; }
    // Whether there is an object and it is not deleted: what a view may still show of it.
    static bool isLive(const ManagedObject *object) { return object && !object->isDeleted(); }
    bool hasChanges() const;

    // Stored keys answer their value (a to-one as KeyValueCoding *, a to-many as a QVariantList of
    // them); other keys go to valueForUndefinedKey.
    QVariant valueForKey(const QString &key) const override;
    // The observed setter. Fails, changing nothing, for an unknown key (through
    // setValueForUndefinedKey), a value of the wrong kind, an object of another context or entity,
    // or a deleted object.
    Result<void> setValueForKey(const QString &key, const QVariant &value);
    // The observed setter along a path: all but the last key are followed with valueForKeyPath.
    Result<void> setValueForKeyPath(const QString &keyPath, const QVariant &value);

    // Typed reads of stored or derived keys (nil reads as empty, 0, false, nullptr).
    QString stringForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QDateTime dateForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;
    ManagedObject *objectForKey(const QString &key) const;
    QList<ManagedObject *> objectsForKey(const QString &key) const;
    // The members of a stored to-many key as objectsForKey lists them, without a copy; nullptr for
    // any other key. Valid until that list changes.
    const std::vector<ManagedObject *> *membersForKey(const QString &key) const;

    // Observed changes of one member of a to-many relationship, inverses kept in step.
    Result<void> addObject(const QString &key, ManagedObject *member);
    Result<void> removeObject(const QString &key, ManagedObject *member);

    // Stored attributes and to-one relationships only; invalid for any other key.
    QVariant primitiveValueForKey(const QString &key) const;
    // The same for a property of this object's entity as entity()->property(key) answers it (or
    // nullptr), without the look-up by name, for callers that read many objects of one entity.
    QVariant primitiveValue(const PropertyDescription *property) const;
    // primitiveValueForKey without the copy, for reads that only look at the value: valid until the
    // object changes or turns into a fault. Model getters read several of them per change.
    const QVariant &primitiveValueInPlace(const QString &key) const;
    // Stores without inverse, undo or notification. Fails for a to-many or unknown key or a bad value.
    Result<void> setPrimitiveValueForKey(const QString &key, const QVariant &value);

    // Announcements around a change; code calls them for derived keys of any object. The base
    // didChangeValueForKey tells the observers of the key and of the keys that depend on it.
    void willChangeValueForKey(const QString &key);
    virtual void didChangeValueForKey(const QString &key);

    // Called once after insertion (defaults are set; no notification is pending for it yet).
    virtual void awakeFromInsert();
    // Called when the object's values were read from the store.
    virtual void awakeFromFetch();
    // The base answers nil and warns once per entity and key.
    virtual QVariant valueForUndefinedKey(const QString &key) const;
    // The base refuses with an error that names the entity and the key.
    virtual Result<void> setValueForUndefinedKey(const QString &key, const QVariant &value);
    // A class whose setter of a stored key does more than store (keeps a cache in step) answers
    // true here after running that setter, so that setValueForKey from generic code (bindings, the
    // store's callers) takes the same road. While it runs, setValueForKey on this object stores
    // directly, so the setter itself may use it. The base answers false.
    virtual bool setValueThroughAccessor(const QString &key, const QVariant &value);

protected:
    // The observed setter without setValueThroughAccessor: for the accessor's own base steps, which
    // would otherwise run the accessor a second time from inside it.
    Result<void> setValueForKeyBypassingAccessor(const QString &key, const QVariant &value);

private:
    friend class ObjectContext;
    friend class ObjectContextPrivate;
    friend class SqliteStore;
    friend class BinaryStore;

    enum Flag : quint32 {
        Fault = 1u << 0,
        Persisted = 1u << 1, // its row is in the store as of the last save or load
        Deleted = 1u << 2,
        Dirty = 1u << 3, // changed since the last save
        InInsertedList = 1u << 4,
        InUpdatedList = 1u << 5,
        InDeletedList = 1u << 6,
        PendingInserted = 1u << 7,
        PendingUpdated = 1u << 8,
        PendingDeleted = 1u << 9,
        InPendingList = 1u << 10,
        Observed = 1u << 11,     // someone observes a key of this object (side table in the context)
        InAccessor = 1u << 12,   // setValueThroughAccessor is running
        ValuesDirty = 1u << 13,  // a stored value (not only a to-many list) changed since the last save
        InLoadedList = 1u << 14, // in the context's list of objects that hold values
        Forgotten = 1u << 15,    // taken out of the context by forgetSavedFaultsAfter, kept to be caught
    };

    struct List {
        std::vector<ManagedObject *> members; // by primary key
        bool loaded = false;
    };

    void fire() const;
    // The slot of a stored attribute or to-one, loaded; an invalid value for any other property.
    const QVariant &storedValue(const PropertyDescription *property) const;

    const EntityDescription *m_entity = nullptr;
    ObjectContext *m_context = nullptr;
    qint64 m_primaryKey = 0;
    std::vector<QVariant> m_values;
    std::vector<List> m_lists;
    quint32 m_flags = 0;
    quint32 m_dirtyLists = 0; // bit per list slot (slots from 31 on share the last bit)
    qint32 m_version = 0;     // Z_OPT
};

Q_DECLARE_METATYPE(ManagedObject *)
