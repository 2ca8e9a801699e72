// The whole road a user takes to import a GEDCOM file of N persons (ARBORLY_BENCH_N, default
// 100,000) into a new document, driven as a user drives it (goal: under 4 s): the start window's
// import command, the real file dialog choosing the file, the real save panel naming the new
// document, the import behind its progress window, the new main window shown on screen and the
// import report opened over it. The file is the generated tree as this program writes it, with a
// reference number under every second person, as the files of another program carry them: lines
// the import does not turn into data, so the report has thousands of rows to show.
//
// "--write-import-road-gedcom <path>" writes the file alone (for the import child of the direct
// import benchmark, or a profiler).
//
// Besides the total, the counters split the road: import_s runs from the click to the last progress
// window closing (the one of opening the new document, which closes once the window is up),
// after_finished_s from there until the window and the report are on screen, and after_import_s
// from the import's own progress window closing (just after it said "finished") until then.
// ARBORLY_BENCH_PHASES=1 prints every step between the road's landmarks to stderr.

#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/shell/MyDocumentController.h"
#include "app/shell/StartupWindowController.h"
#include "app/shell/StartupWindowViews.h"
#include "gedcom/writer/GedcomExporter.h"
#include "model/ModelClasses.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "testsupport/treegen/TreeGenerator.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The generated tree as a GEDCOM file with a REFN line under every second person, written once.
const QString &gedcomPath()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString plain = folder.filePath(QStringLiteral("Plain.ged"));
        registerModelClasses();
        ObjectContext context(*ObjectModel::named(QStringLiteral("MyDocument")));
        if (const Result<void> opened = context.openStore(folder.filePath(QStringLiteral("Source.arbsql")));
            !opened)
            bench::fail(opened.error());
        const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(context, {bench::personCount(), 1});
        if (!tree)
            bench::fail(tree.error());
        if (const Result<void> written = GedcomExporter::exportDocument(context, plain, {}); !written)
            bench::fail(written.error());
        QFile in(plain);
        if (!in.open(QIODevice::ReadOnly))
            bench::fail(in.errorString());
        QByteArray text;
        int persons = 0;
        for (const QByteArray &line : in.readAll().split('\r')) {
            if (line.isEmpty())
                continue;
            text += line + '\r';
            if (line.startsWith("0 @I") && line.endsWith(" INDI") && ++persons % 2 == 0)
                text += "1 REFN " + QByteArray::number(persons) + '\r';
        }
        const QString file = folder.filePath(QStringLiteral("Other program.ged"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            bench::fail(out.errorString());
        return file;
    }();
    return path;
}

// Answers the file dialogs as a user does: the GEDCOM file in the open dialog, the new document's
// name in the save panel. An alert means the road failed.
class DialogDriver final : public QObject {
public:
    DialogDriver(QString gedcom, QString target) : m_gedcom(std::move(gedcom)), m_target(std::move(target))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start(5);
    }

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            bench::fail(QStringLiteral("An alert came up: ") + box->text() + u' ' + box->informativeText());
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog || !dialog->isVisible())
            return;
        dialog->selectFile(dialog->acceptMode() == QFileDialog::AcceptOpen ? m_gedcom : m_target);
        static_cast<QDialog *>(dialog)->accept(); // as the dialog's own button does
    }

    QString m_gedcom;
    QString m_target;
    QTimer m_timer;
};

// Ends the run loudly when one pass of the road takes longer than a user would ever wait: whatever
// holds the main thread (a dialog nobody answers, a nested event loop, a loop that never yields),
// this thread still sees the time pass, so the benchmark fails instead of hanging.
class Watchdog final {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, limit, [this] { return m_finished; }))
                  bench::fail(
                      QStringLiteral("The import road did not finish within %1 s").arg(limit.count()));
          })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread; // last: it starts once the rest is made
};

// The road's landmarks as the user sees them, in the order they came: the file dialogs closing,
// each progress window opening and closing (named by its headline), the main window's show and
// exposure, and the import report. The main window's exposure is polled: a widget gets no expose
// event of its own, its platform window does.
class Marks final : public QObject {
public:
    explicit Marks(const QElapsedTimer &clock) : m_clock(clock) { qApp->installEventFilter(this); }
    qint64 progressClosed = -1;       // the last progress window's
    qint64 importProgressClosed = -1; // the import's own, which said "finished" just before
    qint64 windowShown = -1;
    qint64 reportShown = -1;
    std::vector<std::pair<QString, qint64>> road;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !widget->isWindow() ||
            (event->type() != QEvent::Show && event->type() != QEvent::Hide))
            return false;
        const bool shown = event->type() == QEvent::Show;
        if (widget->objectName() == u"ProgressWindow") {
            const auto *headline = widget->findChild<QLabel *>(QStringLiteral("headlineText"));
            const QString name = headline ? headline->text() : QString();
            mark(QStringLiteral("progress “%1” %2").arg(name, shown ? u"shown" : u"closed"));
            if (!shown) {
                progressClosed = m_clock.elapsed();
                if (name == u"Importing GEDCOM File")
                    importProgressClosed = progressClosed;
            }
        } else if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && !shown) {
            mark(dialog->acceptMode() == QFileDialog::AcceptOpen ? QStringLiteral("GEDCOM file chosen")
                                                                 : QStringLiteral("new document named"));
        } else if (qobject_cast<MainWindow *>(widget) && shown) {
            mark(QStringLiteral("main window shown"));
        } else if (shown && widget->findChild<QWidget *>(QStringLiteral("droppedLinesTableView"))) {
            reportShown = m_clock.elapsed();
            mark(QStringLiteral("report shown"));
        }
        return false;
    }

