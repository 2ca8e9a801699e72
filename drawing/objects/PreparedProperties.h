#pragma once
// The property archives of a whole chart read ahead on helper threads (parallelFor): each drawable's
// archive is independent of the others, and decoding and checking them is most of reading a
// chart. The chart reader's coder carries them; each drawable then takes its result instead of
// doing the same work itself. Errors are kept, not reported: the drawable meeting one reports
// it, so the first error in decoding order wins, as it does without them.

#include "drawing/objects/GraphicsBaseObject.h"

#include <optional>
#include <typeindex>
#include <vector>

class PreparedProperties final {
public:
    // An archive decoded (PropertyChecks::decodeProperties) and checked over the defaults of
    // the class of the object that holds it (GraphicsBaseObject::mergeStoredProperties).
    struct Merged {
        PropertyDictionary properties;
        bool asStored = true;
    };

    // Every property archive of the coder's open archive; nothing prepared when there are too
    // few to pay for the threads or more than a chart may hold.
    static PreparedProperties decodeAll(KeyedUnarchiver &coder);

    bool isEmpty() const { return m_entries.empty(); }
    // The result for the object the coder is decoding, when the coder carries prepared
    // properties holding its archive for its class; null otherwise.
    static const Result<Merged> *find(const KeyedUnarchiver &coder, const GraphicsBaseObject &object);

private:
    struct Entry {
        quint64 place = 0;
        std::type_index type = typeid(void);
        std::optional<Result<Merged>> result;
    };
    std::vector<Entry> m_entries; // by place
};
