// Object store benchmarks on a generated tree: N root items (ARBORLY_BENCH_N, default 100,000), each
// with five children, and a link from every root to another root (many-to-many). The benchmarks run
// in order on one file: insert + save, open + fetch the roots sorted by name, one edit + save,
// counts per entity, and the memory with everything loaded and after turning it back into faults.

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/UndoManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The abstract Item carries the attributes both concrete entities share, so one fetch of Item can
// ask for roots and children together. The links and linkedBy pair is to-many on both sides, which
// makes it the many-to-many relation, while parent is the to-one side of children.
const char *treeModel = R"({
    "name": "BenchTree", "version": "1",
    "entities": [
        { "name": "Item", "abstract": true,
          "attributes": [ { "name": "name", "type": "string" }, { "name": "number", "type": "integer32" },
                          { "name": "created", "type": "date" } ] },
        { "name": "RootItem", "parent": "Item",
          "relationships": [
              { "name": "children", "destination": "ChildItem", "toMany": true, "inverse": "parent", "deleteRule": "cascade" },
              { "name": "links", "destination": "RootItem", "toMany": true, "inverse": "linkedBy" },
              { "name": "linkedBy", "destination": "RootItem", "toMany": true, "inverse": "links" } ] },
        { "name": "ChildItem", "parent": "Item",
          "attributes": [ { "name": "value", "type": "double" } ],
          "relationships": [ { "name": "parent", "destination": "RootItem", "inverse": "children" } ] }
    ] })";

// The number of roots, not of objects: each root brings five children, so the default gives
// 600,000 objects. An unset, unreadable, zero or negative variable falls back to 100,000.
int rootCount()
{
    const int n = qEnvironmentVariableIntValue("ARBORLY_BENCH_N");
    return n > 0 ? n : 100000;
}

// Parsed on the first call and then shared by every context. A model that does not parse ends the
// process, since no benchmark could run without it.
std::shared_ptr<const ObjectModel> model()
{
    static std::shared_ptr<const ObjectModel> loaded = [] {
        auto result = ObjectModel::fromJson(treeModel, QStringLiteral("bench"));
        if (!result) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error()));
            std::abort();
        }
        return std::shared_ptr<const ObjectModel>(*result);
    }();
    return loaded;
}

// The folder is made on the first call and lives until the process ends, so all benchmarks get the
// same path and find the file the earlier ones left.
QString storePath()
{
    static QTemporaryDir dir;
    return dir.path() + QStringLiteral("/tree.arbsql");
}

// Resident and peak resident memory of this process in MB, from /proc.
double procStatusMB(const char *field)
{
    // The kernel writes such a line as the name, a colon, blanks and a number in kB. stod skips
    // the blanks and stops at the unit, so 512000 kB gives 500. A field that is not found gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ':';
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    }
    return 0;
}

// Writing 5 sets VmHWM back to the present resident size. Without it a benchmark would report the
// peak of whatever ran before it. A failed write goes unnoticed and leaves the old peak standing.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A linear congruential generator whose state stays with the caller, so the same start value gives
// the same series of names on every run. The multiplication is meant to wrap at 32 bits.
QString randomName(quint32 &seed)
{
    QString name = QStringLiteral("Name ");
    for (int i = 0; i < 8; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The letter comes from the upper half of the state, because the low bits of such a
        // generator repeat after very short periods.
        name.append(QChar(u'a' + int((seed >> 16) % 26)));
    }
    return name;
}

// Gives a fresh context on the shared file, without an undo manager, so that no undo bookkeeping
// enters the timings. It never returns null: a store that cannot be opened ends the process.
std::unique_ptr<ObjectContext> openContext()
{
    auto context = std::make_unique<ObjectContext>(model());
    context->setUndoManager(nullptr);
    const Result<void> opened = context->openStore(storePath());
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error()));
        std::abort();
    }
    return context;
}

// Builds the file the later benchmarks read, so it has to run first. The measured time covers
// opening the empty store, inserting and saving; insert_ms and save_ms split it at the moment the
// pending changes are processed.
void BM_InsertAndSave(benchmark::State &state)
{
    const int n = rootCount();
    for (auto _ : state) {
        // Starts from an empty store; otherwise a repeated run would add to the old tree and the
        // later check on the number of roots would fail.
        QFile::remove(storePath());
        resetPeakMemory();
        const auto start = std::chrono::steady_clock::now();
        auto context = openContext();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        std::vector<ManagedObject *> roots;
        roots.reserve(size_t(n));
        quint32 seed = 12345;
        for (int i = 0; i < n; ++i) {
            ManagedObject *root = *context->insertNewObject(QStringLiteral("RootItem"));
            (void)root->setValueForKey(QStringLiteral("name"), randomName(seed));
            (void)root->setValueForKey(QStringLiteral("number"), i);
            (void)root->setValueForKey(QStringLiteral("created"), now);
            // Only the child's side of the relation is set here, children being its inverse. The
            // values tell the children apart: child 3 of root 7 gets 7.3.
            for (int c = 0; c < 5; ++c) {
                ManagedObject *child = *context->insertNewObject(QStringLiteral("ChildItem"));
                (void)child->setValueForKey(QStringLiteral("name"),
                                            QStringLiteral("Child %1.%2").arg(i).arg(c));
                (void)child->setValueForKey(QStringLiteral("value"), i + c / 10.0);
                (void)child->setValueForKey(QStringLiteral("parent"), KeyValueCoding::toVariant(root));
            }
            roots.push_back(root);
        }
        // Links are made once all roots exist, since a target may come later in the list. With
        // 100,000 roots, root 0 links to root 1, root 1 to 7920 and root 13 to 2948. As 7919
        // shares no factor with that count, each root is the target of exactly one link, and none
        // links to itself.
        for (int i = 0; i < n; ++i)
            (void)roots[size_t(i)]->addObject(QStringLiteral("links"), roots[size_t((i * 7919 + 1) % n)]);
        // Done before the clock is read, so that this work counts as inserting and not as saving.
        context->processPendingChanges();
        const auto inserted = std::chrono::steady_clock::now();
        const Result<void> saved = context->save();
        if (!saved)
            state.SkipWithError(qPrintable(saved.error()));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["objects"] = double(n) * 6;
        state.counters["insert_ms"] = std::chrono::duration<double, std::milli>(inserted - start).count();
        state.counters["save_ms"] = std::chrono::duration<double, std::milli>(end - inserted).count();
        state.counters["peak_MB"] = procStatusMB("VmHWM");
    }
    // The context is gone by now; handing its freed memory back to the system keeps it out of the
    // resident sizes read later.
    malloc_trim(0);
}

