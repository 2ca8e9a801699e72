#pragma once
// Property lists, XML and binary, as QVariant trees; and the text forms of points, sizes and rects
// that the Mac stores in them.
//
// Values: QVariantMap (dict), QVariantList (array), QString, qint64 (integer; quint64 only above the
// int64 range), double (real), bool, QDateTime (date, UTC), QByteArray (data), PlistUid (UID).
// Writing also takes int and the other integer types, float, QStringList and QVariantHash.
// Reading never trusts the input: a damaged or hostile file gives an error, never a crash.

#include "platform/foundation/Result.h"

#include <QMetaType>
#include <QVariant>

#include <optional>

class QPointF;
class QRectF;
class QSizeF;

// A reference into a keyed archive's "$objects".
struct PlistUid {
    quint64 value = 0;
    bool operator==(const PlistUid &) const = default;
};
Q_DECLARE_METATYPE(PlistUid)

namespace PropertyList {

enum class Format { Xml, Binary };

// Deeper nesting is refused both ways: the parser underneath recurses without a bound.
inline constexpr int maximumDepth = 512;
// Values a binary plist may expand to (shared objects count once per reference).
inline constexpr qint64 maximumExpandedValues = qint64(1) << 22;

// Reads an XML or a binary plist (told apart by the "bplist" header).
Result<QVariant> fromData(const QByteArray &data);

// The plist of value; empty when value holds something a plist cannot store (see encode).
QByteArray toData(const QVariant &value, Format format = Format::Xml);
// The same, with the reason of a failure: an invalid QVariant, a type without a plist form,
// an invalid date, a string with a NUL character, nesting beyond maximumDepth.
Result<QByteArray> encode(const QVariant &value, Format format = Format::Xml);

Result<QVariant> readFile(const QString &path);
// Replaces the file atomically: on failure the old content stays.
Result<void> writeFile(const QString &path, const QVariant &value, Format format = Format::Xml);

// "{200, 120}" and "{{x, y}, {w, h}}"; numbers in their shortest exact form.
QString stringFromPoint(QPointF point);
QString stringFromSize(QSizeF size);
QString stringFromRect(QRectF rect);
// The reverse; spaces optional, numbers may be negative, fractional or with an exponent.
// Empty for any other text.
std::optional<QPointF> pointFromString(const QString &text);
std::optional<QSizeF> sizeFromString(const QString &text);
std::optional<QRectF> rectFromString(const QString &text);

} // namespace PropertyList
