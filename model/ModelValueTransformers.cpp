#include "model/ModelValueTransformers.h"

#include "model/LocalizedStringForKeyValueTransformer.h"
#include "model/NumberFromStringValueTransformer.h"

#include <memory>

void registerModelValueTransformers()
{
    ValueTransformer::setValueTransformerForName(std::make_unique<LocalizedStringForKeyValueTransformer>(),
                                                 QStringLiteral("LocalizedStringForKeyValueTransformer"));
    ValueTransformer::setValueTransformerForName(std::make_unique<NumberFromStringValueTransformer>(),
                                                 QStringLiteral("NumberFromStringValueTransformer"));
}
