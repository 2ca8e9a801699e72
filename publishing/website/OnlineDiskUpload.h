#pragma once
// Publishes a site folder to an online disk: any WebDAV server the user names (address, account,
// password). The site goes to the folder "Web/Sites/<site name>" below the disk's address.
//
// The site name becomes one path segment: names that would leave the folder ("..", "/") are refused
// before anything is sent. The remote site is replaced only when the new one is there whole: the
// run checks the credentials (PROPFIND), makes "Web/Sites/" when missing, uploads every folder
// (MKCOL) and file (PUT, streamed from the file) under a temporary name beside the site, and then
// moves that over the site (MOVE, Overwrite). Any failure stops the run, removes the temporary
// folder and leaves the old site as it was.
//
// Asynchronous on the calling thread's event loop (main thread); the handlers run there.

#include "platform/foundation/Result.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QAuthenticator;

class OnlineDiskUpload final : public QObject {
    Q_OBJECT
public:
    struct Account {
        QUrl address; // the disk's WebDAV address ("https://dav.example.org/alice/")
        QString name;
        QString password;
    };
    enum class Outcome { Uploaded, CredentialsRefused, Failed };

    // The site name as the one path segment of its folder: trimmed; refused (with a message) when
    // empty, ".", ".." or holding "/", "\" or a control character.
    static Result<QString> siteFolderName(const QString &siteName);
    // The address of a path below the disk's address ("Web/Sites/Our Site/"), escaped as URLs need.
    static QUrl urlForPath(const QUrl &address, const QString &path);

    explicit OnlineDiskUpload(QObject *parent = nullptr);
    ~OnlineDiskUpload() override;

    // entry (0-based) of entries done; called before each entry and once after the last.
    void setProgressHandler(std::function<void(int entry, int entries)> handler)
    {
        m_progressHandler = std::move(handler);
    }
    // After checkCredentials: whether the disk took the account. After start: the outcome, with a
    // message when it failed.
    void setFinishedHandler(std::function<void(Outcome outcome, const QString &message)> handler)
    {
        m_finishedHandler = std::move(handler);
    }

    // Only asks whether the disk takes the account (the finished handler answers).
    void checkCredentials(const Account &account);
    // Uploads the folder's contents as the site; the site name must pass siteFolderName.
    void start(const QString &localFolder, const Account &account, const QString &siteName);
    bool isRunning() const { return m_running; }

private:
    struct Step {
        enum class Kind { CheckCredentials, MakeFolderIfMissing, MakeFolder, PutFile, Move };
        Kind kind;
        QString remotePath; // below the disk's address
        QString localPath;  // files only
    };
    void nextStep();
    void stepFinished(QNetworkReply *reply);
    void fail(Outcome outcome, const QString &message);
    void authenticate(QNetworkReply *reply, QAuthenticator *authenticator);
    QNetworkReply *send(const Step &step);

    std::unique_ptr<QNetworkAccessManager> m_network;
    Account m_account;
    QList<Step> m_steps;
    qsizetype m_nextStep = 0;
    int m_entries = 0; // folders and files of the site
    int m_entriesDone = 0;
    QString m_temporaryPath; // the upload's folder until it is moved over the site
    std::unique_ptr<QFile> m_uploading;
    bool m_running = false;
    bool m_onlyCheck = false;
    std::function<void(int, int)> m_progressHandler;
    std::function<void(Outcome, const QString &)> m_finishedHandler;
};
