// The web site generator over a generated tree of N persons (ARBORLY_BENCH_N, default 100,000).
// Goals: the frame (standard images, theme), the start page, the person and family lists and the
// zipped GEDCOM file of the whole tree in under 15 s with a peak under 1 GB; the person list page
// alone in under 2 s. Also the whole site (every page) of a 2,157-person tree, the size the peer
// program needs 9.2 s for.
//
// Each run reads the saved tree through a context of its own, as an opened document would: nothing
// of the tree is loaded when it starts. "peakMB" is the process's peak resident size (VmHWM) over
// the run, the generator's copy of the tree still held included; "runMB" is how far the run raised
// the resident size above where it began (the peak is reset before each run).

#include "model/ModelClasses.h"
#include "platform/foundation/Resources.h"
#include "platform/store/ObjectContext.h"
#include "publishing/website/WebSiteExport.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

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

// A field of /proc/self/status in megabytes: "VmHWM" (peak resident) or "VmRSS" (resident now).
double statusMegabytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// Sets the peak resident size back to the present one and answers that.
double resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusMegabytes("VmRSS");
}

void check(const Result<void> &result)
{
    if (!result)
        bench::fail(result.error());
}

// Frame, index and list pages and the zipped GEDCOM file: everything but the pages of single objects.
void BM_WebSiteFrameIndexListsAndGedcom(benchmark::State &state)
{
    bench::SavedTree &tree = bench::SavedTree::shared();
    double peak = 0, growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const double start = resetPeak();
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
        peak = std::max(peak, statusMegabytes("VmHWM"));
        growth = std::max(growth, statusMegabytes("VmHWM") - start);
        state.counters["zipMB"] =
            double(QFileInfo(folder.filePath(QStringLiteral("Site/GedcomFile.zip"))).size()) / 1e6;
        state.counters["personsMB"] =
            double(QFileInfo(folder.filePath(QStringLiteral("Site/persons.html"))).size()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["persons"] = tree.persons;
    state.counters["peakMB"] = peak;
    state.counters["runMB"] = growth;
}
BENCHMARK(BM_WebSiteFrameIndexListsAndGedcom)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WebSitePersonListPage(benchmark::State &state)
{
    bench::SavedTree &tree = bench::SavedTree::shared();
    QTemporaryDir folder;
    QDir().mkdir(folder.filePath(QStringLiteral("Site")));
    for (auto _ : state) {
        // A context of its own each time: the list reads the persons and their marks itself.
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

// The whole run of a 2,157-person tree with every page and the zipped GEDCOM file.
void BM_WholeWebSite2157(benchmark::State &state)
{
    static QTemporaryDir documentFolder;
    static const QString path = [] {
        const QString saved = documentFolder.filePath(QStringLiteral("Tree2157.arbsql"));
        std::unique_ptr<ObjectContext> made = bench::openDocument(saved);
        if (const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*made, {2157, 1}); !tree)
            bench::fail(tree.error());
        check(made->save());
        return saved;
    }();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        state.ResumeTiming();
        std::unique_ptr<ObjectContext> opened = bench::openDocument(path);
        WebSiteExport site(folder.filePath(QStringLiteral("Site")), *opened, description(true));
        check(site.startExport());
        state.PauseTiming();
        state.counters["persons"] = double(site.personsToExport().size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WholeWebSite2157)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
