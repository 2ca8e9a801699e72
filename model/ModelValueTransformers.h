#pragma once
// Registers the model's named value transformers ("LocalizedStringForKeyValueTransformer",
// "NumberFromStringValueTransformer", "CoordinateLatitudeValueTransformer",
// "CoordinateLongitudeValueTransformer") with the ValueTransformer registry, which owns them. A name
// that already has a transformer keeps it, so further calls do nothing and pointers handed out
// stay valid.

void registerModelValueTransformers();
