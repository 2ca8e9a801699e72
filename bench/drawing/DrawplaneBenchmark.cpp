// The drawing layer with 10,000 drawables, shaped like a large chart: person boxes with rich
// text in rows, connection lines between neighbours, free lines and free texts. Measures the
// chart built (with the library's boxes, and with boxes that make their own defaults), the chart
// archive both ways (read also with such boxes), rendering to an image (also at the size a saved
// chart's thumbnail is scaled from) and to PNG, a hit test,
// one property written to 1,000 selected objects with a view attached, and 1,000 of 2,000
// objects sent to the back.

#include "bench/BenchSupport.h"
#include "bench/drawing/ChartLayer.h"
#include "drawing/objects/DrawableRegistry.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/DrawplaneView.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsFramedTextBox.h"
#include "drawing/objects/GraphicsText.h"
#include "platform/foundation/PropertyList.h"

#include <QColor>
#include <QGuiApplication>
#include <QSet>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A view that only remembers what it was asked, as a canvas would before it paints.
class CountingView final : public DrawplaneView {
public:
    QSet<const GraphicsBaseObject *> selection;
    QRectF dirty;
    QSizeF frame;
    qreal scalingFactor() const override { return 100; }
    void setNeedsDisplayInRect(const QRectF &rect) override { dirty = dirty.united(rect); }
    void setNeedsDisplay() override {}
    QSizeF frameSize() const override { return frame; }
    void setFrameSize(const QSizeF &size) override { frame = size; }
    bool isObjectSelected(const GraphicsBaseObject *object) const override
    {
        return selection.contains(object);
    }
};

Drawplane &chart()
{
    static const std::unique_ptr<Drawplane> layer = bench::makeChart();
    if (layer->objects().size() != 10000)
        bench::fail(u"the benchmark chart holds %1 objects"_s.arg(layer->objects().size()));
    return *layer;
}

