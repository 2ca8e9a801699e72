/*
 * Fills a text field with the public address of a published tree and opens that address on
 * request. The login and tree names come from the pane description's local attributes, which must
 * be set before the interface loads. The field's text is then the only copy of the address, and
 * the open button reads it back from there.
 */
#include "publishing/website/views/ARBSuccessWebSitePane.h"

#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "publishing/website/TreePublishingService.h"
#include "publishing/website/views/PublishingPaneLayout.h"
#include "publishing/website/views/PublishingSeams.h"

#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

using namespace Qt::StringLiterals;

ARBSuccessWebSitePane::ARBSuccessWebSitePane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description))
{
}

ARBSuccessWebSitePane::~ARBSuccessWebSitePane() = default;

QString ARBSuccessWebSitePane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_ARBSuccessWebSitePaneName"_s);
}

QImage ARBSuccessWebSitePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"ARBWebSiteListIcon.png"_s);
}

// The shared layout creates the field and the button and sets both members by reference.
QWidget *ARBSuccessWebSitePane::buildInterface(const QString &)
{
    return PublishingPaneLayout::addressInterface(localizedString(u"_ARBSuccessWebSitePane_Explanation"_s),
                                                  localizedString(u"_ARBSuccessWebSitePane_OpenButton"_s),
                                                  m_internetAdress, m_openButton);
}

void ARBSuccessWebSitePane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    const QVariantMap &attributes = functionPaneDescription()->localFunctionPaneAttributes();
    // Fully encoded text keeps the address plain ASCII, with a space in a path shown as %20, so it
    // can be copied elsewhere as it stands.
    m_internetAdress->setText(
        TreePublishingService::publicAddress(attributes.value(u"loginName"_s).toString(),
                                             attributes.value(u"treeName"_s).toString())
            .toString(QUrl::FullyEncoded));
    // Shows a long address from its beginning instead of its end.
    m_internetAdress->setCursorPosition(0);
    connect(m_openButton, &QPushButton::clicked, this, [this] { openPageInSafari(); });
}

void ARBSuccessWebSitePane::openPageInSafari()
{
    // The text is parsed as already encoded, matching how nibDidLoad wrote it: %20 stays %20 and
    // does not become %2520.
    PublishingSeams::openUrl(QUrl::fromEncoded(m_internetAdress->text().toUtf8()));
}
