/*
 * Provides the common base of the model objects: creation and change stamps, bookmark, label,
 * default answers for descriptions and searching, and access by key. valueForKey separates the
 * entity's own properties from derived keys, which subclasses extend by overriding
 * derivedValueForKey and passing on what they don't know. Ordinary writes go through
 * setStoredValue, which logs a failure, while the date stamps use the primitive setter.
 * insertOwnedObject creates dependent objects and links them back to their owner, or leaves none
 * behind.
 */
#include "model/BaseObject.h"

#include "model/FunctionPaneDescription.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

#include <QtDebug>

#include <utility>

namespace {

// Holds the one parser shared by the process. As a function-local static it is constructed on
// first use, so it can be set during static initialisation as well; until then it is an empty
// function.
BaseObject::DateTextParser &dateTextParser()
{
    static BaseObject::DateTextParser parser;
    return parser;
}

} // namespace

QVariant variantOfImage(const QImage &image)
{
    // A null image becomes an invalid QVariant, so a reader by key sees no value instead of an
    // image without pixels.
    return image.isNull() ? QVariant() : QVariant::fromValue(image);
}

QVariant variantOfDate(const QDateTime &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

QVariant variantOfOptional(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

std::optional<QString> optionalString(const QVariant &value)
{
    // The reverse of variantOfOptional: a missing value gives nullopt, while an empty string that
    // is not null stays a string.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

BaseObject::DateTextParser BaseObject::setDateTextParser(DateTextParser parser)
{
    // Hands back the previous parser, so a caller can restore it afterwards.
    return std::exchange(dateTextParser(), std::move(parser));
}

QDateTime BaseObject::creationDate() const
{
    return dateForKey(QStringLiteral("creationDate"));
}

QDateTime BaseObject::changeDate() const
{
    return dateForKey(QStringLiteral("changeDate"));
}

bool BaseObject::isBookmarked() const
{
    return boolForKey(QStringLiteral("isBookmarked"));
}

void BaseObject::setIsBookmarked(bool bookmarked)
{
    setStoredValue(QStringLiteral("isBookmarked"), bookmarked);
}

ManagedObject *BaseObject::label() const
{
    return objectForKey(QStringLiteral("label"));
}

void BaseObject::setLabel(ManagedObject *label)
{
    setStoredValue(QStringLiteral("label"), KeyValueCoding::toVariant(label));
}

QString BaseObject::className() const
{
    return entity()->className();
}

QString BaseObject::objectDescription() const
{
    return QStringLiteral("No Object Description!");
}

QImage BaseObject::objectIcon() const
{
    return {};
}

std::shared_ptr<FunctionPaneDescription> BaseObject::objectEditFunctionPaneDescription() const
{
    return nullptr;
}

QString BaseObject::stringForSearching() const
{
    return objectDescription();
}

std::optional<QString> BaseObject::dateStringForSearching() const
{
    return std::nullopt;
}

QDateTime BaseObject::dateForSearching() const
{
    const std::optional<QString> text = dateStringForSearching();
    // Without a text or an installed parser the date is invalid; calling an empty std::function
    // would throw.
    if (!text || !dateTextParser())
        return {};
    return dateTextParser()(*text);
}

bool BaseObject::isEmpty() const
{
    // At this level an object is empty exactly when it has no label; overrides add their own
    // content.
    return !KeyValueCoding::fromVariant(primitiveValueForKey(QStringLiteral("label")));
}

QImage BaseObject::labelImage() const
{
    // isEmpty() is virtual, so the subclass decides, and the warning mark is chosen before the
    // label is looked at.
    if (isEmpty())
        return Images::imageNamed(QStringLiteral("WarningMark.png"));
    ManagedObject *label = this->label();
    // An object can be non-empty and still have no label, such as a medium that just has a title.
    if (!label)
        return {};
    // The label's icon is a derived key of the label class.
    return label->valueForKey(QStringLiteral("icon")).value<QImage>();
}

// Stamps are instants; UTC spares the time-zone lookup that local time costs on every insert.
void BaseObject::setChangeDateToNow()
{
    // The entity's own attribute: the primitive setter refuses only unknown keys.
    (void)setPrimitiveValueForKey(QStringLiteral("changeDate"), QDateTime::currentDateTimeUtc());
}

void BaseObject::setChangeAndCreationDateToNull()
{
    // Attributes without a value are passed over, so they are not written needlessly.
    for (const QString &key : {QStringLiteral("changeDate"), QStringLiteral("creationDate")}) {
        // The entity's own attribute: the primitive setter refuses only unknown keys.
        if (primitiveValueInPlace(key).isValid())
            (void)setPrimitiveValueForKey(key, QVariant());
    }
}

// One counter per thread: suppressing the dates on one thread leaves inserts on the others dated.
thread_local int BaseObject::InsertedWithoutDates::s_depth = 0;

// Stamps the creation date alone; the change date is set by setChangeDateToNow.
void BaseObject::awakeFromInsert()
{
    ManagedObject::awakeFromInsert();
    // The entity's own attribute: the primitive setter refuses only unknown keys.
    if (!InsertedWithoutDates::active())
        (void)setPrimitiveValueForKey(QStringLiteral("creationDate"), QDateTime::currentDateTimeUtc());
}

QVariant BaseObject::valueForKey(const QString &key) const
{
    // The entity's own properties come first, so a stored attribute wins over a derived key of the
    // same name.
    if (entity()->property(key))
        return ManagedObject::valueForKey(key);
    if (std::optional<QVariant> derived = derivedValueForKey(key))
        return *std::move(derived);
    // A key that is neither stored nor derived is left to the base class to answer.
    return ManagedObject::valueForKey(key);
}

// nullopt means that the key is not known here. A known key without a value, such as a null icon,
// gives an optional that holds an invalid QVariant, so valueForKey returns it and does not go on
// to the base class.
std::optional<QVariant> BaseObject::derivedValueForKey(const QString &key) const
{
    enum class Key {
        ObjectDescription,
        ObjectIcon,
        StringForSearching,
        DateStringForSearching,
        DateForSearching,
        IsEmpty,
        LabelImage,
        ClassName,
        ObjectIDString
    };
    // Built once, on first use, so that the switch can work on an enum. A new derived key needs an
    // enumerator, an entry here and a case below.
    static const QHash<QString, Key> keys{
        {QStringLiteral("objectDescription"), Key::ObjectDescription},
        {QStringLiteral("objectIcon"), Key::ObjectIcon},
        {QStringLiteral("stringForSearching"), Key::StringForSearching},
        {QStringLiteral("dateStringForSearching"), Key::DateStringForSearching},
        {QStringLiteral("dateForSearching"), Key::DateForSearching},
        {QStringLiteral("isEmpty"), Key::IsEmpty},
        {QStringLiteral("labelImage"), Key::LabelImage},
        {QStringLiteral("className"), Key::ClassName},
        {QStringLiteral("objectIDString"), Key::ObjectIDString},
    };
    const auto it = keys.constFind(key);
    if (it == keys.constEnd())
        return std::nullopt;
    switch (*it) {
    case Key::ObjectDescription:
        return objectDescription();
    case Key::ObjectIcon:
        return variantOfImage(objectIcon());
    case Key::StringForSearching:
        return stringForSearching();
    case Key::DateStringForSearching:
        return variantOfOptional(dateStringForSearching());
    case Key::DateForSearching:
        return variantOfDate(dateForSearching());
    case Key::IsEmpty:
        return isEmpty();
    case Key::LabelImage:
        return variantOfImage(labelImage());
    case Key::ClassName:
        return className();
    case Key::ObjectIDString:
        return objectIDString();
    }
    return std::nullopt;
}

ManagedObject *BaseObject::insertOwnedObject(const QString &entityName, const QString &ownerKey)
{
    // Checked before context() is used for the insert.
    if (isDeleted()) {
        qWarning().noquote() << "Model: a deleted object cannot get a new" << entityName;
        return nullptr;
    }
    const Result<ManagedObject *> inserted = context()->insertNewObject(entityName);
    if (!inserted) {
        qWarning().noquote() << "Model:" << inserted.error();
        return nullptr;
    }
    // The link is set on the new object's side. If it is refused, the new object is deleted again,
    // so no unowned one stays in the context.
    if (const Result<void> linked = (*inserted)->setValueForKey(ownerKey, KeyValueCoding::toVariant(this));
        !linked) {
        qWarning().noquote() << "Model:" << linked.error();
        // Taking back a just-inserted object: nothing refers to it that could refuse.
        (void)context()->deleteObject(*inserted);
        return nullptr;
    }
    return *inserted;
}

bool BaseObject::isObjectOfEntity(const ManagedObject *object, const QString &entityName)
{
    if (!object)
        return false;
    // Starts at the object's own entity and climbs through its parents, so an object also counts
    // as each of its ancestor entities.
    for (const EntityDescription *kind = object->entity(); kind; kind = kind->parent()) {
        if (kind->name() == entityName)
            return true;
    }
    return false;
}

// Static and given the object, so classes that don't derive from BaseObject, such as
// AdditionalName, can use it too. The object must not be null; after a refused value the caller
// goes on without notice.
void BaseObject::setStoredValue(ManagedObject *object, const QString &key, const QVariant &value)
{
    if (const Result<void> set = object->setValueForKey(key, value); !set)
        qWarning().noquote() << "Model:" << set.error();
}
