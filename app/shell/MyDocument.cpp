/*
 * Ties one family-tree store to its context, its file and its windows. After construction a
 * document still needs a store, from initUntitled, initFromWorkingStore or readFromURL; before
 * that there is nothing to write. A save runs from saveDocument through writeToURL, which saves
 * the context into the store at m_workingStorePath and, where the target is another file, copies
 * it there with copyWorkingStoreTo. m_fileURL stays empty until a document has a file, and the
 * saving and edited-state methods branch on that. The edited state is worked out from the undo
 * count at the last save and a few flags.
 */
#include "app/shell/MyDocument.h"

#include "app/panes/PathPaneDeferedWindowController.h"
#include "app/shell/MainWindow.h"

#include "app/shell/MyDocumentController.h"
#include "app/shell/QuickAccessController.h"
#include "app/shell/StartupWindowController.h"
#include "app/shell/WorkingStore.h"
#include "app/ui/ProgressWindowAdapter.h"
#include "model/ChangeDateManager.h"
#include "model/DatabaseConverter.h"
#include "model/Label.h"
#include "model/ModelClasses.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PartialFile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/StoreDamage.h"
#include "platform/store/UndoManager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <sqlite3.h>

QString MyDocument::documentTypeName()
{
    return QStringLiteral("Arborly SQLite File");
}

QString MyDocument::fileExtension()
{
    return QStringLiteral("arbsql");
}

QString MyDocument::documentHasBeenSavedNotification()
{
    return QStringLiteral("DocumentHasBeenSaved");
}

QString MyDocument::nameFormatKey()
{
    return QStringLiteral("nameFormat");
}

QString MyDocument::windowPositionKeyForPath(const QString &path)
{
    return QStringLiteral("WindowPositionOfFile_") + path;
}

QString MyDocument::windowMaximizedKeyForPath(const QString &path)
{
    return QStringLiteral("WindowMaximizedOfFile_") + path;
}

