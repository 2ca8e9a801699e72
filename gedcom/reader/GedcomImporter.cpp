#include "gedcom/reader/GedcomImporter.h"

#include "gedcom/GedcomFormat.h"
#include "gedcom/reader/GedcomImportWarnings.h"
#include "gedcom/reader/GedcomTextDecoding.h"
#include "platform/foundation/Progress.h"

#include "model/ChangeDateManager.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/UndoManager.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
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
// window's tree goes when the pass moves past it, unless media notes still wait for lines of it.
// A thread of the pass's own reads and builds the next window, its lines' strings included, while
// this one imports the current one, and frees the windows the pass is done with; it alone uses the
// reader meanwhile, and a window is in one thread's hands at a time.
struct GedcomImporter::ReadAhead {
    const DateTextReader *reader = nullptr;
    QHash<const GedcomImporterLine *, DateTextReader::Reading> dates; // by DATE line
    QHash<const GedcomImporterLine *, SplitName> names;               // by NAME and ALIA line
};

class GedcomImporter::RecordWindows final {
public:
    RecordWindows(GedcomImporter &importer, RecordKind kind)
        : m_importer(importer), m_kind(kind),
          m_readsDates(kind == RecordKind::Person || kind == RecordKind::Family),
          m_dateReader(DateTextReader::current())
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
        m_importer.m_readAhead = nullptr;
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
        if (!tree || m_cursor >= m_window.indexes.size() || m_window.indexes[m_cursor] != index ||
            m_cursor >= tree->sublines().size())
            return nullptr;
        return tree->sublines()[m_cursor].get();
    }

private:
    struct Window {
        std::unique_ptr<GedcomImporterLine> tree;
        std::vector<std::size_t> indexes; // the records in the window's tree, in order
        std::size_t first = 0;
        std::size_t end = 0; // the first record after the window
        ReadAhead ahead;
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
                // Read for the side effect: the line makes its strings once, here.
                (void)line->tag();
                (void)line->content();
                for (const auto &subline : line->sublines())
                    pending.push_back(subline.get());
            }
            if (m_readsDates)
                readDates(window);
            if (m_kind == RecordKind::Person)
                splitNames(window);
        }
        return window;
    }

    // The dates of the DATE lines under the records' lines, read as an event's date is, so that
    // the importer does not read them itself. Change dates are read otherwise.
    void readDates(Window &window)
    {
        window.ahead.reader = &m_dateReader;
        for (const auto &record : window.tree->sublines()) {
            for (const auto &line : record->sublines()) {
                const QString &tag = line->tag();
                if (tag == GedcomFormat::tagChanged || tag == GedcomFormat::tagCreated)
                    continue;
                for (const auto &subline : line->sublines()) {
                    if (subline->tag() == GedcomFormat::tagDate)
                        window.ahead.dates.insert(subline.get(),
                                                  m_dateReader.read(trimmedText(subline->content())));
                }
            }
        }
    }

    // The persons' names split as the importer splits them, so that it only stores them.
    void splitNames(Window &window)
    {
        for (const auto &record : window.tree->sublines()) {
            for (const auto &line : record->sublines()) {
                const QString &tag = line->tag();
                if (tag == GedcomFormat::tagName || tag == GedcomFormat::tagAlias)
                    window.ahead.names.insert(line.get(), splitNameContent(line->content()));
            }
        }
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
        m_importer.m_readAhead = m_window.ahead.reader ? &m_window.ahead : nullptr;
        m_importer.m_lastEventDateFormat = nullptr;
        m_pendingAtBuild = m_importer.m_pendingMediaNotes.size();
    }

    void release()
    {
        m_importer.m_readAhead = nullptr;
        m_importer.m_lastEventDateFormat = nullptr;
        std::unique_ptr<GedcomImporterLine> tree = std::move(m_window.tree);
        if (tree && m_importer.m_pendingMediaNotes.size() != m_pendingAtBuild)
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
    const bool m_readsDates;
    // Made here, used by the thread that builds the windows (or by this one, without that thread).
    const DateTextReader m_dateReader;
    Window m_window;
    std::size_t m_cursor = 0;
    std::size_t m_pendingAtBuild = 0;

    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::size_t> m_wanted; // where the next window to build begins
    std::optional<Window> m_ready;       // built ahead
    std::vector<std::unique_ptr<GedcomImporterLine>> m_trash;
    bool m_stopping = false;
};

