// The themed printing chart over the generated tree of N persons (ARBORLY_BENCH_N, default
// 100,000): the sheet of a person with a full set of ancestors rebuilt (module, background and
// boxes) and painted at the paper size, in each style and card. Goal: under 100 ms.

#include "charts/views/ThemedPrintingChartPane.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QImage>
#include <QPainter>

#include "bench/SavedTree.h"
#include "bench/charts/ChartPaneHarness.h"

#include <benchmark/benchmark.h>

namespace {

// Among the last generated persons, the one whose sheet has the most boxes: every box of the first
// style filled, as far as the tree goes.
Person *personWithAncestors(const ThemedPrintStyles::Style &style)
{
    static Person *found = [&style] {
        bench::SavedTree &tree = bench::SavedTree::shared();
        const auto persons = tree.context->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
        const std::optional<ThemedPrintStyles::Description> description =
            ThemedPrintStyles::descriptionAtPath(style.path);
        if (!persons || persons->size() < tree.persons || !description)
            bench::fail(QStringLiteral("no persons or no style"));
        Person *best = nullptr;
        std::size_t most = 0;
        for (qsizetype i = tree.persons - 1; i >= std::max<qsizetype>(0, tree.persons - 2000); --i) {
            auto *person = dynamic_cast<Person *>(persons->at(i));
            const std::size_t boxes = ThemedPrintStyles::ancestorBoxes(*description, person).size();
            if (boxes > most) {
                most = boxes;
                best = person;
            }
        }
        return best;
    }();
    return found;
}

void BM_ThemedChartRebuildAndPaint(benchmark::State &state)
{
    const QList<ThemedPrintStyles::Style> styles =
        ThemedPrintStyles::stylesInFolder(ThemedPrintingChartPane::stylesFolder());
    if (styles.isEmpty())
        bench::fail(QStringLiteral("no styles"));
    PaneHarness<ThemedPrintingChartPane> chart(
        *bench::SavedTree::shared().context, QStringLiteral("ThemedPrintingChartPane"),
        QStringLiteral("personObject"), personWithAncestors(styles.front()));
    ThemedPrintingChartPane *pane = chart.pane;
    ThemedPrintingChartView *view = pane->view();
    QImage page(view->size(), QImage::Format_ARGB32_Premultiplied);
    qsizetype round = 0;
    std::size_t boxes = 0;
    for (auto _ : state) {
        // The next style and card; setting them rebuilds once each, untimed.
        state.PauseTiming();
        pane->setValueForKey(styles[round % styles.size()].name, QStringLiteral("SelectedStyleName"));
        pane->setValueForKey(int((round / styles.size()) % 2), QStringLiteral("SelectedBox"));
        ++round;
        state.ResumeTiming();

        pane->rebuild();
        QPainter painter(&page);
        view->render(&painter);
        painter.end();
        boxes = view->module() ? view->module()->boxes().size() : 0;
        benchmark::DoNotOptimize(page.constBits());
    }
    state.counters["boxes"] = double(boxes);
}
BENCHMARK(BM_ThemedChartRebuildAndPaint)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
