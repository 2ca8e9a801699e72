// Importing a GEDCOM file of ARBORLY_BENCH_N persons (default 100,000) made from the tree generator
// into a new document and saving it, configured for a large file (saving while importing, no
// change-date manager). Goal: under 3 s, peak memory under 500 MB. The file is
// written once, before timing, by a small formatter in the shape of the program's own files:
// names, sex, births and deaths with dates, places and coordinates, citations, note records,
// families with marriages, creation dates.
//
// Peak memory is the process's resident high-water mark during the import alone: the mark is reset
// (/proc/self/clear_refs) after the generated tree is gone, and read (VmHWM) after the save. That
// process still holds what generating the tree left behind, so BM_ImportInFreshProcess runs the
// same import in a child process of its own (this program, started with --import-child) and
// reports that child's peak and wall time, start and close included: the figure a user's import
// has. The child is started as "--import-child <gedcom> <document> <count> <descriptor>" and writes
// its peak, the time until the import and save returned (saved_s) and its main thread's CPU time
// by then (saved_main_cpu_s) to the descriptor (2 for the terminal when run by hand). With
// ARBORLY_BENCH_N=1000000 and --benchmark_filter=FreshProcess it shows how the peak of a large
// save-while-importing run grows.

#include "gedcom/reader/GedcomImporter.h"

#include "model/ChildRelation.h"
#include "model/Coordinate.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/ModelClasses.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"
#include "bench/gedcom/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::shared_ptr<ObjectModel> documentModel()
{
    static const std::shared_ptr<ObjectModel> model = [] {
        registerModelClasses();
        Result<std::shared_ptr<ObjectModel>> loaded = ObjectModel::named(QStringLiteral("MyDocument"));
        if (!loaded)
            bench::fail(loaded.error());
        return *loaded;
    }();
    return model;
}

// Lines ended by a carriage return alone, as the program's writer ends them.
class Formatter {
public:
    void line(int level, const QString &tag, const QString &content = QString())
    {
        m_text += QString::number(level) + u' ' + tag;
        if (!content.isEmpty())
            m_text += u' ' + content;
        m_text += u'\r';
    }
    static QString pointer(char16_t kind, qsizetype number)
    {
        return u'@' + QString(QChar(kind)) + QString::number(number) + u'@';
    }
    QByteArray utf8() const { return m_text.toUtf8(); }

private:
    QString m_text;
};

void writeEvent(Formatter &out, const Event &event, const QString &tag)
{
    out.line(1, tag);
    if (!event.date().isEmpty())
        out.line(2, QStringLiteral("DATE"), event.date());
    if (!event.place().isEmpty()) {
        out.line(2, QStringLiteral("PLAC"), event.place());
        out.line(3, QStringLiteral("_PLC"), event.place());
    }
    if (const auto *coordinate = dynamic_cast<const Coordinate *>(event.coordinate())) {
        out.line(2, QStringLiteral("_COR"));
        // The "_LA" tags carry the longitude, the "_LO" tags the latitude.
        const std::pair<const char *, QString> parts[] = {
            {"_LAD", coordinate->longitudeDegrees()}, {"_LAM", coordinate->longitudeMinutes()},
            {"_LAS", coordinate->longitudeSeconds()}, {"_LOD", coordinate->latitudeDegrees()},
            {"_LOM", coordinate->latitudeMinutes()},  {"_LOS", coordinate->latitudeSeconds()},
        };
        for (const auto &[partTag, value] : parts) {
            if (!value.isEmpty())
                out.line(3, QString::fromLatin1(partTag), value);
        }
        if (coordinate->longitudeIsWest())
            out.line(3, QStringLiteral("_LAN"), QStringLiteral("1"));
        if (coordinate->latitudeIsSouth())
            out.line(3, QStringLiteral("_LON"), QStringLiteral("1"));
    }
}

void writeCreationDate(Formatter &out, const BaseObject &object)
{
    const QDateTime created = object.creationDate();
    if (!created.isValid())
        return;
    out.line(1, QStringLiteral("CREA"));
    out.line(2, QStringLiteral("DATE"), QLocale::c().toString(created.date(), QStringLiteral("dd MMM yyyy")));
    out.line(3, QStringLiteral("TIME"), created.time().toString(QStringLiteral("HH:mm:ss")));
}

