#pragma once
// Access to an object's values by key, shared by managed objects, predicates and sort descriptors.
// An object inside a QVariant is always held as a `KeyValueCoding *`; a to-many value is a
// QVariantList of such variants, in the relationship's order.

#include <QMetaType>
#include <QString>
#include <QVariant>

class ManagedObject;

class KeyValueCoding {
public:
    virtual ~KeyValueCoding() = default;

    // The object as a managed object, or nullptr: what a dynamic_cast answers, without its cost on
    // every relationship change and to-one read.
    virtual ManagedObject *asManagedObject() { return nullptr; }
    virtual const ManagedObject *asManagedObject() const { return nullptr; }

    // The value for one key; an invalid QVariant for nil.
    virtual QVariant valueForKey(const QString &key) const = 0;

    // Follows a dotted path ("man.fullName"). A step through a to-many value maps the rest of
    // the path over its elements and answers the list of results; nil anywhere answers nil.
    virtual QVariant valueForKeyPath(const QString &keyPath) const;

    static QVariant toVariant(const KeyValueCoding *object);
    // The object a variant holds, or nullptr.
    static KeyValueCoding *fromVariant(const QVariant &value);
    // toLongLong, read directly for the two types integers are stored as: the conversion road
    // costs as much again as the read of the value.
    static qint64 integerFromVariant(const QVariant &value)
    {
        switch (value.metaType().id()) {
        case QMetaType::Int:
            return *static_cast<const int *>(value.constData());
        case QMetaType::LongLong:
            return *static_cast<const qint64 *>(value.constData());
        default:
            return value.toLongLong();
        }
    }
};

Q_DECLARE_METATYPE(KeyValueCoding *)
