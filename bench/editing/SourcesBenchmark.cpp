// The source editor, the label box and the source list over a document of N persons
// (ARBORLY_BENCH_N, default 100,000), in which one source is cited by every person, half of the
// persons carry one label and 10,000 more sources are titled. Goals: the editor of the source cited
// by every person opens under 100 ms; the label box lists the 50,000 objects of a label under
// 100 ms; the source list filters 10,000 sources per typed character under 20 ms.

#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/PathPaneContainerController.h"
#include "editing/EditingPanes.h"
#include "editing/persons/EditPersonPane.h"
#include "editing/sources/EditSourcePane.h"
#include "editing/sources/EditSourcePane_ObjectsWithSource.h"
#include "editing/sources/SourcesListPane.h"
#include "editing/subviews/SharedSubView_Label.h"
#include "model/ContextOperations.h"
#include "model/FunctionPaneDescription.h"
#include "model/Label.h"
#include "model/Person.h"
#include "model/Source.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include "bench/BenchPaneDocument.h"
#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

namespace {

// Used both to create the sources and as the least number the source list must show, so the two
// cannot drift apart.
constexpr int extraSources = 10000;

// The shared tree with the citations, the label and the sources added once and saved.
struct SourcedTree {
    // The pointers own nothing: the context belongs to the shared saved tree, and the objects live
    // in that context.
    ObjectContext *context = nullptr;
    Source *citedByAll = nullptr;
    Label *label = nullptr;
    Person *labelled = nullptr;
    int citations = 0;
    int labelledCount = 0;

    SourcedTree()
    {
        context = bench::SavedTree::shared().context.get();
        Result<QList<ManagedObject *>> persons =
            context->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
        if (!persons || persons->isEmpty())
            bench::fail(QStringLiteral("no persons"));
        citedByAll = ContextOperations::createNewSource(*context);
        citedByAll->setTitle(QStringLiteral("Census of everybody"));
        label = ContextOperations::createNewLabel(*context);
        label->setTitle(QStringLiteral("Half"));
        for (int i = 0; i < persons->size(); ++i) {
            auto *person = static_cast<Person *>(persons->at(i));
            // Only citations that were really added are counted, so the source editor can be
            // checked against this number exactly.
            if (citedByAll->addObjectToSource(person))
                ++citations;
            // Even indices get the label: 50,000 of 100,000 persons. The last of them is
            // remembered, as the label box needs the editor of a person who carries the label.
            if (i % 2 == 0) {
                person->setLabel(label);
                ++labelledCount;
                labelled = person;
            }
        }
        const QStringList words = {QStringLiteral("Parish"), QStringLiteral("Register"),
                                   QStringLiteral("Census"), QStringLiteral("Church"),
                                   QStringLiteral("Tax"),    QStringLiteral("Roll")};
        for (int i = 0; i < extraSources; ++i) {
            Source *source = ContextOperations::createNewSource(*context);
            // The two words run through all 36 pairs, the second moving on after every six
            // sources: number 6 is "Parish Register of Smithville 6", number 7 "Register Register
            // of Smithville 7". The number at the end makes each title unique.
            source->setTitle(QStringLiteral("%1 %2 of Smithville %3")
                                 .arg(words.at(i % words.size()), words.at((i / 6) % words.size()))
                                 .arg(i));
        }
        if (const Result<void> saved = context->save(); !saved)
            bench::fail(saved.error());
        context->processPendingChanges();
    }

    static SourcedTree &shared()
    {
        // Built on the first call. The benchmarks call this before their loops, so the slow setup
        // is never timed, and a second call adds no further sources or citations.
        static SourcedTree tree;
        return tree;
    }
};

// The member order matters: the container takes the document's address, so the document has to be
// constructed before it and destroyed after it.
struct ShownPath {
    bench::BenchPaneDocument document{SourcedTree::shared().context};
    PathPaneContainerController container{&document};

