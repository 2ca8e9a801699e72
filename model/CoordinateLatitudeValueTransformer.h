#pragma once
// Shows a decimal latitude text (comma or point as the decimal separator) as readable degrees,
// minutes and seconds for bindings. One way only; no state.

#include "platform/foundation/ValueTransformer.h"

#include <QMetaType>

class CoordinateLatitudeValueTransformer final : public ValueTransformer {
public:
    static QMetaType transformedValueClass();

    // A text (or a number) of decimal degrees; answers a QString, or an invalid QVariant for nil and
    // for a value that reads as 0.
    QVariant transformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override;
};
