// The 3D tree over a generated tree of 10,000 persons with second marriages (ARBORLY_BENCH_N
// changes the size), under Xvfb on Mesa's software renderer: the object graph, one tick over every
// box and tube (settled, and with every box gliding), one pick at the default distance and with
// every box in view, the name overlay of the person with the most events, and the layout (idle and
// while frames are drawn) with its longest lock hold; over the laid-out tree, frames while the
// camera turns about a focused box at the default distance and fully zoomed out (picking
// included), a reveal of 5 generation steps, the scene built again with the kept layout, and in
// the "Virtual Tree" pane a click on a box up to the focus on its person. scripts/bench runs it under
// xvfb-run.

#include "app/panes/PathPaneContainerController.h"
#include "gl/engine/GLEngineGL.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/tree/views/VirtualTreeChartPane.h"
#include "gl/tree/views/VirtualTreeViews.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Node.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/FunctionPaneDescription.h"
#include "model/ModelClasses.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"
#include "tests/gl/TreeTestScene.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>

#include "bench/BenchPaneDocument.h"
#include "bench/BenchSupport.h"
#include "bench/SavedTree.h"
#include "bench/gl/GlBenchHarness.h"

namespace {

VirtualTree_3DView *theView = nullptr;
TreeTestHost *theHost = nullptr;
ObjectContext *theContext = nullptr;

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
    int frames = 0, mostHidden = 0;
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
            mostHidden = std::max(mostHidden, theView->boxesHiddenInStacks());
        }
    }
    state.counters["frames"] = frames;
    state.counters["longestFrameGapMs"] = longestGap;
    state.counters["longestFrameMs"] = longestFrame;
    state.counters["longestLockHoldMs"] = theView->longestLayoutLockHold() * 1000.0;
    state.counters["mostBoxesHiddenInStacks"] = mostHidden;
}
BENCHMARK(BM_LayoutWhileDrawing)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// One frame right after the layout has shown every box at once: each still where it started (the
// origin), grown and faded in halfway, the boxes stacked on one another. Argument 1 leaves out the
// boxes that their stack hides, 0 draws every one.
void BM_FrameWithEveryBoxShownAtOnce(benchmark::State &state)
{
    theView->rebuild();
    theView->resetTargetPositions();
    theView->setTargetDistance(20.0f);
    TreeTestScene::settle(*theView, 60);
    for (const auto &object : theView->meshObjects())
        if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get())) {
            box->setVisible(true);
            box->setPosition({});
            box->setScale({0.5f, 0.5f, 0.5f});
            GLEngineColor c = box->personColor();
            c.a = 0.5f;
            box->setColorForMeshsWithUnassignedColors(c);
            box->invalidateTranslatedBoundingBox();
        }
    theView->setSkipBoxesHiddenInStacks(state.range(0) != 0);
    theView->makeCurrent();
    for (auto _ : state) {
        theView->drawRect();
        glFinish();
    }
    theView->doneCurrent();
    state.counters["boxesHidden"] = theView->boxesHiddenInStacks();
    theView->setSkipBoxesHiddenInStacks(true);
}
BENCHMARK(BM_FrameWithEveryBoxShownAtOnce)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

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

// The graph built and laid out by the real layout, every box at its place.
void laidOutScene()
{
    theView->rebuild();
    theView->setParentsDistance(8.0f);
    theView->setChildsDistance(10.0f);
    theView->resetTargetPositions();
    theView->setForceAlignmentThreadToStop(false);
    theView->align();
    QCoreApplication::processEvents();
    TreeTestScene::settle(*theView, 60);
}

// A box in the middle of the generations: one with parents and children, nearest to the middle of
// the first tree.
VirtualTree_Person *middleBox()
{
    const GLEngineCube extent = theView->measureSizeOfBoxAndAllSubBoxes(theView->startBoxes().front());
    const GLEngineVertex middle{(extent.start.x + extent.end.x) / 2, (extent.start.y + extent.end.y) / 2,
                                (extent.start.z + extent.end.z) / 2};
    VirtualTree_Person *best = nullptr;
    float bestDistance = 0.0f;
    for (const auto &object : theView->meshObjects()) {
        auto *box = dynamic_cast<VirtualTree_Person *>(object.get());
        if (!box || box->nodesAsChild().empty() || box->nodesAsParent().empty())
            continue;
        const GLEngineVertex p = *box->targetPosition();
        const float d = (p.x - middle.x) * (p.x - middle.x) + (p.y - middle.y) * (p.y - middle.y) +
                        (p.z - middle.z) * (p.z - middle.z);
        if (!best || d < bestDistance) {
            best = box;
            bestDistance = d;
        }
    }
    return best;
}

