#include "model/ModelValueTransformers.h"

#include "model/CoordinateLatitudeValueTransformer.h"
#include "model/CoordinateLongitudeValueTransformer.h"
#include "model/LocalizedStringForKeyValueTransformer.h"
#include "model/NumberFromStringValueTransformer.h"

#include <memory>

namespace {

template <typename T> void registerOnce(const QString &name)
{
    if (!ValueTransformer::valueTransformerForName(name))
        ValueTransformer::setValueTransformerForName(std::make_unique<T>(), name);
}

} // namespace

void registerModelValueTransformers()
{
    registerOnce<LocalizedStringForKeyValueTransformer>(
        QStringLiteral("LocalizedStringForKeyValueTransformer"));
    registerOnce<NumberFromStringValueTransformer>(QStringLiteral("NumberFromStringValueTransformer"));
    registerOnce<CoordinateLatitudeValueTransformer>(QStringLiteral("CoordinateLatitudeValueTransformer"));
    registerOnce<CoordinateLongitudeValueTransformer>(QStringLiteral("CoordinateLongitudeValueTransformer"));
}
