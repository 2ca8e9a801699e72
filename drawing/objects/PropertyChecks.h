#pragma once
// The strict reading of a drawable's stored properties: a chart archive comes from documents,
// and documents come from other people. Only the value kinds a drawable holds are accepted
// (booleans, numbers, strings, points, sizes, colours, pictures as PNG data), numbers must be
// finite, a known key must
// hold the kind of its default, and sizes and widths are limited before anything draws them.

#include "drawing/objects/GraphicsBaseObject.h"

#include <QImage>

namespace PropertyChecks {

// Bigger property archives, more keys or longer strings are refused.
inline constexpr qsizetype maximumPropertiesDataSize = 16 * 1024 * 1024;
inline constexpr qsizetype maximumPropertyCount = 1000;
inline constexpr qsizetype maximumStringLength = 4 * 1024 * 1024;
// Coordinates and lengths are limited to this magnitude.
inline constexpr double coordinateLimit = 1.0e7;
// A picture with a longer side is not decoded.
inline constexpr int maximumPictureSide = 8192;

bool isNumber(const QVariant &value);

// The angle in [0, 360), so that reading back what was stored gives the same angle.
double normalizedDegrees(double degrees);

// The picture in a property's PNG data; null for data that is not PNG or a picture larger than
// maximumPictureSide on a side (a small file can claim a huge picture).
QImage pictureFromData(const QByteArray &data);

// The property dictionary in "propertiesData"; an error for anything else.
Result<PropertyDictionary> decodeProperties(const QByteArray &data);

// The value checked against the kind of expected (invalid for a key no class knows, which may
// hold any accepted kind): numbers are converted to the kind of expected, points and sizes
// stand for each other. An invalid value (a default the object had removed) passes.
Result<QVariant> checkedValue(const QString &key, const QVariant &value, const QVariant &expected);

// The value with its numbers limited: coordinates to coordinateLimit, rotation into [0, 360),
// and the library's widths, radii, font sizes and choices to their ranges.
QVariant clampedValue(const QString &key, const QVariant &value);

} // namespace PropertyChecks
