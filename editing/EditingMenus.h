#pragma once
// Menus of the editors and lists: a QMenu from the model's menu description (the label menu and
// the type menus), titles taken as plain text ("&" stays an ampersand, never a mnemonic).

#include "model/MenuItemData.h"

#include <QString>

class QMenu;
class QWidget;

namespace EditingMenus {

// "&" doubled, so a name or label title shows as typed.
QString escapedMenuTitle(const QString &title);

// A new menu (the caller owns it, or gives it a parent) with one action per item; choosing an
// enabled item sends the menu's action with that item.
QMenu *menuFromMenuData(const MenuData &data, QWidget *parent = nullptr);

} // namespace EditingMenus
