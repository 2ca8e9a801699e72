/*
 * Keeps one store of history events per process, filled from tab-separated reference files and
 * rebuilt from them when needed. The constructor opens an existing store if it carries the running
 * version, and otherwise deletes it and reads the files again. A rebuild announces itself, empties
 * the store, parses the files, saves and announces the end. Everything depends on m_context: it is
 * set only while a store is open, and without it parsing and queries do nothing. Most failures are
 * logged and not passed to the caller.
 */
#include "model/HistoryDatabase.h"

#include "model/DateParser.h"
#include "model/HistoryCategory.h"
#include "model/HistoryEvent.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Progress.h"
#include "platform/foundation/Resources.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/Predicate.h"
#include "platform/store/UndoManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtDebug>

#include <mutex>
#include <utility>

#ifndef ARBORLY_APPLICATION_VERSION
// Used when the build defines no version; applicationVersion() falls back on it when the running
// application has not set one.
#define ARBORLY_APPLICATION_VERSION "0.1"
#endif

namespace {

const QString eventEntity = QStringLiteral("HistoryEvent");
const QString categoryEntity = QStringLiteral("HistoryCategory");

// Empty until initializeHistoryDatabase is called and again after closeHistoryDatabase, so
// sharedHistoryDatabase() can answer nullptr.
std::unique_ptr<HistoryDatabase> &sharedInstance()
{
    static std::unique_ptr<HistoryDatabase> instance;
    return instance;
}

HistoryDatabase::ProgressPresenter &progressPresenter()
{
    static HistoryDatabase::ProgressPresenter presenter;
    return presenter;
}

void registerHistoryClasses()
{
    static std::once_flag once;
    // The registration is process-wide while databases may be opened repeatedly, so it runs only
    // the first time.
    std::call_once(once, [] {
        ManagedObject::registerClass<HistoryEvent>(QStringLiteral("HistoryEvent"));
        ManagedObject::registerClass<HistoryCategory>(QStringLiteral("HistoryCategory"));
    });
}

// Loaded once per process; a broken resource is logged once and leaves the store closed.
std::shared_ptr<ObjectModel> historyModel()
{
    static const std::shared_ptr<ObjectModel> model = [] {
        Result<std::shared_ptr<ObjectModel>> loaded = ObjectModel::named(QStringLiteral("HistoryDatabase"));
        if (!loaded) {
            qWarning().noquote() << "History:" << loaded.error();
            return std::shared_ptr<ObjectModel>();
        }
        return *loaded;
    }();
    return model;
}

void logFailure(const Result<void> &result)
{
    if (!result)
        qWarning().noquote() << "History:" << result.error();
}

QDateTime readDate(const QString &text)
{
    const QDateTime parsed = DateParser::dateFromString(text);
    // The dotted form is a second attempt for texts DateParser does not accept. The result may
    // still be invalid; dateValue handles that.
    return parsed.isValid() ? parsed : HistoryEvent::dateFromDottedString(text);
}

// An unreadable date is stored as no value. The query in eventsBetweenDate relies on this, as it
// recognises a moment by "endDate == nil".
QVariant dateValue(const QDateTime &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

// Answers nullptr both when nothing matches and when the fetch fails. The callers react the same
// way to both and insert a category.
HistoryCategory *fetchCategoryNamed(ObjectContext &context, const QString &name)
{
    Result<Predicate> predicate = Predicate::parse(QStringLiteral("name = %@"), {name});
    if (!predicate)
        return nullptr;
    Result<QList<ManagedObject *>> found =
        context.executeFetchRequest(FetchRequest(categoryEntity, *predicate));
    if (!found) {
        qWarning().noquote() << "History:" << found.error();
        return nullptr;
    }
    return found->isEmpty() ? nullptr : dynamic_cast<HistoryCategory *>(found->first());
}

HistoryCategory *insertCategoryNamed(ObjectContext &context, const QString &name)
{
    Result<ManagedObject *> inserted = context.insertNewObject(categoryEntity);
    if (!inserted) {
        qWarning().noquote() << "History:" << inserted.error();
        return nullptr;
    }
    logFailure((*inserted)->setValueForKey(QStringLiteral("name"), name));
    return dynamic_cast<HistoryCategory *>(*inserted);
}

} // namespace

QString HistoryDatabase::applicationVersion()
{
    const QString running = QCoreApplication::applicationVersion();
    return running.isEmpty() ? QStringLiteral(ARBORLY_APPLICATION_VERSION) : running;
}

void HistoryDatabase::initializeHistoryDatabase(Setup setup)
{
    // The old database has to be gone before the new one is constructed, since both may use the
    // same file. With the assignment alone the new one would open first and the old one would save
    // and close after it.
    sharedInstance().reset();
    sharedInstance() = std::make_unique<HistoryDatabase>(std::move(setup));
}

void HistoryDatabase::closeHistoryDatabase()
{
    sharedInstance().reset();
}

HistoryDatabase *HistoryDatabase::sharedHistoryDatabase()
{
    return sharedInstance().get();
}

HistoryDatabase::ProgressPresenter HistoryDatabase::setProgressPresenter(ProgressPresenter presenter)
{
    // Gives the previous presenter back, so a caller can put it in again later.
    return std::exchange(progressPresenter(), std::move(presenter));
}

HistoryDatabase::HistoryDatabase(Setup setup) : m_setup(std::move(setup))
{
    // A folder in the setup takes precedence over the application support folder. If neither is
    // available m_folder stays empty, storeURL() is empty too, and the database exists without an
    // open store.
    if (!m_setup.folder.isEmpty()) {
        m_folder = m_setup.folder;
    } else if (const Result<QString> folder = Folders::applicationSupportFolder(); folder) {
        m_folder = *folder;
    } else {
        qWarning().noquote() << "History:" << folder.error();
    }

    const QString path = storeURL();
    bool current = false;
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        const Result<QVariantMap> metadata = PersistentStore::metadataForStoreAtPath(path);
        // A store without the version entry yields an empty text and so counts as outdated. A
        // store marked "0.1" under a running "0.2" is rebuilt as well.
        current = metadata && metadata->value(versionKey()).toString() == applicationVersion();
    }
    if (current)
        openDatabase();
    else
        collectFilesAndRebuildDatabase(true);
}

