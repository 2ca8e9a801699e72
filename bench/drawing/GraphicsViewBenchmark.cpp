// The canvas over the benchmarks' chart of 10,000 drawables: a full repaint of the visible area,
// the repaint after moving one object (only its drawing extent), a drag of 1,000 selected objects
// per mouse move, a rubber band over every object, and a tiled PDF of four pages: of a chart drawn
// before, and the first print of a chart just read, whose text boxes lay out their text in it.

#include "bench/BenchSupport.h"
#include "bench/drawing/ChartLayer.h"
#include "drawing/views/GraphicsView.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {

struct Canvas {
    std::unique_ptr<Drawplane> layer;
    QScrollArea area;
    GraphicsView *view = new GraphicsView(layer.get());
    QImage target{1200, 800, QImage::Format_ARGB32_Premultiplied};

    explicit Canvas(std::unique_ptr<Drawplane> drawing = bench::makeChart()) : layer(std::move(drawing))
    {
        area.resize(1200, 800);
        area.setWidget(view);
        layer->setOptimalViewSizeForAllObjectsAndAdjustTopLeftWithDrawOffset(true);
    }
    void paint(const QRectF &rect)
    {
        QPainter painter(&target);
        painter.setClipRect(rect);
        view->drawRect(painter, rect);
    }
};

Canvas &canvas()
{
    static Canvas shared;
    return shared;
}

void BM_FullRepaint(benchmark::State &state)
{
    Canvas &c = canvas();
    c.view->setScalingFactor(100);
    for (auto _ : state)
        c.paint(QRectF(0, 0, 1200, 800));
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// Moving one box: the area the layer asks to redraw, painted.
class AreaView final : public DrawplaneView {
public:
    QRectF dirty;
    qreal scalingFactor() const override { return 100; }
    void setNeedsDisplayInRect(const QRectF &rect) override { dirty = dirty.united(rect); }
    void setNeedsDisplay() override {}
    QSizeF frameSize() const override { return {}; }
    void setFrameSize(const QSizeF &) override {}
    bool isObjectSelected(const GraphicsBaseObject *) const override { return false; }
};

void BM_RepaintAfterMovingOneObject(benchmark::State &state)
{
    Canvas &c = canvas();
    AreaView area;
    c.layer->addGraphicsView(&area);
    const GraphicsObjectPtr box = c.layer->objects()[85];
    qreal dx = 1;
    for (auto _ : state) {
        area.dirty = QRectF();
        box->moveObjectTo(box->origin() + QPointF(dx, 0));
        dx = -dx;
        c.paint(area.dirty);
    }
    c.layer->removeGraphicsView(&area);
}
BENCHMARK(BM_RepaintAfterMovingOneObject)->Unit(benchmark::kMillisecond);

void BM_DragThousandSelected(benchmark::State &state)
{
    Canvas &c = canvas();
    std::vector<GraphicsObjectPtr> selection;
    for (size_t i = 0; i < 1000; ++i)
        selection.push_back(c.layer->objects()[i]);
    c.view->setSelectedObjects(selection);
    const QPointF start = c.view->viewPointFromLayerPoint(selection.front()->centerPoint());
    c.view->mouseDownAt(start, {}, 1);
    int step = 0;
    for (auto _ : state) {
        ++step;
        c.view->mouseDraggedTo(start + QPointF(step % 40, step % 30));
    }
    c.view->mouseUpAt(start);
    c.view->setSelectedObjects({});
}
BENCHMARK(BM_DragThousandSelected)->Unit(benchmark::kMillisecond);

void BM_RubberBandOverEverything(benchmark::State &state)
{
    Canvas &c = canvas();
    const QPointF corner = c.view->viewPointFromLayerPoint({-20, -20});
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.view->setSelectedObjects({});
        c.view->mouseDownAt(corner, {}, 1);
        state.ResumeTiming();
        c.view->mouseDraggedTo(c.view->viewPointFromLayerPoint({17000.0 + (++step % 2), 10000}));
        state.PauseTiming();
        c.view->mouseUpAt(corner);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RubberBandOverEverything)->Unit(benchmark::kMillisecond);

// Four pages, each a quarter of the drawing (a little more: the pages overlap the middle).
void setUpFourPages(Canvas &c)
{
    const QRectF drawing = c.layer->optimalRectForAllObjects();
    PrintInfo info;
    info.pageLayout =
        QPageLayout(QPageSize(QSizeF(drawing.width() * 0.55, drawing.height() * 0.55), QPageSize::Point),
                    QPageLayout::Portrait, QMarginsF());
    c.view->setPrintInfo(info);
    c.view->setPrintsToMultiplePages(true);
    if (c.view->pageCount() != 4)
        bench::fail(u"the tiled print has %1 pages"_s.arg(c.view->pageCount()));
}

void printFourPages(Canvas &c)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(c.view->printInfo()->pageLayout);
    if (!c.view->printPages(writer))
        bench::fail(u"printing failed"_s);
    benchmark::DoNotOptimize(pdf.size());
}

void BM_TiledPdfOfFourPages(benchmark::State &state)
{
    Canvas &c = canvas();
    setUpFourPages(c);
    printFourPages(c); // drawn once before
    for (auto _ : state)
        printFourPages(c);
    c.view->setPrintsToMultiplePages(false);
}
BENCHMARK(BM_TiledPdfOfFourPages)->Unit(benchmark::kMillisecond);

// A chart read from its archive and printed before anything drew it: every text box lays out its
// text during the print. Reading the chart and setting up its view are not timed.
void BM_TiledPdfOfFourPagesFirstPrint(benchmark::State &state)
{
    const QByteArray archive = canvas().layer->data();
    for (auto _ : state) {
        state.PauseTiming();
        auto read = std::make_unique<Drawplane>();
        if (const Result<void> result = read->readObjectsFromData(archive); !result)
            bench::fail(result.error());
        auto c = std::make_unique<Canvas>(std::move(read));
        setUpFourPages(*c);
        state.ResumeTiming();
        printFourPages(*c);
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TiledPdfOfFourPagesFirstPrint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
