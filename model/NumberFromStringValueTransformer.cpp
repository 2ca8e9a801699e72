#include "model/NumberFromStringValueTransformer.h"

#include <QString>

#include <cmath>
#include <limits>

namespace {

int clampToInt(long double value)
{
    if (value >= static_cast<long double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<long double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

QMetaType NumberFromStringValueTransformer::transformedValueClass()
{
    return QMetaType::fromType<int>();
}

int NumberFromStringValueTransformer::leadingInteger(const QString &text)
{
    qsizetype i = 0;
    const qsizetype length = text.size();
    while (i < length && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < length && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulated past int's range only as far as needed to know it must be clamped.
    long double magnitude = 0;
    for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (magnitude <= static_cast<long double>(std::numeric_limits<int>::max()) + 1)
            magnitude = magnitude * 10 + (text[i].unicode() - u'0');
    }
    return clampToInt(negative ? -magnitude : magnitude);
}

QVariant NumberFromStringValueTransformer::transformedValue(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return leadingInteger(value.toString());
    case QMetaType::QByteArray:
        return leadingInteger(QString::fromUtf8(value.toByteArray()));
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        return std::isfinite(number) ? clampToInt(std::trunc(static_cast<long double>(number))) : 0;
    }
    default:
        break;
    }
    bool ok = false;
    const qlonglong integer = value.toLongLong(&ok);
    if (ok)
        return clampToInt(static_cast<long double>(integer));
    return leadingInteger(value.toString());
}

bool NumberFromStringValueTransformer::allowsReverseTransformation() const
{
    return false;
}
