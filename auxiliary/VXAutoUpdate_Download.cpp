// The update client's download and install: the package is written to disk as it arrives, shown
// with its progress, verified against the maker's signature and only then unpacked and run.

#include "auxiliary/TessalineBundle.h"
#include "auxiliary/UpdateSignature.h"
#include "auxiliary/VXAutoUpdate.h"
#include "auxiliary/VXAutoUpdateWindow.h"
#include "auxiliary/VXInstaller.h"
#include "platform/foundation/StringFormat.h"

#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QProgressBar>

#include <limits>

namespace {

// The bar counts in thousandths of the whole, because the fraction is a double and QProgressBar
// takes integers. A fraction of 0.25 becomes step 250.
constexpr int indicatorSteps = 1000;
constexpr qint64 progressIntervalMs = 40;

struct Unit {
    double divisor;
    const char *name;
};

// The unit a size is shown in: up to 1024 bytes "Bytes", then "KB", "MB", "GB", "TB".
Unit unitForSize(double bytes)
{
    // Each bound belongs to the smaller unit. 1024 bytes are shown as "Bytes" with divisor 1,
    // while 1536 bytes give {1024, "KB"} and so 1.50 KB.
    constexpr double kilo = 1024.0;
    if (bytes <= kilo)
        return {1.0, "Bytes"};
    if (bytes <= kilo * kilo)
        return {kilo, "KB"};
    if (bytes <= kilo * kilo * kilo)
        return {kilo * kilo, "MB"};
    if (bytes <= kilo * kilo * kilo * kilo)
        return {kilo * kilo * kilo, "GB"};
    return {kilo * kilo * kilo * kilo, "TB"};
}

} // namespace

// Starts one download for the address in m_updateInfo and switches the window to its progress
// view. Without an address or a window, or while a download is running, it ends the update window
// instead.
void VXAutoUpdate::downloadUpdate()
{
    const QString url = m_updateInfo.value(QStringLiteral("url")).toString();
    if (m_updateInfo.isEmpty() || url.isEmpty() || (m_downloader && m_downloader->isRunning()) ||
        !m_updateWindow) {
        endUpdateWindow();
        return;
    }
    VXAutoUpdateWindow *window = m_updateWindow;
    window->download_indicator->setRange(0, indicatorSteps);
    window->download_indicator->setValue(0);
    window->progressTextField->clear();
    m_progressText.clear();
    // Far enough in the past that the first report passes the interval check in takeProgress. The
    // smallest value is halved because subtracting the full minimum from the current time would
    // overflow.
    m_lastTimeInterval = std::numeric_limits<qint64>::min() / 2;
    changeControllerViewTo(window->controlViewDownloadProgress);

    // The member and the delegate must be set before startDownload, which can call downloadFailed
    // before it returns, for example when the address is no web address.
    m_downloader = new VXDownloader(url, this);
    m_downloader->setTimeoutMilliseconds(m_downloadTimeoutMs);
    m_downloader->setDelegate({[this](double bytes) { expectedFileSizeReceived(bytes); },
                               [this](double fraction) { takeProgress(fraction); },
                               [this](const QString &path) { downloadDone(path); },
                               [this](const VXDownloader::DownloadError &error) { downloadFailed(error); }});
    m_downloader->startDownload();
}

// Fixes the unit for the whole download from the total size, so both numbers in the text share it.
// 5242880 bytes give m_maxValue 5 and the unit "MB".
void VXAutoUpdate::expectedFileSizeReceived(double bytes)
{
    if (bytes > 0) {
        const Unit unit = unitForSize(bytes);
        m_maxValue = bytes / unit.divisor;
        m_downloadUnit = QString::fromLatin1(unit.name);
    } else {
        m_maxValue = -1; // the server did not say
        m_downloadUnit.clear();
    }
    // Shows the starting state at once, before the first bytes are counted.
    takeProgress(0);
}

// Turns a fraction into the text and the bar position. The text is kept in m_progressText even
// when there is no window. A negative fraction or an unknown size selects the display without a
// total.
void VXAutoUpdate::takeProgress(double fraction)
{
    const qint64 current = now();
    if (current - m_lastTimeInterval <= progressIntervalMs)
        return; // at most 25 changes a second
    m_lastTimeInterval = current;
    if (m_maxValue > 0 && fraction >= 0) {
        // With a total of 5 MB and a fraction of 0.25 this reads "1.25 MB / 5.00 MB".
        m_progressText = formatString(QStringLiteral("%.2f %@ / %.2f %@"), m_maxValue * fraction,
                                      m_downloadUnit, m_maxValue, m_downloadUnit);
    } else {
        // Unknown length: a busy bar and what has arrived so far.
        const double received = m_downloader ? m_downloader->bytesRead() : 0.0;
        // The unit is chosen anew for each report here, so the text moves from Bytes to KB to MB
        // as data arrives.
        const Unit unit = unitForSize(received);
        m_progressText =
            formatString(QStringLiteral("%.2f %@"), received / unit.divisor, QString::fromLatin1(unit.name));
    }
    if (!m_updateWindow)
        return;
    QProgressBar *indicator = m_updateWindow->download_indicator;
    if (m_maxValue > 0 && fraction >= 0) {
        indicator->setRange(0, indicatorSteps);
        // A body longer than announced gives a fraction above 1, which is held at the last step.
        indicator->setValue(int(std::clamp(fraction, 0.0, 1.0) * indicatorSteps));
    } else {
        // An empty range of 0 to 0 makes QProgressBar show its busy state.
        indicator->setRange(0, 0);
    }
    m_updateWindow->progressTextField->setText(m_progressText);
}

