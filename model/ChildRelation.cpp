/*
 * Links a person to a family through the stored keys child, family and type, and works out names,
 * dates and texts from them on each call, so no derived copy can go stale. The setters go through
 * BaseObject::setStoredValue, which logs a refusal, although the class itself does not descend
 * from BaseObject. The derived values are open to key-value access through valueForKey, which
 * leaves other keys to ManagedObject.
 */
#include "model/ChildRelation.h"

#include "model/BaseObject.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"

#include <QtDebug>

Person *ChildRelation::child() const
{
    return dynamic_cast<Person *>(objectForKey(QStringLiteral("child")));
}

void ChildRelation::setChild(Person *child)
{
    BaseObject::setStoredValue(this, QStringLiteral("child"), KeyValueCoding::toVariant(child));
}

Family *ChildRelation::family() const
{
    return dynamic_cast<Family *>(objectForKey(QStringLiteral("family")));
}

void ChildRelation::setFamily(Family *family)
{
    BaseObject::setStoredValue(this, QStringLiteral("family"), KeyValueCoding::toVariant(family));
}

int ChildRelation::relationType() const
{
    return int(KeyValueCoding::integerFromVariant(primitiveValueInPlace(QStringLiteral("type"))));
}

void ChildRelation::setRelationType(int type)
{
    BaseObject::setStoredValue(this, QStringLiteral("type"), type);
}

QString ChildRelation::localizationKeyForRelationType(int type)
{
    // The default covers numbers that the slot can hold but the enum does not name: 3 gives an
    // empty key, which localizedRelationTypeString turns into nullopt.
    switch (type) {
    case Biological:
        return QStringLiteral("_ChildRelationType_Biological");
    case Adopted:
        return QStringLiteral("_ChildRelationType_Adopted");
    case Step:
        return QStringLiteral("_ChildRelationType_Step");
    default:
        return {};
    }
}

std::optional<QString> ChildRelation::localizedRelationTypeString() const
{
    const QString key = localizationKeyForRelationType(relationType());
    if (key.isEmpty())
        return std::nullopt;
    return localizedString(key);
}

QList<MenuItemData> ChildRelation::relationTypeMenuItems()
{
    QList<MenuItemData> items;
    // Each item carries the stored number itself as its tag, so a chosen tag can go to
    // setRelationType unchanged.
    for (int type : {Biological, Adopted, Step})
        items.append({localizedString(localizationKeyForRelationType(type)), type});
    return items;
}

QString ChildRelation::childFullName() const
{
    const Person *child = this->child();
    return child ? child->fullName() : QString();
}

QDateTime ChildRelation::childBirthDateAsDate() const
{
    const Person *child = this->child();
    return child ? child->birthDateAsDate() : QDateTime();
}

QDateTime ChildRelation::childDeathDateAsDate() const
{
    const Person *child = this->child();
    return child ? child->deathDateAsDate() : QDateTime();
}

Result<void> ChildRelation::setNilValueForKey(const QString &key)
{
    // Clearing the type chooses Biological instead of leaving the slot nil; clearing child or
    // family takes the link away.
    if (key == u"type")
        return setValueForKey(key, 0);
    return setValueForKey(key, QVariant());
}

QVariant ChildRelation::valueForKey(const QString &key) const
{
    // Derived keys are answered before the stored ones are asked; relationType is the derived name
    // of the stored key type.
    if (key == u"relationType")
        return relationType();
    if (key == u"localizedRelationTypeString")
        return variantOfOptional(localizedRelationTypeString());
    if (key == u"childFullName")
        return childFullName();
    if (key == u"childBirthDateAsDate")
        return variantOfDate(childBirthDateAsDate());
    if (key == u"childDeathDateAsDate")
        return variantOfDate(childDeathDateAsDate());
    return ManagedObject::valueForKey(key);
}
