/*
 * Builds the widget tree of a sync sheet, with the change table and failure line in one child and
 * the spinner and buttons in another. Code that uses the tree finds the parts by object name, so
 * the names matter as much as the widgets.
 */
#include "handheld/views/SyncSheetNib.h"

#include "app/ui/AquaSelectionInfoTableView.h"
#include "app/ui/ProgressIndicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace SyncSheetNib {

// Returns a holder without a parent, which the caller must own; everything else is deleted with
// it.
QWidget *build(const QString &leaveText, const QString &leaveName, const QString &applyText,
               const QString &applyName)
{
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(QStringLiteral("contentView"));
    content->resize(720, 440);
    auto *layout = new QVBoxLayout(content);
    auto *table = new AquaSelectionInfoTableView(content);
    table->setObjectName(QStringLiteral("changeDictionariesTableView"));
    // Stretch 1 gives the table the spare height, so the failure line takes only what its text
    // needs.
    layout->addWidget(table, 1);
    auto *error = new QLabel(content);
    error->setObjectName(QStringLiteral("errorText"));
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: #b00020;"));
    // Hidden until there is a failure to show, so it takes no room in the layout.
    error->hide();
    layout->addWidget(error);

    auto *bar = new QWidget(holder);
    bar->setObjectName(QStringLiteral("bottomBarContentView"));
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(8, 4, 8, 4);
    auto *indicator = new ProgressIndicator(bar);
    indicator->setObjectName(QStringLiteral("progressIndicationForSync"));
    indicator->setIndeterminate(true);
    indicator->setFixedSize(16, 16);
    buttons->addWidget(indicator);
    // The stretch keeps the spinner at the left and pushes both buttons to the right.
    buttons->addStretch(1);
    auto *leave = new QPushButton(leaveText, bar);
    leave->setObjectName(leaveName);
    buttons->addWidget(leave);
    auto *apply = new QPushButton(applyText, bar);
    apply->setObjectName(applyName);
    apply->setDefault(true);
    buttons->addWidget(apply);
    return holder;
}

} // namespace SyncSheetNib