std::shared_ptr<GLEngineMeshObject> objectOf(const VirtualTree_Person *box)
{
    for (const auto &object : theView->meshObjects())
        if (object.get() == box)
            return object;
    return nullptr;
}

// Frame after frame while the camera turns by 2 degrees a frame about the focus, the pointer in the
// middle of the view: a tick, the frame drawn and finished, the pick. The median frame.
void turningFrames(benchmark::State &state, float distance, std::shared_ptr<GLEngineMeshObject> focus,
                   bool picking = true)
{
    theView->focusOnMeshObject(std::move(focus));
    theView->setTargetDistance(distance);
    TreeTestScene::settle(*theView, 60);
    theView->setPointerLocation([picking] {
        return picking ? QPointF(theView->width() / 2.0, theView->height() / 2.0) : QPointF(-1.0, -1.0);
    });
    std::vector<double> frames, ticks;
    const auto since = [](auto start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        GLEngineVertex rotation = theView->targetRotation();
        rotation.y += 2.0f;
        theView->setTargetRotation(rotation);
        const auto start = std::chrono::steady_clock::now();
        theView->timerFired();
        ticks.push_back(since(start));
        theView->makeCurrent();
        theView->drawRect();
        glFinish();
        theView->doneCurrent();
        frames.push_back(since(start));
    }
    state.counters["tubesAsLines"] = theView->thinTubesDrawnAsLines();
    std::sort(ticks.begin(), ticks.end());
    state.counters["medianTickMs"] = ticks.empty() ? 0.0 : ticks[ticks.size() / 2];
    theView->setPointerLocation(nullptr);
    std::sort(frames.begin(), frames.end());
    const double median = frames.empty() ? 0.0 : frames[frames.size() / 2];
    state.counters["medianFrameMs"] = median;
    state.counters["fps"] = median > 0.0 ? 1000.0 / median : 0.0;
    state.counters["boxes"] = countOf(false);
    int inView = 0;
    for (const auto &object : theView->meshObjects())
        if (dynamic_cast<VirtualTree_Person *>(object.get()) && object->visible() &&
            theView->checkCubeInFrustum(object->translatedBoundingBox()))
            ++inView;
    state.counters["boxesInView"] = inView;
    int tubesInView = 0;
    for (const auto &object : theView->meshObjects())
        if (!dynamic_cast<VirtualTree_Person *>(object.get()) && object->visible() &&
            theView->checkCubeInFrustum(object->translatedBoundingBox()))
            ++tubesInView;
    state.counters["tubesInView"] = tubesInView;
}

// Argument 1 with picking, 0 without.
void BM_TurningAboutAFocusedBoxAtTheDefaultDistance(benchmark::State &state)
{
    laidOutScene();
    turningFrames(state, 20.0f, objectOf(middleBox()), state.range(0) != 0);
}
BENCHMARK(BM_TurningAboutAFocusedBoxAtTheDefaultDistance)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->UseRealTime();

void BM_TurningFullyZoomedOut(benchmark::State &state)
{
    laidOutScene();
    // As far away as the camera goes from a box in the middle of the first tree.
    turningFrames(state, 1e9f, objectOf(middleBox()));
    state.counters["distance"] = theView->targetDistance();
}
BENCHMARK(BM_TurningFullyZoomedOut)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_RevealFiveLevels(benchmark::State &state)
{
    laidOutScene();
    VirtualTree_Person *box = middleBox();
    for (auto _ : state)
        theView->revealSubTreeForBox(box, 5);
    int shown = 0;
    for (const auto &object : theView->meshObjects())
        if (auto *b = dynamic_cast<VirtualTree_Person *>(object.get());
            b && b->shouldBeAlignedAndMadeVisible())
            ++shown;
    state.counters["revealed"] = shown;
    theView->revealAllTrees();
    theView->stopThreadedAlign();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_RevealFiveLevels)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The way back to the pane: the scene built again and the layout of the run before taken at once.
