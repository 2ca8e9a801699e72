#pragma once
// The interface texts of one chosen language for a generated report or web site, which may differ
// from the language the program runs in. The program's tables of that language are merged into one
// dictionary (a later table wins for a key in several); a table the language lacks comes from the
// running language, and a key in no table falls back to the running language's main table.
//
// A language's tables live in "strings/<identifier>" below the resource folder, English ones in
// "strings" itself.

#include <QHash>
#include <QString>

#include <optional>

class LocalizationManager final {
public:
    // The merged tables of the language (the running one when the identifier is empty). When the
    // main table "Localizable" cannot be read, no table is merged and every text falls back.
    explicit LocalizationManager(const QString &localizationIdentifier = {});

    // The path of "<name>.<type>" for the language, else the running language's, else the English
    // one; empty when none has it.
    static QString pathForFile(const QString &name, const QString &type, const QString &identifier);

    // The merged text of the key, else the running language's main-table text, else the key.
    QString localizedStringForKey(const QString &key) const;

    bool hasLocalizationKeys() const { return m_localizationKeys.has_value(); }

    // The tables merged, in order.
    static const QStringList &tableNames();

private:
    std::optional<QHash<QString, QString>> m_localizationKeys;
};
