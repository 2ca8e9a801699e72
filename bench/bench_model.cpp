// Model benchmarks on a document of N persons (ARBORLY_BENCH_N, default 100,000) with five name
// parts each: the document's recomputation of every cached name after a "nameFormat" change
// (goal: under 0.5 s for 100,000 persons), with change-date stamping and undo held off as the
// document does it.

#include "model/ChangeDateManager.h"
#include "model/ContextOperations.h"
#include "model/Label.h"
#include "model/ModelClasses.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/UndoManager.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

struct Document {
    QTemporaryDir folder;
    std::unique_ptr<ObjectContext> context;
    std::unique_ptr<ChangeDateManager> changeDates;
};

// One saved document, built on first use and reopened, so the persons start as the file holds them.
Document &document()
{
    static Document doc = [] {
        registerModelClasses();
        Label::registerLabelClass();
        Result<std::shared_ptr<ObjectModel>> model = ObjectModel::named(QStringLiteral("MyDocument"));
        if (!model)
            bench::fail(model.error());
        const std::shared_ptr<const ObjectModel> shared = *model;
        Document built;
        const QString path = built.folder.filePath(QStringLiteral("Bench.arbsql"));
        {
            ObjectContext writer(shared);
            if (const Result<void> opened = writer.openStore(path); !opened)
                bench::fail(opened.error());
            writer.setUndoManager(nullptr);
            for (int i = 0; i < bench::personCount(); ++i) {
                Person *person = ContextOperations::createNewPerson(writer);
                if (!person)
                    bench::fail(QStringLiteral("no person"));
                person->setNamePrefix(i % 10 == 0 ? QStringLiteral("Dr.") : QString());
                person->setFirstName(QStringLiteral("First%1").arg(i));
                person->setNameMiddle(i % 3 == 0 ? QStringLiteral("Middle") : QString());
                person->setLastName(QStringLiteral("Last%1").arg(i % 5000));
                person->setNameSuffix(i % 20 == 0 ? QStringLiteral("Jr.") : QString());
            }
            if (const Result<void> saved = writer.save(); !saved)
                bench::fail(saved.error());
        }
        built.context = std::make_unique<ObjectContext>(shared);
        if (const Result<void> opened = built.context->openStore(path); !opened)
            bench::fail(opened.error());
        built.changeDates = std::make_unique<ChangeDateManager>(*built.context);
        return built;
    }();
    return doc;
}

void BM_RecomputeAllCachedNames(benchmark::State &state)
{
    Document &doc = document();
    int format = 0;
    for (auto _ : state) {
        format = format == 0 ? 4 : 0;
        UserDefaults::standard().setValue(QStringLiteral("nameFormat"), format);
        const auto start = std::chrono::steady_clock::now();
        const Result<void> done =
            ContextOperations::updateCachedFullNamesOfAllPersons(*doc.context, doc.changeDates.get());
        const auto end = std::chrono::steady_clock::now();
        if (!done)
            bench::fail(done.error());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["persons"] = bench::personCount();
}

} // namespace

// The first run also loads every person from the file; the later ones find them in memory.
BENCHMARK(BM_RecomputeAllCachedNames)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The benchmark changes "nameFormat": keep the user's own settings out of reach.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Arborly"));
    return bench::runBenchmarks(argc, argv);
}