HistoryDatabase::~HistoryDatabase()
{
    closeDatabase();
}

ObjectContext *HistoryDatabase::managedObjectContext() const
{
    return m_context.get();
}

QString HistoryDatabase::applicationSupportDirectory() const
{
    return m_folder;
}

QString HistoryDatabase::storeURL() const
{
    return m_folder.isEmpty() ? QString() : m_folder + u'/' + storeFileName();
}

QStringList HistoryDatabase::referenceFiles() const
{
    // A list in the setup replaces the bundled files even when it is empty. The file of custom
    // events is added last in either case, provided there is a folder.
    QStringList files = m_setup.resourceFiles ? *m_setup.resourceFiles
                                              : Resources::pathsForResourcesOfType(referenceFileExtension(),
                                                                                   QStringLiteral("history"));
    if (!m_folder.isEmpty())
        files.append(m_folder + u'/' + customEventsFileName());
    return files;
}

// Pending changes are processed and saved before the context goes. A failed save is only logged,
// so its changes are lost. Objects obtained from the context must not be used afterwards. A second
// call finds no context and does nothing.
void HistoryDatabase::closeDatabase()
{
    if (!m_context)
        return;
    m_context->processPendingChanges();
    logFailure(m_context->save());
    m_context.reset();
}

void HistoryDatabase::openDatabase()
{
    if (m_folder.isEmpty())
        return;
    // Creates just the last folder level, and an existing folder is no problem. The result is not
    // examined: if the folder is still missing, opening the store below reports it.
    QDir().mkdir(m_folder);
    const std::shared_ptr<ObjectModel> model = historyModel();
    if (!model)
        return;
    registerHistoryClasses();
    // The context stays local until its store is open, and becomes m_context at the end. A failure
    // on the way therefore leaves m_context empty and never half set up.
    auto context = std::make_unique<ObjectContext>(model);
    context->setUndoManager(nullptr);
    if (const Result<void> opened = context->openStore(storeURL()); !opened) {
        logFailure(opened);
        return;
    }
    // This is the mark that the constructor compares at the next start to decide between opening
    // and rebuilding.
    context->store()->setMetadata({{versionKey(), applicationVersion()}});
    m_context = std::move(context);
}