private:
    void mark(const QString &landmark) { road.emplace_back(landmark, m_clock.elapsed()); }

    const QElapsedTimer &m_clock;
};

// The road split at its landmarks, each step's mean ms up to it printed to stderr with
// ARBORLY_BENCH_PHASES=1 (the counters keep the coarse split).
class Phases final {
public:
    void add(const Marks &marks)
    {
        std::vector<std::pair<QString, qint64>> road = marks.road;
        road.emplace_back(QStringLiteral("main window exposed"), marks.windowShown);
        std::stable_sort(road.begin(), road.end(),
                         [](const auto &a, const auto &b) { return a.second < b.second; });
        m_steps.resize(std::max(m_steps.size(), road.size()));
        qint64 last = 0;
        for (std::size_t i = 0; i < road.size(); ++i) {
            m_steps[i].first = road[i].first;
            m_steps[i].second += double(road[i].second - last);
            last = road[i].second;
        }
        ++m_runs;
    }
    void print() const
    {
        if (!qEnvironmentVariableIsSet("ARBORLY_BENCH_PHASES") || m_runs == 0)
            return;
        for (const auto &[landmark, ms] : m_steps)
            std::fprintf(stderr, "%7.0f ms  to %s\n", ms / m_runs, qPrintable(landmark));
    }

private:
    std::vector<std::pair<QString, double>> m_steps;
    int m_runs = 0;
};

void BM_ImportGedcomFromTheMenuToTheWindowAndItsReport(benchmark::State &state)
{
    const QString &source = gedcomPath();
    QTemporaryDir folder;
    int run = 0;
    double importSeconds = 0;
    double afterFinishedSeconds = 0;
    double afterImportSeconds = 0;
    Phases phases;
    for (auto _ : state) {
        state.PauseTiming();
        MyDocumentController controller;
        controller.setHistoryDatabaseFolder(folder.filePath(QStringLiteral("support")));
        const QString target = folder.filePath(QStringLiteral("New%1.arbsql").arg(run++));
        StartupWindowController *start = controller.startupWindowController();
        start->open(nullptr);
        QApplication::processEvents();
        auto *command = start->window()->findChild<StartupWindowButton *>(
            QStringLiteral("_StartupWindow_ImportGedcomButton"));
        if (!command)
            bench::fail(QStringLiteral("The start window has no import command"));
        DialogDriver driver(source, target);
        QElapsedTimer clock;
        Marks marks(clock);
        state.ResumeTiming();

        // Longer under a profiler: ARBORLY_BENCH_WATCHDOG_S.
        const int limit = qEnvironmentVariableIntValue("ARBORLY_BENCH_WATCHDOG_S");
        const Watchdog watchdog(std::chrono::seconds(limit > 0 ? limit : 300));
        clock.start();
        command->click();
        // Until the user sees the window and the report over it.
        while (marks.windowShown < 0 || marks.reportShown < 0) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            if (marks.windowShown < 0 && !controller.documents().isEmpty()) {
                const QWidget *window = controller.documents().front()->mainWindow();
                if (window && window->windowHandle() && window->windowHandle()->isExposed())
                    marks.windowShown = clock.elapsed();
            }
        }
        if (marks.progressClosed < 0)
            bench::fail(QStringLiteral("The import showed no progress window"));

        state.PauseTiming();
        phases.add(marks);
        importSeconds += double(marks.progressClosed) / 1000;
        afterFinishedSeconds +=
            double(std::max(marks.windowShown, marks.reportShown) - marks.progressClosed) / 1000;
        afterImportSeconds +=
            double(std::max(marks.windowShown, marks.reportShown) - marks.importProgressClosed) / 1000;
        if (controller.documents().size() != 1)
            bench::fail(QStringLiteral("The command opened no document"));
        ObjectContext &context = *controller.documents().front()->managedObjectContext();
        const Result<qint64> persons = context.countForFetchRequest(FetchRequest(QStringLiteral("Person")));
        if (!persons || *persons != bench::personCount())
            bench::fail(QStringLiteral("Not every person arrived"));
        for (QDialog *dialog : controller.documents().front()->mainWindow()->findChildren<QDialog *>())
            dialog->close();
        for (MyDocument *document : controller.documents())
            controller.removeDocument(document);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    phases.print();
    state.counters["persons"] = bench::personCount();
    state.counters["import_s"] = benchmark::Counter(importSeconds, benchmark::Counter::kAvgIterations);
    state.counters["after_finished_s"] =
        benchmark::Counter(afterFinishedSeconds, benchmark::Counter::kAvgIterations);
    state.counters["after_import_s"] =
        benchmark::Counter(afterImportSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ImportGedcomFromTheMenuToTheWindowAndItsReport)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

bool copyImportRoadGedcom(const QString &target)
{
    QFile::remove(target);
    return QFile::copy(gedcomPath(), target);
}
