/*
 * Sorts variants into a few kinds and compares two values only within the same kind. Both equality
 * and ordering call kindOf first, then share the numeric comparison, so an integer and a floating
 * value can match. Ordering covers numbers, texts and dates, while equality also handles nil,
 * objects, lists and other types.
 */
#include "platform/store/ValueComparison.h"

#include "platform/store/KeyValueCoding.h"
#include "platform/store/TextFolding.h"

#include <QDateTime>
#include <QVariantList>

#include <functional>
#include <limits>

namespace valuecomparison {

namespace {

bool isFloating(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

// Integers compare exactly; as soon as one side is floating both compare as doubles.
std::optional<int> orderNumbers(const QVariant &a, const QVariant &b)
{
    // An unsigned value above the signed 64-bit maximum would turn negative in toLongLong, so a
    // pair that holds one compares as doubles: 2^63 against -1 then correctly comes out greater.
    const bool aHuge = a.metaType().id() == QMetaType::ULongLong &&
                       a.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max());
    const bool bHuge = b.metaType().id() == QMetaType::ULongLong &&
                       b.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max());
    if (!isFloating(a) && !isFloating(b) && !aHuge && !bHuge) {
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.toDouble();
    const double y = b.toDouble();
    if (x < y)
        return -1;
    if (x > y)
        return 1;
    if (x == y)
        return 0;
    // No order exists with NaN. The empty result makes equal answer false, even for NaN against
    // itself, and order answer nullopt.
    return std::nullopt; // NaN
}

} // namespace

// The caller must have checked that the kind is String, since the stored data is read as a QString
// without any test. The reference holds only while the variant lives unchanged.
const QString &stringOf(const QVariant &value)
{
    return *static_cast<const QString *>(value.constData());
}

Kind kindOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return Kind::Nil;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Kind::Number;
    case QMetaType::QString:
        return Kind::String;
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? Kind::Date : Kind::Nil;
    case QMetaType::QVariantList:
        return Kind::List;
    default:
        break;
    }
    // This pointer type has no built-in id to switch on, so it is compared by its meta type. Other
    // pointer types fall through to Other.
    if (value.metaType() == QMetaType::fromType<KeyValueCoding *>())
        return KeyValueCoding::fromVariant(value) ? Kind::Object : Kind::Nil;
    return Kind::Other;
}

bool equal(const QVariant &a, const QVariant &b)
{
    const Kind kind = kindOf(a);
    if (kind != kindOf(b))
        return false;
    switch (kind) {
    case Kind::Nil:
        return true;
    case Kind::Number:
        // An empty optional never equals 0, so a pair without an order counts as unequal.
        return orderNumbers(a, b) == 0;
    case Kind::String:
        return stringOf(a) == stringOf(b);
    case Kind::Date:
        return a.toDateTime() == b.toDateTime();
    case Kind::Object:
        return KeyValueCoding::fromVariant(a) == KeyValueCoding::fromVariant(b);
    case Kind::List: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            // Elements go through the same rules, position by position: a list of integer 1 and
            // nil equals a list of double 1.0 and nil, but not nil followed by 1.
            if (!equal(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    case Kind::Other:
        return a.metaType() == b.metaType() && a == b;
    }
    return false;
}

std::optional<int> order(const QVariant &a, const QVariant &b)
{
    const Kind kind = kindOf(a);
    if (kind != kindOf(b))
        return std::nullopt;
    switch (kind) {
    case Kind::Number:
        return orderNumbers(a, b);
    case Kind::String: {
        const int result = compareCodePoints(stringOf(a), stringOf(b));
        // Only the sign of the text comparison is relied on, and it is brought to -1, 0 or 1 like
        // the other kinds.
        return result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    case Kind::Date: {
        const qint64 x = a.toDateTime().toMSecsSinceEpoch();
        const qint64 y = b.toDateTime().toMSecsSinceEpoch();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default:
        // Two nils, objects or lists have no order either, although equal can find them the same.
        return std::nullopt;
    }
}

} // namespace valuecomparison
