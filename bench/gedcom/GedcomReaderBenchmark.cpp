// The GEDCOM line reader over a file made from the tree generator (ARBORLY_BENCH_N persons, default
// 100,000): decoding the bytes, splitting them into lines and building the level tree (goal: at
// least 300 MB/s of file bytes), whole or, as the import reads, from the file a window at a time. A tree
// makes its contents and cross-reference tags strings only when they are first asked for;
// BM_LineReaderWithStrings counts that too. The file is written by a small formatter of its own here, in the
// shape of the program's own files (persons, events with places, families, notes).

#include "gedcom/reader/GedcomImporterLine.h"
#include "gedcom/reader/GedcomRecordReader.h"
#include "gedcom/reader/GedcomTextDecoding.h"

#include "model/Event.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/ModelClasses.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include <malloc.h>

namespace {

void writeEvents(QString &out, const QList<ManagedObject *> &events, bool family)
{
    for (ManagedObject *event : events) {
        const int type = int(event->integerForKey(QStringLiteral("type")));
        QString tag = family ? FamilyEvent::gedcomTagForEventKey(FamilyEvent::eventKeyForType(type))
                             : PersonEvent::gedcomTagForEventKey(PersonEvent::eventKeyForType(type));
        if (tag.isEmpty())
            tag = QStringLiteral("EVEN");
        out += u"1 " + tag + u'\r';
        if (const QString date = event->stringForKey(QStringLiteral("date")); !date.isEmpty())
            out += u"2 DATE " + date + u'\r';
        const QString place = event->stringForKey(QStringLiteral("place"));
        const QString country = event->stringForKey(QStringLiteral("country"));
        if (!place.isEmpty() || !country.isEmpty()) {
            out += u"2 PLAC " + place + u", " + country + u'\r';
            if (!place.isEmpty())
                out += u"3 _PLC " + place + u'\r';
            if (!country.isEmpty())
                out += u"3 _COU " + country + u'\r';
        }
    }
}

// The generated tree as a GEDCOM text, UTF-8 with CR line ends as the program writes them.
QByteArray gedcomOfGeneratedTree(int persons)
{
    registerModelClasses();
    const Result<std::shared_ptr<ObjectModel>> model = ObjectModel::named(QStringLiteral("MyDocument"));
    if (!model)
        bench::fail(model.error());
    QTemporaryDir folder;
    ObjectContext context(*model);
    if (const Result<void> opened = context.openStore(folder.filePath(QStringLiteral("Tree.arbsql")));
        !opened)
        bench::fail(opened.error());
    const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(context, {persons, 1});
    if (!tree)
        bench::fail(tree.error());

    QHash<const Person *, int> personIds;
    for (int i = 0; i < tree->persons.size(); ++i)
        personIds.insert(tree->persons[i], i);
    QHash<const Family *, int> familyIds;
    for (int i = 0; i < tree->families.size(); ++i)
        familyIds.insert(tree->families[i], i);

    QString out = QStringLiteral("0 HEAD\r1 SOUR\r2 NAME Arborly\r1 CHAR UTF-8\r1 GEDC\r2 VERS 5.5\r"
                                 "2 FORM LINEAGE-LINKED\r");
    int noteNumber = 0;
    QString notes;
    for (int i = 0; i < tree->persons.size(); ++i) {
        const Person *person = tree->persons[i];
        out += u"0 @I" + QString::number(i) + u"@ INDI\r";
        out += u"1 NAME " + person->firstName() + u'/' + person->lastName() + u"/\r";
        out += person->isFemale() ? u"1 SEX F\r"_qs : u"1 SEX M\r"_qs;
        writeEvents(out, person->events(), false);
        for (const Family *family : person->familiesWithPersonAsParent())
            out += u"1 FAMS @F" + QString::number(familyIds.value(family)) + u"@\r";
        for (ManagedObject *note : person->objectsForKey(QStringLiteral("notes"))) {
            out += u"1 NOTE @N" + QString::number(noteNumber) + u"@\r";
            notes += u"0 @N" + QString::number(noteNumber++) + u"@ NOTE\r1 CONT " +
                     note->stringForKey(QStringLiteral("text")).replace(u'\n', u' ') + u'\r';
        }
    }
    for (int i = 0; i < tree->families.size(); ++i) {
        const Family *family = tree->families[i];
        out += u"0 @F" + QString::number(i) + u"@ FAM\r";
        writeEvents(out, family->events(), true);
        if (family->man())
            out += u"1 HUSB @I" + QString::number(personIds.value(family->man())) + u"@\r";
        if (family->woman())
            out += u"1 WIFE @I" + QString::number(personIds.value(family->woman())) + u"@\r";
        for (const Person *child : family->allChildsInFamily())
            out += u"1 CHIL @I" + QString::number(personIds.value(child)) + u"@\r2 PEDI Biological\r";
    }
    out += notes + u"0 TRLR\r";
    return out.toUtf8();
}

const QByteArray &fileBytes()
{
    static const QByteArray bytes = gedcomOfGeneratedTree(bench::personCount());
    return bytes;
}

void BM_LineReader(benchmark::State &state)
{
    const QByteArray &bytes = fileBytes();
    qsizetype lines = 0;
    for (auto _ : state) {
        GedcomTagInterner tags;
        const QString text = GedcomTextDecoding::decodeGedcomBytes(bytes).text;
        std::unique_ptr<GedcomImporterLine> root = GedcomImporterLine::buildTree(text, tags);
        lines = qsizetype(root->sublines().size());
        benchmark::DoNotOptimize(root.get());
        state.PauseTiming();
        root.reset(); // freeing the tree is the importer's end, not the reader's
        state.ResumeTiming();
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    state.counters["records"] = double(lines);
}
BENCHMARK(BM_LineReader)->Unit(benchmark::kMillisecond)->Iterations(10);

// Writes the bytes to path; the benchmark fails when it cannot.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        bench::fail(QStringLiteral("Cannot write %1").arg(path));
}

// The import's use of the reader: the sweeps, then every record read back a window at a time (each
// window's tree freed before the next, as a pass frees it). Answers the records read.
qsizetype sweepAndReadBack(GedcomRecordReader &reader, const QString &path)
{
    reader.scan(path, [](QStringView) { return quint8(0); });
    qsizetype records = 0;
    std::vector<std::size_t> indexes;
    for (std::size_t first = 0; first < std::size_t(reader.recordCount());) {
        const std::unique_ptr<GedcomImporterLine> window = reader.readWindow(first, 0, indexes, first);
        records += qsizetype(window->sublines().size());
    }
    return records;
}

// The reader as the import uses it (sweepAndReadBack). The file is in the system's cache after the
// first run.
void BM_RecordReader(benchmark::State &state)
{
    const QByteArray &bytes = fileBytes();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Tree.uged"));
    writeFile(path, bytes);
    qsizetype records = 0;
    for (auto _ : state) {
        const GedcomImporterLine::BlockReuse blockReuse;
        GedcomRecordReader reader;
        records = sweepAndReadBack(reader, path);
        benchmark::DoNotOptimize(records);
    }
    if (records == 0)
        bench::fail(QStringLiteral("No records read"));
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
    state.counters["records"] = double(records);
}
BENCHMARK(BM_RecordReader)->Unit(benchmark::kMillisecond)->Iterations(10);

// 200 MiB in three shapes, swept and read back as BM_RecordReader does: normal lines (0), four
// lines of 50 MiB (1; long but under the reader's limit, so kept) and one line without a line end
// (2; over the limit, so left out). Each byte is searched for line ends once, so all three take
// about the same time.
void BM_RecordReaderLongLines(benchmark::State &state)
{
    constexpr qsizetype total = qsizetype(200) << 20;
    QByteArray bytes = "0 HEAD\n1 CHAR UTF-8\n0 @N1@ NOTE\n";
    switch (state.range(0)) {
    case 0:
        while (bytes.size() < total)
            bytes += "1 CONT a note line of a usual length, some forty bytes\n";
        break;
    case 1:
        for (int i = 0; i < 4; ++i)
            bytes += "1 CONC " + QByteArray((total >> 2) - 8, 'x') + '\n';
        break;
    default:
        bytes += "1 CONC " + QByteArray(total, 'x');
        break;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Long.ged"));
    writeFile(path, bytes);
    const qsizetype size = bytes.size();
    bytes = QByteArray();
    qsizetype records = 0;
    for (auto _ : state) {
        GedcomRecordReader reader;
        records = sweepAndReadBack(reader, path);
        state.counters["dropped_lines"] = double(reader.droppedLines().size());
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * size);
    state.counters["records"] = double(records);
}
BENCHMARK(BM_RecordReaderLongLines)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same on warm memory: the allocator neither maps nor trims, so that the decoded text reuses
// pages touched before. The tree's own blocks come fresh from the system each time either way.
// Runs last, as the allocator settings stay.
void BM_LineReaderWarmMemory(benchmark::State &state)
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    BM_LineReader(state);
}

// The reader and then every tag and content asked for once, as the importer does: contents and
// cross-reference tags become strings only then, so this is the reader's whole share of an import.
void BM_LineReaderWithStrings(benchmark::State &state)
{
    const QByteArray &bytes = fileBytes();
    qsizetype characters = 0;
    for (auto _ : state) {
        GedcomTagInterner tags;
        const QString text = GedcomTextDecoding::decodeGedcomBytes(bytes).text;
        std::unique_ptr<GedcomImporterLine> root = GedcomImporterLine::buildTree(text, tags);
        characters = 0;
        std::vector<const GedcomImporterLine *> pending{root.get()};
        while (!pending.empty()) {
            const GedcomImporterLine *line = pending.back();
            pending.pop_back();
            characters += line->tag().size() + line->content().size();
            for (auto it = line->sublines().end(); it != line->sublines().begin();)
                pending.push_back((--it)->get());
        }
        benchmark::DoNotOptimize(characters);
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
    state.counters["characters"] = double(characters);
}
BENCHMARK(BM_LineReaderWithStrings)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Decoding(benchmark::State &state)
{
    const QByteArray &bytes = fileBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(GedcomTextDecoding::decodeGedcomBytes(bytes).text.size());
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}
BENCHMARK(BM_Decoding)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LineReaderWarmMemory)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
