// The person list over a document of N persons (ARBORLY_BENCH_N, default 100,000). Goals: the first
// rows show under 300 ms after the list is chosen; each typed character filters under 50 ms;
// sorting by another column takes under 200 ms; an edit of a name reaches its row under 5 ms. The
// context holds the persons loaded; the last benchmark shows the first rows from faults.

#include "app/panes/PaneDocument.h"
#include "app/panes/PathPaneContainerController.h"
#include "editing/EditingPanes.h"
#include "editing/persons/PersonListPane.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>

#include <memory>

#include "bench/BenchPaneDocument.h"
#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

namespace {

using BenchDocument = bench::BenchPaneDocument;

std::shared_ptr<FunctionPaneDescription> listDescription(ObjectContext *context)
{
    auto description = FunctionPaneDescription::create(QStringLiteral("PersonListPane"), context);
    description->localFunctionPaneAttributes().insert(QStringLiteral("followUpPaneClassName"),
                                                      QStringLiteral("EditPersonPane"));
    return description;
}

// A shown path with the person list in it.
struct ShownList {
    BenchDocument document{bench::SavedTree::shared().context.get()};
    PathPaneContainerController container{&document};
    PersonListPane *pane = nullptr;

    ShownList()
    {
        container.view()->resize(1000, 700);
        container.view()->show();
        container.appendFunctionPaneWithFunctionPaneDescription(
            listDescription(document.managedObjectContext()));
        pane = dynamic_cast<PersonListPane *>(container.currentPaneController());
        if (!pane || pane->personArrayController()->count() == 0)
            bench::fail(QStringLiteral("the person list did not show its persons"));
        QCoreApplication::processEvents();
    }
};

// fromFaults: each round starts with every object of the document a fault, as right after opening
// it, so that the list reads every person's row; otherwise the context holds them loaded, as once
// any list has shown them.
void showFirstRows(benchmark::State &state, bool fromFaults)
{
    ObjectContext *context = bench::SavedTree::shared().context.get();
    BenchDocument document(context);
    PathPaneContainerController container(&document);
    container.view()->resize(1000, 700);
    container.view()->show();
    for (auto _ : state) {
        if (fromFaults) {
            state.PauseTiming();
            context->refreshAllRegisteredObjects();
            state.ResumeTiming();
        }
        container.setPanesWithFunctionPaneDescriptions({listDescription(context)});
        auto *pane = dynamic_cast<PersonListPane *>(container.currentPaneController());
        if (!pane || pane->tableModel()->rowCount() == 0)
            bench::fail(QStringLiteral("no rows"));
        pane->personListTableView()->repaint();
        state.PauseTiming();
        container.setPanesWithFunctionPaneDescriptions({});
        QCoreApplication::processEvents();
        // Replaced panes go with the deferred deletes, which only an event loop runs by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["persons"] = bench::SavedTree::shared().persons;
}

void BM_PersonListShowsFirstRows(benchmark::State &state)
{
    showFirstRows(state, false);
}
BENCHMARK(BM_PersonListShowsFirstRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PersonListFiltersATypedCharacter(benchmark::State &state)
{
    ShownList shown;
    QLineEdit *field = shown.pane->searchField();
    const QString words = QStringLiteral("an sm");
    int typed = 0;
    for (auto _ : state) {
        const int length = typed % words.size() + 1;
        field->setText(words.left(length));
        benchmark::DoNotOptimize(shown.pane->personArrayController()->count());
        ++typed;
    }
    state.counters["rows"] = shown.pane->personArrayController()->count();
}
BENCHMARK(BM_PersonListFiltersATypedCharacter)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PersonListSortsByAnotherColumn(benchmark::State &state)
{
    ShownList shown;
    ArrayTableModel *model = shown.pane->tableModel();
    const int birth = model->columnForIdentifier(QStringLiteral("birthdate"));
    const int name = model->columnForIdentifier(QStringLiteral("name"));
    bool byBirth = true;
    for (auto _ : state) {
        model->sort(byBirth ? birth : name, Qt::AscendingOrder);
        byBirth = !byBirth;
    }
}
BENCHMARK(BM_PersonListSortsByAnotherColumn)->Unit(benchmark::kMillisecond)->Iterations(6);

// The first sort of a newly shown list by a column it has not been sorted by: every person's
// birth date is read, none is known from an earlier sort. The list opens sorted by name, as the
// order it saved is taken away first; that order is put back at the end for the later benchmarks.
void BM_PersonListSortsByANewColumn(benchmark::State &state)
{
    const QString savedOrderKey =
        QStringLiteral("EditPersonPane_PersonListPane_ArrayControllerPreferencesV2");
    const QByteArray savedOrder = UserDefaults::standard().data(savedOrderKey);
    for (auto _ : state) {
        state.PauseTiming();
        UserDefaults::standard().removeValue(savedOrderKey);
        auto shown = std::make_unique<ShownList>();
        ArrayTableModel *model = shown->pane->tableModel();
        const int birth = model->columnForIdentifier(QStringLiteral("birthdate"));
        if (model->controller()->sortDescriptors().size() != 1)
            bench::fail(QStringLiteral("the list did not open sorted by name alone"));
        state.ResumeTiming();
        model->sort(birth, Qt::AscendingOrder);
        state.PauseTiming();
        shown.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (savedOrder.isEmpty())
        UserDefaults::standard().removeValue(savedOrderKey);
    else
        UserDefaults::standard().setValue(savedOrderKey, savedOrder);
}
BENCHMARK(BM_PersonListSortsByANewColumn)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NameEditReachesItsRow(benchmark::State &state)
{
    ShownList shown;
    auto *person = dynamic_cast<Person *>(shown.pane->personArrayController()->objectAt(10));
    ObjectContext *context = person->context();
    QSignalSpy changed(shown.pane->tableModel(), &QAbstractItemModel::dataChanged);
    int round = 0;
    for (auto _ : state) {
        // Same place in the order each time: only the middle name changes.
        person->setNameMiddle(QStringLiteral("M%1").arg(round++ % 2));
        context->processPendingChanges();
        if (changed.isEmpty())
            bench::fail(QStringLiteral("the edit did not reach the row"));
        changed.clear();
    }
}
BENCHMARK(BM_NameEditReachesItsRow)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Last: it leaves the shared context's objects faults.
void BM_PersonListShowsFirstRowsFromFaults(benchmark::State &state)
{
    showFirstRows(state, true);
}
BENCHMARK(BM_PersonListShowsFirstRowsFromFaults)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    EditingPanes::registerPanes();
    return bench::runBenchmarks(argc, argv);
}
