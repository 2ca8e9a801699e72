#include "gedcom/reader/GedcomImporter.h"

#include "gedcom/GedcomFormat.h"
#include "gedcom/GedcomProgress.h"
#include "gedcom/reader/GedcomImportWarnings.h"
#include "gedcom/reader/GedcomTextDecoding.h"

#include "model/ChangeDateManager.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/UndoManager.h"

#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

using namespace GedcomFormat;

namespace {

const QString stringTable = QStringLiteral("GedcomStrings");

QString localized(const QString &key)
{
    return localizedString(key, stringTable);
}

constexpr qsizetype progressTextInterval = 250;
constexpr qsizetype sourceSaveInterval = 5000;
constexpr qsizetype recordSaveInterval = 25000;
// Saving while importing also saves once the records since the last save made this many objects:
// a person or family record makes several (events, coordinates, citations, child relations), and
// the objects, not the records, are what a batch holds in memory until it is saved.
constexpr qsizetype objectSaveInterval = 25000;

} // namespace

// Builds the trees of the records one pass reads, a window of them at a time: the selected records
// that follow one another in the file (others between them left out) up to a window's size. A
// window's tree goes when the pass moves past it, unless the results point into it by then.
// A thread of the pass's own reads and builds the next window, its lines' strings included, while
// this one imports the current one, and frees the windows the pass is done with; it alone uses the
// reader meanwhile, and a window is in one thread's hands at a time.
class GedcomImporter::RecordWindows final {
public:
    RecordWindows(GedcomImporter &importer, RecordKind kind) : m_importer(importer), m_kind(kind)
    {
        try {
            m_worker = std::thread([this] { work(); });
            request(0);
        } catch (const std::system_error &) {
            // No thread to be had: the windows are built and freed as they are asked for.
        }
    }
    ~RecordWindows()
    {
        release();
        if (m_worker.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_stopping = true;
            }
            m_changed.notify_all();
            m_worker.join();
        }
    }
    RecordWindows(const RecordWindows &) = delete;
    RecordWindows &operator=(const RecordWindows &) = delete;

    // The tree of a record of the pass's kind; records are asked for in file order.
    const GedcomImporterLine *record(std::size_t index)
    {
        if (index >= m_window.end) {
            release();
            take(index);
        }
        while (m_cursor < m_window.indexes.size() && m_window.indexes[m_cursor] < index)
            ++m_cursor;
        // A window's tree has one record per part, unless the file changed since the sweep.
        const GedcomImporterLine *tree = m_window.tree.get();
        if (!tree || m_cursor >= m_window.indexes.size() || m_window.indexes[m_cursor] != index
            || m_cursor >= tree->sublines().size())
            return nullptr;
        return tree->sublines()[m_cursor].get();
    }

