#pragma once
// The partner-swap tool: lists the families whose man is female and whose woman is male, and swaps
// their partners on the switch button (one undo group), then closes.

#include "editing/maintenance/DatabaseMaintenanceBaseDialog.h"

#include <QList>

class Family;

class DatabaseMaintenanceFamilyGenderSwitch final : public DatabaseMaintenanceBaseDialog {
    Q_OBJECT
public:
    explicit DatabaseMaintenanceFamilyGenderSwitch(ObjectContext *context);
    QString nibName() const override;
    QString titleForHeader() const override;
    void nibDidLoad() override;
    // Shows the sheet, then searches.
    bool openAsSheetModalForWindow(QWidget *window);
    void search();
    void switchFamilies();
    const QList<Family *> &genderSwitchedFamilies() const { return m_genderSwitchedFamilies; }

private:
    QList<Family *> m_genderSwitchedFamilies;
};
