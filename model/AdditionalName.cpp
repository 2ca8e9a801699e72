/*
 * Stores an alternative name of a person under string keys and derives its display texts. Reads go
 * through the typed key readers; writes go through BaseObject::setStoredValue, which logs a
 * refused value instead of reporting it to the caller. The type number ties the rest together: the
 * localization table, the type text, the pop-up menu and the GEDCOM parser use the same numbering.
 * The composed texts are computed afresh from the stored keys, and valueForKey offers them by key
 * as well.
 */
#include "model/AdditionalName.h"

#include "model/BaseObject.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"

#include <QtDebug>

#include <utility>

namespace {

// Sizes the table in localizationKeyForType and is the exclusive upper bound for the menu and the
// GEDCOM parser. Raising it without adding a table entry would leave a null pointer at the end of
// the table.
constexpr int typeCount = 7;

} // namespace

int AdditionalName::type() const
{
    return int(integerForKey(QStringLiteral("type")));
}

void AdditionalName::setType(int type)
{
    BaseObject::setStoredValue(this, QStringLiteral("type"), type);
}

QString AdditionalName::namePrefix() const
{
    return stringForKey(QStringLiteral("namePrefix"));
}

void AdditionalName::setNamePrefix(const QString &value)
{
    BaseObject::setStoredValue(this, QStringLiteral("namePrefix"), value);
}

QString AdditionalName::firstName() const
{
    return stringForKey(QStringLiteral("firstName"));
}

void AdditionalName::setFirstName(const QString &value)
{
    BaseObject::setStoredValue(this, QStringLiteral("firstName"), value);
}

QString AdditionalName::nameMiddle() const
{
    return stringForKey(QStringLiteral("nameMiddle"));
}

void AdditionalName::setNameMiddle(const QString &value)
{
    BaseObject::setStoredValue(this, QStringLiteral("nameMiddle"), value);
}

QString AdditionalName::lastName() const
{
    return stringForKey(QStringLiteral("lastName"));
}

void AdditionalName::setLastName(const QString &value)
{
    BaseObject::setStoredValue(this, QStringLiteral("lastName"), value);
}

QString AdditionalName::nameSuffix() const
{
    return stringForKey(QStringLiteral("nameSuffix"));
}

void AdditionalName::setNameSuffix(const QString &value)
{
    BaseObject::setStoredValue(this, QStringLiteral("nameSuffix"), value);
}

Person *AdditionalName::person() const
{
    // The checked cast gives nullptr when the linked object is not a Person.
    return dynamic_cast<Person *>(objectForKey(QStringLiteral("person")));
}

QString AdditionalName::fullAdditionalName() const
{
    return Person::composeNameFromPersonOrAdditionalName(this);
}

QString AdditionalName::localizationKeyForType(int type)
{
    // The position in the table is the stored type number, so entries can be appended but not
    // reordered: moving the entry at 3 would relabel the married names already stored.
    static const char *const keys[typeCount] = {
        "_AdditionalName_Type_MaidenName",
        "_AdditionalName_Type_ArtistsName",
        "_AdditionalName_Type_Other",
        "_AdditionalName_Type_MarriedName",
        "_AdditionalName_Type_DoubleBarrelledName",
        "_AdditionalName_Type_FamilyName",
        "_AdditionalName_Type_NameVariation",
    };
    if (type < 0 || type >= typeCount)
        return {};
    return QString::fromLatin1(keys[type]);
}

std::optional<QString> AdditionalName::typeString() const
{
    const QString key = localizationKeyForType(type());
    if (key.isEmpty())
        return std::nullopt;
    return localizedString(key);
}

QString AdditionalName::fullAdditionalNameWithType() const
{
    // A type outside the table enters the format as an invalid QVariant, not as an empty string.
    return formatString(QStringLiteral("%@: %@"), variantOfOptional(typeString()), fullAdditionalName());
}

QList<MenuItemData> AdditionalName::menuForAdditionalNameType()
{
    QList<MenuItemData> items;
    for (int type = 0; type < typeCount; ++type)
        items.append({localizedString(localizationKeyForType(type)), type});
    return items;
}

std::optional<int> AdditionalName::typeForGedcomNameType(QStringView value)
{
    const QStringView text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool isNumber = true;
    // Just the ASCII digits count, so "-1" or "+3" is no number here and goes on to the word list,
    // where it matches nothing.
    for (const QChar c : text)
        isNumber = isNumber && c >= u'0' && c <= u'9';
    if (isNumber) {
        // Three or more digits are not converted but take the out-of-range value, so a long run of
        // digits cannot overflow. "05" gives 5, while "7", "12" and "007" give nullopt.
        const int type = text.size() <= 2 ? text.toInt() : typeCount;
        return type < typeCount ? std::optional<int>(type) : std::nullopt;
    }
    static const std::pair<QLatin1String, int> words[] = {
        {QLatin1String("maiden"), 0}, {QLatin1String("birth"), 0},     {QLatin1String("married"), 3},
        {QLatin1String("aka"), 6},    {QLatin1String("immigrant"), 2},
    };
    for (const auto &[word, type] : words) {
        if (text.compare(word, Qt::CaseInsensitive) == 0)
            return type;
    }
    return std::nullopt;
}

QVariant AdditionalName::valueForKey(const QString &key) const
{
    // The composed texts are answered here first; other keys go to the managed object.
    if (key == u"fullAdditionalName")
        return fullAdditionalName();
    if (key == u"typeString")
        return variantOfOptional(typeString());
    if (key == u"fullAdditionalNameWithType")
        return fullAdditionalNameWithType();
    return ManagedObject::valueForKey(key);
}
