#pragma once
// Registers the model's named value transformers ("LocalizedStringForKeyValueTransformer",
// "NumberFromStringValueTransformer") with the ValueTransformer registry, which owns them.
// Calling it again replaces them with fresh instances.

void registerModelValueTransformers();
