// The toolbar's bookmarks menu of a document of N persons (ARBORLY_BENCH_N, default 100,000) with
// 1,000 bookmarks (600 persons, 300 families, 100 media): opening it (goal: under 50 ms) rebuilds it
// from the store, lays it out and paints it, as a click on the pull-down button does.

#include "app/main/Registration.h"
#include "app/shell/MyDocument.h"
#include "app/shell/QuickAccessController.h"
#include "model/BaseMedia.h"
#include "model/Family.h"
#include "model/ModelClasses.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"
#include "testsupport/treegen/TreeGenerator.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_OpenQuickAccessMenuWithThousandBookmarks(benchmark::State &state)
{
    registerModelClasses();
    Registration::registerSubsystems();
    QTemporaryDir folder;
    auto document = std::make_unique<MyDocument>(nullptr);
    if (const Result<void> read = document->readFromURL(folder.filePath(QStringLiteral("Tree.arbsql")));
        !read)
        bench::fail(read.error());
    ObjectContext &context = *document->managedObjectContext();
    const Result<TreeGenerator::Tree> tree =
        TreeGenerator::generate(context, {bench::personCount(), 1, true});
    if (!tree || tree->persons.size() < 600 || tree->families.size() < 300)
        bench::fail(tree ? QStringLiteral("too small a tree") : tree.error());
    // Spread over the document, not its first rows.
    for (int i = 0; i < 600; ++i)
        tree->persons.at(qsizetype(i) * (tree->persons.size() / 600))->setIsBookmarked(true);
    for (int i = 0; i < 300; ++i)
        tree->families.at(qsizetype(i) * (tree->families.size() / 300))->setIsBookmarked(true);
    for (int i = 0; i < 100; ++i) {
        const Result<ManagedObject *> medium = context.insertNewObject(QStringLiteral("MediaURL"));
        if (!medium)
            bench::fail(medium.error());
        auto *media = static_cast<BaseMedia *>(*medium);
        media->setTitle(QStringLiteral("Register %1").arg(i));
        media->setIsBookmarked(true);
    }
    if (const Result<void> saved = context.save(); !saved)
        bench::fail(saved.error());
    context.processPendingChanges();

    QuickAccessController *controller = document->quickAccessController();
    std::unique_ptr<QToolButton> button(controller->getPopUpButtonForToolbar());
    button->show();
    QMenu *menu = button->menu();
    qsizetype entries = 0;
    for (auto _ : state) {
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        QApplication::processEvents(); // laid out and painted
        entries = menu->actions().size();
        menu->hide();
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // Three headlines, three edit items, two separators around the bookmarks.
    if (entries != 1000 + 8)
        bench::fail(QStringLiteral("the menu held %1 entries").arg(entries));
    state.counters["persons"] = bench::personCount();
    state.counters["bookmarks"] = 1000;
}
BENCHMARK(BM_OpenQuickAccessMenuWithThousandBookmarks)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
