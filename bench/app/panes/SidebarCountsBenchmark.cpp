// How long an insert into a document of N persons (ARBORLY_BENCH_N, default 100,000) takes to reach
// the sidebar's counts (goal: under 5 ms). The counts are taken from the store once when the sidebar
// is made; afterwards each change notification adjusts them.

#include "app/panes/PaneDocument.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/TopLevelPaneListController.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>

#include "bench/BenchPaneDocument.h"
#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

namespace {

using BenchDocument = bench::BenchPaneDocument;

using LargeDocument = bench::SavedTree;

LargeDocument &largeDocument()
{
    return bench::SavedTree::shared();
}

void BM_InsertUpdatesSidebarCounts(benchmark::State &state)
{
    LargeDocument &document = largeDocument();
    BenchDocument paneDocument(document.context.get());
    PathPaneContainerController container(&paneDocument);
    TopLevelPaneListController sidebar(&container);
    if (sidebar.personsCount() != document.persons)
        bench::fail(QStringLiteral("the sidebar counted %1 persons of %2")
                        .arg(sidebar.personsCount())
                        .arg(document.persons));
    const int queriesAtStart = sidebar.storeCountQueries();
    for (auto _ : state) {
        const Result<ManagedObject *> inserted = document.context->insertNewObject(QStringLiteral("Person"));
        if (!inserted)
            bench::fail(inserted.error());
        document.context->processPendingChanges(); // posts the change notification the sidebar counts from
        benchmark::DoNotOptimize(sidebar.personsCount());
    }
    if (sidebar.personsCount() != document.persons + int(state.iterations()))
        bench::fail(QStringLiteral("the persons count did not follow the inserts"));
    if (sidebar.storeCountQueries() != queriesAtStart)
        bench::fail(QStringLiteral("an insert sent the sidebar to the store"));
    document.persons = sidebar.personsCount();
    state.counters["persons"] = document.persons;
}
BENCHMARK(BM_InsertUpdatesSidebarCounts)->Unit(benchmark::kMillisecond);

// The same insert with no sidebar listening: what the context itself costs.
void BM_InsertWithoutSidebar(benchmark::State &state)
{
    LargeDocument &document = largeDocument();
    for (auto _ : state) {
        const Result<ManagedObject *> inserted = document.context->insertNewObject(QStringLiteral("Person"));
        if (!inserted)
            bench::fail(inserted.error());
        document.context->processPendingChanges();
    }
}
BENCHMARK(BM_InsertWithoutSidebar)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
