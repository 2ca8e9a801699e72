/*
 * A pane that takes its input from the description's attributes and sends no request itself; its
 * widgets come from buildInterface and are wired in nibDidLoad.
 */
#pragma once
// Shows the public address of the tree just published ("loginName", "treeName") and opens it.

#include "app/panes/BaseFunctionPaneController.h"

class QLineEdit;
class QPushButton;

class ARBSuccessWebSitePane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    explicit ARBSuccessWebSitePane(std::shared_ptr<FunctionPaneDescription> description);
    ~ARBSuccessWebSitePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("ARBSuccessWebSitePane.nib"); }
    // Needs the widgets from buildInterface, as it fills the field and connects the button.
    void nibDidLoad() override;
    int pathPaneBackgroundMode() const override { return 3; }

    void openPageInSafari();
    QLineEdit *internetAdress() const { return m_internetAdress; }
    QPushButton *openButton() const { return m_openButton; }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    // Null until buildInterface has run, and so are the results of the public getters.
    QLineEdit *m_internetAdress = nullptr;
    QPushButton *m_openButton = nullptr;
};
