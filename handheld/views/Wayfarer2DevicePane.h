#pragma once
// The pane of a second-generation device: connects to the address its service resolved to, shows
// the companion's version and the device's name, says whether the document's tree is on the device
// (names compared as the companion does, in Mac OS Roman), and sends the tree: first fetching the
// device's copy and applying its changes (the change sheet), then saving the document and sending a
// fresh store export after the archive; or replacing the device's copy outright. Sending waits for
// unsaved changes to be saved ("save now" is offered unless the document has no file yet). "Done"
// shows only after everything was written; a lost link removes the pane.

#include "handheld/views/WayfarerDevicePaneBase.h"

#include <memory>

class Wayfarer2DatabaseSyncSheet;

class Wayfarer2DevicePane final : public WayfarerDevicePaneBase {
    Q_OBJECT
public:
    explicit Wayfarer2DevicePane(std::shared_ptr<FunctionPaneDescription> description);
    ~Wayfarer2DevicePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString nibName() const override { return QStringLiteral("Wayfarer2DevicePane.nib"); }

    std::shared_ptr<Wayfarer2DatabaseSyncSheet> syncSheet() const { return m_sync; }

protected:
    bool offersSaveNow() const override { return true; }
    bool isTreeOnDevice(const QString &treeName, const QStringList &availableTrees) const override;
    QByteArray databaseOfReply(const WayfarerMessage &message) const override { return message.data; }
    QString syncFileName() const override { return QStringLiteral("Wayfarer2DatabaseForSync"); }
    bool startSyncWithDatabaseAtPath(ObjectContext &context, const QString &path) override;
    void dropSync() override { m_sync.reset(); }
    Result<QByteArray> buildDatabase(ObjectContext &context, const QString &version,
                                     Progress *progress) override;
    void sendDatabase(const QByteArray &database) override;
    QString doneButtonText() const override;

private:
    std::shared_ptr<Wayfarer2DatabaseSyncSheet> m_sync;
};
