/*
 * Answers texts by key from string tables that are merged once, at construction. pathForFile()
 * finds the file of each table separately, so a table missing from the requested folder can come
 * from the running localization or from the base folder. Without the first table nothing is
 * merged, and every lookup goes to localizedString().
 */
#include "platform/foundation/LocalizationManager.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/StringTable.h"

#include <QFile>
#include <QStringList>
#include <QtDebug>

namespace {

const QString managerStringsFolder = QStringLiteral("strings");

// Gives nothing for a missing, unreadable or malformed table; only the malformed one is logged.
std::optional<QHash<QString, QString>> readTable(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Result<QHash<QString, QString>> table = StringTable::parse(file.readAll(), path);
    if (!table) {
        qWarning().noquote() << "String table not merged:" << table.error();
        return std::nullopt;
    }
    return std::move(table).value();
}

} // namespace

const QStringList &LocalizationManager::tableNames()
{
    // The order counts: the first table is required, and for a key in several tables the last one
    // wins.
    static const QStringList names{QStringLiteral("Localizable"), QStringLiteral("EventStrings"),
                                   QStringLiteral("HistoryDatabase"), QStringLiteral("FactStrings"),
                                   QStringLiteral("KinshipReport")};
    return names;
}

LocalizationManager::LocalizationManager(const QString &localizationIdentifier)
{
    const QStringList &names = tableNames();
    m_localizationKeys =
        readTable(pathForFile(names.first(), QStringLiteral("strings"), localizationIdentifier));
    if (!m_localizationKeys)
        return;
    for (qsizetype i = 1; i < names.size(); ++i) {
        const std::optional<QHash<QString, QString>> table =
            readTable(pathForFile(names.at(i), QStringLiteral("strings"), localizationIdentifier));
        // Later tables are optional: a missing one leaves its keys to localizedString().
        if (!table)
            continue;
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            m_localizationKeys->insert(it.key(), it.value());
    }
}

QString LocalizationManager::pathForFile(const QString &name, const QString &type, const QString &identifier)
{
    // An identifier is one folder name, never a path.
    const auto usable = [](const QString &code) {
        return !code.isEmpty() && !code.contains(u'/') && !code.contains(u'\\') &&
               code != QStringLiteral("..") && code != QStringLiteral(".");
    };
    // With "de" asked for and "fr" running, neither being the development localization, this tries
    // strings/de, then strings/fr, and then strings itself.
    for (const QString &code : {identifier, runningLocalization()}) {
        if (!usable(code) || code == developmentLocalization())
            continue;
        const QString path = Resources::pathForResource(name, type, managerStringsFolder + u'/' + code);
        if (!path.isEmpty())
            return path;
    }
    return Resources::pathForResource(name, type, managerStringsFolder);
}

QString LocalizationManager::localizedStringForKey(const QString &key) const
{
    if (m_localizationKeys) {
        const auto it = m_localizationKeys->constFind(key);
        // An entry with an empty text counts as found; only an absent key falls through.
        if (it != m_localizationKeys->cend())
            return it.value();
    }
    return localizedString(key);
}