// The generated tree as GEDCOM text.
QByteArray generatedGedcom(int count)
{
    QTemporaryDir folder;
    ObjectContext context(documentModel());
    if (const Result<void> opened = context.openStore(folder.filePath(QStringLiteral("Tree.arbsql")));
        !opened)
        bench::fail(opened.error());
    const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(context, {count, 1});
    if (!tree)
        bench::fail(tree.error());

    QHash<const ManagedObject *, qsizetype> personNumbers;
    QHash<const ManagedObject *, qsizetype> familyNumbers;
    QHash<const ManagedObject *, qsizetype> sourceNumbers;
    for (qsizetype i = 0; i < tree->persons.size(); ++i)
        personNumbers.insert(tree->persons[i], i);
    for (qsizetype i = 0; i < tree->families.size(); ++i)
        familyNumbers.insert(tree->families[i], i);
    const Result<QList<ManagedObject *>> sources =
        context.executeFetchRequest(FetchRequest(QStringLiteral("Source")));
    if (!sources)
        bench::fail(sources.error());
    for (qsizetype i = 0; i < sources->size(); ++i)
        sourceNumbers.insert(sources->at(i), i);

    Formatter out;
    out.line(0, QStringLiteral("HEAD"));
    out.line(1, QStringLiteral("SOUR"));
    out.line(2, QStringLiteral("NAME"), QStringLiteral("Arborly"));
    out.line(1, QStringLiteral("CHAR"), QStringLiteral("UTF-8"));
    out.line(1, QStringLiteral("GEDC"));
    out.line(2, QStringLiteral("VERS"), QStringLiteral("5.5"));
    out.line(2, QStringLiteral("FORM"), QStringLiteral("LINEAGE-LINKED"));

    QList<const Note *> notes;
    for (const Person *person : tree->persons) {
        out.line(0, Formatter::pointer(u'I', personNumbers.value(person)), QStringLiteral("INDI"));
        out.line(1, QStringLiteral("NAME"), person->firstName() + u" /" + person->lastName() + u'/');
        out.line(1, QStringLiteral("SEX"), person->isFemale() ? QStringLiteral("F") : QStringLiteral("M"));
        for (const ManagedObject *object : person->events()) {
            const auto *event = dynamic_cast<const Event *>(object);
            writeEvent(out, *event, PersonEvent::gedcomTagForEventKey(event->eventKey()));
        }
        for (const ManagedObject *relation : person->sourceRelations()) {
            out.line(1, QStringLiteral("SOUR"),
                     Formatter::pointer(
                         u'S', sourceNumbers.value(relation->objectForKey(QStringLiteral("source")))));
            out.line(2, QStringLiteral("QUAY"), QStringLiteral("0"));
            out.line(2, QStringLiteral("PAGE"), relation->stringForKey(QStringLiteral("page")));
        }
        for (const Note *note : person->notes()) {
            out.line(1, QStringLiteral("NOTE"), Formatter::pointer(u'N', notes.size()));
            notes.append(note);
        }
        for (const Family *family : person->familiesWithPersonAsParent())
            out.line(1, QStringLiteral("FAMS"), Formatter::pointer(u'F', familyNumbers.value(family)));
        for (const Family *family : person->familiesWithPersonAsChild())
            out.line(1, QStringLiteral("FAMC"), Formatter::pointer(u'F', familyNumbers.value(family)));
        writeCreationDate(out, *person);
    }
    for (const Family *family : tree->families) {
        out.line(0, Formatter::pointer(u'F', familyNumbers.value(family)), QStringLiteral("FAM"));
        for (const ManagedObject *object : family->events()) {
            const auto *event = dynamic_cast<const Event *>(object);
            writeEvent(out, *event, FamilyEvent::gedcomTagForEventKey(event->eventKey()));
        }
        if (family->man())
            out.line(1, QStringLiteral("HUSB"), Formatter::pointer(u'I', personNumbers.value(family->man())));
        if (family->woman())
            out.line(1, QStringLiteral("WIFE"),
                     Formatter::pointer(u'I', personNumbers.value(family->woman())));
        for (const ChildRelation *relation : family->childRelations()) {
            out.line(1, QStringLiteral("CHIL"),
                     Formatter::pointer(u'I', personNumbers.value(relation->child())));
            out.line(2, QStringLiteral("PEDI"), QStringLiteral("Biological"));
        }
        writeCreationDate(out, *family);
    }
    for (qsizetype i = 0; i < sources->size(); ++i) {
        out.line(0, Formatter::pointer(u'S', i), QStringLiteral("SOUR"));
        out.line(1, QStringLiteral("TITL"), sources->at(i)->stringForKey(QStringLiteral("title")));
    }
    for (qsizetype i = 0; i < notes.size(); ++i) {
        out.line(0, Formatter::pointer(u'N', i), QStringLiteral("NOTE"));
        out.line(1, QStringLiteral("CONT"), notes[i]->text());
    }
    out.line(0, QStringLiteral("TRLR"));
    return out.utf8();
}

// Lets the high-water mark start again from what is resident now.
void resetPeakResident()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Writes the generated tree's GEDCOM file; answers its size in bytes.
qint64 writeGeneratedGedcom(const QString &path, int count)
{
    const QByteArray text = generatedGedcom(count);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        bench::fail(QStringLiteral("Cannot write %1").arg(path));
    return text.size();
}

// The import configured for a large file: save while importing, then save. Answers the
// number of persons imported.
qsizetype importAndSave(ObjectContext &context, const QString &gedcomPath)
{
    GedcomImporter importer(context, nullptr);
    importer.setSaveWhileImporting(true);
    if (const Result<void> imported = importer.importFileAtPath(gedcomPath); !imported)
        bench::fail(imported.error());
    if (const Result<void> saved = context.save(); !saved)
        bench::fail(saved.error());
    return importer.personsMapping().size();
}