private:
    struct Window {
        std::unique_ptr<GedcomImporterLine> tree;
        std::vector<std::size_t> indexes; // the records in the window's tree, in order
        std::size_t first = 0;
        std::size_t end = 0; // the first record after the window
    };

    Window build(std::size_t first)
    {
        Window window;
        window.first = first;
        window.tree = m_importer.m_reader.readWindow(first, quint8(m_kind), window.indexes, window.end);
        // The strings of every line are made here too, before the importer asks for them.
        if (window.tree) {
            std::vector<const GedcomImporterLine *> pending{window.tree.get()};
            while (!pending.empty()) {
                const GedcomImporterLine *line = pending.back();
                pending.pop_back();
                (void)line->tag();
                (void)line->content();
                for (const auto &subline : line->sublines())
                    pending.push_back(subline.get());
            }
        }
        return window;
    }

    void request(std::size_t first)
    {
        {
            std::lock_guard lock(m_mutex);
            m_wanted = first;
        }
        m_changed.notify_all();
    }

    // Makes the window that holds index the current one, and has the next one built.
    void take(std::size_t index)
    {
        if (!m_worker.joinable()) {
            m_window = build(index);
        } else {
            for (;;) {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_ready.has_value(); });
                Window ready = std::move(*m_ready);
                m_ready.reset();
                if (ready.first <= index && index < ready.end) {
                    m_window = std::move(ready);
                    break;
                }
                // Not the window built ahead (records asked for out of order): the one wanted.
                if (ready.tree)
                    m_trash.push_back(std::move(ready.tree));
                lock.unlock();
                request(index);
            }
            if (m_window.end < std::size_t(m_importer.m_reader.recordCount()))
                request(m_window.end);
        }
        m_droppedAtBuild = m_importer.m_droppedLines.size();
        m_pendingAtBuild = m_importer.m_pendingMediaNotes.size();
    }

    void release()
    {
        std::unique_ptr<GedcomImporterLine> tree = std::move(m_window.tree);
        if (tree && (m_importer.m_droppedLines.size() != m_droppedAtBuild
                     || m_importer.m_pendingMediaNotes.size() != m_pendingAtBuild))
            m_importer.m_keptTrees.push_back(std::move(tree));
        m_window = Window();
        m_cursor = 0;
        if (tree && m_worker.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_trash.push_back(std::move(tree));
            }
            m_changed.notify_all();
        }
    }

    void work()
    {
        // Trees freed here leave their memory for the next ones built here.
        const GedcomImporterLine::BlockReuse blockReuse;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || m_wanted || !m_trash.empty(); });
            if (m_wanted) {
                const std::size_t first = *m_wanted;
                m_wanted.reset();
                lock.unlock();
                Window window = build(first);
                lock.lock();
                m_ready = std::move(window);
                m_changed.notify_all();
                continue;
            }
            if (!m_trash.empty()) {
                std::vector<std::unique_ptr<GedcomImporterLine>> trash = std::move(m_trash);
                m_trash.clear();
                lock.unlock();
                trash.clear();
                lock.lock();
                continue;
            }
            if (m_stopping)
                break;
        }
        m_ready.reset();
    }

    GedcomImporter &m_importer;
    const RecordKind m_kind;
    Window m_window;
    std::size_t m_cursor = 0;
    qsizetype m_droppedAtBuild = 0;
    std::size_t m_pendingAtBuild = 0;

    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::size_t> m_wanted; // where the next window to build begins
    std::optional<Window> m_ready;       // built ahead
    std::vector<std::unique_ptr<GedcomImporterLine>> m_trash;
    bool m_stopping = false;
};

void GedcomObjectMap::insert(const QString &tag, ManagedObject *object)
{
    if (object)
        m_refs.insert(tag, {object->entity(), object->primaryKey()});
}

ManagedObject *GedcomObjectMap::value(const QString &tag) const
{
    const auto found = m_refs.constFind(tag);
    return found == m_refs.constEnd() ? nullptr : m_context->objectWithPrimaryKey(found->entity, found->key);
}

QString GedcomObjectMap::key(const ManagedObject *object, const QString &defaultTag) const
{
    if (object) {
        for (auto it = m_refs.constBegin(); it != m_refs.constEnd(); ++it) {
            if (it->entity == object->entity() && it->key == object->primaryKey())
                return it.key();
        }
    }
    return defaultTag;
}

GedcomImporter::GedcomImporter(ObjectContext &context, ChangeDateManager *changeDateManager)
    : m_context(context), m_changeDateManager(changeDateManager)
{
}

GedcomImporter::~GedcomImporter() = default;

