// How long an insert into a document of N persons (ARBORLY_BENCH_N, default 100,000) takes to reach
// the sidebar's counts (goal: under 5 ms). The counts are taken from the store once when the sidebar
// is made; afterwards each change notification adjusts them.

#include "app/panes/PaneDocument.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/TopLevelPaneListController.h"
#include "model/ModelClasses.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QApplication>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

namespace {

class BenchDocument final : public PaneDocument {
public:
    explicit BenchDocument(ObjectContext *context) : m_context(context) {}
    ObjectContext *managedObjectContext() const override { return m_context; }
    QString displayName() const override { return QStringLiteral("Bench"); }
    void newPathPaneDeferedWindowForFunctionPaneDescription(
        const std::shared_ptr<FunctionPaneDescription> &) override
    {
    }

private:
    ObjectContext *m_context;
};

// One saved document of N persons, shared by the benchmarks.
struct LargeDocument {
    QTemporaryDir folder;
    std::unique_ptr<ObjectContext> context;
    int persons = 0;

    LargeDocument()
    {
        registerModelClasses();
        const Result<std::shared_ptr<ObjectModel>> model = ObjectModel::named(QStringLiteral("MyDocument"));
        if (!model)
            bench::fail(model.error());
        context = std::make_unique<ObjectContext>(*model);
        if (const Result<void> opened = context->openStore(folder.filePath(QStringLiteral("Tree.arbsql")));
            !opened)
            bench::fail(opened.error());
        const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*context, {bench::personCount(), 1});
        if (!tree)
            bench::fail(tree.error());
        persons = int(tree->persons.size());
        if (const Result<void> saved = context->save(); !saved)
            bench::fail(saved.error());
        context->processPendingChanges();
    }
};

LargeDocument &largeDocument()
{
    static LargeDocument document;
    return document;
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
