#pragma once
// Abstract stored view (saved charts and reports): its creation date. A plain managed object, not a
// BaseObject, so it is never stamped. Owned by the context.

#include "platform/store/ManagedObject.h"

#include <QDateTime>

class SavedView : public ManagedObject {
public:
    QDateTime date() const;

    // Sets the date to now through the observed setter, so the insertion can be undone with it.
    void awakeFromInsert() override;
};
