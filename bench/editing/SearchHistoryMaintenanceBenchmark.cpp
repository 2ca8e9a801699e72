// The search, the history sub view, the oldest ancestors and the maintenance tools over a document
// of N persons (ARBORLY_BENCH_N, default 100,000). Goals: a search by one word over persons under
// 100 ms, with a date range under 150 ms; the history sub view of a person under 20 ms; the oldest
// ancestors of a person with 12 generations under 10 ms; the empty-entries search under 3 s;
// rewriting every date (about 300,000 events) under 6 s.

#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/PathPaneContainerController.h"
#include "editing/EditingPanes.h"
#include "editing/history/SharedSubView_History.h"
#include "editing/maintenance/DatabaseMaintenanceTools.h"
#include "editing/persons/EditPersonPane_OldestAncestors.h"
#include "editing/search/SearchPredicates.h"
#include "model/ContextOperations.h"
#include "model/FunctionPaneDescription.h"
#include "model/HistoryDatabase.h"
#include "model/Person.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include "bench/BenchPaneDocument.h"
#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

namespace {

// A reference into the shared saved tree. The benchmarks using it run on the same context, so an
// edit made by one is seen by those that run after it.
ObjectContext &tree()
{
    return *bench::SavedTree::shared().context;
}

// The fetch happens once, on the first call, and the list is kept in a function static. Later
// calls return an implicitly shared copy, so a call costs no further fetch. The pointers are the
// context's own objects, so an edit through one of them changes the tree.
QList<Person *> persons()
{
    static const QList<Person *> all = [] {
        QList<Person *> result;
        Result<QList<ManagedObject *>> fetched =
            tree().executeFetchRequest(FetchRequest(QStringLiteral("Person")));
        if (!fetched)
            bench::fail(fetched.error());
        // The cast is unchecked: it relies on a fetch for the entity "Person" returning nothing
        // but Person objects.
        for (ManagedObject *object : *fetched)
            result.append(static_cast<Person *>(object));
        return result;
    }();
    return all;
}

// A surname of the tree, as a user would type it.
QString someSurname()
{
    // The first non-empty surname in fetch order wins, so repeated calls give the same word as
    // long as the names before it stay the same.
    for (const Person *person : persons()) {
        if (!person->lastName().isEmpty())
            return person->lastName();
    }
    bench::fail(QStringLiteral("no surname in the tree"));
    return {};
}

void BM_SearchOneWordOverPersons(benchmark::State &state)
{
    // Built before the loop, so that the first fetch of all persons and the walk to a surname are
    // not timed. The search takes a list of values per key, even for a single word.
    const QVariantMap values{{QStringLiteral("Persons_Name"), QVariantList{someSurname()}}};
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<ManagedObject *> result =
            SearchPredicates::search(tree(), SearchPredicates::Persons, values);
        found = result.size();
        benchmark::DoNotOptimize(result.constData());
    }
    // The word was taken from a person of this tree, so an empty result means the search did not
    // do the work being timed.
    if (found == 0)
        bench::fail(QStringLiteral("the word found nobody"));
    state.counters["found"] = double(found);
    state.counters["persons"] = double(persons().size());
}
BENCHMARK(BM_SearchOneWordOverPersons)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SearchOneWordWithABirthDateRange(benchmark::State &state)
{
    // The range is given as two strings, its start and its end. Unlike in the benchmark above,
    // finding nobody is accepted, since the person who lent the surname need not be born in these
    // years.
    const QVariantMap values{{QStringLiteral("Persons_Name"), QVariantList{someSurname()}},
                             {QStringLiteral("Persons_BirthDateRange"),
                              QVariantList{QStringLiteral("1800"), QStringLiteral("1900")}}};
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<ManagedObject *> result =
            SearchPredicates::search(tree(), SearchPredicates::Persons, values);
        found = result.size();
        benchmark::DoNotOptimize(result.constData());
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_SearchOneWordWithABirthDateRange)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same word after each edit of one person's name and birth date: the search keeps what it
// derived of the others, and works out the edited person's values again.
void BM_SearchOneWordAfterEditingAPerson(benchmark::State &state)
{
    const QVariantMap values{{QStringLiteral("Persons_Name"), QVariantList{someSurname()}},
                             {QStringLiteral("Persons_BirthDateRange"),
                              QVariantList{QStringLiteral("1800"), QStringLiteral("1900")}}};
    // The person in the middle of the list, index 50,000 of 100,000. Surname and birth date are
    // read before the loop, because the rounds overwrite both.
    Person *edited = persons().at(persons().size() / 2);
    const QString surname = edited->lastName();
    const QString birthDate = edited->birthDate().value_or(QString());
    qint64 round = 0;
    for (auto _ : state) {
        ++round;
        // Odd rounds give the person the searched surname and even rounds their own. The birth
        // year follows the round, 1801 in the first and 1810 in the tenth, so it differs each time
        // and stays inside the searched range. Both edits are part of the measured time.
        edited->setLastName(round % 2 ? someSurname() : surname);
        edited->setBirthDate(QStringLiteral("%1").arg(1800 + round % 100));
        const QList<ManagedObject *> result =
            SearchPredicates::search(tree(), SearchPredicates::Persons, values);
        benchmark::DoNotOptimize(result.constData());
    }
    // The later benchmarks read the tree as it was.
    edited->setLastName(surname);
    edited->setBirthDate(birthDate);
    tree().processPendingChanges();
}
BENCHMARK(BM_SearchOneWordAfterEditingAPerson)->Unit(benchmark::kMillisecond)->Iterations(10);

