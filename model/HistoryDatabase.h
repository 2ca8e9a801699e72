#pragma once
// The shared reference store of world-history events beside the user's documents: the file
// "HistoryDatabase.arbaux" in the application-support folder, an SQLite store of the object model
// "HistoryDatabase" (entities HistoryEvent and HistoryCategory) whose metadata "version" names the
// application version that built it. It is rebuilt from the reference files (".hdbref": one event
// a line, five tab-separated fields) that ship among the resources plus the user's own
// "Custom History Events.hdbref" whenever the version differs, and answers the events overlapping a
// date range.
//
// One shared instance per process, made at launch (initializeHistoryDatabase) and released at quit
// (closeHistoryDatabase); the instance owns its object context and through it the store and every
// event and category. A store that cannot be opened is logged and leaves the store without events
// (managedObjectContext answers nullptr) until the next rebuild. Main thread only.
//
// A rebuild posts historyDatabaseWillChangeNotification() before it starts (observers drop their
// events) and historyDatabaseDidChangeNotification() after the save (observers fetch again), both
// on NotificationCenter::defaultCenter() without object.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class HistoryCategory;
class HistoryEvent;
class ObjectContext;
class Progress;

class HistoryDatabase final {
public:
    // Where the store looks; the defaults are the program's own places. Tests point both elsewhere.
    struct Setup {
        // The application-support folder holding the store and the user's file; empty for
        // Folders::applicationSupportFolder().
        QString folder;
        // The shipped reference files; nullopt for every "hdbref" resource of the folder "history".
        std::optional<QStringList> resourceFiles;
    };
    // Makes what shows a rebuild's progress (the application shell's progress window, which the
    // model cannot reach) when reading starts; nullptr shows nothing. The rebuild gives it the
    // headline and an indeterminate bar, opens it while it reads and closes it afterwards; a
    // rebuild does not stop early.
    using ProgressPresenter = std::function<std::unique_ptr<Progress>()>;

    static QString historyDatabaseWillChangeNotification()
    {
        return QStringLiteral("HistoryDatabaseWillChange");
    }
    static QString historyDatabaseDidChangeNotification()
    {
        return QStringLiteral("HistoryDatabaseDidChange");
    }
    static QString versionKey() { return QStringLiteral("version"); }
    static QString storeFileName() { return QStringLiteral("HistoryDatabase.arbaux"); }
    static QString customEventsFileName() { return QStringLiteral("Custom History Events.hdbref"); }
    static QString customCategoryName() { return QStringLiteral("_HDB_Custom"); }
    static QString referenceFileExtension() { return QStringLiteral("hdbref"); }

    // The running application's version (QCoreApplication::applicationVersion, else the version
    // the program was built as).
    static QString applicationVersion();

    // Makes the shared instance (opening or rebuilding the store); replaces an earlier one.
    static void initializeHistoryDatabase(Setup setup = {});
    // Releases the shared instance, which saves and closes the store.
    static void closeHistoryDatabase();
    // nullptr before initializeHistoryDatabase and after closeHistoryDatabase.
    static HistoryDatabase *sharedHistoryDatabase();

    // Replaces the presenter of rebuild progress and answers the one it replaces; nullptr shows none.
    static ProgressPresenter setProgressPresenter(ProgressPresenter presenter);

    // Opens the store when its metadata names the running version, else rebuilds it from scratch.
    explicit HistoryDatabase(Setup setup = {});
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase &) = delete;
    HistoryDatabase &operator=(const HistoryDatabase &) = delete;

    // The context callers fetch categories and events from; nullptr while closed or when the store
    // could not be opened.
    ObjectContext *managedObjectContext() const;
    // Empty when the program's folder cannot be made.
    QString applicationSupportDirectory() const;
    // Path of the store file; empty without an application-support folder.
    QString storeURL() const;
    // The shipped reference files in the order they are read, then the user's file.
    QStringList referenceFiles() const;

    // Saves the context (failures logged) and releases it with the store.
    void closeDatabase();
    // Opens (or creates) the store file with the current version in its metadata.
    void openDatabase();
    // Re-reads every reference file between the two notifications and saves. With deleteStore the
    // store file is removed and made anew; without, the events are deleted and the categories stay.
    void collectFilesAndRebuildDatabase(bool deleteStore);

    // Reads one reference file into the context; categoryMapping (name to category) is shared by
    // the files of one rebuild. A missing or unreadable file adds nothing; a line of two or more
    // fields but not five is logged ("Could not parse history reference file for line …") and
    // skipped, a line without a tab is skipped silently.
    void appendEventsInFile(const QString &path, QHash<QString, HistoryCategory *> &categoryMapping);
    // Reads every reference file, after making sure the category "_HDB_Custom" exists.
    void parseFiles();

    // The events overlapping the closed range from start to end (containing start, containing end,
    // or lying within), in no particular order; with categories only those of the listed ones (an
    // empty list matches nothing). Empty for an invalid start or end, and while closed. An event
    // with a start date alone matches when that moment lies in the range; one without a start
    // date never matches.
    QList<HistoryEvent *>
    eventsBetweenDate(const QDateTime &start, const QDateTime &end,
                      const std::optional<QList<HistoryCategory *>> &categories = std::nullopt) const;

private:
    Setup m_setup;
    QString m_folder;
    std::unique_ptr<ObjectContext> m_context;
};