void BM_ImportGeneratedTreeIntoNewDocument(benchmark::State &state)
{
    const int count = bench::personCount();
    QTemporaryDir folder;
    const QString gedcomPath = folder.filePath(QStringLiteral("Tree.uged"));
    const qint64 fileBytes = writeGeneratedGedcom(gedcomPath, count);

    double peak = 0;
    double closeMs = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString documentPath = folder.filePath(QStringLiteral("Imported%1.arbsql").arg(run++));
        auto context = std::make_unique<ObjectContext>(documentModel());
        if (const Result<void> opened = context->openStore(documentPath); !opened)
            bench::fail(opened.error());
        resetPeakResident();
        state.ResumeTiming();

        const qsizetype imported = importAndSave(*context, gedcomPath);

        state.PauseTiming();
        peak = std::max(peak, bench::peakResidentMegabytes());
        if (imported != count)
            bench::fail(QStringLiteral("Imported %1 of %2 persons").arg(imported).arg(count));
        // Closing folds the store's write-ahead log back into the file (and stops the index build
        // of the background): not part of the import, but shown, since the log is folded at close
        // rather than after every save.
        QElapsedTimer closing;
        closing.start();
        context.reset();
        closeMs = std::max(closeMs, double(closing.nsecsElapsed()) / 1e6);
        QFile::remove(documentPath);
        state.ResumeTiming();
    }
    state.counters["persons"] = count;
    state.counters["file_MB"] = double(fileBytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peak;
    state.counters["close_ms"] = closeMs;
}
BENCHMARK(BM_ImportGeneratedTreeIntoNewDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

const char *const childFlag = "--import-child";

// The child's side: imports the file into a new document and writes its own high-water mark (in
// megabytes), the milliseconds from opening the document until the import and its save returned
// and its main thread's CPU milliseconds by then to the descriptor; exit status 0 when every person arrived.
// The child reports the mark itself: the one the system keeps for it begins with the parent's pages, shared
// until the exec. Closing follows: it folds the log into the file and stops the index build of the
// background, which the next opening of the document takes up again.
int runImportChild(const QString &gedcomPath, const QString &documentPath, int count, int reportDescriptor)
{
    QElapsedTimer timer;
    timer.start();
    bool complete = false;
    qint64 savedMs = 0;
    qint64 savedCpuMs = 0;
    {
        ObjectContext context(documentModel());
        if (const Result<void> opened = context.openStore(documentPath); !opened)
            bench::fail(opened.error());
        complete = importAndSave(context, gedcomPath) == count;
        savedMs = timer.elapsed();
        savedCpuMs = bench::threadCpuMilliseconds();
    }
    if (!bench::reportToParent(reportDescriptor, savedMs, savedCpuMs))
        return 1;
    return complete ? 0 : 1;
}

void BM_ImportInFreshProcess(benchmark::State &state)
{
    const int count = bench::personCount();
    QTemporaryDir folder;
    const QString gedcomPath = folder.filePath(QStringLiteral("Tree.uged"));
    const qint64 fileBytes = writeGeneratedGedcom(gedcomPath, count);
    const QByteArray gedcom = QFile::encodeName(gedcomPath);
    const QByteArray countText = QByteArray::number(count);
    double peak = 0;
    double savedSeconds = 0;
    double savedCpuSeconds = 0;
    int run = 0;
    for (auto _ : state) {
        const QByteArray document =
            QFile::encodeName(folder.filePath(QStringLiteral("Child%1.arbsql").arg(run++)));
        const bench::ChildReport report = bench::runChild({childFlag, gedcom, document, countText});
        state.SetIterationTime(report.wallSeconds);
        peak = std::max(peak, report.peakMegabytes);
        savedSeconds += report.seconds;
        savedCpuSeconds += report.mainThreadCpuSeconds;
        QFile::remove(QFile::decodeName(document));
    }
    state.counters["persons"] = count;
    state.counters["file_MB"] = double(fileBytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peak;
    // Until the import and its save returned, without the process's start and close.
    state.counters["saved_s"] = savedSeconds / double(std::max<qint64>(state.iterations(), 1));
    // The main thread's CPU time over the same span: the import's own work, less at the mercy of a
    // busy machine than saved_s.
    state.counters["saved_main_cpu_s"] = savedCpuSeconds / double(std::max<qint64>(state.iterations(), 1));
}
BENCHMARK(BM_ImportInFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Arborly"));
    // "--write-gedcom <path>": only the generated file, for a child run by hand.
    if (argc == 3 && std::strcmp(argv[1], "--write-gedcom") == 0) {
        writeGeneratedGedcom(QFile::decodeName(argv[2]), bench::personCount());
        return 0;
    }
    if (argc == 6 && std::strcmp(argv[1], childFlag) == 0)
        return runImportChild(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), std::atoi(argv[4]),
                              std::atoi(argv[5]));
    return bench::runBenchmarks(argc, argv);
}
