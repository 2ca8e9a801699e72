#pragma once
// The name tool: one case rule per name part (unchanged, capitalised, upper, lower) applied to
// every person and additional name; a completion alert reports the changed and unchanged objects,
// then the sheet closes.

#include "editing/maintenance/DatabaseMaintenanceBaseDialog.h"
#include "editing/maintenance/DatabaseMaintenanceTools.h"

class QComboBox;

class DatabaseMaintenanceNameFormats final : public DatabaseMaintenanceBaseDialog {
    Q_OBJECT
public:
    // The pop-ups' object names, in the order of the name keys.
    static const std::array<QString, 5> &popUpNames();

    explicit DatabaseMaintenanceNameFormats(ObjectContext *context);
    QString nibName() const override;
    QString titleForHeader() const override;
    void nibDidLoad() override;

    DatabaseMaintenanceTools::NameCounts adjustNameFormat();
    QComboBox *popUp(int index) const;
};
