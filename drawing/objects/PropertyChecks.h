#pragma once
// The strict reading of a drawable's stored properties: a chart archive comes from documents,
// and documents come from other people. Only the value kinds a drawable holds are accepted
// (booleans, numbers, strings, points, sizes, colours), numbers must be finite, a known key must
// hold the kind of its default, and sizes and widths are limited before anything draws them.

#include "drawing/objects/GraphicsBaseObject.h"

#include <optional>
#include <vector>

class KeyedUnarchiver;

namespace PropertyChecks {

// Bigger property archives, more keys or longer strings are refused.
inline constexpr qsizetype maximumPropertiesDataSize = 16 * 1024 * 1024;
inline constexpr qsizetype maximumPropertyCount = 1000;
inline constexpr qsizetype maximumStringLength = 4 * 1024 * 1024;
// Coordinates and lengths are limited to this magnitude.
inline constexpr double coordinateLimit = 1.0e7;

bool isNumber(const QVariant &value);

// The property dictionary in "propertiesData"; an error for anything else.
Result<PropertyDictionary> decodeProperties(const QByteArray &data);

// The property archives of a whole chart, decoded ahead by decodeProperties() on several
// threads (a reader carries them in its coder): each drawable's archive is independent of the
// others, and decoding them is most of reading a chart. Errors are kept, not reported: the
// drawable meeting one reports it, so the same first error wins as without this.
class PreparedProperties {
public:
    // Every property archive of the coder's open archive; empty (nothing prepared) when there
    // are too few to pay for the threads or more than a chart may hold.
    static PreparedProperties decodeAll(KeyedUnarchiver &coder);

    bool isEmpty() const { return m_places.empty(); }
    // The archive at that place of the chart archive; null when it was not prepared.
    const Result<PropertyDictionary> *find(quint64 place) const;

private:
    std::vector<quint64> m_places; // ascending
    std::vector<std::optional<Result<PropertyDictionary>>> m_results;
};

// decodeProperties() of the object the coder is decoding: the prepared result when its coder
// carries PreparedProperties holding it, decoded now otherwise.
Result<PropertyDictionary> decodeProperties(const KeyedUnarchiver &coder, const QByteArray &data);

// The value checked against the kind of expected (invalid for a key no class knows, which may
// hold any accepted kind): numbers are converted to the kind of expected, points and sizes
// stand for each other. An invalid value (a default the object had removed) passes.
Result<QVariant> checkedValue(const QString &key, const QVariant &value, const QVariant &expected);

// The value with its numbers limited: coordinates to coordinateLimit, rotation into [0, 360),
// and the library's widths, radii, font sizes and choices to their ranges.
QVariant clampedValue(const QString &key, const QVariant &value);

} // namespace PropertyChecks
