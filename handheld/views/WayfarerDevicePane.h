#pragma once
// The pane of a first-generation device: as the second generation's, with the first generation's
// framing, where the database travels inside the dictionary as "DatabaseData". The tree is on the
// device when a name of its list equals the tree's name exactly. There is no "save now" button;
// the change sheet lets the user leave out single changes, and a list without changes is applied
// (the document saved) and the tree sent without a sheet. The done alert's button reads "Ok".

#include "handheld/views/WayfarerDevicePaneBase.h"

#include <memory>

class WayfarerDatabaseSyncSheet;

class WayfarerDevicePane final : public WayfarerDevicePaneBase {
    Q_OBJECT
public:
    explicit WayfarerDevicePane(std::shared_ptr<FunctionPaneDescription> description);
    ~WayfarerDevicePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString nibName() const override { return QStringLiteral("WayfarerDevicePane.nib"); }

    std::shared_ptr<WayfarerDatabaseSyncSheet> syncSheet() const { return m_sync; }

protected:
    bool offersSaveNow() const override { return false; }
    bool isTreeOnDevice(const QString &treeName, const QStringList &availableTrees) const override;
    QByteArray databaseOfReply(const WayfarerMessage &message) const override;
    QString syncFileName() const override { return QStringLiteral("WayfarerDB.sql"); }
    bool startSyncWithDatabaseAtPath(ObjectContext &context, const QString &path) override;
    void dropSync() override { m_sync.reset(); }
    Result<QByteArray> buildDatabase(ObjectContext &context, const QString &version,
                                     Progress *progress) override;
    void sendDatabase(const QByteArray &database) override;
    // A fixed text in every language.
    QString doneButtonText() const override { return QStringLiteral("Ok"); }

private:
    std::shared_ptr<WayfarerDatabaseSyncSheet> m_sync;
};
