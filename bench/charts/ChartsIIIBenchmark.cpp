// The family chart and the timeline over the generated tree of N persons (ARBORLY_BENCH_N, default
// 100,000). Goals: a family chart of level 8 and then 12 builds in under 2 s each, the second not
// quadratically slower; the timeline of the whole tree (about 70,000 bars) builds in under 4 s with
// a peak under 600 MB, repaints while scrolling in under 30 ms, draws its ruler in under 5 ms,
// shows the historical events of a click in under 200 ms, and saves in under 5 s and reads back.

#include "app/panes/PathPaneContainerController.h"
#include "charts/views/ChartBox.h"
#include "charts/views/ChartView.h"
#include "charts/views/FamilyChartBox.h"
#include "charts/views/FamilyChartPane.h"
#include "charts/views/TimeLineChartObject.h"
#include "charts/views/TimeLineChartPane.h"
#include "charts/views/TimeLineTopTimeBarView.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/RichTextDocument.h"
#include "drawing/objects/TableHtmlImport.h"
#include "editing/history/HistoryEventsWidget.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "model/SavedChart.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "bench/BenchPaneDocument.h"
#include "bench/SavedTree.h"
#include "bench/charts/ChartPaneHarness.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

// The process's peak resident memory in MB.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    }
    return 0;
}

// The processor time of every thread of the process so far.
double processCpuSeconds()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

using Pane = ChartPaneHarness;

// A person of the generated tree with parents, a partner and children: a chart that grows in
// every direction.
Person *wellConnectedPerson()
{
    static Person *found = [] {
        const auto persons =
            bench::SavedTree::shared().context->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
        if (!persons)
            bench::fail(QStringLiteral("no persons"));
        Person *best = nullptr;
        int bestScore = -1;
        const qsizetype middle = persons->size() / 2;
        for (qsizetype i = middle; i < std::min<qsizetype>(persons->size(), middle + 2000); ++i) {
            auto *person = dynamic_cast<Person *>(persons->at(i));
            int score = 0;
            for (Family *family : person->familiesWithPersonAsParent())
                score += 1 + int(family->allChildsInFamily().size());
            score += person->familiesWithPersonAsChild().isEmpty() ? 0 : 3;
            if (score > bestScore) {
                bestScore = score;
                best = person;
            }
        }
        return best;
    }();
    return found;
}

void BM_FamilyChartBuild(benchmark::State &state)
{
    Pane chart(*bench::SavedTree::shared().context, QStringLiteral("FamilyChartPane"),
               QStringLiteral("personObject"), wellConnectedPerson());
    chart.pane->setValueForKey(int(state.range(0)), QStringLiteral("level"));
    auto *pane = static_cast<FamilyChartPane *>(chart.pane);
    size_t boxes = 0;
    for (auto _ : state) {
        pane->rebuild();
        boxes = 0;
        for (const GraphicsObjectPtr &object : pane->drawplane()->objects())
            boxes += dynamic_cast<const FamilyChartBox *>(object.get()) ? 1 : 0;
    }
    state.counters["boxes"] = double(boxes);
    state.counters["bubbles"] = double(pane->bubbles().size());
}
BENCHMARK(BM_FamilyChartBuild)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(2);

// The first build of a chart: no box's height is known from an earlier one.
void BM_FamilyChartBuildCold(benchmark::State &state)
{
    Pane chart(*bench::SavedTree::shared().context, QStringLiteral("FamilyChartPane"),
               QStringLiteral("personObject"), wellConnectedPerson());
    chart.pane->setValueForKey(int(state.range(0)), QStringLiteral("level"));
    double processSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ChartBox::forgetFittedHeights();
        const double before = processCpuSeconds();
        state.ResumeTiming();
        chart.pane->rebuild();
        processSeconds += processCpuSeconds() - before;
    }
    // What all threads spent: with the texts laid out on helpers, more than the main thread's.
    state.counters["processCpuMs"] = 1000 * processSeconds / double(state.iterations());
}
BENCHMARK(BM_FamilyChartBuildCold)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(2);

// Out of line: a profiler can count the instructions of the layout alone.
[[gnu::noinline]] double layOutBoxTexts(const std::vector<std::pair<QString, qreal>> &texts,
                                        TableHtmlImport::Kept *kept)
{
    double heights = 0;
    for (const auto &[html, width] : texts) {
        RichTextDocument text;
        heights += text.layOut(html, width, kept).height();
    }
    return heights;
}

