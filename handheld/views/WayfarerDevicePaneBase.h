#pragma once
// What the device panes of both generations share: connecting to the address the service resolved
// to, the info reply (the companion's version, the device's name, whether the tree is on the
// device), holding sending back while the document has unsaved changes, fetching the device's copy
// into a private temporary folder that goes with the sync, building and sending the tree with its
// progress, the done alert after everything was written, and leaving the path of panes when the
// link drops. Each generation says how it names trees, where its database travels, how it builds
// one and which sheet applies the device's changes.

#include "app/panes/BaseFunctionPaneController.h"
#include "handheld/WayfarerFraming.h"
#include "handheld/WayfarerNetService.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Result.h"

#include <QMessageBox>
#include <QPointer>

#include <memory>

class ObjectContext;
class PaneDocument;
class Progress;
class ProgressIndicator;
class ProgressWindow;
class QLabel;
class QPushButton;
class QTemporaryDir;
class WayfarerLink;

class WayfarerDevicePaneBase : public BaseFunctionPaneController {
    Q_OBJECT
public:
    ~WayfarerDevicePaneBase() override;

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
    QMessageBox *syncDoneAlert() const { return m_syncDoneAlert; }
    std::shared_ptr<ProgressWindow> progressWindow() const { return m_progressWindow; }

protected:
    WayfarerDevicePaneBase(std::shared_ptr<FunctionPaneDescription> description,
                           WayfarerGeneration generation);

    QWidget *buildInterface(const QString &nibName) override;

    // The generation's own parts.
    virtual bool offersSaveNow() const = 0;
    virtual bool isTreeOnDevice(const QString &treeName, const QStringList &availableTrees) const = 0;
    // The device's copy in its reply to "GetDatabase".
    virtual QByteArray databaseOfReply(const WayfarerMessage &message) const = 0;
    virtual QString syncFileName() const = 0;
    // Opens the sheet that applies the changes of the copy at path; it calls syncCancel or
    // syncDone when it ends. False (with the failure shown) when the copy cannot be read.
    virtual bool startSyncWithDatabaseAtPath(ObjectContext &context, const QString &path) = 0;
    virtual void dropSync() = 0;
    virtual Result<QByteArray> buildDatabase(ObjectContext &context, const QString &version,
                                             Progress *progress) = 0;
    virtual void sendDatabase(const QByteArray &database) = 0;
    virtual QString doneButtonText() const = 0;

    void syncCancel();
    void syncDone();
    void showFailure(const QString &message);
    // The document's save, for the sheets: an error when it did not save.
    Result<void> saveDocumentForSync();
    QWidget *window() const;
    WayfarerLink &socket() const { return *m_socket; }

private:
    void getDeviceAndTreeInfo();
    void handleCommand(const WayfarerMessage &message);
    void writeDatabase(const QByteArray &data);
    void checkIfTreeHasBeenSaved(bool fromNotification);
    void getTreeFromDevice();
    void sendTreeToDevice();
    void dataSent();
    void treeSendDone();
    void syncDoneAlertClosed();
    void openProgressWindow(const char *headlineKey, const char *informativeKey);
    void closeProgressWindow();
    void leave();
    PaneDocument *document() const;

    WayfarerGeneration m_generation;
    std::unique_ptr<WayfarerLink> m_socket;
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
