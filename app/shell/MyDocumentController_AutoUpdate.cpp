/*
 * Connects the program to the updater and closes the open documents before an update is installed.
 * initAutoUpdate() creates the updater that the check methods use, so it has to run first. When
 * the updater wants to install, its client calls prepareForUpdateInstallAsync(), which closes
 * documents until one refuses; documentControllerDidCloseAll() then answers with continue or
 * cancel.
 */
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/shell/MyDocumentController.h"
#include "auxiliary/VXAutoUpdate.h"
#include "auxiliary/VXAutoUpdatePrefPane.h"
#include "auxiliary/VexPreferenceWindowController.h"
#include "platform/images/Images.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVersionNumber>

void MyDocumentController::initAutoUpdate()
{
    m_autoUpdate = std::make_unique<VXAutoUpdate>();
    // The info is edited as a local copy, so nothing changes in the updater until
    // setApplicationInfo() hands it back.
    VXAutoUpdate::ApplicationInfo info = m_autoUpdate->applicationInfo();
    info.appIdentifier = QStringLiteral("Arborly");
    // The build number: 1.2.3 is build 10203.
    const QVersionNumber version = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    // A missing part counts as 0, so 1.2 gives 10200. Minor and micro have to stay below 100 for
    // builds to keep their order: 1.2.100 would give 10300, the same as 1.3.0.
    info.bundleVersion = QString::number(version.majorVersion() * 10000 + version.minorVersion() * 100 +
                                         version.microVersion());
    info.displayName = QStringLiteral("Arborly");
    info.icon = Images::imageNamed(QStringLiteral("DocIcon.png"), QSize(64, 64));
    m_autoUpdate->setApplicationInfo(info);
    auto client = std::make_shared<VXAutoUpdateClient>();
    client->prepareForUpdateInstallAsync = [this] { prepareForUpdateInstallAsync(); };
    m_autoUpdate->setClientDelegate(std::move(client));
}

void MyDocumentController::startAutoUpdate()
{
    // From the event loop, so the first window shows before the check starts.
    QTimer::singleShot(0, this, [this] { m_autoUpdate->checkForUpdateWithDialog(false); });
}

void MyDocumentController::checkForUpdates()
{
    m_autoUpdate->checkForUpdate();
}

// The first refusal ends the loop and cancels the install, but documents closed before it stay
// closed.
void MyDocumentController::prepareForUpdateInstallAsync()
{
    bool allClosed = true;
    // A question about one document runs its own event loop, in which another may go.
    for (const QPointer<MyDocument> &document : guardedDocuments()) {
        if (!document)
            continue;
        // A visible window is closed through its own close(), which returns false when the close
        // is refused. A document without one is asked directly and removed here.
        if (MainWindow *window = document->mainWindow(); window && window->isVisible()) {
            if (!window->close()) {
                allClosed = false;
                break;
            }
        } else if (document->canCloseDocument()) {
            removeDocument(document);
        } else {
            allClosed = false;
            break;
        }
    }
    // Closed windows release their documents from the event loop; the answer comes after that.
    QTimer::singleShot(0, this, [this, allClosed] { documentControllerDidCloseAll(allClosed); });
}

void MyDocumentController::documentControllerDidCloseAll(bool didCloseAll)
{
    if (didCloseAll)
        m_autoUpdate->continueInstall();
    else
        m_autoUpdate->cancelInstallByClient();
}

void MyDocumentController::addAutoUpdatePreferencePane()
{
    VXAutoUpdatePrefPane::registerPane();
    // Looked up by nib name first, so a pane already present is not added again.
    if (!m_preferenceWindowController->paneForNibName(QStringLiteral("VXAutoUpdatePrefPane.nib")))
        m_preferenceWindowController->addAutoUpdatePrefPane();
}
