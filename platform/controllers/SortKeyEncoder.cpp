#include "platform/controllers/SortKeyEncoder.h"

#include "platform/store/KeyValueCoding.h"
#include "platform/store/TextFolding.h"
#include "platform/store/ValueComparison.h"

#include <QDateTime>
#include <QLocale>

#include <unicode/ucol.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

using valuecomparison::Kind;

namespace {

enum Rank : char { NilRank = 1, NumberRank, TextRank, DateRank, ObjectRank, OtherRank };

void appendBigEndian(quint64 value, QByteArray &out)
{
    char bytes[8];
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<char>(value & 0xff);
        value >>= 8;
    }
    out.append(bytes, 8);
}

// Flips the sign bit of non-negative numbers and every bit of negative ones: unsigned order of the
// result is the numeric order (NaN after everything).
quint64 orderedBits(double value)
{
    if (std::isnan(value))
        return std::numeric_limits<quint64>::max();
    if (value == 0)
        value = 0; // -0 and 0 tie
    const quint64 bits = std::bit_cast<quint64>(value);
    return (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
}

quint64 orderedBits(qint64 value)
{
    return static_cast<quint64>(value) ^ (quint64(1) << 63);
}

// Keeps 0x00 as the end of a text: 0x00 and 0x01 inside it become two bytes that still sort in
// their place.
void appendTerminated(const QByteArray &bytes, QByteArray &out)
{
    if (!bytes.contains('\0') && !bytes.contains('\1')) {
        out.append(bytes);
    } else {
        for (const char byte : bytes) {
            if (byte == '\0' || byte == '\1') {
                out.append('\1');
                out.append(static_cast<char>(byte + 1));
            } else {
                out.append(byte);
            }
        }
    }
    out.append('\0');
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar unit) { return unit.unicode() < 0x80; });
}

// What appendTerminated appends for the UTF-8 bytes of an ASCII text, and appendUnitsTerminated
// for its code units, lower-cased when asked (for ASCII that is the whole case folding), written in
// place: most names are ASCII, and sorting a large list makes a key for every one of them.
void appendAsciiTerminated(QStringView text, bool lower, QByteArray &out)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() * 2 + 1);
    char *p = out.data() + start;
    const auto put = [&p](char byte) {
        if (byte == '\0' || byte == '\1') {
            *p++ = '\1';
            *p++ = static_cast<char>(byte + 1);
        } else {
            *p++ = byte;
        }
    };
    for (const QChar unit : text) {
        char c = static_cast<char>(unit.unicode());
        if (lower && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        put(c);
    }
    *p++ = '\0';
    out.resize(p - out.constData());
}

// UTF-16 code units in a code whose byte order is their order, ended by 0x00: 0x00 and 0x01 as
// 0x01 0x01 and 0x01 0x02, the other units below 0x80 as themselves (so an ASCII text takes one
// byte a letter, as in appendAsciiTerminated), and every larger unit as three bytes from 0x80 up.
void appendUnitsTerminated(QStringView text, QByteArray &out)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() * 3 + 1);
    char *p = out.data() + start;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit < 2) {
            *p++ = '\1';
            *p++ = static_cast<char>(unit + 1);
        } else if (unit < 0x80) {
            *p++ = static_cast<char>(unit);
        } else {
            *p++ = static_cast<char>(0x80 | (unit >> 12));
            *p++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3f));
            *p++ = static_cast<char>(0x80 | (unit & 0x3f));
        }
    }
    *p++ = '\0';
    out.resize(p - out.constData());
}

} // namespace

struct SortKeyEncoder::Collators {
    UCollator *withCase = nullptr;
    UCollator *withoutCase = nullptr;
    mutable std::vector<uint8_t> buffer;

    Collators()
    {
        // The C locale has no collation: its "localized" order is the order of code units, as
        // the platform's collator gives it there.
        if (QLocale().language() == QLocale::C)
            return;
        const QByteArray locale = QLocale().name().toLatin1();
        UErrorCode status = U_ZERO_ERROR;
        withCase = ucol_open(locale.constData(), &status);
        status = U_ZERO_ERROR;
        withoutCase = ucol_open(locale.constData(), &status);
        if (withoutCase) {
            status = U_ZERO_ERROR;
            ucol_setStrength(withoutCase, UCOL_SECONDARY);
        }
    }
    ~Collators()
    {
        if (withCase)
            ucol_close(withCase);
        if (withoutCase)
            ucol_close(withoutCase);
    }
};

SortKeyEncoder::SortKeyEncoder(const QList<SortDescriptor> &descriptors) : m_descriptors(descriptors)
{
    for (const SortDescriptor &descriptor : descriptors) {
        if (descriptor.comparison() == SortDescriptor::Comparison::LocalizedCompare ||
            descriptor.comparison() == SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare) {
            m_collators = std::make_unique<Collators>();
            break;
        }
    }
}

