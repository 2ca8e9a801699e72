// The ancestor chart of a full ten-generation pedigree (2,047 boxes) added to the generated tree
// of N persons (ARBORLY_BENCH_N, default 100,000). Goals: it builds in under 600 ms without
// pictures and under 1.2 s with them; a full repaint of the window's view takes under 30 ms at
// 100 % and under 150 ms at 25 %; saving it (archive and thumbnail) under 1 s, reading it back
// under 500 ms. And, on a tree of 2,157 persons: opening the document and writing a five-generation
// chart as PDF, as one step, in under 155 ms.

#include "app/panes/PathPaneContainerController.h"
#include "charts/views/AncestorChartPane.h"
#include "charts/views/ChartBox.h"
#include "charts/views/ChartView.h"
#include "charts/views/ChartsViews.h"
#include "drawing/objects/Drawplane.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaPicture.h"
#include "model/ModelClasses.h"
#include "model/Person.h"
#include "model/SavedChart.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "bench/BenchPaneDocument.h"
#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

namespace {

// The deepest level of the pedigree, counted from the root at level 0. Levels 0 to 10 make eleven
// rows, and 2^11 - 1 gives the 2,047 persons.
constexpr int generations = 10;

// Encodes a plain 60 × 80 image as PNG in memory, so the benchmark needs no picture file on disk.
QByteArray portrait()
{
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(QColor(60, 110, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A person with every ancestor of ten generations, each with a birth and a death.
Person *pedigree(ObjectContext &context, bool pictures)
{
    // Encoded once, outside the recursion, so that all persons of the pedigree are given the same
    // bytes.
    const QByteArray picture = portrait();
    int made = 0;
    // A std::function, because the lambda has to call itself by name. It captures by reference,
    // which holds as long as it is called only inside this function.
    std::function<Person *(int, bool)> make = [&](int level, bool female) -> Person * {
        Person *person = ContextOperations::createNewPerson(context);
        person->setFirstName(female ? QStringLiteral("Anna") : QStringLiteral("Johann"));
        person->setLastName(QStringLiteral("Pedigree%1").arg(++made));
        person->setIsFemale(female);
        // The day stays within 1 to 28 and so exists in any month. The root, with made at 1 and
        // level 0, gets 2 MAY 1990; level 10 is born in 1690.
        person->setBirthDate(QStringLiteral("%1 MAY %2").arg(1 + made % 28).arg(1990 - 30 * level));
        person->setBirthPlace(QStringLiteral("Hamburg"));
        // Levels 0 to 2 get no death date. Level 3 is born in 1900 and dies in 1960, and the gap
        // of sixty years is the same at the levels above it.
        if (level > 2)
            person->setDeathDate(QStringLiteral("3 JAN %1").arg(2050 - 30 * level));
        if (pictures)
            person->createNewMediaPicture()->setPictureData(picture);
        if (level < generations) {
            // The father's whole line is made before the mother is: below the root he is
            // Pedigree2, his line runs to Pedigree1024, and she is Pedigree1025. Both must exist
            // before the family that joins them to this person.
            Person *father = make(level + 1, false);
            Person *mother = make(level + 1, true);
            if (!ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(context, father, mother,
                                                                                   {person}))
                bench::fail(QStringLiteral("no family"));
        }
        return person;
    };
    Person *root = make(0, false);
    context.processPendingChanges();
    return root;
}

// An ancestor chart opened in a pane container of its own. The member order matters: container
// takes the address of document, and view comes from container, so each must be initialised before
// the next. The pane pointer is borrowed from the container and is of no use after it.
struct Chart {
    bench::BenchPaneDocument document;
    PathPaneContainerController container{&document};
    QWidget *view = container.view();
    AncestorChartPane *pane = nullptr;

    Chart(ObjectContext &context, Person *person, int generationsCount) : document(&context)
    {
        auto description = FunctionPaneDescription::create(QStringLiteral("AncestorChartPane"), &context);
        // The person goes into the attributes before the description is appended, so the pane
        // finds it there from the moment it is opened.
        description->localFunctionPaneAttributes().insert(QStringLiteral("personObject"),
                                                          KeyValueCoding::toVariant(person));
        view->resize(1200, 800);
        view->show();
        container.appendFunctionPaneWithFunctionPaneDescription(description);
        // The cast yields null when the container has no current pane or one of another class. The
        // lines below use pane unchecked, so that case has to end here.
        pane = dynamic_cast<AncestorChartPane *>(container.currentPaneController());
        if (!pane)
            bench::fail(QStringLiteral("no chart pane"));
        // Set before the rebuild, so that the constructor leaves a chart already built with the
        // wanted number of generations.
        pane->setValueForKey(generationsCount, QStringLiteral("generationsCount"));
        pane->rebuild();
    }
};

// Makes each of the two pedigrees on first demand and keeps it. The library may call a benchmark
// function several times while it settles the iteration count; without the static pointers each
// call would add another 2,047 persons to the shared tree.
Person *pedigreeRoot(bool pictures)
{
    static Person *plain = nullptr;
    static Person *withPictures = nullptr;
    // A reference to the pointer itself, so the assignment below fills the static variable and not
    // a copy.
    Person *&slot = pictures ? withPictures : plain;
    if (!slot)
        slot = pedigree(*bench::SavedTree::shared().context, pictures);
    return slot;
}

// Times a rebuild of a chart that the Chart constructor has already built once. The argument
// selects the pedigree: 0 without pictures, 1 with them.
void BM_AncestorChartBuild(benchmark::State &state)
{
    const bool pictures = state.range(0) != 0;
    Chart chart(*bench::SavedTree::shared().context, pedigreeRoot(pictures), generations);
    size_t objects = 0;
    for (auto _ : state) {
        chart.pane->rebuild();
        objects = chart.pane->drawplane()->objects().size();
    }
    state.counters["objects"] = double(objects);
}
BENCHMARK(BM_AncestorChartBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first build of a chart: no box's height is known from an earlier one.
void BM_AncestorChartBuildCold(benchmark::State &state)
{
    const bool pictures = state.range(0) != 0;
    Chart chart(*bench::SavedTree::shared().context, pedigreeRoot(pictures), generations);
    for (auto _ : state) {
        state.PauseTiming();
        // Needed in every iteration, the first included: the constructor's build and each timed
        // rebuild come before the next one and would leave their heights to it.
        ChartBox::forgetFittedHeights();
        state.ResumeTiming();
        chart.pane->rebuild();
    }
}
BENCHMARK(BM_AncestorChartBuildCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Paints the visible part of the chart into an image instead of waiting for the window system to
// ask for a repaint. The argument is the scale in per cent.
void BM_AncestorChartRepaint(benchmark::State &state)
{
    Chart chart(*bench::SavedTree::shared().context, pedigreeRoot(false), generations);
    ChartView *view = chart.pane->graphicsView();
    // The scale is set before the view is focused, since the scroll position read further down has
    // to belong to the scaled chart.
    view->setScalingFactor(double(state.range(0)));
    QScrollArea *area = chart.pane->scrollContainerView();
    const QSize visible = area ? area->viewport()->size() : QSize(1200, 800);
    // The middle of the chart, where the boxes are densest.
    view->focusPoint(chart.pane->drawplane()->optimalRectForAllObjects().center());
    const QPoint offset =
        area ? QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()) : QPoint();
    QImage image(visible, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        // Moves the visible part to the image's origin. With the scroll bars at 3000 and 1500, the
        // view's point (3000, 1500) lands on pixel (0, 0), and the rectangle passed to drawRect
        // starts at that same point.
        painter.translate(-offset);
        view->drawRect(painter, QRectF(offset, QSizeF(visible)));
    }
}
BENCHMARK(BM_AncestorChartRepaint)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

void BM_AncestorChartSave(benchmark::State &state)
{
    Chart chart(*bench::SavedTree::shared().context, pedigreeRoot(false), generations);
    for (auto _ : state) {
        const QByteArray archive = chart.pane->drawplane()->data();
        const QByteArray thumbnail = SavedChart::thumbnailDataForDrawplane(*chart.pane->drawplane());
        // Both sizes go into the sum, so the compiler can drop neither result as unused.
        benchmark::DoNotOptimize(archive.size() + thumbnail.size());
    }
}
BENCHMARK(BM_AncestorChartSave)->Unit(benchmark::kMillisecond);

// The two parts of a save apart: the archive, the thumbnail.
void BM_AncestorChartSaveParts(benchmark::State &state)
{
    Chart chart(*bench::SavedTree::shared().context, pedigreeRoot(false), generations);
    for (auto _ : state) {
        // Argument 0 times the archive, 1 the thumbnail.
        const QByteArray bytes = state.range(0) == 0
                                     ? chart.pane->drawplane()->data()
                                     : SavedChart::thumbnailDataForDrawplane(*chart.pane->drawplane());
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(BM_AncestorChartSaveParts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AncestorChartRead(benchmark::State &state)
{
    Chart chart(*bench::SavedTree::shared().context, pedigreeRoot(false), generations);
    // The archive is made once, ahead of the loop, so that only reading is timed. Each iteration
    // reads into a new, empty layer.
    const QByteArray archive = chart.pane->drawplane()->data();
    for (auto _ : state) {
        Drawplane layer;
        if (!layer.readObjectsFromData(archive))
            bench::fail(QStringLiteral("chart not read"));
        benchmark::DoNotOptimize(layer.objects().size());
    }
}
BENCHMARK(BM_AncestorChartRead)->Unit(benchmark::kMillisecond);

// A saved document of 2,157 generated persons.
struct SmallTree {
    // Declared before path, which is formed from it. The directory lasts as long as this object
    // does.
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("Small.arbsql"));
    SmallTree()
    {
        const auto model = ObjectModel::named(QStringLiteral("MyDocument"));
        auto context = std::make_unique<ObjectContext>(*model);
        // The three steps run from left to right and stop at the first that fails. The context
        // ends with the constructor, so the benchmark finds the persons only in the file.
        if (!context->openStore(path) || !TreeGenerator::generate(*context, {2157, 7}) || !context->save())
            bench::fail(QStringLiteral("small tree not made"));
    }
};

void BM_OpenDocumentAndWriteAncestorChartPDF(benchmark::State &state)
{
    // Static, so the document is generated once and outside the timed loop, however often the
    // library calls this function.
    static SmallTree tree;
    const auto model = ObjectModel::named(QStringLiteral("MyDocument"));
    for (auto _ : state) {
        // A new context each time, so every iteration opens the store and fetches the persons
        // again instead of finding them in memory.
        auto context = std::make_unique<ObjectContext>(*model);
        if (!context->openStore(tree.path))
            bench::fail(QStringLiteral("not opened"));
        const auto persons = context->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
        if (!persons || persons->isEmpty())
            bench::fail(QStringLiteral("no persons"));
        // The last generated person has the most ancestors.
        auto *person = dynamic_cast<Person *>(persons->back());
        // Declared after the context and so destroyed before it, as the chart works on that
        // context's person.
        Chart chart(*context, person, 5);
        const QByteArray pdf = chart.pane->graphicsView()->pdfData();
        benchmark::DoNotOptimize(pdf.size());
    }
}
BENCHMARK(BM_OpenDocumentAndWriteAncestorChartPDF)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt needs the application object before the first widget is made, and the model classes and
    // chart panes are registered before a benchmark can ask for them by name.
    QApplication application(argc, argv);
    registerModelClasses();
    ChartsViews::registerSubsystem();
    return bench::runBenchmarks(argc, argv);
}
