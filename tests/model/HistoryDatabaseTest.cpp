// The shared history store: rebuilds from reference files, the overlap queries, the notifications
// around a rebuild, the version check at start, and what history events and categories answer.

#include "model/HistoryDatabase.h"
#include "model/DateParser.h"
#include "model/HistoryCategory.h"
#include "model/HistoryEvent.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Progress.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/PersistentStore.h"
#include "tests/support/CoreTestHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Tests the history store end to end with small tab-separated files in a temporary folder. Opening
// a database compares the version saved in the store with the running one and, if needed, rebuilds
// the store from the reference files, so a test writes its files first and then opens. The results
// are read back through the context, the query methods or the store's metadata on disk. Log lines
// are collected in this global list, because a Qt message handler is a plain function and cannot
// carry state. Settings, handlers and the shared instance belong to the whole process and are
// reset after each test.
QStringList g_log;
QtMessageHandler g_previousLogHandler = nullptr;

// Messages are kept and not passed on to the previous handler, so while a test runs they appear in
// the list and not on the console.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log.append(message);
}

// Matches any part of a message, so callers can look for a fixed phrase without knowing the rest
// of the line.
QStringList logLinesContaining(const QString &part)
{
    QStringList lines;
    for (const QString &line : std::as_const(g_log)) {
        if (line.contains(part))
            lines.append(line);
    }
    return lines;
}

using CoreTest::noon;

// Joins five fields with four tabs. An empty link still leaves the fourth tab in place, so the
// line keeps its five fields; without it the importer would refuse the line. The line feed is left
// to the caller.
QString line(const QString &start, const QString &end, const QString &title, const QString &category,
             const QString &link = {})
{
    return QStringList{start, end, title, category, link}.join(u'\t');
}

QStringList titlesOf(const QList<HistoryEvent *> &events)
{
    QStringList titles;
    for (const HistoryEvent *event : events)
        titles.append(event->title());
    // A fetch without a sort order promises no sequence. Sorting makes the lists comparable, and
    // duplicates stay visible.
    titles.sort();
    return titles;
}

// Writes "progress: <headline>" when opened and "progress closed" when closed into a shared log.
class OrderedProgress final : public Progress {
public:
    // Keeps a reference, so the list must outlive every progress object that writes into it.
    explicit OrderedProgress(QStringList &order) : m_order(order) {}
    void setHeadline(const QString &text) override { m_headline = text; }
    void setInformativeText(const QString &) override {}
    void setProgressText(const QString &) override {}
    void setProgress(double) override {}
    void setIconName(const QString &) override {}
    // The headline is written at this moment, so it has to be set before opening; one set later
    // would not show up in the log.
    void open() override { m_order.append(u"progress: "_s + m_headline); }
    void close() override { m_order.append(u"progress closed"_s); }

private:
    QStringList &m_order;
    QString m_headline;
};

// Gives each test its own temporary folder, with the store and the user's own events under
// "support" and the reference files under "resources".
class HistoryDatabaseTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The date formats are a user setting that the importer reads, so each test starts from
        // the standard list.
        DateParser::setStandardDateFormats();
        g_log.clear();
        g_previousLogHandler = qInstallMessageHandler(captureLog);
    }

    void TearDown() override
    {
        qInstallMessageHandler(g_previousLogHandler);
        // Closing saves the shared database, so it happens while the temporary folder still
        // exists.
        HistoryDatabase::closeHistoryDatabase();
        // The presenter and the opener may hold references to local variables of the test that has
        // just ended. Dropping them here prevents a later call into variables that are gone.
        HistoryDatabase::setProgressPresenter(nullptr);
        HistoryEvent::setUrlOpener(nullptr);
        UserDefaults::standard().removeValue(HistoryEvent::articleBaseAddressKey());
        // One test cuts the list of formats down to a single entry; this brings the standard list
        // back.
        DateParser::setStandardDateFormats();
    }

    // Just builds the path. Tests without a file of their own events hand over a folder that does
    // not exist yet, so the database has to cope with that.
    QString supportFolder() const { return m_folder.path() + u"/support"_s; }

    // A shipped reference file in the test's resource folder.
    QString writeResource(const QString &name, const QByteArray &content)
    {
        QDir().mkpath(m_folder.path() + u"/resources"_s);
        return write(m_folder.path() + u"/resources/"_s + name, content);
    }

    QString writeCustomFile(const QByteArray &content)
    {
        // The folder must exist before the file can be written, and no database has been opened
        // yet that could have created it.
        QDir().mkpath(supportFolder());
        // The database finds this file by its fixed name in the support folder; it is not part of
        // the list passed to setup.
        return write(supportFolder() + u'/' + HistoryDatabase::customEventsFileName(), content);
    }

    static QString write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        // Truncating lets a test write the same name twice and so replace a reference file between
        // two starts. The file is closed when the function returns, before a database reads it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    HistoryDatabase::Setup setup(const QStringList &resourceFiles) const
    {
        return HistoryDatabase::Setup{supportFolder(), resourceFiles};
    }

    // The constructor does the version check and, if needed, the whole rebuild. Files written
    // after this call are not seen until another rebuild.
    std::unique_ptr<HistoryDatabase> open(const QStringList &resourceFiles) const
    {
        return std::make_unique<HistoryDatabase>(setup(resourceFiles));
    }

    static QList<ManagedObject *> all(HistoryDatabase &database, const QString &entity)
    {
        Result<QList<ManagedObject *>> found =
            database.managedObjectContext()->executeFetchRequest(FetchRequest(entity));
        // A failed fetch is reported here and yields an empty list, so callers can loop over the
        // result without a check of their own.
        EXPECT_TRUE(found.ok()) << found.error().toStdString();
        return found ? *found : QList<ManagedObject *>();
    }

    static QList<HistoryEvent *> allEvents(HistoryDatabase &database)
    {
        QList<HistoryEvent *> events;
        for (ManagedObject *object : all(database, u"HistoryEvent"_s))
            events.append(dynamic_cast<HistoryEvent *>(object));
        return events;
    }

    static HistoryEvent *eventTitled(HistoryDatabase &database, const QString &title)
    {
        // Returns the first match or null. The objects belong to the database's context, so they
        // must not be used after the database is gone.
        for (HistoryEvent *event : allEvents(database)) {
            if (event->title() == title)
                return event;
        }
        return nullptr;
    }

    static HistoryCategory *categoryNamed(HistoryDatabase &database, const QString &name)
    {
        for (ManagedObject *object : all(database, u"HistoryCategory"_s)) {
            auto *category = dynamic_cast<HistoryCategory *>(object);
            if (category && category->name() == name)
                return category;
        }
        return nullptr;
    }

    static QStringList categoryNames(HistoryDatabase &database)
    {
        QStringList names;
        for (ManagedObject *object : all(database, u"HistoryCategory"_s))
            names.append(object->stringForKey(u"name"_s));
        names.sort();
        return names;
    }

    // The folder is deleted when the fixture is destroyed, which is after TearDown has closed the
    // shared database.
    QTemporaryDir m_folder;
};

