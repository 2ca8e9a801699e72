/*
 * Keeps a process-wide table from names to transformers, and supplies one-way defaults for
 * subclasses that do not convert back.
 */
#include "platform/foundation/ValueTransformer.h"

#include <map>

namespace {

std::map<QString, std::unique_ptr<ValueTransformer>> &registry()
{
    // Built on first use, so static initialisers in other files can register before main.
    static std::map<QString, std::unique_ptr<ValueTransformer>> transformers;
    return transformers;
}

} // namespace

ValueTransformer::~ValueTransformer() = default;

QVariant ValueTransformer::reverseTransformedValue(const QVariant &) const
{
    return {};
}

bool ValueTransformer::allowsReverseTransformation() const
{
    return false;
}

void ValueTransformer::setValueTransformerForName(std::unique_ptr<ValueTransformer> transformer,
                                                  const QString &name)
{
    // Replacing or erasing destroys the old object, so pointers looked up earlier for that name
    // dangle.
    if (transformer)
        registry()[name] = std::move(transformer);
    else
        registry().erase(name);
}

ValueTransformer *ValueTransformer::valueTransformerForName(const QString &name)
{
    const auto it = registry().find(name);
    return it != registry().end() ? it->second.get() : nullptr;
}
