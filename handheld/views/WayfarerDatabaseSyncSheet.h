#pragma once
// The sheet of a first-generation sync: one row per change the device recorded, in the order of its
// change table, each with a tick box (ticked when listed; an unticked change is left out), the kind
// of change, the kind of entry, what it is about and why a change will not be applied. OK applies
// the ticked changes, saves the document and reports didSync; a failed save is shown in the sheet
// and stops the sync there. Cancel applies nothing and removes the device's copy. Closing reports
// didCancel, also after a sync; a sync then reports didSync.

#include "handheld/views/SyncSheet.h"

#include <functional>
#include <memory>

class AquaSelectionInfoTableView;
class QStandardItemModel;
class WayfarerDatabaseSync;

class WayfarerDatabaseSyncSheet final : public SyncSheet {
    Q_OBJECT
public:
    explicit WayfarerDatabaseSyncSheet(std::unique_ptr<WayfarerDatabaseSync> sync);
    ~WayfarerDatabaseSyncSheet() override;

    static void registerNib();
    QString nibName() const override { return QStringLiteral("WayfarerSync.nib"); }
    QString titleForHeader() const override;
    QSize minSheetSize() const override { return {560, 400}; }
    void nibDidLoad() override;

    // The OK and Cancel buttons.
    void syncWindowOK();
    void syncWindowCancel();

    WayfarerDatabaseSync &databaseSync() const { return *m_sync; }
    AquaSelectionInfoTableView *changesTableView() const { return m_table; }

protected:
    Result<void> applyChanges() override;
    QString failureText() const override;
    void willClose() override;

private:
    std::unique_ptr<WayfarerDatabaseSync> m_sync;
    AquaSelectionInfoTableView *m_table = nullptr;
    QStandardItemModel *m_model = nullptr;
};
