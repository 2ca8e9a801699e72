// History store benchmarks: a rebuild from a reference file of 10,000 events (the date cache emptied
// first, as at a first start), and the overlap query of a lifetime's range over that store, with and
// without categories, in the rebuilt store and in one opened afresh. Settings and files live in a
// temporary home, so the user's are untouched.

#include "model/DateParser.h"
#include "model/HistoryCategory.h"
#include "model/HistoryDatabase.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int eventCount = 10000;

// A function-local static, handed out by reference so that main can set it once the temporary
// folder exists. The paths of the reference file and the store are built from it, so it must be
// set before either is used.
QString &folder()
{
    static QString path;
    return path;
}

QString referenceFile()
{
    return folder() + QStringLiteral("/Bench.hdbref");
}

// Event i: dotted dates between the years 1 and 2000, a quarter of them lasting up to 30 years,
// spread over nine categories.
void writeReferenceFile()
{
    static const char *const categories[] = {"_HDB_Politics",  "_HDB_Wars",       "_HDB_Science",
                                             "_HDB_Culture",   "_HDB_Religion",   "_HDB_Exploration",
                                             "_HDB_Disasters", "_HDB_Technology", "_HDB_Economy"};
    QStringList lines;
    for (int i = 0; i < eventCount; ++i) {
        // The largest offset is 9999 * 73 = 729,927 days, just under the modulus of 730,000, so
        // the starts never wrap: they lie 73 days apart, no two on the same day, and end in 1999.
        const QDate start = QDate(1, 1, 1).addDays(qint64(i) * 73 % (2000 * 365));
        // Event 4 lasts 148 days; event 296 wraps (10,952 % 10,950) and lasts 2. Ends may pass the
        // year 2000: event 9996 starts in 1998 and runs for 8,502 days. Event 0 gets a length of
        // zero.
        const QDate end = i % 4 == 0 ? start.addDays((i * 37) % (30 * 365)) : start;
        const QString startText = start.toString(QStringLiteral("dd.MM.yyyy"));
        const QString endText = end.toString(QStringLiteral("dd.MM.yyyy"));
        // One event per line, five fields separated by tabs. As 4 and 9 share no factor, the
        // lasting events fall in every category, and the pattern repeats after 36 events.
        lines.append(QStringList{startText, endText, QStringLiteral("Event %1").arg(i),
                                 QString::fromLatin1(categories[i % 9]),
                                 QStringLiteral("wiki/Event_%1").arg(i)}
                         .join(u'\t'));
    }
    QFile file(referenceFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(lines.join(u'\n').toUtf8() + '\n');
}

HistoryDatabase::Setup setup()
{
    // The same folder and reference file on each call, so a second database built from it finds
    // the store the first one left.
    return HistoryDatabase::Setup{folder() + QStringLiteral("/support"), QStringList{referenceFile()}};
}

void removeStore()
{
    // SQLite keeps its write-ahead log and shared memory beside the store under these suffixes;
    // they go too, so that a new store never meets an old log. Removing a file that isn't there
    // just returns false, which is fine on the first run.
    const QString store = setup().folder + u'/' + HistoryDatabase::storeFileName();
    const QStringList files{store, store + QStringLiteral("-wal"), store + QStringLiteral("-shm")};
    for (const QString &file : files)
        QFile::remove(file);
}

std::unique_ptr<HistoryDatabase> rebuiltStore()
{
    removeStore();
    return std::make_unique<HistoryDatabase>(setup());
}

qint64 countEvents(HistoryDatabase &database)
{
    Result<qint64> count =
        database.managedObjectContext()->countForFetchRequest(FetchRequest(QStringLiteral("HistoryEvent")));
    // -1 marks a failed count, which 0 would confuse with an empty store.
    return count ? *count : -1;
}

void BM_Rebuild10000Events(benchmark::State &state)
{
    qint64 events = 0;
    for (auto _ : state) {
        removeStore();
        DateParser::resetDateCache();
        // Only the constructor lies between the two clock readings. Deleting the store, emptying
        // the cache and counting stay outside, and so does closing the database, which happens at
        // the end of the loop body, before the next removeStore().
        const auto start = std::chrono::steady_clock::now();
        auto database = std::make_unique<HistoryDatabase>(setup());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        events = countEvents(*database);
    }
    state.counters["events"] = double(events);
}

// A lifetime of 80 years, moved through the store's time span from one query to the next.
void runQueries(benchmark::State &state, HistoryDatabase &database,
                const std::optional<QList<HistoryCategory *>> &categories)
{
    int step = 0;
    qint64 found = 0;
    for (auto _ : state) {
        // Begins fall in the years 2 to 1901, so 80 years on is 1981 at the latest, still inside
        // the store's span. Step 0 gives year 2, step 1 year 39, and step 52 wraps to year 26. 37
        // and 1900 share no factor, so 1,900 queries pass before a begin repeats.
        const QDateTime begin(QDate(1, 1, 1).addYears(1 + (step++ * 37) % 1900), QTime(12, 0));
        const QList<HistoryEvent *> events =
            database.eventsBetweenDate(begin, begin.addYears(80), categories);
        found += events.size();
        benchmark::DoNotOptimize(events.constData());
    }
    // An average over the queries, as the number found changes with the position of the lifetime.
    state.counters["events per query"] = double(found) / double(state.iterations());
}

QList<HistoryCategory *> someCategories(HistoryDatabase &database)
{
    QList<HistoryCategory *> chosen;
    Result<QList<ManagedObject *>> all =
        database.managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("HistoryCategory")));
    // A failed fetch leaves the list empty, which still reaches the query as a list and not as
    // std::nullopt.
    if (all) {
        for (ManagedObject *object : *all) {
            const QString name = object->stringForKey(QStringLiteral("name"));
            // These are the categories of events with i % 9 of 0, 1 or 2, a third of the reference
            // file: 3,334 of its 10,000 lines.
            if (name == u"_HDB_Wars" || name == u"_HDB_Science" || name == u"_HDB_Politics")
                chosen.append(dynamic_cast<HistoryCategory *>(object));
        }
    }
    return chosen;
}

