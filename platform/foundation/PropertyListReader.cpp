/*
 * Reads binary property lists in two ways that share one structure check. The check reads the
 * trailer and offset table, then walks the objects reachable from the top one; the functions after
 * it rely on the bounds it has established. readBinary() turns the whole graph into QVariants,
 * remembering each object by its index. BinaryPropertyList instead keeps the bytes and answers
 * questions about single objects, so a caller can follow references without building the tree.
 * Helpers for big-endian numbers, strict text and dates serve both ways.
 */
#include "platform/foundation/PropertyListReader.h"

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListDetail.h"

#include <QStringDecoder>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Charts repeat the same short ASCII texts (property names, class names) thousands of times:
// the last ones read are kept per thread and shared instead of allocated again.
QString sharedShortAscii(const char *bytes, qsizetype length)
{
    // One text per slot: a different text with the same slot number simply replaces the old one.
    // QString shares its data implicitly, so copies handed out earlier keep their content.
    thread_local std::array<QString, 256> recent;
    quint32 hash = 2166136261u;
    for (qsizetype i = 0; i < length; ++i)
        hash = (hash ^ uchar(bytes[i])) * 16777619u;
    QString &slot = recent[(hash ^ (hash >> 8)) & 0xff];
    const QLatin1StringView text(bytes, length);
    // The hash only picks the slot; the full comparison decides, so a collision cannot return the
    // wrong text.
    if (slot.size() != length || slot != text)
        slot = text;
    return slot;
}

} // namespace

namespace PropertyListDetail {

// The caller makes sure that width bytes are readable. The bytes 01 02 with width 2 give 258.
quint64 readBigEndian(const uchar *bytes, int width)
{
    // References and offsets are 1, 2, 4 or 8 bytes wide and read by the hundred thousand.
    switch (width) {
    case 1:
        return bytes[0];
    case 2:
        return quint64(bytes[0]) << 8 | bytes[1];
    case 4:
        return quint64(bytes[0]) << 24 | quint64(bytes[1]) << 16 | quint64(bytes[2]) << 8 | bytes[3];
    default:
        break;
    }
    // Handles the remaining widths, 3 and 5 to 8, because the trailer may declare any size from 1
    // to 8. Beyond 8 the leading bytes would be shifted out.
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

std::optional<QString> strictUtf8(const char *bytes, qsizetype length)
{
    // Most stored text is ASCII, which is its own UTF-8.
    uchar any = 0;
    // The OR of the bytes stays below 0x80 exactly when each of them does, so one comparison after
    // the loop is enough.
    for (qsizetype i = 0; i < length; ++i)
        any |= uchar(bytes[i]);
    if (any < 0x80)
        return length > 0 && length <= 32 ? sharedShortAscii(bytes, length)
                                          : QString::fromLatin1(bytes, length);
    // Stateless makes a sequence cut off at the end an error instead of a remainder kept for a
    // next call. ConvertInitialBom keeps a leading U+FEFF in the text.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(bytes, length));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

Result<QDateTime> dateFromSeconds(double seconds)
{
    // NaN and infinity are refused first. The range keeps the sum below in 64 bits: 3.0e11 seconds
    // are 3.0e14 milliseconds. Zero seconds gives 2001-01-01 itself.
    if (!std::isfinite(seconds) || std::fabs(seconds) > maximumDateSeconds)
        return Error{u"a date lies outside the supported range"_s};
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + plistEpochMSecs, Qt::UTC);
}

Result<QVariant> dateFromBinary(const uchar *bytes)
{
    const quint64 bits = readBigEndian(bytes, 8);
    double seconds = 0;
    // Copies the bit pattern into the double; a cast would convert the integer's value instead.
    // The caller provides 8 readable bytes.
    std::memcpy(&seconds, &bits, sizeof seconds);
    const Result<QDateTime> date = dateFromSeconds(seconds);
    if (!date)
        return Error{date.error()};
    return QVariant(*date);
}

Error notAPropertyList(const QString &detail)
{
    return Error{u"Not a valid property list: "_s + detail};
}

// The bytes of a property list without a leading byte-order mark, refused when empty or beyond
// the 32-bit offsets the binary format and the readers use.
Result<QByteArray> propertyListBytes(const QByteArray &input)
{
    // The copy shares its data with input until remove() detaches it, so the caller's bytes stay
    // as they are. The mark has to go because the offsets in a binary plist count from the
    // "bplist" header.
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Trimming serves the test alone: data of nothing but white space counts as empty, but other
    // data keeps its white space.
    if (bytes.trimmed().isEmpty())
        return notAPropertyList(u"the data is empty"_s);
    if (quint64(bytes.size()) > std::numeric_limits<uint32_t>::max())
        return notAPropertyList(u"the data is too large"_s);
    return bytes;
}

} // namespace PropertyListDetail

using namespace PropertyListDetail;

namespace {

// Walks the object graph of a binary plist before it is read: a small hostile file could
// otherwise exhaust the stack or, read by a parser that copies shared objects per reference,
// the memory. Depth, expansion, cycles, counts and references are checked in one pass over each
// object.
class BinaryStructureCheck {
public:
    // Keeps a bare pointer into data, so the array must outlive this object and stay unmodified.
    explicit BinaryStructureCheck(const QByteArray &data)
        : m_bytes(reinterpret_cast<const uchar *>(data.constData())), m_size(quint64(data.size()))
    {
    }