// QRect(10, 20, 800, 600) becomes "{{10, 20}, {800, 600}}", the form that rectFromString reads
// back.
QString MyDocument::stringFromRect(const QRect &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

QRect MyDocument::rectFromString(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(
        R"(^\s*\{\s*\{\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*\}\s*,\s*\{\s*([0-9.]+)\s*,\s*([0-9.]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return {};
    auto number = [&](int i) { return qRound(match.captured(i).toDouble()); };
    return QRect(number(1), number(2), number(3), number(4));
}

std::shared_ptr<const ObjectModel> MyDocument::managedObjectModel()
{
    // The lambda runs once, at the first call, and its result is kept, a failure included: after a
    // failed load later calls return the same nullptr without trying again.
    static const std::shared_ptr<const ObjectModel> model = []() -> std::shared_ptr<const ObjectModel> {
        registerModelClasses();
        Label::registerLabelClass();
        Result<std::shared_ptr<ObjectModel>> loaded = ObjectModel::named(QStringLiteral("MyDocument"));
        if (!loaded) {
            qWarning().noquote() << loaded.error();
            return nullptr;
        }
        return *loaded;
    }();
    return model;
}

MyDocument::MyDocument(MyDocumentController *controller) : m_controller(controller)
{
    // The start window goes as soon as a document is constructed, before it is known whether its
    // store opens. A caller whose document then fails has to bring it back, as the controller does
    // with showStartWindowIfNoDocument.
    if (m_controller && m_controller->startupWindowController())
        m_controller->startupWindowController()->close(this);
    // Without a model there is no context. Construction still succeeds, and the failure comes out
    // later as the error of openContext.
    if (const std::shared_ptr<const ObjectModel> model = managedObjectModel())
        m_context = std::make_unique<ObjectContext>(model);
    if (m_context) {
        m_changeDateManager = std::make_unique<ChangeDateManager>(*m_context);
        // Told during the read that failed, which may be a view painting: the alert comes on the
        // next turn of the event loop.
        const NotificationCenter::Token observer = NotificationCenter::defaultCenter().addObserver(
            StoreDamage::storeDamagedNotification(), m_context.get(),
            [this](const Notification &notification) {
                const QString message = notification.userInfo.value(StoreDamage::messageKey()).toString();
                // With this as the timer's context object the call is dropped if the document is
                // destroyed before the next turn. The message is held by value because the
                // notification need not outlive the observer call.
                QTimer::singleShot(0, this, [this, message] {
                    qWarning().noquote() << message;
                    if (m_controller)
                        m_controller->runAlert({QStringLiteral("_MyDocument_DocumentDamagedMessageText"),
                                                QStringLiteral("_MyDocument_DocumentDamagedInformativeText"),
                                                {QStringLiteral("_Common_OKButton")},
                                                message});
                });
            });
        connect(this, &QObject::destroyed,
                [observer] { NotificationCenter::defaultCenter().removeObserver(observer); });
    }
    m_quickAccessController = std::make_unique<QuickAccessController>(this);
    registerNameFormatChangedObserver();
    registerDateFormatChangedObserver();
}

MyDocument::~MyDocument()
{
    // Observers go first, so that a format change no longer reaches a document being taken apart.
    // The windows and the change-date manager follow, ahead of the context they work on. The
    // working store is removed last, once the context that had it open is gone.
    unregisterNameFormatChangedObserver();
    unregisterDateFormatChangedObserver();
    m_mainWindow.reset();
    m_deferedWindows.clear();
    m_changeDateManager.reset();
    m_context.reset();
    if (m_workingStore)
        m_workingStore->remove();
}

Result<void> MyDocument::openContext(const QString &storePath)
{
    if (!m_context)
        return Error{QStringLiteral("The document model could not be loaded.")};
    return m_context->openStore(storePath);
}

Result<void> MyDocument::initUntitled()
{
    Result<std::unique_ptr<WorkingStore>> store = WorkingStore::create();
    if (!store)
        return Error{store.error()};
    // A store that was just created but cannot be opened is removed at once, and the members are
    // set after a successful opening, so a failed call leaves the document as it was.
    if (Result<void> opened = openContext((*store)->path()); !opened) {
        (*store)->remove();
        return opened;
    }
    m_workingStorePath = (*store)->path();
    m_workingStore = std::move(*store);
    return success();
}

Result<void> MyDocument::initFromWorkingStore(std::unique_ptr<WorkingStore> store)
{
    // On failure the store is not told to remove itself, unlike the new one in initUntitled: this
    // one may hold work from an earlier run.
    if (Result<void> opened = openContext(store->path()); !opened)
        return opened;
    m_workingStorePath = store->path();
    m_workingStore = std::move(store);
    m_workingStoreHoldsWork = true;
    return success();
}

Result<void> MyDocument::saveWorkingStore()
{
    // A document with a file is left alone, since its changes reach the disk through writeToURL.
    // With nothing changed the call succeeds without setting m_workingStoreHoldsWork, so auto-save
    // does not turn an untouched new document into an edited one.
    if (!m_context || !m_fileURL.isEmpty() || !m_context->hasChanges())
        return success();
    if (Result<void> saved = m_context->save(); !saved)
        return saved;
    m_workingStoreHoldsWork = true;
    return success();
}

QString MyDocument::displayName() const
{
    if (m_fileURL.isEmpty())
        return tr("Untitled");
    return QFileInfo(m_fileURL).completeBaseName();
}

bool MyDocument::isDocumentEdited() const
{
    if (!m_context)
        return false;
    if (m_fileURL.isEmpty() && m_workingStoreHoldsWork)
        return true;
    if (m_changedOutsideUndo)
        return true;
    // The comparison works in both directions. Saved at a count of 5, one more step gives 6 and
    // one undo gives 4; both differ, so the document is edited, and a return to 5 makes it
    // unedited again.
    if (const UndoManager *undo = m_context->undoManager())
        return undo->undoCount() != m_undoCountAtSave;
    // Without undo the context's own changes decide. A change not yet announced would leave the
    // flag set: announce it first.
    if (m_contentUnedited)
        m_context->processPendingChanges();
    return m_context->hasChanges() && !m_contentUnedited;
}

void MyDocument::noteSaved()
{
    m_changedOutsideUndo = false;
    if (const UndoManager *undo = m_context ? m_context->undoManager() : nullptr)
        m_undoCountAtSave = undo->undoCount();
}

void MyDocument::treatContentAsUnedited()
{
    if (!m_context)
        return;
    // The content's own change notification goes out now, before the flag is set: any later one is
    // the user's.
    m_context->processPendingChanges();
    // Emptying the undo stack brings its count to 0, the value stored in m_undoCountAtSave just
    // below; the two have to match.
    if (UndoManager *undo = m_context->undoManager())
        undo->removeAllActions();
    m_changedOutsideUndo = false;
    m_undoCountAtSave = 0;
    if (m_contentUnedited)
        return;
    m_contentUnedited = true;
    m_context->addChangeObserver([this](const ObjectContext::Changes &) { m_contentUnedited = false; });
    updateWindowTitle();
}

bool MyDocument::saveDocument(const QObject *sender)
{
    // The command on an unchanged document with a file counts as done. An untitled document goes
    // on even when unedited, so that the user can give it a file.
    if (sender && !isDocumentEdited() && !m_fileURL.isEmpty())
        return true;
    QString target = m_fileURL;
    if (target.isEmpty()) {
        if (!m_controller)
            return false;
        target = m_controller->chooseFile({MyDocumentController::FileDialogKind::SaveDocument,
                                           QDir::homePath() + u'/' + displayName() + u'.' + fileExtension()});
        if (target.isEmpty())
            return false;
        // "Tree" becomes "Tree.arbsql", while "Tree.v2" already has the suffix "v2" and is kept as
        // typed.
        if (QFileInfo(target).suffix().isEmpty())
            target += u'.' + fileExtension();
    }
    const Result<void> written = writeToURL(target);
    if (!written && m_controller) {
        m_controller->runAlert({QStringLiteral("_MyDocument_SaveFailedMessageText"),
                                QStringLiteral("_MyDocument_SaveFailedInformativeText"),
                                {QStringLiteral("_Common_OKButton")},
                                written.error()});
    }
    return written.ok();
}

// The steps depend on their order: the metadata is set before the context is saved, so that it
// goes out with that save, and the copy comes after it, because it reads the store from disk. A
// failing step returns from the lambda, which lets the code below handle both outcomes in one
// place. The edited state and the file path change on success alone.
Result<void> MyDocument::writeToURL(const QString &path)
{
    // Dates re-read after a format change are written with the rest.
    updatePendingDateCache();
    const std::unique_ptr<ProgressWindowAdapter> progress = ProgressWindowAdapter::openForFile(
        windowForSheet(), QStringLiteral("_MyDocument_WritingARBDatabaseProgressHeadline"), path);
    Result<void> result = [&]() -> Result<void> {
        if (!m_context || !m_context->store())
            return Error{QStringLiteral("The document has no store to write.")};
        // Replacing the file of another open document would pull its store away under it.
        if (m_controller) {
            if (const MyDocument *other = m_controller->documentForPath(path); other && other != this)
                return Error{QStringLiteral("“%1” is open in another window; close it first or choose "
                                            "another name.")
                                 .arg(QFileInfo(path).fileName())};
        }
        setFileMetadata();
        if (Result<void> saved = m_context->save(); !saved)
            return saved;
        // The saved tree into the file itself, for whoever copies it while the program runs. The
        // save is done either way: a checkpoint that could not finish is only written to the log.
        if (auto *sqlite = dynamic_cast<SqliteStore *>(m_context->store())) {
            if (Result<void> folded = sqlite->checkpoint(); !folded)
                qWarning().noquote() << folded.error();
        }
        // Absolute paths are compared so that a relative spelling does not count as another file.
        // When the target is the store in use, the save above has already written it; a document
        // begun as a new one has a separate working store and is copied at each save.
        if (QFileInfo(path).absoluteFilePath() != QFileInfo(m_workingStorePath).absoluteFilePath()) {
            if (Result<void> copied = copyWorkingStoreTo(path); !copied)
                return copied;
            // The working store now holds nothing the file lacks: after a crash it is not offered.
            if (m_workingStore)
                m_workingStore->noteSavedTo(QFileInfo(path).absoluteFilePath());
        }
        return success();
    }();
    if (result)
        noteSaved();
    if (!result)
        qWarning().noquote() << result.error();
    else if (m_fileURL != path) {
        m_fileURL = path;
        if (m_controller)
            m_controller->noteNewRecentDocumentURL(path);
        Q_EMIT fileURLChanged(path);
    }
    updateWindowTitle();
    NotificationCenter::defaultCenter().post(documentHasBeenSavedNotification());
    return result;
}

void MyDocument::setFileMetadata()
{
    PersistentStore *store = m_context ? m_context->store() : nullptr;
    if (!store)
        return;
    QVariantMap metadata = store->metadata();
    metadata.insert(DatabaseConverter::dataVersionKey(), DatabaseConverter::currentDataVersion);
    metadata.insert(nameFormatKey(), int(UserDefaults::standard().integer(nameFormatKey())));
    store->setMetadata(metadata);
}

// SQLite's online backup reads the working store as the open connection sees it (its log
// included) into a new file beside the target, which then replaces the target in one rename.
Result<void> MyDocument::copyWorkingStoreTo(const QString &path) const
{
    // The partial file lies beside the target, so both are in one folder: rename cannot move a
    // file between file systems.
    const QString partial = path + QStringLiteral(".saving");
    // Held until it has replaced the target: a save killed halfway leaves a file no one holds,
    // which the next opening of the document removes.
    const Result<PartialFile> held = PartialFile::hold(partial);
    if (!held)
        return Error{QStringLiteral("The document could not be written to “%1”: %2").arg(path, held.error())};
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    auto closeBoth = [&] {
        sqlite3_close_v2(source);
        sqlite3_close_v2(target);
    };
    if (sqlite3_open_v2(m_workingStorePath.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK ||
        sqlite3_open_v2(partial.toUtf8().constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // If target is still null, opening the source failed; otherwise the target did. The
        // message belongs to the connection, so it is copied before the handles are closed.
        // Closing accepts a null handle.
        const QString reason = QString::fromUtf8(sqlite3_errmsg(target ? target : source));
        closeBoth();
        QFile::remove(partial);
        return Error{QStringLiteral("The document could not be written to “%1”: %2").arg(path, reason)};
    }
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
    // A page count of -1 copies the whole database in one step, which ends in SQLITE_DONE. If the
    // backup could not start, its error is kept on the target connection.
    int rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(target);
    if (backup)
        sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        rc = sqlite3_exec(target, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    // Both connections are closed before the rename, so that none is still working on the partial
    // file when its name changes.
    const QString reason = QString::fromUtf8(sqlite3_errmsg(target));
    closeBoth();
    if (rc != SQLITE_OK) {
        QFile::remove(partial);
        return Error{QStringLiteral("The document could not be written to “%1”: %2").arg(path, reason)};
    }
    // A log left beside the old file by a crash must not be replayed onto the new one.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(partial);
        return Error{QStringLiteral("The document could not be written to “%1”.").arg(path)};
    }
    return success();
}
