#pragma once
// The sidebar's maintenance page: a button per repair tool (empty entries, dates, names, switched
// partners) opening its sheet on the document window, and one starting the duplicate search over
// the whole document.

#include "app/panes/BaseFunctionPaneController.h"

#include <QPointer>

#include <memory>

class BaseSheet;

class QPushButton;

class DatabaseMaintenancePane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    explicit DatabaseMaintenancePane(std::shared_ptr<FunctionPaneDescription> description);
    ~DatabaseMaintenancePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString nibName() const override { return QStringLiteral("DatabaseMaintenancePane.nib"); }
    int pathPaneBackgroundMode() const override { return 1; }
    bool outerScrollViewForPane() const override { return true; }
    bool automaticallyHideScrollBarsOnOuterScrollViewForPane() const override { return true; }
    void populateBottomButtonBar(ButtonBar *) override {}

    void openEmptyEntries();
    void openDateFormats();
    void openNameFormats();
    void openFamilyGenderSwitch();
    void openDuplicateSearch();
    QPushButton *button(const QString &action) const;
    // The sheet the last button opened, while it is open.
    std::shared_ptr<BaseSheet> openedSheet() const { return m_openedSheet.lock(); }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    QWidget *window() const;
    template <typename Tool> void openTool();

    std::weak_ptr<BaseSheet> m_openedSheet;
};
