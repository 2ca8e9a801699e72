/*
 * Runs one update check at a time: it posts a property list to the service's /check address and
 * turns the reply into an alert, a silent skip or the update window. m_stopAutoUpdate is false
 * from the start of a check until endCheck, which for a shown window comes only when the user
 * cancels or skips. m_requestSent records whether the client must hear that the check ended. The
 * consent question may interrupt the building of the request, and its answer reaches the request
 * through the user defaults.
 */
#include "auxiliary/VXAutoUpdate.h"

#include "auxiliary/NibRegistry.h"
#include "auxiliary/TessalineBundle.h"
#include "auxiliary/VXAutoUpdateWindow.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QScreen>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#endif
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QThreadPool>
#include <QUuid>

#include <atomic>
#include <cmath>

namespace {

const QString updateNib = QStringLiteral("VXAutoUpdate.nib");
// One day in seconds: the wait between the first check without consent and the earliest consent
// question.
constexpr int profileQuestionDelaySeconds = 86400;
// Set once a worker has loaded the TLS backend for this process.
std::atomic<bool> tlsBackendReady{false};

QWidget *buildUpdateWindow(QObject *owner)
{
    // An owner of another type gives null here and so no window, which loadNib reports as a failed
    // load.
    auto *client = qobject_cast<VXAutoUpdate *>(owner);
    return client ? new VXAutoUpdateWindow(client) : nullptr;
}

void showMessageBox(const VXAutoUpdate::Alert &alert)
{
    // exec() runs its own event loop until the user answers; the temporary pointer then deletes
    // the box.
    VXAutoUpdate::makeAlertBox(alert)->exec();
}

// The first line of /proc/<file> that starts with the key, after its colon; empty when unreadable.
QString procValue(const QString &file, const QString &key)
{
    QFile proc(QStringLiteral("/proc/") + file);
    if (!proc.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!proc.atEnd()) {
        const QString line = QString::fromLatin1(proc.readLine());
        // For the key "MemTotal" the line "MemTotal:  16314536 kB" gives "16314536 kB".
        if (line.startsWith(key))
            return line.section(u':', 1).trimmed();
    }
    return {};
}

} // namespace

QString VXAutoUpdate::serviceURLKey()
{
    return QStringLiteral("VXAutoUpdateServiceURL");
}

std::unique_ptr<QMessageBox> VXAutoUpdate::makeAlertBox(const Alert &alert)
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Information);
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.messageText);
    // Has to precede the lookup below, because the message box creates its informative label only
    // when it is given such a text.
    box->setInformativeText(alert.informativeText);
    // Text that came from elsewhere (a server's error) is never read as markup.
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box->addButton(alert.button, QMessageBox::AcceptRole);
    return box;
}

VXAutoUpdate::VXAutoUpdate(QObject *parent)
    : QObject(parent), m_alertHandler(showMessageBox), m_modalRunner([](QDialog *dialog) { dialog->exec(); }),
      m_urlOpener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    // A builder registered earlier under this name stays in force, so another window can be
    // supplied before the first object is made.
    NibRegistry::registerNibIfAbsent(updateNib, buildUpdateWindow);
    // bundleVersion is not filled in here, and a check is given up while it is empty.
    m_applicationInfo.appIdentifier = QCoreApplication::applicationName();
    m_applicationInfo.shortVersion = QCoreApplication::applicationVersion();
    m_applicationInfo.displayName = QGuiApplication::applicationDisplayName();
    m_applicationInfo.applicationPath = QCoreApplication::applicationDirPath();
}

VXAutoUpdate::~VXAutoUpdate()
{
    if (m_downloader)
        m_downloader->cancelDownload();
    // Deleting a null pointer does nothing, so windows that were not built need no test.
    delete m_updateWindow.data();
    delete m_consentWindow.data();
}

VXAutoUpdateWindow *VXAutoUpdate::updateWindow() const
{
    return m_updateWindow;
}

VXAutoUpdateConsentWindow *VXAutoUpdate::consentWindow() const
{
    return m_consentWindow;
}