void GedcomImporter::importFileAtPath(const QString &path)
{
    const bool wasTracking = m_changeDateManager && m_changeDateManager->isTracking();
    if (m_changeDateManager)
        m_changeDateManager->suspendTrackingChangeDates();
    m_filePath = path;
    m_objectsAtLastSave = m_context.registeredObjectCount();
    m_keysBeforeImport = m_context.primaryKeyMarks();

    if (m_progressWindow) {
        m_progressWindow->setHeadline(localized(QStringLiteral("_GedcomImportProgressWindowHeadline")));
        m_progressWindow->setInformativeText(localized(QStringLiteral("_GedcomImportProgressWindowInfo_Parsing")));
        m_progressWindow->setIconName(QStringLiteral("DocIcon.icns"));
        m_progressWindow->setProgress(-1);
        m_progressWindow->open();
    }

    // Parsing: find the character set and the records in sweeps over the file; each pass then
    // reads, decodes and builds the trees of the records it imports, one window after another in
    // the same memory.
    const GedcomImporterLine::BlockReuse blockReuse;
    if (m_progressWindow)
        m_progressWindow->setProgress(10);
    scanRecords();

    UndoManager *undoManager = m_context.undoManager();
    if (undoManager)
        undoManager->disableUndoRegistration();
    // The batches are large saves one after the other: the store builds its indexes once, after them.
    PersistentStore *store = m_saveWhileImporting ? m_context.store() : nullptr;
    if (store)
        store->beginBulkSaves();

    showPassInformation(QStringLiteral("_GedcomImportProgressWindowInfo_PrepareDependencies"), 5);
    preImportSources();
    showPassInformation(QStringLiteral("_GedcomImportProgressWindowInfo_Labels"), 20);
    importLabels();
    importMedia();
    showPassInformation(QStringLiteral("_GedcomImportProgressWindowInfo_Notes"), 25);
    importNotes();
    // Media records come before the notes; their NOTE pointers resolve now.
    linkPendingMediaNotes();
    showPassInformation(QStringLiteral("_GedcomImportProgressWindowInfo_Sources"), 35);
    importSources();
    showPassInformation(QStringLiteral("_GedcomImportProgressWindowInfo_Persons"), 40);
    importPersons();
    showPassInformation(QStringLiteral("_GedcomImportProgressWindowInfo_Families"), 70);
    importFamilies();
    m_reader.close();
    if (store) {
        if (const Result<void> ended = store->endBulkSaves(); !ended)
            qWarning("GEDCOM import: %s", qUtf8Printable(ended.error()));
    }

    if (m_progressWindow) {
        m_progressWindow->setInformativeText(localized(QStringLiteral("_GedcomImportProgressWindowInfo_Finished")));
        m_progressWindow->setProgressText(QString());
        m_progressWindow->setProgress(-1);
    }
    if (m_warningSheet)
        m_warningSheet->prepareOpen(*this);
    if (m_progressWindow)
        m_progressWindow->close();

    m_context.processPendingChanges();
    if (undoManager && m_context.undoManager() == undoManager)
        undoManager->enableUndoRegistration();
    // A manager the caller had suspended stays suspended.
    if (m_changeDateManager && wasTracking)
        m_changeDateManager->resumeTrackingChangeDates();

    if (m_warningSheet && m_openWarningSheetAfterImport)
        m_warningSheet->openSheetIfNeccessary();
}

void GedcomImporter::generateDocumentStringWithPath(const QString &path)
{
    m_documentString = QString();
    // A GEDCOM path is outside input: only a regular file is read, never a device or a FIFO.
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    file.close();
    m_documentString = GedcomTextDecoding::decodeGedcomBytes(bytes).text;
}

void GedcomImporter::addDroppedLine(const GedcomImporterLine *line)
{
    if (!line)
        return;
    const QString &tag = line->tag();
    if (tag == tagUid || tag == tagFamilyAsSpouse || tag == tagReferenceNumber || tag == tagFamilyAsChild)
        return;
    m_droppedLines.append(line);
}

void GedcomImporter::refreshAllRegisteredObjects()
{
    m_context.refreshAllRegisteredObjects();
}

void GedcomImporter::showPassInformation(const QString &informativeTextKey, double progress)
{
    if (!m_progressWindow)
        return;
    m_progressWindow->setInformativeText(localized(informativeTextKey));
    m_progressWindow->setProgress(progress);
}

void GedcomImporter::saveAndTurnIntoFaults()
{
    // A failed save is no reason to stop: the objects stay in memory and the next save retries.
    const Result<void> saved = m_context.save();
    if (!saved)
        qWarning("GEDCOM import: saving while importing failed: %s", qUtf8Printable(saved.error()));
    refreshAllRegisteredObjects();
    // What the batch made is in the file now: the context need not keep it, so memory stays that
    // of one batch however large the file.
    if (saved)
        m_context.forgetSavedFaultsAfter(m_keysBeforeImport);
    m_objectsAtLastSave = m_context.registeredObjectCount();
}

