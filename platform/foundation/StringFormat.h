#pragma once
// printf-style formatting of the formats the interface texts and protocols use:
// %@ (any value's text), %d %i %u %x %X %o %c %s, %f %e %g with precision, flags "-+ 0#",
// widths, the length modifiers h hh l ll q z j t L (accepted; integers are 64-bit), %% and
// positional arguments ("%2$@"). Numbers are formatted as in the C locale, whatever the user's.
// A missing argument renders as empty text, extra arguments are ignored, and an unknown
// conversion is copied as written; no format can read past the arguments.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <type_traits>

QString formatString(const QString &format, const QVariantList &args);

namespace StringFormatDetail {

template <typename T> QVariant argument(const T &value)
{
    if constexpr (std::is_same_v<T, QVariant>)
        return value;
    else if constexpr (std::is_convertible_v<const T &, const char *>)
        return QString::fromUtf8(static_cast<const char *>(value));
    else
        return QVariant::fromValue(value);
}

} // namespace StringFormatDetail

// formatString(u"%@ (%@: %qu)"_s, name, label, number)
template <typename... Args> QString formatString(const QString &format, const Args &...args)
{
    return formatString(format, QVariantList{StringFormatDetail::argument(args)...});
}
