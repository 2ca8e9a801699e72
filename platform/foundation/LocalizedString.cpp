/*
 * Looks up keys in string tables that are loaded on demand into one process-wide cache.
 * localizedString settles the resource folder and the running language first, then asks the
 * language's table and, failing that, the English one. The language is the one set, else the best
 * match for the desktop's languages, which is remembered together with the folder it was found
 * for. One mutex guards the whole cache and is not recursive, so runningLocalizationFor, which
 * takes it too, has to finish before localizedString locks it.
 */
#include "platform/foundation/LocalizedString.h"

#include "platform/foundation/Resources.h"
#include "platform/foundation/StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>

#include <algorithm>

namespace {

const QString stringsFolder = QStringLiteral("strings");

// The mutex guards every other field. The two desktop fields belong together: the language counts
// only while the resource folder is the one stored beside it.
struct TableCache {
    QMutex mutex;
    QHash<QString, StringTable> tables; // by resource folder, subfolder and table name
    QString runningLocalization;        // empty: the desktop's
    QString desktopLocalization;        // found for the resource folder below
    QString desktopResourceDirectory;
};

TableCache &cache()
{
    // Made on first use, and by the language's rules only once even when several threads come
    // first together.
    static TableCache instance;
    return instance;
}

StringTable loadTable(const QString &table, const QString &subfolder)
{
    StringTable strings;
    const QString path = Resources::pathForResource(table, QStringLiteral("strings"), subfolder);
    // A table without a file is an empty table and gives no warning; only a file that was found
    // and failed to load is logged.
    if (path.isEmpty())
        return strings;
    if (const Result<void> loaded = strings.loadFile(path); !loaded)
        qWarning().noquote() << "String table not loaded:" << loaded.error();
    return strings;
}

// Must be called with the cache locked.
const StringTable &tableLocked(TableCache &tables, const QString &directory, const QString &table,
                               const QString &subfolder)
{
    // The resource folder is part of the key, so a test that points it elsewhere sees that folder's tables.
    const QString cacheKey = directory + u'\n' + subfolder + u'\n' + table;
    // An empty table is stored like a full one, so a missing or broken file is not tried again
    // until the tables are cleared.
    auto it = tables.tables.constFind(cacheKey);
    if (it == tables.tables.cend())
        it = tables.tables.insert(cacheKey, loadTable(table, subfolder));
    // The reference holds only until the next insert, which may move the hash's contents.
    return *it;
}

// A language folder's name is one plain code, never a path.
bool isLanguageCode(const QString &code)
{
    // "de", "pt_BR" and "zh-Hans" pass; "../de" fails on its dots and slash, and so do an empty
    // code and one of 17 characters.
    return !code.isEmpty() && code.size() <= 16 && std::all_of(code.begin(), code.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'-';
    });
}

QString desktopLocalization()
{
    return bestLocalization(QLocale::system().uiLanguages());
}

QString runningLocalizationFor(const QString &directory)
{
    TableCache &tables = cache();
    {
        QMutexLocker lock(&tables.mutex);
        if (!tables.runningLocalization.isEmpty())
            return tables.runningLocalization;
        // The desktop's languages do not change while the program runs: found once per resource folder.
        if (!tables.desktopLocalization.isEmpty() && tables.desktopResourceDirectory == directory)
            return tables.desktopLocalization;
    }
    // Searched with the mutex released. Two threads may both get here; the later one simply stores
    // its own answer over the first.
    const QString desktop = desktopLocalization();
    QMutexLocker lock(&tables.mutex);
    tables.desktopLocalization = desktop;
    tables.desktopResourceDirectory = directory;
    return desktop;
}

} // namespace

QString localizedString(const QString &key, const QString &table, const QString &subfolder)
{
    const QString directory = Resources::resourceDirectory();
    const QString language = runningLocalizationFor(directory);
    TableCache &tables = cache();
    QMutexLocker lock(&tables.mutex);
    // English has no language folder, so it goes straight to the last look-up. For "de" the
    // subfolder "strings/de" is asked first, then "strings".
    if (language != developmentLocalization()) {
        const StringTable &translated = tableLocked(tables, directory, table, subfolder + u'/' + language);
        // The text is copied out before tableLocked is called again, since that call may insert a
        // table and invalidate `translated`.
        if (const std::optional<QString> text = translated.find(key))
            return *text;
    }
    return tableLocked(tables, directory, table, subfolder).value(key);
}

void clearLocalizedStringCache()
{
    TableCache &tables = cache();
    QMutexLocker lock(&tables.mutex);
    // Only the tables go; a language that was set and the one found for the desktop stay.
    tables.tables.clear();
}

QString developmentLocalization()
{
    return QStringLiteral("en");
}

QStringList availableLocalizations()
{
    QStringList codes;
    // The English main table shows where the language folders lie. Without it the answer is
    // English alone.
    const QString base =
        Resources::pathForResource(QStringLiteral("Localizable"), QStringLiteral("strings"), stringsFolder);
    if (!base.isEmpty()) {
        const QDir folder = QFileInfo(base).dir();
        for (const QString &entry : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (entry != developmentLocalization() && isLanguageCode(entry) &&
                QFileInfo::exists(folder.filePath(entry + QStringLiteral("/Localizable.strings"))))
                codes.append(entry);
        }
    }
    // The comparison looks names up through localizedString, which locks the cache, so this
    // function must not be called with the cache locked.
    std::sort(codes.begin(), codes.end(), [](const QString &a, const QString &b) {
        return localizationDisplayName(a).localeAwareCompare(localizationDisplayName(b)) < 0;
    });
    // Added after the sort, so that English comes first whatever its display name.
    codes.prepend(developmentLocalization());
    return codes;
}

QString localizationDisplayName(const QString &code)
{
    const QString key = QStringLiteral("_LocalizationName_") + code;
    const QString name = localizedString(key);
    // A look-up that finds nothing answers the key, which is how a language without a name is
    // recognised.
    return name == key ? code : name;
}

QString bestLocalization(const QStringList &preferredLanguages)
{
    for (const QString &preferred : preferredLanguages) {
        // "de-DE" and "de_AT" both become "de", and the locale "C" becomes "c", which counts as
        // English below.
        QString language = preferred.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
        // English ends the search at once: with "en", "fr" the answer is English even when French
        // tables exist.
        if (language == developmentLocalization() || language == QStringLiteral("c"))
            return developmentLocalization();
        // Checked before the code becomes part of a path.
        if (!isLanguageCode(language))
            continue;
        if (!Resources::pathForResource(QStringLiteral("Localizable"), QStringLiteral("strings"),
                                        stringsFolder + u'/' + language)
                 .isEmpty())
            return language;
    }
    return developmentLocalization();
}

QString runningLocalization()
{
    return runningLocalizationFor(Resources::resourceDirectory());
}

void setRunningLocalization(const QString &code)
{
    TableCache &tables = cache();
    QMutexLocker lock(&tables.mutex);
    // A code that isLanguageCode refuses acts like an empty one. Whether tables exist for the code
    // is not checked; without them each text comes from the English table.
    tables.runningLocalization = isLanguageCode(code) ? code : QString();
    tables.tables.clear();
}