void GedcomImporter::scanRecords()
{
    m_keptTrees.clear();
    GedcomImporterLine::TreeProgress progress;
    if (m_progressWindow) {
        const QString format = localized(QStringLiteral("_GedcomImporter_ProgressText_GEDCOMLines"));
        progress = [this, format](qsizetype index) {
            m_progressWindow->setProgressText(formatString(format, qint64(index)));
        };
    }
    m_reader.scan(m_filePath, [](QStringView content) {
        RecordKind kind = RecordKind::Other;
        if (content == recordPerson || content == recordPersonLong)
            kind = RecordKind::Person;
        else if (content == recordFamily || content == recordFamilyLong)
            kind = RecordKind::Family;
        else if (content == recordSource)
            kind = RecordKind::Source;
        else if (content.startsWith(recordNote))
            kind = RecordKind::Note;
        else if (content.startsWith(recordMedia))
            kind = RecordKind::Media;
        else if (content == recordLabel)
            kind = RecordKind::Label;
        return quint8(kind);
    }, progress);
}

void GedcomImporter::forEachRecord(RecordKind kind, const std::function<void(const GedcomImporterLine &record)> &import)
{
    RecordWindows windows(*this, kind);
    for (std::size_t index = 0; index < std::size_t(m_reader.recordCount()); ++index) {
        if (m_reader.kind(index) != quint8(kind))
            continue;
        if (const GedcomImporterLine *record = windows.record(index))
            import(*record);
    }
}

void GedcomImporter::runRecordPass(RecordKind kind, void (GedcomImporter::*import)(const GedcomImporterLine &line),
                                   const QString &progressTextKey, qsizetype saveInterval)
{
    RecordWindows windows(*this, kind);
    const qsizetype count = m_reader.recordCount();
    const QString format = m_progressWindow && !progressTextKey.isEmpty() ? localized(progressTextKey) : QString();
    qsizetype handled = 0;
    for (qsizetype index = 0; index < count; ++index) {
        const bool selected = m_reader.kind(std::size_t(index)) == quint8(kind);
        if (selected) {
            ++handled;
            if (const GedcomImporterLine *record = windows.record(std::size_t(index)))
                (this->*import)(*record);
        }
        const bool isLast = index == count - 1;
        if (!format.isEmpty() && ((selected && handled % progressTextInterval == 0) || index == 0 || isLast))
            m_progressWindow->setProgressText(formatString(format, qint64(handled)));
        const bool batchFull =
            selected && (handled % saveInterval == 0 ||
                         m_context.registeredObjectCount() - m_objectsAtLastSave >= objectSaveInterval);
        if (m_saveWhileImporting && handled > 0 && (batchFull || isLast))
            saveAndTurnIntoFaults();
        // The batches of temporary objects of the persons and families passes need no release here:
        // nothing of a record outlives its importer call but the objects in the context.
    }
}

// ---- passes ----

void GedcomImporter::preImportSources()
{
    runRecordPass(RecordKind::Source, &GedcomImporter::preImportSourceWithLine, QString(), sourceSaveInterval);
}

void GedcomImporter::importNotes()
{
    runRecordPass(RecordKind::Note, &GedcomImporter::importNoteRecordWithLine,
                  QStringLiteral("_GedcomImporter_ProgressText_Notes"), recordSaveInterval);
}

void GedcomImporter::importSources()
{
    runRecordPass(RecordKind::Source, &GedcomImporter::importSourceRecordWithLine,
                  QStringLiteral("_GedcomImporter_ProgressText_Sources"), sourceSaveInterval);
}

void GedcomImporter::importPersons()
{
    runRecordPass(RecordKind::Person, &GedcomImporter::parsePersonWithLine,
                  QStringLiteral("_GedcomImporter_ProgressText_Persons"), recordSaveInterval);
}

void GedcomImporter::importFamilies()
{
    runRecordPass(RecordKind::Family, &GedcomImporter::parseFamilyWithLine,
                  QStringLiteral("_GedcomImporter_ProgressText_Families"), recordSaveInterval);
}
