#pragma once
// The sheet of a second-generation sync: the device's changes in time order (time, kind of change,
// kind of object, what it is about, and whether it is refused or overwrites a desktop edit), a sync
// button that applies them all and a close button that applies nothing. A failed save is shown in
// the sheet and stops the sync there. Closing reports didCancel, also after a sync; a sync then
// reports didSync.

#include "handheld/views/SyncSheet.h"

#include <functional>
#include <memory>

class QStandardItemModel;
class Wayfarer2DatabaseSync;
class AquaSelectionInfoTableView;

class Wayfarer2DatabaseSyncSheet final : public SyncSheet {
    Q_OBJECT
public:
    explicit Wayfarer2DatabaseSyncSheet(std::unique_ptr<Wayfarer2DatabaseSync> sync);
    ~Wayfarer2DatabaseSyncSheet() override;

    static void registerNib();
    QString nibName() const override { return QStringLiteral("Wayfarer2Sync.nib"); }
    QString titleForHeader() const override;
    QSize minSheetSize() const override { return {500, 400}; }
    void nibDidLoad() override;

    // The sync button.
    void sync();

    Wayfarer2DatabaseSync &databaseSync() const { return *m_sync; }
    AquaSelectionInfoTableView *changeDictionariesTableView() const { return m_table; }

protected:
    Result<void> applyChanges() override;
    QString failureText() const override;

private:
    std::unique_ptr<Wayfarer2DatabaseSync> m_sync;
    AquaSelectionInfoTableView *m_table = nullptr;
    QStandardItemModel *m_model = nullptr;
};