    // Returns the first problem found, or nullopt. It also fills in the sizes, the count and the
    // offsets that the other methods use, so it has to run before them.
    std::optional<QString> problem()
    {
        // The smallest possible frame is an 8-byte header and a 32-byte trailer; below that, the
        // subtraction for the trailer would wrap around.
        if (m_size < 8 + 32)
            return u"the binary property list is cut short"_s;
        if (std::memcmp(m_bytes, "bplist00", 8) != 0)
            return u"unsupported binary property list version"_s;
        const quint64 trailer = m_size - 32;
        m_offsetSize = m_bytes[trailer + 6];
        m_refSize = m_bytes[trailer + 7];
        m_count = readBigEndian(m_bytes + trailer + 8, 8);
        const quint64 top = readBigEndian(m_bytes + trailer + 16, 8);
        m_tableOffset = readBigEndian(m_bytes + trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return u"the binary property list has an invalid trailer"_s;
        // The order matters: the first two tests keep the later subtractions from wrapping. An
        // object takes at least one byte after the header, which caps the count before memory is
        // reserved for it. Dividing the table's room by the entry size avoids an overflowing
        // product: 12 bytes with 2-byte entries hold at most 6 objects.
        if (m_tableOffset < 9 || m_tableOffset > trailer || m_count == 0 || m_count > m_tableOffset - 8 ||
            m_count > (trailer - m_tableOffset) / quint64(m_offsetSize) || top >= m_count)
            return u"the binary property list has an invalid offset table"_s;
        m_offsets.resize(m_count);
        for (quint64 i = 0; i < m_count; ++i) {
            m_offsets[i] = readBigEndian(m_bytes + m_tableOffset + i * quint64(m_offsetSize), m_offsetSize);
            // From here on the marker byte of each object can be read without a further test, and
            // the offset plus one is at most m_tableOffset.
            if (m_offsets[i] < 8 || m_offsets[i] >= m_tableOffset)
                return u"object %1 of the binary property list lies outside the file"_s.arg(i);
        }
        return walk(top);
    }

protected:
    // One container whose references are being walked. deepest is the greatest depth among the
    // children finished so far, and values counts the container itself plus their expansions,
    // hence the start at 1.
    struct Frame {
        quint64 object = 0;
        quint64 firstRef = 0;
        quint64 refCount = 0;
        quint64 next = 0;
        int deepest = 0;
        qint64 values = 1;
    };
    // Open means the object is on the stack now, so meeting it again is a cycle. Done means its
    // depth and expansion are known and can be reused.
    enum State : uchar { Unvisited, Open, Done };

    // The declared length of a string, data or container object and where its content starts;
    // false when the length itself does not fit in the file.
    bool lengthOf(quint64 object, quint64 &length, quint64 &contentStart) const
    {
        quint64 pos = m_offsets[object];
        length = m_bytes[pos] & 0xf;
        ++pos;
        // Lengths up to 14 sit in the marker; 15 says that an integer object with the length
        // follows. The bytes 5F 10 14 start a string of 20 characters whose content begins three
        // bytes after its marker.
        if (length == 0xf) {
            if (pos >= m_tableOffset)
                return false;
            const uchar lengthMarker = m_bytes[pos];
            if ((lengthMarker >> 4) != 0x1 || (lengthMarker & 0xf) > 3)
                return false;
            const quint64 width = quint64(1) << (lengthMarker & 0xf);
            ++pos;
            if (width > m_tableOffset - pos)
                return false;
            length = readBigEndian(m_bytes + pos, int(width));
            pos += width;
        }
        // contentStart is at most m_tableOffset here, so callers can subtract it without wrapping.
        // Whether the content itself fits is left to them.
        contentStart = pos;
        return true;
    }

    // Where the references of a container start and how many there are (keys and values of a
    // dictionary both count); false when the declared count does not fit in the file.
    bool references(quint64 object, quint64 &first, quint64 &count) const
    {
        const int type = m_bytes[m_offsets[object]] >> 4;
        count = 0;
        // Other types have no references: the count is 0 and first stays untouched. 0xB is walked
        // like the other containers, although scalarOrContainer() later refuses it as unknown.
        if (type != 0xA && type != 0xB && type != 0xC && type != 0xD)
            return true;
        quint64 length = 0;
        quint64 pos = 0;
        if (!lengthOf(object, length, pos))
            return false;
        const quint64 perEntry = type == 0xD ? 2 : 1;
        // Division instead of multiplication, so a huge declared length cannot overflow. With 12
        // bytes left and 2-byte references, a dictionary may have 12 / 2 / 2 = 3 entries.
        if (length > (m_tableOffset - pos) / quint64(m_refSize) / perEntry)
            return false;
        first = pos;
        count = length * perEntry;
        return true;
    }

    // A dictionary key must be an ASCII or UTF-16 string that fits in the file and holds no NUL
    // character: the library asserts that a key's length is that of a C string.
    std::optional<QString> keyProblem(quint64 object)
    {
        // A key shared by many dictionaries is scanned once. The flag is set on success alone, as
        // a failure ends the walk.
        if (m_walked[object].keyChecked)
            return std::nullopt;
        const int type = m_bytes[m_offsets[object]] >> 4;
        if (type != 0x5 && type != 0x6)
            return u"object %1 of the binary property list is a dictionary key but not a string"_s.arg(
                object);
        quint64 length = 0;
        quint64 pos = 0;
        const quint64 unit = type == 0x6 ? 2 : 1;
        if (!lengthOf(object, length, pos) || length > (m_tableOffset - pos) / unit)
            return u"object %1 of the binary property list declares more characters than the file holds"_s
                .arg(object);
        for (quint64 i = 0; i < length; ++i) {
            const uchar *c = m_bytes + pos + i * unit;
            // A UTF-16 unit is NUL when both its bytes are zero; a zero high byte alone is normal,
            // as in 00 41 for "A".
            if (c[0] == 0 && (unit == 1 || c[1] == 0))
                return u"a dictionary key holds a NUL character"_s;
        }
        m_walked[object].keyChecked = true;
        return std::nullopt;
    }

    std::optional<QString> open(quint64 object)
    {
        // Bounds the stack itself. Depth that comes from objects finished earlier does not show
        // here; walk() tests it when a container is closed.
        if (m_stack.size() >= size_t(PropertyList::maximumDepth))
            return u"the property list is nested more than %1 levels deep"_s.arg(PropertyList::maximumDepth);
        Frame frame;
        frame.object = object;
        if (!references(object, frame.firstRef, frame.refCount))
            return u"object %1 of the binary property list declares more entries than the file holds"_s.arg(
                object);
        m_walked[object].state = Open;
        m_stack.push_back(frame);
        return std::nullopt;
    }

    // Adds a finished child to its parent. Testing after each addition keeps both operands small,
    // so the sum cannot overflow. An array with two references to one scalar counts 3 values, an
    // array with two references to that array 7, the next 15.
    std::optional<QString> add(Frame &parent, int depth, qint64 values)
    {
        parent.deepest = std::max(parent.deepest, depth);
        parent.values += values;
        if (parent.values > PropertyList::maximumExpandedValues)
            return u"the binary property list expands to more than %1 values"_s.arg(
                PropertyList::maximumExpandedValues);
        return std::nullopt;
    }

    // Depth-first with its own stack in place of recursion, so nesting in the file does not use up
    // the call stack. Objects that top does not reach are not walked; for them just the offset has
    // been checked.
    std::optional<QString> walk(quint64 top)
    {
        m_walked.assign(m_count, Walked{});
        m_stack.reserve(16);
        if (auto failure = open(top))
            return failure;
        while (!m_stack.empty()) {
            // This reference dies when open() pushes or pop_back() runs, so each round fetches it
            // anew.
            Frame &frame = m_stack.back();
            if (frame.next < frame.refCount) {
                const quint64 child =
                    readBigEndian(m_bytes + frame.firstRef + frame.next * quint64(m_refSize), m_refSize);
                // A dictionary stores all its key references first and then the values in the same
                // order: of 6 references, 0 to 2 are keys.
                const bool isKey =
                    (m_bytes[m_offsets[frame.object]] >> 4) == 0xD && frame.next < frame.refCount / 2;
                // Advanced before the child is looked at, because open() may move the frames in
                // memory.
                ++frame.next;
                if (child >= m_count)
                    return u"object %1 of the binary property list refers to object %2, "
                           u"which does not exist"_s.arg(frame.object)
                               .arg(child);
                if (isKey) {
                    if (auto failure = keyProblem(child))
                        return failure;
                }
                if (m_walked[child].state == Open)
                    return u"object %1 of the binary property list contains itself"_s.arg(child);
                // Reusing the stored result keeps the walk to one pass over each object, while the
                // expansion still counts a shared object once per reference.
                if (m_walked[child].state == Done) {
                    if (auto failure = add(frame, m_walked[child].depth, m_walked[child].values))
                        return failure;
                    continue;
                }
                // A scalar ends where it starts: no frame for it.
                const int childType = m_bytes[m_offsets[child]] >> 4;
                if (childType < 0xA || childType > 0xD) {
                    // The scalar counts as a level of its own, with depth 1. keyChecked is carried
                    // over because the assignment replaces the whole record.
                    m_walked[child] = {Done, m_walked[child].keyChecked, 1, 1};
                    if (auto failure = add(frame, 1, 1))
                        return failure;
                    continue;
                }
                if (auto failure = open(child))
                    return failure;
                continue;
            }
            // A copy, since pop_back() destroys the frame it refers to.
            const Frame done = frame;
            m_stack.pop_back();
            m_walked[done.object] = {Done, m_walked[done.object].keyChecked, done.deepest + 1, done.values};
            // Finished children can add depth that the stack never had: a chain of 300 arrays
            // walked earlier and then referred to from the end of another chain of 300 makes 600
            // levels.
            if (done.deepest + 1 > PropertyList::maximumDepth)
                return u"the property list is nested more than %1 levels deep"_s.arg(
                    PropertyList::maximumDepth);
            if (!m_stack.empty()) {
                if (auto failure = add(m_stack.back(), done.deepest + 1, done.values))
                    return failure;
            }
        }
        return std::nullopt;
    }

    const uchar *m_bytes;
    quint64 m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_tableOffset = 0;
    std::vector<quint64> m_offsets;
    // Per object: where the walk is, whether it was checked as a key, its depth and expansion.
    struct Walked {
        uchar state = Unvisited;
        bool keyChecked = false;
        int depth = 0;
        qint64 values = 0;
    };
    std::vector<Walked> m_walked;
    std::vector<Frame> m_stack;
};

// Reads a binary plist that passed BinaryStructureCheck straight into values. The library's
// reader leaves its arrays without an index, so reading them item by item through it is
// quadratic; here each object is read once and shared objects are shared QVariants.
class BinaryReader : protected BinaryStructureCheck {
public:
    using BinaryStructureCheck::BinaryStructureCheck;

