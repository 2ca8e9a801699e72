#pragma once
// One download of an update package, written to disk as it arrives (never held whole in memory)
// in a private folder made for it. On success the file is renamed to the server's suggested name,
// reduced to its base name, inside that same folder. Main thread; callbacks from the event loop.
//
// The delegate is a set of optional callables, each called only when set.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QFile;
class QNetworkAccessManager;
#include <QNetworkReply>

class VXDownloader final : public QObject {
    Q_OBJECT
public:
    struct DownloadError {
        QString domain; // "StatusCode" for an HTTP status other than 200, else "Network"
        int code = 0;
        QString localizedDescription;
    };
    struct Delegate {
        std::function<void(double expectedBytes)> expectedFileSizeReceived; // -1 when unknown
        std::function<void(double fraction)> takeProgress;                  // -1 while the size is unknown
        std::function<void(const QString &path)> downloadDone;
        std::function<void(const DownloadError &error)> downloadFailed;
    };

    explicit VXDownloader(const QString &downloadURL, QObject *parent = nullptr);
    ~VXDownloader() override;

    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    // The time-out without progress (60 s).
    void setTimeoutMilliseconds(int milliseconds) { m_timeoutMs = milliseconds; }

    // Starts when no download runs. An address other than http or https, or a folder that cannot
    // be made, fails the download.
    void startDownload();
    // Stops a running download and deletes its partial file.
    void cancelDownload();
    bool isRunning() const { return m_reply != nullptr; }

    QString path() const { return m_path; }
    QString tempFilePath() const { return m_tempFilePath; }
    QString suggestedFileName() const { return m_suggestedFileName; }
    double expectedLength() const { return m_expectedLength; }
    double bytesRead() const { return m_bytesRead; }

    // The base name of a suggested file name; "update" when nothing usable is left.
    static QString safeFileName(const QString &suggested);

private:
    void receivedResponse();
    void receivedData();
    void finished();
    void fail(const DownloadError &error);
    void closeConnection();

    QString m_path;
    QString m_folder;
    QString m_tempFilePath;
    QString m_suggestedFileName;
    Delegate m_delegate;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_fileHandle;
    bool m_responseSeen = false;
    double m_expectedLength = -1;
    double m_bytesRead = 0;
    int m_timeoutMs = 60000;
};
