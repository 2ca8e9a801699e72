// The person list report over a generated tree of N persons (ARBORLY_BENCH_N, default 100,000).
// Goals: the HTML with every column in under 1.5 s, and no dearer after an option change; in the
// report view the first rows show in under 5 s and the whole page has loaded in under 60 s. Also,
// on a 2,157-person tree, opening the document and writing the report to an HTML file as one
// step, aiming at 0.15 to 0.2 s.

#include "app/main/Registration.h"
#include "model/ModelClasses.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "publishing/reports/PersonListReportGenerator.h"
#include "publishing/reports/ReportViewDataProvider.h"
#include "publishing/reports/views/ReportView.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <chrono>
#include <optional>

#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

namespace {

QVariantMap everyColumn(int sorting = 0)
{
    return {{QStringLiteral("showBirthDate"), true},    {QStringLiteral("showBirthPlace"), true},
            {QStringLiteral("showDeathDate"), true},    {QStringLiteral("showDeathPlace"), true},
            {QStringLiteral("showMarriageDate"), true}, {QStringLiteral("showMarriagePlace"), true},
            {QStringLiteral("sorting"), sorting}};
}

QString generate(ObjectContext &context, const QVariantMap &description)
{
    PersonListReportGenerator generator(&context);
    return generator.generatePageWithDescription(description);
}

void BM_PersonListHTMLEveryColumn(benchmark::State &state)
{
    bench::SavedTree &tree = bench::SavedTree::shared();
    qsizetype size = 0;
    for (auto _ : state) {
        const QString html = generate(*tree.context, everyColumn());
        size = html.size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["persons"] = tree.persons;
    state.counters["MB"] = double(size) * 2 / 1e6;
}
BENCHMARK(BM_PersonListHTMLEveryColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each generation after another order was chosen (the pane's rebuild on an option change).
void BM_PersonListHTMLAfterOptionChange(benchmark::State &state)
{
    bench::SavedTree &tree = bench::SavedTree::shared();
    generate(*tree.context, everyColumn(0));
    int sorting = 0;
    for (auto _ : state) {
        sorting = (sorting + 1) % 5;
        benchmark::DoNotOptimize(generate(*tree.context, everyColumn(sorting)).size());
    }
}
BENCHMARK(BM_PersonListHTMLAfterOptionChange)->Unit(benchmark::kMillisecond)->Iterations(5);

// The page of every person in the report view: the time until the first rows are laid out (asked
// of the page while it loads), until it has finished loading, and then until the last row shows
// after a jump to the end.
void BM_PersonListPageInReportView(benchmark::State &state)
{
    bench::SavedTree &tree = bench::SavedTree::shared();
    PersonListReportGenerator generator(tree.context.get());
    const QString html = generator.generatePageWithDescription(everyColumn());
    double firstRows = 0, lastRows = 0, loaded = 0;
    for (auto _ : state) {
        ReportView view;
        view.resize(1000, 800);
        view.show();
        QSignalSpy finished(&view, &ReportView::reportLoaded);
        QElapsedTimer clock;
        clock.start();
        view.setHTMLString(html, generator.dataProvider());
        std::optional<double> shown;
        bool asking = false;
        // One question to the page at a time; the first true answer is timed.
        auto ask = [&](const QString &script, const QElapsedTimer &timer, std::optional<double> &answer) {
            if (!asking && !answer) {
                asking = true;
                view.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                           [&asking, &timer, &answer](const QVariant &yes) {
                                               asking = false;
                                               if (yes.toBool() && !answer)
                                                   answer = timer.elapsed() / 1000.0;
                                           });
            }
            finished.wait(20);
        };
        const QString probe = QStringLiteral("(function(){var r=document.querySelector('tr:nth-child(2)');"
                                             "return !!r&&r.getBoundingClientRect().height>0;})()");
        while (finished.isEmpty() && clock.elapsed() < 900000)
            ask(probe, clock, shown);
        loaded = clock.elapsed() / 1000.0;
        if (finished.isEmpty())
            bench::fail(QStringLiteral("the page did not finish loading"));
        // Rows laid out only after the end of the load count as shown then.
        while (!shown && clock.elapsed() < 920000)
            ask(probe, clock, shown);
        firstRows = shown.value_or(-1);
        // The far parts are laid out only when scrolled near: from the end of the load, the time
        // until the last row shows after a jump to the end.
        const QString end =
            QStringLiteral("(function(){window.scrollTo(0,document.documentElement.scrollHeight);"
                           "var r=document.querySelectorAll('tr');var b=r[r.length-1]."
                           "getBoundingClientRect();return b.height>0&&b.bottom<=innerHeight;})()");
        QElapsedTimer jump;
        jump.start();
        std::optional<double> atEnd;
        while (!atEnd && jump.elapsed() < 120000)
            ask(end, jump, atEnd);
        lastRows = atEnd.value_or(-1);
        state.SetIterationTime(loaded);
    }
    state.counters["first_rows_s"] = firstRows;
    state.counters["last_rows_after_load_s"] = lastRows;
    state.counters["loaded_s"] = loaded;
    state.counters["MB"] = double(html.toUtf8().size()) / 1e6;
}
BENCHMARK(BM_PersonListPageInReportView)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Open a saved 2,157-person document, generate the report with every column, write its file.
void BM_OpenDocumentAndWriteReport(benchmark::State &state)
{
    static QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("Small.arbsql"));
    const std::shared_ptr<ObjectModel> model = *ObjectModel::named(QStringLiteral("MyDocument"));
    if (!QFile::exists(store)) {
        ObjectContext context(model);
        if (!context.openStore(store))
            bench::fail(QStringLiteral("no store"));
        if (!TreeGenerator::generate(context, {2157, 7}))
            bench::fail(QStringLiteral("no tree"));
        if (!context.save())
            bench::fail(QStringLiteral("not saved"));
    }
    const QString file = folder.filePath(QStringLiteral("Report.html"));
    for (auto _ : state) {
        ObjectContext context(model);
        if (!context.openStore(store))
            bench::fail(QStringLiteral("not opened"));
        PersonListReportGenerator generator(&context);
        const QString html = generator.generatePageWithDescription(everyColumn());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            bench::fail(QStringLiteral("not written"));
        out.write(generator.dataProvider()->htmlFileText(html).toUtf8());
    }
}
BENCHMARK(BM_OpenDocumentAndWriteReport)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    Registration::prepareApplication();
    QApplication application(argc, argv);
    registerModelClasses();
    return bench::runBenchmarks(argc, argv);
}
