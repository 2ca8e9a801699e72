// The family list, the family editor and the person editor's related families over a document of
// N persons (ARBORLY_BENCH_N, default 100,000) with the generator's families. Goals: the family list
// shows its first rows under 300 ms; each typed character filters under 50 ms; a family editor with
// 10 children opens under 50 ms; the related families of a person with 3 marriages build under 5 ms.

#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/PathPaneContainerController.h"
#include "editing/EditingPanes.h"
#include "editing/families/EditFamilyPane.h"
#include "editing/families/FamilyListPane.h"
#include "editing/persons/EditPersonPane.h"
#include "editing/persons/EditPersonPane_RelatedFamilies.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QLineEdit>

#include "bench/BenchPaneDocument.h"
#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

namespace {

using BenchDocument = bench::BenchPaneDocument;

// The context belongs to the shared tree and is only borrowed here. The benchmarks of this program
// work on the same one, so the persons and families that a benchmark creates are still there for
// the ones that run after it.
ObjectContext *treeContext()
{
    return bench::SavedTree::shared().context.get();
}

int familyCount()
{
    // A count request gives the number without a list of families to walk. When it fails the
    // answer is -1, so the report shows an impossible count and the timings are still printed.
    const Result<qint64> counted =
        treeContext()->countForFetchRequest(FetchRequest(QStringLiteral("Family")));
    return counted ? int(*counted) : -1;
}

std::shared_ptr<FunctionPaneDescription> listDescription(ObjectContext *context)
{
    auto description = FunctionPaneDescription::create(QStringLiteral("FamilyListPane"), context);
    description->localFunctionPaneAttributes().insert(QStringLiteral("followUpPaneClassName"),
                                                      QStringLiteral("EditFamilyPane"));
    return description;
}

// A shown path of the tree's document.
struct ShownPath {
    // The container takes the document's address, so the document has to be declared first:
    // members are built in this order and destroyed in reverse, and the container is gone before
    // its document.
    BenchDocument document{treeContext()};
    PathPaneContainerController container{&document};

