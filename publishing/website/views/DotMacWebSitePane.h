#pragma once
// Publishes the web site to the user's online disk: any WebDAV server, whose address is the setting
// "OnlineDiskURL". The site goes to "Web/Sites/<site name>" on the disk and replaces the site of
// that name only once it is uploaded whole (OnlineDiskUpload); then DotMacSuccessWebSitePane shows
// its public address.
//
// The account is the one of the program's settings ("OnlineDiskUserName") or, with the preference
// "useOtherAccount", the one typed here ("otherAccountName"). Passwords live in the desktop's secret
// store under the account's name (service "Arborly Online Disk"), never in the settings: a typed
// password is stored there once the disk has taken it. The credentials are checked before the site
// is generated, so a wrong password costs no generation and uploads nothing.

#include "app/panes/BaseFunctionPaneController.h"
#include "publishing/website/OnlineDiskUpload.h"

#include <QPointer>
#include <QTemporaryDir>

#include <memory>

class Progress;
class QCheckBox;
class QLineEdit;
class QPushButton;

class DotMacWebSitePane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    // The secret store's service for online disk passwords.
    static QString credentialService() { return QStringLiteral("Arborly Online Disk"); }
    // The settings: the disk's WebDAV address, the account of the settings, the public web address
    // of the disk's sites (empty: the sites' WebDAV address).
    static QString addressKey() { return QStringLiteral("OnlineDiskURL"); }
    static QString userNameKey() { return QStringLiteral("OnlineDiskUserName"); }
    static QString publicAddressKey() { return QStringLiteral("OnlineDiskPublicURL"); }

    explicit DotMacWebSitePane(std::shared_ptr<FunctionPaneDescription> description);
    ~DotMacWebSitePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("DotMacWebSitePane.nib"); }
    void nibDidLoad() override;
    int pathPaneBackgroundMode() const override { return 5; }
    QVariant defaultValueForKey(const QString &key) const override;

    void startExport();
    bool isRunning() const { return m_running; }

    QLineEdit *addressField() const { return m_addressField; }
    QCheckBox *useOtherAccountBox() const { return m_useOtherAccount; }
    QLineEdit *accountField() const { return m_accountField; }
    QLineEdit *passwordField() const { return m_passwordField; }
    QLineEdit *siteNameField() const { return m_siteNameField; }
    QPushButton *startButton() const { return m_startButton; }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    void showAccount();
    void commitFields();
    void startWithPassword(const QString &name, const QString &password, const QString &site);
    void credentialsChecked(OnlineDiskUpload::Outcome outcome, const QString &name, const QString &password,
                            const QString &site);
    void uploadFinished(OnlineDiskUpload::Outcome outcome, const QString &message, const QString &name,
                        const QString &site);
    void stop();
    QWidget *window() const;

    QLineEdit *m_addressField = nullptr;
    QCheckBox *m_useOtherAccount = nullptr;
    QLineEdit *m_accountField = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QLineEdit *m_siteNameField = nullptr;
    QPushButton *m_startButton = nullptr;
    OnlineDiskUpload *m_upload = nullptr; // child
    std::unique_ptr<Progress> m_progress;
    std::unique_ptr<QTemporaryDir> m_site; // the generated site while it is uploaded
    OnlineDiskUpload::Account m_account;
    bool m_running = false;
};
