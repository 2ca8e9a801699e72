// The 3D tree over a generated tree of 10,000 persons with second marriages (ARBORLY_BENCH_N
// changes the size), under Xvfb on Mesa's software renderer: the object graph, one tick over every
// box and tube (settled, and with every box gliding), one pick at the default distance and with
// every box in view, the name overlay of the person with the most events, and the layout (idle and
// while frames are drawn) with its longest lock hold. scripts/bench runs it under xvfb-run.

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/engine/views/GlViews.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/ModelClasses.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "tests/gl/TreeTestScene.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>

#include "bench/BenchSupport.h"

namespace {

VirtualTree_3DView *theView = nullptr;
TreeTestHost *theHost = nullptr;

int countOf(bool tubes)
{
    int n = 0;
    for (const auto &object : theView->meshObjects())
        n += (dynamic_cast<VirtualTree_Person *>(object.get()) == nullptr) == tubes ? 1 : 0;
    return n;
}

// The graph built, placed and shown, its tubes made, everything settled.
void placedScene()
{
    theView->rebuild();
    TreeTestScene::placeAndShow(*theView);
    TreeTestScene::settle(*theView, 60);
}

void BM_BuildObjectGraph(benchmark::State &state)
{
    for (auto _ : state)
        theView->rebuild();
    state.counters["boxes"] = countOf(false);
    state.counters["nodes"] = double(theView->nodes().size());
}
BENCHMARK(BM_BuildObjectGraph)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HandleTickSettled(benchmark::State &state)
{
    placedScene();
    for (auto _ : state)
        theView->handle(0.02f);
    state.counters["boxes"] = countOf(false);
    state.counters["tubes"] = countOf(true);
}
BENCHMARK(BM_HandleTickSettled)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_HandleTickGliding(benchmark::State &state)
{
    placedScene();
    // Far targets: every box moves on every measured tick, and every tube follows.
    const GLEngineVertex away{1000.0f, 0.0f, 0.0f};
    for (VirtualTree_Person *start : theView->startBoxes())
        start->moveObjectsAndSubBoxesBy(&away);
    for (auto _ : state)
        theView->handle(0.02f);
    state.counters["boxes"] = countOf(false);
    state.counters["tubes"] = countOf(true);
}
BENCHMARK(BM_HandleTickGliding)->Unit(benchmark::kMillisecond)->Iterations(40);

// The whole scene squeezed into a cube of 120 units about the origin, so that every box is in view
// from 150 away.
void squeezeIntoView()
{
    GLEngineCube all{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
    for (const auto &object : theView->meshObjects())
        if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get())) {
            const GLEngineVertex p = box->position();
            all = {{std::min(all.start.x, p.x), std::min(all.start.y, p.y), std::min(all.start.z, p.z)},
                   {std::max(all.end.x, p.x), std::max(all.end.y, p.y), std::max(all.end.z, p.z)}};
        }
    const float size =
        std::max({all.end.x - all.start.x, all.end.y - all.start.y, all.end.z - all.start.z, 1.0f});
    const float scale = 120.0f / size;
    const GLEngineVertex middle{(all.start.x + all.end.x) / 2, (all.start.y + all.end.y) / 2,
                                (all.start.z + all.end.z) / 2};
    for (const auto &object : theView->meshObjects())
        if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get())) {
            const GLEngineVertex p = box->position();
            const GLEngineVertex at{(p.x - middle.x) * scale, (p.y - middle.y) * scale,
                                    (p.z - middle.z) * scale};
            box->setTargetPosition(&at);
            box->setPosition(at);
            box->invalidateTranslatedBoundingBox();
        }
}

// One pick after a frame, the pointer in the middle of the view.
void pick(benchmark::State &state, float distance, bool everything)
{
    placedScene();
    auto centre = std::make_shared<GLEngineMeshObject>(theView);
    if (everything) {
        squeezeIntoView();
        TreeTestScene::settle(*theView, 5); // the tubes follow
    } else {
        // The camera on the middle of the first tree.
        const GLEngineCube extent = theView->measureSizeOfBoxAndAllSubBoxes(theView->startBoxes().front());
        centre->setPosition({(extent.start.x + extent.end.x) / 2, (extent.start.y + extent.end.y) / 2,
                             (extent.start.z + extent.end.z) / 2});
    }
    theView->focusOnMeshObject(centre);
    theView->setTargetDistance(distance);
    TreeTestScene::settle(*theView, 60);
    theView->setPointerLocation([] { return QPointF(theView->width() / 2.0, theView->height() / 2.0); });
    theView->makeCurrent();
    theView->drawRect();
    if (!theView->isActiveWindow())
        state.SkipWithError("the view's window is not active: nothing would be picked");
    int inView = 0;
    for (const auto &object : theView->meshObjects())
        if (dynamic_cast<VirtualTree_Person *>(object.get()) &&
            theView->checkCubeInFrustum(object->translatedBoundingBox()))
            ++inView;
    for (auto _ : state) {
        theView->checkObjectUnderMouse();
        benchmark::DoNotOptimize(theView->objectUnderMouse());
    }
    theView->doneCurrent();
    theView->setPointerLocation(nullptr);
    state.counters["boxesInView"] = inView;
}

