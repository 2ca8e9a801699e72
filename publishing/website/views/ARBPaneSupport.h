#pragma once
// What the panes of the tree publishing service share: the secret store's service name, the
// connection alert, the pane's window and a busy indicator for a pending request.

#include <QString>
#include <QVariantMap>

class BaseFunctionPaneController;
class QWidget;

namespace ARBPaneSupport {

// The secret store's service for the publishing service's passwords (account: the user name).
inline QString credentialService()
{
    return QStringLiteral("Arborly Publishing Service");
}
QWidget *windowOf(const BaseFunctionPaneController *pane);
// The connection alert; a reason (the transport's or server's words) joins its informative text.
void showConnectionError(const BaseFunctionPaneController *pane, const QString &reason = QString());
// A localised alert by its message and informative keys.
void showAlert(const BaseFunctionPaneController *pane, const char *messageKey, const char *informativeKey);

// Appends a pane of that class with the attributes to the pane's path on the next turn of the event
// loop: the path retires the pane, which must first leave the reply handler that asks for it.
void appendPaneLater(const BaseFunctionPaneController *pane, const QString &className,
                     const QVariantMap &attributes);

} // namespace ARBPaneSupport
