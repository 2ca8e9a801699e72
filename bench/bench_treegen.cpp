// Generating a tree of N persons (ARBORLY_BENCH_N, default 100,000) with its events, places,
// coordinates, notes and citations into a fresh document (goal: under 5 s for 100,000 persons).

#include "model/ModelClasses.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Each iteration fills a new store in a temporary folder of its own, so it never meets persons
// left by an earlier one. Folder, context and store are made while the clock is stopped, which
// keeps their cost out of the generator's time.
void BM_GenerateTree(benchmark::State &state)
{
    registerModelClasses();
    const Result<std::shared_ptr<ObjectModel>> model = ObjectModel::named(QStringLiteral("MyDocument"));
    if (!model)
        bench::fail(model.error());
    const int count = bench::personCount();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        auto context = std::make_unique<ObjectContext>(*model);
        if (const Result<void> opened = context->openStore(folder.filePath(QStringLiteral("Tree.arbsql")));
            !opened)
            bench::fail(opened.error());
        state.ResumeTiming();
        const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*context, {count, 1});
        if (!tree)
            bench::fail(tree.error());
        benchmark::DoNotOptimize(tree->persons.size());
        state.PauseTiming();
        // The context goes while the clock is stopped, and before folder leaves its scope and
        // deletes the directory that holds the store.
        context.reset();
        state.ResumeTiming();
    }
    state.counters["persons"] = count;
}
// The fixed count of one keeps the library from repeating this long run to find an iteration count
// of its own.
BENCHMARK(BM_GenerateTree)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