    ShownPath()
    {
        container.view()->resize(1200, 900);
        container.view()->show();
    }
    // Looks in the pane that is current at the time of the call, so it has to be asked again once
    // the panes are replaced. It gives null when the content view is of another type as well as
    // when the sub view is missing, so callers test one pointer.
    template <typename T> T *subView(const char *name)
    {
        auto *view =
            dynamic_cast<FunctionPaneContainerView *>(container.currentPaneController()->contentView());
        return view
                   ? dynamic_cast<T *>(view->functionPaneSubViewControllerWithName(QString::fromLatin1(name)))
                   : nullptr;
    }
};

std::shared_ptr<FunctionPaneDescription> editorOf(BaseObject *object)
{
    return object->objectEditFunctionPaneDescription();
}

void BM_SourceEditorOpensForASourceCitedByEveryPerson(benchmark::State &state)
{
    SourcedTree &tree = SourcedTree::shared();
    ShownPath shown;
    for (auto _ : state) {
        shown.container.setPanesWithFunctionPaneDescriptions({editorOf(tree.citedByAll)});
        auto *citedBy = shown.subView<EditSourcePane_ObjectsWithSource>("EditSourcePane_ObjectsWithSource");
        // Checked directly after opening, without running the event loop: the list must already be
        // complete by then, or the time would not cover filling it.
        if (!citedBy || citedBy->arrayController()->count() != tree.citations)
            bench::fail(QStringLiteral("the editor does not list every citation"));
        // Unlike update(), repaint() draws at once, so the drawing falls into the measured time.
        shown.container.view()->repaint();
        state.PauseTiming();
        // Closing the editor and handling the events this leaves behind happen while the clock is
        // stopped. The next round then opens the editor from an empty container again.
        shown.container.setPanesWithFunctionPaneDescriptions({});
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["citations"] = tree.citations;
}
BENCHMARK(BM_SourceEditorOpensForASourceCitedByEveryPerson)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LabelBoxListsTheObjectsOfALabel(benchmark::State &state)
{
    SourcedTree &tree = SourcedTree::shared();
    ShownPath shown;
    shown.container.setPanesWithFunctionPaneDescriptions({editorOf(tree.labelled)});
    auto *labels = shown.subView<SharedSubView_Label>("SharedSubView_Label");
    if (!labels)
        bench::fail(QStringLiteral("no label box"));
    QComboBox *popUp = labels->labelsPopUpButton();
    // Both entries are looked up once, by their visible text, to keep the search through the box
    // out of the timing. The indices hold as long as the entries of the box keep their order.
    const int withLabel = popUp->findText(tree.label->title());
    const int none = popUp->findText(QStringLiteral("No Label"));
    for (auto _ : state) {
        // Choosing the label fills the list of the other objects carrying it.
        labels->labelsPopupChanged(withLabel);
        // The person being edited is not listed among the others, hence one less than the number
        // labelled: 49,999 for 100,000 persons.
        if (labels->arrayController()->count() != tree.labelledCount - 1)
            bench::fail(QStringLiteral("the list misses objects of the label"));
        labels->tableView()->repaint();
        state.PauseTiming();
        // Going back to no label is not timed. It makes the next round a real change of choice,
        // which has to fill the list anew.
        labels->labelsPopupChanged(none);
        state.ResumeTiming();
    }
    state.counters["listed"] = tree.labelledCount - 1;
}
BENCHMARK(BM_LabelBoxListsTheObjectsOfALabel)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SourceListFiltersATypedCharacter(benchmark::State &state)
{
    SourcedTree::shared();
    ShownPath shown;
    auto description = FunctionPaneDescription::create(QStringLiteral("SourcesListPane"),
                                                       shown.document.managedObjectContext());
    description->localFunctionPaneAttributes().insert(QStringLiteral("followUpPaneClassName"),
                                                      QStringLiteral("EditSourcePane"));
    shown.container.setPanesWithFunctionPaneDescriptions({description});
    auto *list = dynamic_cast<SourcesListPane *>(shown.container.currentPaneController());
    // At least, not exactly, this many: the source cited by everybody is listed too, as are any
    // the saved tree already had.
    if (!list || list->sourcesArrayController()->count() < extraSources)
        bench::fail(QStringLiteral("the source list does not show the sources"));
    const QString words = QStringLiteral("parish reg");
    int typed = 0;
    for (auto _ : state) {
        // Grows the text by one character per round, from "p" to the full ten characters of
        // "parish reg", and then starts over with one. Twenty iterations make two passes, so one
        // step also widens the filter again.
        const int length = typed % words.size() + 1;
        list->searchField()->setText(words.left(length));
        // Reading the count right after the text is set keeps the filtered result in use within
        // the timed round.
        benchmark::DoNotOptimize(list->sourcesArrayController()->count());
        ++typed;
    }
    state.counters["sources"] = int(list->sourcesArrayController()->content().size());
}
BENCHMARK(BM_SourceListFiltersATypedCharacter)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // The panes must be registered before a benchmark opens one by name, as the source list does
    // with "SourcesListPane".
    EditingPanes::registerPanes();
    return bench::runBenchmarks(argc, argv);
}
