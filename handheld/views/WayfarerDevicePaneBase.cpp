/*
 * Runs the conversation with one device over a WayfarerLink, driven by the link's signals. Once
 * connected it asks for the device's info; the reply decides whether sending first fetches and
 * merges the device's copy or uploads straight away. A fetched copy is written to a temporary
 * folder and handed to the derived pane, whose syncDone leads into the same upload as a new tree.
 * Two flags tell the link's handlers which transfer the progress window belongs to, and m_leaving
 * makes sure the pane asks to be removed at most once.
 */
#include "handheld/views/WayfarerDevicePaneBase.h"

#include "app/panes/PaneDocument.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ProgressIndicator.h"
#include "app/ui/ProgressWindow.h"
#include "handheld/Wayfarer2Store.h"
#include "handheld/WayfarerLink.h"
#include "handheld/views/HandheldViews.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/images/Images.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

// Plain text matters because these labels show strings from outside, such as the device's name and
// version and error messages: markup in them appears as typed instead of being rendered.
QLabel *plainLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The export's progress on the pane's progress window.
class ProgressWindowProgress final : public Progress {
public:
    // The window is not owned. Whoever creates this adapter has to keep the window alive while the
    // export reports to it; sendTreeToDevice does so through m_progressWindow.
    explicit ProgressWindowProgress(ProgressWindow *window) : m_window(window) {}
    void setHeadline(const QString &text) override { m_window->setHeadlineTextString(text); }
    void setInformativeText(const QString &text) override { m_window->setInformativeTextString(text); }
    void setProgressText(const QString &text) override { m_window->setProgressTextUnderIndicator(text); }
    void setProgress(double value) override { m_window->setProgress(value); }
    void setIconName(const QString &name) override { m_window->setIcon(Images::imageNamed(name)); }
    void open() override { m_window->open(); }
    void close() override { m_window->close(); }

private:
    ProgressWindow *m_window;
};

} // namespace

WayfarerDevicePaneBase::WayfarerDevicePaneBase(std::shared_ptr<FunctionPaneDescription> description,
                                               WayfarerGeneration generation)
    : BaseFunctionPaneController(std::move(description)), m_generation(generation)
{
}

WayfarerDevicePaneBase::~WayfarerDevicePaneBase()
{
    // The generation's sheet is closed by the derived pane's destructor, before this one.
    m_leaving = true;
    // The observer's callback captures this pane, so it has to go before the pane does.
    if (m_savedObservation)
        NotificationCenter::defaultCenter().removeObserver(m_savedObservation);
    // m_leaving is already set here, so a linkLost raised by closing the socket returns early from
    // leave() and queues no removal of a pane that is being destroyed.
    if (m_socket)
        m_socket->close();
    closeProgressWindow();
    if (m_syncDoneAlert) {
        // Disconnected before closing: otherwise finished would call syncDoneAlertClosed on a pane
        // that is half destroyed.
        m_syncDoneAlert->disconnect(this);
        m_syncDoneAlert->close();
        m_syncDoneAlert->deleteLater();
    }
}