quint64 GedcomObjectMap::packedTag(QStringView tag)
{
    constexpr qsizetype maximumLetters = 3;
    constexpr qsizetype maximumDigits = 12;
    if (tag.size() < 4 || tag.front() != u'@' || tag.back() != u'@')
        return 0;
    const QStringView inner = tag.sliced(1, tag.size() - 2);
    quint64 letters = 0;
    qsizetype count = 0;
    while (count < inner.size() && count <= maximumLetters) {
        const char16_t c = inner[count].unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            break;
        letters = (letters << 7) | c;
        ++count;
    }
    const QStringView digits = inner.sliced(count);
    if (count == 0 || count > maximumLetters || digits.isEmpty() || digits.size() > maximumDigits ||
        (digits.front() == u'0' && digits.size() > 1))
        return 0;
    quint64 number = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        number = number * 10 + quint64(c.unicode() - u'0');
    }
    // Number (under 2^40), letters (21 bits), letter count - 1 (2 bits); the letters make it non-zero.
    return (number << 24) | (letters << 2) | quint64(count - 1);
}

QString GedcomObjectMap::unpackedTag(quint64 code)
{
    const int count = int(code & 3) + 1;
    QString tag(u'@');
    for (int i = count - 1; i >= 0; --i)
        tag += QChar(char16_t((code >> (2 + 7 * i)) & 0x7F));
    return tag + QString::number(code >> 24) + u'@';
}

namespace {

// A slot taken sends the probe one run and one slot on: a run that meets another run then finds
// free slots at once in the next run's place instead of walking the whole run in its way. Odd, so
// the probe reaches every slot of a table whose size is a power of two.
constexpr std::size_t probeStep = 17;
// probeStep's inverse modulo 2^64: turns a distance in slots into a number of probe steps.
constexpr std::size_t probeStepInverse = 0xF0F0F0F0F0F0F0F1ull;
static_assert(probeStep * probeStepInverse == 1);

} // namespace

std::size_t GedcomObjectMap::slotOf(quint64 code) const
{
    // Tags numbered one after another, as files number their records, fall on neighbouring slots
    // in runs of 16; the runs are spread over the table. A pass that maps or looks up records in
    // file order then reads the table a cache line after another rather than one slot at random.
    // The run's place comes from the product's top bits: its low bits hold only the letters.
    constexpr int runBits = 4;
    const quint64 number = code >> 24;
    const quint64 run = (number >> runBits) << 24 | (code & 0xFFFFFF);
    const int placeBits = std::countr_zero(m_slots.size()) - runBits;
    const std::size_t first = std::size_t((run * 0x9E3779B97F4A7C15ull) >> (64 - placeBits)) << runBits;
    return (first + std::size_t(number & ((1u << runBits) - 1))) & (m_slots.size() - 1);
}

void GedcomObjectMap::growPacked()
{
    std::vector<Slot> old =
        std::exchange(m_slots, std::vector<Slot>(std::max<std::size_t>(64, m_slots.size() * 2)));
    for (const Slot &slot : old) {
        if (slot.code == 0)
            continue;
        std::size_t i = slotOf(slot.code);
        while (m_slots[i].code != 0)
            i = (i + probeStep) & (m_slots.size() - 1);
        m_slots[i] = slot;
    }
}

void GedcomObjectMap::reserve(qsizetype size)
{
    while (qsizetype(m_slots.size()) < size * 2)
        growPacked();
}

void GedcomObjectMap::insert(const QString &tag, ManagedObject *object)
{
    if (!object)
        return;
    const Ref ref{object->entity(), object->primaryKey()};
    const quint64 code = packedTag(tag);
    if (code == 0) {
        m_refs.insert(tag, ref);
        return;
    }
    if (qsizetype(m_slots.size()) < (m_packedCount + 1) * 2)
        growPacked();
    std::size_t i = slotOf(code);
    while (m_slots[i].code != 0 && m_slots[i].code != code)
        i = (i + probeStep) & (m_slots.size() - 1);
    if (m_slots[i].code == 0)
        ++m_packedCount;
    m_slots[i] = {code, ref};
}

