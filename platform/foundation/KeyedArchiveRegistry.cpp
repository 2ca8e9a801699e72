/*
 * Keeps a table of archivable classes that can be looked up by class name or by Qt meta-type, and
 * fills it with the built-in colour, font and geometry classes. Encoders report trouble through
 * coder.fail(), decoders through an Error result. Both maps share one mutex and hold shared const
 * entries, so a caller can go on using an entry after the lock is released, even if the class is
 * registered again meanwhile.
 */
#include "platform/foundation/KeyedArchiveRegistry.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"

#include <QColor>
#include <QFont>
#include <QMutexLocker>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// "NSColorSpace" values of the Mac's RGB colours.
constexpr qint64 calibratedRgb = 1;
// Accepted when decoding and read like the calibrated space; encodeColor() writes only the
// calibrated value.
constexpr qint64 deviceRgb = 2;

// "NS.special" values telling which geometry an NSValue holds.
constexpr qint64 pointValue = 1;
constexpr qint64 sizeValue = 2;
constexpr qint64 rectValue = 12;

// The shortest decimal that reads back as the same 16-bit component: "0.5", not "0.50000763".
QByteArray searchComponentText(quint16 component)
{
    // Neighbouring components lie about 0.000015 apart, so six decimals are enough to tell them
    // apart. For 32768 the exact quotient is about 0.5000076: no decimals give "1", which reads
    // back as 65535, and one decimal gives "0.5", which reads back as 32768 and is taken.
    for (int decimals = 0; decimals <= 6; ++decimals) {
        QByteArray text = QByteArray::number(component / 65535.0, 'f', decimals);
        // Only a text with a point may lose zeros; "0" would otherwise be cut to nothing.
        if (text.contains('.')) {
            while (text.endsWith('0'))
                text.chop(1);
            if (text.endsWith('.'))
                text.chop(1);
        }
        // The test repeats the conversion decodeColor() ends with, text to float to fromRgbF(). A
        // change to either must keep the two in step, or colours shift when read back.
        if (QColor::fromRgbF(text.toFloat(), 0, 0).rgba64().red() == component)
            return text;
    }
    return QByteArray::number(component / 65535.0, 'g', 9);
}

// Charts repeat a few colours thousands of times; the search takes several conversions each.
QByteArray componentText(quint16 component)
{
    // One table per thread needs no lock, and with 16-bit keys it cannot grow beyond 65536
    // entries.
    thread_local QHash<quint16, QByteArray> known;
    const auto found = known.constFind(component);
    if (found != known.cend())
        return *found;
    QByteArray text = searchComponentText(component);
    known.insert(component, text);
    return text;
}

void encodeColor(const QVariant &value, KeyedArchiver &coder)
{
    const QColor color = value.value<QColor>();
    if (!color.isValid()) {
        coder.fail(u"an invalid colour cannot be archived"_s);
        return;
    }
    const QColor rgb = color.toRgb();
    // Components as ASCII text with a closing NUL, as the Mac writes them.
    const QRgba64 components = rgb.rgba64();
    // Alpha is written even for opaque colours: pure red becomes "1 0 0 1" and, with the NUL added
    // below, eight bytes.
    QByteArray text = componentText(components.red()) + ' ' + componentText(components.green()) + ' ' +
                      componentText(components.blue()) + ' ' + componentText(components.alpha());
    text.append('\0');
    coder.encodeInt(u"NSColorSpace"_s, calibratedRgb);
    coder.encodeBytes(u"NSRGB"_s, text);
}

