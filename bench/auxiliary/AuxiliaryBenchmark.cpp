// The update client's speed goals and the image browser's scrolling:
// - the launch check's own work on the main thread (building and sending the request), and the
//   update window an offer of a newer build brings up;
// - a 200 MB package downloaded from the loopback server, written to disk as it arrives;
// - the same package's signature verified;
// - a folder of 5,000 pictures scrolled page by page, thumbnails loaded on the loader thread.

#include "auxiliary/UpdateSignature.h"
#include "auxiliary/VXAutoUpdate.h"
#include "auxiliary/VXDownloader.h"
#include "auxiliary/VXImageBrowser.h"
#include "bench/BenchSupport.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <openssl/evp.h>

#include <ctime>

namespace {

// The main thread's processor time in milliseconds: on a loaded machine the wall time of one call
// mostly measures waiting for a core.
double threadCpuMs()
{
    // This clock counts only the calling thread, so work done by a loader or other thread is left
    // out. Both readings of a difference have to come from the same thread.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds are both brought to milliseconds: 1 s and 500,000,000 ns give 1000 +
    // 500 = 1500.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// 200 * 1,048,576 = 209,715,200 bytes. It has to stay a multiple of 8, because packageData() fills
// the buffer in whole 64-bit words.
constexpr qint64 packageBytes = qint64(200) << 20;

QTemporaryDir &scratch()
{
    // Made at the first call and removed with its contents at program exit. The package, both
    // settings files and the pictures share this one folder, so their names must differ.
    static QTemporaryDir dir;
    if (!dir.isValid())
        bench::fail(QStringLiteral("no scratch folder"));
    return dir;
}

QByteArray &packageData()
{
    // Built once and held in memory for the rest of the run, since the signed file and the
    // loopback server both use the same bytes.
    static QByteArray data = [] {
        // Skipping the zero fill leaves the bytes undefined until the loop below has written all
        // 26,214,400 words.
        QByteArray bytes(packageBytes, Qt::Uninitialized);
        // The start value is fixed, so every run gets the same bytes. It must not be 0: shifting
        // and xoring 0 yields 0 again, and the whole package would be zeros.
        quint64 state = 0x9E3779B97F4A7C15ull;
        auto *words = reinterpret_cast<quint64 *>(bytes.data());
        for (qint64 i = 0; i < packageBytes / 8; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            words[i] = state;
        }
        return bytes;
    }();
    return data;
}

// The package on disk, signed with a key made here.
struct SignedPackage {
    QString path;
    QByteArray signature;
    QByteArray publicKey;
};

const SignedPackage &signedPackage()
{
    // Runs once per process. The key pair is new each time, so the signature changes from run to
    // run although the package does not; only the public half outlives this block.
    static SignedPackage package = [] {
        SignedPackage made;
        made.path = scratch().filePath(QStringLiteral("package.tar"));
        QFile file(made.path);
        // A short write, as on a full disk, counts as failure too, because the returned length is
        // compared with the full size.
        if (!file.open(QIODevice::WriteOnly) || file.write(packageData()) != packageBytes)
            bench::fail(QStringLiteral("cannot write the package"));
        // Closing flushes what QFile still buffers. The hash below reads the file by its path and
        // would otherwise miss the tail.
        file.close();
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY *key = nullptr;
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key);
        // A raw Ed25519 public key is 32 bytes and a signature 64. OpenSSL takes the length as
        // buffer size and writes back the size used, hence the new value before signing.
        made.publicKey.resize(32);
        size_t length = 32;
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(made.publicKey.data()), &length);
        // What gets signed is the SHA-256 digest of the file, not its 200 MB. verifyFile() has to
        // check the signature against the same digest, or the benchmark stops.
        const QByteArray digest = *UpdateSignature::sha256OfFile(made.path);
        EVP_MD_CTX *md = EVP_MD_CTX_new();
        made.signature.resize(64);
        length = 64;
        // The digest type stays null because Ed25519 hashes internally and OpenSSL accepts no
        // separate one for it. It also signs only in one call, not piece by piece.
        EVP_DigestSignInit(md, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(md, reinterpret_cast<unsigned char *>(made.signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(digest.constData()), size_t(digest.size()));
        EVP_MD_CTX_free(md);
        EVP_PKEY_free(key);
        EVP_PKEY_CTX_free(context);
        return made;
    }();
    return package;
}

void BM_VerifyPackage200MB(benchmark::State &state)
{
    // Fetched before the loop, so that generating, writing and signing the package stay out of the
    // measured time.
    const SignedPackage &package = signedPackage();
    for (auto _ : state) {
        const Result<void> verified =
            UpdateSignature::verifyFile(package.path, package.signature, package.publicKey);
        if (!verified)
            bench::fail(verified.error());
    }
    // Turns the time into a rate: three iterations count as 629,145,600 bytes.
    state.SetBytesProcessed(state.iterations() * packageBytes);
}
BENCHMARK(BM_VerifyPackage200MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DownloadPackage200MB(benchmark::State &state)
{
    QByteArray &data = packageData();
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request &) {
        return LoopbackHttpServer::Response{200, {}, data};
    });
    for (auto _ : state) {
        VXDownloader downloader(server.url(QStringLiteral("/package.tar")).toString());
        // The download is asynchronous; this local loop keeps events running until the finish
        // callback stops it, which makes one iteration one whole download.
        QEventLoop loop;
        QString done;
        double largestPiece = 0;
        double previous = 0;
        downloader.setDelegate({{},
                                [&](double) {
                                    // bytesRead() is a running total, so a piece is its growth
                                    // since the last progress call: 65,536 and then 196,608 make a
                                    // second piece of 131,072 bytes, reported as 128 kB.
                                    largestPiece = std::max(largestPiece, downloader.bytesRead() - previous);
                                    previous = downloader.bytesRead();
                                },
                                [&](const QString &path) {
                                    done = path;
                                    loop.quit();
                                },
                                [&](const VXDownloader::DownloadError &error) {
                                    bench::fail(QStringLiteral("download failed: ") +
                                                error.localizedDescription);
                                }});
        downloader.startDownload();
        loop.exec();
        // A path that is empty or names no file has size 0 and fails here as well.
        if (QFileInfo(done).size() != packageBytes)
            bench::fail(QStringLiteral("incomplete download"));
        // The most the client held before writing it (the loopback server keeps its own copy).
        state.counters["largest_piece_kB"] = largestPiece / 1024;
        // Keeps the disk from filling with one 200 MB copy per iteration.
        QFile::remove(done);
    }
    state.SetBytesProcessed(state.iterations() * packageBytes);
}
BENCHMARK(BM_DownloadPackage200MB)->Unit(benchmark::kMillisecond)->Iterations(2);

// A client set up as the program's launch check is, with the service at the address.
struct LaunchClient {
    explicit LaunchClient(const QString &serviceURL)
        : defaults(scratch().filePath(QStringLiteral("bench.conf"))),
          shared(scratch().filePath(QStringLiteral("shared.conf")))
    {
        // Stored before the client is given these settings, so it never sees them without the
        // address. Both files lie in the scratch folder and are reused by each LaunchClient of the
        // run.
        defaults.setValue(VXAutoUpdate::serviceURLKey(), serviceURL);
        defaults.setValue(QStringLiteral("sendAnonymousSystemProfile"), true);
        update.setUserDefaults(&defaults);
        update.setSharedDomain(&shared);
        update.setApplicationInfo({QStringLiteral("Arborly"),
                                   QStringLiteral("100"),
                                   QStringLiteral("0.1"),
                                   QStringLiteral("Arborly"),
                                   {},
                                   {}});
        update.setClientDelegate(std::make_shared<VXAutoUpdateClient>());
        // Alerts end here without a dialog, which nobody would be there to close during a run.
        update.setAlertHandler([](const VXAutoUpdate::Alert &) {});
    }
    // The update client holds pointers to both settings objects. Members are destroyed in reverse
    // order, so it must stay declared after them.
    UserDefaults defaults;
    UserDefaults shared;
    VXAutoUpdate update;
};

// The synchronous share of a launch check: settings, the request body (with the hardware
// profile), sending. Arg 0: the loopback server over http; arg 1: an https address, as the
// program's default is, so the first request also brings up TLS (a closed port answers at once).
void BM_LaunchCheckMainThreadWork(benchmark::State &state)
{
    // The answer offers nothing new, so the http case measures a plain check with no update
    // window.
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &) {
        return LoopbackHttpServer::Response{
            200, {}, PropertyList::toData(QVariantMap{{QStringLiteral("new_version_available"), false}})};
    });
    QString address = server.url().toString();
    if (state.range(0) == 1) {
        // Listening without a port number lets the system pick a free one. The number must be read
        // while the socket still listens; the end of this block closes it, and connections to that
        // port are then refused.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        address = QStringLiteral("https://127.0.0.1:%1/v1").arg(closed.serverPort());
    }
    LaunchClient client(address);
    VXAutoUpdate &update = client.update;
    double worstMs = 0;
    double worstCpuMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuMs();
        // Only this call is timed. The answer is handled later, in the untimed event loop below.
        update.checkForUpdateWithDialog(false);
        worstCpuMs = std::max(worstCpuMs, threadCpuMs() - cpuBefore);
        // The library reports an average over the iterations; the slowest single call is kept
        // separately, because one stall is what a user would notice at launch.
        worstMs = std::max(worstMs, timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        QEventLoop loop;
        QObject::connect(&update, &VXAutoUpdate::checkEnded, &loop, &QEventLoop::quit);
        // The check may already be over when the signal is connected. Without this test the loop
        // would wait for a signal that has already been sent. Waiting also keeps two checks from
        // overlapping.
        if (update.isChecking())
            loop.exec();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["worst_cpu_ms"] = worstCpuMs;
}
BENCHMARK(BM_LaunchCheckMainThreadWork)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(50);

