#include "app/ui/FileDialogSidebar.h"

#include <QFileDialog>
#include <QListView>
#include <QScrollBar>

void fitFileDialogSidebar(QFileDialog &dialog)
{
    // Only the dialog of Qt's own has one; a desktop's dialog sizes its own.
    auto *sidebar = dialog.findChild<QListView *>(QStringLiteral("sidebar"));
    if (!sidebar)
        return;
    const int entries = sidebar->sizeHintForColumn(0);
    if (entries <= 0)
        return;
    // Room for a vertical scroll bar too, so that a long list does not cut its entries again.
    sidebar->setMinimumWidth(entries + 2 * sidebar->frameWidth() +
                             sidebar->verticalScrollBar()->sizeHint().width());
}
