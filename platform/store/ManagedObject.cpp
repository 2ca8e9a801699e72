/*
 * Holds the class registry, the memory pool for managed objects and the access to their values by
 * key. A read looks up the property in the entity, fires a fault so that its values are loaded,
 * and then takes the value slot or the member list. An observed write checks and coerces the value
 * first and then hands the change to the context's private part. A primitive write fills the slot
 * itself and marks the object for saving. The bits of m_flags carry the state these paths share,
 * such as deleted, fault or running accessor.
 */
#include "platform/store/ManagedObject.h"

#include "platform/store/ClassRegistry.h"
#include "platform/store/ObjectContextPrivate.h"
#include "platform/store/ObjectModel.h"

#include <QSet>
#include <QtDebug>

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>

namespace {

struct ClassRegistry {
    QHash<QString, ManagedObject::Factory> factories;
    QHash<QString, std::vector<std::pair<QString, QStringList>>> dependencies;
    // Changes with every registerKeyDependencies. It is apart from classGeneration because a new
    // dependency leaves the factories table, and so the pointers into it, untouched.
    int generation = 0;
    int classGeneration = 0; // changes with every registerClass
};

// Built on the first call, so classes can be registered from static initialisers of other files,
// whatever order those run in.
ClassRegistry &registry()
{
    static ClassRegistry instance;
    return instance;
}

// The managed object a variant holds, or nullptr.
ManagedObject *managedObjectOf(const QVariant &value)
{
    KeyValueCoding *object = KeyValueCoding::fromVariant(value);
    return object ? object->asManagedObject() : nullptr;
}

// The text in what stands between the two names: “has no key” for the entity Man and the key age
// reads: The entity “Man” has no key “age”.
Result<void> keyError(const EntityDescription *entity, const QString &key, const QString &what)
{
    return Error{QStringLiteral("The entity “%1” %2 “%3”.").arg(entity->name(), what, key)};
}

// Size classes of 16 bytes up to 512, carved from 2 MB chunks (kept for the process: freed
// objects are reused). Larger objects go to the global heap. Main thread only, like the contexts.
// A chunk is aligned to its size and offered for a huge page: a bulk insert then takes one page
// fault per chunk instead of one per 4 KB, which costs more than the objects' construction.
class ObjectPool {
public:
    static constexpr std::size_t granule = 16;
    static constexpr std::size_t largest = 512;
    static constexpr std::size_t chunkSize = 2 * 1024 * 1024;

    void *allocate(std::size_t size)
    {
        if (size > largest)
            return ::operator new(size);
        // Rounds up to whole granules: 40 bytes give (40 + 15) / 16 = 3, a block of 48 bytes. The
        // largest size, 512, gives 32, the last index of m_free.
        const std::size_t index = (size + granule - 1) / granule;
        if (FreeNode *node = m_free[index]) {
            m_free[index] = node->next;
            return node;
        }
        const std::size_t rounded = index * granule;
        // What is left of the old chunk, at most 496 bytes, is given up here. newChunk throws
        // before either member changes, so a failed mapping leaves the pool as it was.
        if (m_left < rounded) {
            m_next = static_cast<char *>(newChunk());
            m_left = chunkSize;
        }
        void *result = m_next;
        m_next += rounded;
        m_left -= rounded;
        return result;
    }

    // The size must be the one given to allocate, because it alone decides between heap and pool
    // and picks the free list. For objects deleted through a base pointer the virtual destructor
    // sees to that: the size passed is that of the actual class.
    void release(void *pointer, std::size_t size)
    {
        if (!pointer)
            return;
        if (size > largest) {
            ::operator delete(pointer);
            return;
        }
        const std::size_t index = (size + granule - 1) / granule;
        auto *node = static_cast<FreeNode *>(pointer);
        // The link is written into the released block itself, so a free list needs no memory of
        // its own. The smallest block of 16 bytes has room for the pointer. The last block
        // released is the first one reused.
        node->next = m_free[index];
        m_free[index] = node;
    }

private:
    struct FreeNode {
        FreeNode *next;
    };