// The texts of a level-12 family chart's boxes laid out one after the other on one thread: the
// cost per text, apart from the threads and the rest of the build. Arg 1 copies each table from
// the one of its shape, as the measurers do; 0 builds each table anew.
void BM_FamilyChartBoxTextsLaidOut(benchmark::State &state)
{
    static const std::vector<std::pair<QString, qreal>> texts = [] {
        Pane chart(*bench::SavedTree::shared().context, QStringLiteral("FamilyChartPane"),
                   QStringLiteral("personObject"), wellConnectedPerson());
        chart.pane->setValueForKey(12, QStringLiteral("level"));
        chart.pane->rebuild();
        std::vector<std::pair<QString, qreal>> found;
        for (const GraphicsObjectPtr &object : chart.pane->drawplane()->objects()) {
            if (const auto *box = dynamic_cast<const FamilyChartBox *>(object.get())) {
                const qreal inset = box->numberProperty(QStringLiteral("textRectInset"), 2);
                found.emplace_back(box->richTextProperty(QStringLiteral("attributedString")),
                                   box->size().width() - 2 * inset);
            }
            if (found.size() == 2000)
                break;
        }
        return found;
    }();
    TableHtmlImport::Kept kept;
    const bool fromKept = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(layOutBoxTexts(texts, fromKept ? &kept : nullptr));
    state.counters["texts"] = double(texts.size());
    state.counters["usPerText"] =
        benchmark::Counter(double(texts.size()) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FamilyChartBoxTextsLaidOut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct Timeline {
    Pane chart{*bench::SavedTree::shared().context, QStringLiteral("TimeLineChartPane"), QString(), nullptr};
    TimeLineChartPane *pane() const { return static_cast<TimeLineChartPane *>(chart.pane); }
};

void BM_TimeLineBuild(benchmark::State &state)
{
    // The tree alone, loaded before the chart: what the chart adds is the difference.
    (void)bench::SavedTree::shared();
    const double treePeak = peakMegabytes();
    Timeline timeline;
    size_t bars = 0;
    for (auto _ : state) {
        timeline.pane()->rebuild();
        bars = timeline.pane()->drawplane()->objects().size();
    }
    state.counters["objects"] = double(bars);
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["tree_peak_MB"] = treePeak;
    state.counters["view_height"] = timeline.pane()->graphicsView()->height();
}
BENCHMARK(BM_TimeLineBuild)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TimeLineRepaintScrolling(benchmark::State &state)
{
    Timeline timeline;
    ChartView *view = timeline.pane()->graphicsView();
    view->setScalingFactor(100);
    QCoreApplication::processEvents();
    QScrollArea *area = timeline.pane()->scrollContainerView();
    const QSize visible = area ? area->viewport()->size() : QSize(1200, 800);
    QImage image(visible, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    const int rows = std::max(1, view->height() - visible.height());
    for (auto _ : state) {
        // A scroll to another part of the tree, then the repaint of what is visible.
        const QPoint offset(0, int((step++ * 7919LL) % rows));
        QPainter painter(&image);
        painter.translate(-offset);
        view->drawRect(painter, QRectF(offset, QSizeF(visible)));
    }
}
BENCHMARK(BM_TimeLineRepaintScrolling)->Unit(benchmark::kMillisecond);

void BM_TimeLineRuler(benchmark::State &state)
{
    Timeline timeline;
    TimeLineTopTimeBarView *ruler = timeline.pane()->topTimeBarView();
    if (!ruler)
        bench::fail(QStringLiteral("no ruler"));
    QImage image(ruler->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        ruler->render(&image);
}
BENCHMARK(BM_TimeLineRuler)->Unit(benchmark::kMillisecond);

void BM_TimeLineClick(benchmark::State &state)
{
    Timeline timeline;
    ChartView *view = timeline.pane()->graphicsView();
    const double z = view->scalingFactor() / 100;
    const QPointF point((timeline.pane()->axisStartX() + timeline.pane()->axisEndX()) / 2 * z, 200);
    for (auto _ : state) {
        timeline.pane()->didClickAtPoint(point, view);
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (HistoryEventsWidget *history = timeline.pane()->historyEventsWidget())
            history->close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TimeLineClick)->Unit(benchmark::kMillisecond);

void BM_TimeLineSaveAndRead(benchmark::State &state)
{
    Timeline timeline;
    ObjectContext &context = *bench::SavedTree::shared().context;
    auto *chart = dynamic_cast<SavedChart *>(*context.insertNewObject(QStringLiteral("SavedChart")));
    size_t read = 0;
    double saveSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        chart->setDrawplane(*timeline.pane()->drawplane());
        saveSeconds = clock.nsecsElapsed() / 1e9;
        auto layer = std::make_unique<Drawplane>();
        if (const Result<void> ok = layer->readObjectsFromData(chart->drawplaneData()); !ok)
            bench::fail(ok.error());
        read = layer->objects().size();
    }
    state.counters["save_s"] = saveSeconds;
    state.counters["objects"] = double(read);
    state.counters["MB"] = double(chart->drawplaneData().size()) / 1e6;
    (void)context.deleteObject(chart);
}
BENCHMARK(BM_TimeLineSaveAndRead)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
