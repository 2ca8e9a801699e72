#pragma once
// One item of a type pop-up that the model describes and the interface builds: the localized title
// and the stored type value as its tag.

#include <QString>

struct MenuItemData {
    QString title;
    int tag = 0;
    bool operator==(const MenuItemData &) const = default;
};
