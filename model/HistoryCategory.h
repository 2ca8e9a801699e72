#pragma once
// A group of events of the shared history store (HistoryDatabase), owned by that store's object
// context. Its "name" is a key of the string table "HistoryDatabase" beginning "_HDB_"
// ("_HDB_Custom" for the user's own events); it answers its localised name, its icon and its number
// of events for the category selector.

#include "platform/store/ManagedObject.h"

#include <QImage>
#include <QString>
#include <QVariant>

class HistoryCategory final : public ManagedObject {
public:
    // Stored key.
    QString name() const;

    // The name looked up in the string table "HistoryDatabase"; a name that is no key of it shows as
    // itself, a missing one as the empty text.
    QString localizedName() const;
    // The image name of a category name: every "_HDB_" replaced by "HistoryCategory_", then ".png".
    static QString iconNameForCategoryName(const QString &name);
    // The program's image of that name; a null image when there is none.
    QImage icon() const;
    // The number of events in the category.
    int eventsCount() const;

    // Also answers the derived keys "localizedName", "icon" and "eventsCount".
    QVariant valueForUndefinedKey(const QString &key) const override;
};
