/*
 * Builds a binary property list in one pass, appending each object to a single buffer and handing
 * back its number. Containers refer to children by those numbers, so children are written before
 * the array or dictionary that holds them. The first failure is kept and later calls write no
 * object and return 0; since 0 is also a valid number, it only shows when finish is called. That
 * last step adds the offset table and trailer, then copies the bytes out.
 */
#include "platform/foundation/PropertyListWriter.h"

#include "platform/foundation/PropertyListDetail.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

using PropertyListDetail::maximumDateSeconds;
using PropertyListDetail::plistEpochMSecs;

} // namespace

// The width of every reference is fixed here, before any object exists, so objectBound must be no
// lower than the highest object number a container will refer to. A bound of 255 gives one-byte
// references, 256 gives two.
BinaryPropertyListWriter::BinaryPropertyListWriter(quint64 objectBound) : m_refSize(widthFor(objectBound))
{
    m_out.resize(1024);
    m_offsets.reserve(64);
    m_strings.reserve(64);
    const char header[] = "bplist00";
    // Eight bytes leave out the literal's terminating NUL. Offsets count from the start of the
    // header, so the first object lies at 8.
    std::memcpy(grow(8), header, 8);
}

// Only 1, 2, 4 and 8 are returned, which the integer marker relies on: 65536 would fit three bytes
// but takes four.
int BinaryPropertyListWriter::widthFor(quint64 value)
{
    if (value <= 0xff)
        return 1;
    if (value <= 0xffff)
        return 2;
    return value <= 0xffffffffu ? 4 : 8;
}

void BinaryPropertyListWriter::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
}

// A marker with its length: in the low nibble, or 0xF and an integer after it.
void BinaryPropertyListWriter::appendMarker(uchar type, quint64 length)
{
    // Length 14 in a string gives the single byte 0x5E; 15 gives 0x5F 0x10 0x0F, because a low
    // nibble of 0xF announces the integer.
    if (length < 15) {
        appendByte(uchar(type | length));
        return;
    }
    appendByte(type | 0xf);
    appendInteger(length);
}