// ---- rebuilding -----------------------------------------------------------------------------------

TEST_F(HistoryDatabaseTest, FirstStartBuildsTheStoreFromEveryReferenceFileAndTheUsersOwn)
{
    // One link is relative and the other is complete, so both forms pass through the import.
    const QString first = writeResource(
        u"A.hdbref"_s,
        (line(u"14.10.1066"_s, u"14.10.1066"_s, u"Hastings"_s, u"_HDB_Wars"_s, u"wiki/Battle_of_Hastings"_s) +
         u'\n' + line(u"1337"_s, u"1453"_s, u"Hundred Years"_s, u"_HDB_Wars"_s, u"http://example.org/x"_s) +
         u'\n')
            .toUtf8());
    // Written on another system: every line ends in CR LF, the last one too.
    const QString second = writeResource(
        u"B.hdbref"_s,
        (line(u"1543"_s, u"1543"_s, u"Copernicus"_s, u"_HDB_Science"_s, u"wiki/Copernicus"_s) + u"\r\n"_s +
         line(u"01.01.1500"_s, u"1600"_s, u"Wars again"_s, u"_HDB_Wars"_s, u"wiki/Wars"_s) + u"\r\n"_s)
            .toUtf8());
    // This file is not named when the database is opened; finding its event proves that the
    // support folder is searched as well.
    writeCustomFile(
        (line(u"24.12.1950"_s, u"24.12.1950"_s, u"Grandpa's wedding"_s, u"_HDB_Custom"_s) + u'\n').toUtf8());

    auto database = open({first, second});
    ASSERT_NE(database->managedObjectContext(), nullptr);
    EXPECT_EQ(titlesOf(allEvents(*database)),
              (QStringList{u"Copernicus"_s, u"Grandpa's wedding"_s, u"Hastings"_s, u"Hundred Years"_s,
                           u"Wars again"_s}));
    // The same category name in several files is one category.
    EXPECT_EQ(categoryNames(*database), (QStringList{u"_HDB_Custom"_s, u"_HDB_Science"_s, u"_HDB_Wars"_s}));
    // Two events come from the first file and one from the second, so the count of 3 shows that
    // the files share one category object.
    EXPECT_EQ(categoryNamed(*database, u"_HDB_Wars"_s)->eventsCount(), 3);
    EXPECT_EQ(categoryNamed(*database, u"_HDB_Custom"_s)->eventsCount(), 1);

    HistoryEvent *hastings = eventTitled(*database, u"Hastings"_s);
    ASSERT_NE(hastings, nullptr);
    // The text from the file is kept next to the parsed date. A date without a time is stored at
    // noon.
    EXPECT_EQ(hastings->startDateString(), u"14.10.1066"_s);
    EXPECT_EQ(hastings->startDate(), noon(1066, 10, 14));
    EXPECT_EQ(hastings->dateForSorting(), hastings->startDate());
    EXPECT_EQ(hastings->endDate(), noon(1066, 10, 14));
    EXPECT_EQ(hastings->historyCategory()->name(), u"_HDB_Wars"_s);
    // A year alone is read as 1 January of that year, for an end date too.
    EXPECT_EQ(eventTitled(*database, u"Hundred Years"_s)->endDate(), noon(1453, 1, 1));

    // The carriage return belongs to no field: links and dates of CR LF files come out clean.
    HistoryEvent *copernicus = eventTitled(*database, u"Copernicus"_s);
    EXPECT_EQ(copernicus->wikiLink(), u"wiki/Copernicus"_s);
    EXPECT_EQ(copernicus->completeLink(), u"https://en.wikipedia.org/wiki/Copernicus"_s);
    EXPECT_EQ(eventTitled(*database, u"Wars again"_s)->wikiLink(), u"wiki/Wars"_s);

    // The own event has an empty link; the store was saved with the running version.
    EXPECT_FALSE(eventTitled(*database, u"Grandpa's wedding"_s)->hasLink());
    // The rebuild has to save before the constructor returns. The metadata is then read from the
    // file itself, which shows what a later start will find.
    EXPECT_FALSE(database->managedObjectContext()->hasChanges());
    const Result<QVariantMap> metadata = PersistentStore::metadataForStoreAtPath(database->storeURL());
    ASSERT_TRUE(metadata.ok()) << metadata.error().toStdString();
    EXPECT_EQ(metadata->value(u"version"_s).toString(), HistoryDatabase::applicationVersion());
    EXPECT_EQ(database->storeURL(), supportFolder() + u"/HistoryDatabase.arbaux"_s);
}

