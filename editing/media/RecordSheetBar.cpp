/*
 * Builds the button row from a list in its given order and parents it all below the holder, which
 * thereby owns it; callers connect the buttons later through their object names.
 */
#include "editing/media/RecordSheetBar.h"

#include "editing/media/MediaEditing.h"

#include <QHBoxLayout>
#include <QPushButton>

QWidget *RecordSheetBar::build(QWidget *holder, int width, const QList<Button> &buttons)
{
    auto *bar = new QWidget(holder);
    bar->setObjectName(QStringLiteral("bottomBarContentView"));
    bar->resize(width, 36);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 4, 8, 4);
    for (const Button &button : buttons) {
        // Tested before the title is looked up, since a stretch entry can have null for its key as
        // well.
        if (!button.name) {
            layout->addStretch(1);
            continue;
        }
        auto *added = new QPushButton(MediaEditing::string(button.titleKey), bar);
        added->setObjectName(QString::fromLatin1(button.name));
        layout->addWidget(added);
    }
    return bar;
}