// The main thread's share of an answer that offers a newer build: the update window is built,
// filled with the release notes and shown.
void BM_NewerBuildShowsTheUpdateWindow(benchmark::State &state)
{
    // No request is sent in this benchmark: the reply is made below and handed straight to
    // handleUpdateInfo().
    LaunchClient client(QStringLiteral("http://127.0.0.1:9/"));
    VXAutoUpdate &update = client.update;
    QString notes = QStringLiteral("<h3>What is new</h3><ul>");
    for (int i = 0; i < 40; ++i)
        notes += QStringLiteral("<li>Change %1: a line of release notes of ordinary length</li>").arg(i);
    notes += QStringLiteral("</ul>");
    // Serialized once outside the loop, while parsing it is timed, as that belongs to the main
    // thread's share of an answer. The offered build 130 lies above the 100 in the client's
    // application info.
    const QByteArray replyData = PropertyList::toData(
        QVariantMap{{QStringLiteral("new_version_available"), true},
                    {QStringLiteral("marketing_number"), QStringLiteral("1.3")},
                    {QStringLiteral("build_number"), 130},
                    {QStringLiteral("changelog"), notes},
                    {QStringLiteral("url"), QStringLiteral("https://example.org/package.tar")}});
    double worstMs = 0;
    double worstCpuMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuMs();
        const Result<QVariant> parsed = PropertyList::fromData(replyData);
        const QVariantMap reply = parsed ? parsed->toMap() : QVariantMap();
        update.handleUpdateInfo(&reply);
        if (!update.updateWindow())
            bench::fail(QStringLiteral("no update window"));
        worstCpuMs = std::max(worstCpuMs, threadCpuMs() - cpuBefore);
        worstMs = std::max(worstMs, timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        // Ends the offer, and the events it leaves behind are run untimed, so that they do not
        // land in the next round's figures.
        update.cancelAutoUpdate();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["worst_cpu_ms"] = worstCpuMs;
}
BENCHMARK(BM_NewerBuildShowsTheUpdateWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

// 5,000 picture files and a browser over them in a 900 by 700 scroll area.
struct PictureFolder {
    QStringList paths;
};

const PictureFolder &pictureFolder()
{
    // The 5,000 files are written at the first call only, before any timing starts.
    static PictureFolder folder = [] {
        PictureFolder made;
        const QString dir = scratch().filePath(QStringLiteral("pictures"));
        QDir().mkpath(dir);
        QImage image(640, 480, QImage::Format_RGB32);
        for (int i = 0; i < 5000; ++i) {
            // Neighbours lie 37 degrees of hue apart: picture 9 has 333, picture 10 has 370 % 360
            // = 10. A hue returns after 360 pictures, and the drawn number still tells those
            // apart.
            image.fill(QColor::fromHsv((i * 37) % 360, 140, 210));
            QPainter painter(&image);
            painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
            // The painter has to let go of the image before it is saved and then filled again for
            // the next picture.
            painter.end();
            const QString path = dir + QStringLiteral("/%1.jpg").arg(i);
            if (!image.save(path, "JPG", 80))
                bench::fail(QStringLiteral("cannot write ") + path);
            made.paths.append(path);
        }
        return made;
    }();
    return folder;
}

void BM_ImageBrowserScroll5000(benchmark::State &state)
{
    const PictureFolder &folder = pictureFolder();
    QScrollArea area;
    // Not deleted here: the scroll area takes ownership in setWidget().
    auto *browser = new VXImageBrowser;
    VXImageBrowser::DataSource source;
    source.numberOfItems = [&] { return int(folder.paths.size()); };
    // The path doubles as the item's ID. It is unique, and the wait below looks thumbnails up by
    // it.
    source.itemIDAtIndex = [&](int index) { return folder.paths[index]; };
    // Only the path is filled in and the image pointer left alone, so the browser has to load each
    // picture from its file.
    source.imageOrPathOfItemAtIndex = [&](int index, QImage *, QString *path) {
        *path = folder.paths[index];
    };
    source.titleOfItemAtIndex = [&](int index) { return QStringLiteral("Picture %1").arg(index); };
    browser->setDataSource(source);
    area.setWidget(browser);
    area.setWidgetResizable(true);
    area.resize(900, 700);
    area.show();
    browser->reloadData();
    QScrollBar *bar = area.verticalScrollBar();
    double worstPaintMs = 0;
    double visibleLoadedMs = 0;
    int pages = 0;
    for (auto _ : state) {
        // One page down, painted at once; then wait (untimed) until the page's thumbnails are in.
        bar->setValue(bar->value() + area.viewport()->height());
        QElapsedTimer timer;
        timer.start();
        // repaint() paints before it returns, whereas update() would only queue the painting and
        // the timer would miss it.
        browser->repaint();
        worstPaintMs = std::max(worstPaintMs, timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        // First and last item to wait for. With the bar at 1400, rows of 140, six columns and a
        // viewport 700 high, first is 10 * 6 = 60 and last 60 + (5 + 1) * 6 = 96; near the end it
        // is capped at 4999.
        const int first = int(bar->value() / browser->rowHeight()) * browser->numberOfColumns();
        const int last = std::min(int(folder.paths.size()) - 1,
                                  first + int(area.viewport()->height() / browser->rowHeight() + 1) *
                                              browser->numberOfColumns());
        QElapsedTimer loading;
        loading.start();
        // Only the two ends of the page are polled. Events must run meanwhile, in slices of at
        // most 5 ms, so that the main thread can take in what the loader thread delivers.
        while (!browser->imageWithID(folder.paths[last]).has_value() ||
               !browser->imageWithID(folder.paths[first]).has_value())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        visibleLoadedMs += loading.nsecsElapsed() / 1e6;
        ++pages;
        // From the bottom it starts over at the top, since further steps down would no longer move
        // the page.
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        state.ResumeTiming();
    }
    state.counters["worst_paint_ms"] = worstPaintMs;
    // Average wait per page; the lower bound of 1 avoids a division by zero when no page was
    // scrolled.
    state.counters["page_thumbnails_ms"] = visibleLoadedMs / std::max(1, pages);
}
BENCHMARK(BM_ImageBrowserScroll5000)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    // Must exist before any benchmark runs, as they create widgets and event loops.
    QApplication application(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