TEST_F(HistoryDatabaseTest, MalformedLinesAreLoggedAndSkippedTheRestIsImported)
{
    // The flag says whether the line is expected in the log: skipping is common to all rows,
    // logging is not.
    struct Case {
        QString text;
        bool logged;
    };
    // A line with tabs but not exactly five fields is logged; 4, 2 and 6 fields are the samples. A
    // line without any tab, empty or not, is dropped silently.
    const std::vector<Case> bad = {
        {u"1900\t1900\tFour fields\t_HDB_Wars"_s, true},
        {u"1900\tTwo fields"_s, true},
        {u"1900\t1900\tSix\t_HDB_Wars\twiki/Six\textra"_s, true},
        {u"no tab at all"_s, false},
        {u""_s, false},
    };
    // A good line stands before and after the bad ones, so an import that stopped at the first
    // error would lose "Good two".
    QString content = line(u"1901"_s, u"1901"_s, u"Good one"_s, u"_HDB_Wars"_s) + u'\n';
    for (const Case &c : bad)
        content += c.text + u'\n';
    content += line(u"1902"_s, u"1902"_s, u"Good two"_s, u"_HDB_Wars"_s) + u'\n';
    content += u"trailing text without a line feed"_s;

    // The second path names a file that does not exist. It must not stop the import of the first.
    auto database = open(
        {writeResource(u"Bad.hdbref"_s, content.toUtf8()), m_folder.path() + u"/resources/Missing.hdbref"_s});
    EXPECT_EQ(titlesOf(allEvents(*database)), (QStringList{u"Good one"_s, u"Good two"_s}));

    const QStringList logged = logLinesContaining(u"Could not parse history reference file for line"_s);
    for (const Case &c : bad) {
        const QString expected = u"Could not parse history reference file for line "_s + c.text;
        EXPECT_EQ(logged.contains(expected), c.logged) << c.text.toStdString();
    }
    // The total rules out further messages, for example about the good lines or the trailing text.
    EXPECT_EQ(logged.size(), 3);
}

TEST_F(HistoryDatabaseTest, DatesComeFromTheDateParserThenTheDottedPatternAndNowIsTheRebuildTime)
{
    // Without the dotted pattern in the user's list only the fixed fallback reads "15.03.1950".
    UserDefaults::standard().setValue(DateParser::dateFormatsKey(),
                                      QVariantList{QVariantMap{{DateParser::formatStringKey(), u"yyyy"_s}}});
    // The lines are joined without a final line feed, so the last one also shows that a complete
    // line at the end of the file is imported.
    const QString file = writeResource(
        u"Dates.hdbref"_s, (QStringList{line(u"1492"_s, u"BC 44"_s, u"Parser"_s, u"_HDB_Wars"_s),
                                        line(u"15.03.1950"_s, u"31.02.1950"_s, u"Fallback"_s, u"_HDB_Wars"_s),
                                        line(u"sometime"_s, u"NOW"_s, u"Unreadable"_s, u"_HDB_Wars"_s)}
                                .join(u'\n'))
                               .toUtf8());
    // These two moments enclose the rebuild, and the date stored for "NOW" has to lie between
    // them.
    const QDateTime before = QDateTime::currentDateTime();
    auto database = open({file});
    const QDateTime after = QDateTime::currentDateTime();

    HistoryEvent *parser = eventTitled(*database, u"Parser"_s);
    EXPECT_EQ(parser->startDate(), noon(1492, 1, 1));
    // Qt counts years before Christ as negative numbers, so "BC 44" becomes the year -44.
    EXPECT_EQ(parser->endDate(), noon(-44, 1, 1));

    HistoryEvent *fallback = eventTitled(*database, u"Fallback"_s);
    EXPECT_EQ(fallback->startDate(), noon(1950, 3, 15));
    // 31 February does not exist. The date stays invalid instead of rolling over into March, and
    // the original text is kept for display.
    EXPECT_FALSE(fallback->endDate().isValid());
    EXPECT_EQ(fallback->endDateString(), u"31.02.1950"_s);

    // An unreadable date leaves the date empty; the event keeps its texts.
    HistoryEvent *unreadable = eventTitled(*database, u"Unreadable"_s);
    ASSERT_NE(unreadable, nullptr);
    EXPECT_FALSE(unreadable->startDate().isValid());
    EXPECT_FALSE(unreadable->dateForSorting().isValid());
    EXPECT_EQ(unreadable->startDateString(), u"sometime"_s);
    // One millisecond of slack on each side allows for rounding of the stored time.
    EXPECT_GE(unreadable->endDate(), before.addMSecs(-1));
    EXPECT_LE(unreadable->endDate(), after.addMSecs(1));
}

// ---- queries --------------------------------------------------------------------------------------

// Each event against the closed range from 1 January 1900 to 31 December 1950 (noon, as parsed).
struct OverlapCase {
    const char *title;
    const char *start;
    const char *end;
    bool matches;
};

// An event matches when it starts no later than the last day and ends no earlier than the first;
// both limits are included. So 1850 to 01.01.1900 matches, while an end on 31.12.1899 does not. An
// event with a start but no readable end counts as a single moment at its start: 1910 lies inside,
// 1899 does not. Without a start there is no match, even if the end lies inside the range.
const OverlapCase overlapCases[] = {
    {"inside", "01.01.1910", "31.12.1920", true},
    {"straddling start", "1890", "1905", true},
    {"straddling end", "1945", "1960", true},
    {"enclosing", "1800", "2000", true},
    {"equal to the range", "01.01.1900", "31.12.1950", true},
    {"ending on the first day", "1850", "01.01.1900", true},
    {"starting on the last day", "31.12.1950", "1970", true},
    {"one day inside", "06.06.1944", "06.06.1944", true},
    {"before", "1800", "1850", false},
    {"ending the day before", "1850", "31.12.1899", false},
    {"after", "1960", "1970", false},
    {"starting the day after", "01.01.1951", "1970", false},
    {"with a start date alone, inside", "1910", "unknown", true},
    {"with a start date alone, on the last day", "31.12.1950", "", true},
    {"with a start date alone, before", "1899", "", false},
    {"with a start date alone, after", "01.01.1951", "", false},
    {"without start date", "unknown", "1920", false},
    {"lasting until now from later", "1990", "NOW", false},
    {"lasting until now from earlier", "1925", "NOW", true},
};

