#pragma once
#include "app/panes/BaseFunctionPaneController.h"

#include <QUrl>

class QLineEdit;
class QPushButton;

// Shows the public address of the site just uploaded ("dotMacName", "siteName") and opens it.
class DotMacSuccessWebSitePane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    explicit DotMacSuccessWebSitePane(std::shared_ptr<FunctionPaneDescription> description);
    ~DotMacSuccessWebSitePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    // The start page of the account's site: under "OnlineDiskPublicURL" "/<account>/<site>/index.html",
    // without one the site's WebDAV address; escaped as URLs need.
    static QUrl siteAddress(const QString &accountName, const QString &siteName);

    QString nibName() const override { return QStringLiteral("DotMacSuccessWebSitePane.nib"); }
    void nibDidLoad() override;
    int pathPaneBackgroundMode() const override { return 5; }

    void openInWebBrowser();
    QLineEdit *internetAdress() const { return m_internetAdress; }
    QPushButton *openButton() const { return m_openButton; }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    QLineEdit *m_internetAdress = nullptr;
    QPushButton *m_openButton = nullptr;
};
