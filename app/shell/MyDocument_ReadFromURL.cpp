// Reading a document's store: the extra indexes first, then the store, then the cached names
// when the file was written under another name order.

#include "app/shell/MyDocument.h"

#include "app/ui/ProgressWindowAdapter.h"
#include "model/SQLiteDatabasePrepare.h"
#include "platform/foundation/PartialFile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/PersistentStore.h"

#include <QFile>
#include <QFileInfo>

Result<void> MyDocument::readFromURL(const QString &path)
{
    ProgressWindowAdapter::closeOnNextTurn(ProgressWindowAdapter::openForFile(
        nullptr, QStringLiteral("_MyDocument_LoadingARBDatabaseProgressHeadline"), path));
    SQLiteDatabasePrepare().createIndexesForSQLiteStoreAtPath(path);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A save or import that a kill cut short leaves its partial copy beside the file.
    for (const char *partial : {".saving", ".importing", ".importing.creating", ".creating"})
        PartialFile::removeIfStale(absolute + QLatin1String(partial));
    if (Result<void> opened = openContext(absolute); !opened)
        return opened;
    m_fileURL = absolute;
    m_workingStorePath = absolute;
    const QVariant stored = m_context->store()->metadata().value(nameFormatKey());
    if (!stored.isValid() || stored.toLongLong() != UserDefaults::standard().integer(nameFormatKey()))
        updateNameCache();
    // What opening recomputed is no edit of the user's.
    treatContentAsUnedited();
    return success();
}
