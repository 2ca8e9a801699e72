#pragma once
// Signs in to the tree publishing service: the user name (remembered as the preference
// "lastLoginName") and the password (filled from the desktop's secret store). A right sign-in opens
// ARBManageWebSitePane with "loginName" and "loginPassword", which live only in memory; "New
// Account" opens ARBRegisterWebSitePane. While the check runs ("loginConnection") the indicator
// turns and the buttons wait; a failed transfer shows the connection alert.

#include "app/panes/BaseFunctionPaneController.h"

class ProgressIndicator;
class QLineEdit;
class QPushButton;
class TreePublishingClient;

class ARBLoginWebSitePane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    explicit ARBLoginWebSitePane(std::shared_ptr<FunctionPaneDescription> description);
    ~ARBLoginWebSitePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("ARBLoginWebSitePane.nib"); }
    void nibDidLoad() override;
    int pathPaneBackgroundMode() const override { return 3; }
    QVariant defaultValueForKey(const QString &key) const override;

    void loginToARB();
    void registerToARB();
    bool isLoggingIn() const;

    QLineEdit *loginName() const { return m_loginName; }
    QLineEdit *loginPassword() const { return m_loginPassword; }
    QPushButton *loginButton() const { return m_loginButton; }
    QPushButton *registerButton() const { return m_registerButton; }
    ProgressIndicator *progressIndicator() const { return m_progressIndicator; }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    void showPending();

    QLineEdit *m_loginName = nullptr;
    QLineEdit *m_loginPassword = nullptr;
    QPushButton *m_loginButton = nullptr;
    QPushButton *m_registerButton = nullptr;
    ProgressIndicator *m_progressIndicator = nullptr;
    TreePublishingClient *m_client = nullptr; // child: cancelled when the pane goes
};