    Result<QVariant> read()
    {
        // problem() has to come first: it fills the tables used below and refuses cycles and deep
        // nesting, which would otherwise make the recursion through object() endless or too deep.
        if (const std::optional<QString> failure = problem())
            return Error{*failure};
        m_read.assign(m_count, false);
        m_memo.assign(m_count, QVariant());
        return object(readBigEndian(m_bytes + m_size - 32 + 16, 8));
    }

protected:
    // The content of a string or data object, checked against the end of the object area.
    std::optional<QByteArrayView> content(quint64 index, quint64 unit)
    {
        quint64 length = 0;
        quint64 pos = 0;
        // length counts characters, so it is compared with the room left divided by the bytes per
        // character. The view points into the source bytes and lives as long as they do.
        if (!lengthOf(index, length, pos) || length > (m_tableOffset - pos) / unit)
            return std::nullopt;
        return QByteArrayView(reinterpret_cast<const char *>(m_bytes + pos), qsizetype(length * unit));
    }

    // The width bytes after the marker of a scalar object, or null when they leave the object area.
    const uchar *payload(quint64 index, quint64 width) const
    {
        // Cannot pass m_tableOffset, since problem() has placed each offset below it; the
        // subtraction is therefore never negative.
        const quint64 pos = m_offsets[index] + 1;
        return width <= m_tableOffset - pos ? m_bytes + pos : nullptr;
    }

