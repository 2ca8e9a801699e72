// The descendant chart, the chart editor and the fan chart over the generated tree of N persons
// (ARBORLY_BENCH_N, default 100,000), with the families they chart added to it. Goals: a
// descendant chart of 10,000 boxes builds in under 2 s and one of twice the boxes in at most
// 2.2 times that; the editor opens a saved chart of 10,000 drawables in under 1.5 s and connects
// 100 selected boxes in under 500 ms; a fan of ten generations builds in under 300 ms and repaints
// in under 30 ms.

#include "app/panes/PathPaneContainerController.h"
#include "charts/views/ChartBox.h"
#include "charts/views/ChartEditorView.h"
#include "charts/views/ChartEditorWindowController.h"
#include "charts/views/ChartView.h"
#include "charts/views/DescendantChartPane.h"
#include "charts/views/FanChartPane.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsBox.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "model/SavedChart.h"
#include "platform/store/ObjectContext.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "bench/BenchPaneDocument.h"
#include "bench/SavedTree.h"
#include "bench/charts/ChartPaneHarness.h"

#include <benchmark/benchmark.h>

#include <deque>

namespace {

// The year also gives the day, kept within 1 to 28: 1700 % 28 is 20, so a founder of 1700 is born
// on 21 JUN 1700.
Person *newPerson(ObjectContext &context, const QString &first, const QString &last, bool female, int year)
{
    Person *person = ContextOperations::createNewPerson(context);
    person->setFirstName(first);
    person->setLastName(last);
    person->setIsFemale(female);
    person->setBirthDate(QStringLiteral("%1 JUN %2").arg(1 + year % 28).arg(year));
    person->setBirthPlace(QStringLiteral("Bremen"));
    return person;
}

// A founding family whose descendants fill the chart with the given number of boxes: families
// have two and three children in turn, each child married, breadth first.
Family *descendants(ObjectContext &context, int boxes)
{
    // Numbers the calls, so each founding family and its descendants carry a last name of their
    // own: Nachfahr1, then Nachfahr2.
    static int made = 0;
    const QString name = QStringLiteral("Nachfahr%1").arg(++made);
    struct Pending {
        Family *family;
        int year;
    };
    Family *root = *ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(
        context, newPerson(context, QStringLiteral("Jakob"), name, false, 1700),
        newPerson(context, QStringLiteral("Maria"), name, true, 1702), {});
    std::deque<Pending> pending{{root, 1700}};
    // The founding family is the first box, and each child adds one more together with its
    // partner. For 6 boxes, the founders' two children bring the count to 3 and the first child's
    // three bring it to 6.
    int count = 1;
    int turn = 0;
    // The limit is tested here and again for each child, so the count ends exactly at boxes even
    // in the middle of a family.
    while (!pending.empty() && count < boxes) {
        const Pending parents = pending.front();
        pending.pop_front();
        const int children = 2 + (turn++ % 2);
        for (int i = 0; i < children && count < boxes; ++i, ++count) {
            // Children are born 25 years and more after the year kept for their parents: 1725 and
            // 1726 for the founders' two. The child's own year is queued with its family, so the
            // dates move on with each generation.
            const int year = parents.year + 25 + i;
            Person *child = newPerson(context, QStringLiteral("Kind%1").arg(count), name, i % 2 == 1, year);
            parents.family->addChildToFamily(child);
            Person *partner = newPerson(context, QStringLiteral("Partner%1").arg(count),
                                        QStringLiteral("Anders"), i % 2 == 0, year);
            const Result<Family *> family =
                i % 2 == 0 ? ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(
                                 context, partner, child, {})
                           : ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(context, child,
                                                                                               partner, {});
            if (!family)
                bench::fail(QStringLiteral("no family"));
            // New families join the end of the queue, so a generation is completed before the next
            // one starts and the tree stays evenly deep.
            pending.push_back({*family, year});
        }
    }
    context.processPendingChanges();
    return root;
}

// A person with every ancestor of ten generations.
Person *ancestors(ObjectContext &context)
{
    int made = 0;
    std::function<Person *(int, bool)> make = [&](int level, bool female) -> Person * {
        Person *person = newPerson(context, female ? QStringLiteral("Anna") : QStringLiteral("Johann"),
                                   QStringLiteral("Fan%1").arg(++made), female, 1990 - 30 * level);
        // Levels 0 to 10 are filled, which makes 2,047 persons, the oldest born in 1690. C++
        // leaves open which of the two make calls below runs first, so nothing may depend on which
        // parent gets the lower Fan number.
        if (level < 10) {
            if (!ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(
                    context, make(level + 1, false), make(level + 1, true), {person}))
                bench::fail(QStringLiteral("no family"));
        }
        return person;
    };
    Person *root = make(0, false);
    context.processPendingChanges();
    return root;
}

// A chart pane with its options set, built once.
struct Chart : ChartPaneHarness {
    Chart(ObjectContext &context, const QString &paneName, const QString &key, ManagedObject *object,
          const QVariantHash &options)
        : ChartPaneHarness(context, paneName, key, object)
    {
        // The hash hands out its entries in no fixed order, so the options must not depend on one
        // being set before another. The rebuild follows once all are in place.
        for (auto it = options.cbegin(); it != options.cend(); ++it)
            pane->setValueForKey(it.value(), it.key());
        pane->rebuild();
    }
};

// Keeps one family tree per box count, so the warm and the cold benchmark chart the same
// descendants and repeated calls add nothing to the shared tree. A count seen for the first time
// gets a null entry, which is then filled through the reference.
Family *descendantRoot(int boxes)
{
    static QHash<int, Family *> roots;
    Family *&slot = roots[boxes];
    if (!slot)
        slot = descendants(*bench::SavedTree::shared().context, boxes);
    return slot;
}

// With two and three children in turn, even 20,000 boxes take only about twelve generations, so a
// generationsCount of 30 leaves ample room.
void BM_DescendantChartBuild(benchmark::State &state)
{
    Chart chart(*bench::SavedTree::shared().context, QStringLiteral("DescendantChartPane"),
                QStringLiteral("familyObject"), descendantRoot(int(state.range(0))),
                {{QStringLiteral("generationsCount"), 30}});
    size_t boxes = 0;
    for (auto _ : state) {
        chart.pane->rebuild();
        // Reset in each iteration, so the counter reports the boxes of the last build and not a
        // sum over all of them. The cast leaves out the other drawables, such as lines.
        boxes = 0;
        for (const GraphicsObjectPtr &object : chart.pane->drawplane()->objects())
            boxes += dynamic_cast<const ChartBox *>(object.get()) ? 1 : 0;
    }
    state.counters["boxes"] = double(boxes);
}
// Three fixed iterations bound the running time, as the library would otherwise choose the number
// itself.
BENCHMARK(BM_DescendantChartBuild)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first build of a chart: no box's height is known from an earlier one.
void BM_DescendantChartBuildCold(benchmark::State &state)
{
    Chart chart(*bench::SavedTree::shared().context, QStringLiteral("DescendantChartPane"),
                QStringLiteral("familyObject"), descendantRoot(int(state.range(0))),
                {{QStringLiteral("generationsCount"), 30}});
    for (auto _ : state) {
        state.PauseTiming();
        // Called before every rebuild, since the constructor and the previous iteration have both
        // built this chart already.
        ChartBox::forgetFittedHeights();
        state.ResumeTiming();
        chart.pane->rebuild();
    }
}
BENCHMARK(BM_DescendantChartBuildCold)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A saved chart of 10,000 drawables: 5,000 boxes of a descendant chart and their lines.
SavedChart *savedDescendantChart()
{
    // Made on the first call and kept, so later calls return the same chart without building the
    // pane again.
    static SavedChart *chart = nullptr;
    if (chart)
        return chart;
    ObjectContext &context = *bench::SavedTree::shared().context;
    // This pane serves only to draw the chart and ends with the function. What later callers use
    // is the SavedChart in the shared context.
    Chart source(context, QStringLiteral("DescendantChartPane"), QStringLiteral("familyObject"),
                 descendantRoot(5000), {{QStringLiteral("generationsCount"), 30}});
    chart = dynamic_cast<SavedChart *>(*context.insertNewObject(QStringLiteral("SavedChart")));
    chart->setTitle(QStringLiteral("Bench"));
    chart->setDrawplane(*source.pane->drawplane());
    return chart;
}

// Times the whole way from the archive to a shown editor: reading the layer, making the window and
// handling its first events.
void BM_ChartEditorOpen(benchmark::State &state)
{
    SavedChart *chart = savedDescendantChart();
    bench::BenchPaneDocument document(bench::SavedTree::shared().context.get());
    size_t objects = 0;
    for (auto _ : state) {
        // Each iteration needs a layer of its own, because the editor takes over its ownership.
        auto layer = std::make_unique<Drawplane>();
        if (!layer->readObjectsFromData(chart->drawplaneData()))
            bench::fail(QStringLiteral("chart not read"));
        ChartEditorWindowController editor(&document, std::move(layer), chart);
        editor.show();
        // Showing a window only queues part of its work in Qt. Handling the events here brings
        // that work into the measured time.
        QCoreApplication::processEvents();
        objects = editor.drawplane()->objects().size();
    }
    state.counters["drawables"] = double(objects);
}
BENCHMARK(BM_ChartEditorOpen)->Unit(benchmark::kMillisecond);

// Connects the same hundred boxes in every iteration and removes the new lines again with the
// clock stopped, so each run starts from boxes alone.
void BM_ChartEditorConnectHundred(benchmark::State &state)
{
    bench::BenchPaneDocument document(bench::SavedTree::shared().context.get());
    auto layer = std::make_unique<Drawplane>();
    std::vector<GraphicsObjectPtr> boxes;
    for (int i = 0; i < 100; ++i) {
        auto box = GraphicsBaseObject::create<GraphicsBox>(layer.get());
        // Lays the boxes out in ten rows of ten: box 37 is in column 7 of row 3 and goes to (1120,
        // 360).
        box->moveObjectTo(QPointF(160 * (i % 10), 120 * (i / 10)));
        layer->addGraphicsObject(box);
        // Kept apart from the layer, which moves into the editor, as the selection needs the same
        // boxes in each iteration.
        boxes.push_back(box);
    }
    ChartEditorWindowController editor(&document, std::move(layer), nullptr);
    editor.show();
    int lines = 0;
    for (auto _ : state) {
        editor.view()->setSelectedObjects(boxes);
        lines = editor.connect();
        state.PauseTiming();
        // The lines are collected first and removed afterwards, because removing them inside the
        // loop would change the list it is walking through.
        std::vector<GraphicsObjectPtr> made;
        for (const GraphicsObjectPtr &object : editor.drawplane()->objects()) {
            if (dynamic_cast<const GraphicsConnectionLine *>(object.get()))
                made.push_back(object);
        }
        editor.drawplane()->removeGraphicsObjects(made);
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_ChartEditorConnectHundred)->Unit(benchmark::kMillisecond);

Person *fanRoot()
{
    // Initialised on the first call only, so the build and repaint benchmarks share one pedigree.
    static Person *root = ancestors(*bench::SavedTree::shared().context);
    return root;
}

// The argument is the angle of the fan, 270 or 360. The segments counter takes in every object on
// the layer, whatever its class.
void BM_FanChartBuild(benchmark::State &state)
{
    Chart chart(*bench::SavedTree::shared().context, QStringLiteral("FanChartPane"),
                QStringLiteral("personObject"), fanRoot(),
                {{QStringLiteral("generations"), 10}, {QStringLiteral("angle"), double(state.range(0))}});
    size_t segments = 0;
    for (auto _ : state) {
        chart.pane->rebuild();
        segments = chart.pane->drawplane()->objects().size();
    }
    state.counters["segments"] = double(segments);
}
BENCHMARK(BM_FanChartBuild)->Arg(270)->Arg(360)->Unit(benchmark::kMillisecond);

// Repaints the full circle of ten generations off screen, at the scale in per cent given by the
// argument.
void BM_FanChartRepaint(benchmark::State &state)
{
    Chart chart(*bench::SavedTree::shared().context, QStringLiteral("FanChartPane"),
                QStringLiteral("personObject"), fanRoot(),
                {{QStringLiteral("generations"), 10}, {QStringLiteral("angle"), 360.0}});
    ChartView *view = chart.pane->graphicsView();
    view->setScalingFactor(double(state.range(0)));
    QScrollArea *area = chart.pane->scrollContainerView();
    const QSize visible = area ? area->viewport()->size() : QSize(1200, 800);
    view->focusPoint(chart.pane->drawplane()->optimalRectForAllObjects().center());
    // Read only after scaling and focusing, both of which can move the scroll bars. Without a
    // scroll area the view is drawn from its origin.
    const QPoint offset =
        area ? QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()) : QPoint();
    // One image serves all iterations, so its allocation stays out of the measured time.
    QImage image(visible, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.translate(-offset);
        view->drawRect(painter, QRectF(offset, QSizeF(visible)));
    }
}
BENCHMARK(BM_FanChartRepaint)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

} // namespace