TEST_F(HistoryDatabaseTest, QueryAnswersEveryEventOverlappingTheClosedRange)
{
    QStringList lines, expected;
    for (const OverlapCase &c : overlapCases) {
        lines.append(line(QString::fromLatin1(c.start), QString::fromLatin1(c.end),
                          QString::fromLatin1(c.title), u"_HDB_Wars"_s));
        // The expectation comes from the same rows as the file, so a new case needs one new row
        // and nothing else.
        if (c.matches)
            expected.append(QString::fromLatin1(c.title));
    }
    expected.sort();
    auto database = open({writeResource(u"Overlap.hdbref"_s, lines.join(u'\n').toUtf8())});
    // Makes sure that every row was imported, those with unreadable dates too. Otherwise a row
    // lost during the import would look like a correct "no match".
    ASSERT_EQ(allEvents(*database).size(), qsizetype(std::size(overlapCases)));

    EXPECT_EQ(titlesOf(database->eventsBetweenDate(noon(1900, 1, 1), noon(1950, 12, 31))), expected);
    // An end of "NOW" is the moment of the rebuild, not of the query.
    const QDateTime tomorrow = QDateTime::currentDateTime().addDays(1);
    EXPECT_TRUE(database->eventsBetweenDate(tomorrow, tomorrow.addYears(1)).isEmpty());
    // Without a start or an end there is no answer.
    EXPECT_TRUE(database->eventsBetweenDate(QDateTime(), noon(1950, 1, 1)).isEmpty());
    EXPECT_TRUE(database->eventsBetweenDate(noon(1900, 1, 1), QDateTime()).isEmpty());
}

