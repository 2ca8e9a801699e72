#pragma once
// Menus as the model describes them and the interface builds them: items with a localized title,
// a tag (the stored value an item stands for), an optional image and represented object, a state
// mark, and whether choosing it is possible. A separator is an item of its own. MenuData adds the
// action every enabled item sends when chosen; the callable carries its target.

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class ManagedObject;

struct MenuItemData {
    // The mark beside an item: none, a check, or a dash for a mixed selection.
    enum class State { Off, On, Mixed };

    QString title;
    int tag = 0;
    // Null when the item shows no image.
    QImage image;
    // The object the item stands for (not owned); nullptr when none.
    ManagedObject *representedObject = nullptr;
    State state = State::Off;
    bool isSeparator = false;
    // Whether the item can be chosen; a separator cannot.
    bool isEnabled = true;

    bool operator==(const MenuItemData &) const = default;
};

// Told of the chosen item as the menu held it.
using MenuAction = std::function<void(const MenuItemData &item)>;

struct MenuData {
    QList<MenuItemData> items;
    // Sent by every enabled item; may be empty.
    MenuAction action;
};
