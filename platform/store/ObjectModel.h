#pragma once
// The object model: entities with attributes and relationships, loaded from a JSON resource
// (resources/models/<Name>.json). The model owns its entity and property descriptions; objects,
// contexts and stores only point into it and share it through std::shared_ptr.
//
// Every property gets a slot: attributes and to-one relationships index an object's value vector,
// to-many relationships its list vector. Inherited properties keep their slot in every sub-entity,
// so code that knows a property's slot reads it from any object of that entity or below.
// Entity numbers (the store's Z_ENT) are 1-based in alphabetical order of the entity names.
//
// Model file format (all keys but "name" optional):
//   { "name": "Genealogy", "version": "9",
//     "entities": [ { "name": "Person", "parent": "SourceContainer", "abstract": false, "class": "Person",
//         "attributes": [ { "name": "firstName", "type": "string", "optional": true, "default": "",
//                           "indexed": false } ],
//         "relationships": [ { "name": "events", "destination": "Event", "toMany": true,
//                              "inverse": "person", "deleteRule": "cascade", "optional": true } ] } ] }
// Attribute types: "string", "boolean", "integer16", "integer32", "integer64", "float", "double",
// "date" (default as ISO 8601 text), "binary" (default as base64 text). Delete rules: "nullify"
// (the default), "cascade", "deny". An inverse, when given, must name a relationship of the
// destination whose own inverse and destination point back.

#include "platform/foundation/Result.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

class EntityDescription;
class RelationshipDescription;

enum class AttributeType { String, Boolean, Integer16, Integer32, Integer64, Float, Double, Date, Binary };
enum class DeleteRule { Nullify, Cascade, Deny };

// Names looked up again and again (static keys, interned tags) are found by the address of their
// text before any hashing; the text is still compared, since an address may come back with other
// text. T answers name(). Main thread only, like the contexts that read the model.
template <typename T, int Bits> class NameAddressCache {
public:
    const T *find(const QString &name) const
    {
        const Entry &entry = m_entries[index(name.constData())];
        // memcmp rather than a loop over QChar, which the compiler compares one by one: the check
        // runs for every key a setter or getter is given.
        if (entry.text == name.constData() && entry.value->name().size() == name.size() &&
            std::memcmp(name.constData(), entry.value->name().constData(),
                        std::size_t(name.size()) * sizeof(QChar)) == 0)
            return entry.value;
        return nullptr;
    }
    void remember(const QString &name, const T *value) const
    {
        m_entries[index(name.constData())] = {name.constData(), value};
    }

private:
    struct Entry {
        const QChar *text = nullptr;
        const T *value = nullptr;
    };
    static std::size_t index(const QChar *text)
    {
        return std::size_t((quint64(reinterpret_cast<quintptr>(text)) * 0x9E3779B97F4A7C15ull) >>
                           (64 - Bits));
    }
    mutable Entry m_entries[std::size_t(1) << Bits];
};

class PropertyDescription {
public:
    virtual ~PropertyDescription() = default;

    const QString &name() const { return m_name; }
    // The entity that declares the property (sub-entities inherit it).
    const EntityDescription *entity() const { return m_entity; }
    bool isOptional() const { return m_optional; }
    virtual bool isAttribute() const = 0;
    // Index into the object's value vector (attributes, to-one) or list vector (to-many).
    int slot() const { return m_slot; }

protected:
    friend class ObjectModel;
    QString m_name;
    const EntityDescription *m_entity = nullptr;
    bool m_optional = true;
    int m_slot = -1;
};

class AttributeDescription final : public PropertyDescription {
public:
    bool isAttribute() const override { return true; }
    AttributeType type() const { return m_type; }
    // The value a new object starts with; invalid for none (nil).
    const QVariant &defaultValue() const { return m_default; }
    // Whether the store keeps an index of it, for fetches by its value ("indexed" in the file).
    bool isIndexed() const { return m_indexed; }

