// Exporting a generated tree of N persons (ARBORLY_BENCH_N, default 100,000) as a UTF-8 GEDCOM file
// (goal: under 1.5 s for 100,000 persons). The document is saved once and each run opens it anew,
// so the export reads it from the store as it would after opening a document; a second benchmark
// exports the objects still in memory right after generating them.
//
// ARBORLY_BENCH_KEEP_DIR names a folder that keeps the saved document (made once, reused while it is
// there) and the exported file, so that the output of two builds can be compared byte for byte.

#include "gedcom/writer/GedcomExporter.h"
#include "model/ModelClasses.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::shared_ptr<ObjectModel> documentModel()
{
    registerModelClasses();
    static const Result<std::shared_ptr<ObjectModel>> model =
        ObjectModel::named(QStringLiteral("MyDocument"));
    if (!model)
        bench::fail(model.error());
    return *model;
}

std::unique_ptr<ObjectContext> openContext(const QString &path)
{
    auto context = std::make_unique<ObjectContext>(documentModel());
    if (const Result<void> opened = context->openStore(path); !opened)
        bench::fail(opened.error());
    return context;
}

// Generates the tree into a new document at the path and saves it.
void generateSavedDocument(const QString &path)
{
    std::unique_ptr<ObjectContext> context = openContext(path);
    if (const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*context, {bench::personCount(), 1}); !tree)
        bench::fail(tree.error());
    if (const Result<void> saved = context->save(); !saved)
        bench::fail(saved.error());
}

void exportOnce(ObjectContext &context, const QString &target, benchmark::State &state)
{
    GedcomExportOptions options;
    options.useAllSources = true;
    if (const Result<void> exported = GedcomExporter::exportDocument(context, target, options); !exported)
        bench::fail(exported.error());
    state.counters["bytes"] = double(QFileInfo(target).size());
}

void BM_ExportOpenedDocument(benchmark::State &state)
{
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("ARBORLY_BENCH_KEEP_DIR");
    const QDir folder(kept.isEmpty() ? temporary.path() : kept);
    const QString document = folder.filePath(QStringLiteral("Tree.arbsql"));
    if (kept.isEmpty() || !QFileInfo::exists(document))
        generateSavedDocument(document);
    const QString target = folder.filePath(QStringLiteral("Tree.uged"));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ObjectContext> context = openContext(document);
        state.ResumeTiming();
        exportOnce(*context, target, state);
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["persons"] = bench::personCount();
}
BENCHMARK(BM_ExportOpenedDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportGeneratedTree(benchmark::State &state)
{
    QTemporaryDir folder;
    std::unique_ptr<ObjectContext> context = openContext(folder.filePath(QStringLiteral("Fresh.arbsql")));
    if (const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*context, {bench::personCount(), 1}); !tree)
        bench::fail(tree.error());
    const QString kept = qEnvironmentVariable("ARBORLY_BENCH_KEEP_DIR");
    const QString target = QDir(kept.isEmpty() ? folder.path() : kept).filePath(QStringLiteral("Fresh.uged"));
    for (auto _ : state)
        exportOnce(*context, target, state);
    state.counters["persons"] = bench::personCount();
}
BENCHMARK(BM_ExportGeneratedTree)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
