#pragma once
// A fact of one person (height, eye colour, identity number …). The class side holds the fact
// tables: 11 kinds, their keys and GEDCOM tags (exact inverses both ways).

#include "model/Fact.h"
#include "model/MenuItemData.h"

#include <QList>

class Person;

class PersonFact final : public Fact {
public:
    static const KeyTable *factKeyDictionary();
    static const TypeTable *factTypeDictionary();
    static void createFactDictionaries();
    // 0 for a key without a row.
    static int factTypeForKey(const QString &key);
    // Null for a number without a row.
    static QString factKeyForType(int type);
    // One item per kind, titled with its name and tagged with its type, sorted by title.
    static QList<MenuItemData> factMenu();

    // Null for a tag or key not in the table (exact case).
    static QString gedcomTagForFactKey(const QString &key);
    static QString factKeyForGedcomTag(const QString &tag);

    Person *person() const;

    // Names the kind and the person, not the value.
    QString objectDescription() const override;
    std::shared_ptr<FunctionPaneDescription> objectEditFunctionPaneDescription() const override;

protected:
    const KeyTable *keyTable() const override { return factKeyDictionary(); }
};