    // The value converted to this attribute's type; an invalid variant stays nil. Fails for a value
    // that does not convert ("abc" for an integer, a number for a date).
    Result<QVariant> coerce(const QVariant &value) const;
    // Whether coerce would answer the value itself: setters then store it without a copy.
    bool takesAsIs(const QVariant &value) const
    {
        if (!value.isValid())
            return true; // nil stays nil
        switch (m_type) {
        case AttributeType::String:
            return value.metaType().id() == QMetaType::QString;
        case AttributeType::Boolean:
            return value.metaType().id() == QMetaType::Bool;
        case AttributeType::Integer32:
            return value.metaType().id() == QMetaType::Int;
        case AttributeType::Integer64:
            return value.metaType().id() == QMetaType::LongLong;
        case AttributeType::Double:
            return value.metaType().id() == QMetaType::Double;
        case AttributeType::Date:
            return value.metaType().id() == QMetaType::QDateTime &&
                   static_cast<const QDateTime *>(value.constData())->isValid();
        case AttributeType::Binary:
            return value.metaType().id() == QMetaType::QByteArray;
        default:
            return false;
        }
    }

    static QString typeName(AttributeType type);

private:
    friend class ObjectModel;
    AttributeType m_type = AttributeType::String;
    bool m_indexed = false;
    QVariant m_default;
};

class RelationshipDescription final : public PropertyDescription {
public:
    bool isAttribute() const override { return false; }
    const EntityDescription *destination() const { return m_destination; }
    // nullptr when the model declares none.
    const RelationshipDescription *inverse() const { return m_inverse; }
    bool isToMany() const { return m_toMany; }
    bool isManyToMany() const { return m_toMany && m_inverse && m_inverse->m_toMany; }
    DeleteRule deleteRule() const { return m_deleteRule; }

private:
    friend class ObjectModel;
    const EntityDescription *m_destination = nullptr;
    const RelationshipDescription *m_inverse = nullptr;
    bool m_toMany = false;
    DeleteRule m_deleteRule = DeleteRule::Nullify;
    QString m_destinationName;
    QString m_inverseName;
};

class EntityDescription final {
public:
    const QString &name() const { return m_name; }
    // The C++ class registered for the entity's objects (see ManagedObject::registerClass); a
    // sub-entity without "class" takes its parent's; empty for plain managed objects.
    const QString &className() const { return m_className; }
    bool isAbstract() const { return m_abstract; }
    const EntityDescription *parent() const { return m_parent; }
    // The topmost ancestor; its table holds the rows of the whole tree below it.
    const EntityDescription *root() const { return m_root; }
    int rootIndex() const { return m_rootIndex; }
    // 1-based, in alphabetical order of the names.
    int number() const { return m_number; }
    const std::vector<const EntityDescription *> &subentities() const { return m_subentities; }
    // This entity and every entity below it, by entity number.
    const std::vector<const EntityDescription *> &selfAndDescendants() const { return m_family; }
    bool isKindOf(const EntityDescription *other) const;

    // Own and inherited properties, inherited first, each in declaration order.
    const std::vector<const PropertyDescription *> &properties() const { return m_properties; }
    const std::vector<const PropertyDescription *> &ownProperties() const { return m_ownProperties; }
    const std::vector<const AttributeDescription *> &attributes() const { return m_attributes; }
    const std::vector<const RelationshipDescription *> &relationships() const { return m_relationships; }
    // nullptr for a key the entity does not have.
    const PropertyDescription *property(const QString &name) const
    {
        if (const PropertyDescription *cached = m_keyCache.find(name))
            return cached;
        return propertyByHash(name);
    }
    const AttributeDescription *attribute(const QString &name) const;
    const RelationshipDescription *relationship(const QString &name) const;

