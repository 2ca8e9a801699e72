#pragma once
// The pane of a second-generation device: connects to the address its service resolved to, shows
// the companion's version and the device's name, says whether the document's tree is on the device,
// and sends the tree: first fetching the device's copy and applying its changes (the change sheet),
// then saving the document and sending a fresh export; or replacing the device's copy outright.
// Sending waits for unsaved changes to be saved ("save now" is offered unless the document has no
// file yet). "Done" shows only after everything was written; a lost link removes the pane.
//
// The device's copy lands in a private temporary folder that goes with the pane.

#include "app/panes/BaseFunctionPaneController.h"
#include "handheld/WayfarerFraming.h"
#include "handheld/WayfarerNetService.h"
#include "platform/foundation/NotificationCenter.h"

#include <QMessageBox>
#include <QPointer>

#include <memory>

class ProgressIndicator;
class ProgressWindow;
class QLabel;
class PaneDocument;
class QPushButton;
class QTemporaryDir;
class Wayfarer2DatabaseSyncSheet;
class WayfarerLink;

class Wayfarer2DevicePane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    explicit Wayfarer2DevicePane(std::shared_ptr<FunctionPaneDescription> description);
    ~Wayfarer2DevicePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString nibName() const override { return QStringLiteral("Wayfarer2DevicePane.nib"); }
    int pathPaneBackgroundMode() const override { return 6; }
    void populateBottomButtonBar(ButtonBar *) override {}
    void nibDidLoad() override;

    // Actions.
    void send();
    void replace();
    void saveNow();

    // The tree's name on the device: the document's file name without its extension.
    QString treeName() const;
    bool syncFirst() const { return m_syncFirst; }
    WayfarerLink *link() const { return m_socket.get(); }
    std::shared_ptr<Wayfarer2DatabaseSyncSheet> syncSheet() const { return m_sync; }
    QMessageBox *syncDoneAlert() const { return m_syncDoneAlert; }
    std::shared_ptr<ProgressWindow> progressWindow() const { return m_progressWindow; }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    void getDeviceAndTreeInfo();
    void handleCommand(const WayfarerMessage &message);
    void writeDatabase(const QByteArray &data);
    void startSyncWithDatabaseAtPath(const QString &path);
    void checkIfTreeHasBeenSaved(bool fromNotification);
    void getTreeFromDevice();
    void sendTreeToDevice();
    void dataSent();
    void treeSendDone();
    void syncDoneAlertClosed();
    void syncCancel();
    void syncDone();
    void openProgressWindow(const char *headlineKey, const char *informativeKey);
    void closeProgressWindow();
    void showFailure(const QString &message);
    void leave();
    PaneDocument *document() const;
    QWidget *window() const;

    std::unique_ptr<WayfarerLink> m_socket;
    std::shared_ptr<Wayfarer2DatabaseSyncSheet> m_sync;
    QPointer<QMessageBox> m_syncDoneAlert;
    std::shared_ptr<ProgressWindow> m_progressWindow;
    std::unique_ptr<QTemporaryDir> m_syncFolder;
    WayfarerNetServicePtr m_service;
    bool m_syncFirst = false;
    bool m_closeProgressWindowWhenDataSent = false;
    bool m_closeProgressWindowWhenDataRecieved = false;
    bool m_leaving = false;
    NotificationCenter::Token m_savedObservation = 0;

    QLabel *m_wayfarerVersion = nullptr;
    QLabel *m_deviceName = nullptr;
    QLabel *m_explanation = nullptr;
    QLabel *m_saveWarningText = nullptr;
    QLabel *m_failureText = nullptr;
    QPushButton *m_saveNowButton = nullptr;
    QPushButton *m_sendButton = nullptr;
    QPushButton *m_replaceButton = nullptr;
    ProgressIndicator *m_indicator = nullptr;
};
