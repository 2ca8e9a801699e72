/*
 * Builds the widget trees the publishing panes show and switches their busy indicator. The two
 * complete interfaces start from newContent and add their own rows below the explanation. Widgets
 * are handed back through reference parameters but belong to the content widget, so those pointers
 * are good only while it lives.
 */
#include "publishing/website/views/PublishingPaneLayout.h"

#include "app/ui/ProgressIndicator.h"
#include "platform/foundation/LocalizedString.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace PublishingPaneLayout {

QVBoxLayout *newContent(QWidget *&content, const QString &explanation)
{
    // Made without a parent, so the caller has to hand it to an owner.
    content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->setSpacing(14);
    auto *label = new QLabel(explanation, content);
    label->setWordWrap(true);
    layout->addWidget(label);
    return layout;
}

QWidget *addressInterface(const QString &explanation, const QString &openText, QLineEdit *&field,
                          QPushButton *&openButton)
{
    QWidget *content = nullptr;
    QVBoxLayout *layout = newContent(content, explanation);
    auto *row = new QHBoxLayout;
    field = new QLineEdit(content);
    field->setObjectName(u"internetAdress"_s);
    // The address can still be selected and copied.
    field->setReadOnly(true);
    row->addWidget(field, 1);
    openButton = new QPushButton(openText, content);
    openButton->setObjectName(u"openButton"_s);
    openButton->setDefault(true);
    row->addWidget(openButton);
    layout->addLayout(row);
    layout->addStretch(1);
    return content;
}

QWidget *signInInterface(const QString &explanation, SignInFields &fields)
{
    QWidget *content = nullptr;
    QVBoxLayout *layout = newContent(content, explanation);
    auto *grid = new QGridLayout;
    fields.name = new QLineEdit(content);
    fields.name->setObjectName(u"loginName"_s);
    fields.password = new QLineEdit(content);
    fields.password->setObjectName(u"loginPassword"_s);
    fields.password->setEchoMode(QLineEdit::Password);
    auto *nameLabel = new QLabel(localizedString(u"_ARBLoginWebSitePane_NameLabel"_s), content);
    nameLabel->setBuddy(fields.name);
    auto *passwordLabel = new QLabel(localizedString(u"_ARBLoginWebSitePane_PasswordLabel"_s), content);
    passwordLabel->setBuddy(fields.password);
    grid->addWidget(nameLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(fields.name, 0, 1);
    grid->addWidget(passwordLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(fields.password, 1, 1);
    // Extra width goes to the fields, not to the labels.
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    fields.buttons = new QHBoxLayout;
    fields.indicator = newBusyIndicator(content);
    fields.buttons->addWidget(fields.indicator);
    // The stretch keeps the indicator at the left and pushes the buttons the caller appends to the
    // right.
    fields.buttons->addStretch(1);
    layout->addLayout(fields.buttons);
    layout->addStretch(1);
    return content;
}

ProgressIndicator *newBusyIndicator(QWidget *parent)
{
    auto *indicator = new ProgressIndicator(parent);
    indicator->setObjectName(u"progressIndicator"_s);
    indicator->setIndeterminate(true);
    indicator->setFixedSize(120, 12);
    // An explicit hide keeps the indicator hidden when its parent is shown, until showBusy makes
    // it visible.
    indicator->hide();
    return indicator;
}

// The indicator must not be null. Visibility and animation change together, so a hidden indicator
// isn't left running.
void showBusy(ProgressIndicator *indicator, bool busy)
{
    indicator->setVisible(busy);
    if (busy)
        indicator->startAnimation();
    else
        indicator->stopAnimation();
}

} // namespace PublishingPaneLayout