// With deleteStore the files themselves are replaced and the context is a new one. Without it the
// context and the categories stay and only the events are deleted and read again, so pointers to
// categories remain usable while those to events do not. Both notifications are posted in either
// case, even when no store could be opened.
void HistoryDatabase::collectFilesAndRebuildDatabase(bool deleteStore)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.post(historyDatabaseWillChangeNotification());
    if (deleteStore) {
        // The store must be closed before its files are removed, as closing still saves into them.
        closeDatabase();
        const QString path = storeURL();
        if (!path.isEmpty()) {
            // SQLite keeps recent changes in the "-wal" file and its index in "-shm". Left behind,
            // they would lie beside a new database to which they do not belong.
            const QStringList files{path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
            for (const QString &file : files)
                QFile::remove(file);
        }
        openDatabase();
    } else if (m_context) {
        Result<QList<ManagedObject *>> events = m_context->executeFetchRequest(FetchRequest(eventEntity));
        if (events) {
            for (ManagedObject *event : std::as_const(*events))
                logFailure(m_context->deleteObject(event));
        } else {
            qWarning().noquote() << "History:" << events.error();
        }
    }
    parseFiles();
    if (m_context) {
        m_context->processPendingChanges();
        logFailure(m_context->save());
    }
    // Posted after the save, so observers that fetch again at this point find the complete set of
    // events.
    center.post(historyDatabaseDidChangeNotification());
}

void HistoryDatabase::parseFiles()
{
    if (!m_context)
        return;
    std::unique_ptr<Progress> progress;
    // Progress is optional twice over: there may be no presenter, and a presenter may answer none.
    if (const ProgressPresenter &presenter = progressPresenter())
        progress = presenter();
    if (progress) {
        progress->setProgress(-1);
        progress->setHeadline(localizedString(QStringLiteral("_HistoryDatabase_ProgressHeadline")));
        progress->open();
    }

    // Lives for one pass over all files, so a category that occurs in many lines is looked up in
    // the store only once.
    QHash<QString, HistoryCategory *> categoryMapping;
    // The user's own category is made sure of before any file is read, so it exists even when no
    // event belongs to it.
    if (!fetchCategoryNamed(*m_context, customCategoryName()))
        insertCategoryNamed(*m_context, customCategoryName());
    const QStringList files = referenceFiles();
    for (const QString &file : files)
        appendEventsInFile(file, categoryMapping);

    if (progress)
        progress->close();
}

