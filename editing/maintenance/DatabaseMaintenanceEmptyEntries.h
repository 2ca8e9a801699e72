#pragma once
// The empty-entries tool: lists every object of the document that holds no data, by kind and
// description, and deletes them all on the remove button (one undo group), then closes.

#include "editing/maintenance/DatabaseMaintenanceBaseDialog.h"

#include <QList>

class BaseObject;
class QTableWidget;

class DatabaseMaintenanceEmptyEntries final : public DatabaseMaintenanceBaseDialog {
    Q_OBJECT
public:
    explicit DatabaseMaintenanceEmptyEntries(ObjectContext *context);
    QString nibName() const override;
    QString titleForHeader() const override;
    bool isResizable() const override { return true; }
    void nibDidLoad() override;
    // Shows the sheet, then searches.
    bool openAsSheetModalForWindow(QWidget *window);
    void search();
    void removeEmptyEntries();
    const QList<BaseObject *> &unusedEntries() const { return m_unusedEntries; }

private:
    QList<BaseObject *> m_unusedEntries;
};
