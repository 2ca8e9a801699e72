// Opening a person's editor in a document of N persons (ARBORLY_BENCH_N, default 100,000): the
// person has 20 events and 5 facts. Goal: under 50 ms from choosing the person to the painted pane.

#include "app/panes/PathPaneContainerController.h"
#include "editing/EditingPanes.h"
#include "editing/persons/EditPersonPane.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QTableView>

#include "bench/BenchPaneDocument.h"
#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int eventCount = 20;
constexpr int factCount = 5;

// A person of the saved tree with exactly that many events and facts.
Person *busyPerson(ObjectContext &context)
{
    static Person *person = [&context] {
        Result<ManagedObject *> made = context.insertNewObject(QStringLiteral("Person"));
        if (!made)
            bench::fail(made.error());
        auto *busy = static_cast<Person *>(*made);
        busy->setFirstName(QStringLiteral("Busy"));
        busy->setLastName(QStringLiteral("Bench"));
        for (int i = 0; i < eventCount; ++i)
            PersonEditorActions::addEvent(busy);
        for (int i = 0; i < factCount; ++i)
            PersonEditorActions::addFact(busy);
        if (const Result<void> saved = context.save(); !saved)
            bench::fail(saved.error());
        context.processPendingChanges();
        if (busy->events().size() != eventCount || busy->facts().size() != factCount)
            bench::fail(QStringLiteral("the person has %1 events and %2 facts")
                            .arg(busy->events().size())
                            .arg(busy->facts().size()));
        return busy;
    }();
    return person;
}

// Whether a table of the pane shows every one of the events.
bool showsTheEvents(QWidget *view)
{
    const QList<QTableView *> tables = view->findChildren<QTableView *>();
    return std::any_of(tables.cbegin(), tables.cend(), [](const QTableView *table) {
        return table->model() && table->model()->rowCount() == eventCount;
    });
}

void BM_OpenPersonEditor(benchmark::State &state)
{
    ObjectContext *context = bench::SavedTree::shared().context.get();
    Person *person = busyPerson(*context);
    bench::BenchPaneDocument document(context);
    PathPaneContainerController container(&document);
    container.view()->resize(1000, 700);
    container.view()->show();
    for (auto _ : state) {
        container.setPanesWithFunctionPaneDescriptions({PersonEditorActions::editorDescription(
            QStringLiteral("EditPersonPane"), QStringLiteral("personObject"), person, {})});
        auto *pane = dynamic_cast<EditPersonPane *>(container.currentPaneController());
        if (!pane || pane->personObject() != person)
            bench::fail(QStringLiteral("the editor did not open for the person"));
        container.view()->repaint();
        state.PauseTiming();
        if (!showsTheEvents(container.view()))
            bench::fail(QStringLiteral("the editor does not list the %1 events").arg(eventCount));
        container.setPanesWithFunctionPaneDescriptions({});
        QCoreApplication::processEvents();
        // Replaced panes go with the deferred deletes, which only an event loop runs by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["persons"] = bench::SavedTree::shared().persons;
}
BENCHMARK(BM_OpenPersonEditor)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    EditingPanes::registerPanes();
    return bench::runBenchmarks(argc, argv);
}
