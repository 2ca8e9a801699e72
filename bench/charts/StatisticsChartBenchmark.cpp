// Every statistic over the generated tree of N persons (ARBORLY_BENCH_N, default 100,000), counted
// into its buckets as the chart pane's rebuild does. Goals: each statistic in under 500 ms once its
// records have been read (the precision slider's rebuilds) and under 1.5 s the first time, on a
// freshly opened document; the last names of a tree with 10,000 of them under 1.5 s.

#include "charts/StatisticsChart.h"
#include "model/ContextOperations.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

namespace {

const int types[] = {0, 1, 10, 20, 21, 25, 26, 27, 30, 31, 40, 41, 42, 50, 60, 100, 105};

StatisticsChart::Options options(int type, float precision)
{
    StatisticsChart::Options options;
    options.type = type;
    options.precision = precision;
    return options;
}

// Read before: the records are in the context from an earlier build; the precision changes.
void BM_StatisticComputedBefore(benchmark::State &state)
{
    const int type = int(state.range(0));
    ObjectContext &context = *bench::SavedTree::shared().context;
    StatisticsChart chart;
    chart.build(context, options(type, 1.0f));
    float precision = 0;
    for (auto _ : state) {
        chart.build(context, options(type, precision));
        precision = precision > 0.9f ? 0 : precision + 0.05f;
        benchmark::DoNotOptimize(chart.values.data());
    }
}

// The first time: a document opened afresh from its file.
void BM_StatisticFirstTime(benchmark::State &state)
{
    const int type = int(state.range(0));
    bench::SavedTree &tree = bench::SavedTree::shared();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ObjectContext> context = bench::openDocument(tree.path());
        state.ResumeTiming();
        StatisticsChart chart;
        chart.build(*context, options(type, 1.0f));
        benchmark::DoNotOptimize(chart.values.data());
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
}

void BM_TenThousandLastNames(benchmark::State &state)
{
    static const std::unique_ptr<ObjectContext> context = [] {
        static QTemporaryDir folder;
        auto made = bench::openDocument(folder.filePath(QStringLiteral("Names.arbsql")));
        for (int i = 0; i < 20000; ++i) {
            Person *person = ContextOperations::createNewPerson(*made);
            person->setLastName(QStringLiteral("Name%1").arg(i % 10000));
            person->setIsFemale(i % 3 == 0);
        }
        made->processPendingChanges();
        return made;
    }();
    for (auto _ : state) {
        StatisticsChart chart;
        chart.build(*context, options(60, 1.0f));
        benchmark::DoNotOptimize(chart.values.data());
    }
}

void allTypes(benchmark::internal::Benchmark *benchmark)
{
    for (const int type : types)
        benchmark->Arg(type);
}

} // namespace

BENCHMARK(BM_StatisticComputedBefore)->Apply(allTypes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StatisticFirstTime)->Apply(allTypes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TenThousandLastNames)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Arborly"));
    return bench::runBenchmarks(argc, argv);
}
