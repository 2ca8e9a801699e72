// The GL engine under Xvfb on Mesa's software renderer: a frame of our models at 100, 1,000 and
// 10,000 objects (lit, culled, in an 800 × 600 view with four samples), reading a model, and the
// 4096-pixel-wide image of 10,000 objects written as a PNG. scripts/bench runs it under xvfb-run.

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineMeshData.h"
#include "gl/engine/GLEngineModels.h"
#include "tests/gl/sandbox/SandboxScene.h"

#include <QApplication>
#include <QBuffer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "bench/gl/GlBenchHarness.h"

#include <cmath>

namespace {

// Shared by the benchmarks here: main points it at its one view, already drawable, before any of
// them run. The scene stays in that view from one benchmark to the next, so a benchmark that draws
// calls fillScene first to replace what the last one left.
SandboxView *theView = nullptr;

// n objects of the model in a cube of rows 1.5 apart, all in view.
void fillScene(const QString &model, int n)
{
    // The loop walks a copy of the list, because removing objects changes the view's own.
    for (const auto &object : std::vector(theView->meshObjects()))
        theView->removeMeshObject(object);
    // The smallest cube that holds n: 100 objects give side 5 and offset 3, so each axis runs from
    // -3 to 3 around the origin and the last layers may stay unfilled.
    const int side = int(std::ceil(std::cbrt(double(n))));
    const float offset = (float(side) - 1.0f) * 0.75f;
    for (int i = 0; i < n; ++i) {
        const GLEngineVertex at{float(i % side) * 1.5f - offset, float((i / side) % side) * 1.5f - offset,
                                float(i / (side * side)) * 1.5f - offset};
        theView->addModel(model, at, {0.4f + 0.5f * float(i % 3) / 2.0f, 0.6f, 0.9f, 1.0f});
    }
    theView->setDistanceBounds(1.0f, 400.0f);
    // The distance grows with the cube: side 5 gives 14.25 and side 22, for 10,000 objects, gives
    // 62.7, both inside the bounds set above.
    theView->setTargetDistance(std::max(4.0f, float(side) * 1.5f * 1.9f));
    theView->setTargetRotation({25.0f, -35.0f, 0.0f});
    theView->settleCamera();
}

void BM_Frame(benchmark::State &state)
{
    const QString model = GLEngineModels::names().at(int(state.range(0)));
    const int n = int(state.range(1));
    fillScene(model, n);
    theView->makeCurrent();
    for (auto _ : state) {
        theView->drawRect();
        // Waits until the frame is really rendered; without it the time could cover little more
        // than issuing the commands.
        glFinish();
    }
    theView->doneCurrent();
    state.SetLabel(model.toStdString());
    // Counts the whole scene, three vertices to a triangle, whatever culling leaves out.
    state.counters["triangles"] = double(theView->model(model)->vertexCount() / 3 * n);
}

void frameArguments(benchmark::internal::Benchmark *b)
{
    // The model's index comes first and the object count second, the order in which BM_Frame reads
    // its ranges.
    for (int model = 0; model < int(GLEngineModels::names().size()); ++model)
        for (const int n : {100, 1000, 10000})
            b->Args({model, n});
}
BENCHMARK(BM_Frame)->Apply(frameArguments)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_ReadModel(benchmark::State &state)
{
    const QString model = GLEngineModels::names().at(int(state.range(0)));
    for (auto _ : state) {
        auto data =
            GLEngineMesh::meshDataFrom3DSFileInResources(GLEngineModels::folder() + u'/' + model + u".3ds");
        benchmark::DoNotOptimize(data->vertexCount());
    }
    state.SetLabel(model.toStdString());
}
// Both ends are included, so names() must hold at least seven models.
BENCHMARK(BM_ReadModel)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

void BM_SavePng4096Of10000Objects(benchmark::State &state)
{
    fillScene(QStringLiteral("Rounded Cube"), 10000);
    QTemporaryDir folder;
    for (auto _ : state) {
        const bool saved = theView->saveAsImageDidEnd(folder.filePath(QStringLiteral("view.png")));
        if (!saved)
            state.SkipWithError("the image was not saved");
    }
}
BENCHMARK(BM_SavePng4096Of10000Objects)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    bench::prepareGlApplication();
    QApplication application(argc, argv);
    // Declared after the application, so it is destroyed before it.
    SandboxView view;
    view.resize(800, 600);
    bench::showUntilDrawable(view);
    theView = &view;
    return bench::runBenchmarks(argc, argv);
}
