/*
 * Turns a menu description into a QMenu whose actions report back through the description's
 * callback.
 */
#include "editing/EditingMenus.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

QString EditingMenus::escapedMenuTitle(const QString &title)
{
    QString escaped = title;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QMenu *EditingMenus::menuFromMenuData(const MenuData &data, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    for (const MenuItemData &item : data.items) {
        if (item.isSeparator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(escapedMenuTitle(item.title));
        if (!item.image.isNull())
            action->setIcon(QIcon(QPixmap::fromImage(item.image)));
        action->setEnabled(item.isEnabled);
        // Any state but Off shows a check mark; items that are Off stay uncheckable.
        if (item.state != MenuItemData::State::Off) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // The callback and the item are captured by value, because the menu can outlive the
        // description. With the menu as context, the connection ends with it.
        const MenuAction send = data.action;
        QObject::connect(action, &QAction::triggered, menu, [send, item] {
            if (send)
                send(item);
        });
    }
    return menu;
}
