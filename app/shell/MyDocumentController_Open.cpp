// The one decision every open request passes: GEDCOM files become new documents, stores of a newer
// program are refused, older ones are converted with the user's consent, current ones open.

#include "app/shell/MyDocumentController.h"

#include "app/shell/MyDocument.h"
#include "app/shell/StartupWindowController.h"
#include "app/ui/ProgressWindowAdapter.h"
#include "gedcom/reader/GedcomImporter.h"
#include "gedcom/views/GedcomImporterWarningSheet.h"
#include "model/ContextOperations.h"
#include "model/DatabaseConverter.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PartialFile.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/SqliteStore.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace {

bool isGedcomPath(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == u"ged" || extension == u"uged" || extension == u"uged16";
}

void removeStoreFiles(const QString &path)
{
    for (const char *companion : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(companion));
}

// Moves a closed store over target in one rename. The old target's log files go first, so that
// none is replayed onto the new file; a store whose log was not folded back is not moved.
Result<void> replaceStoreFile(const QString &from, const QString &target)
{
    if (QFileInfo(from + QStringLiteral("-wal")).size() > 0)
        return Error{QStringLiteral("The new family tree “%1” was not closed completely.").arg(from)};
    QFile::remove(target + QStringLiteral("-wal"));
    QFile::remove(target + QStringLiteral("-shm"));
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) != 0)
        return Error{QStringLiteral("“%1” could not be replaced: %2")
                         .arg(target, QString::fromLocal8Bit(std::strerror(errno)))};
    removeStoreFiles(from);
    // Made here from nothing and closed: opening it next need not read every page to check it.
    SqliteStore::noteWrittenWhole(target);
    return success();
}

} // namespace

bool MyDocumentController::applicationOpenFile(QApplication *, const QString &path)
{
    if (isGedcomPath(path)) {
        // A missing file takes the standard open, which reports it, instead of an import of nothing.
        if (!QFileInfo::exists(path))
            return false;
        importGedcomFileAtPath(path);
        return true;
    }
    if (!QFileInfo::exists(path))
        return false;
    m_startupWindowController->close(this);
    const Result<QVariantMap> metadata = PersistentStore::metadataForStoreAtPath(path);
    if (!metadata) {
        qWarning().noquote()
            << QStringLiteral("error loading metadata from url '%1': %2").arg(path, metadata.error());
        return false;
    }
    // Documents before the stamp have none (version 0); a stamp that is no whole number is no
    // version to convert from, and a conversion from a guess would fail or lose data.
    const QVariant stamp = metadata->value(metadataVersionKey(), 0);
    bool readable = false;
    const qlonglong stamped = stamp.toLongLong(&readable);
    if (!readable || stamp.typeId() == QMetaType::Bool || stamped < 0 ||
        stamped > std::numeric_limits<int>::max() ||
        (stamp.typeId() == QMetaType::Double && stamp.toDouble() != double(stamped))) {
        runAlert(
            {QStringLiteral("_MyDocument_OpenFailedMessageText"),
             QStringLiteral("_MyDocument_OpenFailedInformativeText"),
             {QStringLiteral("_Common_OKButton")},
             QStringLiteral("The family tree “%1” has the data version “%2”, which is not a version number: "
                            "its metadata is damaged.")
                 .arg(path, stamp.toString())});
        showStartWindowIfNoDocument();
        return true;
    }
    const int version = int(stamped);
    if (version > currentDataVersion) {
        runAlert({QStringLiteral("_DatabaseMigration_CreatedWithNewerVersionMessageText"),
                  QStringLiteral("_DatabaseMigration_CreatedWithNewerVersionInformativeText"),
                  {QStringLiteral("_Common_OKButton")},
                  {}});
        QTimer::singleShot(100, this, [this] { showStartWindowIfNoDocument(); });
        return true;
    }
    if (version == currentDataVersion)
        return false;
    const int answer = runAlert({QStringLiteral("_DatabaseMigration_MessageText"),
                                 QStringLiteral("_DatabaseMigration_InformativeText"),
                                 {QStringLiteral("_Common_OKButton"), QStringLiteral("_Common_CancelButton")},
                                 {}});
    if (answer != 0) {
        // The start window was closed above; with no document open nothing else would be on screen.
        showStartWindowIfNoDocument();
        return true;
    }
    convertDatabase(path, version);
    return true;
}

