// The globe over a generated tree of 100,000 persons (ARBORLY_BENCH_N changes the size) whose
// located events lie at 10,000 places scattered over the world, under Xvfb on Mesa's software
// renderer: rebuilding the pins and lines, one frame with every pin and line at 1280 × 800, one
// hover test, and the event list's search per keystroke (its controller and its table model).
// scripts/bench runs it under xvfb-run.

#include "app/panes/PathPaneContainerController.h"
#include "gl/engine/GLEngineGL.h"
#include "gl/globe/views/GlobeViews.h"
#include "gl/globe/views/MapChartPane.h"
#include "gl/globe/views/MapChartPane_EventList.h"
#include "gl/globe/views/MapChartPin.h"
#include "gl/globe/views/MapChartPinConnection.h"
#include "gl/globe/views/MapChartView.h"
#include "model/FunctionPaneDescription.h"
#include "model/ModelClasses.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/store/ObjectContext.h"
#include "tests/gl/GlobeTestHost.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QApplication>
#include <QTableView>

#include "bench/BenchPaneDocument.h"
#include "bench/BenchSupport.h"
#include "bench/SavedTree.h"
#include "bench/gl/GlBenchHarness.h"

namespace {

MapChartView *theView = nullptr;
GlobeTestHost *theHost = nullptr;
ObjectContext *theContext = nullptr;

// One tick and one frame, finished.
void tickAndDraw()
{
    theView->handle(0.02f);
    theView->makeCurrent();
    theView->drawRect();
    glFinish();
    theView->doneCurrent();
}

void BM_RebuildPins(benchmark::State &state)
{
    for (auto _ : state)
        theView->rebuild();
    std::size_t located = 0;
    for (const auto &pin : theView->pins())
        located += std::size_t(pin->events().size());
    state.counters["pins"] = double(theView->pins().size());
    state.counters["lines"] = double(theView->pinConnections().size());
    state.counters["locatedEvents"] = double(located);
}
BENCHMARK(BM_RebuildPins)->Unit(benchmark::kMillisecond)->Iterations(3);

// The camera at the default distance, every pin and line of the rebuilt scene drawn.
void BM_FrameWithAllPinsAndLines(benchmark::State &state)
{
    theView->rebuild();
    for (int i = 0; i < 30; ++i)
        theView->handle(0.1f);
    for (auto _ : state)
        tickAndDraw();
    state.counters["pins"] = double(theView->pins().size());
    state.counters["lines"] = double(theView->pinConnections().size());
}
BENCHMARK(BM_FrameWithAllPinsAndLines)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same frame without the lines: the globe, the stars and the pins.
void BM_FrameWithAllPinsNoLines(benchmark::State &state)
{
    theHost->settings.insert(QStringLiteral("showConnectionLines"), 0);
    for (auto _ : state)
        tickAndDraw();
    theHost->settings.insert(QStringLiteral("showConnectionLines"), 1);
    state.counters["pins"] = double(theView->pins().size());
}
BENCHMARK(BM_FrameWithAllPinsNoLines)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_HoverTest(benchmark::State &state)
{
    const QPointF centre(theView->width() / 2.0, theView->height() / 2.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(theView->objectAtCursorPosition(centre, nullptr));
    state.counters["pins"] = double(theView->pins().size());
}
BENCHMARK(BM_HoverTest)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The list's controller as the event list sets it up, with its table model in a table: typing a
// name letter by letter, then clearing it.
void BM_EventListSearchPerKeystroke(benchmark::State &state)
{
    PreferenceSavingArrayController controller;
    controller.setAvoidsEmptySelection(false);
    controller.setSearchKeyPath(QStringLiteral("objectDescription"));
    controller.setFilterPredicate(*Predicate::parse(QStringLiteral("coordinate != NULL"), {}));
    controller.setEntityContent(theContext, QStringLiteral("Event"));
    controller.setSortDescriptors({SortDescriptor(QStringLiteral("dateAsDate"), true)});
    ArrayTableModel model(&controller);
    ArrayTableModel::Column description;
    description.identifier = QStringLiteral("objectDescription");
    description.keyPath = QStringLiteral("objectDescription");
    model.setColumns({description});
    QTableView table;
    table.setModel(&model);
    const QStringList keystrokes{QStringLiteral("M"),    QStringLiteral("Me"),    QStringLiteral("Mey"),
                                 QStringLiteral("Meye"), QStringLiteral("Meyer"), QString()};
    int shown = 0;
    for (auto _ : state) {
        for (const QString &text : keystrokes) {
            controller.setSearchString(text);
            shown = controller.count();
        }
    }
    state.counters["keystrokes"] = double(keystrokes.size());
    state.counters["located"] = shown;
}
BENCHMARK(BM_EventListSearchPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same in the pane's own event list, shown in a path container at 1200 × 800: each keystroke
// in its search field, with the rows' heights set again.
void BM_EventListSearchInThePane(benchmark::State &state)
{
    bench::BenchPaneDocument document(theContext);
    PathPaneContainerController container(&document);
    container.view()->resize(1200, 800);
    container.view()->show();
    container.appendFunctionPaneWithFunctionPaneDescription(
        FunctionPaneDescription::create(QStringLiteral("MapChartPane"), theContext));
    auto *pane = dynamic_cast<MapChartPane *>(container.currentPaneController());
    MapChartPane_EventList *list = pane ? pane->eventList() : nullptr;
    if (!list || !list->searchField())
        bench::fail(QStringLiteral("no event list"));
    if (MapChartView *globe = pane->mapChartView())
        globe->stopRendering();
    QCoreApplication::processEvents();
    const QStringList keystrokes{QStringLiteral("M"),    QStringLiteral("Me"),    QStringLiteral("Mey"),
                                 QStringLiteral("Meye"), QStringLiteral("Meyer"), QString()};
    for (auto _ : state) {
        for (const QString &text : keystrokes)
            list->searchField()->setText(text);
    }
    state.counters["keystrokes"] = double(keystrokes.size());
    state.counters["rows"] = list->eventsController()->count();
}
BENCHMARK(BM_EventListSearchInThePane)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    bench::prepareGlApplication();
    QApplication application(argc, argv);

    registerModelClasses();
    GlobeViews::registerPanes();
    TreeGenerator::Options options;
    options.persons = bench::personCount();
    options.worldPlaces = 10000;
    const bench::GeneratedStore store(options);
    ObjectContext &context = *store.context;
    context.processPendingChanges();
    theContext = &context;

    GlobeTestHost host;
    host.context = &context;
    theHost = &host;
    MapChartView view;
    view.setHostSubViewController(&host);
    view.awakeFromNib();
    view.resize(1280, 800);
    bench::showUntilDrawable(view);
    theView = &view;
    return bench::runBenchmarks(argc, argv);
}
