#pragma once
// An alternative name of a person (maiden name, married name …) with the same five name parts and
// a name type 0 to 6. A plain managed object (no dates, no hooks); owned by its context, created
// by Person::addAdditionName.

#include "model/MenuItemData.h"
#include "platform/store/ManagedObject.h"

#include <QList>
#include <QStringView>

#include <optional>

class Person;

class AdditionalName final : public ManagedObject {
public:
    // Stored keys. Strings read nil as a null QString.
    int type() const;
    void setType(int type);
    QString namePrefix() const;
    void setNamePrefix(const QString &value);
    QString firstName() const;
    void setFirstName(const QString &value);
    QString nameMiddle() const;
    void setNameMiddle(const QString &value);
    QString lastName() const;
    void setLastName(const QString &value);
    QString nameSuffix() const;
    void setNameSuffix(const QString &value);
    Person *person() const;

    // Composed on every call under the current name format; nothing is cached.
    QString fullAdditionalName() const;
    // The localization key of a name type; empty for a value outside 0 to 6.
    static QString localizationKeyForType(int type);
    // The localized text of the type; nullopt for a value outside 0 to 6.
    std::optional<QString> typeString() const;
    // "%@: %@" of typeString and fullAdditionalName.
    QString fullAdditionalNameWithType() const;
    // The name-type pop-up: seven items, tags 0 to 6.
    static QList<MenuItemData> menuForAdditionalNameType();
    // The type of a GEDCOM NAME TYPE value: this program's own integers 0 to 6, or a standard word
    // in any letter case: "maiden" and "birth" (maiden name), "married" (married name), "aka" (name
    // variation), "immigrant" (other). nullopt for any other value, which has no type here.
    static std::optional<int> typeForGedcomNameType(QStringView value);

    QVariant valueForKey(const QString &key) const override;
};
