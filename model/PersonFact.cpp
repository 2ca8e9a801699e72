#include "model/PersonFact.h"
#include "model/TypeTables.h"

#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"

#include <algorithm>

namespace {

// Type numbers are stored in documents and must never change.
const std::tuple<int, const char *, const char *> factRows[] = {
    {0, "_PersonFact_SocialSecurityNumber", "SSN"},
    {1, "_PersonFact_CasteName", "CAST"},
    {2, "_PersonFact_PhysicalDescription", "DSCR"},
    {3, "_PersonFact_NationalID", "IDNO"},
    {4, "_PersonFact_Possession", "PROP"},
    {5, "_PersonFact_EyeColor", "EYES"},
    {6, "_PersonFact_Height", "HEIG"},
    {7, "_PersonFact_Race", "RACE"},
    {8, "_PersonFact_SkinColor", "COLO"},
    {9, "_PersonFact_Weight", "WEIG"},
    {10, "_PersonFact_NationalOrTribalOrigin", "NATI"},
};

const KindTables &factTables()
{
    static const KindTables built = kindTablesFromRows(factRows);
    return built;
}

const QHash<QString, QString> &createPersonFactGedcomKeyForFactKeyDictionary()
{
    static const QHash<QString, QString> table = tagTableFromRows(factRows, TagDirection::KeyToTag);
    return table;
}

const QHash<QString, QString> &createPersonFactFactKeyForGedcomKeyDictionary()
{
    static const QHash<QString, QString> table = tagTableFromRows(factRows, TagDirection::TagToKey);
    return table;
}

} // namespace

void PersonFact::createFactDictionaries()
{
    // Builds the tables now, before threads read them.
    (void)factTables();
}

const Fact::KeyTable *PersonFact::factKeyDictionary()
{
    return &factTables().keys;
}

const Fact::TypeTable *PersonFact::factTypeDictionary()
{
    return &factTables().types;
}

int PersonFact::factTypeForKey(const QString &key)
{
    return factTypeDictionary()->value(key, 0);
}

QString PersonFact::factKeyForType(int type)
{
    return factKeyDictionary()->value(type);
}

QList<MenuItemData> PersonFact::factMenu()
{
    QList<MenuItemData> items;
    const KeyTable &keys = *factKeyDictionary();
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        items.append({localizedStringForFactKey(it.value()), factTypeForKey(it.value())});
    std::stable_sort(items.begin(), items.end(), [](const MenuItemData &a, const MenuItemData &b) {
        return a.title.compare(b.title) < 0 || (a.title == b.title && a.tag < b.tag);
    });
    return items;
}

QString PersonFact::gedcomTagForFactKey(const QString &key)
{
    return createPersonFactGedcomKeyForFactKeyDictionary().value(key);
}

QString PersonFact::factKeyForGedcomTag(const QString &tag)
{
    return createPersonFactFactKeyForGedcomKeyDictionary().value(tag);
}

Person *PersonFact::person() const
{
    return dynamic_cast<Person *>(objectForKey(QStringLiteral("person")));
}

QString PersonFact::objectDescription() const
{
    const Person *owner = person();
    return formatString(localizedString(QStringLiteral("_ObjectDescription_PersonFact")),
                        localizedFactTypeString(), owner ? owner->fullName() : QString());
}

std::shared_ptr<FunctionPaneDescription> PersonFact::objectEditFunctionPaneDescription() const
{
    auto description = FunctionPaneDescription::create(QStringLiteral("EditPersonFactPane"), context());
    description->localFunctionPaneAttributes().insert(QStringLiteral("personFactObject"),
                                                      KeyValueCoding::toVariant(this));
    return description;
}
