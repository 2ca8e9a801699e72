// The web site generator over a generated tree of N persons (ARBORLY_BENCH_N, default 100,000).
// Goals: the frame (standard images, theme), the start page, the person and family lists and the
// zipped GEDCOM file of the whole tree in under 15 s with a peak under 1 GB; the person list page
// alone in under 2 s. The whole site with every page of single objects: on the large tree under
// 30 s with a peak under 1 GB without person charts, under 3 minutes on 8 threads with them; on a
// 2,157-person tree (the size the peer program needs 9.2 s for) under 0.5 s without person charts
// and under 3 s with them.
//
// "peakMB" is the process's peak resident size (VmHWM) after the run, the tree itself included.

#include "model/ModelClasses.h"
#include "platform/foundation/ParallelFor.h"
#include "platform/foundation/Resources.h"
#include "platform/store/ObjectContext.h"
#include "publishing/website/WebSiteExport.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

QVariantMap description(bool gedcom)
{
    return {{QStringLiteral("themePath"),
             QDir(Resources::resourceDirectory()).filePath(QStringLiteral("WebSiteThemes/Slate"))},
            {QStringLiteral("localization"), QStringLiteral("en")},
            {QStringLiteral("title"), QStringLiteral("Bench")},
            {QStringLiteral("showCreationDate"), 1},
            {QStringLiteral("exportGraphicsViews"), 1},
            {QStringLiteral("exportGedcomFile"), gedcom ? 1 : 0},
            {QStringLiteral("hideLivingPersonDetails"), 1},
            {QStringLiteral("exportMedia"), 1},
            {QStringLiteral("showAdvertisment"), 1}};
}

double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// Sets the peak resident size back to the present one and answers it, so that a run's own rise
// shows apart from the generated tree the process still holds.
double resetPeakMegabytes()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return peakMegabytes();
}

void check(const Result<void> &result)
{
    if (!result)
        bench::fail(result.error());
}

// The whole site with every page of single objects: kinship tables on, person charts as asked.
// The history of a lifetime is left out (no history store is opened here).
QVariantMap pagesDescription(bool charts)
{
    QVariantMap pages = description(false);
    pages.insert(QStringLiteral("showPersonCharts"), charts ? 1 : 0);
    pages.insert(QStringLiteral("showKinshipReports"), 1);
    pages.insert(QStringLiteral("showHistory"), 1);
    return pages;
}

// What the site holds: "files" and "MB".
void countSite(benchmark::State &state, const QString &folder)
{
    double files = 0, bytes = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        ++files;
        bytes += double(it.fileInfo().size());
    }
    state.counters["files"] = files;
    state.counters["MB"] = bytes / 1e6;
}