// Builds the widgets in their waiting state: the spinner is shown and the buttons are hidden.
// handleCommand reveals the send and replace buttons when the info reply arrives, and
// checkIfTreeHasBeenSaved decides about the save warning and its button.
QWidget *WayfarerDevicePaneBase::buildInterface(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->setSpacing(12);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(text("_WayfarerDevicePane_DeviceNameLabel"), content), 0, 0);
    m_deviceName = plainLabel(content, "deviceName");
    grid->addWidget(m_deviceName, 0, 1);
    grid->addWidget(new QLabel(text("_WayfarerDevicePane_VersionLabel"), content), 1, 0);
    m_wayfarerVersion = plainLabel(content, "wayfarerVersion");
    grid->addWidget(m_wayfarerVersion, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto *connecting = new QHBoxLayout;
    m_indicator = new ProgressIndicator(content);
    m_indicator->setObjectName(QStringLiteral("indicator"));
    m_indicator->setIndeterminate(true);
    m_indicator->setFixedSize(16, 16);
    connecting->addWidget(m_indicator);
    connecting->addStretch(1);
    layout->addLayout(connecting);

    m_explanation = plainLabel(content, "explanation");
    layout->addWidget(m_explanation);
    m_saveWarningText = plainLabel(content, "saveWarningText");
    m_saveWarningText->setText(text("_WayfarerDevicePane_SaveWarning"));
    m_saveWarningText->hide();
    layout->addWidget(m_saveWarningText);
    m_failureText = plainLabel(content, "failureText");
    m_failureText->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_failureText->hide();
    layout->addWidget(m_failureText);

    auto *buttons = new QHBoxLayout;
    m_saveNowButton = new QPushButton(text("_WayfarerDevicePane_SaveNowButton"), content);
    m_saveNowButton->setObjectName(QStringLiteral("saveNowButton"));
    m_saveNowButton->hide();
    buttons->addWidget(m_saveNowButton);
    buttons->addStretch(1);
    m_replaceButton = new QPushButton(text("_WayfarerDevicePane_ReplaceButton"), content);
    m_replaceButton->setObjectName(QStringLiteral("replaceButton"));
    m_replaceButton->hide();
    buttons->addWidget(m_replaceButton);
    m_sendButton = new QPushButton(content);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setDefault(true);
    m_sendButton->hide();
    buttons->addWidget(m_sendButton);
    layout->addLayout(buttons);
    layout->addStretch(1);

    connect(m_saveNowButton, &QPushButton::clicked, this, [this] { saveNow(); });
    connect(m_sendButton, &QPushButton::clicked, this, [this] { send(); });
    connect(m_replaceButton, &QPushButton::clicked, this, [this] { replace(); });
    return content;
}

// Sets up the link and starts connecting. The signals are connected before connectToAddress, so
// that no early event is missed, and the info request goes out from the connected handler, not
// from here.
void WayfarerDevicePaneBase::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    // WayfarerPane puts the chosen service under this key when it creates the description. Without
    // it the value is a null pointer, which the code below checks before connecting.
    m_service = functionPaneDescription()
                    ->localFunctionPaneAttributes()
                    .value(QStringLiteral("NSNetService"))
                    .value<WayfarerNetServicePtr>();
    m_socket = std::make_unique<WayfarerLink>(m_generation);
    connect(m_socket.get(), &WayfarerLink::connected, this, [this] { getDeviceAndTreeInfo(); });
    connect(m_socket.get(), &WayfarerLink::linkLost, this, [this] { leave(); });
    connect(m_socket.get(), &WayfarerLink::messageReceived, this, [this](const WayfarerMessage &message) {
        // While a fetch is waiting, whatever message arrives closes the window. This comes before
        // handleCommand so that the change sheet or a failure text does not appear behind a
        // progress window.
        if (m_closeProgressWindowWhenDataRecieved)
            closeProgressWindow();
        handleCommand(message);
    });
    connect(m_socket.get(), &WayfarerLink::bytesWritten, this, [this](qint64 written, qint64 total) {
        // Turns bytes into a percentage: 256 of 1024 bytes gives 25. The flag keeps small requests
        // from moving the bar, and the check on total avoids dividing by zero.
        if (m_closeProgressWindowWhenDataSent && m_progressWindow && total > 0)
            m_progressWindow->setProgress(100.0 * double(written) / double(total));
    });
    connect(m_socket.get(), &WayfarerLink::allDataWritten, this, [this] { dataSent(); });
    // A service that never resolved gives no connection: the pane waits until the user leaves.
    if (m_service && !m_service->hostAddress.isEmpty())
        m_socket->connectToAddress(m_service->hostAddress, WayfarerLink::devicePort);
    m_indicator->startAnimation();
    m_savedObservation = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("DocumentHasBeenSaved"), nullptr,
        [this](const auto &) { checkIfTreeHasBeenSaved(true); });
}

PaneDocument *WayfarerDevicePaneBase::document() const
{
    PathPaneContainerController *path = pathPaneContainerController();
    return path ? path->document() : nullptr;
}

QWidget *WayfarerDevicePaneBase::window() const
{
    return contentView() ? contentView()->window() : nullptr;
}

// Names the tree for the device, both when asking for its copy and when looking for it in the
// device's list. Renaming the document's file therefore makes it a different tree to the device.
QString WayfarerDevicePaneBase::treeName() const
{
    PaneDocument *doc = document();
    const HandheldViews::DocumentAccess &access = HandheldViews::documentAccess();
    const QString file = doc && access.fileName ? access.fileName(doc) : QString();
    // Just the last extension is cut off: "Smith.2nd.tree" becomes "Smith.2nd". A document without
    // a file falls back to its display name, and without a document the name is empty.
    if (!file.isEmpty())
        return QFileInfo(file).completeBaseName();
    return doc ? doc->displayName() : QString();
}