    // Reads an object at its first use and returns the remembered value afterwards. Containers
    // come back here for their items through array() and dictionary(). Errors are not remembered,
    // because the first one ends the whole read.
    Result<QVariant> object(quint64 index)
    {
        if (m_read[index])
            return m_memo[index];
        Result<QVariant> value = scalarOrContainer(index);
        if (value) {
            m_memo[index] = *value;
            m_read[index] = true;
        }
        return value;
    }

    Result<QVariant> scalarOrContainer(quint64 index)
    {
        const uchar marker = m_bytes[m_offsets[index]];
        const int info = marker & 0xf;
        switch (marker >> 4) {
        case 0x0:
            // 0x08 is false and 0x09 is true; other markers of this group end in the unknown type
            // error.
            if (info == 0x8 || info == 0x9)
                return QVariant(info == 0x9);
            break;
        case 0x1: {
            if (info > 4)
                break;
            const quint64 width = quint64(1) << info;
            const uchar *bytes = payload(index, width);
            if (!bytes)
                return Error{u"an integer is cut short"_s};
            // 1, 2 and 4 bytes are unsigned, 8 bytes signed; 16 bytes hold an unsigned 64-bit
            // value in their lower half.
            const quint64 raw = width == 16 ? readBigEndian(bytes + 8, 8) : readBigEndian(bytes, int(width));
            // Values that fit qint64 stay qint64 even when stored in 16 bytes; just the larger
            // ones become quint64.
            if (width == 16 && raw > quint64(std::numeric_limits<qint64>::max()))
                return QVariant::fromValue(raw);
            // The single byte FF gives 255, while eight bytes FF give -1, because the cast
            // reinterprets a full 64-bit pattern.
            return QVariant(qint64(raw));
        }
        case 0x2: {
            if (info != 2 && info != 3)
                break;
            const uchar *bytes = payload(index, quint64(1) << info);
            if (!bytes)
                return Error{u"a real number is cut short"_s};
            if (info == 2) {
                const auto bits = quint32(readBigEndian(bytes, 4));
                float value = 0;
                std::memcpy(&value, &bits, sizeof value);
                // Widening a float to double is exact.
                return QVariant(double(value));
            }
            const quint64 bits = readBigEndian(bytes, 8);
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return QVariant(value);
        }
        case 0x3: {
            const uchar *bytes = info == 3 ? payload(index, 8) : nullptr;
            if (!bytes)
                return Error{u"a date cannot be read"_s};
            return dateFromBinary(bytes);
        }
        case 0x4: {
            const auto bytes = content(index, 1);
            if (!bytes)
                return Error{u"a data value is longer than the file"_s};
            // A deep copy, so the value does not depend on the source bytes.
            return QVariant(bytes->toByteArray());
        }
        case 0x5:
        case 0x6:
            return string(index);
        case 0x8: {
            // The low half of the marker is the width minus one: 0x80 has one byte, 0x81 two. More
            // than 8 bytes would not fit the quint64 of a PlistUid.
            const uchar *bytes = payload(index, quint64(info) + 1);
            if (!bytes || info > 7)
                return Error{u"a UID cannot be read"_s};
            return QVariant::fromValue(PlistUid{readBigEndian(bytes, info + 1)});
        }
        case 0xA:
        // A set becomes a list in its stored order.
        case 0xC:
            return array(index);
        case 0xD:
            return dictionary(index);
        default:
            break;
        }
        return Error{u"the property list holds a value of an unknown type"_s};
    }