// Each event is one line of five fields separated by tabs: start, end, title, category name and
// link. The date texts are stored as written, next to the dates read from them.
void HistoryDatabase::appendEventsInFile(const QString &path,
                                         QHash<QString, HistoryCategory *> &categoryMapping)
{
    if (!m_context)
        return;
    QFile file(path);
    // A file that cannot be opened is passed over without a message; the custom events file need
    // not exist yet.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    // Taken once, so all events of this file that last until now get exactly the same end.
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        // Files written on other systems end their lines in CR LF; the CR belongs to no field.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringList fields = line.split(u'\t');
        // A line without a tab splits into a single field. That covers blank lines and the empty
        // piece after the final line break, which are no errors and are not logged.
        if (fields.size() == 1)
            continue;
        // Empty fields are kept by split(), so a line with an empty link still has five as long as
        // its last tab is there. Three tabs give four fields, and the line is logged and left out.
        if (fields.size() != 5) {
            qWarning().noquote()
                << QStringLiteral("Could not parse history reference file for line %1").arg(line);
            continue;
        }
        const QDateTime start = readDate(fields[0]);
        // Only the parsed date becomes the current time; endDateString keeps the original word.
        const QDateTime end = fields[1] == HistoryEvent::nowText() ? now : readDate(fields[1]);

        Result<ManagedObject *> inserted = m_context->insertNewObject(eventEntity);
        if (!inserted) {
            logFailure(Error{inserted.error()});
            // Gives up the rest of this file, while events already inserted stay and parseFiles
            // goes on with the next file.
            return;
        }
        ManagedObject *event = *inserted;
        // Fresh objects without observers: the primitive setters store the same values without
        // announcing each one; the relationship below keeps its inverse through the observed setter.
        logFailure(event->setPrimitiveValueForKey(QStringLiteral("startDateString"), fields[0]));
        logFailure(event->setPrimitiveValueForKey(QStringLiteral("endDateString"), fields[1]));
        logFailure(event->setPrimitiveValueForKey(QStringLiteral("startDate"), dateValue(start)));
        logFailure(event->setPrimitiveValueForKey(QStringLiteral("dateForSorting"), dateValue(start)));
        logFailure(event->setPrimitiveValueForKey(QStringLiteral("endDate"), dateValue(end)));
        logFailure(event->setPrimitiveValueForKey(QStringLiteral("title"), fields[2]));
        logFailure(event->setPrimitiveValueForKey(QStringLiteral("link"), fields[4]));

        const QString &categoryName = fields[3];
        // Looks in the mapping first, then in the store, and creates the category last. The store
        // lookup finds the custom category and, after a rebuild that kept the store, the older
        // ones; without it they would be created twice.
        HistoryCategory *category = categoryMapping.value(categoryName);
        if (!category) {
            category = fetchCategoryNamed(*m_context, categoryName);
            if (!category)
                category = insertCategoryNamed(*m_context, categoryName);
            if (category)
                categoryMapping.insert(categoryName, category);
        }
        // An event whose category could not be made is kept without one.
        if (category)
            logFailure(event->setValueForKey(QStringLiteral("historyCategory"),
                                             QVariant::fromValue<KeyValueCoding *>(category)));
    }
}

// No categories argument means every category, while an empty list means none and answers at once.
// The limits are inclusive. For the range 1900 to 1950, an event of 1890 to 1910 passes by the
// first condition, 1940 to 1960 by the second, 1910 to 1920 by the third, and a moment in 1930
// without an end by the fourth. The fetch asks for no order, so callers that need one must sort.
QList<HistoryEvent *>
HistoryDatabase::eventsBetweenDate(const QDateTime &start, const QDateTime &end,
                                   const std::optional<QList<HistoryCategory *>> &categories) const
{
    if (!m_context || !start.isValid() || !end.isValid() || (categories && categories->isEmpty()))
        return {};
    // The event contains the start, contains the end, or lies within the range; one with a start
    // date alone is a moment, within the range or not. The dates run in the store as SQL; the
    // categories (object values, which SQL cannot compare) are checked on the few events that
    // pass, the same test as "AND historyCategory IN %@" without reading every row.
    Result<Predicate> predicate = Predicate::parse(
        QStringLiteral("(startDate<=%@ AND endDate>=%@) OR (startDate<=%@ AND endDate>=%@) OR "
                       "(startDate>=%@ AND endDate<=%@) OR (endDate == nil AND startDate>=%@ AND "
                       "startDate<=%@)"),
        {start, start, end, end, start, end, start, end});
    if (!predicate) {
        qWarning().noquote() << "History:" << predicate.error();
        return {};
    }
    Result<QList<ManagedObject *>> found =
        m_context->executeFetchRequest(FetchRequest(eventEntity, *predicate));
    if (!found) {
        qWarning().noquote() << "History:" << found.error();
        return {};
    }
    // Categories are compared by pointer, so they must come from this database's current context
    // and not from one closed earlier.
    QSet<const HistoryCategory *> wanted;
    if (categories) {
        for (const HistoryCategory *category : *categories)
            wanted.insert(category);
    }
    QList<HistoryEvent *> events;
    events.reserve(found->size());
    for (ManagedObject *object : std::as_const(*found)) {
        auto *event = dynamic_cast<HistoryEvent *>(object);
        // With a filter, an event without a category is left out unless the list itself holds a
        // null pointer.
        if (event && (!categories || wanted.contains(event->historyCategory())))
            events.append(event);
    }
    return events;
}
