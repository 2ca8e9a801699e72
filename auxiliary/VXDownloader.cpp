/*
 * Fetches one web address into a temporary file and renames that file once the reply has ended
 * without error. The reply's signals lead to receivedResponse, receivedData and finished; the
 * later ones call the earlier ones, so the headers are handled before any byte is written. A
 * non-null m_reply means that a download is running. Since a failure or a delegate callback may
 * clear it, callers check it again after each such step. All endings pass through closeConnection,
 * and the delegate hears of success or failure only after that.
 */
#include "auxiliary/VXDownloader.h"

#include "auxiliary/TessalineBundle.h"
#include "platform/foundation/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUuid>

namespace {

constexpr qint64 readBufferBytes = qint64(1) << 20;

// The file name of a Content-Disposition header ("attachment; filename=\"x.zip\""), else empty.
QString dispositionFileName(const QByteArray &header)
{
    // Group 2 holds a quoted name and group 3 a bare one. The header filename="a b.zip" gives a
    // b.zip, and filename=x.zip; size=3 gives x.zip.
    static const QRegularExpression pattern(QStringLiteral(R"re(filename\s*=\s*("([^"]*)"|([^;\s]+)))re"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(header));
    if (!match.hasMatch())
        return {};
    return match.captured(2).isEmpty() ? match.captured(3) : match.captured(2);
}

} // namespace

VXDownloader::VXDownloader(const QString &downloadURL, QObject *parent) : QObject(parent), m_path(downloadURL)
{
}

// Only a running download is cancelled and its partial file deleted. A finished package stays on
// disk for whoever received its path.
VXDownloader::~VXDownloader()
{
    if (m_reply)
        cancelDownload();
}

// Keeps just the part after the last slash or backslash, so a name sent by the server cannot lead
// out of the download folder. "..\a/b.zip" becomes "b.zip"; "a/" leaves nothing and becomes
// "update".
QString VXDownloader::safeFileName(const QString &suggested)
{
    QString name = suggested;
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    name.remove(QChar(0));
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QStringLiteral("update");
    return name;
}

void VXDownloader::startDownload()
{
    if (m_reply)
        return;
    // The address comes from the server's reply: only a web address is fetched, never a local
    // file or another scheme.
    const QUrl url(m_path.trimmed(), QUrl::TolerantMode);
    if (!TessalineBundle::isWebURL(url)) {
        fail({QStringLiteral("Network"), 0,
              QStringLiteral("The update address is no web address: %1").arg(m_path)});
        return;
    }
    // The folder and the temporary name are made once and used again if the same object starts
    // another download. mkdtemp replaces the X characters in the buffer, so the real path is read
    // back from it.
    if (m_folder.isEmpty()) {
        const Result<QString> base = Folders::privateTemporaryFolder();
        QByteArray pattern;
        if (base)
            pattern = QFile::encodeName(*base + QStringLiteral("/download-XXXXXX"));
        if (!base || !::mkdtemp(pattern.data())) {
            fail({QStringLiteral("Network"), 0, QStringLiteral("cannot make a folder for the download")});
            return;
        }
        m_folder = QFile::decodeName(pattern);
        m_tempFilePath = m_folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    m_fileHandle = std::make_unique<QFile>(m_tempFilePath);
    if (!m_fileHandle->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail({QStringLiteral("Network"), 0, m_fileHandle->errorString()});
        return;
    }
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    // Takes the package from the network even if a cached copy exists. The redirect policy below
    // refuses a step from https down to http.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_timeoutMs);
    m_bytesRead = 0;
    m_expectedLength = -1;
    m_responseSeen = false;
    m_reply = m_network->get(request);
    // At most this much waits in memory before it is written; the socket waits meanwhile.
    m_reply->setReadBufferSize(readBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &VXDownloader::receivedResponse);
    connect(m_reply, &QIODevice::readyRead, this, &VXDownloader::receivedData);
    connect(m_reply, &QNetworkReply::finished, this, &VXDownloader::finished);
}

// Handles the final response headers once, whichever signal comes first; m_responseSeen guards
// against repeats.
void VXDownloader::receivedResponse()
{
    if (!m_reply || m_responseSeen)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status there was no response yet. If the connection failed, finished reports
    // the error.
    if (!status.isValid())
        return;
    const int code = status.toInt();
    if (code >= 300 && code < 400)
        return; // a redirect: the next response counts
    m_responseSeen = true;
    // After fail, m_reply is null, which is how receivedData and finished notice that they must
    // stop.
    if (code != 200) {
        fail({QStringLiteral("StatusCode"), code,
              QStringLiteral("The server answered %1 %2.")
                  .arg(code)
                  .arg(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())});
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // A length of 0 is no length: the server did not say.
    m_expectedLength = length.isValid() && length.toLongLong() > 0 ? double(length.toLongLong()) : -1;
    m_suggestedFileName = dispositionFileName(m_reply->rawHeader("Content-Disposition"));
    // With no name in the header, the last part of the address is used, taken after redirects.
    // safeFileName also covers an empty result.
    if (m_suggestedFileName.isEmpty())
        m_suggestedFileName = m_reply->url().fileName();
    m_suggestedFileName = safeFileName(m_suggestedFileName);
    if (m_delegate.expectedFileSizeReceived)
        m_delegate.expectedFileSizeReceived(m_expectedLength);
}

void VXDownloader::receivedData()
{
    if (!m_reply)
        return;
    receivedResponse();
    if (!m_reply || !m_responseSeen)
        return;
    const QByteArray piece = m_reply->readAll();
    // A short write, as on a full disk, ends the download.
    if (m_fileHandle->write(piece) != piece.size()) {
        fail({QStringLiteral("Network"), 0, m_fileHandle->errorString()});
        return;
    }
    // Counted before the callback, because the delegate may read bytesRead() for its display.
    // 300000 of 1200000 bytes report 0.25.
    m_bytesRead += double(piece.size());
    if (m_delegate.takeProgress)
        m_delegate.takeProgress(m_expectedLength > 0 ? m_bytesRead / m_expectedLength : -1.0);
}

void VXDownloader::finished()
{
    if (!m_reply)
        return;
    receivedResponse();
    if (!m_reply)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        // A cancel of ours closes the connection first, so a cancelled reply here timed out.
        const QString reason = m_reply->error() == QNetworkReply::OperationCanceledError
                                   ? QStringLiteral("The download stopped: no data arrived for %1 seconds.")
                                         .arg(m_timeoutMs / 1000.0)
                                   : m_reply->errorString();
        fail({QStringLiteral("Network"), int(m_reply->error()), reason});
        return;
    }
    // Writes what is still in the reply's buffer; this too can fail or be cancelled by the
    // delegate.
    receivedData();
    if (!m_reply)
        return;
    // Closes the file first, so its buffered data is written out before the rename.
    closeConnection();
    const QString finalPath = m_folder + u'/' + safeFileName(m_suggestedFileName);
    // QFile::rename does not replace an existing file, so an earlier package of that name has to
    // go.
    QFile::remove(finalPath);
    if (!QFile::rename(m_tempFilePath, finalPath)) {
        if (m_delegate.downloadFailed)
            m_delegate.downloadFailed(
                {QStringLiteral("Network"), 0, QStringLiteral("cannot keep the download")});
        return;
    }
    if (m_delegate.downloadDone)
        m_delegate.downloadDone(finalPath);
}

// The connection is closed before the delegate is told, so isRunning() is already false inside its
// callback.
void VXDownloader::fail(const DownloadError &error)
{
    closeConnection();
    if (m_delegate.downloadFailed)
        m_delegate.downloadFailed(error);
}

void VXDownloader::closeConnection()
{
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // Cleared and disconnected before abort, which emits finished at once and would otherwise
        // re-enter this object. The reply is deleted later because this may run inside one of its
        // signals.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_fileHandle) {
        m_fileHandle->close();
        m_fileHandle.reset();
    }
}

// The file is closed before it is removed, and the delegate is not called. After a completed
// download the temporary name no longer exists, so nothing is deleted.
void VXDownloader::cancelDownload()
{
    closeConnection();
    if (!m_tempFilePath.isEmpty())
        QFile::remove(m_tempFilePath);
}