    // mmap promises page alignment only, so twice the size is mapped, which must contain one
    // aligned chunk, and the rest is given back. With a mapping that begins at 3 MB, aligned is 4
    // MB: the head from 3 to 4 MB and the tail from 6 to 7 MB are unmapped. A mapping that is
    // aligned already has no head and a tail of 2 MB.
    static void *newChunk()
    {
        void *mapped =
            mmap(nullptr, 2 * chunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (begin + chunkSize - 1) & ~std::uintptr_t(chunkSize - 1);
        if (aligned > begin)
            munmap(mapped, aligned - begin);
        if (const std::uintptr_t tail = begin + 2 * chunkSize - (aligned + chunkSize))
            munmap(reinterpret_cast<void *>(aligned + chunkSize), tail);
        void *chunk = reinterpret_cast<void *>(aligned);
        madvise(chunk, chunkSize, MADV_HUGEPAGE); // a hint; without huge pages it works as well
        return chunk;
    }
    FreeNode *m_free[largest / granule + 1] = {};
    char *m_next = nullptr;
    std::size_t m_left = 0;
};

ObjectPool &pool()
{
    // Never destroyed: contexts in static storage may free objects after it would be.
    alignas(ObjectPool) static unsigned char storage[sizeof(ObjectPool)];
    static ObjectPool *instance = ::new (storage) ObjectPool;
    return *instance;
}

} // namespace

// Under AddressSanitizer objects come from the global heap: a pooled object that is used after
// its release would be invisible to it.
#if defined(__SANITIZE_ADDRESS__)
void *ManagedObject::operator new(std::size_t size)
{
    return ::operator new(size);
}

void ManagedObject::operator delete(void *pointer, std::size_t)
{
    ::operator delete(pointer);
}
#else
void *ManagedObject::operator new(std::size_t size)
{
    return pool().allocate(size);
}

void ManagedObject::operator delete(void *pointer, std::size_t size)
{
    pool().release(pointer, size);
}
#endif

ManagedObject::Factory registeredFactory(const QString &className)
{
    return registry().factories.value(className);
}

const ManagedObject::Factory *registeredFactoryPointer(const QString &className)
{
    const auto it = registry().factories.constFind(className);
    return it == registry().factories.constEnd() ? nullptr : &it.value();
}

int registeredClassGeneration()
{
    return registry().classGeneration;
}

int registeredDependencyGeneration()
{
    return registry().generation;
}

const std::vector<std::pair<QString, QStringList>> *registeredDependencies(const QString &className)
{
    const auto it = registry().dependencies.constFind(className);
    return it == registry().dependencies.constEnd() ? nullptr : &it.value();
}

ManagedObject::ManagedObject() = default;
ManagedObject::~ManagedObject() = default;

void ManagedObject::registerClass(const QString &className, Factory factory)
{
    registry().factories.insert(className, std::move(factory));
    ++registry().classGeneration;
}

void ManagedObject::registerKeyDependencies(const QString &className, const QString &derivedKey,
                                            const QStringList &affectingKeys)
{
    // Entries are appended and not merged: registering the same derived key twice leaves two
    // entries, and a reader of the table has to consider both.
    registry().dependencies[className].emplace_back(derivedKey, affectingKeys);
    ++registry().generation;
}

ObjectID ManagedObject::objectID() const
{
    return ObjectID(m_entity, m_primaryKey, m_context->storeIdentifier());
}

QString ManagedObject::objectIDString() const
{
    return objectID().uriString();
}

bool ManagedObject::isInserted() const
{
    return !(m_flags & (Persisted | Deleted));
}

bool ManagedObject::isUpdated() const
{
    // Masks three bits and compares with two: the object must have a row and be changed, and must
    // not be deleted. A new object that is Dirty therefore counts as inserted, not as updated.
    return (m_flags & (Persisted | Deleted | Dirty)) == (Persisted | Dirty);
}

bool ManagedObject::hasChanges() const
{
    // A deletion is a change only if the store has a row to remove. An object inserted and deleted
    // between two saves has no changes.
    return isInserted() || isUpdated() || ((m_flags & Deleted) && (m_flags & Persisted));
}

void ManagedObject::fire() const
{
    // Loading does not count as a change to the object, hence the const method and the const_cast.
    // The test for Forgotten sits inside this branch, so a forgotten object is caught as long as
    // its Fault bit is set as well.
    if (m_flags & Fault) {
        if (m_flags & Forgotten)
            qFatal("ManagedObject: %s %lld was used after the context forgot it; ask the context for it "
                   "again by key",
                   qUtf8Printable(m_entity->name()), static_cast<long long>(m_primaryKey));
        m_context->d->fulfill(const_cast<ManagedObject *>(this));
    }
}

QVariant ManagedObject::valueForKey(const QString &key) const
{
    const PropertyDescription *property = m_entity->property(key);
    if (!property)
        return valueForUndefinedKey(key);
    fire();
    if (property->isAttribute())
        return m_values[property->slot()];
    const auto *relationship = static_cast<const RelationshipDescription *>(property);
    if (!relationship->isToMany())
        return m_values[property->slot()];
    // Firing is not enough for a to-many key, whose list is loaded separately, per slot. The slot
    // number counts within m_lists here, but within m_values for attributes and to-one
    // relationships.
    m_context->d->loadList(const_cast<ManagedObject *>(this), property->slot());
    const std::vector<ManagedObject *> &members = m_lists[property->slot()].members;
    QVariantList list;
    list.reserve(qsizetype(members.size()));
    for (ManagedObject *member : members)
        list.append(KeyValueCoding::toVariant(member));
    return list;
}

namespace {

// Checks a value before it goes into a relationship. Nil is a success that holds nullptr, so
// callers must look at the Result first and at the pointer second. Objects of sub-entities of the
// destination pass the entity check.
Result<ManagedObject *> objectOf(const ManagedObject *owner, const RelationshipDescription *relationship,
                                 const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return static_cast<ManagedObject *>(nullptr);
    auto *object = managedObjectOf(value);
    // Callers may also pass a variant made from a ManagedObject *, which fromVariant refuses
    // because it compares the exact type.
    if (!object)
        object = value.value<ManagedObject *>();
    // Composed only on failure: this check runs for every relationship change.
    const auto where = [&] {
        return QStringLiteral("the key “%1” of entity “%2”")
            .arg(relationship->name(), owner->entity()->name());
    };
    if (!object)
        return Error{QStringLiteral("The value for %1 is not an object.").arg(where())};
    if (object->context() != owner->context())
        return Error{QStringLiteral("The object for %1 belongs to another context.").arg(where())};
    if (!object->entity()->isKindOf(relationship->destination()))
        return Error{QStringLiteral("An object of entity “%1” cannot be set for %2.")
                         .arg(object->entity()->name(), where())};
    if (object->isDeleted())
        return Error{QStringLiteral("A deleted object cannot be set for %1.").arg(where())};
    return object;
}

} // namespace

Result<void> ManagedObject::setValueForKey(const QString &key, const QVariant &value)
{
    const PropertyDescription *property = m_entity->property(key);
    if (!property)
        return setValueForUndefinedKey(key, value);
    if (m_flags & Deleted)
        return keyError(m_entity, key, QStringLiteral("object is deleted; it cannot change the key"));
    // The bit is set before the accessor runs, so a setValueForKey from inside it skips this block
    // instead of calling the accessor again without end. It covers the whole object, not one key.
    // An accessor that answers true has settled the matter and nothing more is stored here; on
    // false the ordinary store below follows.
    if (!(m_flags & InAccessor)) {
        m_flags |= InAccessor;
        const bool handled = setValueThroughAccessor(key, value);
        m_flags &= ~InAccessor;
        if (handled)
            return success();
    }
    // The slots of a fault have to be loaded before the current value can be compared with the new
    // one.
    fire();
    ObjectContextPrivate *d = m_context->d.get();
    if (property->isAttribute()) {
        const auto *attribute = static_cast<const AttributeDescription *>(property);
        std::optional<QVariant> coerced;
        // A value that already fits is used by reference, without a copy; coerced stays empty
        // then. A failed conversion returns before anything is stored or announced.
        if (!attribute->takesAsIs(value)) {
            Result<QVariant> converted = attribute->coerce(value);
            if (!converted)
                return Error{converted.error()};
            coerced = std::move(*converted);
        }
        const QVariant &current = m_values[property->slot()];
        if (!coerced && &value == &current)
            coerced = value; // the store below must not read the slot it overwrites
        const QVariant &stored = coerced ? *coerced : value;
        // An equal value ends here, with nothing stored and nothing announced. Validity is
        // compared too, so that nil does not pass for a value that merely compares equal to it.
        if (current.isValid() == stored.isValid() && current == stored)
            return success();
        // The store stands between the two announcements, so whoever is told by
        // didChangeValueForKey already reads the new value.
        willChangeValueForKey(key);
        d->rawSetValue(this, property->slot(), stored);
        didChangeValueForKey(key);
        return success();
    }
    const auto *relationship = static_cast<const RelationshipDescription *>(property);
    if (!relationship->isToMany()) {
        const Result<ManagedObject *> target = objectOf(this, relationship, value);
        if (!target)
            return Error{target.error()};
        // The target may be nullptr, which clears the relationship. The two announcements made
        // above for attributes are not made here; the whole change is handed to the context's
        // private part.
        d->setToOne(this, relationship, *target);
        return success();
    }
    // A nil value leaves this empty and so empties the relationship. Nil elements are dropped and
    // repeated ones kept once: the list a, b, a, nil becomes a, b.
    std::vector<ManagedObject *> members;
    if (value.isValid() && !value.isNull()) {
        if (!value.canConvert<QVariantList>())
            return Error{QStringLiteral("The value for the to-many key “%1” of entity “%2” is not a list.")
                             .arg(key, m_entity->name())};
        const QVariantList list = value.toList();
        QSet<ManagedObject *> seen;
        for (const QVariant &element : list) {
            const Result<ManagedObject *> member = objectOf(this, relationship, element);
            if (!member)
                return Error{member.error()};
            if (*member && !seen.contains(*member)) {
                seen.insert(*member);
                members.push_back(*member);
            }
        }
    }
    // Reached only after every element has passed its check, so a bad third element leaves the
    // relationship as it was rather than half replaced.
    d->setToMany(this, relationship, std::move(members));
    return success();
}

bool ManagedObject::setValueThroughAccessor(const QString &, const QVariant &)
{
    return false;
}

Result<void> ManagedObject::setValueForKeyBypassingAccessor(const QString &key, const QVariant &value)
{
    // Remembers whether an accessor was already running. If it was, the bit must stay set on
    // return, or the accessor's next setValueForKey would enter the accessor again.
    const bool inAccessor = m_flags & InAccessor;
    m_flags |= InAccessor;
    Result<void> result = setValueForKey(key, value);
    if (!inAccessor)
        m_flags &= ~InAccessor;
    return result;
}

Result<void> ManagedObject::setValueForKeyPath(const QString &keyPath, const QVariant &value)
{
    // Splits at the last dot: “man.address.city” reads “man.address” and sets “city” on the object
    // found there, through that object's own setValueForKey and accessor.
    const qsizetype dot = keyPath.lastIndexOf(u'.');
    if (dot < 0)
        return setValueForKey(keyPath, value);
    // A path through a to-many key answers a list, which is no object, so it fails below like a
    // path that meets nil.
    auto *target = managedObjectOf(valueForKeyPath(keyPath.left(dot)));
    if (!target)
        return Error{QStringLiteral("The key path “%1” of entity “%2” does not lead to an object.")
                         .arg(keyPath.left(dot), m_entity->name())};
    return target->setValueForKey(keyPath.mid(dot + 1), value);
}

// This and the other typed reads go through the virtual valueForKey, so that derived keys of
// subclasses answer too. The conversion is QVariant's: a string “12” read by integerForKey gives
// 12.
QString ManagedObject::stringForKey(const QString &key) const
{
    return valueForKey(key).toString();
}

bool ManagedObject::boolForKey(const QString &key) const
{
    return valueForKey(key).toBool();
}

qint64 ManagedObject::integerForKey(const QString &key) const
{
    return valueForKey(key).toLongLong();
}

double ManagedObject::doubleForKey(const QString &key) const
{
    return valueForKey(key).toDouble();
}

QDateTime ManagedObject::dateForKey(const QString &key) const
{
    return valueForKey(key).toDateTime();
}

QByteArray ManagedObject::dataForKey(const QString &key) const
{
    return valueForKey(key).toByteArray();
}

ManagedObject *ManagedObject::objectForKey(const QString &key) const
{
    return managedObjectOf(valueForKey(key));
}

// Asks the entity and not valueForKey, so a subclass that overrides valueForKey for a stored
// to-many key is not consulted here, nor by objectsForKey, which tries this method first.
const std::vector<ManagedObject *> *ManagedObject::membersForKey(const QString &key) const
{
    const RelationshipDescription *relationship = m_entity->relationship(key);
    if (!relationship || !relationship->isToMany())
        return nullptr;
    fire();
    m_context->d->loadList(const_cast<ManagedObject *>(this), relationship->slot());
    return &m_lists[size_t(relationship->slot())].members;
}

QList<ManagedObject *> ManagedObject::objectsForKey(const QString &key) const
{
    QList<ManagedObject *> result;
    if (const std::vector<ManagedObject *> *members = membersForKey(key)) {
        result.reserve(qsizetype(members->size()));
        for (ManagedObject *member : *members)
            result.append(member);
        return result;
    }
    // The road for derived keys, whose lists exist only as the answer of valueForKey. Elements
    // that are not managed objects are left out, and a value that is no list gives an empty
    // result.
    const QVariantList list = valueForKey(key).toList();
    for (const QVariant &element : list) {
        if (auto *object = managedObjectOf(element))
            result.append(object);
    }
    return result;
}

Result<void> ManagedObject::addObject(const QString &key, ManagedObject *member)
{
    const RelationshipDescription *relationship = m_entity->relationship(key);
    if (!relationship || !relationship->isToMany())
        return keyError(m_entity, key, QStringLiteral("has no to-many key"));
    if (m_flags & Deleted)
        return keyError(m_entity, key, QStringLiteral("object is deleted; it cannot change the key"));
    // The member is wrapped in a variant to pass the same checks as a value given to
    // setValueForKey. A null member comes back as nil and ends as a success without a change.
    const Result<ManagedObject *> checked = objectOf(this, relationship, KeyValueCoding::toVariant(member));
    if (!checked)
        return Error{checked.error()};
    if (*checked)
        m_context->d->addToMany(this, relationship, *checked);
    return success();
}

Result<void> ManagedObject::removeObject(const QString &key, ManagedObject *member)
{
    const RelationshipDescription *relationship = m_entity->relationship(key);
    if (!relationship || !relationship->isToMany())
        return keyError(m_entity, key, QStringLiteral("has no to-many key"));
    if (m_flags & Deleted)
        return keyError(m_entity, key, QStringLiteral("object is deleted; it cannot change the key"));
    // A null member or one of another context cannot be in the list, so removing it succeeds and
    // does nothing. Unlike addObject, this accepts a deleted member.
    if (member && member->context() == m_context)
        m_context->d->removeFromMany(this, relationship, member);
    return success();
}

QVariant ManagedObject::primitiveValueForKey(const QString &key) const
{
    return primitiveValue(m_entity->property(key));
}

QVariant ManagedObject::primitiveValue(const PropertyDescription *property) const
{
    return storedValue(property);
}

const QVariant &ManagedObject::primitiveValueInPlace(const QString &key) const
{
    return storedValue(m_entity->property(key));
}

// Answers by reference, so keys without a slot in m_values get a shared invalid value that
// outlives the call. As it reads the slot directly, overrides of valueForKey have no say in the
// primitive reads built on it.
const QVariant &ManagedObject::storedValue(const PropertyDescription *property) const
{
    static const QVariant none;
    if (!property ||
        (!property->isAttribute() && static_cast<const RelationshipDescription *>(property)->isToMany()))
        return none;
    fire();
    return m_values[property->slot()];
}

Result<void> ManagedObject::setPrimitiveValueForKey(const QString &key, const QVariant &value)
{
    const PropertyDescription *property = m_entity->property(key);
    if (!property)
        return keyError(m_entity, key, QStringLiteral("has no key"));
    // A fault holds only its key, so its row must be loaded before one slot of it is replaced.
    fire();
    QVariant stored;
    if (property->isAttribute()) {
        const auto *attribute = static_cast<const AttributeDescription *>(property);
        if (attribute->takesAsIs(value)) {
            m_values[property->slot()] = value;
            // Records that a stored value changed and not only a to-many list; markDirtyForSave
            // then gets the object saved. There is no comparison with the old value as in
            // setValueForKey, so storing an equal value marks the object too.
            m_flags |= ValuesDirty;
            m_context->d->markDirtyForSave(this);
            return success();
        }
        const Result<QVariant> coerced = attribute->coerce(value);
        if (!coerced)
            return Error{coerced.error()};
        stored = *coerced;
    } else {
        const auto *relationship = static_cast<const RelationshipDescription *>(property);
        if (relationship->isToMany())
            return keyError(m_entity, key, QStringLiteral("has no primitive setter for the to-many key"));
        const Result<ManagedObject *> target = objectOf(this, relationship, value);
        if (!target)
            return Error{target.error()};
        // Wrapped again even if the value was a variant already, so that the slot holds a
        // KeyValueCoding *, the one type fromVariant recognises.
        stored = KeyValueCoding::toVariant(*target);
    }
    m_values[property->slot()] = stored;
    m_flags |= ValuesDirty;
    m_context->d->markDirtyForSave(this);
    return success();
}

void ManagedObject::willChangeValueForKey(const QString &)
{
    // Observers are told after the change only; the announcement pairs with didChangeValueForKey.
}

void ManagedObject::didChangeValueForKey(const QString &key)
{
    // The bit spares objects without observers the call into the context. An override that does
    // not call this base method keeps the observers of its object from being told.
    if (m_flags & Observed)
        m_context->d->notifyObservers(this, key);
}

void ManagedObject::awakeFromInsert() {}

void ManagedObject::awakeFromFetch() {}

QVariant ManagedObject::valueForUndefinedKey(const QString &key) const
{
    static QSet<QString> warned;
    // The set is shared by all objects, so the tag joins both names, as in “Man.age”: a thousand
    // objects asked for the same missing key give one warning, while another entity with that key
    // gets its own.
    const QString tag = m_entity->name() + u'.' + key;
    if (!warned.contains(tag)) {
        warned.insert(tag);
        qWarning("ManagedObject: the entity “%s” has no key “%s”", qUtf8Printable(m_entity->name()),
                 qUtf8Printable(key));
    }
    return {};
}

Result<void> ManagedObject::setValueForUndefinedKey(const QString &key, const QVariant &)
{
    return keyError(m_entity, key, QStringLiteral("has no key"));
}
