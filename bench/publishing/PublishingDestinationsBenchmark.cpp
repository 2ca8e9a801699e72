// The memory of two publishing destinations at full size: the disc image of a site as large as a
// 100,000-person tree's (xorriso writes it streaming; both this process's and xorriso's peaks
// are reported), and the upload of a 500 MB zip to a loopback server streamed from its file (this
// process's peak and the longest stall of the main thread's event loop while it runs).
//
// The site folder is made of files shaped like the generator's (a page per person in "persons/",
// 12 kB each, with the lists and images beside them), not generated from a tree: generating a
// 100,000-person site is the generator's benchmark, not this one's. Peaks are read from
// /proc/self/status (VmHWM, reset before each run) and getrusage for the child.

#include "bench/BenchSupport.h"
#include "platform/foundation/UserDefaults.h"
#include "publishing/website/DiscBurner.h"
#include "publishing/website/PostingStream.h"
#include "publishing/website/TreePublishingClient.h"
#include "publishing/website/TreePublishingService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Peak resident memory of this process in MB since the last reset.
double peakMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

void resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QString siteFolder(const QString &root, int persons)
{
    const QString site = root + u"/HTML"_s;
    QDir().mkpath(site + u"/persons"_s);
    QDir().mkpath(site + u"/images"_s);
    QByteArray page(12 * 1024, 'x');
    for (int i = 0; i < persons; ++i) {
        QFile file(site + u"/persons/person"_s + QString::number(i) + u".html"_s);
        if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size())
            bench::fail(u"could not write the site folder"_s);
    }
    for (const char *name : {"index.html", "persons.html", "families.html"}) {
        QFile file(site + u'/' + QString::fromLatin1(name));
        if (!file.open(QIODevice::WriteOnly))
            bench::fail(u"could not write the site folder"_s);
        file.write(QByteArray(qint64(persons) * 200, 'l'));
    }
    return site;
}

void BM_DiscImageOfALargeSite(benchmark::State &state)
{
    QTemporaryDir scratch(QDir::currentPath() + u"/bench-disc-XXXXXX"_s);
    if (!scratch.isValid())
        bench::fail(u"no scratch folder"_s);
    const QString site = siteFolder(scratch.path(), bench::personCount());
    for (auto _ : state) {
        resetPeak();
        std::optional<Result<void>> result;
        DiscBurner burner;
        QEventLoop loop;
        burner.setFinishedHandler([&](const Result<void> &finished) {
            result = finished;
            loop.quit();
        });
        burner.start(site, u"HTML"_s, u"Family Tree"_s,
                     {DiscBurner::Target::Kind::ImageFile, scratch.filePath(u"disc.iso"_s)});
        if (!result)
            loop.exec();
        if (!*result)
            bench::fail(result->error());
        state.counters["peak_MB"] = peakMegabytes();
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        state.counters["xorriso_peak_MB"] = double(children.ru_maxrss) / 1024;
        state.counters["image_MB"] = double(QFileInfo(scratch.filePath(u"disc.iso"_s)).size()) / 1024 / 1024;
        QFile::remove(scratch.filePath(u"disc.iso"_s));
    }
}

// Accepts one connection at a time, reads a request and throws its body away, answers "1".
class DiscardingServer {
public:
    DiscardingServer()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            listen(m_socket, 4) != 0)
            bench::fail(u"no loopback port"_s);
        socklen_t length = sizeof address;
        getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~DiscardingServer()
    {
        m_stop = true;
        shutdown(m_socket, SHUT_RDWR);
        close(m_socket);
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    void serve()
    {
        while (!m_stop) {
            const int client = accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            QByteArray head;
            char buffer[1 << 16];
            qint64 body = -1, read = 0;
            ssize_t got = 0;
            while ((got = recv(client, buffer, sizeof buffer, 0)) > 0) {
                if (body < 0) {
                    head.append(buffer, got);
                    const qsizetype end = head.indexOf("\r\n\r\n");
                    if (end < 0)
                        continue;
                    const qsizetype at = head.toLower().indexOf("content-length:");
                    body = at < 0
                               ? 0
                               : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                    read = head.size() - end - 4;
                } else {
                    read += got;
                }
                if (read >= body) {
                    const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nConnection: close\r\n\r\n1";
                    send(client, reply, sizeof reply - 1, 0);
                    break;
                }
            }
            close(client);
        }
    }

    int m_socket = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_TreeUploadOf500MB(benchmark::State &state)
{
    QTemporaryDir scratch(QDir::currentPath() + u"/bench-upload-XXXXXX"_s);
    const QString zip = scratch.filePath(u"site.zip"_s);
    {
        QFile file(zip);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(500) * 1024 * 1024))
            bench::fail(u"could not make the zip"_s);
    }
    DiscardingServer server;
    UserDefaults::standard().setValue(TreePublishingService::baseUrlKey(),
                                      u"http://127.0.0.1:%1"_s.arg(server.port()));
    for (auto _ : state) {
        resetPeak();
        PostingStream stream(zip);
        if (!stream.open(QIODevice::ReadOnly))
            bench::fail(u"could not read the zip"_s);
        QObject receiver;
        int reports = 0;
        stream.setProgressDelegate(&receiver, [&](double) { ++reports; });
        TreePublishingClient client;
        QEventLoop loop;
        std::optional<Result<QByteArray>> reply;
        // The main thread's longest gap between two 10 ms ticks while the upload runs.
        QElapsedTimer sinceTick;
        qint64 longestStall = 0;
        QTimer ticks;
        ticks.setInterval(10);
        QObject::connect(&ticks, &QTimer::timeout,
                         [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
        sinceTick.start();
        ticks.start();
        client.send(u"uploadConnection"_s,
                    TreePublishingService::uploadTree(u"anna"_s, u"pw"_s, u"Tree"_s, stream.size()), &stream,
                    [&](const Result<QByteArray> &done) {
                        reply = done;
                        loop.quit();
                    });
        if (!reply)
            loop.exec();
        ticks.stop();
        if (!*reply || TreePublishingService::integerValue(reply->value()) != 1)
            bench::fail(u"the upload failed: "_s + reply->error());
        state.counters["peak_MB"] = peakMegabytes();
        state.counters["longest_stall_ms"] = double(longestStall);
        state.counters["progress_reports"] = reports;
        state.counters["sent_MB"] = double(stream.bytesDone()) / 1024 / 1024;
    }
    UserDefaults::standard().removeValue(TreePublishingService::baseUrlKey());
}

BENCHMARK(BM_DiscImageOfALargeSite)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_TreeUploadOf500MB)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