TEST_F(HistoryDatabaseTest, QueryWithCategoriesAnswersOnlyEventsOfThoseCategories)
{
    const QString file =
        writeResource(u"Categories.hdbref"_s,
                      (QStringList{line(u"1914"_s, u"1918"_s, u"War inside"_s, u"_HDB_Wars"_s),
                                   line(u"1800"_s, u"1810"_s, u"War outside"_s, u"_HDB_Wars"_s),
                                   line(u"1905"_s, u"1905"_s, u"Science inside"_s, u"_HDB_Science"_s),
                                   line(u"1920"_s, u"1930"_s, u"Culture inside"_s, u"_HDB_Culture"_s)}
                           .join(u'\n'))
                          .toUtf8());
    auto database = open({file});
    HistoryCategory *wars = categoryNamed(*database, u"_HDB_Wars"_s);
    HistoryCategory *science = categoryNamed(*database, u"_HDB_Science"_s);
    ASSERT_TRUE(wars && science);

    struct Case {
        const char *name;
        // No value means no filter by category, while an empty list means that no category is
        // wanted. Treating the two alike would turn "none" into "all".
        std::optional<QList<HistoryCategory *>> categories;
        QStringList expected;
    };
    // "War outside" runs from 1800 to 1810 and is missing even where its category is chosen: the
    // date range and the category must both fit.
    const std::vector<Case> cases = {
        {"all", std::nullopt, {u"Culture inside"_s, u"Science inside"_s, u"War inside"_s}},
        {"one", QList<HistoryCategory *>{wars}, {u"War inside"_s}},
        {"two", QList<HistoryCategory *>{wars, science}, {u"Science inside"_s, u"War inside"_s}},
        {"none", QList<HistoryCategory *>{}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(titlesOf(database->eventsBetweenDate(noon(1900, 1, 1), noon(1950, 1, 1), c.categories)),
                  c.expected)
            << c.name;
    }
}

// ---- rebuilds, versions and notifications ------------------------------------------------------

TEST_F(HistoryDatabaseTest, RebuildPostsWillChangeThenProgressThenDidChangeAfterTheSave)
{
    const QString file =
        writeResource(u"One.hdbref"_s, line(u"1066"_s, u"1066"_s, u"Hastings"_s, u"_HDB_Wars"_s).toUtf8());
    // Observers and progress write into this one list, so the order between them can be checked
    // and not just that each took place.
    QStringList order;
    // Stays null during the first build, because the constructor has not returned yet. The
    // observer can then check only the file on disk.
    HistoryDatabase *observed = nullptr;
    bool savedAtDidChange = false;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The notification is expected without a sender object; if one were attached, a different text
    // would be logged and the comparison would fail.
    ScopedObserver will(
        center, HistoryDatabase::historyDatabaseWillChangeNotification(), nullptr,
        [&](const Notification &n) { order.append(n.object ? u"will with object"_s : u"will"_s); });
    ScopedObserver did(
        center, HistoryDatabase::historyDatabaseDidChangeNotification(), nullptr, [&](const Notification &n) {
            order.append(n.object ? u"did with object"_s : u"did"_s);
            // Read at the moment of the notification, not afterwards: listeners may open or query
            // the store at once, so it has to be saved by then.
            const Result<QVariantMap> metadata =
                PersistentStore::metadataForStoreAtPath(supportFolder() + u"/HistoryDatabase.arbaux"_s);
            savedAtDidChange = metadata && metadata->contains(u"version"_s) &&
                               (!observed || !observed->managedObjectContext()->hasChanges());
        });
    // The presenter is a factory that makes a new progress object for a rebuild. It holds the
    // local list by reference and is removed in TearDown.
    HistoryDatabase::setProgressPresenter([&] { return std::make_unique<OrderedProgress>(order); });

    auto database = open({file});
    const QStringList expected{u"will"_s, u"progress: Updating the history database"_s, u"progress closed"_s,
                               u"did"_s};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(savedAtDidChange);

    order.clear();
    observed = database.get();
    // Runs a second rebuild on a database that is already open. The sequence must be the same, and
    // now unsaved changes in its context can be checked too.
    database->collectFilesAndRebuildDatabase(false);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(savedAtDidChange);
}

TEST_F(HistoryDatabaseTest, StartWithTheSameVersionOpensTheStoreAndAnotherVersionRebuildsIt)
{
    const QString file =
        writeResource(u"Versions.hdbref"_s, line(u"1066"_s, u"1066"_s, u"Old"_s, u"_HDB_Wars"_s).toUtf8());
    // Declared outside the blocks below, since the path is needed after the database is closed.
    // Each block ends with its database destroyed, so the store file is not in use when it is
    // opened or edited next.
    QString storePath;
    {
        auto database = open({file});
        storePath = database->storeURL();
        EXPECT_EQ(titlesOf(allEvents(*database)), QStringList{u"Old"_s});
    }
    writeResource(u"Versions.hdbref"_s, line(u"1066"_s, u"1066"_s, u"New"_s, u"_HDB_Wars"_s).toUtf8());

    // Each rebuild announces itself with one "will change" notification, so counting them counts
    // the rebuilds.
    int rebuilds = 0;
    ScopedObserver will(NotificationCenter::defaultCenter(),
                        HistoryDatabase::historyDatabaseWillChangeNotification(), nullptr,
                        [&](const Notification &) { ++rebuilds; });
    {
        auto database = open({file});
        // The version alone decides. The reference file now says "New", but the store still
        // answers "Old", so a changed file with an unchanged version has no effect.
        EXPECT_EQ(rebuilds, 0);
        EXPECT_EQ(titlesOf(allEvents(*database)), QStringList{u"Old"_s});
    }

    Result<QVariantMap> metadata = PersistentStore::metadataForStoreAtPath(storePath);
    ASSERT_TRUE(metadata.ok());
    // Copies the metadata and replaces just the version; the other entries stay as the store wrote
    // them.
    QVariantMap older = *metadata;
    older.insert(u"version"_s, u"0.0.1"_s);
    ASSERT_TRUE(PersistentStore::setMetadataForStoreAtPath(storePath, older).ok());
    {
        auto database = open({file});
        // The different version triggers one rebuild, which reads the new file and writes the
        // running version back. Without that last step every start would rebuild.
        EXPECT_EQ(rebuilds, 1);
        EXPECT_EQ(titlesOf(allEvents(*database)), QStringList{u"New"_s});
        EXPECT_EQ(PersistentStore::metadataForStoreAtPath(storePath)->value(u"version"_s).toString(),
                  HistoryDatabase::applicationVersion());
    }

    // A file that is no store at all is replaced as well.
    write(storePath, "not a store");
    auto database = open({file});
    // One rebuild came from the version and one from the unreadable file, so the count is 2.
    EXPECT_EQ(rebuilds, 2);
    EXPECT_EQ(titlesOf(allEvents(*database)), QStringList{u"New"_s});
}

TEST_F(HistoryDatabaseTest, RebuildWithoutDeletingReplacesTheEventsAndKeepsEveryCategory)
{
    const QString file =
        writeResource(u"Keep.hdbref"_s, (line(u"1066"_s, u"1066"_s, u"Hastings"_s, u"_HDB_Wars"_s) + u'\n' +
                                         line(u"1543"_s, u"1543"_s, u"Copernicus"_s, u"_HDB_Science"_s))
                                            .toUtf8());
    auto database = open({file});
    // The pointer is kept over the rebuild so that it can be compared afterwards.
    HistoryCategory *science = categoryNamed(*database, u"_HDB_Science"_s);

    // The new content no longer mentions the science category, and the file of own events appears
    // for the first time.
    writeResource(u"Keep.hdbref"_s, line(u"1415"_s, u"1415"_s, u"Agincourt"_s, u"_HDB_Wars"_s).toUtf8());
    writeCustomFile(line(u"1950"_s, u"1950"_s, u"Own"_s, u"_HDB_Custom"_s).toUtf8());
    // With false the store stays in place. The files are collected again, which is why the newly
    // written own event is found.
    database->collectFilesAndRebuildDatabase(false);

    EXPECT_EQ(titlesOf(allEvents(*database)), (QStringList{u"Agincourt"_s, u"Own"_s}));
    EXPECT_EQ(categoryNames(*database), (QStringList{u"_HDB_Custom"_s, u"_HDB_Science"_s, u"_HDB_Wars"_s}));
    // Not just the name survives but the same object, so pointers to a category held elsewhere
    // stay valid. Its events are gone, hence the count of 0.
    EXPECT_EQ(categoryNamed(*database, u"_HDB_Science"_s), science);
    EXPECT_EQ(science->eventsCount(), 0);

    // What was saved is what a later start opens.
    database.reset();
    auto reopened = open({file});
    EXPECT_EQ(titlesOf(allEvents(*reopened)), (QStringList{u"Agincourt"_s, u"Own"_s}));
    // No file names the science category any more. Finding it shows that the saved store was
    // opened and not built anew.
    EXPECT_EQ(categoryNames(*reopened), (QStringList{u"_HDB_Custom"_s, u"_HDB_Science"_s, u"_HDB_Wars"_s}));
}

TEST_F(HistoryDatabaseTest, SharedInstanceLivesFromInitializeToClose)
{
    const QString file =
        writeResource(u"Shared.hdbref"_s, line(u"1066"_s, u"1066"_s, u"Hastings"_s, u"_HDB_Wars"_s).toUtf8());
    // Holds only if earlier tests have closed the shared instance, which TearDown does for this
    // fixture.
    EXPECT_EQ(HistoryDatabase::sharedHistoryDatabase(), nullptr);
    HistoryDatabase::initializeHistoryDatabase(setup({file}));
    HistoryDatabase *shared = HistoryDatabase::sharedHistoryDatabase();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->applicationSupportDirectory(), supportFolder());
    // The path of the own events is listed last, although this test has not written such a file. A
    // listed path need not exist.
    EXPECT_EQ(shared->referenceFiles(),
              (QStringList{file, supportFolder() + u"/Custom History Events.hdbref"_s}));

    // Closing saves what changed since: a new category survives into the next start.
    Result<ManagedObject *> category = shared->managedObjectContext()->insertNewObject(u"HistoryCategory"_s);
    ASSERT_TRUE(category.ok());
    ASSERT_TRUE((*category)->setValueForKey(u"name"_s, u"_HDB_Added"_s).ok());
    HistoryDatabase::closeHistoryDatabase();
    EXPECT_EQ(HistoryDatabase::sharedHistoryDatabase(), nullptr);

    auto reopened = open({file});
    // No reference file contains this category, so it can come only from what was saved on
    // closing.
    EXPECT_NE(categoryNamed(*reopened, u"_HDB_Added"_s), nullptr);
}