Result<QVariant> decodeColor(KeyedUnarchiver &coder)
{
    const Result<qint64> space = coder.decodeInt(u"NSColorSpace"_s);
    if (!space)
        return Error{space.error()};
    if (*space != calibratedRgb && *space != deviceRgb)
        return Error{u"colour space %1 is not supported"_s.arg(*space)};
    const Result<QByteArray> bytes = coder.decodeBytes(u"NSRGB"_s);
    if (!bytes)
        return Error{bytes.error()};
    // Three or four numbers between spaces, the Mac's closing NUL allowed; read without
    // splitting, as charts hold thousands of colours.
    QByteArrayView text(*bytes);
    while (text.endsWith('\0'))
        text.chop(1);
    // The preset alpha of 1 makes a colour with three components opaque.
    float components[4] = {0, 0, 0, 1};
    int count = 0;
    qsizetype pos = 0;
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    for (;;) {
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
        if (pos == text.size())
            break;
        qsizetype end = pos;
        while (end < text.size() && !isSpace(text[end]))
            ++end;
        // Tested before a number is stored, so a fifth one is refused instead of being written
        // past the array.
        if (count == 4)
            return Error{u"\"NSRGB\" does not hold three or four components"_s};
        // As QByteArray::toFloat reads it: a sign allowed, a float too small to hold refused.
        const char *first = text.data() + pos + (text[pos] == '+' ? 1 : 0);
        const char *last = text.data() + end;
        double number = 0;
        const auto [stop, error] = std::from_chars(first, last, number);
        const auto component = float(number);
        // A stop before the end means trailing characters, as in "0.5x". The comparison with zero
        // catches a number like 1e-60, which a double holds but a float turns into 0.
        if (error != std::errc() || stop != last || !std::isfinite(number) ||
            (number != 0 && component == 0) || component < 0 || component > 1)
            return Error{u"\"NSRGB\" holds an invalid component"_s};
        components[count++] = component;
        pos = end;
    }
    if (count != 3 && count != 4)
        return Error{u"\"NSRGB\" does not hold three or four components"_s};
    return QVariant::fromValue(QColor::fromRgbF(components[0], components[1], components[2], components[3]));
}

void encodeFont(const QVariant &value, KeyedArchiver &coder)
{
    const QFont font = value.value<QFont>();
    // pointSizeF() is -1 for a font whose size was set in pixels; the pixel number is stored in
    // that case.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : double(font.pixelSize());
    coder.encodeString(u"NSName"_s, font.family());
    coder.encodeDouble(u"NSSize"_s, size);
}

Result<QVariant> decodeFont(KeyedUnarchiver &coder)
{
    const Result<QString> name = coder.decodeString(u"NSName"_s);
    if (!name)
        return Error{name.error()};
    const Result<double> size = coder.decodeDouble(u"NSSize"_s);
    if (!size)
        return Error{size.error()};
    // NaN would pass both comparisons, since each is false for it, so it needs the isfinite()
    // test.
    if (!std::isfinite(*size) || *size <= 0 || *size > 10000)
        return Error{u"the font size %1 is invalid"_s.arg(*size)};
    QFont font(*name);
    font.setPointSizeF(*size);
    return QVariant::fromValue(font);
}

void encodeGeometry(const QVariant &value, KeyedArchiver &coder)
{
    // Each case writes a text and the kind number that makes decodeGeometry() read that same key;
    // the pairs must agree in both switches.
    switch (value.typeId()) {
    case QMetaType::QRectF:
        coder.encodeString(u"NS.rectval"_s, PropertyList::stringFromRect(value.toRectF()));
        coder.encodeInt(u"NS.special"_s, rectValue);
        return;
    case QMetaType::QPointF:
        coder.encodeString(u"NS.pointval"_s, PropertyList::stringFromPoint(value.toPointF()));
        coder.encodeInt(u"NS.special"_s, pointValue);
        return;
    case QMetaType::QSizeF:
        coder.encodeString(u"NS.sizeval"_s, PropertyList::stringFromSize(value.toSizeF()));
        coder.encodeInt(u"NS.special"_s, sizeValue);
        return;
    default:
        coder.fail(u"a value of type %1 cannot be archived as NSValue"_s.arg(
            QLatin1String(value.metaType().name())));
    }
}

