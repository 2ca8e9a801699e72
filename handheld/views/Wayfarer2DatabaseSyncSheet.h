#pragma once
// The sheet of a second-generation sync: the device's changes in time order (time, kind of change,
// kind of object, what it is about, and whether it is refused or overwrites a desktop edit), a sync
// button that applies them all and a close button that applies nothing. A failed save is shown in
// the sheet and stops the sync there. Closing reports didCancel, also after a sync; a sync then
// reports didSync.

#include "app/ui/BaseSheet.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStandardItemModel;
class Wayfarer2DatabaseSync;
class AquaSelectionInfoTableView;
class ProgressIndicator;

class Wayfarer2DatabaseSyncSheet final : public BaseSheet {
    Q_OBJECT
public:
    explicit Wayfarer2DatabaseSyncSheet(std::unique_ptr<Wayfarer2DatabaseSync> sync);
    ~Wayfarer2DatabaseSyncSheet() override;

    static void registerNib();
    QString nibName() const override { return QStringLiteral("Wayfarer2Sync.nib"); }
    QString titleForHeader() const override;
    bool isResizable() const override { return true; }
    QSize minSheetSize() const override { return {500, 400}; }
    QSize maxSheetSize() const override { return {2000, 2000}; }
    void nibDidLoad() override;

    void openSyncDialogWithWindowForSheet(QWidget *window, std::function<void()> didCancel,
                                          std::function<void()> didSync);
    void sync();
    void close() override;

    Wayfarer2DatabaseSync &databaseSync() const { return *m_sync; }
    AquaSelectionInfoTableView *changeDictionariesTableView() const { return m_table; }

private:
    std::unique_ptr<Wayfarer2DatabaseSync> m_sync;
    std::function<void()> m_didCancel;
    std::function<void()> m_didSync;
    AquaSelectionInfoTableView *m_table = nullptr;
    QStandardItemModel *m_model = nullptr;
    ProgressIndicator *m_progressIndicationForSync = nullptr;
    QLabel *m_errorText = nullptr;
};
