// The report generators over a generated tree of N persons (ARBORLY_BENCH_N, default 100,000).
// Goals: the kinship engine at 12 steps from a person in the middle of the tree under 500 ms, at
// 3 steps (as the web site's person pages use it) under 1 ms on average; the places and the events
// reports under 2 s each; a person report under 50 ms.

#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "publishing/reports/EventsReportGenerator.h"
#include "publishing/reports/KinshipReportGenerator.h"
#include "publishing/reports/PersonReportGenerator.h"
#include "publishing/reports/PlacesReportGenerator.h"

#include <QGuiApplication>

#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

namespace {

// A person halfway through the document with parents, partners and children.
Person *personInTheMiddle()
{
    // The search runs once, on the first call, and later calls return the same person. The
    // benchmarks call this before their loops, so the fetch isn't timed. The pointer belongs to
    // the shared tree's context.
    static Person *chosen = [] {
        bench::SavedTree &tree = bench::SavedTree::shared();
        Result<QList<ManagedObject *>> fetched =
            tree.context->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
        if (!fetched)
            bench::fail(fetched.error());
        // Starts at the middle index, 50,000 of 100,000, and goes up to the end; the first half is
        // never tried.
        for (qsizetype i = fetched->size() / 2; i < fetched->size(); ++i) {
            auto *person = dynamic_cast<Person *>(fetched->at(i));
            if (person && !person->familiesWithPersonAsChild().isEmpty() &&
                !person->familiesWithPersonAsParent().isEmpty())
                return person;
        }
        bench::fail(QStringLiteral("no person with parents and children"));
        // Gives the lambda the same return type as the return in the loop: a bare nullptr would
        // have another type, and the deduction would not compile.
        return static_cast<Person *>(nullptr);
    }();
    return chosen;
}

void BM_KinshipEngine(benchmark::State &state)
{
    bench::SavedTree &tree = bench::SavedTree::shared();
    Person *start = personInTheMiddle();
    KinshipReportGenerator generator(tree.context.get());
    // range(0) is the Arg() of the registration below, 3 or 12 steps. One generator serves all
    // iterations, so its construction and this setting stay out of the time.
    generator.setDescriptionDictionary({{KinshipReportGenerator::maximumLevelKey(), int(state.range(0))}});
    size_t found = 0;
    for (auto _ : state) {
        generator.buildEntriesWithStartPerson(start);
        // Overwritten on each pass, so the counter shows the relatives found by the last one, not
        // a sum.
        found = generator.entries().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["relatives"] = double(found);
}
BENCHMARK(BM_KinshipEngine)->Arg(3)->Arg(12)->Unit(benchmark::kMillisecond);

// The whole kinship table, names looked up and HTML written, as the report pane shows it.
void BM_KinshipReport(benchmark::State &state)
{
    bench::SavedTree &tree = bench::SavedTree::shared();
    const QVariantMap description{
        {QStringLiteral("personObject"), KeyValueCoding::toVariant(personInTheMiddle())},
        {KinshipReportGenerator::maximumLevelKey(), int(state.range(0))},
        {KinshipReportGenerator::showBirthDateKey(), true},
        {KinshipReportGenerator::showDeathDateKey(), true}};
    // Unlike in BM_KinshipEngine, each pass makes a new generator, so its construction is timed
    // and nothing it keeps can shorten the next pass.
    for (auto _ : state) {
        KinshipReportGenerator generator(tree.context.get());
        benchmark::DoNotOptimize(generator.generatePageWithDescription(description).size());
    }
}
BENCHMARK(BM_KinshipReport)->Arg(3)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_PersonReport(benchmark::State &state)
{
    bench::SavedTree &tree = bench::SavedTree::shared();
    QVariantMap description{{QStringLiteral("personObject"), KeyValueCoding::toVariant(personInTheMiddle())},
                            {QStringLiteral("ancestorDepth"), 3},
                            {QStringLiteral("descendantDepth"), 3},
                            {QStringLiteral("kinshipReportDepth"), 3}};
    // Switches on each section named here, so that the time is that of a full report and not of a
    // bare one.
    for (const char *flag :
         {"showEvents", "showFacts", "showParents", "showPartners", "showNotes", "showSources",
          "showAncestors", "showDescendants", "showKinship", "showHistory", "showPictures"})
        description.insert(QString::fromLatin1(flag), true);
    for (auto _ : state) {
        PersonReportGenerator generator(tree.context.get());
        benchmark::DoNotOptimize(generator.generatePageWithDescription(description).size());
    }
}
BENCHMARK(BM_PersonReport)->Unit(benchmark::kMillisecond);

// The person and family events of the tree.
qsizetype eventCount()
{
    // Fetched once and kept for both document reports. documentReport() asks for it after its
    // loop, so the fetch is not in the measured time. -1 stands for a failed fetch.
    static const qsizetype count = [] {
        Result<QList<ManagedObject *>> fetched =
            bench::SavedTree::shared().context->executeFetchRequest(FetchRequest(QStringLiteral("Event")));
        return fetched ? fetched->size() : qsizetype(-1);
    }();
    return count;
}

// The timed loop shared by the places and events reports, which differ only in the generator type
// and the description. A new generator is made for each pass, and the size kept is that of the
// last page.
template <typename Generator> void documentReport(benchmark::State &state, const QVariantMap &description)
{
    bench::SavedTree &tree = bench::SavedTree::shared();
    qsizetype size = 0;
    for (auto _ : state) {
        Generator generator(tree.context.get());
        size = generator.generatePageWithDescription(description).size();
        benchmark::DoNotOptimize(size);
    }
    // Counts two bytes for each UTF-16 unit of the page in memory, with a million bytes to the MB:
    // 5,000,000 units show as 10 MB. Written out as UTF-8 the page would have another size.
    state.counters["MB"] = double(size) * 2 / 1e6;
    state.counters["events"] = double(eventCount());
}

void BM_PlacesReport(benchmark::State &state)
{
    documentReport<PlacesReportGenerator>(state, {});
}
// A fixed three passes, instead of letting the library choose a number, keeps the run short on a
// large tree.
BENCHMARK(BM_PlacesReport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EventsReport(benchmark::State &state)
{
    documentReport<EventsReportGenerator>(state, {{QStringLiteral("dateSpan"), 10}});
}
BENCHMARK(BM_EventsReport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    // Comes before the benchmarks run, and so before the first fetch in them, whose results are
    // cast to model classes such as Person.
    registerModelClasses();
    return bench::runBenchmarks(argc, argv);
}