void BM_RebuildWithTheKeptLayout(benchmark::State &state)
{
    theView->rebuild();
    theView->setParentsDistance(8.0f);
    theView->setChildsDistance(10.0f);
    theView->startThreadedAlign();
    while (theView->isAligning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    bool restored = true;
    for (auto _ : state) {
        theView->rebuild();
        restored = theView->restoreKeptLayout() && restored;
    }
    if (!restored)
        state.SkipWithError("the kept layout was not taken");
    state.counters["boxes"] = countOf(false);
}
BENCHMARK(BM_RebuildWithTheKeptLayout)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The "Virtual Tree" pane in a path container of its own; each click, on the box under the pointer
// (two boxes in turn), chooses its person in the list and focuses the tree on it.
void BM_ClickToAFocusedBox(benchmark::State &state)
{
    // The pane's window is the active one (the pointer is picked only there).
    theView->hide();
    bench::BenchPaneDocument document(theContext);
    PathPaneContainerController container(&document);
    QWidget *window = container.view();
    window->resize(1200, 800);
    window->show();
    window->activateWindow();
    container.appendFunctionPaneWithFunctionPaneDescription(
        FunctionPaneDescription::create(QStringLiteral("VirtualTreeChartPane"), theContext));
    auto *pane = dynamic_cast<VirtualTreeChartPane *>(container.currentPaneController());
    VirtualTree_3DView *view = pane ? pane->mainView3DView() : nullptr;
    if (!view) {
        state.SkipWithError("no pane");
        return;
    }
    while (view->isAligning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    for (int i = 0; i < 100 && !view->isActiveWindow(); ++i) {
        // Without a window manager the X server may leave the focus where it was.
        if (i == 20)
            QApplication::setActiveWindow(window);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    view->stopRendering();
    std::vector<VirtualTree_Person *> boxes;
    for (const auto &object : view->meshObjects())
        if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get()))
            boxes.push_back(box);
    int clicks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A box under the pointer: the camera on it, one frame to pick it.
        VirtualTree_Person *box = boxes[(std::size_t(clicks) * 977) % boxes.size()];
        std::shared_ptr<GLEngineMeshObject> object;
        for (const auto &candidate : view->meshObjects())
            if (candidate.get() == box)
                object = candidate;
        view->focusOnMeshObject(object);
        view->timerFired();
        for (int i = 0; i < 200 && std::abs(view->currentFocusedPoint().x - box->position().x) > 0.01f; ++i)
            view->handle(0.1f);
        view->setPointerLocation([view] { return QPointF(view->width() / 2.0, view->height() / 2.0); });
        view->makeCurrent();
        view->drawRect();
        view->doneCurrent();
        if (!view->objectUnderMouse()) {
            state.SkipWithError(view->isActiveWindow() ? "nothing under the pointer"
                                                       : "the pane's window is not active");
            break;
        }
        const QPointF at(view->width() / 2.0, view->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        press.setTimestamp(ulong(10000 * (clicks + 1)));
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        state.ResumeTiming();
        QCoreApplication::sendEvent(view, &press);
        QCoreApplication::sendEvent(view, &release);
        state.PauseTiming();
        if (pane->currentlyFocusedPerson() != view->objectUnderMouse()->person())
            state.SkipWithError("the click focused no box");
        ++clicks;
        state.ResumeTiming();
    }
    view->setPointerLocation(nullptr);
    state.counters["boxes"] = double(boxes.size());
    state.counters["active"] = view->isActiveWindow() ? 1 : 0;
    window->hide();
    theView->show();
    theView->activateWindow();
}
BENCHMARK(BM_ClickToAFocusedBox)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    bench::prepareGlApplication();
    QApplication application(argc, argv);

    registerModelClasses();
    VirtualTreeViews::registerPanes();
    TreeGenerator::Options options;
    options.persons = bench::personCount(10000);
    options.secondMarriages = true;
    const bench::GeneratedStore store(options);
    ObjectContext &context = *store.context;

    theContext = &context;
    TreeTestHost host;
    host.context = &context;
    theHost = &host;
    VirtualTree_3DView view;
    view.setHostSubViewController(&host);
    view.resize(800, 600);
    bench::showUntilDrawable(view, true);
    theView = &view;
    return bench::runBenchmarks(argc, argv);
}
