/*
 * Turns the bytes of a drawable's property archive into a dictionary and holds single values to
 * the kinds and ranges a drawable can use. decodeProperties checks the archive as a whole: its
 * size, form, entry count and names. checkedValue judges one value against the default for its key
 * and converts it or answers an error, while clampedValue refuses nothing and only moves numbers
 * into range. pictureFromData decodes picture data under the same signature test that checkedValue
 * applies.
 */
#include "drawing/objects/PropertyChecks.h"

#include "drawing/objects/AttributedString.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>

#include <cmath>

using namespace Qt::StringLiterals;

namespace PropertyChecks {

namespace {

enum class Kind { Number, Geometry, String, Colour, Data, Other };

// Booleans count as numbers, points and sizes share a kind, and so do plain and attributed
// strings, so checkedValue does not refuse one form where the other is the default. An invalid
// value ends up as Other.
Kind kindOf(const QVariant &value)
{
    if (isNumber(value))
        return Kind::Number;
    if (value.metaType() == QMetaType::fromType<QPointF>() ||
        value.metaType() == QMetaType::fromType<QSizeF>())
        return Kind::Geometry;
    if (value.typeId() == QMetaType::QString || AttributedString::holds(value))
        return Kind::String;
    if (value.metaType() == QMetaType::fromType<QColor>())
        return Kind::Colour;
    if (value.typeId() == QMetaType::QByteArray)
        return Kind::Data;
    return Kind::Other;
}

// The words are chosen to fit checkedValue's message, as in "holds a string where a number
// belongs".
QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Number:
        return u"a number"_s;
    case Kind::Geometry:
        return u"a point or a size"_s;
    case Kind::String:
        return u"a string"_s;
    case Kind::Colour:
        return u"a colour"_s;
    case Kind::Data:
        return u"data"_s;
    case Kind::Other:
        break;
    }
    return u"a value of another kind"_s;
}

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

double limited(double value)
{
    return std::clamp(value, -coordinateLimit, coordinateLimit);
}

struct Range {
    const char16_t *key;
    double minimum;
    double maximum;
};

// The library's own numeric keys and what they can sensibly hold.
constexpr Range ranges[] = {
    {u"lineWidth", 0, 1000},  {u"borderWidth", 0, 1000},   {u"roundEdges", 0, 100000},
    {u"fontSize", 1, 1000},   {u"textRectInset", 0, 1000}, {u"lineType", 0, 2},
    {u"lineStyle", 0, 2},     {u"arrowStart", 0, 2},       {u"arrowEnd", 0, 2},
    {u"textAlignment", 0, 2},
};

} // namespace

// The result of fmod takes the sign of its first argument, so -450 gives -90 and then 270, while
// 720 gives 0. The test for 0 also catches a negative zero, which compares equal to 0, and
// replaces it with a plain one.
double normalizedDegrees(double degrees)
{
    double normalized = std::fmod(degrees, 360.0);
    if (normalized < 0)
        normalized += 360;
    // A tiny negative angle plus 360 rounds to 360 itself, which would read back as 0: a second
    // save must equal the first.
    if (normalized >= 360 || normalized == 0)
        normalized = 0;
    return normalized;
}

QImage pictureFromData(const QByteArray &data)
{
    if (!data.startsWith(pngSignature))
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The size is asked for before the pixels are decoded, so an oversized picture is turned away
    // without memory for its pixels.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maximumPictureSide || size.height() > maximumPictureSide)
        return {};
    return reader.read();
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The byte count is tested before anything is unpacked, and the entry count before anything is
// copied. The values go into the result unjudged; that is the work of checkedValue.
Result<PropertyDictionary> decodeProperties(const QByteArray &data)
{
    if (data.size() > maximumPropertiesDataSize)
        return Error{
            u"the properties of a drawable take %1 bytes, more than a drawable can hold"_s.arg(data.size())};
    const Result<QVariant> decoded =
        KeyedUnarchiver::unarchiveObjectWithData(data, {u"NSColor"_s, u"NSValue"_s});
    if (!decoded)
        return Error{u"the properties of a drawable cannot be read: "_s + decoded.error()};
    if (decoded->typeId() != QMetaType::QVariantMap)
        return Error{u"the properties of a drawable are not a dictionary"_s};
    const QVariantMap map = decoded->toMap();
    if (map.size() > maximumPropertyCount)
        return Error{
            u"a drawable has %1 properties, more than %2"_s.arg(map.size()).arg(maximumPropertyCount)};
    PropertyDictionary properties;
    properties.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // No property list can store such a name: the drawable could not be saved again.
        if (it.key().contains(QChar(0)))
            return Error{u"a property name of a drawable holds a NUL character"_s};
        properties.insert(it.key(), it.value());
    }
    return properties;
}

