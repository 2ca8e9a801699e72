#include "model/PersonFact.h"
#include "model/TypeTables.h"

#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"

#include <algorithm>
#include <optional>

namespace {

// Type numbers are stored in documents and must never change.
const std::tuple<int, const char *, const char *> rows[] = {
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

std::optional<Fact::KeyTable> s_keyTable;
std::optional<Fact::TypeTable> s_typeTable;
std::optional<QHash<QString, QString>> s_exportTable;
std::optional<QHash<QString, QString>> s_importTable;

void createPersonFactGedcomKeyForFactKeyDictionary()
{
    if (s_exportTable)
        return;
    s_exportTable.emplace();
    for (const auto &[type, key, tag] : rows)
        s_exportTable->insert(QString::fromLatin1(key), QString::fromLatin1(tag));
}

void createPersonFactFactKeyForGedcomKeyDictionary()
{
    if (s_importTable)
        return;
    s_importTable.emplace();
    for (const auto &[type, key, tag] : rows)
        s_importTable->insert(QString::fromLatin1(tag), QString::fromLatin1(key));
}

} // namespace

void PersonFact::createFactDictionaries()
{
    if (!s_keyTable) {
        s_keyTable.emplace();
        for (const auto &[type, key, tag] : rows)
            s_keyTable->insert(type, QString::fromLatin1(key));
    }
    if (!s_typeTable)
        s_typeTable = invertedKeyTable(*s_keyTable);
}

const Fact::KeyTable *PersonFact::factKeyDictionary()
{
    if (!s_keyTable)
        createFactDictionaries();
    return &*s_keyTable;
}

const Fact::TypeTable *PersonFact::factTypeDictionary()
{
    if (!s_typeTable)
        createFactDictionaries();
    return &*s_typeTable;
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
    createPersonFactGedcomKeyForFactKeyDictionary();
    return s_exportTable->value(key);
}

QString PersonFact::factKeyForGedcomTag(const QString &tag)
{
    createPersonFactFactKeyForGedcomKeyDictionary();
    return s_importTable->value(tag);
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
