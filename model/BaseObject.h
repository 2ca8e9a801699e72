#pragma once
// Root of every document entity: creation and change dates, the label and the bookmark flag, and
// the hooks that lists, menus, search, editors and exports ask of any entity without knowing its
// class. Objects are owned by their ObjectContext.
//
// Derived keys are answered through key-value access as well as through the C++ accessors, so
// predicates such as "stringForSearching CONTAINS[cd] %@" or "isEmpty == 1" work on every entity.
// Subclasses add their own derived keys by overriding derivedValueForKey and passing unknown keys on.
// A nil value is a null QImage, an invalid QDateTime, an empty std::optional or a nullptr.

#include "platform/store/ManagedObject.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class FunctionPaneDescription;

class BaseObject : public ManagedObject {
public:
    // Reads a free-text date as the date parser does (noon of the day, local time); an invalid
    // QDateTime when the text cannot be read.
    using DateTextParser = std::function<QDateTime(const QString &text)>;

    // The parser behind dateForSearching; answers the one it replaces. The date parser installs
    // itself here; without one no text gives a date.
    static DateTextParser setDateTextParser(DateTextParser parser);
    // Sets a key of any model object through its observed setter; a refusal (a deleted object, an
    // unknown key) is logged.
    static void setStoredValue(ManagedObject *object, const QString &key, const QVariant &value);

    // Stored keys.
    QDateTime creationDate() const;
    QDateTime changeDate() const;
    bool isBookmarked() const;
    void setIsBookmarked(bool bookmarked);
    // The label object (entity "Label"), or nullptr.
    ManagedObject *label() const;
    void setLabel(ManagedObject *label);

    // Name of the entity's registered class ("Person").
    QString className() const;

    // Hooks answered by every entity.
    virtual QString objectDescription() const;
    // A null image when the entity has no icon.
    virtual QImage objectIcon() const;
    // The editor pane of the object on its context; nullptr when it has none.
    virtual std::shared_ptr<FunctionPaneDescription> objectEditFunctionPaneDescription() const;
    virtual QString stringForSearching() const;
    virtual std::optional<QString> dateStringForSearching() const;
    // The parsed dateStringForSearching; invalid when that is nil or cannot be read.
    QDateTime dateForSearching() const;
    // True when the object holds no user data; the base: no label.
    virtual bool isEmpty() const;
    // The warning mark for an empty object, else the label's icon; null without a label.
    virtual QImage labelImage() const;

    // Stamps without notification or undo record.
    void setChangeDateToNow();
    void setChangeAndCreationDateToNull();
    // While one lives on a thread, the objects inserted there start without a creation date, as
    // setChangeAndCreationDateToNull leaves them: an import gives its records the file's dates
    // alone, and reading the clock for each object to take it back at once was part of its time.
    class InsertedWithoutDates final {
    public:
        InsertedWithoutDates() { ++s_depth; }
        ~InsertedWithoutDates() { --s_depth; }
        InsertedWithoutDates(const InsertedWithoutDates &) = delete;
        InsertedWithoutDates &operator=(const InsertedWithoutDates &) = delete;
        static bool active() { return s_depth > 0; }

    private:
        static thread_local int s_depth;
    };

    void awakeFromInsert() override;
    // Stored keys first, then the derived keys of the class chain, then the undefined-key handling.
    QVariant valueForKey(const QString &key) const final;

protected:
    // The value of a derived key, or nullopt for a key the class does not derive.
    virtual std::optional<QVariant> derivedValueForKey(const QString &key) const;

    // A new object of the entity whose ownerKey points to the receiver; nullptr (logged) when the
    // receiver is deleted or the store refuses the insertion.
    ManagedObject *insertOwnedObject(const QString &entityName, const QString &ownerKey);
    // Whether the object's entity is the named one or below it.
    static bool isObjectOfEntity(const ManagedObject *object, const QString &entityName);

    // objectForKey for a stored to-one key, read from the slot: the key-value road answers the same
    // for every class here (valueForKey is final), with a variant copy and a cast more.
    ManagedObject *storedObjectForKey(const QString &key) const
    {
        return static_cast<ManagedObject *>(KeyValueCoding::fromVariant(primitiveValueInPlace(key)));
    }

    // Sets a stored key through the observed setter; a refusal (a deleted object) is logged.
    void setStoredValue(const QString &key, const QVariant &value) { setStoredValue(this, key, value); }

    // Members of a to-many key that are of class T, in the relationship's order.
    template <typename T> QList<T *> objectsOfClass(const QString &key) const
    {
        QList<T *> result;
        const QList<ManagedObject *> members = objectsForKey(key);
        result.reserve(members.size());
        for (ManagedObject *member : members) {
            if (auto *typed = dynamic_cast<T *>(member))
                result.append(typed);
        }
        return result;
    }
};

// Shared by the model classes: objects as key-value variants.
template <typename T> QVariantList variantListOfObjects(const QList<T *> &objects)
{
    QVariantList list;
    list.reserve(objects.size());
    for (T *object : objects)
        list.append(KeyValueCoding::toVariant(object));
    return list;
}
// Nil values as key-value access answers them: a null image, an invalid date, an empty optional.
QVariant variantOfImage(const QImage &image);
QVariant variantOfDate(const QDateTime &date);
QVariant variantOfOptional(const std::optional<QString> &value);
// A stored value that may be nil as an optional text.
std::optional<QString> optionalString(const QVariant &value);

// What make inserts, inserted without a creation date (BaseObject::InsertedWithoutDates).
template <typename Make> auto withoutDates(Make &&make)
{
    const BaseObject::InsertedWithoutDates noDates;
    return make();
}
