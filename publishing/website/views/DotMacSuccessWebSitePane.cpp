/*
 * Works out the start page address of an uploaded site, shows it and opens it in the web browser.
 * nibDidLoad() builds the address once from the pane attributes that DotMacWebSitePane set, and
 * writes it into the field. The button handler reads it back from there, so the field's text is
 * the only copy.
 */
#include "publishing/website/views/DotMacSuccessWebSitePane.h"

#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "publishing/website/OnlineDiskUpload.h"
#include "publishing/website/views/DotMacWebSitePane.h"
#include "publishing/website/views/PublishingPaneLayout.h"
#include "publishing/website/views/PublishingSeams.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

DotMacSuccessWebSitePane::DotMacSuccessWebSitePane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description))
{
}

DotMacSuccessWebSitePane::~DotMacSuccessWebSitePane() = default;

QString DotMacSuccessWebSitePane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_DotMacSuccessWebSitePaneName"_s);
}

QImage DotMacSuccessWebSitePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"MobileMeWebSiteListIcon.png"_s);
}

QUrl DotMacSuccessWebSitePane::siteAddress(const QString &accountName, const QString &siteName)
{
    const QString publicBase = UserDefaults::standard().string(DotMacWebSitePane::publicAddressKey());
    // Without a public base the address is taken from the upload address, and the account name
    // plays no part: a site "Family" gives the path "Web/Sites/Family/index.html" below it.
    if (publicBase.isEmpty())
        return OnlineDiskUpload::urlForPath(
            QUrl(UserDefaults::standard().string(DotMacWebSitePane::addressKey())),
            u"Web/Sites/"_s + siteName + u"/index.html"_s);
    return OnlineDiskUpload::urlForPath(QUrl(publicBase), accountName + u'/' + siteName + u"/index.html"_s);
}

QWidget *DotMacSuccessWebSitePane::buildInterface(const QString &)
{
    return PublishingPaneLayout::addressInterface(localizedString(u"_DotMacSuccessWebSitePane_Explanation"_s),
                                                  localizedString(u"_DotMacSuccessWebSitePane_OpenButton"_s),
                                                  m_internetAdress, m_openButton);
}

void DotMacSuccessWebSitePane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    const QVariantMap &attributes = functionPaneDescription()->localFunctionPaneAttributes();
    const QUrl address =
        siteAddress(attributes.value(u"dotMacName"_s).toString(), attributes.value(u"siteName"_s).toString());
    // The encoded form, for example "%20" for a blank, is what openInWebBrowser() decodes with
    // fromEncoded(); the two must match.
    m_internetAdress->setText(address.toString(QUrl::FullyEncoded));
    // setText() leaves the cursor at the end, which would scroll a long address so that its
    // beginning is hidden.
    m_internetAdress->setCursorPosition(0);
    connect(m_openButton, &QPushButton::clicked, this, [this] { openInWebBrowser(); });
}

void DotMacSuccessWebSitePane::openInWebBrowser()
{
    PublishingSeams::openUrl(QUrl::fromEncoded(m_internetAdress->text().toUtf8()));
}
