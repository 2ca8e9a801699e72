/*
 * Small helpers through which the publishing panes show alerts and move on to another pane. Alerts
 * go to PublishingSeams with the pane's window and localised texts, while a follow-up pane is
 * described at once and appended from a zero-delay timer.
 */
#include "publishing/website/views/ARBPaneSupport.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/PathPaneContainerController.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "publishing/website/views/PublishingSeams.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace ARBPaneSupport {

// Null when there is no pane or its content view does not exist yet.
QWidget *windowOf(const BaseFunctionPaneController *pane)
{
    return pane && pane->contentView() ? pane->contentView()->window() : nullptr;
}

void showConnectionError(const BaseFunctionPaneController *pane, const QString &reason)
{
    QString informative = localizedString(u"_ARBLoginWebSitePane_ConnectionErrorInformative"_s);
    // A reason of "timed out" adds " (timed out)"; an empty one leaves the localised text alone.
    if (!reason.isEmpty())
        informative += u" ("_s + reason + u')';
    PublishingSeams::showAlert(
        windowOf(pane), localizedString(u"_ARBLoginWebSitePane_ConnectionErrorMessage"_s), informative);
}

void showAlert(const BaseFunctionPaneController *pane, const char *messageKey, const char *informativeKey)
{
    PublishingSeams::showAlert(windowOf(pane), localizedString(QString::fromLatin1(messageKey)),
                               localizedString(QString::fromLatin1(informativeKey)));
}

void appendPaneLater(const BaseFunctionPaneController *pane, const QString &className,
                     const QVariantMap &attributes)
{
    // The container may be destroyed before the timer fires, so it is held weakly and tested
    // again. The lambda's shared pointer keeps the new description alive until then.
    QPointer<PathPaneContainerController> container = pane->pathPaneContainerController();
    auto next =
        FunctionPaneDescription::create(className, pane->functionPaneDescription()->managedObjectContext());
    next->localFunctionPaneAttributes() = attributes;
    QTimer::singleShot(0, container, [container, next] {
        if (container)
            container->appendFunctionPaneWithFunctionPaneDescription(next);
    });
}

} // namespace ARBPaneSupport
