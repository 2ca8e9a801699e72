/*
 * Asks a question with a list of buttons and answers with the index of the chosen one.
 * confirmRemoval() builds the request and run() puts it to the installed handler or, without one,
 * to a message box.
 */
#include "editing/EditingAlert.h"

#include "platform/foundation/LocalizedString.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

EditingAlert::Handler &handler()
{
    // Built on first use, so setHandler() works even during static initialisation.
    static EditingAlert::Handler instance;
    return instance;
}

} // namespace

void EditingAlert::setHandler(Handler newHandler)
{
    handler() = std::move(newHandler);
}

int EditingAlert::run(QWidget *window, const Request &request)
{
    if (handler())
        return handler()(request);
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setWindowModality(Qt::WindowModal);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.message);
    box.setInformativeText(request.informative.toHtmlEscaped());
    QList<QAbstractButton *> buttons;
    // Only the first button accepts. With "OK" and "Cancel" the single reject button is also the
    // one Escape presses, giving 1.
    for (const QString &title : request.buttons)
        buttons.append(
            box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!buttons.isEmpty())
        box.setDefaultButton(static_cast<QPushButton *>(buttons.front()));
    box.exec();
    const int index = static_cast<int>(buttons.indexOf(box.clickedButton()));
    // A box closed without a known button counts as the last one, so that it never confirms a
    // two-button question.
    return index < 0 ? static_cast<int>(buttons.size()) - 1 : index;
}

bool EditingAlert::confirmRemoval(QWidget *window, const QString &messageKey, const QString &argument,
                                  const QString &informativeKey)
{
    Request request;
    request.message = localizedString(messageKey).replace(QStringLiteral("%@"), argument);
    request.informative = localizedString(informativeKey);
    request.buttons = {localizedString(QStringLiteral("_Common_OKButton")),
                       localizedString(QStringLiteral("_Common_CancelButton"))};
    // Relies on "OK" standing first in the list above.
    return run(window, request) == 0;
}