UserDefaults &VXAutoUpdate::userDefaults() const
{
    return m_defaults ? *m_defaults : UserDefaults::standard();
}

UserDefaults &VXAutoUpdate::sharedDomain() const
{
    if (m_sharedDomain)
        return *m_sharedDomain;
    // The preference domain all of the maker's programs share.
    static UserDefaults shared(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                               QStringLiteral("/org.arborly.shared.conf"));
    return shared;
}

qint64 VXAutoUpdate::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void VXAutoUpdate::openUrl(const QUrl &url)
{
    if (TessalineBundle::isWebURL(url))
        m_urlOpener(url);
}

void VXAutoUpdate::showAlert(const QString &messageKey, const QString &informativeText)
{
    m_alertHandler({TessalineBundle::localizedString(messageKey), informativeText, QStringLiteral("OK")});
}

// ---- The check ----

void VXAutoUpdate::checkForUpdateWithDialog(bool dialog)
{
    if (!m_clientDelegate || !m_stopAutoUpdate)
        return; // no client, or a check runs: dropped
    // Claims the check. Each early return below has to set this back to true, or every later check
    // would be dropped at the test above.
    m_stopAutoUpdate = false;
    m_requestSent = false;
    UserDefaults &defaults = userDefaults();
    // The setting stops only checks made without a dialog; one that asks for a dialog still goes
    // out.
    if (!dialog && defaults.boolean(QStringLiteral("DontCheckForUpdates"))) {
        m_stopAutoUpdate = true;
        return;
    }
    // These early exits reset the flag directly instead of calling endCheck, so neither checkEnded
    // nor the client's updateDidEnd follows.
    if (m_applicationInfo.appIdentifier.isEmpty() || m_applicationInfo.bundleVersion.isEmpty()) {
        m_stopAutoUpdate = true;
        return;
    }
    const QString base = defaults.string(serviceURLKey()).trimmed();
    if (base.isEmpty()) {
        m_stopAutoUpdate = true;
        return;
    }
    // The reply arrives long after this method returned; the later steps read this member to
    // decide whether to show alerts and whether to offer a skipped build.
    m_showAlwaysResultDialog = dialog;
    // Building the body may open the modal consent window. The check already counts as running by
    // then, so another one started from that window's event loop is dropped.
    const Result<QByteArray> body = PropertyList::encode(requestBody());
    if (!body) {
        qWarning().noquote() << QStringLiteral("AUTOUPDATE ERROR: %1").arg(body.error());
        m_stopAutoUpdate = true;
        return;
    }
    QNetworkRequest request(TessalineBundle::serviceURL(base, QStringLiteral("/check")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Running out of time aborts the reply with OperationCanceledError, which requestFinished
    // turns into the time-out text.
    request.setTransferTimeout(m_requestTimeoutMs);
    if (request.url().scheme() != QStringLiteral("https") || tlsBackendReady.load()) {
        startRequest(request, *body);
        return;
    }
    // The first secure request of the process loads the TLS backend and its configuration, tens
    // of milliseconds that would block the launch: they are done on a worker, then the request
    // goes out from the main thread.
    QThreadPool::globalInstance()->start([client = QPointer<VXAutoUpdate>(this), request, body = *body] {
#if QT_CONFIG(ssl)
        // Called only for their side effect of loading the backend; the results are not needed.
        QSslSocket::supportsSsl();
        QSslConfiguration::defaultConfiguration();
#endif
        tlsBackendReady = true;
        // Queued on the application object, so the lambda runs in the main thread. Only there is
        // the client pointer looked at, since the object may be deleted while the worker runs.
        QMetaObject::invokeMethod(
            qApp,
            [client, request, body] {
                // The object may be gone or its check over by now. The last test keeps a request
                // from being sent twice when two such calls were queued.
                if (client && client->isChecking() && !client->m_requestSent)
                    client->startRequest(request, body);
            },
            Qt::QueuedConnection);
    });
}

void VXAutoUpdate::startRequest(const QNetworkRequest &request, const QByteArray &body)
{
    // Created with the first request and reused by later ones.
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    // From here on endCheck also owes the client an updateDidEnd call.
    m_requestSent = true;
    m_updateInfoConnection = m_network->post(request, body);
    connect(m_updateInfoConnection, &QNetworkReply::finished, this, &VXAutoUpdate::requestFinished);
}

int VXAutoUpdate::releaseType(const UserDefaults &defaults)
{
    // The first flag that is set wins, tested from the lowest number up: with both the developer
    // and the beta flag on, the answer is 10, not 30.
    if (defaults.boolean(QStringLiteral("acceptKovariDeveloperUpdates")))
        return 10;
    if (defaults.boolean(QStringLiteral("acceptKovariAlphaUpdates")))
        return 20;
    if (defaults.boolean(QStringLiteral("acceptBetaUpdates")))
        return 30;
    return 40;
}

int VXAutoUpdate::timezoneOffsetHours(const QDateTime &at)
{
    // An offset of +5:30 is 19800 seconds and gives 5; -3:30 is -12600 seconds and gives -3, not
    // -4.
    return at.offsetFromUtc() / 3600; // truncates toward zero
}

QVariantMap VXAutoUpdate::requestBody()
{
    QVariantMap body;
    body.insert(QStringLiteral("product_id"), m_applicationInfo.appIdentifier);
    body.insert(QStringLiteral("bundle_id"), m_applicationInfo.bundleVersion.toLongLong());
    body.insert(QStringLiteral("release_type"), releaseType(userDefaults()));
    body.insert(QStringLiteral("timezone_offset"), timezoneOffsetHours(QDateTime::currentDateTime()));
    addProfileInfo(body);
    return body;
}

// Adds data in three steps: system and languages for everyone, the session identifier with consent
// or for developers, the hardware details only with consent. It can block on the consent question,
// and an early return ends each step that is not allowed.
void VXAutoUpdate::addProfileInfo(QVariantMap &body)
{
    UserDefaults &defaults = userDefaults();
    const QString product = QSysInfo::prettyProductName();
    if (!product.isEmpty())
        body.insert(QStringLiteral("system"),
                    QStringLiteral("%1 (%2)").arg(product, QSysInfo::kernelVersion()));
    QVariantList languages;
    if (defaults.hasValue(QStringLiteral("AppleLanguages"))) {
        languages = defaults.array(QStringLiteral("AppleLanguages"));
    } else {
        for (const QString &language : QLocale::system().uiLanguages())
            languages.append(language);
    }
    // English closes the list as the last choice, even when it already occurs earlier.
    languages.append(QStringLiteral("en"));
    body.insert(QStringLiteral("preferred_languages"), languages);

    bool consent = defaults.boolean(QStringLiteral("sendAnonymousSystemProfile"));
    const bool developer = sharedDomain().boolean(QStringLiteral("is_developer"));
    const QDateTime current = QDateTime::currentDateTimeUtc();
    if (!consent) {
        // The first check without consent only stores a time one day ahead. If that check runs on
        // Monday at 10:00, one on Tuesday at 9:00 asks nothing and one at 11:00 asks.
        if (!defaults.hasValue(QStringLiteral("profile_time"))) {
            defaults.setValue(QStringLiteral("profile_time"), current.addSecs(profileQuestionDelaySeconds));
        } else if (defaults.date(QStringLiteral("profile_time")) < current) {
            askForConsent();
            // Read again because the consent window's buttons store the answer in the defaults;
            // askForConsent itself returns nothing.
            consent = defaults.boolean(QStringLiteral("sendAnonymousSystemProfile"));
        }
    }
    if (!consent && !developer)
        return;

    UserDefaults &shared = sharedDomain();
    QString session = shared.string(QStringLiteral("session_id"));
    // Created once and kept in the shared domain, so later checks and the other programs using
    // that domain send the same identifier.
    if (session.isEmpty()) {
        session = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        shared.setValue(QStringLiteral("session_id"), session);
        shared.synchronize();
    }
    // The prefix goes only into the value that is sent; the stored identifier stays as it was. The
    // test avoids a second prefix when the stored one already has it.
    if (developer && !session.startsWith(QStringLiteral("kovari_")))
        session = QStringLiteral("kovari_") + session;
    body.insert(QStringLiteral("session_id"), session);
    if (!consent)
        return;

    const QString architecture = QSysInfo::currentCpuArchitecture();
    QString cpuType = QStringLiteral("Unknown");
    // Decided by the instruction set, not by the maker of the processor: each x86_64 machine
    // reports "Intel", and "arm64" reports "ARM".
    if (architecture.startsWith(QStringLiteral("x86_64")) || architecture.startsWith(QStringLiteral("i386")))
        cpuType = QStringLiteral("Intel");
    else if (architecture.startsWith(QStringLiteral("arm")))
        cpuType = QStringLiteral("ARM");
    else if (architecture.startsWith(QStringLiteral("power")))
        cpuType = QStringLiteral("PowerPC");
    body.insert(QStringLiteral("cpu_type"), cpuType);
    body.insert(QStringLiteral("num_of_cpus"), QThread::idealThreadCount());
    // "x86_64", "arm64" and "power64" contain the digits, while "i386" and "arm" do not.
    body.insert(QStringLiteral("is_64_bit_cpu"), architecture.contains(QStringLiteral("64")));
    QFile model(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"));
    // Where the system does not offer this file, the model is left out of the request.
    if (model.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(model.readAll()).trimmed();
        if (!name.isEmpty())
            body.insert(QStringLiteral("model"), name);
    }
    // The first processor's entry counts: "3400.123" becomes 3400. A missing entry reads as an
    // empty text, converts to 0 and is left out.
    const double mhz = std::floor(procValue(QStringLiteral("cpuinfo"), QStringLiteral("cpu MHz")).toDouble());
    if (mhz > 0)
        body.insert(QStringLiteral("cpu_speed_mhz"), mhz);
    // "16314536 kB" is cut at the space to 16314536, and the shift by 10 divides by 1024, giving
    // 15932 megabytes. An unreadable value becomes 0 and is not sent.
    const qint64 kilobytes =
        procValue(QStringLiteral("meminfo"), QStringLiteral("MemTotal")).section(u' ', 0, 0).toLongLong();
    if ((kilobytes >> 10) > 0)
        body.insert(QStringLiteral("mem_mb"), double(kilobytes >> 10));
}

void VXAutoUpdate::askForConsent()
{
    // Built at the first question and kept for later ones; the texts are set anew each time.
    if (!m_consentWindow)
        m_consentWindow = new VXAutoUpdateConsentWindow(this);
    VXAutoUpdateConsentWindow *window = m_consentWindow;
    const QString title = QStringLiteral("%1 (%2)").arg(
        TessalineBundle::localizedString("_AutoUpdateSoftwareUpdate"), m_applicationInfo.displayName);
    window->setWindowTitle(title);
    window->profileHeaderTextfield->setText(TessalineBundle::localizedString("_ANONYM_SYSTEMPROFIL"));
    window->profileQuestionTextfield->setText(formatString(
        TessalineBundle::localizedString("_AUTO_UP_SYSTEMPROFILE_QUESTION"), m_applicationInfo.displayName));
    window->profileInfoTextfield->setText(TessalineBundle::localizedString("_AUTO_UP_SYSTEMPROFIL_INFO"));
    setLibraryButtonTitle(window->sendProfileButton, QStringLiteral("_AUTO_UP_SEND_INFOS"));
    setLibraryButtonTitle(window->cancelProfileButton, QStringLiteral("_AUTO_UP_DONT_SEND_INFOS"));
    window->adjustSize();
    // The default runner blocks in exec() until the dialog is closed, so the answer is already
    // stored when this method returns to addProfileInfo.
    m_modalRunner(window);
}

void VXAutoUpdate::sendProfileInfo()
{
    // Stored before the dialog closes, because addProfileInfo reads the setting as soon as the
    // modal run ends.
    userDefaults().setValue(QStringLiteral("sendAnonymousSystemProfile"), true);
    if (m_consentWindow)
        m_consentWindow->done(QDialog::Accepted);
}

void VXAutoUpdate::cancelProfileInfo()
{
    // A refusal also moves profile_time ahead, so the question returns only at a check after that
    // delay.
    userDefaults().setValue(QStringLiteral("sendAnonymousSystemProfile"), false);
    userDefaults().setValue(QStringLiteral("profile_time"),
                            QDateTime::currentDateTimeUtc().addSecs(profileRefusalDelaySeconds));
    if (m_consentWindow)
        m_consentWindow->done(QDialog::Rejected);
}

void VXAutoUpdate::requestFinished()
{
    QNetworkReply *reply = m_updateInfoConnection;
    if (!reply)
        return;
    // Cleared first, so the member no longer refers to a reply that is about to be deleted.
    m_updateInfoConnection = nullptr;
    // Deleted later rather than now, because this method runs inside the reply's own finished
    // signal.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        // Only the time-out cancels a request here.
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
                                   ? TessalineBundle::localizedString("_AutoUpdateTimedOut")
                                   : reply->errorString();
        qWarning().noquote() << QStringLiteral("AUTOUPDATE ERROR: Connection failed... %1").arg(reason);
        if (m_showAlwaysResultDialog)
            showAlert(QStringLiteral("_AutoUpdateConnectionFailed"), reason);
        endCheck();
        return;
    }
    const Result<QVariant> parsed = PropertyList::fromData(reply->readAll());
    if (!parsed)
        qWarning().noquote() << QStringLiteral("AUTOUPDATE ERROR: %1").arg(parsed.error());
    const QVariantMap dictionary = parsed ? parsed->toMap() : QVariantMap();
    // A list or a plain text also parses without error. Only a dictionary is passed on; anything
    // else arrives as null and is treated like a reply without update information.
    const bool isDictionary = parsed && parsed->typeId() == QMetaType::QVariantMap;
    handleUpdateInfo(isDictionary ? &dictionary : nullptr);
}

void VXAutoUpdate::handleUpdateInfo(const QVariantMap *reply)
{
    // The local copy keeps the client alive while its callback runs, even if the callback replaces
    // the delegate.
    const std::shared_ptr<VXAutoUpdateClient> client = m_clientDelegate;
    if (!reply || !reply->contains(QStringLiteral("new_version_available"))) {
        qInfo().noquote() << "NO Update Information!";
        if (m_showAlwaysResultDialog)
            showAlert(QStringLiteral("_AutoUpdateConnectionFailed"),
                      TessalineBundle::localizedString("_AutoUpdateNoUpdateInformationError"));
        // The client gets -1 for a reply without usable information, 0 for no newer version and 1
        // for an available one.
        if (client && client->updateResult)
            client->updateResult(-1);
        endCheck();
        return;
    }
    const bool available = reply->value(QStringLiteral("new_version_available")).toBool();
    if (client && client->updateResult)
        client->updateResult(available ? 1 : 0);
    // Recorded for both usable answers, with or without a newer version, but not for a failed
    // check.
    userDefaults().setValue(QStringLiteral("lastUpdateCheckDate"), QDateTime::currentDateTimeUtc());
    const QString shortVersion = m_applicationInfo.shortVersion;
    if (!available) {
        qInfo().noquote() << QStringLiteral("NO Update available! Your version: %1").arg(shortVersion);
        if (m_showAlwaysResultDialog)
            showAlert(QStringLiteral("_AutoUpdateNoNewerVersion"),
                      formatString(TessalineBundle::localizedString("_AutoUpdateNoNewerVersionInfo"),
                                   m_applicationInfo.displayName, shortVersion));
        endCheck();
        return;
    }
    const QString marketing = reply->value(QStringLiteral("marketing_number")).toString();
    qInfo().noquote() << QStringLiteral("Auto Update Check: Current Version:%1 This Version:%2")
                             .arg(marketing, shortVersion);
    // The window is built before the skip test below, so the branch for a skipped build has to
    // unload it again.
    if (!loadNib()) {
        endCheck();
        return;
    }
    m_updateInfo = *reply;
    UserDefaults &defaults = userDefaults();
    const qint64 skipped = defaults.hasValue(QStringLiteral("autoUpdateSkipVersion"))
                               ? defaults.integer(QStringLiteral("autoUpdateSkipVersion"))
                               : -2;
    const qint64 build = reply->contains(QStringLiteral("build_number"))
                             ? reply->value(QStringLiteral("build_number")).toLongLong()
                             : -1;
    if (m_showAlwaysResultDialog || skipped != build) {
        showUpdateWindow();
        // Returns without endCheck: the check stays open as long as the window does, and further
        // checks are dropped meanwhile.
        return;
    }
    qInfo().noquote() << QStringLiteral("Auto Update skipping update \"%1(%2)\" …").arg(marketing).arg(build);
    unloadNib();
    m_updateInfo.clear();
    endCheck();
}

void VXAutoUpdate::endCheck()
{
    // Makes a second call harmless, so the end is announced once per check.
    if (m_stopAutoUpdate)
        return;
    m_stopAutoUpdate = true;
    // Checks that ended before anything was sent do not reach the client's updateDidEnd. The
    // lambda captures the present client, so one set before the event loop delivers the call is
    // not told instead. Deleting this object drops the call.
    if (m_requestSent) {
        m_requestSent = false;
        // Not waited for: it arrives from the event loop after the check ended.
        QMetaObject::invokeMethod(
            this,
            [client = m_clientDelegate] {
                if (client && client->updateDidEnd)
                    client->updateDidEnd();
            },
            Qt::QueuedConnection);
    }
    // Emitted at once, and so ahead of the queued updateDidEnd.
    Q_EMIT checkEnded();
}

// ---- The update window ----

bool VXAutoUpdate::loadNib()
{
    if (m_updateWindow)
        return true;
    QWidget *built = NibRegistry::instantiate(updateNib, this);
    auto *window = qobject_cast<VXAutoUpdateWindow *>(built);
    // The registered builder may return nothing or another kind of widget. The latter belongs to
    // the caller and is deleted here; deleting null does nothing.
    if (!window) {
        delete built;
        qWarning().noquote()
            << QStringLiteral("Nib named '%1' failed loading or has no window").arg(updateNib);
        return false;
    }
    m_updateWindow = window;
    // Restarts the shorter first transition for each newly built window.
    m_firstSwitch = true;
    return true;
}

void VXAutoUpdate::unloadNib()
{
    if (!m_updateWindow)
        return;
    VXAutoUpdateWindow *window = m_updateWindow;
    // Cleared before closing, so a call that comes back here while the window closes finds no
    // window and returns.
    m_updateWindow = nullptr;
    window->closeQuietly();
    // Later: this may run inside one of the window's own button handlers.
    window->deleteLater();
}

void VXAutoUpdate::changeControllerViewTo(QWidget *view)
{
    if (!m_updateWindow)
        return;
    // The first switch of a window takes 0.2 seconds, every later one 0.5.
    m_updateWindow->showControlView(view, m_firstSwitch ? 200 : 500);
    m_firstSwitch = false;
}

void VXAutoUpdate::showUpdateWindow()
{
    // Used without a test: loadNib must have succeeded and m_updateInfo must be filled before this
    // runs.
    VXAutoUpdateWindow *window = m_updateWindow;
    const ApplicationInfo &info = m_applicationInfo;
    // A null icon gives an empty pixmap, which clears the label instead of scaling nothing.
    window->appIcon->setPixmap(QPixmap::fromImage(
        info.icon.isNull() ? QImage()
                           : info.icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    window->setWindowTitle(QStringLiteral("%1 (%2)").arg(
        TessalineBundle::localizedString("_AutoUpdateSoftwareUpdate"), info.displayName));
    window->updateAvailableTextField->setText(
        TessalineBundle::localizedString("_AutoUpdateNewVersionAvailable"));
    window->updateAvailableInfoTextField->setText(formatString(
        TessalineBundle::localizedString("_AutoUpdateNewVersionAvailbaleInfo"), info.displayName));
    window->infoBox->setTitle(TessalineBundle::localizedString("_INFORMATION"));
    setLibraryButtonTitle(window->loadButton, QStringLiteral("_DOWNLOAD"));
    setLibraryButtonTitle(window->skipVersionButton, QStringLiteral("_AutoUpdateSkipVersion"));
    setLibraryButtonTitle(window->installButton, QStringLiteral("_INSTALL"));
    for (QPushButton *cancel :
         {window->cancelButton, window->cancelInstallButton, window->cancelDownloadButton}) {
        setLibraryButtonTitle(cancel, QStringLiteral("_CANCEL"));
        // Force-install mode takes away every way to cancel or skip. sendEventToCancelButton
        // relies on the hidden state and then does nothing.
        cancel->setHidden(m_forceInstallMode);
    }
    window->skipVersionButton->setHidden(m_forceInstallMode);
    window->progressInstallTextField->setText(TessalineBundle::localizedString("_AutoUpdateInstallWaitInfo"));

    // Showing the window forgets an earlier skip; only pressing skip again stores a build number.
    // The stored 0 counts as a value, so the next check compares with 0 and not with -2.
    userDefaults().setValue(QStringLiteral("autoUpdateSkipVersion"), 0);
    changeControllerViewTo(window->controlViewDownloadButtons);
    window->currentVersionTextField->setText(QStringLiteral("%1 %2").arg(
        TessalineBundle::localizedString("_AutoUpdateInstalledVersion"), info.shortVersion));
    window->newVersionTextField->setText(
        QStringLiteral("%1 %2").arg(TessalineBundle::localizedString("_AutoUpdateActualVersion"),
                                    m_updateInfo.value(QStringLiteral("marketing_number")).toString()));
    window->changesDescriptionTextField->setText(
        formatString(TessalineBundle::localizedString("_AutoUpdateChanges"), info.shortVersion));
    // Clearing matters when the window is reused, as the notes of an earlier reply would otherwise
    // remain.
    if (m_updateInfo.contains(QStringLiteral("changelog")))
        window->webView->setHtml(m_updateInfo.value(QStringLiteral("changelog")).toString());
    else
        window->webView->clear();
    // Comes after all texts are set, because the window is fitted to its contents before it is
    // centred.
    TessalineBundle::centreAndShow(window);
    Q_EMIT updateWindowShown();
}

void VXAutoUpdate::endUpdateWindow()
{
    // The window goes before the check ends, so a receiver of checkEnded that starts a new check
    // finds neither the old window nor its data.
    unloadNib();
    m_updateInfo.clear();
    endCheck();
}

void VXAutoUpdate::cancelAutoUpdate()
{
    // Only a running download needs this; cancelling before one began goes straight on to closing
    // the window. The object is deleted later because the call may come from one of its own
    // signals.
    if (m_downloader) {
        m_downloader->cancelDownload();
        m_downloader->deleteLater();
        m_downloader = nullptr;
    }
    endUpdateWindow();
}

void VXAutoUpdate::skipUpdate()
{
    qInfo().noquote() << QStringLiteral("Updated skipped…");
    // Has to be read before endUpdateWindow clears m_updateInfo. Without a build number nothing is
    // stored, so the same reply opens the window again at the next check.
    if (m_updateInfo.contains(QStringLiteral("build_number")))
        userDefaults().setValue(QStringLiteral("autoUpdateSkipVersion"),
                                m_updateInfo.value(QStringLiteral("build_number")).toLongLong());
    endUpdateWindow();
}

void VXAutoUpdate::sendEventToCancelButton()
{
    if (!m_updateWindow)
        return;
    VXAutoUpdateWindow *window = m_updateWindow;
    // Each of the three control views has its own cancel button, and only the one in the visible
    // view is pressed. For another view the button stays null and nothing happens.
    QWidget *shown = window->currentControlView();
    QPushButton *button = nullptr;
    if (shown == window->controlViewDownloadButtons)
        button = window->cancelButton;
    else if (shown == window->controlViewDownloadProgress)
        button = window->cancelDownloadButton;
    else if (shown == window->controlViewInstallButtons)
        button = window->cancelInstallButton;
    // Hidden in force-install mode: then nothing cancels.
    if (button && !button->isHidden() && button->isEnabled())
        button->click();
}
