// The handheld link's goals, for a generated tree of N persons (ARBORLY_BENCH_N, default 100,000):
// - BM_Export: the second-generation export of the saved document (its log folded into the file,
//   as a save by the user leaves it), in a process of its own that opens the document and builds
//   the store (goal: under 8 s; peak under the document's size plus
//   three times the store's, reported as the counters peak_MB and allowed_MB; the counter
//   main_thread_cpu_s is the child's main thread's processor time, which a loaded machine
//   stretches less than the time);
// - BM_ExportPictures/k: a 1,000-person document with k pictures of 1600 by 1200 pixels (goal:
//   under 25 ms more per picture than without, the counter ms_per_picture of the run with pictures);
// - BM_Send100MB: 100 MB through the link to a reader on loopback, with the event loop's longest
//   pause while sending (counter longest_pause_ms: what a progress sheet waits for a repaint;
//   goal: under 3 s in all);
// - BM_Apply1000Changes: 1,000 device changes applied to the N-person document, saved at the end
//   (goal: under 5 s).
// - BM_ExportFirstGeneration: the first-generation database of the N-person document without
//   pictures (goal: under 5 s);
// - BM_ListFirstGeneration1000Changes and BM_ApplyFirstGeneration1000Changes: 1,000 changes logged
//   in a first-generation database of the N-person document, listed (goal: under 1 s) and applied
//   with the document saved (goal: under 3 s).
// Run inside tests/handheld/run-in-network-namespace.sh, like the tests: the link's benchmark uses
// loopback only, but the device port is the namespace's own.

#include "handheld/Wayfarer2DatabaseCreator.h"
#include "handheld/Wayfarer2DatabaseSync.h"
#include "handheld/Wayfarer2Store.h"
#include "handheld/WayfarerDatabaseCreator.h"
#include "handheld/WayfarerDatabaseSync.h"
#include "handheld/WayfarerLink.h"
#include "model/MediaContainer.h"
#include "model/MediaPicture.h"
#include "model/ModelClasses.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/UndoManager.h"
#include "testsupport/treegen/TreeGenerator.h"

#include "bench/BenchSupport.h"
#include "bench/SavedTree.h"
#include "bench/gedcom/ChildProcess.h"

#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstring>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QByteArray exportStore(ObjectContext &context)
{
    Wayfarer2DatabaseCreator creator(context);
    Result<QByteArray> bytes = creator.generateSQLiteDatabaseForWayfarerVersion(QStringLiteral("2.1"));
    if (!bytes)
        bench::fail(bytes.error());
    return *bytes;
}

// The child of BM_Export: opens the document, exports it, reports; its store size goes to a file.
int exportChild(const char *document, const char *sizeFile, int descriptor)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<ObjectContext> context = bench::openDocument(QString::fromLocal8Bit(document));
    const QByteArray store = exportStore(*context);
    const qint64 milliseconds = timer.elapsed();
    QFile size(QString::fromLocal8Bit(sizeFile));
    if (!size.open(QIODevice::WriteOnly) || size.write(QByteArray::number(store.size())) <= 0)
        return 1;
    size.close();
    return bench::reportToParent(descriptor, milliseconds, bench::threadCpuMilliseconds()) ? 0 : 1;
}

void BM_Export(benchmark::State &state)
{
    const QString document = bench::SavedTree::shared().path();
    // As the user's save leaves it (the device pane sends only a saved document): its log folded
    // into the file.
    auto *store = dynamic_cast<SqliteStore *>(bench::SavedTree::shared().context->store());
    if (!store)
        bench::fail(QStringLiteral("The document has no SQLite store"));
    if (const Result<void> folded = store->checkpoint(); !folded)
        bench::fail(folded.error());
    const QString sizeFile = folder().filePath(QStringLiteral("store-size"));
    for (auto _ : state) {
        const bench::ChildReport report =
            bench::runChild({"--export-child", QFile::encodeName(document), QFile::encodeName(sizeFile)});
        state.SetIterationTime(report.seconds);
        QFile size(sizeFile);
        size.open(QIODevice::ReadOnly);
        const double storeMegabytes = size.readAll().toDouble() / (1024.0 * 1024.0);
        state.counters["peak_MB"] = report.peakMegabytes;
        state.counters["main_thread_cpu_s"] = report.mainThreadCpuSeconds;
        state.counters["store_MB"] = storeMegabytes;
        // The document's store keeps its latest writes in the write-ahead log beside it.
        const double documentMegabytes =
            double(QFileInfo(document).size() + QFileInfo(document + QStringLiteral("-wal")).size()) /
            (1024.0 * 1024.0);
        state.counters["document_MB"] = documentMegabytes;
        state.counters["allowed_MB"] = documentMegabytes + 3 * storeMegabytes;
    }
}
BENCHMARK(BM_Export)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