void WayfarerDevicePaneBase::getDeviceAndTreeInfo()
{
    m_socket->sendDictionary({{QStringLiteral("Command"), QStringLiteral("GetDeviceAndTreeInfo")}});
}

// Tells the replies apart. The info reply is recognised by its WayfarerVersion key, whatever its
// command; otherwise a WriteDatabase command carries the device's copy. Other messages are
// ignored.
void WayfarerDevicePaneBase::handleCommand(const WayfarerMessage &message)
{
    const QVariantMap &dictionary = message.dictionary;
    if (dictionary.contains(QStringLiteral("WayfarerVersion"))) {
        m_indicator->stopAnimation();
        m_indicator->hide();
        m_wayfarerVersion->setText(dictionary.value(QStringLiteral("WayfarerVersion")).toString());
        // The name comes from the discovered service, not from the reply.
        m_deviceName->setText(m_service ? m_service->deviceName() : QString());
        QStringList trees;
        for (const QVariant &tree : dictionary.value(QStringLiteral("AvailableTrees")).toList())
            trees.append(tree.toString());
        // Remembered for send(), which picks its route by it. The texts below follow the same
        // value, so that the button says what it will do.
        m_syncFirst = isTreeOnDevice(treeName(), trees);
        m_explanation->setText(m_syncFirst ? text("_WayfarerDevicePane_TreeAlreadyOnDeviceSyncExplanation")
                                           : text("_WayfarerDevicePane_UploadNewTreeExplanation"));
        m_sendButton->setText(m_syncFirst ? text("_WayfarerDevicePane_UploadButtonNameSync")
                                          : text("_WayfarerDevicePane_UploadButtonNameNewTree"));
        // Replacing makes sense just when the device already has the tree: it uploads without
        // fetching, so changes made on the device are not merged.
        m_replaceButton->setVisible(m_syncFirst);
        m_sendButton->show();
        checkIfTreeHasBeenSaved(false);
    } else if (dictionary.value(QStringLiteral("Command")).toString() == QStringLiteral("WriteDatabase")) {
        writeDatabase(databaseOfReply(message));
    }
}

// Locks or unlocks sending. The check after the info reply asks the document whether it is edited;
// a save notification unlocks without asking. This enables and disables the send and replace
// buttons but does not show them, so a notification before the info reply reveals nothing.
void WayfarerDevicePaneBase::checkIfTreeHasBeenSaved(bool fromNotification)
{
    PaneDocument *doc = document();
    const HandheldViews::DocumentAccess &access = HandheldViews::documentAccess();
    // Without a document or an isDocumentEdited function the tree counts as unedited, and sending
    // stays possible.
    const bool edited = doc && access.isDocumentEdited && access.isDocumentEdited(doc);
    if (edited && !fromNotification) {
        m_sendButton->setEnabled(false);
        m_replaceButton->setEnabled(false);
        m_saveWarningText->show();
        // edited implies a document, so doc is not null here. A document without a file yet gets
        // the warning but no button.
        m_saveNowButton->setVisible(offersSaveNow() && access.fileName && !access.fileName(doc).isEmpty());
    } else {
        m_sendButton->setEnabled(true);
        m_replaceButton->setEnabled(true);
        m_saveWarningText->hide();
        m_saveNowButton->hide();
    }
}

// Saves on the user's request. The buttons are not unlocked here; that is left to the
// DocumentHasBeenSaved observer.
void WayfarerDevicePaneBase::saveNow()
{
    PaneDocument *doc = document();
    const HandheldViews::DocumentAccess &access = HandheldViews::documentAccess();
    if (doc && access.saveDocument)
        access.saveDocument(doc, this);
}

void WayfarerDevicePaneBase::send()
{
    m_failureText->hide();
    // With a copy on the device, this starts a round trip: fetch, apply the device's changes, then
    // upload the merged tree. Without one, the upload is the whole job.
    if (m_syncFirst)
        getTreeFromDevice();
    else
        sendTreeToDevice();
}