TEST_F(HistoryDatabaseTest, ShippedReferenceFileParsesCompletely)
{
    // Passing no list, in contrast to an empty one, makes the database look up the shipped
    // reference files by itself.
    auto database = std::make_unique<HistoryDatabase>(HistoryDatabase::Setup{supportFolder(), std::nullopt});
    const QString shipped = Resources::pathForResource(u"World"_s, u"hdbref"_s, u"history"_s);
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_TRUE(database->referenceFiles().contains(shipped));

    EXPECT_TRUE(logLinesContaining(u"Could not parse"_s).isEmpty())
        << logLinesContaining(u"Could not parse"_s).join(u'\n').toStdString();
    const QList<HistoryEvent *> events = allEvents(*database);
    EXPECT_GE(events.size(), 300);
    QFile file(shipped);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Expects one event per line feed. A blank line, a last line without a line feed or a second
    // shipped file that adds events would break this equality.
    EXPECT_EQ(events.size(), file.readAll().count('\n'));
    // Fixed end dates have to lie before 2001. Events lasting until "NOW" are left out of that
    // check, since their end is the time of the rebuild.
    const QDateTime until = noon(2001, 1, 1);
    for (const HistoryEvent *event : events) {
        const std::string title = event->title().toStdString();
        EXPECT_FALSE(event->title().isEmpty());
        // ASSERT stops here because comparing invalid dates in the lines below would say nothing.
        ASSERT_TRUE(event->startDate().isValid()) << title;
        ASSERT_TRUE(event->endDate().isValid()) << title;
        EXPECT_LE(event->startDate(), event->endDate()) << title;
        if (event->endDateString() != u"NOW"_s) {
            EXPECT_LT(event->endDate(), until) << title;
        }
        EXPECT_TRUE(event->historyCategory()->name().startsWith(u"_HDB_"_s)) << title;
        // An unknown key comes back unchanged as its own name, so a difference proves that the
        // category has a translation.
        EXPECT_NE(event->historyCategory()->localizedName(), event->historyCategory()->name()) << title;
        EXPECT_TRUE(event->wikiLink().startsWith(u"wiki/"_s)) << title;
        // QUrl accepts many strings as valid, so scheme and host are compared as well.
        const QUrl url(*event->completeLink());
        EXPECT_TRUE(url.isValid() && url.scheme() == u"https"_s && url.host() == u"en.wikipedia.org"_s)
            << title;
    }
}

// ---- history events -----------------------------------------------------------------------------

class HistoryEventTest : public HistoryDatabaseTest {
protected:
    // The base set-up must run first: it checks the temporary folder and prepares the date formats
    // that opening a database needs. The database gets no reference files, so the tests start
    // without events.
    void SetUp() override
    {
        HistoryDatabaseTest::SetUp();
        m_database = open({});
        ASSERT_NE(m_database->managedObjectContext(), nullptr);
    }

    // Writes the values directly, without the importer. Dates and their texts are therefore
    // independent here, and a key left out of the map stays unset.
    HistoryEvent *newEvent(const QVariantMap &values)
    {
        Result<ManagedObject *> inserted =
            m_database->managedObjectContext()->insertNewObject(u"HistoryEvent"_s);
        EXPECT_TRUE(inserted.ok());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            EXPECT_TRUE((*inserted)->setValueForKey(it.key(), it.value()).ok()) << it.key().toStdString();
        return dynamic_cast<HistoryEvent *>(*inserted);
    }

    // A member of the derived class is destroyed before those of the base, so the database is
    // closed before its folder is deleted.
    std::unique_ptr<HistoryDatabase> m_database;
};

TEST_F(HistoryEventTest, DateStringShowsDottedDatesInTheShortFormatAndOtherTextsAsTheyAre)
{
    // The expected texts are built with the locale of the machine, so the test does not depend on
    // one country's date format.
    const QString shortFormat =
        HistoryEvent::displayFormatFromShortFormat(QLocale().dateFormat(QLocale::ShortFormat));
    const QString march = QLocale().toString(QDate(1950, 3, 15), shortFormat);
    const QString may = QLocale().toString(QDate(1951, 5, 1), shortFormat);
    // Guards the expectation itself: the format has to show the full year, otherwise 1950 and 1850
    // would look alike.
    ASSERT_TRUE(march.contains(u"1950"_s)) << march.toStdString();

    struct Case {
        QString start;
        QString end;
        QString expected;
    };
    // Equal start and end are shown once, and so is a start without an end. Full dotted dates are
    // reformatted, with or without leading zeros, as in "1.5.1951". "03.1950" has no day and
    // 31.02.1950 does not exist, so both stay as they were typed.
    const std::vector<Case> cases = {
        {u"15.03.1950"_s, u"15.03.1950"_s, march},
        {u"15.03.1950"_s, u"1.5.1951"_s, march + u" - "_s + may},
        {u"15.03.1950"_s, u"NOW"_s, march + u" - now"_s},
        {u"15.03.1950"_s, QString(), march},
        {u"1492"_s, u"1492"_s, u"1492"_s},
        {u"03.1950"_s, u"BC 44"_s, u"03.1950 - BC 44"_s},
        {u"31.02.1950"_s, u"31.02.1950"_s, u"31.02.1950"_s},
    };
    for (const Case &c : cases) {
        HistoryEvent *event = newEvent({{u"startDateString"_s, c.start}, {u"endDateString"_s, c.end}});
        EXPECT_EQ(event->dateString(), c.expected) << c.start.toStdString() << " / " << c.end.toStdString();
    }
}

