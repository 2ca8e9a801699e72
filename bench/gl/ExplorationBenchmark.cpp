// The exploration view and the family wizard over a saved tree of ARBORLY_BENCH_N persons (default
// 100,000), under Xvfb on Mesa's software renderer. Goals: a generation of 50 cards under 5 ms and
// of 500 under 50 ms, the cards' textures included (every card made afresh); adding a relative in
// the wizard, from the choice's button to the new view with the focus in the first field, under
// 150 ms. scripts/bench runs it under xvfb-run.

#include "app/panes/PathPaneContainerController.h"
#include "gl/engine/GLEngineGL.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/engine/views/GlViews.h"
#include "gl/exploration/views/ExplorationView.h"
#include "gl/exploration/views/ExplorationViewPerson.h"
#include "gl/exploration/views/ExplorationViews.h"
#include "gl/exploration/views/FamilyWizardPane.h"
#include "gl/exploration/views/FamilyWizardPane_PersonInfo.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QLineEdit>
#include <QOpenGLContext>

#include <cmath>

#include "bench/BenchPaneDocument.h"
#include "bench/SavedTree.h"
#include "bench/gl/GlBenchHarness.h"

namespace {

ExplorationView *theView = nullptr;

QList<Person *> persons()
{
    static const QList<Person *> all = [] {
        QList<Person *> found;
        const auto fetched =
            bench::SavedTree::shared().context->executeFetchRequest(FetchRequest(u"Person"_qs));
        if (!fetched)
            bench::fail(fetched.error());
        for (ManagedObject *object : *fetched)
            found.append(static_cast<Person *>(object));
        return found;
    }();
    return all;
}

// Settings of the view and a start person among a sample of the first 20,000 whose generation comes
// nearest to `cards`: levels from 1 to 6 with the relatives off the direct lines left out, then 1 to 3
// with them.
Person *personWithCards(int cards)
{
    struct Levels {
        int levels;
        bool nonDirect;
    };
    static const Levels tried[] = {{1, false}, {2, false}, {3, false}, {4, false},
                                   {6, false}, {1, true},  {2, true},  {3, true}};
    Person *best = nullptr;
    std::size_t bestCount = 0;
    Levels bestLevels{};
    const QList<Person *> all = persons();
    for (const Levels &levels : tried) {
        theView->setParentsGenerationsLevel(levels.levels);
        theView->setChildsGenerationsLevel(levels.levels);
        theView->setShowNonDirectlyRelatedPersons(levels.nonDirect);
        for (int i = 0; i < all.size() && i < 20000; i += 97) {
            theView->generateViewForPerson(all[i]);
            const std::size_t count = theView->usedPersons().size();
            if (!best || std::abs(double(count) - cards) < std::abs(double(bestCount) - cards)) {
                best = all[i];
                bestCount = count;
                bestLevels = levels;
            }
            if (std::abs(double(bestCount) - cards) < cards * 0.05)
                break;
        }
        if (std::abs(double(bestCount) - cards) < cards * 0.05)
            break;
    }
    theView->removeAllPersons();
    theView->setParentsGenerationsLevel(bestLevels.levels);
    theView->setChildsGenerationsLevel(bestLevels.levels);
    theView->setShowNonDirectlyRelatedPersons(bestLevels.nonDirect);
    return best;
}

void generation(benchmark::State &state, int cards)
{
    Person *start = personWithCards(cards);
    for (auto _ : state) {
        state.PauseTiming();
        theView->removeAllPersons();
        state.ResumeTiming();
        theView->generateViewForPerson(start);
    }
    state.counters["cards"] = double(theView->usedPersons().size());
    state.counters["lines"] = double(theView->connectionLines().size());
    state.counters["rows"] = double(theView->personRows().size());
    state.counters["levels"] = theView->parentsGenerationsLevel();
    state.counters["nonDirect"] = theView->showNonDirectlyRelatedPersons() ? 1 : 0;
}

void BM_GenerationOf50Cards(benchmark::State &state)
{
    generation(state, 50);
}
BENCHMARK(BM_GenerationOf50Cards)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_GenerationOf500Cards(benchmark::State &state)
{
    generation(state, 500);
}
BENCHMARK(BM_GenerationOf500Cards)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The same 500 cards reused: a generation around a person already shown.
void BM_RegenerationOf500Cards(benchmark::State &state)
{
    Person *start = personWithCards(500);
    theView->generateViewForPerson(start);
    for (auto _ : state)
        theView->generateViewForPerson(start);
    state.counters["cards"] = double(theView->usedPersons().size());
}
BENCHMARK(BM_RegenerationOf500Cards)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// 500 new cards around `start`; with `emptyCaches` the view also forgets every texture and the
// pictures of the names it rendered before, as a view made afresh.
void newCards(Person *start, bool emptyCaches)
{
    theView->removeAllPersons();
    if (emptyCaches)
        theView->removeAllTextures();
    theView->generateViewForPerson(start);
}

void firstFrame(benchmark::State &state, bool emptyCaches)
{
    Person *start = personWithCards(500);
    for (auto _ : state) {
        state.PauseTiming();
        newCards(start, emptyCaches);
        state.ResumeTiming();
        theView->drawRect();
        glFinish();
    }
    state.counters["cards"] = double(theView->usedPersons().size());
}

// The first frame of 500 new cards: their names become textures (new cards are still transparent).
void BM_FirstFrameOf500Cards(benchmark::State &state)
{
    firstFrame(state, true);
}
BENCHMARK(BM_FirstFrameOf500Cards)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same for names the view rendered before (it was cleared and generated again).
void BM_FirstFrameOf500CardsNamesRenderedBefore(benchmark::State &state)
{
    firstFrame(state, false);
}
BENCHMARK(BM_FirstFrameOf500CardsNamesRenderedBefore)->Unit(benchmark::kMillisecond)->Iterations(10);

// The frame after the first tick of 1/60 s: every new card fading in, still near the start of its
// row, most of them over each other in sight.
void BM_FadeInFrameOf500Cards(benchmark::State &state)
{
    Person *start = personWithCards(500);
    for (auto _ : state) {
        state.PauseTiming();
        newCards(start, true);
        theView->drawRect();
        theView->handle(1.0f / 60.0f);
        glFinish();
        state.ResumeTiming();
        theView->drawRect();
        glFinish();
    }
    state.counters["cards"] = double(theView->usedPersons().size());
}
BENCHMARK(BM_FadeInFrameOf500Cards)->Unit(benchmark::kMillisecond)->Iterations(10);

// A later frame of the same 500 cards, their textures made, settled on their places and opaque,
// the view centred on them: what drawing them costs alone.
void BM_FrameOf500CardsWithTextures(benchmark::State &state)
{
    Person *start = personWithCards(500);
    newCards(start, true);
    theView->centerView();
    theView->drawRect();
    // One long tick puts the cards on their places, ticks of 0.1 s then end the pan and the fade.
    theView->handle(0.22f);
    for (int i = 0; i < 18; ++i)
        theView->handle(0.1f);
    if (theView->usedPersons().front()->alpha() < 1.0f)
        bench::fail(u"the cards did not settle"_qs);
    for (auto _ : state) {
        theView->drawRect();
        glFinish();
    }
    state.counters["cards"] = double(theView->usedPersons().size());
}
BENCHMARK(BM_FrameOf500CardsWithTextures)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The pictures of 500 names as the first frame renders them for its new cards, alone.
void BM_NamePicturesOf500Cards(benchmark::State &state)
{
    Person *start = personWithCards(500);
    newCards(start, true);
    std::vector<GLEngineString *> names;
    for (const auto &card : theView->usedPersons())
        names.push_back(card->nameString());
    // The quick way must give the pictures the document gives, for every name timed.
    for (GLEngineString *name : names)
        if (name->renderedImage() != name->renderedImage(GLEngineString::TextDrawing::Document))
            bench::fail(u"a name's picture differs from the document's"_qs);
    for (auto _ : state)
        benchmark::DoNotOptimize(GLEngineString::textureImages(names));
    state.counters["names"] = double(names.size());
}
BENCHMARK(BM_NamePicturesOf500Cards)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// A son added through the wizard: the person, the family link, the list's selection, the new view
// around him (and the view's own look at the change) and the focus in the first field.
void BM_AddRelativeInTheWizard(benchmark::State &state)
{
    ObjectContext *context = bench::SavedTree::shared().context.get();
    bench::BenchPaneDocument document(context);
    PathPaneContainerController container(&document);
    container.view()->resize(1200, 800);
    container.view()->show();
    auto description = FunctionPaneDescription::create(u"FamilyWizardPane"_qs, context);
    Person *start = persons().at(persons().size() / 2);
    description->localFunctionPaneAttributes().insert(u"startPerson"_qs, KeyValueCoding::toVariant(start));
    container.setPanesWithFunctionPaneDescriptions({description});
    QCoreApplication::processEvents();
    auto *pane = dynamic_cast<FamilyWizardPane *>(container.currentPaneController());
    if (!pane || !pane->explorationView() || !pane->personInfo())
        bench::fail(u"the wizard did not open"_qs);
    ExplorationView *view = pane->explorationView();
    FamilyWizardPane_PersonInfo *info = pane->personInfo();
    auto *firstField = info->contentView()->findChild<QLineEdit *>(u"firstName"_qs);
    if (!view->getStartPerson() || view->getStartPerson()->person() != start)
        bench::fail(u"the wizard does not show the start person"_qs);
    for (auto _ : state) {
        Person *before = info->person();
        info->addSon();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (info->person() == before || view->getStartPerson()->person() != info->person() ||
            firstField->window()->focusWidget() != firstField)
            bench::fail(u"the wizard did not move to the new son"_qs);
        state.ResumeTiming();
    }
    state.counters["persons"] = double(bench::SavedTree::shared().persons);
    state.counters["cards"] = double(view->usedPersons().size());
    container.setPanesWithFunctionPaneDescriptions({});
    QCoreApplication::processEvents();
}
BENCHMARK(BM_AddRelativeInTheWizard)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    bench::prepareGlApplication();
    QApplication application(argc, argv);
    ExplorationViews::registerPanes();
    bench::SavedTree::shared();
    ExplorationView view;
    view.resize(800, 600);
    view.show();
    while (!view.context() || !view.context()->isValid())
        QCoreApplication::processEvents();
    view.stopRendering();
    view.makeCurrent();
    // The frames are drawn here, one after the other, with the context current throughout.
    theView = &view;
    return bench::runBenchmarks(argc, argv);
}
