#pragma once
// The abstract undated attribute of a person as text: its kind (`type`, meaning given by the
// receiving class's fact table) and its `value`. PersonFact is the concrete class; the context owns
// every fact. The class side of the base has no table: its lookups answer nothing.

#include "model/SourceContainer.h"

#include <QHash>
#include <QString>

class Fact : public SourceContainer {
public:
    using KeyTable = QHash<int, QString>;
    using TypeTable = QHash<QString, int>;

    static const KeyTable *factKeyDictionary() { return nullptr; }
    static const TypeTable *factTypeDictionary() { return nullptr; }
    static QString gedcomTagForFactKey(const QString &) { return {}; }
    static QString factKeyForGedcomTag(const QString &) { return {}; }
    // The key's name in "FactStrings"; empty for an unknown or null key.
    static QString localizedStringForFactKey(const QString &key);

    int type() const;
    void setType(int type);
    QString value() const;
    void setValue(const QString &value);

    // The key of type in the table of the object's class; null for a number without a row.
    QString factKey() const;
    QString localizedFactTypeString() const;

    bool isEmpty() const override;
    QImage objectIcon() const override;

protected:
    virtual const KeyTable *keyTable() const { return nullptr; }
    std::optional<QVariant> derivedValueForKey(const QString &key) const override;
};