TEST_F(HistoryEventTest, DisplayFormatWidensTwoDigitYears)
{
    // The last row already has four digits and must stay as it is; simply replacing every "yy"
    // would make eight letters of it.
    const std::vector<std::pair<QString, QString>> cases = {
        {u"dd.MM.yy"_s, u"dd.MM.yyyy"_s},
        {u"M/d/yy"_s, u"M/d/yyyy"_s},
        {u"yy-MM-dd"_s, u"yyyy-MM-dd"_s},
        {u"d MMM yyyy"_s, u"d MMM yyyy"_s},
    };
    for (const auto &[shortFormat, expected] : cases)
        EXPECT_EQ(HistoryEvent::displayFormatFromShortFormat(shortFormat), expected)
            << shortFormat.toStdString();
}

TEST_F(HistoryEventTest, AgesCountYearsOf365DaysFromTheReferenceDate)
{
    const QDateTime reference = noon(1900, 6, 1);
    // The product starts with a double, so the whole calculation is done in floating point. A year
    // of 365 days has 31,536,000,000 milliseconds, which would not fit a 32-bit integer.
    const auto years = [&](double value) {
        return reference.addMSecs(qint64(value * 365 * 24 * 3600 * 1000));
    };

    struct Case {
        const char *name;
        QDateTime start;
        QDateTime end;
        QString endText;
        QDateTime reference;
        std::optional<QString> expected;
    };
    // Ages are rounded to one decimal, so 5.26 becomes 5.3 and -3.97 becomes -4.0; negative ages
    // stand in brackets. A start at the reference is shown as 0 with a long dash, the others use a
    // hyphen. Equal ages appear once, an event lasting until now shows its start alone, and
    // without a reference date there is no text.
    const std::vector<Case> cases = {
        {"starting at the reference", reference, years(5.26), {}, reference, u"0 \u2013 5.3"_s},
        {"before the reference", years(-10.04), years(-3.97), {}, reference, u"(-10.0) - (-4.0)"_s},
        {"after the reference", years(2.5), years(7.5), {}, reference, u"2.5 - 7.5"_s},
        {"one day", years(2.5), years(2.5), {}, reference, u"2.5"_s},
        {"lasting until now", years(-2.5), QDateTime::currentDateTime(), u"NOW"_s, reference, u"(-2.5)"_s},
        {"no reference date", years(1), years(2), {}, QDateTime(), std::nullopt},
    };
    for (const Case &c : cases) {
        // The end text decides whether an event lasts until now. The placeholder "x" is neither
        // empty nor "NOW", so the end date is used.
        HistoryEvent *event = newEvent({{u"startDate"_s, c.start},
                                        {u"endDate"_s, c.end},
                                        {u"endDateString"_s, c.endText.isNull() ? u"x"_s : c.endText}});
        EXPECT_EQ(event->ageSinceDateAsString(c.reference), c.expected) << c.name;
    }

    HistoryEvent *event = newEvent({{u"startDate"_s, years(-2.5)}, {u"endDate"_s, years(3)}});
    // The tolerance of 1e-9 years is about 0.03 seconds.
    EXPECT_NEAR(event->ageAtStartSinceDate(reference), -2.5, 1e-9);
    EXPECT_NEAR(event->ageAtEndSinceDate(reference), 3.0, 1e-9);
    // Zero gives no value, so the "0" in the first row above has to be written by the caller of
    // this function.
    EXPECT_EQ(HistoryEvent::formatAgeDouble(0), std::nullopt);
    EXPECT_EQ(HistoryEvent::formatAgeDouble(-2.5), u"(-2.5)"_s);
    EXPECT_EQ(HistoryEvent::formatAgeDouble(12.34), u"12.3"_s);
}

TEST_F(HistoryEventTest, CompleteLinkMakesAnAbsoluteAddress)
{
    struct Case {
        QVariant link;
        std::optional<QString> expected;
        bool hasLink;
    };
    // A link starting with "wiki/" is placed under the article base, a complete web address is
    // kept, and other text gets a scheme in front. The empty link still yields a bare scheme, so
    // callers should ask hasLink before they use the result. An unset link has no value at all.
    const std::vector<Case> cases = {
        {u"wiki/Battle_of_Hastings"_s, u"https://en.wikipedia.org/wiki/Battle_of_Hastings"_s, true},
        {u"http://example.org/page"_s, u"http://example.org/page"_s, true},
        {u"https://example.org/page"_s, u"https://example.org/page"_s, true},
        {u"example.org/page"_s, u"http://example.org/page"_s, true},
        {u""_s, u"http://"_s, false},
        {QVariant(), std::nullopt, false},
    };
    for (const Case &c : cases) {
        // An unset link and an empty one have different results, so for an invalid variant the key
        // is left out instead of being set to an empty text.
        HistoryEvent *event = newEvent(c.link.isValid() ? QVariantMap{{u"link"_s, c.link}} : QVariantMap{});
        EXPECT_EQ(event->completeLink(), c.expected) << c.link.toString().toStdString();
        EXPECT_EQ(event->hasLink(), c.hasLink) << c.link.toString().toStdString();
    }

    // The article base address is a setting.
    UserDefaults::standard().setValue(HistoryEvent::articleBaseAddressKey(),
                                      u"https://de.wikipedia.org/wiki/"_s);
    // The base already ends in "wiki/", so that part of the link is replaced and not doubled.
    // TearDown removes the setting again.
    EXPECT_EQ(newEvent({{u"link"_s, u"wiki/Schlacht_bei_Hastings"_s}})->completeLink(),
              u"https://de.wikipedia.org/wiki/Schlacht_bei_Hastings"_s);
}

