#pragma once
// Shows a stored localization key as its text: the main string table's text, else the event and
// fact names of "EventStrings", else the key itself. One way only.

#include "platform/foundation/ValueTransformer.h"

#include <QMetaType>

class LocalizedStringForKeyValueTransformer final : public ValueTransformer {
public:
    static QMetaType transformedValueClass();

    // A key string (anything else is read as its text); answers a QString.
    QVariant transformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override;
};