// Building the chart: every drawable made with its class's standard properties, given its
// values and added to the layer inside one editing bracket.
void BM_BuildChart(benchmark::State &state)
{
    for (auto _ : state) {
        std::unique_ptr<Drawplane> layer = bench::makeChart();
        benchmark::DoNotOptimize(layer->objects().size());
        state.PauseTiming();
        layer.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildChart)->Unit(benchmark::kMillisecond);

// A person box as a chart makes it: a text box with a key of its own, whose class does not declare
// its defaults state-free, so each box makes its own standard properties.
class OwnDefaultsBox final : public GraphicsFramedTextBox {
protected:
    void addStandardProperties() override
    {
        GraphicsFramedTextBox::addStandardProperties();
        m_properties.insert(u"markedAsDead"_s, 0);
    }
};

void BM_BuildChartWithOwnDefaults(benchmark::State &state)
{
    for (auto _ : state) {
        std::unique_ptr<Drawplane> layer = bench::makeChart<OwnDefaultsBox>();
        benchmark::DoNotOptimize(layer->objects().size());
        state.PauseTiming();
        layer.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildChartWithOwnDefaults)->Unit(benchmark::kMillisecond);

void readRepeatedly(benchmark::State &state, const QByteArray &data)
{
    for (auto _ : state) {
        auto read = std::make_unique<Drawplane>();
        const Result<void> result = read->readObjectsFromData(data);
        if (!result)
            bench::fail(result.error());
        benchmark::DoNotOptimize(read->objects().size());
        state.PauseTiming(); // tearing the layer down is not reading it
        read.reset();
        state.ResumeTiming();
    }
}

void BM_ReadChartWithOwnDefaults(benchmark::State &state)
{
    DrawableRegistry::registerClass<OwnDefaultsBox>(u"OwnDefaultsBox"_s);
    readRepeatedly(state, bench::makeChart<OwnDefaultsBox>()->data());
}
BENCHMARK(BM_ReadChartWithOwnDefaults)->Unit(benchmark::kMillisecond);

// 2,000 boxes, every second one of them to be sent to the back.
struct Reordering {
    Drawplane layer;
    std::vector<GraphicsObjectPtr> half;
    Reordering()
    {
        layer.beginEditing();
        for (int i = 0; i < 2000; ++i) {
            auto box = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
            box->setPropertyValue(u"origin"_s, QPointF((i % 50) * 20.0, (i / 50) * 30.0));
            layer.addGraphicsObject(box);
            if (i % 2)
                half.push_back(box);
        }
        layer.endEditing();
    }
};

// 1,000 of 2,000 objects sent to the back in one call.
void BM_SendHalfToBackInOneCall(benchmark::State &state)
{
    Reordering r;
    CountingView view;
    r.layer.addGraphicsView(&view);
    for (auto _ : state) {
        r.layer.sendToBack(r.half);
        benchmark::DoNotOptimize(r.layer.objects().data());
    }
    r.layer.removeGraphicsView(&view);
}
BENCHMARK(BM_SendHalfToBackInOneCall)->Unit(benchmark::kMillisecond);

// The same one object at a time inside an editing bracket, as a chart sends each new line back.
void BM_SendHalfToBackOneByOneWhileEditing(benchmark::State &state)
{
    Reordering r;
    CountingView view;
    r.layer.addGraphicsView(&view);
    for (auto _ : state) {
        r.layer.beginEditing();
        for (const GraphicsObjectPtr &object : r.half)
            r.layer.sendToBack(object);
        r.layer.endEditing();
        benchmark::DoNotOptimize(r.layer.objects().data());
    }
    r.layer.removeGraphicsView(&view);
}
BENCHMARK(BM_SendHalfToBackOneByOneWhileEditing)->Unit(benchmark::kMillisecond);

// A chart saved again unchanged: every drawable writes the property archive it kept. The first
// save of a fresh chart encodes them all (the case of BM_ArchiveChartAllChanged), so it is done
// before the timing starts, whichever benchmark runs first.
void BM_ArchiveChart(benchmark::State &state)
{
    Drawplane &layer = chart();
    if (layer.data().isEmpty())
        bench::fail(u"the chart did not archive"_s);
    for (auto _ : state) {
        const QByteArray data = layer.data();
        if (data.isEmpty())
            bench::fail(u"the chart did not archive"_s);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_ArchiveChart)->Unit(benchmark::kMillisecond);

// Every drawable changed since the last save: each property archive is written anew.
void BM_ArchiveChartAllChanged(benchmark::State &state)
{
    Drawplane &layer = chart();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (const GraphicsObjectPtr &object : layer.objects())
            object->setPropertyValue(u"benchRound"_s, round);
        state.ResumeTiming();
        const QByteArray data = layer.data();
        if (data.isEmpty())
            bench::fail(u"the chart did not archive"_s);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_ArchiveChartAllChanged)->Unit(benchmark::kMillisecond);

void BM_ReadChart(benchmark::State &state)
{
    readRepeatedly(state, chart().data());
}
BENCHMARK(BM_ReadChart)->Unit(benchmark::kMillisecond);

// The share of reading that parsing the outer property list takes.
void BM_ParseChartPropertyList(benchmark::State &state)
{
    const QByteArray data = chart().data();
    for (auto _ : state) {
        const Result<QVariant> plist = PropertyList::fromData(data);
        if (!plist)
            bench::fail(plist.error());
        benchmark::DoNotOptimize(plist->typeId());
    }
}
BENCHMARK(BM_ParseChartPropertyList)->Unit(benchmark::kMillisecond);

void BM_RenderChartImage(benchmark::State &state)
{
    Drawplane &layer = chart();
    for (auto _ : state) {
        const QImage image = layer.pngImage();
        if (image.isNull())
            bench::fail(u"no image"_s);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RenderChartImage)->Unit(benchmark::kMillisecond);

// The image a saved chart's thumbnail (256 points) is scaled from: four times its size.
void BM_RenderChartImageForTheThumbnail(benchmark::State &state)
{
    Drawplane &layer = chart();
    for (auto _ : state) {
        const QImage image = layer.pngImage(4 * 256);
        if (image.isNull())
            bench::fail(u"no image"_s);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RenderChartImageForTheThumbnail)->Unit(benchmark::kMillisecond);

void BM_RenderChartPng(benchmark::State &state)
{
    Drawplane &layer = chart();
    for (auto _ : state) {
        const QByteArray png = layer.pngData();
        if (png.isEmpty())
            bench::fail(u"no PNG"_s);
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_RenderChartPng)->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State &state)
{
    Drawplane &layer = chart();
    // A point on the first box row, below every other object: the walk passes all of them.
    const QPointF point(10, 10);
    for (auto _ : state) {
        const GraphicsObjectPtr hit = layer.objectAtPoint(point);
        if (!hit)
            bench::fail(u"the hit test missed"_s);
        benchmark::DoNotOptimize(hit.get());
    }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

void BM_SetPropertyOfSelection(benchmark::State &state)
{
    Drawplane &layer = chart();
    CountingView view;
    layer.addGraphicsView(&view);
    std::vector<GraphicsObjectPtr> selection;
    for (size_t i = 0; i < 1000; ++i)
        selection.push_back(layer.objects()[i * 3]);
    for (const GraphicsObjectPtr &object : selection)
        view.selection.insert(object.get());
    int round = 0;
    for (auto _ : state) {
        const QColor colour = (++round % 2) ? QColor(200, 40, 40) : QColor(40, 40, 200);
        for (const GraphicsObjectPtr &object : selection)
            object->setPropertyValue(u"fillColor"_s, colour);
        benchmark::DoNotOptimize(view.dirty);
    }
    layer.removeGraphicsView(&view);
}
BENCHMARK(BM_SetPropertyOfSelection)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
