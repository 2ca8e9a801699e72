#pragma once
// Creates an account on the tree publishing service. The user name is sent trimmed; a created
// account becomes the sign-in pane's remembered name (with its password in the desktop's secret
// store) and the pane goes back to the sign-in. While the request runs ("loginConnection") the
// indicator turns and the button waits; a failed transfer shows the connection alert.

#include "app/panes/BaseFunctionPaneController.h"

class ProgressIndicator;
class QLineEdit;
class QPushButton;
class TreePublishingClient;

class ARBRegisterWebSitePane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    explicit ARBRegisterWebSitePane(std::shared_ptr<FunctionPaneDescription> description);
    ~ARBRegisterWebSitePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("ARBRegisterWebSitePane.nib"); }
    void nibDidLoad() override;
    int pathPaneBackgroundMode() const override { return 3; }

    void registerToARB();
    bool isRegistering() const;

    QLineEdit *loginName() const { return m_loginName; }
    QLineEdit *loginPassword() const { return m_loginPassword; }
    QPushButton *registerButton() const { return m_registerButton; }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    void accountCreated(const QString &name, const QString &password);

    QLineEdit *m_loginName = nullptr;
    QLineEdit *m_loginPassword = nullptr;
    QPushButton *m_registerButton = nullptr;
    ProgressIndicator *m_progressIndicator = nullptr;
    TreePublishingClient *m_client = nullptr; // child
};
