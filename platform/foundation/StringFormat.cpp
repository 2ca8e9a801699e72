/*
 * Expands printf-style formats against a list of QVariant arguments. formatString() copies plain
 * text and hands each "%" that is not doubled to parseDirective(), which fills a Directive;
 * convert() then picks the integer, float, character or text routine by the conversion character.
 * Each routine turns its argument into the type it needs and ends in padded() or paddedNumber()
 * for the width. No state outlives a call, and argument text is inserted without being scanned for
 * "%" again.
 */
#include "platform/foundation/StringFormat.h"

#include <QByteArray>
#include <QChar>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Widths and precisions beyond this are clamped, so "%999999999d" cannot exhaust memory.
constexpr int MaxWidth = 1024;

// What one conversion asked for, made new for each "%" so that no flag carries over. integerBits
// only matters for negative values in unsigned conversions.
struct Directive {
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool zeroPad = false;
    bool alternate = false;
    int width = 0;
    int precision = -1; // -1: none given
    int integerBits = 32;
    char16_t conversion = 0;
};

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Reads a run of decimal digits at `pos`, clamped to MaxWidth; -1 when there is none.
int readNumber(const QString &format, qsizetype &pos)
{
    if (pos >= format.size() || !isDigit(format.at(pos)))
        return -1;
    int value = 0;
    while (pos < format.size() && isDigit(format.at(pos))) {
        // Clamping at each digit also keeps the multiplication from overflowing, however long the
        // run is.
        value = std::min(MaxWidth, value * 10 + (format.at(pos).unicode() - u'0'));
        ++pos;
    }
    return value;
}

QString padded(const QString &text, const Directive &directive)
{
    // The width is a minimum in UTF-16 units: longer text is never cut.
    if (text.size() >= directive.width)
        return text;
    const QString fill(directive.width - text.size(), u' ');
    return directive.leftAlign ? text + fill : fill + text;
}

// Sign or prefix, then digits: zero padding goes between the two.
QString paddedNumber(const QString &prefix, const QString &body, const Directive &directive,
                     bool zeroPadAllowed)
{
    const qsizetype length = prefix.size() + body.size();
    // Zeros come after the sign, so -5 with "%05d" gives "-0005". Left alignment overrides zero
    // padding.
    if (directive.zeroPad && zeroPadAllowed && !directive.leftAlign && length < directive.width)
        return prefix + QString(directive.width - length, u'0') + body;
    return padded(prefix + body, directive);
}

bool isUnsignedType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

qint64 saturated(double value)
{
    if (std::isnan(value))
        return 0;
    // The literal rounds to 2^63 as a double, one more than qint64 holds, so equality must
    // saturate as well. Casting a value out of range, or a NaN, would be undefined.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

qint64 signedValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return saturated(value.toDouble());
    case QMetaType::QChar:
        return value.toChar().unicode();
    case QMetaType::QString: {
        bool ok = false;
        const qint64 whole = value.toString().trimmed().toLongLong(&ok);
        // Text that is no whole number goes through double and loses its fraction: "12.7" becomes
        // 12, and "abc" becomes 0.
        return ok ? whole : saturated(value.toString().trimmed().toDouble());
    }
    default:
        return isUnsignedType(value) ? static_cast<qint64>(value.toULongLong()) : value.toLongLong();
    }
}

quint64 unsignedValue(const QVariant &value, int bits)
{
    if (isUnsignedType(value))
        return value.toULongLong();
    const qint64 whole = signedValue(value);
    // A shift by 64 would be undefined, so 64 bits are left out of the masking below. With 8 bits,
    // -1 becomes 255; a value of 300 is not cut to that size.
    if (whole >= 0 || bits >= 64)
        return static_cast<quint64>(whole);
    // A negative value reads as its two's complement in the conversion's size, as in C.
    return static_cast<quint64>(whole) & ((quint64(1) << bits) - 1);
}