// Each round opens its own context, so no object loaded by an earlier round can shorten the fetch.
// Closing the context falls outside the measured time.
void BM_OpenAndFetchRootsSorted(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto context = openContext();
        FetchRequest request(QStringLiteral("RootItem"));
        request.setSortDescriptors({SortDescriptor(QStringLiteral("name"))});
        const auto roots = context->executeFetchRequest(request);
        const auto end = std::chrono::steady_clock::now();
        if (!roots || roots->size() != rootCount())
            state.SkipWithError("fetch failed");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["roots"] = double(roots ? roots->size() : 0);
    }
    malloc_trim(0);
}

// Opening the context and finding the root are setup and not timed; each round then measures one
// changed attribute and its save.
void BM_EditAndSave(benchmark::State &state)
{
    auto context = openContext();
    // Picks the root in the middle, counting on object numbers that start at 1 and follow the
    // order of insertion. Every root takes six numbers with its children, so root 50,000 of
    // 100,000 is number 300,001.
    ManagedObject *root = context->objectForURIString(QStringLiteral("x-arbobject://%1/RootItem/p%2")
                                                          .arg(context->storeIdentifier())
                                                          .arg(rootCount() / 2 * 6 + 1));
    if (!root) {
        state.SkipWithError("no root");
        return;
    }
    // Counted up so that each round sets a different name and the save has a real change to write.
    int round = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        (void)root->setValueForKey(QStringLiteral("name"), QStringLiteral("Edited %1").arg(++round));
        const Result<void> saved = context->save();
        const auto end = std::chrono::steady_clock::now();
        if (!saved)
            state.SkipWithError(qPrintable(saved.error()));
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// Argument 0 counts the roots and 1 the children: 100,000 and 500,000 by default. The first round
// is also reported alone, as the mean over all rounds would hide its cost.
void BM_CountPerEntity(benchmark::State &state)
{
    auto context = openContext();
    const QString entity = state.range(0) == 0 ? QStringLiteral("RootItem") : QStringLiteral("ChildItem");
    state.SetLabel(entity.toStdString());
    qint64 count = 0;
    double first = -1; // the one that reads the store; the rest are answered from memory
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        count = *context->countForFetchRequest(FetchRequest(entity));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (first < 0)
            first = std::chrono::duration<double, std::milli>(end - start).count();
    }
    state.counters["count"] = double(count);
    state.counters["first_ms"] = first;
}

void BM_MemoryLoadedAndFaulted(benchmark::State &state)
{
    for (auto _ : state) {
        // Trimming comes first, then the reset, then the reading, so that both the baseline and
        // the peak start from what the process really still holds.
        malloc_trim(0);
        resetPeakMemory();
        const double before = procStatusMB("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        auto context = openContext();
        const auto items = context->executeFetchRequest(FetchRequest(QStringLiteral("Item")));
        // Touch every to-many so the lists are loaded too.
        std::size_t members = 0;
        for (ManagedObject *item : *items) {
            if (item->entity()->name() == u"RootItem")
                members += item->objectsForKey(QStringLiteral("children")).size();
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        const double loaded = procStatusMB("VmRSS");
        const double peak = procStatusMB("VmHWM");
        // The context and the item list stay alive here, so the last reading shows what the
        // objects cost as faults. Without the second trim, freed memory still held by the
        // allocator would count as in use.
        context->refreshAllRegisteredObjects();
        malloc_trim(0);
        const double faulted = procStatusMB("VmRSS");
        state.counters["objects"] = double(items->size());
        state.counters["children_seen"] = double(members);
        state.counters["rss_before_MB"] = before;
        state.counters["rss_loaded_MB"] = loaded;
        state.counters["peak_MB"] = peak;
        state.counters["rss_faulted_MB"] = faulted;
    }
}

// Registration order is running order, and the later benchmarks need the file written by the
// first. Manual time makes the reported figure the one passed to SetIterationTime, so setup and
// memory readings stay out of it.
BENCHMARK(BM_InsertAndSave)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndFetchRootsSorted)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditAndSave)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountPerEntity)->Arg(0)->Arg(1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryLoadedAndFaulted)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::runBenchmarks(argc, argv);
    // Each benchmark has closed its own context by now, so nothing holds the file open.
    QFile::remove(storePath());
    return 0;
}
