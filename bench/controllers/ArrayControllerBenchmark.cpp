// The array controller over N persons (ARBORLY_BENCH_N, default 100,000) of a saved document:
// filling a table model (goal: under 150 ms), sorting it again by another column (under 150 ms),
// and one inserted or renamed person reaching the table (under 1 ms), measured both up to the
// model's signals and through a QTableView that listens to them. The context holds the persons
// loaded, as it does once a list has shown them; the last benchmark fetches them into faults.

#include "model/Person.h"
#include "platform/controllers/ArrayController.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QTableView>

#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

namespace {

bench::SavedTree &largeDocument()
{
    return bench::SavedTree::shared();
}

QList<ArrayTableModel::Column> personColumns()
{
    return {{QStringLiteral("name"), QStringLiteral("fullName"), QStringLiteral("Name")},
            {QStringLiteral("last"), QStringLiteral("lastName"), QStringLiteral("Last name")},
            {QStringLiteral("first"), QStringLiteral("firstName"), QStringLiteral("First name")}};
}

SortDescriptor byName()
{
    return SortDescriptor(QStringLiteral("fullName"), true,
                          SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare);
}

// The persons sorted by name in a table model, as a persons list shows them.
struct PersonTable {
    explicit PersonTable(ObjectContext *context)
    {
        controller.setSortDescriptors({byName()});
        controller.setEntityContent(context, QStringLiteral("Person"));
        model.setColumns(personColumns());
    }
    ArrayController controller;
    ArrayTableModel model{&controller};
};

// Reads what a table shows of its first screen.
void readFirstScreen(const ArrayTableModel &model)
{
    for (int row = 0; row < std::min(40, model.rowCount()); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            benchmark::DoNotOptimize(model.index(row, column).data());
    }
}

void BM_FillTableModel(benchmark::State &state)
{
    bench::SavedTree &document = largeDocument();
    for (auto _ : state) {
        PersonTable table(document.context.get());
        readFirstScreen(table.model);
        if (table.model.rowCount() < bench::personCount())
            bench::fail(QStringLiteral("the model has %1 rows").arg(table.model.rowCount()));
    }
}
BENCHMARK(BM_FillTableModel)->Unit(benchmark::kMillisecond);

void fetchAllPersons(bench::SavedTree &document)
{
    Result<QList<ManagedObject *>> fetched =
        document.context->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    if (!fetched)
        bench::fail(fetched.error());
    benchmark::DoNotOptimize(fetched->size());
}

// The shares of a fill: the fetch of every person, and the sort of the fetched list.
void BM_FetchAllPersons(benchmark::State &state)
{
    bench::SavedTree &document = largeDocument();
    for (auto _ : state) {
        fetchAllPersons(document);
    }
}
BENCHMARK(BM_FetchAllPersons)->Unit(benchmark::kMillisecond);

void BM_SortAllPersonsByName(benchmark::State &state)
{
    bench::SavedTree &document = largeDocument();
    Result<QList<ManagedObject *>> fetched =
        document.context->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    if (!fetched)
        bench::fail(fetched.error());
    for (auto _ : state) {
        std::vector<KeyValueCoding *> objects(fetched->cbegin(), fetched->cend());
        SortDescriptor::sort(objects, {byName()});
        benchmark::DoNotOptimize(objects.front());
    }
}
BENCHMARK(BM_SortAllPersonsByName)->Unit(benchmark::kMillisecond);

void BM_ResortByAnotherColumn(benchmark::State &state)
{
    bench::SavedTree &document = largeDocument();
    PersonTable table(document.context.get());
    ArrayTableModel &model = table.model;
    bool ascending = true;
    for (auto _ : state) {
        // Each round flips the direction, so every round really sorts.
        ascending = !ascending;
        model.sort(1, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        readFirstScreen(model);
    }
}
BENCHMARK(BM_ResortByAnotherColumn)->Unit(benchmark::kMillisecond);

// One change after another, each processed as one event-loop turn would.
void runSingleChanges(benchmark::State &state, bool withView, bool rename)
{
    bench::SavedTree &document = largeDocument();
    PersonTable table(document.context.get());
    ArrayController &controller = table.controller;
    ArrayTableModel &model = table.model;
    std::unique_ptr<QTableView> view;
    if (withView) {
        view = std::make_unique<QTableView>();
        view->setModel(&model);
        model.attachSelectionModel(view->selectionModel());
        view->resize(800, 600);
    }
    int reached = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [&reached] { ++reached; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&reached] { ++reached; });
    Person *renamed = nullptr;
    int round = 0;
    for (auto _ : state) {
        ++round;
        const QString name = QStringLiteral("Bench %1").arg(round * 7919 % 100003);
        if (rename) {
            if (!renamed)
                renamed = static_cast<Person *>(controller.objectAt(controller.count() / 2));
            renamed->setLastName(name);
        } else {
            const Result<ManagedObject *> inserted =
                document.context->insertNewObject(QStringLiteral("Person"));
            if (!inserted)
                bench::fail(inserted.error());
            static_cast<Person *>(*inserted)->setLastName(name);
        }
        document.context->processPendingChanges();
    }
    if (reached < state.iterations())
        bench::fail(
            QStringLiteral("only %1 of %2 changes reached the model").arg(reached).arg(state.iterations()));
    state.counters["rows"] = model.rowCount();
}

void BM_OneInsertReachesModel(benchmark::State &state)
{
    runSingleChanges(state, false, false);
}
void BM_OneInsertReachesView(benchmark::State &state)
{
    runSingleChanges(state, true, false);
}
void BM_OneRenameReachesModel(benchmark::State &state)
{
    runSingleChanges(state, false, true);
}
void BM_OneRenameReachesView(benchmark::State &state)
{
    runSingleChanges(state, true, true);
}
BENCHMARK(BM_OneInsertReachesModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneInsertReachesView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneRenameReachesModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneRenameReachesView)->Unit(benchmark::kMicrosecond);

// The fetch of every person into a context whose objects are all faults, as after opening the
// document: each row is read and becomes its object's values. (Above, the context holds them
// loaded, as once any list has shown them.) Last: it leaves the shared context's objects faults.
void BM_FetchAllPersonsIntoFaults(benchmark::State &state)
{
    bench::SavedTree &document = largeDocument();
    for (auto _ : state) {
        state.PauseTiming();
        document.context->refreshAllRegisteredObjects();
        state.ResumeTiming();
        fetchAllPersons(document);
    }
}
BENCHMARK(BM_FetchAllPersonsIntoFaults)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