void BM_PickAtTheDefaultDistance(benchmark::State &state)
{
    pick(state, 20.0f, false);
}
BENCHMARK(BM_PickAtTheDefaultDistance)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_PickWithEverythingInView(benchmark::State &state)
{
    pick(state, 150.0f, true);
}
BENCHMARK(BM_PickWithEverythingInView)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_BuildNameOverlay(benchmark::State &state)
{
    theView->rebuild();
    const Person *most = nullptr;
    for (const auto &object : theView->meshObjects())
        if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get()))
            if (!most || box->person()->events().size() + box->person()->familiesWithPersonAsParent().size() >
                             most->events().size() + most->familiesWithPersonAsParent().size())
                most = box->person();
    theView->makeCurrent();
    for (auto _ : state) {
        GLEngineString overlay(VirtualTree_3DView::nameOverlayText(*most));
        overlay.genTexture();
        benchmark::DoNotOptimize(overlay.texName());
    }
    theView->doneCurrent();
    state.counters["events"] = double(most->events().size());
    state.counters["families"] = double(most->familiesWithPersonAsParent().size());
}
BENCHMARK(BM_BuildNameOverlay)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The whole layout on the calling thread while no frame is drawn (the idle view).
void BM_LayoutIdleView(benchmark::State &state)
{
    theView->rebuild();
    for (auto _ : state) {
        state.PauseTiming();
        theView->resetTargetPositions();
        theView->setForceAlignmentThreadToStop(false);
        state.ResumeTiming();
        theView->align();
    }
    QCoreApplication::processEvents(); // the reports, to no target
    state.counters["boxes"] = countOf(false);
    state.counters["tubes"] = countOf(true);
    state.counters["longestLockHoldMs"] = theView->longestLayoutLockHold() * 1000.0;
}
BENCHMARK(BM_LayoutIdleView)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The layout on its thread while the main thread ticks and draws frame after frame (camera at the
// default distance on the first tree's start box): the run's wall time, the longest gap between
// two frames and the longest frame.
void BM_LayoutWhileDrawing(benchmark::State &state)
{
    theView->rebuild();
    theView->setTargetDistance(20.0f);
    double longestGap = 0.0, longestFrame = 0.0;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        theView->stopThreadedAlign();
        theView->resetTargetPositions();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        theView->startThreadedAlign();
        auto last = std::chrono::steady_clock::now();
        while (theView->isAligning()) {
            const auto start = std::chrono::steady_clock::now();
            theView->timerFired();
            theView->makeCurrent();
            theView->drawRect();
            theView->doneCurrent();
            // The end report only: a paint event would draw the frame a second time.
            QCoreApplication::sendPostedEvents(theView, QEvent::MetaCall);
            const auto end = std::chrono::steady_clock::now();
            longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(end - last).count());
            longestFrame =
                std::max(longestFrame, std::chrono::duration<double, std::milli>(end - start).count());
            last = end;
            ++frames;
        }
    }
    state.counters["frames"] = frames;
    state.counters["longestFrameGapMs"] = longestGap;
    state.counters["longestFrameMs"] = longestFrame;
    state.counters["longestLockHoldMs"] = theView->longestLayoutLockHold() * 1000.0;
}
BENCHMARK(BM_LayoutWhileDrawing)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// From a fresh scene to its first frame: the graph built, every box revealed and the run started,
// one tick and one frame drawn (what choosing the pane sets off before it shows anything).
void BM_SceneToFirstFrame(benchmark::State &state)
{
    for (auto _ : state) {
        theView->rebuild();
        theView->revealAllTrees();
        theView->timerFired();
        theView->makeCurrent();
        theView->drawRect();
        theView->doneCurrent();
        state.PauseTiming();
        theView->stopThreadedAlign();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceneToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    registerGlViews();
    QApplication application(argc, argv);

    registerModelClasses();
    const Result<std::shared_ptr<ObjectModel>> model = ObjectModel::named(QStringLiteral("MyDocument"));
    if (!model)
        bench::fail(model.error());
    QTemporaryDir folder;
    ObjectContext context(*model);
    if (const Result<void> opened = context.openStore(folder.filePath(QStringLiteral("Tree.arbsql")));
        !opened)
        bench::fail(opened.error());
    TreeGenerator::Options options;
    options.persons = qEnvironmentVariableIntValue("ARBORLY_BENCH_N") > 0 ? bench::personCount() : 10000;
    options.secondMarriages = true;
    if (const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(context, options); !tree)
        bench::fail(tree.error());

    TreeTestHost host;
    host.context = &context;
    theHost = &host;
    VirtualTree_3DView view;
    view.setHostSubViewController(&host);
    view.resize(800, 600);
    view.show();
    view.activateWindow();
    while (!view.isVisible() || !view.context() || !view.isActiveWindow())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    view.stopRendering(); // frames only when measured
    theView = &view;
    return bench::runBenchmarks(argc, argv);
}
