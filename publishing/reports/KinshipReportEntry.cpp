/*
 * Names the relationship a path stands for in two steps: the path is looked up in a mapping table
 * to give a key, and the key in a string table to give the text. The mapping table and the tables
 * of other languages are parsed on first use and kept in function-level statics that all entries
 * share, while the key found is kept in the entry itself. A table that can't be opened or parsed
 * counts as empty, so look-ups fall through to the generic key or to the key's own name instead of
 * failing.
 */
#include "publishing/reports/KinshipReportEntry.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/StringTable.h"
#include "publishing/reports/BaseReportGenerator.h"

#include <QFile>
#include <QMutex>
#include <QtDebug>

using namespace Qt::StringLiterals;

namespace {

QHash<QString, QString> readTable(const QString &path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Result<QHash<QString, QString>> table = StringTable::parse(file.readAll(), path);
    if (!table) {
        qWarning().noquote() << "Kinship table not read:" << table.error();
        return {};
    }
    return std::move(table).value();
}

// The "KinshipReport" texts of a language other than the running one, read once each.
const QHash<QString, QString> &kinshipTableOfLanguage(const QString &code)
{
    // Guards the map of tables and stays locked while a file is read, so two threads asking for
    // the same language read it once. A missing table is kept as an empty one and not tried again.
    static QMutex mutex;
    static QHash<QString, QHash<QString, QString>> tables;
    const QMutexLocker lock(&mutex);
    auto it = tables.find(code);
    if (it == tables.end())
        it = tables.insert(code, readTable(Resources::pathForResource(u"KinshipReport"_s, u"strings"_s,
                                                                      u"strings/"_s + code)));
    return it.value();
}

bool isLanguageFolderName(const QString &code)
{
    // The code becomes a folder in the resource path, so separators and a leading dot are refused:
    // "../de" never gets there.
    return !code.isEmpty() && !code.contains(u'/') && !code.contains(u'\\') && !code.startsWith(u'.');
}

} // namespace

KinshipReportEntry::KinshipReportEntry(Person *person, KinshipReportPath path,
                                       const BaseReportGenerator *generator)
    : m_person(person), m_path(std::move(path)), m_generator(generator)
{
}

void KinshipReportEntry::setPath(const KinshipReportPath &path)
{
    m_path = path;
    // The key follows from the path, so the old one must go or kinshipKey would go on naming the
    // former path.
    m_cachedKey.clear();
}

QString KinshipReportEntry::genericKinshipKey()
{
    return u"_KinshipReport_DistantCousins_Relative"_s;
}

const QHash<QString, QString> &KinshipReportEntry::mappingTable()
{
    static const QHash<QString, QString> table =
        readTable(Resources::pathForResource(u"KinshipReportKeyMappingTable"_s, u"txt"_s));
    return table;
}

const QString &KinshipReportEntry::kinshipKey() const
{
    if (!m_cachedKey.isEmpty())
        return m_cachedKey;
    const QHash<QString, QString> &table = mappingTable();
    auto it = table.constFind(m_path.pathAsString());
    if (it == table.cend())
        it = table.constFind(m_path.pathAsStringReplacingAllMaleFemaleIdentifiersExceptLastOne());
    m_cachedKey = it != table.cend() ? it.value() : genericKinshipKey();
    return m_cachedKey;
}

QString KinshipReportEntry::kinshipText(const QString &key, const QString &localizationIdentifier)
{
    if (isLanguageFolderName(localizationIdentifier) && localizationIdentifier != runningLocalization() &&
        localizationIdentifier != developmentLocalization()) {
        const QHash<QString, QString> &table = kinshipTableOfLanguage(localizationIdentifier);
        const auto it = table.constFind(key);
        if (it != table.cend())
            return it.value();
    }
    const QString text = localizedString(key, u"KinshipReport"_s);
    // Getting the key itself back counts as not found.
    return text != key ? text : localizedString(key);
}

QString KinshipReportEntry::localizedKinshipString() const
{
    const QString &key = kinshipKey();
    const QString text = kinshipText(key, m_generator ? m_generator->localizationIdentifier() : QString());
    return text == key ? u"NOT LOCALIZED: "_s + key : text;
}

bool KinshipReportEntry::isBloodRelated() const
{
    const QString &general = m_path.pathAsStringReplacingAllMaleFemaleIdentifiersExceptLastOne();
    for (const QString &mark : {u">P"_s, u">F"_s, u">M"_s, u"STEP"_s, u"ADOPTED"_s})
        if (general.contains(mark))
            return false;
    return true;
}