void WayfarerDevicePaneBase::replace()
{
    m_failureText->hide();
    sendTreeToDevice();
}

// Prepares the progress window for a new phase, reusing one that is still open, so each setting a
// former phase may have changed is set again.
void WayfarerDevicePaneBase::openProgressWindow(const char *headlineKey, const char *informativeKey)
{
    if (!m_progressWindow)
        m_progressWindow = ProgressWindow::create(window());
    m_progressWindow->setHeadlineTextString(text(headlineKey));
    m_progressWindow->setInformativeTextString(text(informativeKey));
    m_progressWindow->setProgress(-1);
    m_progressWindow->setIcon(Images::imageNamed(QStringLiteral("WayfarerProgressIcon.png")));
    // Clears a cancel action left by an earlier phase. getTreeFromDevice therefore has to install
    // its own after this call, not before.
    m_progressWindow->setCancelAction({});
    m_progressWindow->open();
}

// Empties the member before closing, so a nested call finds no window and does nothing. Calling it
// without a window is harmless.
void WayfarerDevicePaneBase::closeProgressWindow()
{
    if (std::shared_ptr<ProgressWindow> progress = std::move(m_progressWindow))
        progress->close();
}

void WayfarerDevicePaneBase::getTreeFromDevice()
{
    // The two flags are set as a pair, so that the window closes on the device's answer and not
    // when the small request has been written.
    m_closeProgressWindowWhenDataRecieved = true;
    m_closeProgressWindowWhenDataSent = false;
    openProgressWindow("_WayfarerDevicePane_GetTreeFromDeviceHeadline",
                       "_WayfarerDevicePane_GetTreeFromDeviceInformative");
    // A device that goes silent would keep the window open until the link dropped. Giving up ends
    // the link as losing it does (a reply may be half received): nothing has been applied yet.
    m_progressWindow->setCancelAction([this] {
        closeProgressWindow();
        leave();
    });
    // The device answers this with a WriteDatabase message, which handleCommand passes to
    // writeDatabase.
    m_socket->sendDictionary({{QStringLiteral("Command"), QStringLiteral("GetDatabase")},
                              {QStringLiteral("DatabaseName"), treeName()}});
}

// Stores the fetched copy as a file and starts the sync on it. On success the folder's life is
// over when syncCancel or syncDone runs, which can be long after this method has returned if a
// sheet is open.
void WayfarerDevicePaneBase::writeDatabase(const QByteArray &data)
{
    m_closeProgressWindowWhenDataRecieved = false;
    // The device's copy holds the whole tree: a private folder, gone with the sync.
    Result<std::unique_ptr<QTemporaryDir>> folder = Wayfarer2Store::privateFolder();
    if (!folder)
        return showFailure(folder.error());
    // Held by a member because QTemporaryDir deletes its folder when destroyed, and a sheet still
    // needs the copy after this call.
    m_syncFolder = std::move(*folder);
    const QString path = m_syncFolder->filePath(syncFileName());
    QFile file(path);
    // A short write counts as a failure too. The flush is part of the check because a full disk
    // may show itself only when buffered bytes are written out.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush())
        return showFailure(file.errorString());
    file.close();
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    // When the sync ran without a sheet, syncDone has already dropped the folder by the time this
    // returns true.
    if (!context || !startSyncWithDatabaseAtPath(*context, path))
        m_syncFolder.reset();
}

// Handed to the sync as its save step. A missing document, a missing save function and a save that
// returns false all give the same error.
Result<void> WayfarerDevicePaneBase::saveDocumentForSync()
{
    PaneDocument *doc = document();
    const HandheldViews::DocumentAccess &access = HandheldViews::documentAccess();
    if (!doc || !access.saveDocument || !access.saveDocument(doc, nullptr))
        return Error{text("_WayfarerDevicePane_SaveFailed")};
    return success();
}

// Ends a sync without sending. The pane lets go of the sheet first and then deletes the folder
// holding the copy that sheet worked on. The pane stays open, so the user can start again.
void WayfarerDevicePaneBase::syncCancel()
{
    dropSync();
    m_syncFolder.reset();
}

// Ends a sync that was applied and saved. A sheet may already have reported its closing through
// syncCancel; the two resets then find nothing and do no harm. The upload gives the device the
// tree with its own changes merged in.
void WayfarerDevicePaneBase::syncDone()
{
    dropSync();
    m_syncFolder.reset();
    sendTreeToDevice();
}

