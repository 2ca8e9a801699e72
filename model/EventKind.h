#pragma once
// The class side that every event kind shares: look-ups over the kind's type and GEDCOM tables.
// A kind derives from EventKind<itself> and gives eventKeyDictionary, eventTypeDictionary,
// gedcomKeyForEventKeyDictionary and eventKeyForGedcomKeyDictionary.

#include "model/Event.h"

template <typename Kind> class EventKind : public Event {
public:
    // 0 for a key without a row.
    static int eventTypeForKey(const QString &key)
    {
        return eventTypeForKeyInTable(*Kind::eventTypeDictionary(), key);
    }
    // Null for a number without a row.
    static QString eventKeyForType(int type) { return Kind::eventKeyDictionary()->value(type); }
    // One item per kind, sorted by title.
    static QList<EventMenuItem> eventMenu()
    {
        return eventMenuForTable(*Kind::eventKeyDictionary(), *Kind::eventTypeDictionary());
    }

    // GEDCOM tags; null for a tag or key not in the table (exact case).
    static QString eventKeyForGedcomTag(const QString &tag)
    {
        return Kind::eventKeyForGedcomKeyDictionary().value(tag);
    }
    static QString gedcomTagForEventKey(const QString &key)
    {
        return Kind::gedcomKeyForEventKeyDictionary().value(key);
    }

protected:
    const KeyTable *keyTable() const override { return Kind::eventKeyDictionary(); }
};
