// The duplicate search over a whole document of realistic names (shared surnames, spelling
// variants, 30 % without birth dates) at the default fuzziness, and the check that the indexed
// search finds exactly what scoring every pair finds.

#include "editing/duplicates/DuplicateSearch.h"
#include "gedcom/reader/GedcomImporter.h"
#include "gedcom/writer/GedcomExporter.h"
#include "model/ModelClasses.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "testsupport/treegen/TreeGenerator.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace {

// A generated document with its store in a temporary folder. Members are destroyed in reverse
// order, so the context goes before the folder that holds its file. The persons are plain pointers
// to objects of the context and must not be used once the tree is gone.
struct RealisticTree {
    QTemporaryDir folder;
    std::unique_ptr<ObjectContext> context;
    QList<Person *> persons;

    // The order matters: the classes are registered before the context is made, the store is
    // opened before the generator fills the context, and the save comes last so that the store
    // holds the persons before a benchmark uses them.
    explicit RealisticTree(int count)
    {
        registerModelClasses();
        const Result<std::shared_ptr<ObjectModel>> model = ObjectModel::named(QStringLiteral("MyDocument"));
        if (!model)
            bench::fail(model.error());
        context = std::make_unique<ObjectContext>(*model);
        if (const Result<void> opened = context->openStore(folder.filePath(QStringLiteral("Tree.arbsql")));
            !opened)
            bench::fail(opened.error());
        TreeGenerator::Options options;
        options.persons = count;
        options.realisticNames = true;
        const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*context, options);
        if (!tree)
            bench::fail(tree.error());
        persons = tree->persons;
        if (const Result<void> saved = context->save(); !saved)
            bench::fail(saved.error());
    }
};

// Adds up the matches of all entries: entries with 2, 0 and 5 matches give 7.
qint64 pairsOf(const QList<DuplicatePersonDictionary> &found)
{
    qint64 pairs = 0;
    for (const DuplicatePersonDictionary &entry : found)
        pairs += entry.foundMatchesCount;
    return pairs;
}

void BM_DuplicateSearchWholeDocument(benchmark::State &state)
{
    // Static inside the function, the tree is generated on the first call, ahead of the timed
    // loop, and not at all when this benchmark is not run.
    static RealisticTree tree(bench::personCount());
    qint64 pairs = 0;
    for (auto _ : state) {
        // A new search per iteration carries nothing over. The same list stands on both sides, so
        // the whole document is searched against itself.
        DuplicateSearch search(*tree.context);
        search.setPersonsArrayToSearchForDuplicates(tree.persons);
        search.setPersonsToMatchAgainst(tree.persons);
        pairs = pairsOf(search.personDictionariesForDuplicates());
    }
    state.counters["persons"] = double(tree.persons.size());
    state.counters["pairs"] = double(pairs);
}
BENCHMARK(BM_DuplicateSearchWholeDocument)->Unit(benchmark::kSecond)->Iterations(1);