SortKeyEncoder::~SortKeyEncoder() = default;

QByteArray SortKeyEncoder::key(const KeyValueCoding *object) const
{
    QByteArray out;
    appendKey(object, out);
    return out;
}

void SortKeyEncoder::appendText(const QString &text, SortDescriptor::Comparison comparison,
                                QByteArray &out) const
{
    UCollator *collator = nullptr;
    if (comparison == SortDescriptor::Comparison::LocalizedCompare)
        collator = m_collators->withCase;
    else if (comparison == SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare)
        collator = m_collators->withoutCase;
    if (!collator && comparison != SortDescriptor::Comparison::Compare &&
        comparison != SortDescriptor::Comparison::CaseInsensitiveCompare) {
        const bool fold = comparison == SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare;
        if (isAscii(text))
            return appendAsciiTerminated(text, fold, out);
        appendUnitsTerminated(fold ? text.toCaseFolded() : text, out);
        return;
    }
    if (!collator) {
        const bool fold = comparison != SortDescriptor::Comparison::Compare;
        if (isAscii(text))
            return appendAsciiTerminated(text, fold, out);
        appendTerminated((fold ? foldForComparison(text, true, false) : text).toUtf8(), out);
        return;
    }
    // A collation key holds no 0x00 but its last byte.
    std::vector<uint8_t> &buffer = m_collators->buffer;
    const auto source = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    if (buffer.size() < 64)
        buffer.resize(64);
    int32_t needed =
        ucol_getSortKey(collator, source, length, buffer.data(), static_cast<int32_t>(buffer.size()));
    if (needed > static_cast<int32_t>(buffer.size())) {
        buffer.resize(static_cast<size_t>(needed));
        needed = ucol_getSortKey(collator, source, length, buffer.data(), needed);
    }
    if (needed <= 0)
        out.append('\0');
    else
        out.append(reinterpret_cast<const char *>(buffer.data()), needed);
}

qint64 SortKeyEncoder::msecsSinceEpoch(const QDateTime &date) const
{
    // A local time is turned into UTC through the time-zone rules each time: a list sorted by
    // dates of a few thousand days asks for the same ones again and again. The local time and
    // whether it is daylight time (which tells an hour that comes twice apart) decide the answer.
    if (date.timeSpec() != Qt::LocalTime)
        return date.toMSecsSinceEpoch();
    const qint64 day = date.date().toJulianDay();
    if (day < -100'000'000 || day > 100'000'000)
        return date.toMSecsSinceEpoch();
    const qint64 local =
        (day * 86'400'000 + date.time().msecsSinceStartOfDay()) * 2 + (date.isDaylightTime() ? 1 : 0);
    auto found = m_localDates.constFind(local);
    if (found == m_localDates.cend())
        found = m_localDates.insert(local, date.toMSecsSinceEpoch());
    return found.value();
}

void SortKeyEncoder::forgetConvertedDates()
{
    m_localDates.clear();
}

void SortKeyEncoder::appendKey(const KeyValueCoding *object, QByteArray &out) const
{
    for (qsizetype i = 0; i < m_descriptors.size(); ++i) {
        const qsizetype start = out.size();
        appendPart(object, i, out);
        if (!m_descriptors.at(i).ascending())
            invert(out, start);
    }
}

void SortKeyEncoder::invert(QByteArray &out, qsizetype from)
{
    invert(out.data() + from, out.size() - from);
}

void SortKeyEncoder::invert(char *bytes, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(~bytes[i]);
}

void SortKeyEncoder::appendPart(const KeyValueCoding *object, qsizetype index, QByteArray &out) const
{
    const SortDescriptor &descriptor = m_descriptors.at(index);
    const QVariant value = object ? object->valueForKeyPath(descriptor.keyPath()) : QVariant();
    switch (valuecomparison::kindOf(value)) {
    case Kind::Nil:
        out.append(NilRank);
        break;
    case Kind::Number: {
        // As doubles: integers beyond 2^53 may tie with their neighbours.
        out.append(NumberRank);
        appendBigEndian(orderedBits(value.toDouble()), out);
        break;
    }
    case Kind::String:
        out.append(TextRank);
        appendText(valuecomparison::stringOf(value), descriptor.comparison(), out);
        break;
    case Kind::Date:
        out.append(DateRank);
        appendBigEndian(orderedBits(msecsSinceEpoch(value.toDateTime())), out);
        break;
    case Kind::Object:
        out.append(ObjectRank);
        appendBigEndian(reinterpret_cast<quintptr>(KeyValueCoding::fromVariant(value)), out);
        break;
    case Kind::List:
    case Kind::Other:
        out.append(OtherRank);
        break;
    }
}