// Frame, index and list pages and the zipped GEDCOM file: everything but the pages of single objects.
void BM_WebSiteFrameIndexListsAndGedcom(benchmark::State &state)
{
    // Each run reads the saved tree through a context of its own, as an opened document does:
    // nothing of the tree is loaded when it starts. "runMB" is how far the run raised the resident
    // size above where it began.
    bench::SavedTree &tree = bench::SavedTree::shared();
    // The generator's own copy of the tree goes back to faults, so that the peak is near that of a
    // program that opened the document.
    tree.context->refreshAllRegisteredObjects();
    malloc_trim(0);
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const double start = resetPeakMegabytes();
        state.ResumeTiming();
        std::unique_ptr<ObjectContext> context = bench::openDocument(tree.path());
        WebSiteExport site(folder.filePath(QStringLiteral("Site")), *context, description(true));
        site.prepareLocalization();
        site.addStandardPersonsAndFamiliesIfNecessary();
        QDir().mkdir(folder.filePath(QStringLiteral("Site")));
        check(site.copyStandardImages());
        check(site.copyTheme());
        check(site.createRootPage());
        check(site.createPersonsPage());
        check(site.createFamiliesPage());
        check(site.createSourcesPage());
        check(site.createStatisticsPage());
        check(site.exportGedcomFile());
        state.PauseTiming();
        if (const double rise = peakMegabytes() - start; rise > growth)
            growth = rise;
        state.counters["zipMB"] =
            double(QFileInfo(folder.filePath(QStringLiteral("Site/GedcomFile.zip"))).size()) / 1e6;
        state.counters["personsMB"] =
            double(QFileInfo(folder.filePath(QStringLiteral("Site/persons.html"))).size()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["persons"] = tree.persons;
    state.counters["peakMB"] = peakMegabytes();
    state.counters["runMB"] = growth;
}
BENCHMARK(BM_WebSiteFrameIndexListsAndGedcom)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WebSitePersonListPage(benchmark::State &state)
{
    bench::SavedTree &tree = bench::SavedTree::shared();
    QTemporaryDir folder;
    QDir().mkdir(folder.filePath(QStringLiteral("Site")));
    for (auto _ : state) {
        // A context of its own each time (untimed): the page reads the persons and their marks.
        state.PauseTiming();
        std::unique_ptr<ObjectContext> context = bench::openDocument(tree.path());
        WebSiteExport site(folder.filePath(QStringLiteral("Site")), *context, description(false));
        site.prepareLocalization();
        site.addStandardPersonsAndFamiliesIfNecessary();
        state.ResumeTiming();
        check(site.createPersonsPage());
    }
    state.counters["persons"] = tree.persons;
}
BENCHMARK(BM_WebSitePersonListPage)->Unit(benchmark::kMillisecond)->Iterations(3);

ObjectContext &tree2157()
{
    static QTemporaryDir documentFolder;
    static std::unique_ptr<ObjectContext> context = [] {
        auto made = bench::openDocument(documentFolder.filePath(QStringLiteral("Tree2157.arbsql")));
        if (const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*made, {2157, 1}); !tree)
            bench::fail(tree.error());
        check(made->save());
        made->processPendingChanges();
        return made;
    }();
    return *context;
}

// The whole run of a 2,157-person tree with every page and the zipped GEDCOM file.
void BM_WholeWebSite2157(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        WebSiteExport site(folder.filePath(QStringLiteral("Site")), tree2157(), description(true));
        check(site.startExport());
    }
}
BENCHMARK(BM_WholeWebSite2157)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole site (without the GEDCOM file) with or without person charts; the folder is made
// and removed outside the timing.
void runPages(benchmark::State &state, ObjectContext &context, bool charts)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        {
            WebSiteExport site(folder->filePath(QStringLiteral("Site")), context, pagesDescription(charts));
            check(site.startExport());
        }
        state.PauseTiming();
        countSite(state, folder->filePath(QStringLiteral("Site")));
        folder.reset();
        state.ResumeTiming();
    }
    state.counters["peakMB"] = peakMegabytes();
    state.counters["threads"] = double(ParallelFor::defaultThreadCount());
}

// Goals: under 0.5 s without person charts, under 3 s with them.
void BM_WholeSite2157WithoutPersonCharts(benchmark::State &state)
{
    runPages(state, tree2157(), false);
}
BENCHMARK(BM_WholeSite2157WithoutPersonCharts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeSite2157WithPersonCharts(benchmark::State &state)
{
    runPages(state, tree2157(), true);
}
BENCHMARK(BM_WholeSite2157WithPersonCharts)->Unit(benchmark::kMillisecond)->Iterations(3);

// Goals on the large tree: under 30 s with a peak under 1 GB without person charts, under 3
// minutes on 8 threads with them.
void BM_WholeSiteWithoutPersonCharts(benchmark::State &state)
{
    runPages(state, *bench::SavedTree::shared().context, false);
    state.counters["persons"] = bench::SavedTree::shared().persons;
}
BENCHMARK(BM_WholeSiteWithoutPersonCharts)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WholeSiteWithPersonCharts(benchmark::State &state)
{
    runPages(state, *bench::SavedTree::shared().context, true);
    state.counters["persons"] = bench::SavedTree::shared().persons;
}
BENCHMARK(BM_WholeSiteWithPersonCharts)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    // ARBORLY_BENCH_WRITE_SITE=<folder>: writes the 2,157-person site with person charts there and
    // ends, so that the output of two builds can be compared file by file.
    if (const QString folder = qEnvironmentVariable("ARBORLY_BENCH_WRITE_SITE"); !folder.isEmpty()) {
        WebSiteExport site(folder, tree2157(), pagesDescription(true));
        check(site.startExport());
        return 0;
    }
    return bench::runBenchmarks(argc, argv);
}