void BM_QueryRebuiltStore(benchmark::State &state)
{
    auto database = rebuiltStore();
    runQueries(state, *database, std::nullopt);
}

void BM_QueryRebuiltStoreWithCategories(benchmark::State &state)
{
    auto database = rebuiltStore();
    runQueries(state, *database, someCategories(*database));
}

void BM_QueryOpenedStore(benchmark::State &state)
{
    // Builds the store and destroys that database at once, so the next one opens a finished store
    // from disk. Both steps come before the timed loop.
    rebuiltStore().reset();
    auto database = std::make_unique<HistoryDatabase>(setup());
    runQueries(state, *database, std::nullopt);
}

void BM_QueryOpenedStoreWithCategories(benchmark::State &state)
{
    rebuiltStore().reset();
    auto database = std::make_unique<HistoryDatabase>(setup());
    runQueries(state, *database, someCategories(*database));
}

// The manual time is what makes SetIterationTime() count; the fixed five iterations bound the
// number of full rebuilds.
BENCHMARK(BM_Rebuild10000Events)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryRebuiltStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryRebuiltStoreWithCategories)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryOpenedStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryOpenedStoreWithCategories)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last, after the application object; its destructor deletes
    // the folder with the store and the settings in it.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    // Set before the application object exists and before any settings or database are used, so
    // that paths looked up later already lead into the temporary home.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Arborly"));
    DateParser::setStandardDateFormats();
    // Must come before writeReferenceFile(), which gets its path from folder().
    folder() = home.path();
    writeReferenceFile();
    return bench::runBenchmarks(argc, argv);
}
