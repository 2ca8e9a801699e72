#pragma once
// Makes a person a child of a family and says how: 0 biological, 1 adopted, 2 step. A plain
// managed object (no dates, no hooks); owned by its context, created by the family creators.

#include "model/MenuItemData.h"
#include "platform/store/ManagedObject.h"

#include <QDateTime>
#include <QList>

#include <optional>

class Family;
class Person;

class ChildRelation final : public ManagedObject {
public:
    enum RelationType { Biological = 0, Adopted = 1, Step = 2 };

    // Stored keys.
    Person *child() const;
    void setChild(Person *child);
    Family *family() const;
    void setFamily(Family *family);

    // The stored type; nil reads as 0.
    int relationType() const;
    // Stores the type through the observed setter.
    void setRelationType(int type);
    // The localization key of a type ("_ChildRelationType_Adopted"); empty for any other value.
    static QString localizationKeyForRelationType(int type);
    // The localized text of relationType; nullopt for a value outside 0 to 2.
    std::optional<QString> localizedRelationTypeString() const;
    // The relation-type pop-up: three items, tags 0 to 2.
    static QList<MenuItemData> relationTypeMenuItems();

    QString childFullName() const;
    QDateTime childBirthDateAsDate() const;
    QDateTime childDeathDateAsDate() const;

    // What an interface control sets when it is cleared: 0 for "type", nil for any other key.
    Result<void> setNilValueForKey(const QString &key);

    QVariant valueForKey(const QString &key) const override;
};
