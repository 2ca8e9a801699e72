/*
 * Talks to a first-generation device, for which the database travels inside the message dictionary
 * itself. The base pane fetches the device's copy into a file and hands its path to
 * startSyncWithDatabaseAtPath, which either applies it at once or opens a change sheet. Both
 * routes end in syncDone, which builds and sends the tree, unless the sheet is cancelled or a
 * failure is shown. While a sheet is open, m_sync keeps it alive.
 */
#include "handheld/views/WayfarerDevicePane.h"

#include "handheld/WayfarerDatabaseCreator.h"
#include "handheld/WayfarerDatabaseSync.h"
#include "handheld/WayfarerLink.h"
#include "handheld/views/WayfarerDatabaseSyncSheet.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

WayfarerDevicePane::WayfarerDevicePane(std::shared_ptr<FunctionPaneDescription> description)
    : WayfarerDevicePaneBase(std::move(description), WayfarerGeneration::First)
{
}

WayfarerDevicePane::~WayfarerDevicePane()
{
    // Moving the sheet into a local empties m_sync first and keeps the sheet alive through
    // close(). Closing reports a cancel, which comes back through syncCancel to dropSync and then
    // finds nothing left to reset.
    if (std::shared_ptr<WayfarerDatabaseSyncSheet> sync = std::move(m_sync))
        sync->close();
}

QString WayfarerDevicePane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(QStringLiteral("_WayfarerDevicePaneName"));
}

QImage WayfarerDevicePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(QStringLiteral("WayfarerListIcon.png"));
}

bool WayfarerDevicePane::isTreeOnDevice(const QString &treeName, const QStringList &availableTrees) const
{
    // "Smith" does not match a device tree named "smith": the pane then offers a plain upload
    // instead of a sync.
    return availableTrees.contains(treeName, Qt::CaseSensitive);
}

QByteArray WayfarerDevicePane::databaseOfReply(const WayfarerMessage &message) const
{
    return message.dictionary.value(QStringLiteral("DatabaseData")).toByteArray();
}

bool WayfarerDevicePane::startSyncWithDatabaseAtPath(ObjectContext &context, const QString &path)
{
    Result<std::unique_ptr<WayfarerDatabaseSync>> opened = WayfarerDatabaseSync::open(context, path);
    if (!opened) {
        showFailure(opened.error());
        return false;
    }
    (*opened)->setSaveFunction([this] { return saveDocumentForSync(); });
    if ((*opened)->changes().isEmpty()) {
        // Nothing to choose from: saved and sent without a sheet.
        Result<WayfarerDatabaseSync::Report> synced = (*opened)->sync();
        // Returning false makes writeDatabase delete the fetched copy, and nothing is sent to the
        // device.
        if (!synced) {
            showFailure(synced.error());
            return false;
        }
        syncDone();
        return true;
    }
    // The sheet takes over the opened sync. It is stored before it opens, so that the callbacks
    // can release it through dropSync.
    m_sync = BaseSheet::create<WayfarerDatabaseSyncSheet>(std::move(*opened));
    m_sync->openSyncDialogWithWindowForSheet(
        window(), [this] { syncCancel(); }, [this] { syncDone(); });
    return true;
}

Result<QByteArray> WayfarerDevicePane::buildDatabase(ObjectContext &context, const QString &version,
                                                     Progress *progress)
{
    WayfarerDatabaseCreator creator(context);
    return creator.generateSQLiteDatabaseForWayfarerVersion(version, progress);
}

void WayfarerDevicePane::sendDatabase(const QByteArray &database)
{
    socket().sendDictionary({{QStringLiteral("Command"), QStringLiteral("WriteDatabase")},
                             {QStringLiteral("Name"), treeName()},
                             {QStringLiteral("DatabaseData"), database}});
}
