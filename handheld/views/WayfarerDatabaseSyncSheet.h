#pragma once
// The sheet of a first-generation sync: one row per change the device recorded, in the order of its
// change table, each with a tick box (ticked when listed; an unticked change is left out), the kind
// of change, the kind of entry, what it is about and why a change will not be applied. OK applies
// the ticked changes, saves the document and reports didSync; a failed save is shown in the sheet
// and stops the sync there. Cancel applies nothing and removes the device's copy. Closing reports
// didCancel, also after a sync; a sync then reports didSync.

#include "app/ui/BaseSheet.h"

#include <functional>
#include <memory>

class AquaSelectionInfoTableView;
class ProgressIndicator;
class QLabel;
class QStandardItemModel;
class WayfarerDatabaseSync;

class WayfarerDatabaseSyncSheet final : public BaseSheet {
    Q_OBJECT
public:
    explicit WayfarerDatabaseSyncSheet(std::unique_ptr<WayfarerDatabaseSync> sync);
    ~WayfarerDatabaseSyncSheet() override;

    static void registerNib();
    QString nibName() const override { return QStringLiteral("WayfarerSync.nib"); }
    QString titleForHeader() const override;
    bool isResizable() const override { return true; }
    QSize minSheetSize() const override { return {560, 400}; }
    QSize maxSheetSize() const override { return {2000, 2000}; }
    void nibDidLoad() override;

    void openSyncDialogWithWindowForSheet(QWidget *window, std::function<void()> didCancel,
                                          std::function<void()> didSync);
    void syncWindowOK();
    void syncWindowCancel();
    void close() override;

    WayfarerDatabaseSync &databaseSync() const { return *m_sync; }
    AquaSelectionInfoTableView *changesTableView() const { return m_table; }

private:
    std::unique_ptr<WayfarerDatabaseSync> m_sync;
    std::function<void()> m_didCancel;
    std::function<void()> m_didSync;
    AquaSelectionInfoTableView *m_table = nullptr;
    QStandardItemModel *m_model = nullptr;
    ProgressIndicator *m_progressIndicationForSync = nullptr;
    QLabel *m_errorText = nullptr;
};
