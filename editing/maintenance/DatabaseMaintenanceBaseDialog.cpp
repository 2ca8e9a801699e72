/*
 * Assembles the widgets that the maintenance sheets share and drives their close button and
 * progress indicator. A tool calls buildParts, adds its own controls to the returned layout, then
 * calls finishParts, which puts the progress indicator below them and makes the bar. The later
 * methods find these widgets by object name through outlet(), so the names set here must match the
 * ones looked up there.
 */
#include "editing/maintenance/DatabaseMaintenanceBaseDialog.h"

#include "app/ui/ProgressIndicator.h"
#include "editing/EditingAlert.h"
#include "platform/foundation/LocalizedString.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void DatabaseMaintenanceBaseDialog::showAlert(const QString &message, const QString &informative) const
{
    EditingAlert::run(sheet(), {message, informative, {localizedString(QStringLiteral("_Common_OKButton"))}});
}

DatabaseMaintenanceBaseDialog::Parts DatabaseMaintenanceBaseDialog::buildParts(const QString &informativeKey,
                                                                               QSize size)
{
    // Value-initialized, so bar stays null until finishParts sets it.
    Parts parts{};
    // The holder has no parent here; content and bar are its children and are deleted with it.
    parts.holder = new QWidget;
    parts.content = new QWidget(parts.holder);
    parts.content->setObjectName(QStringLiteral("contentView"));
    parts.content->resize(size);
    parts.layout = new QVBoxLayout(parts.content);
    parts.layout->setContentsMargins(16, 12, 16, 12);
    auto *text =
        new QLabel(informativeKey.isEmpty() ? QString() : localizedString(informativeKey), parts.content);
    text->setObjectName(QStringLiteral("informativeText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    parts.layout->addWidget(text);
    return parts;
}

DatabaseMaintenanceBaseDialog::Parts
DatabaseMaintenanceBaseDialog::finishParts(Parts parts, const QList<std::pair<QString, QString>> &buttons)
{
    auto *progress = new ProgressIndicator(parts.content);
    progress->setObjectName(QStringLiteral("progressIndicator"));
    progress->setIndeterminate(true);
    progress->setFixedHeight(12);
    progress->hide();
    parts.layout->addWidget(progress);
    parts.bar = new QWidget(parts.holder);
    parts.bar->setObjectName(QStringLiteral("bottomBarContentView"));
    // Takes the width given to buildParts: a content of 500 by 300 gets a bar of 500 by 36.
    parts.bar->resize(parts.content->width(), 36);
    auto *barLayout = new QHBoxLayout(parts.bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    // The stretch comes first and pushes the buttons to the end of the bar, in list order.
    barLayout->addStretch(1);
    for (const auto &[name, titleKey] : buttons) {
        auto *button = new QPushButton(localizedString(titleKey), parts.bar);
        button->setObjectName(name);
        barLayout->addWidget(button);
    }
    auto *close =
        new QPushButton(localizedString(QStringLiteral("_DatabaseMaintenance_CloseButton")), parts.bar);
    close->setObjectName(QStringLiteral("closeButton"));
    barLayout->addWidget(close);
    return parts;
}

void DatabaseMaintenanceBaseDialog::connectCloseButton()
{
    // The local pointer hides the method close(), hence this-> in the lambda.
    if (auto *close = outlet<QPushButton>(QStringLiteral("closeButton")))
        connect(close, &QPushButton::clicked, this, [this] { this->close(); });
}

void DatabaseMaintenanceBaseDialog::showProgress(bool show)
{
    auto *progress = outlet<ProgressIndicator>(QStringLiteral("progressIndicator"));
    if (!progress)
        return;
    progress->setVisible(show);
    if (show)
        progress->startAnimation();
    else
        progress->stopAnimation();
    // Paints at once instead of waiting for the event loop, so the change is visible even if the
    // caller goes straight on with long work.
    progress->repaint();
}
