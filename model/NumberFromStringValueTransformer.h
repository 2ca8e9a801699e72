#pragma once
// Turns a value into an integer number for bindings: a text by its leading decimal integer (the
// rest ignored), a number by its integer part; nil and text without a leading number give 0.
// One way only.

#include "platform/foundation/ValueTransformer.h"

#include <QMetaType>

class NumberFromStringValueTransformer final : public ValueTransformer {
public:
    static QMetaType transformedValueClass();

    // Answers an int; values beyond its range are clamped to it.
    QVariant transformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override;

    // The leading decimal integer of a text after optional blanks and a sign, or 0.
    static int leadingInteger(const QString &text);
};