void GedcomObjectMap::remove(const QString &tag)
{
    const quint64 code = packedTag(tag);
    if (code == 0) {
        m_refs.remove(tag);
        return;
    }
    if (m_slots.empty())
        return;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = slotOf(code);
    while (m_slots[i].code != code) {
        if (m_slots[i].code == 0)
            return;
        i = (i + probeStep) & mask;
    }
    // Backward shift: the slots further along the probe that probed past it move up, so no lookup
    // stops early. Distances count probe steps.
    const auto steps = [mask](std::size_t from, std::size_t to) {
        return ((to - from) * probeStepInverse) & mask;
    };
    for (std::size_t j = (i + probeStep) & mask; m_slots[j].code != 0; j = (j + probeStep) & mask) {
        const std::size_t home = slotOf(m_slots[j].code);
        if (steps(home, j) >= steps(i, j)) {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i] = Slot();
    --m_packedCount;
}

const GedcomObjectMap::Ref *GedcomObjectMap::find(const QString &tag) const
{
    const quint64 code = packedTag(tag);
    if (code == 0) {
        const auto found = m_refs.constFind(tag);
        return found == m_refs.constEnd() ? nullptr : &*found;
    }
    if (m_slots.empty())
        return nullptr;
    for (std::size_t i = slotOf(code);; i = (i + probeStep) & (m_slots.size() - 1)) {
        if (m_slots[i].code == code)
            return &m_slots[i].ref;
        if (m_slots[i].code == 0)
            return nullptr;
    }
}

ManagedObject *GedcomObjectMap::value(const QString &tag) const
{
    const Ref *ref = find(tag);
    return ref ? m_context->objectWithPrimaryKey(ref->entity, ref->key) : nullptr;
}

QString GedcomObjectMap::key(const ManagedObject *object, const QString &defaultTag) const
{
    if (object) {
        const auto same = [object](const Ref &ref) {
            return ref.entity == object->entity() && ref.key == object->primaryKey();
        };
        for (const Slot &slot : m_slots) {
            if (slot.code != 0 && same(slot.ref))
                return unpackedTag(slot.code);
        }
        for (auto it = m_refs.constBegin(); it != m_refs.constEnd(); ++it) {
            if (same(*it))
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

void GedcomImporter::setDateOfEvent(Event *event, const GedcomImporterLine &dateLine)
{
    const QString date = trimmedText(dateLine.content());
    const DateTextReader::Reading *ahead = nullptr;
    if (m_readAhead && m_readAhead->reader->isCurrent()) {
        const auto found = m_readAhead->dates.constFind(&dateLine);
        if (found != m_readAhead->dates.cend())
            ahead = &*found;
    }
    // The event then finds its date in the parser's cache.
    if (ahead)
        DateParser::setDateReadElsewhere(ahead->date, date, *m_readAhead->reader);
    event->setDate(date);
    if (m_eventsWithUnreadDates && !date.isNull() && !event->hasValidDate())
        m_eventsWithUnreadDates->push_back(event->objectID());
    if (date.isEmpty())
        return;
    if (!ahead) {
        m_eventDateTexts.insert(date);
    } else if (ahead->fullDateFormat >= 0) {
        const QString &format = m_readAhead->reader->formats().at(ahead->fullDateFormat);
        if (&format != m_lastEventDateFormat)
            m_eventDateFormats.insert(format);
        m_lastEventDateFormat = &format;
    }
}

GedcomImporter::SplitName GedcomImporter::splitNameOfLine(const GedcomImporterLine &line) const
{
    if (m_readAhead) {
        const auto found = m_readAhead->names.constFind(&line);
        if (found != m_readAhead->names.cend())
            return *found;
    }
    return splitNameContent(line.content());
}

Result<void> GedcomImporter::importFileAtPath(const QString &path)
{
    // A GEDCOM path is outside input: only a regular file is read, never a folder, device or FIFO.
    const QFileInfo info(path);
    if (!info.exists())
        return Error{QStringLiteral("The file “%1” does not exist.").arg(path)};
    if (!info.isFile())
        return Error{QStringLiteral("“%1” is not a GEDCOM file but a folder or a device.").arg(path)};
    if (QFile file(path); !file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("The file “%1” cannot be read: %2").arg(path, file.errorString())};

    m_saveFailure.clear();
    m_eventDateFormats.clear();
    m_eventDateTexts.clear();
    m_eventsWithUnreadDates.reset();
    if (const Result<qint64> events = m_context.countForFetchRequest(FetchRequest(QStringLiteral("Event")));
        events && *events == 0)
        m_eventsWithUnreadDates.emplace();
    const bool wasTracking = m_changeDateManager && m_changeDateManager->isTracking();
    if (m_changeDateManager)
        m_changeDateManager->suspendTrackingChangeDates();
    m_filePath = path;
    m_objectsAtLastSave = m_context.registeredObjectCount();
    m_keysBeforeImport = m_context.primaryKeyMarks();
    const GedcomRecordCounts countsBefore = contextCounts();

    if (m_progressWindow) {
        m_progressWindow->setHeadline(localized(QStringLiteral("_GedcomImportProgressWindowHeadline")));
        m_progressWindow->setInformativeText(
            localized(QStringLiteral("_GedcomImportProgressWindowInfo_Parsing")));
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
    removeSupersededDroppedLines();
    reportRecordsNotImported();
    m_reader.close();
    if (m_beforeLastSave) {
        m_beforeLastSave();
        // Also when only the store's metadata changed.
        if (m_saveWhileImporting)
            saveAndTurnIntoFaults();
    }
    if (store) {
        if (const Result<void> ended = store->endBulkSaves(); !ended)
            m_saveFailure = ended.error();
        else if (!m_saveFailure.isEmpty())
            m_saveFailure = m_context.save().error(); // the records of a failed save are still here
    }

    if (m_progressWindow) {
        m_progressWindow->setInformativeText(
            localized(QStringLiteral("_GedcomImportProgressWindowInfo_Finished")));
        m_progressWindow->setProgressText(QString());
        m_progressWindow->setProgress(-1);
    }
    const GedcomRecordCounts countsAfter = contextCounts();
    m_importedCounts = {countsAfter.persons - countsBefore.persons,
                        countsAfter.families - countsBefore.families,
                        countsAfter.sources - countsBefore.sources, countsAfter.media - countsBefore.media};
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
    if (!m_saveFailure.isEmpty())
        return Error{
            QStringLiteral("The records imported from “%1” could not be saved: %2").arg(path, m_saveFailure)};
    return success();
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

void GedcomImporter::addDroppedLine(const GedcomImporterLine *line, GedcomDroppedLine::Reason reason)
{
    if (!line)
        return;
    const QString &tag = line->tag();
    if (reason == GedcomDroppedLine::Reason::NotUnderstood &&
        (tag == tagFamilyAsSpouse || tag == tagFamilyAsChild))
        return;
    GedcomDroppedLine dropped;
    dropped.level = line->level();
    dropped.tag = line->tagAsWritten();
    dropped.content = line->content();
    dropped.reason = reason;
    const GedcomImporterLine *record = line;
    while (record->superline() && record->level() > 0)
        record = record->superline();
    if (record != line && record->level() == 0)
        dropped.record =
            record->content().isEmpty() ? record->tag() : record->tag() + u' ' + record->content();
    // Only a line of the record at hand has a known place: records are read a window at a time.
    if (m_currentRecord && record == m_currentRecord) {
        if (const qsizetype distance = line->linesSince(*record); distance >= 0)
            dropped.lineNumber = m_currentRecordLine + distance;
    }
    // The sublines in file order: depth first, each list from its first line on.
    std::vector<const GedcomImporterLine *> pending;
    for (auto it = line->sublines().end(); it != line->sublines().begin();)
        pending.push_back((--it)->get());
    while (!pending.empty()) {
        const GedcomImporterLine *subline = pending.back();
        pending.pop_back();
        QString text = QString::number(subline->level()) + u' ' + subline->tagAsWritten();
        if (!subline->content().isEmpty())
            text += u' ' + subline->content();
        dropped.sublines.append(text);
        for (auto it = subline->sublines().end(); it != subline->sublines().begin();)
            pending.push_back((--it)->get());
    }
    dropped.sublineCount = dropped.sublines.size();
    m_droppedLines.append(std::move(dropped));
}

void GedcomImporter::discardRecord(const GedcomImporterLine &record, qsizetype droppedBefore)
{
    if (droppedBefore < m_droppedLines.size())
        m_droppedLines.remove(droppedBefore, m_droppedLines.size() - droppedBefore);
    addDroppedLine(&record, GedcomDroppedLine::Reason::RecordDiscarded);
}

void GedcomImporter::dropSublinesExcept(const GedcomImporterLine &line,
                                        std::initializer_list<QLatin1String> read)
{
    for (const auto &subline : line.sublines()) {
        const QString &tag = subline->tag();
        if (std::find(read.begin(), read.end(), tag) == read.end())
            addDroppedLine(subline.get());
    }
}

QString GedcomImporter::continuedText(const GedcomImporterLine &line)
{
    QString text = line.content();
    for (const auto &subline : line.sublines()) {
        if (subline->tag() == tagContinued) {
            text += u' ';
            text += subline->content();
        } else if (subline->tag() == tagConcatenated) {
            text += subline->content();
        }
    }
    return text;
}

void GedcomImporter::setCurrentRecord(const GedcomImporterLine *record, std::size_t index)
{
    m_currentRecord = record;
    m_currentRecordLine = record ? m_reader.lineNumber(index) : 0;
}

void GedcomImporter::reportRecordsNotImported()
{
    forEachRecord(RecordKind::Other, [this](const GedcomImporterLine &record) {
        if (record.tag() != tagHead && record.tag() != tagTrailer)
            addDroppedLine(&record, GedcomDroppedLine::Reason::RecordNotImported);
    });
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
    m_saveFailure = saved.error();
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
    m_reader.scan(
        m_filePath,
        [](QStringView content) {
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
        },
        progress);
}

GedcomRecordCounts GedcomImporter::fileRecordCounts() const
{
    GedcomRecordCounts counts;
    for (std::size_t index = 0; index < std::size_t(m_reader.recordCount()); ++index) {
        switch (RecordKind(m_reader.kind(index))) {
        case RecordKind::Person:
            ++counts.persons;
            break;
        case RecordKind::Family:
            ++counts.families;
            break;
        case RecordKind::Source:
            ++counts.sources;
            break;
        case RecordKind::Media:
            ++counts.media;
            break;
        default:
            break;
        }
    }
    return counts;
}

GedcomRecordCounts GedcomImporter::contextCounts() const
{
    const auto count = [this](const char *entity) -> qsizetype {
        const Result<qint64> counted =
            m_context.countForFetchRequest(FetchRequest(QString::fromLatin1(entity)));
        return counted ? qsizetype(*counted) : 0;
    };
    return {count("Person"), count("Family"), count("Source"), count("BaseMedia")};
}

void GedcomImporter::forEachRecord(RecordKind kind,
                                   const std::function<void(const GedcomImporterLine &record)> &import)
{
    RecordWindows windows(*this, kind);
    for (std::size_t index = 0; index < std::size_t(m_reader.recordCount()); ++index) {
        if (m_reader.kind(index) != quint8(kind))
            continue;
        if (const GedcomImporterLine *record = windows.record(index)) {
            setCurrentRecord(record, index);
            import(*record);
        }
    }
    setCurrentRecord(nullptr, 0);
}

void GedcomImporter::runRecordPass(RecordKind kind,
                                   void (GedcomImporter::*import)(const GedcomImporterLine &line),
                                   const QString &progressTextKey, qsizetype saveInterval)
{
    RecordWindows windows(*this, kind);
    const qsizetype count = m_reader.recordCount();
    const QString format =
        m_progressWindow && !progressTextKey.isEmpty() ? localized(progressTextKey) : QString();
    qsizetype handled = 0;
    for (qsizetype index = 0; index < count; ++index) {
        const bool selected = m_reader.kind(std::size_t(index)) == quint8(kind);
        if (selected) {
            ++handled;
            if (const GedcomImporterLine *record = windows.record(std::size_t(index))) {
                setCurrentRecord(record, std::size_t(index));
                (this->*import)(*record);
            }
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
    setCurrentRecord(nullptr, 0);
}

// ---- passes ----

void GedcomImporter::preImportSources()
{
    runRecordPass(RecordKind::Source, &GedcomImporter::preImportSourceWithLine, QString(),
                  sourceSaveInterval);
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
    // Room for every person record: the map then never grows during the pass.
    qsizetype persons = 0;
    for (std::size_t index = 0; index < std::size_t(m_reader.recordCount()); ++index)
        persons += m_reader.kind(index) == quint8(RecordKind::Person) ? 1 : 0;
    m_personsMapping.reserve(m_personsMapping.size() + persons);
    m_nameFormat.reset();
    runRecordPass(RecordKind::Person, &GedcomImporter::parsePersonWithLine,
                  QStringLiteral("_GedcomImporter_ProgressText_Persons"), recordSaveInterval);
}

void GedcomImporter::importFamilies()
{
    runRecordPass(RecordKind::Family, &GedcomImporter::parseFamilyWithLine,
                  QStringLiteral("_GedcomImporter_ProgressText_Families"), recordSaveInterval);
}
