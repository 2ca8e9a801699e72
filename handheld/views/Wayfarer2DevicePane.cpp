/*
 * Supplies what is particular to second-generation devices to the shared pane base: opening the
 * fetched copy for a sync, building a fresh database and sending it. The pane holds the change
 * sheet while it is in use, and the sheet's callbacks and save function lead back into the pane,
 * so an open sheet must not outlive it.
 */
#include "handheld/views/Wayfarer2DevicePane.h"

#include "handheld/Wayfarer2DatabaseCreator.h"
#include "handheld/Wayfarer2DatabaseSync.h"
#include "handheld/WayfarerLink.h"
#include "handheld/WayfarerTreeName.h"
#include "handheld/views/Wayfarer2DatabaseSyncSheet.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

Wayfarer2DevicePane::Wayfarer2DevicePane(std::shared_ptr<FunctionPaneDescription> description)
    : WayfarerDevicePaneBase(std::move(description), WayfarerGeneration::Second)
{
}

Wayfarer2DevicePane::~Wayfarer2DevicePane()
{
    // Moving the pointer out empties m_sync before close() runs the cancel callback, while the
    // local copy keeps the sheet alive until that returns.
    if (std::shared_ptr<Wayfarer2DatabaseSyncSheet> sync = std::move(m_sync))
        sync->close();
}

QString Wayfarer2DevicePane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(QStringLiteral("_WayfarerDevicePaneName"));
}

QImage Wayfarer2DevicePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(QStringLiteral("WayfarerListIcon.png"));
}

bool Wayfarer2DevicePane::isTreeOnDevice(const QString &treeName, const QStringList &availableTrees) const
{
    return WayfarerTreeName::isTreeOnDevice(treeName, availableTrees);
}

// True means the sheet is open and the outcome will come through syncCancel() or syncDone(). False
// means the copy could not be opened; the failure has then been shown already and no callback
// follows.
bool Wayfarer2DevicePane::startSyncWithDatabaseAtPath(ObjectContext &context, const QString &path)
{
    Result<std::unique_ptr<Wayfarer2DatabaseSync>> opened = Wayfarer2DatabaseSync::open(context, path);
    if (!opened) {
        showFailure(opened.error());
        return false;
    }
    (*opened)->setSaveFunction([this] { return saveDocumentForSync(); });
    // The sheet takes over the sync object, save function included. SyncSheet reports a cancel on
    // each close, so after a successful sync syncCancel() runs first and syncDone() second.
    m_sync = BaseSheet::create<Wayfarer2DatabaseSyncSheet>(std::move(*opened));
    m_sync->openSyncDialogWithWindowForSheet(
        window(), [this] { syncCancel(); }, [this] { syncDone(); });
    return true;
}

// The creator lives only for this call; the finished database is returned as bytes, ready for
// sendDatabase().
Result<QByteArray> Wayfarer2DevicePane::buildDatabase(ObjectContext &context, const QString &version,
                                                      Progress *progress)
{
    Wayfarer2DatabaseCreator creator(context);
    return creator.generateSQLiteDatabaseForWayfarerVersion(version, progress);
}

void Wayfarer2DevicePane::sendDatabase(const QByteArray &database)
{
    // The store travels after the archive.
    socket().sendDictionary(
        {{QStringLiteral("Command"), QStringLiteral("WriteDatabase")}, {QStringLiteral("Name"), treeName()}},
        database);
}

QString Wayfarer2DevicePane::doneButtonText() const
{
    return localizedString(QStringLiteral("_Common_OKButton"));
}
