#pragma once
// The base of the maintenance tools' sheets: the document's object context (not owned), set before
// the interface is built so that every tool's nibDidLoad can use it. The tools' interfaces share
// one pattern built here: a text, the tool's own controls, a progress indicator and a bottom bar of
// buttons ending in a close button.

#include "app/ui/BaseSheet.h"

#include <QPointer>
#include <QStringList>

class ObjectContext;
class ProgressIndicator;
class QLabel;
class QPushButton;
class QVBoxLayout;

class DatabaseMaintenanceBaseDialog : public BaseSheet {
    Q_OBJECT
public:
    explicit DatabaseMaintenanceBaseDialog(ObjectContext *context) : m_context(context) {}
    ObjectContext *context() const { return m_context; }

    // The completion alerts of the tools: message, informative text and OK, window-modal on the
    // sheet, or answered by the editing alert handler in tests.
    void showAlert(const QString &message, const QString &informative) const;

    // An interface of the pattern: the content's column layout (to which a tool adds its controls
    // after the text "informativeText"), "progressIndicator" and the bottom bar with the buttons
    // (object name and title key each) before "closeButton".
    struct Parts {
        QWidget *holder;
        QWidget *content;
        QVBoxLayout *layout;
        QWidget *bar;
    };
    static Parts buildParts(const QString &informativeKey, QSize size);
    static Parts finishParts(Parts parts, const QList<std::pair<QString, QString>> &buttons);

protected:
    // Wires the close button; call from nibDidLoad.
    void connectCloseButton();
    // Shows or hides the progress indicator, animating while shown.
    void showProgress(bool show);

private:
    ObjectContext *m_context;
};
