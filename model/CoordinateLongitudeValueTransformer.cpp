/*
 * Passes a bound value through Coordinate::degreesOfValue, narrows it to float and lets
 * userReadableLongitude write the text with E or W; a missing text becomes an invalid QVariant.
 */
#include "model/CoordinateLongitudeValueTransformer.h"

#include "model/Coordinate.h"

QMetaType CoordinateLongitudeValueTransformer::transformedValueClass()
{
    return QMetaType::fromType<QString>();
}

QVariant CoordinateLongitudeValueTransformer::transformedValue(const QVariant &value) const
{
    const std::optional<QString> text =
        Coordinate::userReadableLongitude(static_cast<float>(Coordinate::degreesOfValue(value)));
    return text ? QVariant(*text) : QVariant();
}

bool CoordinateLongitudeValueTransformer::allowsReverseTransformation() const
{
    return false;
}