    Result<QString> stringAt(quint64 index)
    {
        const bool wide = (m_bytes[m_offsets[index]] >> 4) == 0x6;
        const auto bytes = content(index, wide ? 2 : 1);
        if (!bytes)
            return Error{u"a string is longer than the file"_s};
        // One-byte strings are read as UTF-8 and not just as ASCII, so bytes from 0x80 up are
        // accepted when they form valid sequences.
        if (!wide) {
            const auto text = strictUtf8(bytes->data(), bytes->size());
            if (!text)
                return Error{u"a string is not valid UTF-8"_s};
            return *text;
        }
        // A leading U+FEFF is a character of the string, as in the UTF-8 case: dropped, a string
        // would lose it on every round trip.
        QStringDecoder decoder(QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        QString text = decoder(*bytes);
        if (decoder.hasError())
            return Error{u"a string is not valid UTF-16"_s};
        return text;
    }

    Result<QVariant> string(quint64 index)
    {
        Result<QString> text = stringAt(index);
        if (!text)
            return Error{text.error()};
        return QVariant(std::move(text).value());
    }

    // Does no bounds check: n must be below the count that references() gave for the same
    // container.
    quint64 referenceAt(quint64 first, quint64 n) const
    {
        return readBigEndian(m_bytes + first + n * quint64(m_refSize), m_refSize);
    }

    Result<QVariant> array(quint64 index)
    {
        quint64 first = 0;
        quint64 count = 0;
        // The result can be ignored because walk() has already accepted the count of each
        // container reachable from the top object. That also bounds the reserve() below by the
        // size of the file.
        references(index, first, count);
        QVariantList list;
        list.reserve(qsizetype(count));
        for (quint64 i = 0; i < count; ++i) {
            Result<QVariant> item = object(referenceAt(first, i));
            if (!item)
                return item;
            list.append(std::move(item).value());
        }
        return QVariant(std::move(list));
    }

    Result<QVariant> dictionary(quint64 index)
    {
        quint64 first = 0;
        quint64 count = 0;
        references(index, first, count);
        const quint64 entries = count / 2;
        QVariantMap map;
        for (quint64 i = 0; i < entries; ++i) {
            const quint64 keyIndex = referenceAt(first, i);
            // The key may have been read before, as a key or as an ordinary value; both leave the
            // same QString in the memo.
            if (!m_read[keyIndex]) {
                // Keys were checked to be strings; a key read once is shared by every dictionary.
                Result<QVariant> key = string(keyIndex);
                if (!key)
                    return key;
                m_memo[keyIndex] = *key;
                m_read[keyIndex] = true;
            }
            Result<QVariant> value = object(referenceAt(first, entries + i));
            if (!value)
                return value;
            // Written dictionaries come in key order: the hint makes each insertion constant time.
            map.insert(map.cend(), *static_cast<const QString *>(m_memo[keyIndex].constData()),
                       std::move(value).value());
        }
        return QVariant(std::move(map));
    }

    std::vector<bool> m_read;
    std::vector<QVariant> m_memo;
};

// The bytes a BinaryReader walks, owned by the reader in place.
struct OwnedBytes {
    QByteArray bytes;
};

} // namespace

namespace PropertyListDetail {

// BinaryReader points into data for the length of this call; the returned values hold copies.
Result<QVariant> readBinary(const QByteArray &data)
{
    return BinaryReader(data).read();
}

} // namespace PropertyListDetail

class BinaryPropertyList::Reader : private OwnedBytes, public BinaryReader {
public:
    // Bases are built in the order of the class line, so bytes exists before BinaryReader takes
    // its pointer. Swapping the two bases would hand it an array not yet constructed, and changing
    // bytes later could move the buffer away.
    explicit Reader(QByteArray data) : OwnedBytes{std::move(data)}, BinaryReader(bytes) {}