void BinaryPropertyListWriter::appendInteger(quint64 value)
{
    const int width = widthFor(value);
    // The low nibble is the power of two of the width: 300 becomes 0x11 0x01 0x2C.
    appendByte(uchar(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
    appendBigEndian(value, width);
}

quint64 BinaryPropertyListWriter::signedInteger(qint64 value)
{
    if (failed())
        return 0;
    const quint64 index = begin();
    if (value >= 0) {
        appendInteger(quint64(value));
    } else {
        // Negative numbers take the full eight bytes in two's complement, since the format reads
        // shorter integers as unsigned: -1 in one byte would come back as 255.
        appendByte(0x13);
        appendBigEndian(quint64(value), 8);
    }
    return index;
}

quint64 BinaryPropertyListWriter::unsignedInteger(quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return signedInteger(qint64(value));
    if (failed())
        return 0;
    // Above int64 the format takes 16 bytes, upper half zero.
    const quint64 index = begin();
    appendByte(0x14);
    appendBigEndian(0, 8);
    appendBigEndian(value, 8);
    return index;
}

// A real (0x23) or a date (0x33): a marker and a big-endian double.
quint64 BinaryPropertyListWriter::doubleObject(uchar marker, double value)
{
    if (failed())
        return 0;
    const quint64 index = begin();
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendByte(marker);
    appendBigEndian(bits, 8);
    return index;
}

quint64 BinaryPropertyListWriter::real(double value)
{
    return doubleObject(0x23, value);
}

quint64 BinaryPropertyListWriter::date(const QDateTime &date)
{
    if (!date.isValid()) {
        fail(u"a property list cannot hold an invalid date"_s);
        return 0;
    }
    // Seconds from the property list epoch, with milliseconds as the fraction: 1500 ms after it is
    // stored as 1.5.
    const double seconds = double(date.toMSecsSinceEpoch() - plistEpochMSecs) / 1000.0;
    if (std::fabs(seconds) > maximumDateSeconds) {
        fail(u"a date lies outside the supported range"_s);
        return 0;
    }
    return doubleObject(0x33, seconds);
}

quint64 BinaryPropertyListWriter::boolean(bool value)
{
    if (failed())
        return 0;
    const quint64 index = begin();
    appendByte(value ? 0x09 : 0x08);
    return index;
}

quint64 BinaryPropertyListWriter::string(const QString &text, bool key)
{
    if (failed())
        return 0;
    // A small cache by buffer address that spares hashing a text seen recently. A collision merely
    // replaces the entry, and the lookup in m_strings still finds the text.
    const auto slot = [this](const QChar *at) -> Recent & {
        return m_recent[(quintptr(at) >> 4) % std::size(m_recent)];
    };
    if (const Recent &recent = slot(text.constData());
        recent.text == text.constData() && recent.size == text.size())
        return recent.index;
    const auto known = m_strings.constFind(text);
    if (known != m_strings.cend()) {
        // Remembered by the stored key's address: the caller's text may be a temporary.
        slot(known.key().constData()) = {known.key().constData(), text.size(), *known};
        return *known;
    }
    const auto *units = reinterpret_cast<const char16_t *>(text.constData());
    const auto end = units + text.size();
    // One pass without early exits, which the compiler vectorises: long texts are common.
    char16_t any = 0;
    bool nul = false;
    for (auto c = units; c != end; ++c) {
        any |= *c;
        nul |= *c == 0;
    }
    // Tested before begin(), so a rejected text leaves no half-written object. The key flag
    // affects only the message; keys and values with equal text share one object.
    if (nul) {
        fail(key ? u"a property list key cannot hold a NUL character"_s
                 : u"a property list string cannot hold a NUL character"_s);
        return 0;
    }
    const quint64 index = begin();
    // The OR of all units stays below 0x80 only if each unit does. Otherwise the text goes out as
    // big-endian UTF-16 with its length in units, not bytes: "é" is 0x61 0x00 0xE9.
    if (any < 0x80) {
        appendMarker(0x50, quint64(text.size()));
        char *out = grow(size_t(text.size()));
        for (auto c = units; c != end; ++c)
            *out++ = char(*c);
    } else {
        appendMarker(0x60, quint64(text.size()));
        char *out = grow(size_t(text.size()) * 2);
        for (auto c = units; c != end; ++c) {
            *out++ = char(*c >> 8);
            *out++ = char(*c & 0xff);
        }
    }
    // The stored key shares the text's buffer, so the address cached next is the key's own.
    m_strings.insert(text, index);
    slot(text.constData()) = {text.constData(), text.size(), index};
    return index;
}

quint64 BinaryPropertyListWriter::data(QByteArrayView bytes)
{
    if (failed())
        return 0;
    const quint64 index = begin();
    appendMarker(0x40, quint64(bytes.size()));
    if (!bytes.isEmpty())
        std::memcpy(grow(size_t(bytes.size())), bytes.data(), size_t(bytes.size()));
    return index;
}

quint64 BinaryPropertyListWriter::uid(quint64 value)
{
    if (failed())
        return 0;
    const quint64 index = begin();
    const int width = widthFor(value);
    // Unlike an integer's, this nibble is the width less one: four bytes give 0x83.
    appendByte(uchar(0x80 | (width - 1)));
    appendBigEndian(value, width);
    return index;
}

void BinaryPropertyListWriter::appendNumbers(const quint64 *numbers, size_t count, int width)
{
    // Room for all of them at once, and the width chosen once: containers and the offset
    // table hold most of the bytes.
    auto *out = reinterpret_cast<uchar *>(grow(count * size_t(width)));
    switch (width) {
    case 1:
        for (size_t i = 0; i < count; ++i)
            out[i] = uchar(numbers[i]);
        return;
    case 2:
        for (size_t i = 0; i < count; ++i, out += 2) {
            out[0] = uchar(numbers[i] >> 8);
            out[1] = uchar(numbers[i]);
        }
        return;
    default:
        // Serves widths 4 and 8, filling each number from its last byte backwards.
        for (size_t i = 0; i < count; ++i, out += width) {
            quint64 value = numbers[i];
            for (int b = width - 1; b >= 0; --b, value >>= 8)
                out[b] = uchar(value & 0xff);
        }
        return;
    }
}

quint64 BinaryPropertyListWriter::container(uchar type, const quint64 *children, size_t count, size_t length)
{
    if (failed())
        return 0;
    const quint64 index = begin();
    appendMarker(type, quint64(length));
    appendNumbers(children, count, m_refSize);
    return index;
}

quint64 BinaryPropertyListWriter::array(const quint64 *children, size_t count)
{
    return container(0xA0, children, count, count);
}

// The children are all keys followed by all values in the same order, so count is even. Three
// entries mean six references behind the marker 0xD3.
quint64 BinaryPropertyListWriter::dictionary(const quint64 *children, size_t count)
{
    return container(0xD0, children, count, count / 2);
}

Result<QByteArray> BinaryPropertyListWriter::finish(quint64 top)
{
    if (failed())
        return Error{m_error};
    // Taken before the table is appended. It exceeds every object's offset, so its width fits them
    // all: a table at 300 uses two bytes per offset.
    const auto tableOffset = quint64(m_size);
    const int offsetSize = widthFor(tableOffset);
    appendNumbers(m_offsets.data(), m_offsets.size(), offsetSize);
    std::memset(grow(6), 0, 6); // unused, sort version
    appendByte(uchar(offsetSize));
    appendByte(uchar(m_refSize));
    appendBigEndian(m_offsets.size(), 8);
    appendBigEndian(top, 8);
    appendBigEndian(tableOffset, 8);
    // The buffer is larger than its contents, so only the m_size bytes in use are copied.
    return QByteArray(m_out.data(), qsizetype(m_size));
}
