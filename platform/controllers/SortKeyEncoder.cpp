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
        value = 0;  // -0 and 0 tie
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

// What appendTerminated appends for the UTF-16 (high byte first) or UTF-8 bytes of an ASCII text,
// lower-cased when asked (for ASCII that is the whole case folding), written in place: most names
// are ASCII, and sorting a large list makes a key for every one of them.
void appendAsciiTerminated(QStringView text, bool asUtf16, bool lower, QByteArray &out)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() * (asUtf16 ? 4 : 2) + 1);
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
        if (asUtf16)
            put('\0');
        put(c);
    }
    *p++ = '\0';
    out.resize(p - out.constData());
}

// UTF-16 code units, high byte first: their byte order is the code-unit order.
QByteArray utf16Bytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar unit : text) {
        bytes.append(static_cast<char>(unit.unicode() >> 8));
        bytes.append(static_cast<char>(unit.unicode() & 0xff));
    }
    return bytes;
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

void SortKeyEncoder::appendText(const QString &text, SortDescriptor::Comparison comparison, QByteArray &out) const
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
            return appendAsciiTerminated(text, true, fold, out);
        appendTerminated(utf16Bytes(fold ? text.toCaseFolded() : text), out);
        return;
    }
    if (!collator) {
        const bool fold = comparison != SortDescriptor::Comparison::Compare;
        if (isAscii(text))
            return appendAsciiTerminated(text, false, fold, out);
        appendTerminated((fold ? foldForComparison(text, true, false) : text).toUtf8(), out);
        return;
    }
    // A collation key holds no 0x00 but its last byte.
    std::vector<uint8_t> &buffer = m_collators->buffer;
    const auto source = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    if (buffer.size() < 64)
        buffer.resize(64);
    int32_t needed = ucol_getSortKey(collator, source, length, buffer.data(), static_cast<int32_t>(buffer.size()));
    if (needed > static_cast<int32_t>(buffer.size())) {
        buffer.resize(static_cast<size_t>(needed));
        needed = ucol_getSortKey(collator, source, length, buffer.data(), needed);
    }
    if (needed <= 0)
        out.append('\0');
    else
        out.append(reinterpret_cast<const char *>(buffer.data()), needed);
}

void SortKeyEncoder::appendKey(const KeyValueCoding *object, QByteArray &out) const
{
    for (const SortDescriptor &descriptor : m_descriptors) {
        const qsizetype start = out.size();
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
            appendBigEndian(orderedBits(value.toDateTime().toMSecsSinceEpoch()), out);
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
        if (!descriptor.ascending()) {
            char *bytes = out.data() + start;
            for (qsizetype i = 0, n = out.size() - start; i < n; ++i)
                bytes[i] = static_cast<char>(~bytes[i]);
        }
    }
}