    // Has to succeed before any other method is called, as they index the tables it fills.
    std::optional<QString> check() { return problem(); }
    quint64 topObject() const { return readBigEndian(m_bytes + m_size - 32 + 16, 8); }

    // Judges by the marker alone. An integer or a real with an invalid width still has its type
    // here, and scalarValue() reports the error.
    Type typeOf(quint64 object) const
    {
        const uchar marker = m_bytes[m_offsets[object]];
        switch (marker >> 4) {
        case 0x0:
            return marker == 0x08 || marker == 0x09 ? Type::Boolean : Type::Other;
        case 0x1:
            return Type::Integer;
        case 0x2:
            return Type::Real;
        case 0x3:
            return Type::Date;
        case 0x4:
            return Type::Data;
        case 0x5:
        case 0x6:
            return Type::String;
        case 0x8:
            return Type::Uid;
        case 0xA:
        case 0xC:
            return Type::Array;
        case 0xD:
            return Type::Dictionary;
        default:
            return Type::Other;
        }
    }

    // The n-th reference of a container; keys and values of a dictionary both count.
    quint64 reference(quint64 container, quint64 n) const
    {
        quint64 first = 0;
        quint64 count = 0;
        // 0 stands for no such reference but is also a valid object number, so callers have to
        // keep n below the count.
        if (!references(container, first, count) || n >= count)
            return 0;
        return referenceAt(first, n);
    }

