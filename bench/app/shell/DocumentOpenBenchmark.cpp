// Opening a saved document of N persons (ARBORLY_BENCH_N, default 100,000) through the document
// class to a usable window (goal: under 1.5 s): reading the store with its index preparation and
// name-order check, the main window with its toolbar and path of panes shown on screen, and the
// counts of persons, families and sources the sidebar shows. A second benchmark also loads every
// person with its cached name, as a person list does; a third runs the new-document-from-GEDCOM
// command on the tree's GEDCOM file.

#include "app/main/Registration.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/shell/MyDocumentController.h"
#include "gedcom/reader/GedcomImporter.h"
#include "gedcom/writer/GedcomExporter.h"
#include "model/ModelClasses.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "testsupport/treegen/TreeGenerator.h"

#include "bench/BenchSupport.h"
#include "bench/SavedDocumentFile.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The saved document, made once per run.
const QString &documentPath()
{
    return bench::savedDocumentFile({bench::personCount(), 1});
}

qint64 count(ObjectContext &context, const char *entity)
{
    const Result<qint64> counted = context.countForFetchRequest(FetchRequest(QString::fromLatin1(entity)));
    if (!counted)
        bench::fail(counted.error());
    return *counted;
}

void openToWindow(benchmark::State &state, bool fetchPersons)
{
    const QString &path = documentPath();
    Registration::registerSubsystems(); // the program's panes, as the program registers them
    for (auto _ : state) {
        auto document = std::make_unique<MyDocument>(nullptr);
        if (const Result<void> read = document->readFromURL(path); !read)
            bench::fail(read.error());
        document->showWindows();
        QApplication::processEvents();
        ObjectContext &context = *document->managedObjectContext();
        benchmark::DoNotOptimize(count(context, "Person") + count(context, "Family") +
                                 count(context, "Source"));
        if (fetchPersons) {
            const Result<QList<ManagedObject *>> persons =
                context.executeFetchRequest(FetchRequest(QStringLiteral("Person")));
            if (!persons)
                bench::fail(persons.error());
            qsizetype characters = 0;
            for (ManagedObject *object : *persons)
                characters += static_cast<Person *>(object)->cached_fullName().value_or(QString()).size();
            benchmark::DoNotOptimize(characters);
        }
        state.PauseTiming();
        document.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["persons"] = bench::personCount();
}

void BM_OpenDocumentToUsableWindow(benchmark::State &state)
{
    openToWindow(state, false);
}
BENCHMARK(BM_OpenDocumentToUsableWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenDocumentAndLoadEveryPerson(benchmark::State &state)
{
    openToWindow(state, true);
}
BENCHMARK(BM_OpenDocumentAndLoadEveryPerson)->Unit(benchmark::kMillisecond)->Iterations(3);

// The generated tree as a GEDCOM file, written once per run.
const QString &gedcomPath()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("Tree.uged"));
        registerModelClasses();
        ObjectContext context(*ObjectModel::named(QStringLiteral("MyDocument")));
        if (const Result<void> opened = context.openStore(folder.filePath(QStringLiteral("Source.arbsql")));
            !opened)
            bench::fail(opened.error());
        const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(context, {bench::personCount(), 1});
        if (!tree)
            bench::fail(tree.error());
        if (const Result<void> written = GedcomExporter::exportDocument(context, file, {}); !written)
            bench::fail(written.error());
        return file;
    }();
    return path;
}

// The new-document command as the menu runs it (goal: under 4 s for 100,000 persons): the import
// into a new store behind the progress window, the standard labels, the save, the opening of the
// saved store to a usable window and the import report prepared for that window.
void BM_NewDocumentFromGedcomToUsableWindow(benchmark::State &state)
{
    const QString &source = gedcomPath();
    Registration::registerSubsystems();
    QTemporaryDir folder;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MyDocumentController controller;
        controller.setHistoryDatabaseFolder(folder.filePath(QStringLiteral("support")));
        const QString target = folder.filePath(QStringLiteral("New%1.arbsql").arg(run++));
        controller.setFileChooser([target](const MyDocumentController::FileRequest &) { return target; });
        controller.setAlertHandler([](const MyDocumentController::AlertRequest &request) {
            bench::fail(request.messageKey + QStringLiteral(": ") + request.detail);
            return 0;
        });
        controller.setImportWarningsPresenter([](const auto &) { return false; });
        state.ResumeTiming();

        controller.importGedcomFileAtPath(source);
        QApplication::processEvents();
        if (controller.documents().size() != 1)
            bench::fail(QStringLiteral("The command opened no document"));
        ObjectContext &context = *controller.documents().front()->managedObjectContext();
        benchmark::DoNotOptimize(count(context, "Person") + count(context, "Family") +
                                 count(context, "Source"));

        state.PauseTiming();
        if (count(context, "Person") != bench::personCount())
            bench::fail(QStringLiteral("Not every person arrived"));
        for (MyDocument *document : controller.documents())
            controller.removeDocument(document);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["persons"] = bench::personCount();
}
BENCHMARK(BM_NewDocumentFromGedcomToUsableWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// The import of the same file alone, into a plain context saving as it goes: what the command
// adds to it is the difference.
void BM_ImportSameGedcomIntoPlainContext(benchmark::State &state)
{
    const QString &source = gedcomPath();
    QTemporaryDir folder;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto context = std::make_unique<ObjectContext>(MyDocument::managedObjectModel());
        if (const Result<void> opened =
                context->openStore(folder.filePath(QStringLiteral("Plain%1.arbsql").arg(run++)));
            !opened)
            bench::fail(opened.error());
        state.ResumeTiming();
        GedcomImporter importer(*context, nullptr);
        importer.setSaveWhileImporting(true);
        if (const Result<void> imported = importer.importFileAtPath(source); !imported)
            bench::fail(imported.error());
        if (const Result<void> saved = context->save(); !saved)
            bench::fail(saved.error());
        context.reset();
    }
    state.counters["persons"] = bench::personCount();
}
BENCHMARK(BM_ImportSameGedcomIntoPlainContext)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The import road's GEDCOM file copied to the path (GedcomImportPathBenchmark.cpp).
bool copyImportRoadGedcom(const QString &target);

int main(int argc, char **argv)
{
    // Settings and data of a home of its own: the run leaves the user's untouched.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Arborly"));
    // The name order of the file: opening recomputes no names.
    UserDefaults::standard().setValue(QStringLiteral("nameFormat"), 0);
    if (argc == 3 && qstrcmp(argv[1], "--write-import-road-gedcom") == 0)
        return copyImportRoadGedcom(QFile::decodeName(argv[2])) ? 0 : 1;
    return bench::runBenchmarks(argc, argv);
}