// A history store of 10,000 events between the years 1 and 2000 in nine categories.
void openHistoryStore(const QTemporaryDir &folder)
{
    static const char *const categories[] = {"_HDB_Politics",  "_HDB_Wars",       "_HDB_Science",
                                             "_HDB_Culture",   "_HDB_Religion",   "_HDB_Exploration",
                                             "_HDB_Disasters", "_HDB_Technology", "_HDB_Economy"};
    QStringList lines;
    for (int i = 0; i < 10000; ++i) {
        // Starts lie 73 days apart: event 0 on 01.01.0001, event 1 on 15.03.0001. The largest
        // offset, 9999 * 73 = 729,927 days, stays below the modulus of 730,000, so no start date
        // repeats.
        const QDate start = QDate(1, 1, 1).addDays(qint64(i) * 73 % (2000 * 365));
        // One event in four is a period of less than 30 years of 365 days: event 4 lasts 148 days,
        // event 296 wraps round to 2. The others end on the day they start, as does event 0, whose
        // length comes out as zero.
        const QDate end = i % 4 == 0 ? start.addDays((i * 37) % (30 * 365)) : start;
        // One row has five fields separated by tabs: start, end, title, category and article path.
        // The categories take turns, so event 10 gets index 1, "_HDB_Wars".
        lines.append(QStringList{start.toString(QStringLiteral("dd.MM.yyyy")),
                                 end.toString(QStringLiteral("dd.MM.yyyy")),
                                 QStringLiteral("Event %1").arg(i), QString::fromLatin1(categories[i % 9]),
                                 QStringLiteral("wiki/Event_%1").arg(i)}
                         .join(u'\t'));
    }
    const QString file = folder.filePath(QStringLiteral("Bench.hdbref"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        bench::fail(QStringLiteral("cannot write the history file"));
    out.write(lines.join(u'\n').toUtf8() + '\n');
    // Closing flushes what QFile still buffers, so the database initialized next finds the
    // complete file.
    out.close();
    HistoryDatabase::initializeHistoryDatabase(
        {folder.filePath(QStringLiteral("support")), QStringList{file}});
    if (!HistoryDatabase::sharedHistoryDatabase())
        bench::fail(QStringLiteral("no history store"));
}

void BM_HistorySubViewOfAPerson(benchmark::State &state)
{
    // Declared first and therefore destroyed last: the directory with the history files outlives
    // the panes and the database, which is closed at the end of this function.
    QTemporaryDir folder;
    openHistoryStore(folder);
    // The first person with a birth date, in a real person editor.
    Person *person = nullptr;
    for (Person *candidate : persons()) {
        if (candidate->birthDateAsDate().isValid()) {
            person = candidate;
            break;
        }
    }
    if (!person)
        bench::fail(QStringLiteral("nobody has a birth date"));
    bench::BenchPaneDocument document(&tree());
    PathPaneContainerController container(&document);
    container.view()->resize(1000, 700);
    container.view()->show();
    auto description = FunctionPaneDescription::create(QStringLiteral("EditPersonPane"), &tree());
    // The editor learns its person from this attribute, so it has to be set before the description
    // is appended to the container.
    description->localFunctionPaneAttributes().insert(QStringLiteral("personObject"),
                                                      KeyValueCoding::toVariant(person));
    container.appendFunctionPaneWithFunctionPaneDescription(description);
    auto *pane = dynamic_cast<FunctionPaneContainerView *>(container.currentPaneController()->contentView());
    auto *history = pane ? dynamic_cast<SharedSubView_History *>(pane->functionPaneSubViewControllerWithName(
                               QStringLiteral("SharedSubView_History")))
                         : nullptr;
    if (!history)
        bench::fail(QStringLiteral("no history sub view"));
    for (auto _ : state)
        history->refreshWithObject(person);
    // The sub view belongs to the open pane, so its rows are counted before the panes are taken
    // away. The database is closed only after that, when no pane is left to read from it.
    state.counters["rows"] = double(history->historyEventsController()->count());
    container.setPanesWithFunctionPaneDescriptions({});
    HistoryDatabase::closeHistoryDatabase();
}
BENCHMARK(BM_HistorySubViewOfAPerson)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_OldestAncestorsOfTwelveGenerations(benchmark::State &state)
{
    // A full pedigree in a document of its own: 2^12 parentless ancestors at generation 12.
    ObjectContext context(tree().sharedModel());
    QList<Person *> generation{ContextOperations::createNewPerson(context)};
    Person *root = generation.front();
    // Round g starts with 2^(g-1) persons and gives each a father and a mother: 1 child yields 2
    // parents in round 1, and 2,048 yield 4,096 in round 12. With the root that makes 8,191
    // persons in 4,095 families.
    for (int g = 1; g <= 12; ++g) {
        QList<Person *> parents;
        for (Person *child : std::as_const(generation)) {
            Person *father = ContextOperations::createNewPerson(context);
            Person *mother = ContextOperations::createNewPerson(context);
            mother->setIsFemale(true);
            if (!ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(context, father, mother,
                                                                                   {child}))
                bench::fail(QStringLiteral("no family"));
            parents << father << mother;
        }
        generation = parents;
    }
    context.processPendingChanges();
    qsizetype listed = 0;
    for (auto _ : state) {
        const auto found = EditPersonPane_OldestAncestors::findOldestAncestorsForPerson(root);
        // The result is grouped by generation under three-digit keys. A missing key gives an empty
        // list, which the count check after the loop then rejects.
        listed = found.value(QStringLiteral("012")).size();
        benchmark::DoNotOptimize(found);
    }
    if (listed != 4096)
        bench::fail(QStringLiteral("the walk listed %1 ancestors").arg(listed));
    state.counters["listed"] = double(listed);
}
BENCHMARK(BM_OldestAncestorsOfTwelveGenerations)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_EmptyEntriesSearch(benchmark::State &state)
{
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<BaseObject *> empty = DatabaseMaintenanceTools::emptyEntries(tree());
        found = empty.size();
        benchmark::DoNotOptimize(empty.constData());
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_EmptyEntriesSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RewriteEveryDate(benchmark::State &state)
{
    // Two formats in turn, so that every full date changes in every round.
    const QStringList formats{QStringLiteral("dd.MM.yyyy"), QStringLiteral("d MMM yyyy")};
    int round = 0;
    // Overwritten in each round, so the counters below describe the last round alone and are not
    // sums.
    DatabaseMaintenanceTools::DateCounts counts;
    for (auto _ : state)
        counts = DatabaseMaintenanceTools::adjustDateFormat(tree(), formats.at(round++ % 2));
    if (counts.changed == 0)
        bench::fail(QStringLiteral("no date was rewritten"));
    state.counters["changed"] = counts.changed;
    state.counters["unchanged"] = counts.unchanged;
    state.counters["partial"] = counts.partial;
    state.counters["failed"] = counts.failed;
}
// Two iterations use each format once. The dates are left in the second format, which is why this
// stays behind the benchmarks that read the tree: the library runs them in the order of
// registration.
BENCHMARK(BM_RewriteEveryDate)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // Must come before the benchmarks run, because they open panes by class name. The application
    // object comes earlier still, since Qt widgets cannot be created without one.
    EditingPanes::registerPanes();
    return bench::runBenchmarks(argc, argv);
}
