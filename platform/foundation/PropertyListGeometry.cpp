/*
 * Writes points, sizes and rects as brace texts and reads them back. Writing formats each
 * coordinate with number(), and a rect text is built from a point text and a size text. Reading
 * moves a GeometryScanner forward over the text; it has no way back after a mismatch, so a failed
 * step ends the whole conversion with nullopt. A text is accepted when nothing but spaces follows
 * its last part.
 */
#include "platform/foundation/PropertyList.h"

#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString number(double value)
{
    // Negative zero compares equal to 0, so it is written as "0" and not as "-0".
    return QString::number(value == 0 ? 0.0 : value, 'g', QLocale::FloatingPointShortest);
}

// Reads "{a, b}" pairs: spaces anywhere between the parts, numbers with an optional sign,
// fraction and exponent. Charts hold thousands of these, so no regular expression.
class GeometryScanner {
public:
    // The scanner keeps a view, so the text must outlive it.
    explicit GeometryScanner(QStringView text) : m_text(text) {}

    bool pair(double &first, double &second)
    {
        return take(u'{') && number(first) && take(u',') && number(second) && take(u'}');
    }
    bool take(char16_t c)
    {
        skipSpaces();
        if (m_pos >= m_text.size() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }
    bool atEnd()
    {
        skipSpaces();
        return m_pos == m_text.size();
    }

private:
    void skipSpaces()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    // Compared by range because QChar::isDigit also accepts digits of other scripts, which the
    // cast to char in number() would mangle.
    bool isDigit() const { return m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9'; }
    qsizetype digits()
    {
        const qsizetype start = m_pos;
        while (isDigit())
            ++m_pos;
        return m_pos - start;
    }
    void skipSign()
    {
        if (m_pos < m_text.size() && (m_text[m_pos] == u'-' || m_text[m_pos] == u'+'))
            ++m_pos;
    }
    bool number(double &value)
    {
        skipSpaces();
        const qsizetype start = m_pos;
        skipSign();
        qsizetype mantissa = digits();
        if (m_pos < m_text.size() && m_text[m_pos] == u'.') {
            ++m_pos;
            mantissa += digits();
        }
        // Digits before and after the point count together: ".5" and "5." pass, a lone point or
        // sign does not. Words such as "inf" and "nan" stop here too.
        if (mantissa == 0)
            return false;
        if (m_pos < m_text.size() && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            ++m_pos;
            skipSign();
            // An exponent mark needs digits after it: "1e" and "1e+" are refused.
            if (digits() == 0)
                return false;
        }
        // The scanned characters are ASCII; from_chars rounds as exactly as QString would.
        char digits[64];
        qsizetype length = 0;
        // A number of more than 64 characters does not fit the buffer and takes the conversion
        // that needs none.
        if (m_pos - start > qsizetype(sizeof digits)) {
            bool ok = false;
            value = m_text.sliced(start, m_pos - start).toDouble(&ok);
            return ok && std::isfinite(value);
        }
        for (qsizetype i = start; i < m_pos; ++i) {
            // from_chars accepts a leading minus but no leading plus.
            if (i == start && m_text[i] == u'+')
                continue;
            digits[length++] = char(m_text[i].unicode());
        }
        const auto [end, error] = std::from_chars(digits, digits + length, value);
        // A value beyond the range of double, such as 1e999, comes back as an error and not as
        // infinity.
        return error == std::errc() && end == digits + length && std::isfinite(value);
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

namespace PropertyList {

QString stringFromPoint(QPointF point)
{
    return u'{' + number(point.x()) + u", "_s + number(point.y()) + u'}';
}

QString stringFromSize(QSizeF size)
{
    return u'{' + number(size.width()) + u", "_s + number(size.height()) + u'}';
}

QString stringFromRect(QRectF rect)
{
    // The rect at (1, 2) with size 3 by 4 becomes "{{1, 2}, {3, 4}}".
    return u'{' + stringFromPoint(rect.topLeft()) + u", "_s + stringFromSize(rect.size()) + u'}';
}

std::optional<QPointF> pointFromString(const QString &text)
{
    GeometryScanner scanner(text);
    double x = 0;
    double y = 0;
    if (!scanner.pair(x, y) || !scanner.atEnd())
        return std::nullopt;
    return QPointF(x, y);
}

std::optional<QSizeF> sizeFromString(const QString &text)
{
    // A size has the same grammar as a point; negative extents pass unchanged.
    const auto point = pointFromString(text);
    if (!point)
        return std::nullopt;
    return QSizeF(point->x(), point->y());
}

std::optional<QRectF> rectFromString(const QString &text)
{
    GeometryScanner scanner(text);
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    // The steps run left to right and stop at the first mismatch; atEnd() refuses a complete rect
    // with other text behind it.
    if (!scanner.take(u'{') || !scanner.pair(x, y) || !scanner.take(u',') || !scanner.pair(width, height) ||
        !scanner.take(u'}') || !scanner.atEnd())
        return std::nullopt;
    return QRectF(x, y, width, height);
}

} // namespace PropertyList