QByteArray photo(int index)
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(index * 37 % 360, 120, 200));
    QPainter painter(&image);
    for (int stripe = 0; stripe < 40; ++stripe)
        painter.fillRect(stripe * 40, 0, 20, 1200, QColor::fromHsv((index + stripe) * 11 % 360, 200, 120));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

void BM_ExportPictures(benchmark::State &state)
{
    const int pictures = int(state.range(0));
    const QString path = folder().filePath(QStringLiteral("pictures-%1.arbsql").arg(pictures));
    QFile::remove(path);
    std::unique_ptr<ObjectContext> context = bench::openDocument(path);
    TreeGenerator::Options options;
    options.persons = 1000;
    Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*context, options);
    if (!tree)
        bench::fail(tree.error());
    for (int index = 0; index < pictures; ++index) {
        MediaPicture *picture = tree->persons.at(index * 7 % tree->persons.size())->createNewMediaPicture();
        if (!picture)
            bench::fail(QStringLiteral("no picture"));
        picture->setPictureData(photo(index));
    }
    if (Result<void> saved = context->save(); !saved)
        bench::fail(saved.error());
    static double withoutPictures = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(exportStore(*context));
        const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(milliseconds / 1000.0);
        if (pictures == 0)
            withoutPictures = milliseconds;
        else if (withoutPictures > 0)
            state.counters["ms_per_picture"] = (milliseconds - withoutPictures) / pictures;
    }
}
BENCHMARK(BM_ExportPictures)->Arg(0)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Send100MB(benchmark::State &state)
{
    const QByteArray data(100 * 1024 * 1024, 'd');
    for (auto _ : state) {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            bench::fail(QStringLiteral("cannot listen"));
        qint64 received = 0;
        const qint64 expected =
            WayfarerFraming::encodeMessage(WayfarerGeneration::Second,
                                           {{QStringLiteral("Command"), QStringLiteral("WriteDatabase")}})
                .size() +
            data.size();
        QEventLoop loop;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                received += socket->readAll().size();
                if (received >= expected)
                    loop.quit();
            });
        });
        WayfarerLink link(WayfarerGeneration::Second);
        QElapsedTimer pause;
        qint64 longestPause = 0;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, &ticker,
                         [&] { longestPause = std::max(longestPause, pause.restart()); });
        QElapsedTimer timer;
        QObject::connect(&link, &WayfarerLink::connected, &link, [&] {
            timer.start();
            pause.start();
            ticker.start();
            link.sendDictionary({{QStringLiteral("Command"), QStringLiteral("WriteDatabase")},
                                 {QStringLiteral("Name"), QStringLiteral("Tree")}},
                                data);
        });
        QObject::connect(&link, &WayfarerLink::linkLost, &link, [](const QString &why) { bench::fail(why); });
        link.connectToAddress(QStringLiteral("127.0.0.1"), server.serverPort());
        loop.exec();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["longest_pause_ms"] = double(longestPause);
    }
}
BENCHMARK(BM_Send100MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Apply1000Changes(benchmark::State &state)
{
    ObjectContext *context = bench::SavedTree::shared().context.get();
    const QString devicePath = folder().filePath(QStringLiteral("device.sqlite"));
    {
        QFile file(devicePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(exportStore(*context)) <= 0)
            bench::fail(file.errorString());
    }
    {
        // 1,000 renamed persons spread over the tree, logged as the companion does.
        Result<std::unique_ptr<ObjectContext>> device = Wayfarer2Store::openExistingStore(devicePath);
        if (!device)
            bench::fail(device.error());
        Result<QList<ManagedObject *>> persons =
            (*device)->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
        if (!persons || persons->size() < 1000)
            bench::fail(QStringLiteral("too few persons"));
        QDateTime time = QDateTime::currentDateTimeUtc();
        const qsizetype step = persons->size() / 1000;
        for (int index = 0; index < 1000; ++index) {
            ManagedObject *person = persons->at(index * step);
            (void)person->setValueForKey(QStringLiteral("firstName"),
                                         QStringLiteral("Renamed %1").arg(index));
            Result<ManagedObject *> change = (*device)->insertNewObject(QStringLiteral("DatabaseChange"));
            if (!change)
                bench::fail(change.error());
            (void)(*change)->setValueForKey(QStringLiteral("time"), time.addSecs(index));
            (void)(*change)->setValueForKey(QStringLiteral("changeType"), 0);
            (void)(*change)->setValueForKey(QStringLiteral("affectedClassName"), QStringLiteral("Person"));
            (void)(*change)->setValueForKey(QStringLiteral("arbObjectID"),
                                            person->stringForKey(QStringLiteral("objectIDinARBDatabase")));
            (void)(*change)->setValueForKey(QStringLiteral("wyfObjectID"), person->objectIDString());
        }
        if (Result<void> saved = (*device)->save(); !saved)
            bench::fail(saved.error());
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Result<std::unique_ptr<Wayfarer2DatabaseSync>> sync =
            Wayfarer2DatabaseSync::open(*context, devicePath);
        if (!sync)
            bench::fail(sync.error());
        Result<Wayfarer2DatabaseSync::Report> report = (*sync)->sync();
        if (!report || report->applied != 1000)
            bench::fail(report ? QStringLiteral("%1 applied").arg(report->applied) : report.error());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_Apply1000Changes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

QByteArray exportFirstGeneration(ObjectContext &context)
{
    WayfarerDatabaseCreator creator(context);
    Result<QByteArray> bytes = creator.generateSQLiteDatabaseForWayfarerVersion(QStringLiteral("1.0"));
    if (!bytes)
        bench::fail(bytes.error());
    return *bytes;
}

void BM_ExportFirstGeneration(benchmark::State &state)
{
    ObjectContext &context = *bench::SavedTree::shared().context;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray database = exportFirstGeneration(context);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["database_MB"] = double(database.size()) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_ExportFirstGeneration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The first-generation database of the document with 1,000 persons renamed on the device, spread
// over the tree, each change logged as the companion logs it.
QString firstGenerationWithChanges()
{
    const QString path = folder().filePath(QStringLiteral("WayfarerDB.sql"));
    QFile::remove(path);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(exportFirstGeneration(*bench::SavedTree::shared().context)) <= 0)
            bench::fail(file.errorString());
    }
    sqlite3 *device = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &device) != SQLITE_OK)
        bench::fail(QStringLiteral("cannot open the device database"));
    const qint64 persons = bench::SavedTree::shared().persons;
    QByteArray edits = "BEGIN;";
    for (qint64 index = 0; index < 1000; ++index) {
        const qint64 row = index * (persons / 1000);
        edits += "UPDATE Persons SET firstName = 'Renamed " + QByteArray::number(index) +
                 "' WHERE id = " + QByteArray::number(row) + ";";
        edits +=
            "INSERT INTO Changes (type, tableName, objID, coreDataID) SELECT 0, 'Persons', id, coreDataID "
            "FROM Persons WHERE id = " +
            QByteArray::number(row) + ";";
    }
    edits += "COMMIT;";
    const bool edited = sqlite3_exec(device, edits.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(device);
    if (!edited)
        bench::fail(QStringLiteral("cannot log the changes"));
    return path;
}

void BM_ListFirstGeneration1000Changes(benchmark::State &state)
{
    ObjectContext &context = *bench::SavedTree::shared().context;
    const QString path = firstGenerationWithChanges();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Result<std::unique_ptr<WayfarerDatabaseSync>> sync = WayfarerDatabaseSync::open(context, path);
        if (!sync || (*sync)->changes().size() != 1000)
            bench::fail(sync ? QStringLiteral("%1 listed").arg((*sync)->changes().size()) : sync.error());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ListFirstGeneration1000Changes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ApplyFirstGeneration1000Changes(benchmark::State &state)
{
    ObjectContext &context = *bench::SavedTree::shared().context;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = firstGenerationWithChanges();
        Result<std::unique_ptr<WayfarerDatabaseSync>> sync = WayfarerDatabaseSync::open(context, path);
        if (!sync)
            bench::fail(sync.error());
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        Result<WayfarerDatabaseSync::Report> report = (*sync)->sync();
        if (!report || report->applied != 1000)
            bench::fail(report ? QStringLiteral("%1 applied").arg(report->applied) : report.error());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ApplyFirstGeneration1000Changes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--export-child") == 0) {
        QGuiApplication app(argc, argv);
        return exportChild(argv[2], argv[3], std::atoi(argv[4]));
    }
    QGuiApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
