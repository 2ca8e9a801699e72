#include "platform/media/PdfProbe.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

std::atomic<int> timeLimit = 10000;
std::mutex cacheMutex; // thumbnails may be made on worker threads

// By the SHA-256 of the bytes: the answer, or why there is none.
QHash<QByteArray, Result<PdfProbe::Document>> &cache()
{
    static QHash<QByteArray, Result<PdfProbe::Document>> answers;
    return answers;
}

QString probeExecutable()
{
    // Beside the program, as installed; else where the build put it.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/arborly-pdf-probe");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStringLiteral(ARBORLY_PDF_PROBE_PATH);
}

constexpr quint32 answerMagic = 0x41504446; // "APDF"
constexpr int largestSide = 4000;

Result<PdfProbe::Document> askProbe(const QByteArray &bytes)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/arborly-pdf-XXXXXX.pdf"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return Error{QStringLiteral("the PDF document cannot be staged: %1").arg(file.errorString())};
    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.setStandardErrorFile(QProcess::nullDevice());
    probe.start(probeExecutable(), {file.fileName()}, QIODevice::ReadOnly);
    if (!probe.waitForStarted(30000))
        return Error{QStringLiteral("the PDF reader could not be started: %1").arg(probe.errorString())};
    if (!probe.waitForFinished(timeLimit)) {
        probe.kill();
        probe.waitForFinished(-1);
        return Error{QStringLiteral("the PDF document could not be read within %1 seconds; it may be damaged")
                         .arg(timeLimit.load() / 1000.0)};
    }
    const QByteArray answer = probe.readAllStandardOutput();
    if (probe.exitStatus() != QProcess::NormalExit)
        return Error{QStringLiteral("the PDF reader stopped on this document; it may be damaged")};
    QDataStream in(answer);
    quint32 magic = 0;
    qint32 status = 0;
    in >> magic >> status;
    if (magic != answerMagic || in.status() != QDataStream::Ok)
        return Error{QStringLiteral("the PDF reader gave no answer")};
    if (status != 0) {
        QString why;
        in >> why;
        return Error{why.isEmpty() ? QStringLiteral("not a readable PDF document") : why};
    }
    PdfProbe::Document document;
    qint32 pages = 0;
    in >> pages >> document.firstPageSize >> document.firstPage;
    if (in.status() != QDataStream::Ok || pages < 1)
        return Error{QStringLiteral("the PDF reader gave no answer")};
    document.pageCount = pages;
    return document;
}

} // namespace

namespace PdfProbe {

Result<Document> read(const QByteArray &bytes)
{
    const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    {
        std::lock_guard lock(cacheMutex);
        if (const auto known = cache().constFind(key); known != cache().constEnd())
            return *known;
    }
    Result<Document> answer = askProbe(bytes);
    std::lock_guard lock(cacheMutex);
    cache().insert(key, answer);
    return answer;
}

int timeLimitMilliseconds()
{
    return timeLimit;
}

void setTimeLimitMilliseconds(int milliseconds)
{
    timeLimit = std::max(1, milliseconds);
}

void clearCache()
{
    std::lock_guard lock(cacheMutex);
    cache().clear();
}

int runProbe(const QString &path)
{
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 2;
    QByteArray answer;
    QDataStream stream(&answer, QIODevice::WriteOnly);
    stream << answerMagic;
    const auto refuse = [&](const QString &why) {
        stream << qint32(1) << why;
        out.write(answer);
        return 0;
    };
    QPdfDocument document;
    if (const QPdfDocument::Error error = document.load(path); error != QPdfDocument::Error::None)
        return refuse(QStringLiteral("not a readable PDF document (error %1)").arg(int(error)));
    if (document.pageCount() < 1)
        return refuse(QStringLiteral("the PDF document has no page"));
    const QSizeF points = document.pagePointSize(0);
    if (!(points.width() >= 0.5) || !(points.height() >= 0.5))
        return refuse(QStringLiteral("the first page of the PDF document has no area"));
    const double scale = std::min(1.0, largestSide / std::max(points.width(), points.height()));
    const QSize pixels(std::max(1, int(std::round(points.width() * scale))),
                       std::max(1, int(std::round(points.height() * scale))));
    const QImage page = document.render(0, pixels);
    if (page.isNull())
        return refuse(QStringLiteral("the first page of the PDF document cannot be rendered"));
    stream << qint32(0) << qint32(document.pageCount()) << points << page;
    out.write(answer);
    return 0;
}

} // namespace PdfProbe