TEST_F(HistoryEventTest, OpenInBrowserOpensWebAddressesLaterAndRefusesEverythingElse)
{
    QList<QUrl> opened;
    // Records the address in place of starting a browser, and returns true to report success.
    HistoryEvent::setUrlOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });

    struct Case {
        QString link;
        QString expected; // empty: refused
    };
    // Accents and blanks come out percent-encoded, so á becomes %C3%A1, and the scheme is written
    // in lower case. In "example.org:8080/page" the colon introduces a port and must not be taken
    // for a scheme. Schemes other than http and https are refused, and so are an address without a
    // host and an empty link.
    const std::vector<Case> cases = {
        {u"wiki/Battle_of_Mohács"_s, u"https://en.wikipedia.org/wiki/Battle_of_Moh%C3%A1cs"_s},
        {u"http://example.org/a b"_s, u"http://example.org/a%20b"_s},
        {u"HTTPS://example.org/"_s, u"https://example.org/"_s},
        {u"example.org:8080/page"_s, u"http://example.org:8080/page"_s},
        {u"javascript:alert(1)"_s, {}},
        {u"file:///etc/passwd"_s, {}},
        {u"ftp://example.org/file"_s, {}},
        {u"mailto:someone@example.org"_s, {}},
        {u"http://"_s, {}},
        {u""_s, {}},
    };
    for (const Case &c : cases) {
        // The rows share both lists, so they are emptied before each one; otherwise the counts
        // below would add up.
        opened.clear();
        g_log.clear();
        HistoryEvent *event = newEvent({{u"link"_s, c.link}});
        const Result<void> result = event->openInBrowser();
        // The call returns its verdict at once but leaves the opening to the event loop. Nothing
        // may be opened before the posted events are delivered.
        EXPECT_TRUE(opened.isEmpty()) << "opened before the event loop ran: " << c.link.toStdString();
        QCoreApplication::sendPostedEvents();
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(result.ok()) << c.link.toStdString();
            EXPECT_TRUE(opened.isEmpty()) << c.link.toStdString();
            // A refusal is returned to the caller and also logged, once per attempt.
            EXPECT_EQ(logLinesContaining(u"is not opened"_s).size(), 1) << c.link.toStdString();
        } else {
            EXPECT_TRUE(result.ok()) << c.link.toStdString() << ": " << result.error().toStdString();
            // Stops the test if nothing was opened, because first() needs a list with an entry.
            ASSERT_EQ(opened.size(), 1) << c.link.toStdString();
            EXPECT_EQ(opened.first().toString(QUrl::FullyEncoded), c.expected);
        }
    }
}

TEST_F(HistoryEventTest, TitlesAndCategoryNamesAreLocalisedWhenTheyAreKeys)
{
    // Text that is not a known key is shown as it is, so titles can be plain words. A missing
    // title gives an empty string.
    HistoryEvent *plain = newEvent({{u"title"_s, u"Battle of Hastings"_s}});
    EXPECT_EQ(plain->localizedTitle(), u"Battle of Hastings"_s);
    EXPECT_EQ(newEvent({})->localizedTitle(), QString());

    Result<ManagedObject *> inserted =
        m_database->managedObjectContext()->insertNewObject(u"HistoryCategory"_s);
    ASSERT_TRUE(inserted.ok());
    auto *category = dynamic_cast<HistoryCategory *>(*inserted);
    ASSERT_NE(category, nullptr);
    ASSERT_TRUE(category->setValueForKey(u"name"_s, u"_HDB_Wars"_s).ok());
    EXPECT_EQ(category->localizedName(), u"Wars"_s);
    // The translated name can also be read by its property name through key-value coding.
    EXPECT_EQ(category->valueForKey(u"localizedName"_s).toString(), u"Wars"_s);
    ASSERT_TRUE(category->setValueForKey(u"name"_s, u"_HDB_NoSuchKey"_s).ok());
    // A key without a translation falls back to the key itself, which keeps the category visible.
    EXPECT_EQ(category->localizedName(), u"_HDB_NoSuchKey"_s);
    // No image of that name: no icon.
    EXPECT_TRUE(category->icon().isNull());
    // The prefix "_HDB_" is exchanged for "HistoryCategory_" and ".png" is added. A new category
    // therefore needs an image named by this pattern.
    EXPECT_EQ(HistoryCategory::iconNameForCategoryName(u"_HDB_Custom"_s), u"HistoryCategory_Custom.png"_s);
    // Every category of the shipped file, and the custom one, has its icon.
    for (const char *name :
         {"_HDB_Politics", "_HDB_Wars", "_HDB_Science", "_HDB_Technology", "_HDB_Exploration", "_HDB_Culture",
          "_HDB_Religion", "_HDB_Disasters", "_HDB_Economy", "_HDB_Custom"}) {
        // The same object is renamed for each row, so the icon must follow the current name and
        // not one remembered from before.
        ASSERT_TRUE(category->setValueForKey(u"name"_s, QString::fromLatin1(name)).ok());
        EXPECT_FALSE(category->icon().isNull()) << name;
    }

    EXPECT_EQ(category->eventsCount(), 0);
    HistoryEvent *event = newEvent({});
    // Only the event's side is set; the category's count rises from 0 to 1 through the inverse
    // relationship. The pointer is wrapped as its KeyValueCoding base type, the form used for
    // objects in variants.
    ASSERT_TRUE(
        event->setValueForKey(u"historyCategory"_s, QVariant::fromValue<KeyValueCoding *>(category)).ok());
    EXPECT_EQ(category->eventsCount(), 1);
    EXPECT_EQ(event->historyCategory(), category);
}

} // namespace
