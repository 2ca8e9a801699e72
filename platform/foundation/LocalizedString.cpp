#include "platform/foundation/LocalizedString.h"

#include "platform/foundation/Resources.h"
#include "platform/foundation/StringTable.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>

namespace {

struct TableCache {
    QMutex mutex;
    QHash<QString, StringTable> tables; // by resource folder, subfolder and table name
};

TableCache &cache()
{
    static TableCache instance;
    return instance;
}

StringTable loadTable(const QString &table, const QString &subfolder)
{
    StringTable strings;
    const QString path = Resources::pathForResource(table, QStringLiteral("strings"), subfolder);
    if (path.isEmpty())
        return strings;
    if (const Result<void> loaded = strings.loadFile(path); !loaded)
        qWarning().noquote() << "String table not loaded:" << loaded.error();
    return strings;
}

} // namespace

QString localizedString(const QString &key, const QString &table, const QString &subfolder)
{
    TableCache &tables = cache();
    // The resource folder is part of the key, so a test that points it elsewhere sees that folder's tables.
    const QString cacheKey = Resources::resourceDirectory() + u'\n' + subfolder + u'\n' + table;
    QMutexLocker lock(&tables.mutex);
    auto it = tables.tables.constFind(cacheKey);
    if (it == tables.tables.cend())
        it = tables.tables.insert(cacheKey, loadTable(table, subfolder));
    return it->value(key);
}

void clearLocalizedStringCache()
{
    TableCache &tables = cache();
    QMutexLocker lock(&tables.mutex);
    tables.tables.clear();
}