// Builds the database and queues it on the link. The building is finished when buildDatabase
// returns; the sending goes on after this method, with bytesWritten moving the bar and
// allDataWritten ending in dataSent.
void WayfarerDevicePaneBase::sendTreeToDevice()
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    if (!context)
        return;
    m_closeProgressWindowWhenDataRecieved = false;
    m_closeProgressWindowWhenDataSent = true;
    openProgressWindow("_WayfarerDevicePane_SyncTreeHeadline", "_WayfarerDevicePane_CreateTreeInformative");
    ProgressWindowProgress progress(m_progressWindow.get());
    // The version label doubles as the store for the companion's version. It is filled before this
    // can run, because the buttons that lead here appear with the info reply.
    Result<QByteArray> store = buildDatabase(*context, m_wayfarerVersion->text(), &progress);
    if (!store) {
        // Nothing goes to the device without a store: its copy stays as it was.
        m_closeProgressWindowWhenDataSent = false;
        closeProgressWindow();
        return showFailure(text("_WayfarerDevicePane_ExportFailed") + u' ' + store.error());
    }
    m_progressWindow->setInformativeTextString(text("_WayfarerDevicePane_SendTreeInformative"));
    // Restarts the bar for the sending, since the export has used the same window for its own
    // progress.
    m_progressWindow->setProgress(0);
    sendDatabase(*store);
}

// allDataWritten also follows small requests such as GetDatabase. The flag singles out the tree's
// upload, so that the others bring up no done alert.
void WayfarerDevicePaneBase::dataSent()
{
    if (!m_closeProgressWindowWhenDataSent)
        return;
    // Cleared before anything else, so that a further signal does not announce the same upload
    // twice.
    m_closeProgressWindowWhenDataSent = false;
    closeProgressWindow();
    treeSendDone();
}

// Tells the user that the tree was written. The alert is opened without blocking, so the pane may
// be destroyed while it is showing; the destructor handles that case.
void WayfarerDevicePaneBase::treeSendDone()
{
    auto *alert = new QMessageBox(QMessageBox::Information, text("_WayfarerDevicePane_SyncDoneText"),
                                  text("_WayfarerDevicePane_SyncDoneText"), QMessageBox::Ok, window());
    alert->setObjectName(QStringLiteral("syncDoneAlert"));
    alert->setInformativeText(text("_WayfarerDevicePane_SyncDoneInformative"));
    alert->button(QMessageBox::Ok)->setText(doneButtonText());
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // finished is emitted however the alert is dismissed, by its button or by Escape, so the pane
    // leaves in either case.
    connect(alert, &QMessageBox::finished, this, [this] { syncDoneAlertClosed(); });
    m_syncDoneAlert = alert;
    alert->open();
}

void WayfarerDevicePaneBase::syncDoneAlertClosed()
{
    m_syncDoneAlert = nullptr;
    leave();
}

// Shows a message inside the pane, replacing the previous one. It stays until the next send or
// replace hides it.
void WayfarerDevicePaneBase::showFailure(const QString &message)
{
    m_failureText->setText(message);
    m_failureText->show();
}

// Closes the link and removes this pane from the path. It is reached from a lost link, a cancelled
// fetch and the dismissed done alert, which can follow one another; m_leaving lets just the first
// one through.
void WayfarerDevicePaneBase::leave()
{
    if (m_leaving)
        return;
    // Set before the socket closes, because closing may report a lost link and come straight back
    // here.
    m_leaving = true;
    if (m_socket)
        m_socket->close();
    // The path rebuilds when it removes this pane: not from inside one of the pane's own callbacks.
    QPointer<PathPaneContainerController> path = pathPaneContainerController();
    // By the time the queued call runs, the pane or the path may be gone; the guarded pointers are
    // then null.
    QPointer<WayfarerDevicePaneBase> self = this;
    QMetaObject::invokeMethod(
        path.data(),
        [path, self] {
            // removeLastFunctionPane takes whichever pane is last, so this first makes sure that
            // it is still this one.
            if (path && self && path->currentPaneController() == self.data())
                path->removeLastFunctionPane();
        },
        Qt::QueuedConnection);
}
