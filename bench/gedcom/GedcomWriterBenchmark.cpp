// Exporting a generated tree of N persons (ARBORLY_BENCH_N, default 100,000) as a UTF-8 GEDCOM file
// (goal: under 1.5 s for 100,000 persons). The document is saved once and each run opens it anew,
// so the export reads it from the store as it would after opening a document; a second benchmark
// exports the objects still in memory right after generating them.
//
// ARBORLY_BENCH_KEEP_DIR names a folder that keeps the saved document (made once, reused while it is
// there) and the exported file, so that the output of two builds can be compared byte for byte.
//
// BM_ExportInFreshProcess exports the saved document in a child process of its own (this program,
// started as "--export-child <document> <target> <descriptor>"), which opens the document, exports
// it and writes its resident high-water mark in megabytes and the milliseconds of the export alone
// to the descriptor: the peak a user's export of a reopened document has (goal: under 250 MB).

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
#include "bench/gedcom/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    if (const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*context, {bench::personCount(), 1});
        !tree)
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

// The folder of the saved document ("Tree.arbsql"): the kept one, or the temporary one; the
// document is generated unless it is kept there already.
QDir documentFolder(const QTemporaryDir &temporary)
{
    const QString kept = qEnvironmentVariable("ARBORLY_BENCH_KEEP_DIR");
    const QDir folder(kept.isEmpty() ? temporary.path() : kept);
    const QString document = folder.filePath(QStringLiteral("Tree.arbsql"));
    if (kept.isEmpty() || !QFileInfo::exists(document))
        generateSavedDocument(document);
    return folder;
}

void BM_ExportOpenedDocument(benchmark::State &state)
{
    QTemporaryDir temporary;
    const QDir folder = documentFolder(temporary);
    const QString document = folder.filePath(QStringLiteral("Tree.arbsql"));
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
    if (const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*context, {bench::personCount(), 1});
        !tree)
        bench::fail(tree.error());
    const QString kept = qEnvironmentVariable("ARBORLY_BENCH_KEEP_DIR");
    const QString target = QDir(kept.isEmpty() ? folder.path() : kept).filePath(QStringLiteral("Fresh.uged"));
    for (auto _ : state)
        exportOnce(*context, target, state);
    state.counters["persons"] = bench::personCount();
}
BENCHMARK(BM_ExportGeneratedTree)->Unit(benchmark::kMillisecond)->Iterations(3);

const char *const childFlag = "--export-child";

// The child's side: opens the document, exports it, and reports the peak and the export's time.
int runExportChild(const QString &document, const QString &target, int reportDescriptor)
{
    qint64 exportMs = 0;
    qint64 exportCpuMs = 0;
    {
        std::unique_ptr<ObjectContext> context = openContext(document);
        QElapsedTimer timer;
        timer.start();
        GedcomExportOptions options;
        options.useAllSources = true;
        if (const Result<void> exported = GedcomExporter::exportDocument(*context, target, options);
            !exported)
            bench::fail(exported.error());
        exportMs = timer.elapsed();
        exportCpuMs = bench::threadCpuMilliseconds();
    }
    return bench::reportToParent(reportDescriptor, exportMs, exportCpuMs) ? 0 : 1;
}

void BM_ExportInFreshProcess(benchmark::State &state)
{
    QTemporaryDir temporary;
    const QDir folder = documentFolder(temporary);
    const QString document = folder.filePath(QStringLiteral("Tree.arbsql"));
    const QString target = folder.filePath(QStringLiteral("Child.uged"));
    double peak = 0;
    double exportSeconds = 0;
    for (auto _ : state) {
        const bench::ChildReport report =
            bench::runChild({childFlag, QFile::encodeName(document), QFile::encodeName(target)});
        state.SetIterationTime(report.wallSeconds);
        peak = std::max(peak, report.peakMegabytes);
        exportSeconds += report.seconds;
    }
    state.counters["persons"] = bench::personCount();
    state.counters["bytes"] = double(QFileInfo(target).size());
    state.counters["peak_MB"] = peak;
    // The export alone, without the process's start, the opening and the close.
    state.counters["export_s"] = exportSeconds / double(std::max<qint64>(state.iterations(), 1));
}
BENCHMARK(BM_ExportInFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], childFlag) == 0)
        return runExportChild(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), std::atoi(argv[4]));
    return bench::runBenchmarks(argc, argv);
}