    int valueSlotCount() const { return m_valueSlots; }
    int listSlotCount() const { return m_listSlots; }
    // The values a new object starts with, by value slot: attribute defaults, nil for to-ones.
    const std::vector<QVariant> &defaultValues() const { return m_defaultValues; }
    // The slots whose default is not nil, in order.
    const std::vector<int> &slotsWithDefaults() const { return m_defaultSlots; }
    // The property behind each value slot and each list slot.
    const PropertyDescription *valueSlotProperty(int slot) const { return m_valueSlotProperty[slot]; }
    const RelationshipDescription *listSlotRelationship(int slot) const { return m_listSlotProperty[slot]; }

private:
    friend class ObjectModel;
    const PropertyDescription *propertyByHash(const QString &name) const;

    QString m_name;
    QString m_className;
    QString m_parentName;
    bool m_abstract = false;
    const EntityDescription *m_parent = nullptr;
    const EntityDescription *m_root = nullptr;
    int m_rootIndex = -1;
    int m_number = 0;
    std::vector<const EntityDescription *> m_subentities;
    std::vector<const EntityDescription *> m_family;
    std::vector<std::unique_ptr<PropertyDescription>> m_owned;
    std::vector<const PropertyDescription *> m_ownProperties;
    std::vector<const PropertyDescription *> m_properties;
    std::vector<const AttributeDescription *> m_attributes;
    std::vector<const RelationshipDescription *> m_relationships;
    QHash<QString, const PropertyDescription *> m_byName;
    std::vector<const PropertyDescription *> m_valueSlotProperty;
    std::vector<const RelationshipDescription *> m_listSlotProperty;
    std::vector<QVariant> m_defaultValues;
    std::vector<int> m_defaultSlots;
    NameAddressCache<PropertyDescription, 8> m_keyCache;
    int m_valueSlots = 0;
    int m_listSlots = 0;
};

class ObjectModel final {
public:
    // Loads resources/models/<name>.json. Fails when the resource is missing or invalid.
    static Result<std::shared_ptr<ObjectModel>> named(const QString &name);
    // Fails for an unreadable file or an invalid model; the message names the file.
    static Result<std::shared_ptr<ObjectModel>> fromFile(const QString &path);
    // sourceName names the model in error messages.
    static Result<std::shared_ptr<ObjectModel>> fromJson(const QByteArray &json, const QString &sourceName);

    ~ObjectModel();
    ObjectModel(const ObjectModel &) = delete;
    ObjectModel &operator=(const ObjectModel &) = delete;

    const QString &name() const { return m_name; }
    const QString &version() const { return m_version; }
    // nullptr for an unknown name or number.
    const EntityDescription *entity(const QString &name) const
    {
        if (const EntityDescription *cached = m_entityCache.find(name))
            return cached;
        return entityByHash(name);
    }
    const EntityDescription *entityWithNumber(int number) const;
    // In entity-number order.
    const std::vector<const EntityDescription *> &entities() const { return m_entities; }
    // Entities without a parent, by entity number; EntityDescription::rootIndex indexes this list.
    const std::vector<const EntityDescription *> &rootEntities() const { return m_roots; }
    // Many-to-many relationships, once per pair: the end that names the join table.
    const std::vector<const RelationshipDescription *> &manyToManyRelationships() const
    {
        return m_manyToMany;
    }

    // Makes every entity use the plain object class, so objects carry no subclass behaviour
    // (reading an old store as plain data). Call before any context uses the model.
    void removeAllCustomClasses();

private:
    ObjectModel();
    Result<void> build(const QByteArray &json, const QString &sourceName);

    const EntityDescription *entityByHash(const QString &name) const;
    NameAddressCache<EntityDescription, 6> m_entityCache;

    QString m_name;
    QString m_version;
    std::vector<std::unique_ptr<EntityDescription>> m_owned;
    std::vector<const EntityDescription *> m_entities;
    std::vector<const EntityDescription *> m_roots;
    std::vector<const RelationshipDescription *> m_manyToMany;
    QHash<QString, const EntityDescription *> m_byName;
};
