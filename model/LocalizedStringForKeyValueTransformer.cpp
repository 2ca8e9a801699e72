/*
 * Turns a stored key into display text by asking the main string table first and "EventStrings"
 * second; a main text that happens to equal its key also leads to the second table.
 */
#include "model/LocalizedStringForKeyValueTransformer.h"

#include "platform/foundation/LocalizedString.h"

QMetaType LocalizedStringForKeyValueTransformer::transformedValueClass()
{
    return QMetaType::fromType<QString>();
}

QVariant LocalizedStringForKeyValueTransformer::transformedValue(const QVariant &value) const
{
    const QString key = value.toString();
    const QString text = localizedString(key);
    // The string tables answer a missing key with the key itself.
    if (text != key)
        return text;
    return localizedString(key, QStringLiteral("EventStrings"));
}

bool LocalizedStringForKeyValueTransformer::allowsReverseTransformation() const
{
    return false;
}