// Converts into "<name> Converted.arbsql" beside the old file; only when that succeeded does the
// old file go to the Trash and the new one take its name. A failure leaves the old file where it
// was, removes what the conversion wrote and tells the user why.
bool MyDocumentController::convertDatabase(const QString &path, int version)
{
    const QFileInfo old(path);
    const QString dir = old.absolutePath() + u'/';
    const QString name = old.completeBaseName();
    const QString extension = old.suffix();
    const QString convertedPath = dir + name + QStringLiteral(" Converted.arbsql");
    removeStoreFiles(convertedPath);

    std::unique_ptr<ProgressWindowAdapter> progress = ProgressWindowAdapter::openForFile(
        nullptr, QStringLiteral("_MyDocument_MigratingARBDatabaseProgressHeadline"), path);
    progress->setProgressText(
        localizedString(QStringLiteral("_MyDocument_MigratingARBDatabaseProgressProgressText")));
    const PersistentStore::Type type =
        extension == u"arb" ? PersistentStore::Type::Binary : PersistentStore::Type::SQLite;
    Result<void> converted = success();
    try {
        converted = DatabaseConverter().convertDatabaseAtPath(path, version, type, convertedPath);
    } catch (const std::exception &exception) {
        converted = Error{QString::fromUtf8(exception.what())};
    }
    QString finalPath;
    if (converted) {
        const QString backupName =
            QStringLiteral("%1 Backup %2.%3")
                .arg(name, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm")),
                     extension);
        if (const Result<QString> trashed = Folders::moveToTrash(path, backupName); !trashed) {
            qWarning().noquote() << QStringLiteral("FILE MANAGER ERROR %1").arg(trashed.error());
            // The old file is still there: the converted one keeps its own name beside it.
            finalPath = convertedPath;
        } else {
            QFile::remove(path + QStringLiteral("-wal"));
            QFile::remove(path + QStringLiteral("-shm"));
            if (m_conversionSettleDelayMs > 0)
                QThread::msleep(m_conversionSettleDelayMs);
            finalPath = dir + name + QStringLiteral(".arbsql");
            for (int n = 2; QFileInfo::exists(finalPath); ++n)
                finalPath = dir + QStringLiteral("%1 %2.arbsql").arg(name).arg(n);
            if (!QFile::rename(convertedPath, finalPath)) {
                qWarning().noquote() << QStringLiteral("FILE MANAGER ERROR %1").arg(convertedPath);
                finalPath = convertedPath;
            }
        }
    }
    progress.reset();
    if (!converted) {
        qWarning().noquote() << converted.error();
        removeStoreFiles(convertedPath);
        QApplication::beep();
        runAlert({QStringLiteral("_DatabaseMigration_FailedMessageText"),
                  QStringLiteral("_DatabaseMigration_FailedInformativeText"),
                  {QStringLiteral("_Common_OKButton")},
                  converted.error()});
        showStartWindowIfNoDocument();
        return false;
    }
    return openDocumentWithContentsOfURL(finalPath, true) != nullptr;
}

void MyDocumentController::importGedcomFileAtPath(const QString &path)
{
    const QFileInfo source(path);
    QString target =
        chooseFile({FileDialogKind::SaveImportedGedcom,
                    source.absolutePath() + u'/' + source.completeBaseName() + QStringLiteral(".arbsql"),
                    localizedString(QStringLiteral("_GedcomImporter_SavePanelExplanation"),
                                    QStringLiteral("GedcomStrings"))});
    if (target.isEmpty()) {
        showStartWindowIfNoDocument();
        return;
    }
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".arbsql");
    // The file is about to be replaced: a document showing it asks about its unsaved changes first.
    if (MyDocument *open = documentForPath(target)) {
        if (!open->canCloseDocument()) {
            showStartWindowIfNoDocument();
            return;
        }
        removeDocument(open);
    }
    m_startupWindowController->close(this);

    // The import goes to a new file beside the target, which replaces the target in one rename only
    // once the import and its save are complete: until then, and after a failure or a kill, the old
    // file stays as it was. What a killed import left is removed by the next one.
    const QString partial = target + QStringLiteral(".importing");
    // Held from its creation until it has replaced the target, so that another run's sweep of
    // leftovers leaves it alone; one that no run holds was left by a kill.
    std::optional<PartialFile> held;
    // Filled at the end of the import, shown once the new window is open.
    const auto warnings = BaseSheet::create<GedcomImporterWarningSheet>(nullptr);
    Result<void> made = [&]() -> Result<void> {
        if (PartialFile::isHeld(partial))
            return Error{QStringLiteral("“%1” is being imported by another window or program.").arg(target)};
        removeStoreFiles(partial);
        auto document = std::make_unique<MyDocument>(this);
        if (Result<void> opened = document->readFromURL(partial); !opened)
            return opened;
        Result<PartialFile> holding = PartialFile::holdExisting(partial);
        if (!holding)
            return Error{holding.error()};
        held.emplace(std::move(*holding));
        ProgressWindowAdapter progress(nullptr);
        GedcomImporter importer(*document->managedObjectContext(), document->changeDateManager());
        importer.setProgressWindow(&progress);
        importer.setWarningSheet(warnings.get());
        importer.setOpenWarningSheetAfterImport(false);
        // Saved as it goes: a large file's objects need not all stay in memory until the end.
        importer.setSaveWhileImporting(true);
        // Saved with the last records, so that the final write finds nothing left to save and
        // need not wait for the indexes the store builds after the import.
        importer.setBeforeLastSave([&document] {
            // A file with labels of its own keeps exactly those.
            ContextOperations::addStandardLabels(*document->managedObjectContext());
            document->setFileMetadata();
        });
        if (Result<void> imported = importer.importFileAtPath(source.absoluteFilePath()); !imported)
            return imported;
        return document->writeToURL(partial);
    }();
    // The document is closed: its log is folded into the file, which is whole on its own.
    if (made)
        made = replaceStoreFile(partial, target);
    if (!made && held)
        removeStoreFiles(partial);
    held.reset();
    if (!made) {
        runAlert({QStringLiteral("_MyDocument_GedcomImportFailedMessageText"),
                  QStringLiteral("_MyDocument_GedcomImportFailedInformativeText"),
                  {QStringLiteral("_Common_OKButton")},
                  made.error()});
        showStartWindowIfNoDocument();
        return;
    }
    auto document = std::make_unique<MyDocument>(this);
    if (Result<void> opened = document->readFromURL(target); !opened) {
        runAlert({QStringLiteral("_MyDocument_OpenFailedMessageText"),
                  QStringLiteral("_MyDocument_OpenFailedInformativeText"),
                  {QStringLiteral("_Common_OKButton")},
                  opened.error()});
        showStartWindowIfNoDocument();
        return;
    }
    noteNewRecentDocumentURL(document->fileURL());
    MyDocument *added = addDocument(std::move(document), true);
    warnings->setWindowForSheet(added->windowForSheet());
    presentImportWarnings(warnings);
}