QString integerText(const QVariant &arg, const Directive &directive)
{
    const char16_t c = directive.conversion;
    const bool isSigned = c == u'd' || c == u'i';
    quint64 magnitude = 0;
    QString prefix;
    if (isSigned) {
        const qint64 v = signedValue(arg);
        // Subtracting in unsigned arithmetic gives the right magnitude even for the smallest
        // qint64, which has no positive counterpart.
        magnitude = v < 0 ? quint64(0) - static_cast<quint64>(v) : static_cast<quint64>(v);
        if (v < 0)
            prefix = QStringLiteral("-");
        else if (directive.plus)
            prefix = QStringLiteral("+");
        else if (directive.space)
            prefix = QStringLiteral(" ");
    } else {
        magnitude = unsignedValue(arg, directive.integerBits);
    }

    const int base = (c == u'x' || c == u'X') ? 16 : c == u'o' ? 8 : 10;
    QString digits = QString::number(magnitude, base);
    if (c == u'X')
        digits = digits.toUpper();
    // As in C, zero with precision 0 has no digits; "%#.0o" still shows "0" because of the octal
    // step below.
    if (directive.precision == 0 && magnitude == 0)
        digits.clear();
    if (directive.precision > digits.size())
        digits.prepend(QString(directive.precision - digits.size(), u'0'));
    // Runs after the precision, whose zeros already count as the octal prefix: 8 with "%#.4o"
    // gives "0010".
    if (directive.alternate && base == 8 && !digits.startsWith(u'0'))
        digits.prepend(u'0');
    if (directive.alternate && base == 16 && magnitude != 0)
        prefix = c == u'X' ? QStringLiteral("0X") : QStringLiteral("0x");
    // A given precision turns zero padding off: 5 with "%08.3d" gives "005" after five spaces.
    return paddedNumber(prefix, digits, directive, directive.precision < 0);
}

QString floatText(const QVariant &arg, const Directive &directive)
{
    const double value =
        arg.typeId() == QMetaType::QString ? arg.toString().trimmed().toDouble() : arg.toDouble();
    const char16_t c = QChar::toLower(directive.conversion);
    const int precision = directive.precision < 0 ? 6 : directive.precision;
    const std::chars_format format = c == u'f'   ? std::chars_format::fixed
                                     : c == u'e' ? std::chars_format::scientific
                                                 : std::chars_format::general;

    // The widest fixed text of a double has 309 integer digits.
    std::string buffer(size_t(precision) + 350, '\0');
    // to_chars ignores the locale and writes no terminator, hence the use of written.ptr.
    // Precision was clamped while parsing, which bounds the buffer.
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format,
                      format == std::chars_format::general ? std::max(precision, 1) : precision);
    QString text = written.ec == std::errc() ? QString::fromLatin1(buffer.data(), written.ptr - buffer.data())
                                             : QString();
    if (directive.conversion != c)
        text = text.toUpper();

    QString prefix;
    // The sign is taken off the text so that zero padding can go behind it: -2.5 with "%07.1f"
    // gives "-0002.5".
    if (text.startsWith(u'-')) {
        prefix = QStringLiteral("-");
        text.remove(0, 1);
    } else if (directive.plus) {
        prefix = QStringLiteral("+");
    } else if (directive.space) {
        prefix = QStringLiteral(" ");
    }
    if (directive.alternate && precision == 0 && format != std::chars_format::general &&
        std::isfinite(value)) {
        // The point belongs before the exponent: 10 with "%#.0e" gives "1.e+01".
        const qsizetype exponent = text.indexOf(u'e', 0, Qt::CaseInsensitive);
        text.insert(exponent < 0 ? text.size() : exponent, u'.');
    }
    // Infinity and NaN are padded with spaces only.
    return paddedNumber(prefix, text, directive, std::isfinite(value));
}

QString charText(const QVariant &arg, const Directive &directive)
{
    QString text;
    if (arg.typeId() == QMetaType::QString) {
        text = arg.toString().left(1);
    } else if (arg.typeId() == QMetaType::QChar) {
        text = arg.toChar();
    } else {
        const qint64 code = signedValue(arg);
        // Zero, surrogates and numbers beyond Unicode give empty text, which is still padded to
        // the width.
        const bool valid = code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        const char32_t point = char32_t(code);
        text = valid ? QString::fromUcs4(&point, 1) : QString();
    }
    return padded(text, directive);
}

QString objectText(const QVariant &arg, const Directive &directive)
{
    QString text =
        arg.typeId() == QMetaType::QByteArray ? QString::fromUtf8(arg.toByteArray()) : arg.toString();
    if (directive.precision >= 0 && directive.precision < text.size()) {
        qsizetype length = directive.precision;
        // A cut between the halves of a surrogate pair would leave half a character, so it moves
        // one unit back.
        if (length > 0 && text.at(length - 1).isHighSurrogate())
            --length;
        text.truncate(length);
    }
    return padded(text, directive);
}