// Indexed and all-pairs searches over 5,000 persons; stops loudly when they differ.
void BM_DuplicateSearchAgainstAllPairs(benchmark::State &state)
{
    static RealisticTree tree(5000);
    // Argument 0 times the indexed search and 1 the all-pairs search; the run then does the other
    // one untimed, for the comparison.
    const bool reference = state.range(0) == 1;
    QList<DuplicatePersonDictionary> found;
    for (auto _ : state) {
        DuplicateSearch search(*tree.context);
        search.setPersonsArrayToSearchForDuplicates(tree.persons);
        search.setPersonsToMatchAgainst(tree.persons);
        found = reference ? search.personDictionariesComparingAllPairs()
                          : search.personDictionariesForDuplicates();
    }
    DuplicateSearch search(*tree.context);
    search.setPersonsArrayToSearchForDuplicates(tree.persons);
    search.setPersonsToMatchAgainst(tree.persons);
    const QList<DuplicatePersonDictionary> other =
        reference ? search.personDictionariesForDuplicates() : search.personDictionariesComparingAllPairs();
    for (qsizetype i = 0; i < found.size(); ++i) {
        const auto &a = found[i], &b = other[i];
        bool same = a.personToSearch == b.personToSearch && a.foundMatchesCount == b.foundMatchesCount;
        // Matches are compared by position, so both searches must agree on their order too, and
        // scores with ==, without a tolerance. The loop stops at the first difference; an entry
        // whose matches are null is compared by person and count alone.
        for (qsizetype m = 0; same && a.matches && m < a.matches->size(); ++m)
            same = a.matches->at(m).person == b.matches->at(m).person &&
                   a.matches->at(m).score == b.matches->at(m).score;
        if (!same)
            bench::fail(QStringLiteral("The indexed search differs from all pairs at person %1.").arg(i));
    }
    state.counters["pairs"] = double(pairsOf(found));
    state.SetLabel(reference ? "all pairs" : "indexed, equal to all pairs");
}
BENCHMARK(BM_DuplicateSearchAgainstAllPairs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

QList<Person *> allPersons(ObjectContext &context)
{
    QList<Person *> persons;
    const Result<QList<ManagedObject *>> fetched =
        context.executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    if (!fetched)
        bench::fail(fetched.error());
    // The static_cast makes no check at run time: it relies on the Person entity being represented
    // by the Person class.
    for (ManagedObject *object : *fetched)
        persons.append(static_cast<Person *>(object));
    return persons;
}

// A 2,000-person GEDCOM file (a part of another generated tree) read into the whole document, and
// the duplicates of its persons among the earlier ones found, as the merge command does.
void BM_MergeGedcomFileAndFindDuplicates(benchmark::State &state)
{
    static RealisticTree tree(bench::personCount());
    static QTemporaryDir folder;
    // The lambda runs once and leaves only the file: the other tree, its context and its own
    // folder are gone when it returns.
    static const QString file = [] {
        RealisticTree other(2000);
        const QString path = folder.filePath(QStringLiteral("Part.uged"));
        GedcomExportOptions options;
        options.persons = other.persons;
        if (const Result<void> written = GedcomExporter::exportDocument(*other.context, path, options);
            !written)
            bench::fail(written.error());
        return path;
    }();
    qint64 pairs = 0;
    qsizetype imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Taken before the import, since this list is what later tells the old persons from the
        // new ones.
        const QList<Person *> earlier = allPersons(*tree.context);
        state.ResumeTiming();
        GedcomImporter importer(*tree.context, nullptr);
        // This name holds the import's result and hides the outer count, which is set at the end
        // of the iteration.
        if (const Result<void> imported = importer.importFileAtPath(file); !imported) {
            state.SkipWithError(imported.error().toStdString().c_str());
            break;
        }
        tree.context->processPendingChanges();
        // A set finds a person by hash; looking each one up in the list would cost the number of
        // persons times the number of earlier ones.
        const QSet<Person *> before(earlier.begin(), earlier.end());
        QList<Person *> added;
        for (Person *person : allPersons(*tree.context))
            if (!before.contains(person))
                added.append(person);
        DuplicateSearch search(*tree.context);
        search.setDropPracticallyEmptyMatches(true);
        search.setFuzziness(0.1f);
        // New persons are sought among the earlier ones only, so pairs within the imported file
        // are not looked for.
        search.setPersonsArrayToSearchForDuplicates(added);
        search.setPersonsToMatchAgainst(earlier);
        pairs = pairsOf(search.personDictionariesForDuplicates());
        imported = added.size();
    }
    state.counters["imported"] = double(imported);
    state.counters["pairs"] = double(pairs);
}
// One iteration, because the imported persons stay in the static tree: a second would search a
// document that already holds the persons of the same file.
BENCHMARK(BM_MergeGedcomFileAndFindDuplicates)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