    ShownPath()
    {
        // A hidden widget ignores repaint(), so the view gets its size and is shown here, before
        // show() counts on painting.
        container.view()->resize(1200, 800);
        container.view()->show();
    }
    void show(const std::shared_ptr<FunctionPaneDescription> &description)
    {
        // The list replaces the whole path, so the pane of this description is the only one in it.
        container.setPanesWithFunctionPaneDescriptions({description});
        if (!container.currentPaneController())
            bench::fail(QStringLiteral("no pane for ") + description->functionPaneName());
        // repaint() paints at once, where update() would only queue a paint for the event loop.
        // The painting therefore falls inside the time of the caller's round.
        container.currentPaneController()->contentView()->repaint();
    }
};

// A family with ten children, made once in the tree's document.
Family *familyWithTenChildren()
{
    // The lambda runs on the first call, and later calls get the same pointer. A second call
    // therefore adds no second family to the shared context.
    static Family *family = [] {
        ObjectContext &context = *treeContext();
        Family *made = ContextOperations::createNewFamily(context);
        Person *man = ContextOperations::createNewPerson(context);
        man->setFirstName(QStringLiteral("Bench"));
        man->setLastName(QStringLiteral("Father"));
        made->setMan(man);
        made->setWoman(ContextOperations::createNewPerson(context));
        for (int i = 0; i < 10; ++i) {
            Person *child = ContextOperations::createNewPerson(context);
            child->setFirstName(QStringLiteral("Child%1").arg(i));
            // The dates differ and rise with the index: i = 0 gives "1 JAN 1910" and i = 9 gives
            // "10 JAN 1919".
            child->setBirthDate(QStringLiteral("%1 JAN 19%2").arg(i + 1).arg(10 + i));
            made->addChildToFamily(child);
        }
        // The inserts and changes are worked off here, before the caller enters its timed loop.
        // Nothing is saved, so the family exists as a pending insert in the shared context.
        context.processPendingChanges();
        return made;
    }();
    return family;
}

// A person married three times, each marriage dated and with two children.
Person *personWithThreeMarriages()
{
    static Person *person = [] {
        ObjectContext &context = *treeContext();
        Person *made = ContextOperations::createNewPerson(context);
        made->setFirstName(QStringLiteral("Thrice"));
        for (int marriage = 0; marriage < 3; ++marriage) {
            Family *family = ContextOperations::createNewFamily(context);
            family->setMan(made);
            family->setWoman(ContextOperations::createNewPerson(context));
            auto *event = dynamic_cast<FamilyEvent *>(family->createNewFamilyEvent());
            // The marriages are created latest first: 1930, 1920 and 1910 for marriage 0, 1 and 2.
            // The order of creation is thus the reverse of the order by date.
            event->setDate(QStringLiteral("1 MAY 19%1").arg(30 - 10 * marriage));
            for (int i = 0; i < 2; ++i)
                family->addChildToFamily(ContextOperations::createNewPerson(context));
        }
        // The person is also a child in a family of its own parents, one without a man or woman
        // set. That makes four families around the person: three as the man and one as the child.
        Family *parents = ContextOperations::createNewFamily(context);
        parents->addChildToFamily(made);
        context.processPendingChanges();
        return made;
    }();
    return person;
}

void BM_FamilyListShowsFirstRows(benchmark::State &state)
{
    // The window and its container are made once, outside the loop, so a round pays for the pane
    // alone.
    ShownPath shown;
    for (auto _ : state) {
        shown.show(listDescription(treeContext()));
        auto *pane = dynamic_cast<FamilyListPane *>(shown.container.currentPaneController());
        // This check runs inside the timed part. It makes sure that a pane which opened empty ends
        // the run and does not count as a fast result.
        if (!pane || pane->tableModel()->rowCount() == 0)
            bench::fail(QStringLiteral("no rows"));
        // Taking the pane down is not part of the goal, so the clock stands still until the path
        // is empty again and the next round starts from the same state.
        state.PauseTiming();
        shown.container.setPanesWithFunctionPaneDescriptions({});
        QCoreApplication::processEvents();
        // Replaced panes go with the deferred deletes, which only an event loop runs by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["persons"] = bench::SavedTree::shared().persons;
    // The families are counted once after the loop, so the query adds nothing to the time.
    state.counters["families"] = familyCount();
}
BENCHMARK(BM_FamilyListShowsFirstRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FamilyListFiltersATypedCharacter(benchmark::State &state)
{
    ShownPath shown;
    shown.show(listDescription(treeContext()));
    auto *pane = dynamic_cast<FamilyListPane *>(shown.container.currentPaneController());
    QLineEdit *field = pane->searchField();
    const QString words = QStringLiteral("an sm");
    int typed = 0;
    for (auto _ : state) {
        // The length goes from 1 to 5 and starts again: "a", "an", "an ", "an s", "an sm", "a".
        // The text differs from the one before in each round, which matters because a line edit
        // reports no change when it is set to the text it already has. Ten iterations go through
        // the words twice.
        field->setText(words.left(typed % words.size() + 1));
        // The count is read within the round as the result of the filtering, and DoNotOptimize
        // keeps the compiler from dropping the read.
        benchmark::DoNotOptimize(pane->familyArrayController()->count());
        ++typed;
    }
    // The tenth round types the full "an sm", so this is the number of rows left by the whole
    // search text.
    state.counters["rows"] = pane->familyArrayController()->count();
}
BENCHMARK(BM_FamilyListFiltersATypedCharacter)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FamilyEditorOpensWithTenChildren(benchmark::State &state)
{
    ShownPath shown;
    // The family is made before the loop, so the first round does not pay for creating twelve
    // persons.
    Family *family = familyWithTenChildren();
    for (auto _ : state) {
        shown.show(family->objectEditFunctionPaneDescription());
        state.PauseTiming();
        shown.container.setPanesWithFunctionPaneDescriptions({});
        QCoreApplication::processEvents();
        // Replaced panes go with the deferred deletes, which only an event loop runs by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // The number comes from the family itself, so the report shows how many children the editor
    // really had to list.
    state.counters["children"] = int(family->childRelations().size());
}
BENCHMARK(BM_FamilyEditorOpensWithTenChildren)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RelatedFamiliesOfAPersonWithThreeMarriages(benchmark::State &state)
{
    ShownPath shown;
    Person *person = personWithThreeMarriages();
    // The editor is opened once and stays open. The loop then measures the rows of one of its sub
    // views, not the opening of the pane.
    shown.show(person->objectEditFunctionPaneDescription());
    auto *container =
        dynamic_cast<FunctionPaneContainerView *>(shown.container.currentPaneController()->contentView());
    // A missing container and a missing sub view both end as null here, so the one check below
    // covers the two cases.
    auto *related =
        container
            ? dynamic_cast<EditPersonPane_RelatedFamilies *>(container->functionPaneSubViewControllerWithName(
                  QStringLiteral("EditPersonPane_RelatedFamilies")))
            : nullptr;
    if (!related)
        bench::fail(QStringLiteral("no related families"));
    for (auto _ : state) {
        // The rows are rebuilt by a direct call, with no change to the model, and painted at once.
        // Both steps count towards the time.
        related->buildRows();
        related->relatedFamiliesTableView()->repaint();
    }
    state.counters["rows"] = double(related->relatedFamiliesTableView()->items().size());
}
BENCHMARK(BM_RelatedFamiliesOfAPersonWithThreeMarriages)->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // The descriptions name their panes by class name, so the panes have to be registered before a
    // benchmark asks for one. The application object comes first because Qt allows no widget
    // without it.
    EditingPanes::registerPanes();
    return bench::runBenchmarks(argc, argv);
}
