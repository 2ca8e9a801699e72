// The "Virtual Tree" pane chosen in the real main window of a saved document of 10,000 generated
// persons with second marriages (ARBORLY_BENCH_N changes the size), under Xvfb on Mesa's software
// renderer: from the click on the sidebar item to the first frame of the 3D view on the screen
// (goal: under 1 s). The layout thread is still running then: the tree unfolds from that frame on.

#include "app/main/Registration.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/TopLevelPaneListCategory.h"
#include "app/panes/TopLevelPaneListController.h"
#include "app/panes/TopLevelPaneListItem.h"
#include "app/panes/TopLevelPaneListOutlineView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "gl/tree/views/VirtualTreeChartPane.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "testsupport/treegen/TreeGenerator.h"

#include "bench/BenchSupport.h"
#include "bench/SavedDocumentFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

int persons()
{
    return bench::personCount(10000);
}

// The saved document, made once per run.
const QString &documentPath()
{
    TreeGenerator::Options options;
    options.persons = persons();
    options.secondMarriages = true;
    return bench::savedDocumentFile(options);
}

// A click on the centre of the sidebar's item of that name, as a user chooses a pane.
void clickSidebarItem(MainWindow &window, const QString &name)
{
    TopLevelPaneListController *sidebar = window.topLevelPaneListController();
    for (const auto &category : sidebar->items())
        for (const auto &item : category->items())
            if (item->displayName() == name) {
                QAbstractItemView *list = sidebar->paneList();
                const QModelIndex index = sidebar->indexForItem(item.get());
                list->scrollTo(index);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
                return;
            }
    bench::fail(QStringLiteral("no sidebar item ") + name);
}

void BM_ChoosingTheTreePaneToItsFirstFrame(benchmark::State &state)
{
    const QString &path = documentPath();
    const QString name = localizedString(QStringLiteral("_TopLevelList_VirtualTreeChartPaneName"));
    bool aligning = true;
    for (auto _ : state) {
        auto document = std::make_unique<MyDocument>(nullptr);
        if (const Result<void> read = document->readFromURL(path); !read)
            bench::fail(read.error());
        document->showWindows();
        MainWindow *window = document->mainWindow();
        window->resize(1200, 800);
        if (!QTest::qWaitForWindowExposed(window))
            bench::fail(QStringLiteral("the main window was not shown"));
        QApplication::processEvents();

        const auto start = std::chrono::steady_clock::now();
        clickSidebarItem(*window, name);
        auto *pane = dynamic_cast<VirtualTreeChartPane *>(
            window->pathPaneContainerController()->currentPaneController());
        VirtualTree_3DView *view = pane ? pane->mainView3DView() : nullptr;
        if (!view)
            bench::fail(QStringLiteral("the click opened no tree"));
        bool shown = false;
        QObject::connect(view, &QOpenGLWidget::frameSwapped, view, [&shown] { shown = true; });
        while (!shown)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        aligning = aligning && view->isAligning();
        document.reset(); // joins the layout thread
        QApplication::processEvents();
    }
    state.counters["persons"] = persons();
    // The first frame came before the layout's end: nothing waited for it.
    state.counters["layoutStillRunning"] = aligning ? 1 : 0;
}
BENCHMARK(BM_ChoosingTheTreePaneToItsFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    // Settings and data of a home of its own: the run leaves the user's untouched.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    Registration::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Arborly"));
    UserDefaults::standard().setValue(QStringLiteral("nameFormat"), 0);
    Registration::registerSubsystems();
    return bench::runBenchmarks(argc, argv);
}
