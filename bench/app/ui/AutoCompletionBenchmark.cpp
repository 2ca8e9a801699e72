// Auto-completion over a document of N persons (ARBORLY_BENCH_N, default 100,000): how long the
// list of a typed prefix of a surname or a place takes to appear (goal: under 20 ms), and what
// keeping the value cache current adds to an insert (goal: under 0.05 ms).

#include "app/ui/AutoCompletition.h"
#include "app/ui/AutoCompletitionComboBox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

namespace {

// The shared saved tree with a surname and a place prefix that occur in it.
struct LargeDocument {
    bench::SavedTree &tree = bench::SavedTree::shared();
    QTemporaryDir &folder = tree.folder;
    std::unique_ptr<ObjectContext> &context = tree.context;
    QString surnamePrefix; // the first three letters of some person's last name
    QString placePrefix;   // the first two letters of some event's place

    LargeDocument()
    {
        surnamePrefix = firstValue(QStringLiteral("Person"), QStringLiteral("lastName"), 3);
        placePrefix = firstValue(QStringLiteral("Event"), QStringLiteral("place"), 2);
    }

    // The beginning of the first value of the key at least that long.
    QString firstValue(const QString &entity, const QString &key, int length) const
    {
        const Result<QList<ManagedObject *>> objects = context->executeFetchRequest(FetchRequest(entity));
        if (!objects)
            bench::fail(objects.error());
        for (const ManagedObject *object : *objects) {
            const QString value = object->stringForKey(key);
            if (value.size() >= length)
                return value.left(length);
        }
        bench::fail(QStringLiteral("the tree has no %1 of %2 to complete").arg(key, entity));
    }
};

LargeDocument &largeDocument()
{
    static LargeDocument document;
    return document;
}

// The first query of a context fills its cache: a one-time cost per entity and key.
void BM_FillCacheOfSurnames(benchmark::State &state)
{
    LargeDocument &document = largeDocument();
    for (auto _ : state) {
        state.PauseTiming();
        // A context of its own per round, so that each round starts without a cache.
        std::unique_ptr<ObjectContext> context =
            std::make_unique<ObjectContext>(document.context->sharedModel());
        if (const Result<void> opened =
                context->openStore(document.folder.filePath(QStringLiteral("Tree.arbsql")));
            !opened)
            bench::fail(opened.error());
        state.ResumeTiming();
        benchmark::DoNotOptimize(AutoCompletition::autoCompletitionStringsForObjectName(
            QStringLiteral("Person"), QStringLiteral("lastName"), *context, document.surnamePrefix));
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillCacheOfSurnames)->Unit(benchmark::kMillisecond)->Iterations(3);

void completionList(benchmark::State &state, const QString &entity, const QString &key, const QString &prefix)
{
    LargeDocument &document = largeDocument();
    qsizetype found =
        AutoCompletition::autoCompletitionStringsForObjectName(entity, key, *document.context, prefix)
            .size(); // fills the cache
    if (found == 0)
        bench::fail(QStringLiteral("nothing begins with %1").arg(prefix));
    for (auto _ : state) {
        const QStringList strings = AutoCompletition::autoCompletitionStringsForObjectName(
            entity, key, *document.context, prefix, {prefix});
        benchmark::DoNotOptimize(strings.size());
        found = strings.size();
    }
    state.counters["suggestions"] = double(found);
}

void BM_CompletionListOfSurnamePrefix(benchmark::State &state)
{
    completionList(state, QStringLiteral("Person"), QStringLiteral("lastName"),
                   largeDocument().surnamePrefix);
}
BENCHMARK(BM_CompletionListOfSurnamePrefix)->Unit(benchmark::kMillisecond);

void BM_CompletionListOfPlacePrefix(benchmark::State &state)
{
    completionList(state, QStringLiteral("Event"), QStringLiteral("place"), largeDocument().placePrefix);
}
BENCHMARK(BM_CompletionListOfPlacePrefix)->Unit(benchmark::kMillisecond);

// The widest list: every distinct surname, as after emptying the field.
void BM_CompletionListOfEmptyText(benchmark::State &state)
{
    completionList(state, QStringLiteral("Person"), QStringLiteral("lastName"), QStringLiteral(""));
}
BENCHMARK(BM_CompletionListOfEmptyText)->Unit(benchmark::kMillisecond);

// The same document in a context of its own where every person's last name is made distinct
// (the generated name and a number): a prefix then matches thousands of different values.
struct DistinctNamesDocument {
    std::unique_ptr<ObjectContext> context;
    QString prefix;

    DistinctNamesDocument()
    {
        LargeDocument &document = largeDocument();
        context = std::make_unique<ObjectContext>(document.context->sharedModel());
        if (const Result<void> opened =
                context->openStore(document.folder.filePath(QStringLiteral("Tree.arbsql")));
            !opened)
            bench::fail(opened.error());
        const Result<QList<ManagedObject *>> persons =
            context->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
        if (!persons)
            bench::fail(persons.error());
        int n = 0;
        for (ManagedObject *person : *persons) {
            const QString name = person->stringForKey(QStringLiteral("lastName")) + QString::number(++n);
            if (!person->setValueForKey(QStringLiteral("lastName"), name))
                bench::fail(QStringLiteral("the last name was refused"));
        }
        context->processPendingChanges();
        prefix = document.surnamePrefix.left(2);
    }
};

DistinctNamesDocument &distinctNamesDocument()
{
    static DistinctNamesDocument document;
    return document;
}

void BM_CompletionListOfPrefixOfManyDistinctSurnames(benchmark::State &state)
{
    DistinctNamesDocument &document = distinctNamesDocument();
    qsizetype found = 0;
    for (auto _ : state) {
        const QStringList strings = AutoCompletition::autoCompletitionStringsForObjectName(
            QStringLiteral("Person"), QStringLiteral("lastName"), *document.context, document.prefix,
            {document.prefix});
        found = strings.size();
        benchmark::DoNotOptimize(found);
    }
    if (found < 1000)
        bench::fail(QStringLiteral("only %1 surnames begin with %2").arg(found).arg(document.prefix));
    state.counters["suggestions"] = double(found);
}
BENCHMARK(BM_CompletionListOfPrefixOfManyDistinctSurnames)->Unit(benchmark::kMillisecond);

void BM_KeystrokeInComboBoxOverManyDistinctSurnames(benchmark::State &state)
{
    DistinctNamesDocument &document = distinctNamesDocument();
    AutoCompletitionComboBox box;
    box.setName(QStringLiteral("Person"), QStringLiteral("lastName"), document.context.get());
    box.lineEdit()->setText(document.prefix);
    for (auto _ : state) {
        box.controlTextDidChange();
        benchmark::DoNotOptimize(box.count());
    }
    state.counters["suggestions"] = box.count();
}
BENCHMARK(BM_KeystrokeInComboBoxOverManyDistinctSurnames)->Unit(benchmark::kMillisecond);

// A keystroke in the combo box: the query and the reload of its list.
void BM_KeystrokeInComboBox(benchmark::State &state)
{
    LargeDocument &document = largeDocument();
    UserDefaults::standard().setValue(AutoCompletitionComboBox::enabledKey(), true);
    AutoCompletitionComboBox box;
    box.setName(QStringLiteral("Event"), QStringLiteral("place"), document.context.get());
    box.lineEdit()->setText(document.placePrefix);
    box.controlTextDidChange(); // fills the cache
    for (auto _ : state) {
        box.controlTextDidChange();
        benchmark::DoNotOptimize(box.count());
    }
    state.counters["suggestions"] = box.count();
}
BENCHMARK(BM_KeystrokeInComboBox)->Unit(benchmark::kMillisecond);

// An insert of a person with a last name, with and without the surname cache listening: the
// difference is what keeping the cache current costs.
void insertPersons(benchmark::State &state, bool withCache)
{
    LargeDocument &document = largeDocument();
    std::unique_ptr<ObjectContext> context = std::make_unique<ObjectContext>(document.context->sharedModel());
    if (const Result<void> opened =
            context->openStore(document.folder.filePath(QStringLiteral("Tree.arbsql")));
        !opened)
        bench::fail(opened.error());
    if (withCache)
        AutoCompletition::autoCompletitionStringsForObjectName(
            QStringLiteral("Person"), QStringLiteral("lastName"), *context, document.surnamePrefix);
    int n = 0;
    for (auto _ : state) {
        const Result<ManagedObject *> inserted = context->insertNewObject(QStringLiteral("Person"));
        if (!inserted)
            bench::fail(inserted.error());
        if (!(*inserted)->setValueForKey(QStringLiteral("lastName"),
                                         QStringLiteral("Benchmarkname%1").arg(++n)))
            bench::fail(QStringLiteral("the last name was refused"));
        context->processPendingChanges();
    }
    if (withCache &&
        AutoCompletition::autoCompletitionStringsForObjectName(
            QStringLiteral("Person"), QStringLiteral("lastName"), *context, QStringLiteral("Benchmarkname"))
                .size() != n)
        bench::fail(QStringLiteral("the cache did not follow the inserts"));
}

void BM_InsertWithSurnameCache(benchmark::State &state)
{
    insertPersons(state, true);
}
BENCHMARK(BM_InsertWithSurnameCache)->Unit(benchmark::kMicrosecond);

void BM_InsertWithoutSurnameCache(benchmark::State &state)
{
    insertPersons(state, false);
}
BENCHMARK(BM_InsertWithoutSurnameCache)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