    // Gives the start and the count in one go, so that a loop can use referenceAt() without
    // decoding the container's length for each item.
    bool locate(quint64 container, quint64 &first, quint64 &count) const
    {
        return references(container, first, count);
    }
    using BinaryReader::referenceAt;

    quint64 referenceCount(quint64 container) const
    {
        quint64 first = 0;
        quint64 count = 0;
        return references(container, first, count) ? count : 0;
    }

    static bool isAscii(QStringView text)
    {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    }

    // One-byte characters against a text: equal when each byte is its character.
    static bool sameBytes(const uchar *bytes, quint64 length, QStringView text)
    {
        if (length != quint64(text.size()))
            return false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (bytes[i] != text[i].unicode())
                return false;
        }
        return true;
    }

    bool equals(quint64 object, QStringView text) const
    {
        // Keys are short ASCII strings, their length in the marker: compared right there.
        const quint64 offset = m_offsets[object];
        const uchar marker = m_bytes[offset];
        // A length of 15 in the marker means a separate length object and goes the long way below.
        // The last test keeps the characters inside the object area.
        if ((marker >> 4) == 0x5 && (marker & 0xf) != 0xf && (marker & 0xf) <= m_tableOffset - offset - 1) {
            const quint64 length = marker & 0xf;
            const uchar *bytes = m_bytes + offset + 1;
            const bool storedAscii = std::all_of(bytes, bytes + length, [](uchar c) { return c < 0x80; });
            // ASCII bytes equal to the characters mean an ASCII text of the same length.
            if (storedAscii)
                return sameBytes(bytes, length, text);
        }
        const uchar type = m_bytes[m_offsets[object]] >> 4;
        if (type != 0x5 && type != 0x6)
            return false;
        const bool wide = type == 0x6;
        quint64 length = 0;
        quint64 pos = 0;
        if (!lengthOf(object, length, pos) || length > (m_tableOffset - pos) / (wide ? 2 : 1))
            return false;
        const uchar *bytes = m_bytes + pos;
        // Both sides are UTF-16 code units, so they are compared without decoding and a surrogate
        // pair simply counts as two.
        if (wide) {
            if (length != quint64(text.size()))
                return false;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i].unicode() != ((bytes[2 * i] << 8) | bytes[2 * i + 1]))
                    return false;
            }
            return true;
        }
        // Lengths in bytes and in characters differ here: U+00E9 is one character but the two
        // bytes C3 A9.
        if (!isAscii(text)) {
            // Only decoded can UTF-8 bytes be compared with other characters.
            const auto decoded = strictUtf8(reinterpret_cast<const char *>(bytes), qsizetype(length));
            return decoded && *decoded == text;
        }
        // An ASCII text needs no decoding: a stored byte from 0x80 up equals none of its
        // characters.
        return sameBytes(bytes, length, text);
    }

    std::optional<quint64> find(quint64 dictionary, QStringView key) const
    {
        quint64 first = 0;
        quint64 count = 0;
        if (!references(dictionary, first, count))
            return std::nullopt;
        const quint64 entries = count / 2;
        std::optional<quint64> found;
        for (quint64 n = 0; n < entries; ++n) {
            // The loop goes on after a match, so the last of several equal keys wins, just as in
            // dictionary().
            if (equals(referenceAt(first, n), key))
                found = referenceAt(first, entries + n);
        }
        return found;
    }

    quint64 uidValue(quint64 object) const
    {
        // The type is not tested, so the caller has to know that the object is a UID. One that
        // cannot be read gives 0, the same as a stored 0.
        const int info = m_bytes[m_offsets[object]] & 0xf;
        const uchar *bytes = info <= 7 ? payload(object, quint64(info) + 1) : nullptr;
        return bytes ? readBigEndian(bytes, info + 1) : 0;
    }

    std::optional<QByteArrayView> dataView(quint64 object) const
    {
        quint64 length = 0;
        quint64 pos = 0;
        // Unlike scalarValue() this copies nothing: the view points into the bytes this reader
        // owns and ends with it.
        if (typeOf(object) != Type::Data || !lengthOf(object, length, pos) || length > m_tableOffset - pos)
            return std::nullopt;
        return QByteArrayView(reinterpret_cast<const char *>(m_bytes + pos), qsizetype(length));
    }

    Result<QVariant> scalarValue(quint64 object)
    {
        const Type type = typeOf(object);
        if (type == Type::Array || type == Type::Dictionary)
            return Error{u"a container is no single value"_s};
        // Calls scalarOrContainer() and not object(), because the memo vectors get their size in
        // read(), which is not run for a Reader. Containers are turned away above since array()
        // and dictionary() would go through that memo.
        return scalarOrContainer(object);
    }
};

