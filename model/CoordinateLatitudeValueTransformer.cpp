/*
 * Reads a bound value with Coordinate::degreesOfValue and formats it with userReadableLatitude, so
 * both the parsing and the N or S letter are decided in Coordinate.
 */
#include "model/CoordinateLatitudeValueTransformer.h"

#include "model/Coordinate.h"

QMetaType CoordinateLatitudeValueTransformer::transformedValueClass()
{
    return QMetaType::fromType<QString>();
}

QVariant CoordinateLatitudeValueTransformer::transformedValue(const QVariant &value) const
{
    const std::optional<QString> text =
        Coordinate::userReadableLatitude(static_cast<float>(Coordinate::degreesOfValue(value)));
    return text ? QVariant(*text) : QVariant();
}

bool CoordinateLatitudeValueTransformer::allowsReverseTransformation() const
{
    return false;
}