template <typename T>
Result<QVariant> decodeGeometryText(KeyedUnarchiver &coder, const QString &key,
                                    std::optional<T> (*parse)(const QString &))
{
    const Result<QString> text = coder.decodeString(key);
    if (!text)
        return Error{text.error()};
    const std::optional<T> value = parse(*text);
    // The parser answers an empty optional for text it cannot read, which becomes an error naming
    // the key and the text.
    if (!value)
        return Error{u"\"%1\" does not hold a valid value: \"%2\""_s.arg(key, *text)};
    return QVariant::fromValue(*value);
}

Result<QVariant> decodeGeometry(KeyedUnarchiver &coder)
{
    const Result<qint64> special = coder.decodeInt(u"NS.special"_s);
    if (!special)
        return Error{special.error()};
    switch (*special) {
    case rectValue:
        return decodeGeometryText<QRectF>(coder, u"NS.rectval"_s, &PropertyList::rectFromString);
    case pointValue:
        return decodeGeometryText<QPointF>(coder, u"NS.pointval"_s, &PropertyList::pointFromString);
    case sizeValue:
        return decodeGeometryText<QSizeF>(coder, u"NS.sizeval"_s, &PropertyList::sizeFromString);
    default:
        return Error{u"an NSValue of kind %1 is not supported"_s.arg(*special)};
    }
}

} // namespace

KeyedArchiveRegistry &KeyedArchiveRegistry::shared()
{
    // A local static is constructed once even when several threads arrive together, so the
    // built-in classes are registered before a caller gets the reference.
    static KeyedArchiveRegistry registry;
    return registry;
}

KeyedArchiveRegistry::KeyedArchiveRegistry()
{
    registerBuiltInClasses();
}

void KeyedArchiveRegistry::registerClass(ArchivedClass archivedClass)
{
    auto entry = std::make_shared<const ArchivedClass>(std::move(archivedClass));
    QMutexLocker lock(&m_mutex);
    // Registering a name again first takes away the types of the old entry. If NSValue came again
    // with QRectF alone, QPointF and QSizeF would no longer find a class.
    if (const auto previous = m_byName.value(entry->className)) {
        for (const QMetaType &type : previous->valueTypes) {
            // A type that another class has taken over since then stays with that class.
            if (m_byType.value(type.id()) == previous)
                m_byType.remove(type.id());
        }
    }
    // A type claimed by two classes belongs to the one registered last. The name follows after
    // this loop because entry is moved from there.
    for (const QMetaType &type : entry->valueTypes)
        m_byType.insert(type.id(), entry);
    m_byName.insert(entry->className, std::move(entry));
}

std::shared_ptr<const ArchivedClass> KeyedArchiveRegistry::classNamed(const QString &className) const
{
    QMutexLocker lock(&m_mutex);
    // An unknown name gives a null pointer.
    return m_byName.value(className);
}

std::shared_ptr<const ArchivedClass> KeyedArchiveRegistry::classForType(QMetaType type) const
{
    if (!type.isValid())
        return nullptr;
    QMutexLocker lock(&m_mutex);
    return m_byType.value(type.id());
}

QStringList KeyedArchiveRegistry::classNames() const
{
    QMutexLocker lock(&m_mutex);
    QStringList names = m_byName.keys();
    // The order of hash keys can differ from run to run; sorting makes the answer repeatable.
    names.sort();
    return names;
}

void KeyedArchiveRegistry::registerBuiltInClasses()
{
    registerClass({u"NSColor"_s, {u"NSObject"_s}, {QMetaType::fromType<QColor>()}, encodeColor, decodeColor});
    registerClass({u"NSFont"_s, {u"NSObject"_s}, {QMetaType::fromType<QFont>()}, encodeFont, decodeFont});
    // One class serves three types, told apart by the kind number. A further type here also needs
    // a case in encodeGeometry() and in decodeGeometry().
    registerClass(
        {u"NSValue"_s,
         {u"NSObject"_s},
         {QMetaType::fromType<QRectF>(), QMetaType::fromType<QPointF>(), QMetaType::fromType<QSizeF>()},
         encodeGeometry,
         decodeGeometry});
}