// The value is tested on its own first, then against expected, and converted last. Without a valid
// expected the last two steps are skipped, and the value comes back as it is, apart from NULs
// taken out of a string.
Result<QVariant> checkedValue(const QString &key, const QVariant &value, const QVariant &expected)
{
    // A removed default is stored as null, so that it stays removed.
    if (!value.isValid())
        return value;
    const Kind kind = kindOf(value);
    if (kind == Kind::Other)
        return Error{u"the property \"%1\" holds a value of a kind no drawable holds"_s.arg(key)};
    switch (kind) {
    case Kind::Number:
        if (!std::isfinite(value.toDouble()))
            return Error{u"the property \"%1\" is not a finite number"_s.arg(key)};
        break;
    case Kind::Geometry: {
        const QPointF p = value.metaType() == QMetaType::fromType<QPointF>()
                              ? value.toPointF()
                              : QPointF(value.toSizeF().width(), value.toSizeF().height());
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return Error{u"the property \"%1\" is not made of finite numbers"_s.arg(key)};
        break;
    }
    case Kind::String: {
        // A string with NULs goes through the function a second time as a plain string. The
        // removal leaves none, so it ends there, and a rich default turns the plain string back
        // into rich text further down.
        QString text = AttributedString::archivedForm(value).toString();
        if (text.size() > maximumStringLength)
            return Error{u"the text of the property \"%1\" is too long"_s.arg(key)};
        // A NUL shows as nothing, and no property list may store it: kept, it would make the
        // chart impossible to save once the drawable changes.
        if (text.contains(QChar(0)))
            return checkedValue(key, QVariant(text.remove(QChar(0))), expected);
        break;
    }
    case Kind::Colour:
        if (!value.value<QColor>().isValid())
            return Error{u"the property \"%1\" holds an invalid colour"_s.arg(key)};
        break;
    // Only the signature is tested here, and empty data passes; pictureFromData answers a null
    // picture for it.
    case Kind::Data:
        // Pictures are kept as PNG: nothing else is ever decoded from a property's data.
        if (!value.toByteArray().isEmpty() && !value.toByteArray().startsWith(pngSignature))
            return Error{u"the property \"%1\" holds data that is not a PNG picture"_s.arg(key)};
        break;
    case Kind::Other:
        break;
    }
    if (!expected.isValid())
        return value;
    const Kind expectedKind = kindOf(expected);
    // Kinds are compared, not types, so an integer stored where the default is a double goes on to
    // the conversion below.
    if (kind != expectedKind)
        return Error{u"the property \"%1\" holds %2 where %3 belongs"_s.arg(key, kindName(kind),
                                                                            kindName(expectedKind))};
    // Charts stored their rich texts as plain strings of HTML.
    if (kind == Kind::String && AttributedString::holds(expected) && !AttributedString::holds(value))
        return AttributedString::value(value.toString());
    if (kind == Kind::Number) {
        const double number = value.toDouble();
        switch (expected.typeId()) {
        case QMetaType::Bool:
            return QVariant(number != 0);
        case QMetaType::Int:
        case QMetaType::LongLong:
            // Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3 and -2.5
            // becomes -3. The clamp comes first because a value such as 3.0e9 does not fit an int;
            // it becomes 2000000000.
            return QVariant(int(std::llround(std::clamp(number, -2.0e9, 2.0e9))));
        default:
            return QVariant(number);
        }
    }
    // Points and sizes stand for each other: every reader takes either as the pair it needs.
    return value;
}

QVariant clampedValue(const QString &key, const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QPointF>()) {
        const QPointF p = value.toPointF();
        return QPointF(limited(p.x()), limited(p.y()));
    }
    if (value.metaType() == QMetaType::fromType<QSizeF>()) {
        const QSizeF s = value.toSizeF();
        return QSizeF(limited(s.width()), limited(s.height()));
    }
    // isNumber counts booleans too, but they have no range and must keep their type.
    if (!isNumber(value) || value.typeId() == QMetaType::Bool)
        return value;
    if (key == u"rotation"_s)
        return normalizedDegrees(value.toDouble());
    for (const Range &range : ranges) {
        if (key == QStringView(range.key)) {
            // A fontSize of 0 becomes 1 and a lineStyle of 7 becomes 2. Doubles stay doubles and
            // other numbers become int, which holds even the largest limit, 100000.
            const double number = std::clamp(value.toDouble(), range.minimum, range.maximum);
            return value.typeId() == QMetaType::Double ? QVariant(number) : QVariant(int(number));
        }
    }
    // Outside the table only doubles are limited: 2.0e7 becomes 1.0e7, while an integer keeps its
    // value.
    if (value.typeId() == QMetaType::Double)
        return limited(value.toDouble());
    return value;
}

} // namespace PropertyChecks
