#pragma once
// The parts the publishing panes' interfaces share: the content with its explanation on top, the
// published site's address with its open button, the sign-in fields and the busy indicator of a
// pending request.

class ProgressIndicator;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QString;
class QVBoxLayout;
class QWidget;

namespace PublishingPaneLayout {

// A new content widget (margins, spacing) with the explanation as its first line; answers its layout.
QVBoxLayout *newContent(QWidget *&content, const QString &explanation);
// The whole interface of a success pane: explanation, the read-only address field, the open button.
QWidget *addressInterface(const QString &explanation, const QString &openText, QLineEdit *&field,
                          QPushButton *&openButton);
// The user name and password fields ("loginName", "loginPassword") below the explanation, and the
// row under them with the hidden busy indicator first; the caller adds its buttons to the row.
struct SignInFields {
    QLineEdit *name = nullptr;
    QLineEdit *password = nullptr;
    ProgressIndicator *indicator = nullptr;
    QHBoxLayout *buttons = nullptr;
};
QWidget *signInInterface(const QString &explanation, SignInFields &fields);
ProgressIndicator *newBusyIndicator(QWidget *parent);
void showBusy(ProgressIndicator *indicator, bool busy);

} // namespace PublishingPaneLayout
