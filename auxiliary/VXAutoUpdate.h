#pragma once
// The software-update client. A check asks the maker's update service (the setting
// "VXAutoUpdateServiceURL" plus "/check"; empty means no check) whether a newer build exists,
// sending product, build, channel, time zone, system and languages and, with the user's consent,
// an anonymous hardware profile. A newer build that the user has not skipped opens the update
// window with the release notes; from there the package is downloaded, verified against the
// maker's signature and installed after the client prepared (closed its documents).
//
// Everything runs on the main thread: the request is asynchronous, so nothing blocks while it
// runs; only the first https request of the process waits for a worker to load the TLS backend.
// Only one check runs at a time; a check asked for while one runs is dropped. The window, the
// consent question, alerts and links go through seams tests replace.

#include "auxiliary/VXAutoUpdateClient.h"
#include "auxiliary/VXDownloader.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class QDialog;
class QMessageBox;
class QNetworkAccessManager;
#include <QNetworkReply>
class QNetworkRequest;
class QWidget;
class UserDefaults;
class VXAutoUpdateConsentWindow;
class VXAutoUpdateWindow;

class VXAutoUpdate final : public QObject {
    Q_OBJECT
public:
    // What the program tells about itself.
    struct ApplicationInfo {
        QString appIdentifier;   // "AppIdentifier"; no check without it
        QString bundleVersion;   // the build number ("CFBundleVersion"); no check without it
        QString shortVersion;    // the version shown to the user
        QString displayName;     // the program's name as the user sees it
        QString applicationPath; // handed to the installer
        QImage icon;
    };
    struct Alert {
        QString messageText;
        QString informativeText; // always shown as plain text
        QString button;
    };
    using AlertHandler = std::function<void(const Alert &alert)>;
    // Runs a dialog modally until one of its buttons ends it.
    using ModalRunner = std::function<void(QDialog *dialog)>;
    using UrlOpener = std::function<void(const QUrl &url)>;

    static QString serviceURLKey(); // "VXAutoUpdateServiceURL"
    // How long a refused system profile is not asked for again (half a year).
    static constexpr int profileRefusalDelaySeconds = 15724800;
    // The message box the default alert handler runs.
    static std::unique_ptr<QMessageBox> makeAlertBox(const Alert &alert);

    explicit VXAutoUpdate(QObject *parent = nullptr);
    ~VXAutoUpdate() override;

    // Starts a check unless there is no client or one runs; dialog: the user asked, so every
    // outcome is reported and a skipped build is offered again.
    void checkForUpdateWithDialog(bool dialog);
    // The menu command: a check with dialogs.
    void checkForUpdate() { checkForUpdateWithDialog(true); }
    bool isChecking() const { return !m_stopAutoUpdate; }

    std::shared_ptr<VXAutoUpdateClient> clientDelegate() const { return m_clientDelegate; }
    void setClientDelegate(std::shared_ptr<VXAutoUpdateClient> delegate)
    {
        m_clientDelegate = std::move(delegate);
    }
    bool isForceInstallMode() const { return m_forceInstallMode; }
    void setForceInstallMode(bool force) { m_forceInstallMode = force; }

    const ApplicationInfo &applicationInfo() const { return m_applicationInfo; }
    void setApplicationInfo(ApplicationInfo info) { m_applicationInfo = std::move(info); }

    // The update window's actions.
    void downloadUpdate();
    void installUpdate() { runInstall(); }
    void runInstall();
    void cancelAutoUpdate();
    void skipUpdate();
    // The client's answers to an asynchronous preparation.
    void continueInstall();
    void cancelInstallByClient();
    // Escape in the update window: presses the cancel button of the control view on show.
    void sendEventToCancelButton();
    // The consent window's actions.
    void sendProfileInfo();
    void cancelProfileInfo();

    // The downloader's delegate.
    void expectedFileSizeReceived(double bytes);
    void takeProgress(double fraction);
    void downloadDone(const QString &path);
    void downloadFailed(const VXDownloader::DownloadError &error);