// Parses one conversion starting after '%'. Returns false when the text is no conversion
// (it is then copied as written); `pos` ends after the conversion character.
bool parseDirective(const QString &format, qsizetype &pos, Directive &directive, int &position)
{
    position = -1;
    const qsizetype start = pos;
    // A leading number may be a position ("2$") or flags and width ("08"). Only the "$" tells, so
    // without it the number is read again from the start.
    const int number = readNumber(format, pos);
    if (number >= 0 && pos < format.size() && format.at(pos) == u'$') {
        position = number;
        ++pos;
    } else {
        pos = start;
    }

    for (; pos < format.size(); ++pos) {
        const char16_t c = format.at(pos).unicode();
        if (c == u'-')
            directive.leftAlign = true;
        else if (c == u'+')
            directive.plus = true;
        else if (c == u' ')
            directive.space = true;
        else if (c == u'0')
            directive.zeroPad = true;
        else if (c == u'#')
            directive.alternate = true;
        else if (c != u'\'')
            break;
    }
    directive.width = std::max(0, readNumber(format, pos));
    if (pos < format.size() && format.at(pos) == u'.') {
        ++pos;
        directive.precision = std::max(0, readNumber(format, pos));
    }

    const auto lengthPrefix = [&](QLatin1StringView text) {
        if (!QStringView(format).mid(pos).startsWith(text))
            return false;
        pos += text.size();
        return true;
    };
    // Longer prefixes are tried first: were "h" tested before "hh", the second h would be taken
    // for the conversion. A match moves pos as a side effect, and the chain stops there.
    if (lengthPrefix(QLatin1StringView("hh")))
        directive.integerBits = 8;
    else if (lengthPrefix(QLatin1StringView("h")))
        directive.integerBits = 16;
    else if (lengthPrefix(QLatin1StringView("ll")) || lengthPrefix(QLatin1StringView("l")) ||
             lengthPrefix(QLatin1StringView("q")) || lengthPrefix(QLatin1StringView("j")) ||
             lengthPrefix(QLatin1StringView("z")) || lengthPrefix(QLatin1StringView("t")))
        directive.integerBits = 64;
    else
        lengthPrefix(QLatin1StringView("L"));

    // A format that ends here, such as "100%", has its tail copied as written.
    if (pos >= format.size())
        return false;
    directive.conversion = format.at(pos).unicode();
    ++pos;
    return QStringView(u"diuxXofFeEgGcs@").contains(QChar(directive.conversion));
}

QString convert(const QVariant &arg, const Directive &directive)
{
    const QChar c(directive.conversion);
    if (QStringView(u"diuxXo").contains(c))
        return integerText(arg, directive);
    if (QStringView(u"fFeEgG").contains(c))
        return floatText(arg, directive);
    if (c == u'c')
        return charText(arg, directive);
    return objectText(arg, directive);
}

} // namespace

QString formatString(const QString &format, const QVariantList &args)
{
    QString result;
    result.reserve(format.size() + 16 * args.size());
    qsizetype next = 0; // the argument of the next conversion without a position
    qsizetype pos = 0;
    while (pos < format.size()) {
        const qsizetype percent = format.indexOf(u'%', pos);
        if (percent < 0) {
            result += QStringView(format).mid(pos);
            break;
        }
        result += QStringView(format).mid(pos, percent - pos);
        pos = percent + 1;
        if (pos < format.size() && format.at(pos) == u'%') {
            result += u'%';
            ++pos;
            continue;
        }

        Directive directive;
        int position = -1;
        // Copies what was read and takes no argument: "%*d" stops at the "*" and comes out
        // unchanged.
        if (!parseDirective(format, pos, directive, position)) {
            result += QStringView(format).mid(percent, pos - percent);
            continue;
        }
        // Positions count from 1, so 0 falls to -1 and gives nothing. They leave next alone: in
        // "%2$@ %@" the second conversion takes the first argument.
        const qsizetype index = position >= 0 ? qsizetype(position) - 1 : next++;
        if (index >= 0 && index < args.size())
            result += convert(args.at(index), directive);
    }
    return result;
}