// These are defaulted here, below the definition of Reader, because destroying an owned Reader
// needs the complete type.
BinaryPropertyList::BinaryPropertyList() = default;
BinaryPropertyList::~BinaryPropertyList() = default;
BinaryPropertyList::BinaryPropertyList(BinaryPropertyList &&) noexcept = default;
BinaryPropertyList &BinaryPropertyList::operator=(BinaryPropertyList &&) noexcept = default;

Result<BinaryPropertyList> BinaryPropertyList::open(const QByteArray &data)
{
    const auto failure = notAPropertyList;
    Result<QByteArray> prepared = propertyListBytes(data);
    if (!prepared)
        return Error{prepared.error()};
    QByteArray bytes = std::move(*prepared);
    // Tests the general header alone; the exact version is left to the structure check, which has
    // its own message for it.
    if (!bytes.startsWith("bplist"))
        return failure(u"it is no binary property list"_s);
    auto reader = std::make_unique<Reader>(std::move(bytes));
    // No list is handed out before the check has passed, and the accessors below depend on that.
    if (const std::optional<QString> problem = reader->check())
        return failure(*problem);
    BinaryPropertyList list;
    list.d = std::move(reader);
    return list;
}

// Like the other accessors this uses d without a test, so the list must come from a successful
// open() and must not have been moved from.
quint64 BinaryPropertyList::top() const
{
    return d->topObject();
}

BinaryPropertyList::Type BinaryPropertyList::type(quint64 object) const
{
    return d->typeOf(object);
}

quint64 BinaryPropertyList::size(quint64 container) const
{
    const quint64 references = d->referenceCount(container);
    // A dictionary has two references per entry. Objects that are no containers have size 0.
    return type(container) == Type::Dictionary ? references / 2 : references;
}

// Decodes the length of the array at each call; for a loop, elements() does that once.
quint64 BinaryPropertyList::element(quint64 array, quint64 n) const
{
    return d->reference(array, n);
}

BinaryPropertyList::Elements BinaryPropertyList::elements(quint64 array) const
{
    Elements elements;
    // Only arrays and sets are located. Any other type, or a count that does not fit, leaves the
    // Elements value as initialised.
    if (type(array) == Type::Array && !d->locate(array, elements.first, elements.count))
        elements = {};
    return elements;
}

quint64 BinaryPropertyList::element(const Elements &elements, quint64 n) const
{
    // An index past the end gives 0, which is also a valid object number.
    return n < elements.count ? d->referenceAt(elements.first, n) : 0;
}

quint64 BinaryPropertyList::keyAt(quint64 dictionary, quint64 n) const
{
    // Keys come first among the references. From size() on, n would reach the values instead of
    // failing.
    return d->reference(dictionary, n);
}

quint64 BinaryPropertyList::valueAt(quint64 dictionary, quint64 n) const
{
    // With 3 entries, the value of entry 1 is reference 3 + 1 = 4.
    return d->reference(dictionary, size(dictionary) + n);
}

std::optional<quint64> BinaryPropertyList::find(quint64 dictionary, QStringView key) const
{
    // An array has references too, and without this test its first half would be taken for keys.
    if (type(dictionary) != Type::Dictionary)
        return std::nullopt;
    return d->find(dictionary, key);
}

bool BinaryPropertyList::stringEquals(quint64 string, QStringView text) const
{
    // Gives false for an object that is no string, so no test of the type is needed before.
    return d->equals(string, text);
}

quint64 BinaryPropertyList::uid(quint64 object) const
{
    return d->uidValue(object);
}

Result<QVariant> BinaryPropertyList::scalar(quint64 object) const
{
    // A container gives an error; its items are reached through element(), keyAt() and valueAt().
    return d->scalarValue(object);
}

std::optional<QByteArrayView> BinaryPropertyList::dataBytes(quint64 object) const
{
    // The view stays valid as long as the Reader behind this list; nullopt means the object is no
    // data value or does not fit in the file.
    return d->dataView(object);
}