    // The request body as a property-list dictionary (asks for consent when it is due).
    QVariantMap requestBody();
    // The anonymous part of the body: system and languages always; the profile with consent.
    void addProfileInfo(QVariantMap &body);
    // 10 developer, 20 alpha, 30 beta, 40 release.
    static int releaseType(const UserDefaults &defaults);
    // The zone's offset from GMT in whole hours, truncated toward zero.
    static int timezoneOffsetHours(const QDateTime &at);
    // The progress text: "2.50 MB / 5.00 MB".
    QString progressText() const { return m_progressText; }

    // Handles a reply dictionary as if it had come from the service (nullptr: unreadable).
    void handleUpdateInfo(const QVariantMap *reply);

    // The open update window, or nullptr.
    VXAutoUpdateWindow *updateWindow() const;
    VXAutoUpdateConsentWindow *consentWindow() const;
    QString downloadedPackagePath() const { return m_updateDmgPath; }
    VXDownloader *downloader() const { return m_downloader; }
    QVariantMap updateInfo() const { return m_updateInfo; }

    // Seams.
    void setAlertHandler(AlertHandler handler) { m_alertHandler = std::move(handler); }
    void setModalRunner(ModalRunner runner) { m_modalRunner = std::move(runner); }
    void setUrlOpener(UrlOpener opener) { m_urlOpener = std::move(opener); }
    void openUrl(const QUrl &url);
    // The clock of the progress display, in milliseconds.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // The settings the client reads and writes (default: the user's) and the maker's shared domain.
    void setUserDefaults(UserDefaults *defaults) { m_defaults = defaults; }
    void setSharedDomain(UserDefaults *domain) { m_sharedDomain = domain; }
    UserDefaults &userDefaults() const;
    UserDefaults &sharedDomain() const;
    void setRequestTimeoutMilliseconds(int ms) { m_requestTimeoutMs = ms; }
    void setDownloadTimeoutMilliseconds(int ms) { m_downloadTimeoutMs = ms; }

Q_SIGNALS:
    // A check ended (the idle flag was set again).
    void checkEnded();
    // The update window was shown.
    void updateWindowShown();
    // The client's preparation ended: the install goes on (verification first), or the client
    // refused it.
    void installPreparationEnded(bool goesOn);
    // An install attempt returned (after its failure report).
    void installAttemptEnded();
    void downloadEnded();

private:
    void startRequest(const QNetworkRequest &request, const QByteArray &body);
    void requestFinished();
    void endCheck();
    bool loadNib();
    void unloadNib();
    void endUpdateWindow();
    void showUpdateWindow();
    void askForConsent();
    void showAlert(const QString &messageKey, const QString &informativeText);
    void changeControllerViewTo(QWidget *view);
    void installFailed();
    qint64 now() const;

    std::shared_ptr<VXAutoUpdateClient> m_clientDelegate;
    ApplicationInfo m_applicationInfo;
    bool m_showAlwaysResultDialog = false;
    bool m_stopAutoUpdate = true;
    bool m_forceInstallMode = false;
    bool m_requestSent = false;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_updateInfoConnection;
    QVariantMap m_updateInfo;
    QString m_updateDmgPath;
    QPointer<VXDownloader> m_downloader;
    bool m_cancelInstall = false;
    bool m_asyncPrepare = false;
    bool m_installing = false;
    qint64 m_lastTimeInterval = 0;
    bool m_progressShownOnce = false;
    double m_maxValue = 0;
    QString m_downloadUnit;
    QString m_progressText;
    QPointer<VXAutoUpdateWindow> m_updateWindow;
    QPointer<VXAutoUpdateConsentWindow> m_consentWindow;
    bool m_firstSwitch = true;
    AlertHandler m_alertHandler;
    ModalRunner m_modalRunner;
    UrlOpener m_urlOpener;
    std::function<qint64()> m_clock;
    UserDefaults *m_defaults = nullptr;
    UserDefaults *m_sharedDomain = nullptr;
    int m_requestTimeoutMs = 30000;
    int m_downloadTimeoutMs = 60000;
};