// Keeps the path for runInstall and offers the install buttons. Nothing is installed until
// runInstall is called.
void VXAutoUpdate::downloadDone(const QString &path)
{
    m_updateDmgPath = path;
    if (m_downloader) {
        // This runs inside a callback of the downloader, whose own code is still on the stack. It
        // must therefore be deleted later, from the event loop.
        m_downloader->deleteLater();
        m_downloader = nullptr;
    }
    if (m_updateWindow) {
        changeControllerViewTo(m_updateWindow->controlViewInstallButtons);
        QApplication::alert(m_updateWindow);
    }
    Q_EMIT downloadEnded();
}

void VXAutoUpdate::downloadFailed(const VXDownloader::DownloadError &error)
{
    qWarning().noquote() << QStringLiteral("AUTOUPDATE DOWNLOAD ERROR: %1 (%2 %3)")
                                .arg(error.localizedDescription, error.domain)
                                .arg(error.code);
    if (m_downloader) {
        m_downloader->deleteLater();
        m_downloader = nullptr;
    }
    // The window is ended before the alert is shown, and downloadEnded comes last, when
    // m_downloader is already cleared.
    endUpdateWindow();
    showAlert(QStringLiteral("_AutoUpdateDownloadFailed"), error.localizedDescription);
    Q_EMIT downloadEnded();
}

// Gives the client a chance to prepare and then goes on to continueInstall. A synchronous
// prepareForUpdateInstall is preferred; with the asynchronous one, the install waits until
// continueInstall or cancelInstallByClient is called.
void VXAutoUpdate::runInstall()
{
    if (m_updateDmgPath.isEmpty() || !m_updateWindow || m_installing) {
        endCheck();
        return;
    }
    VXAutoUpdateWindow *window = m_updateWindow;
    window->install_indicator->setRange(0, 0);
    changeControllerViewTo(window->controlViewInstallProgress);
    // Paints at once, because the steps that follow can run without returning to the event loop.
    window->repaint();
    // The flags are reset before the client is called, since it may cancel or continue from inside
    // its callback.
    m_cancelInstall = false;
    m_asyncPrepare = false;
    m_installing = true;
    const std::shared_ptr<VXAutoUpdateClient> client = m_clientDelegate;
    if (client && client->prepareForUpdateInstall) {
        client->prepareForUpdateInstall();
        continueInstall();
    } else if (client && client->prepareForUpdateInstallAsync) {
        m_asyncPrepare = true;
        client->prepareForUpdateInstallAsync();
    } else {
        continueInstall();
    }
}

// During a synchronous preparation only the flag is set, and runInstall goes on to
// continueInstall, which reads it. During an asynchronous one nobody else would continue, so this
// does.
void VXAutoUpdate::cancelInstallByClient()
{
    m_cancelInstall = true;
    if (m_asyncPrepare)
        continueInstall();
}

void VXAutoUpdate::continueInstall()
{
    if (!m_installing)
        return; // no install waits for the client
    // Cleared before anything else happens, so a second call for the same install returns at the
    // check above.
    m_installing = false;
    m_asyncPrepare = false;
    Q_EMIT installPreparationEnded(!m_cancelInstall);
    if (!m_cancelInstall) {
        // Nothing in the package is unpacked or run before its signature checked out.
        const QByteArray signature =
            UpdateSignature::signatureFromReplyValue(m_updateInfo.value(QStringLiteral("signature")));
        // The check covers the same path that is handed to the installer next. Without a good
        // result no VXInstaller is made.
        const Result<void> verified = UpdateSignature::verifyFile(m_updateDmgPath, signature);
        if (verified) {
            VXInstaller installer(m_updateDmgPath);
            if (!m_applicationInfo.applicationPath.isEmpty())
                installer.setPathToApplication(m_applicationInfo.applicationPath);
            if (const Result<void> ran = installer.run(); !ran)
                qWarning().noquote() << QStringLiteral("AUTOUPDATE ERROR: %1").arg(ran.error());
        } else {
            qWarning().noquote() << QStringLiteral("AUTOUPDATE ERROR: %1").arg(verified.error());
        }
    }
    installFailed();
}

void VXAutoUpdate::installFailed()
{
    qWarning().noquote() << "Install aborted";
    // The local shared pointer keeps the client alive for the length of the call.
    if (const std::shared_ptr<VXAutoUpdateClient> client = m_clientDelegate;
        client && client->updateInstallFailed)
        client->updateInstallFailed();
    if (m_updateWindow) {
        changeControllerViewTo(m_updateWindow->controlViewInstallButtons);
        // Ends the busy state set by runInstall; a range of 0 to 1 at value 0 is an empty, still
        // bar.
        m_updateWindow->install_indicator->setRange(0, 1);
        m_updateWindow->install_indicator->setValue(0);
    }
    showAlert(QStringLiteral("_AutoUpdateInstallFailed"),
              formatString(TessalineBundle::localizedString(QStringLiteral("_AutoUpdateInstallFailedInfo")),
                           m_applicationInfo.displayName));
    endCheck();
    Q_EMIT installAttemptEnded();
}
