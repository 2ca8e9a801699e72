#include "platform/foundation/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSizeF>
#include <QStringDecoder>

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds from 1970-01-01 to 2001-01-01, the epoch of plist dates.
constexpr qint64 plistEpochMSecs = 978307200000;
// Plist dates further than this from 2001 (about 9,500 years) are refused.
constexpr double maximumDateSeconds = 3.0e11;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistFree>;

struct MallocFree {
    void operator()(void *memory) const { std::free(memory); }
};

// ---- binary plist bytes ----------------------------------------------------------------------

quint64 readBigEndian(const uchar *bytes, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

void appendBigEndian(QByteArray &out, quint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// A binary plist of one scalar object: how a value the library's API cannot express (a 16-byte
// unsigned integer, a date beyond 32-bit seconds) is handed to it.
QByteArray singleObjectBinary(uchar marker, const QByteArray &payload)
{
    QByteArray out = "bplist00";
    out.append(char(marker));
    out.append(payload);
    const quint64 tableOffset = quint64(out.size());
    out.append(char(8));             // offset of object 0
    out.append(QByteArray(6, '\0')); // unused, sort version
    out.append(char(1));             // offset size
    out.append(char(1));             // reference size
    appendBigEndian(out, 1, 8);      // object count
    appendBigEndian(out, 0, 8);      // top object
    appendBigEndian(out, tableOffset, 8);
    return out;
}

PlistNode nodeFromSingleObjectBinary(uchar marker, const QByteArray &payload)
{
    const QByteArray data = singleObjectBinary(marker, payload);
    plist_t node = nullptr;
    plist_from_bin(data.constData(), uint32_t(data.size()), &node);
    return PlistNode(node);
}

// The marker and bytes of a scalar node as the binary format writes them; empty on failure.
// The library's getters truncate dates to 32-bit seconds and hide the sign of big integers,
// the binary form keeps both.
std::optional<std::pair<uchar, QByteArray>> singleObjectOf(plist_t node)
{
    PlistNode copy(plist_copy(node));
    if (!copy)
        return std::nullopt;
    char *raw = nullptr;
    uint32_t length = 0;
    plist_to_bin(copy.get(), &raw, &length);
    std::unique_ptr<char, MallocFree> owner(raw);
    if (!raw || length < 8 + 32 + 2)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(raw);
    const uchar *trailer = bytes + length - 32;
    const int offsetSize = trailer[6];
    const quint64 top = readBigEndian(trailer + 16, 8);
    const quint64 tableOffset = readBigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || tableOffset + quint64(offsetSize) * (top + 1) > length - 32)
        return std::nullopt;
    const quint64 offset = readBigEndian(bytes + tableOffset + quint64(offsetSize) * top, offsetSize);
    if (offset < 8 || offset >= tableOffset)
        return std::nullopt;
    const uchar marker = bytes[offset];
    const quint64 width = quint64(1) << (marker & 0x7);
    if (width > tableOffset - offset - 1)
        return std::nullopt;
    return std::make_pair(marker, QByteArray(raw + offset + 1, qsizetype(width)));
}

// Walks the object graph of a binary plist before the library parses it. The library recurses
// once per level without a bound and copies shared objects for every reference, so a small
// hostile file could exhaust the stack or the memory; here depth, expansion, cycles, counts and
// references are checked in one pass over each object.
class BinaryStructureCheck {
public:
    explicit BinaryStructureCheck(const QByteArray &data)
        : m_bytes(reinterpret_cast<const uchar *>(data.constData())), m_size(quint64(data.size()))
    {
    }

    std::optional<QString> problem()
    {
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
        if (m_tableOffset < 9 || m_tableOffset > trailer || m_count == 0 || m_count > m_tableOffset - 8 ||
            m_count > (trailer - m_tableOffset) / quint64(m_offsetSize) || top >= m_count)
            return u"the binary property list has an invalid offset table"_s;
        m_offsets.resize(m_count);
        for (quint64 i = 0; i < m_count; ++i) {
            m_offsets[i] = readBigEndian(m_bytes + m_tableOffset + i * quint64(m_offsetSize), m_offsetSize);
            if (m_offsets[i] < 8 || m_offsets[i] >= m_tableOffset)
                return u"object %1 of the binary property list lies outside the file"_s.arg(i);
        }
        return walk(top);
    }

private:
    struct Frame {
        quint64 object = 0;
        quint64 firstRef = 0;
        quint64 refCount = 0;
        quint64 next = 0;
        int deepest = 0;
        qint64 values = 1;
    };
    enum State : uchar { Unvisited, Open, Done };

    // The declared length of a string, data or container object and where its content starts;
    // false when the length itself does not fit in the file.
    bool lengthOf(quint64 object, quint64 &length, quint64 &contentStart) const
    {
        quint64 pos = m_offsets[object];
        length = m_bytes[pos] & 0xf;
        ++pos;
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
        contentStart = pos;
        return true;
    }

    // Where the references of a container start and how many there are (keys and values of a
    // dictionary both count); false when the declared count does not fit in the file.
    bool references(quint64 object, quint64 &first, quint64 &count) const
    {
        const int type = m_bytes[m_offsets[object]] >> 4;
        count = 0;
        if (type != 0xA && type != 0xB && type != 0xC && type != 0xD)
            return true;
        quint64 length = 0;
        quint64 pos = 0;
        if (!lengthOf(object, length, pos))
            return false;
        const quint64 perEntry = type == 0xD ? 2 : 1;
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
        if (m_keyChecked[object])
            return std::nullopt;
        const int type = m_bytes[m_offsets[object]] >> 4;
        if (type != 0x5 && type != 0x6)
            return u"object %1 of the binary property list is a dictionary key but not a string"_s.arg(object);
        quint64 length = 0;
        quint64 pos = 0;
        const quint64 unit = type == 0x6 ? 2 : 1;
        if (!lengthOf(object, length, pos) || length > (m_tableOffset - pos) / unit)
            return u"object %1 of the binary property list declares more characters than the file holds"_s.arg(
                object);
        for (quint64 i = 0; i < length; ++i) {
            const uchar *c = m_bytes + pos + i * unit;
            if (c[0] == 0 && (unit == 1 || c[1] == 0))
                return u"a dictionary key holds a NUL character"_s;
        }
        m_keyChecked[object] = true;
        return std::nullopt;
    }

    std::optional<QString> open(quint64 object)
    {
        if (m_stack.size() >= size_t(PropertyList::maximumDepth))
            return u"the property list is nested more than %1 levels deep"_s.arg(PropertyList::maximumDepth);
        Frame frame;
        frame.object = object;
        if (!references(object, frame.firstRef, frame.refCount))
            return u"object %1 of the binary property list declares more entries than the file holds"_s.arg(
                object);
        m_state[object] = Open;
        m_stack.push_back(frame);
        return std::nullopt;
    }

    std::optional<QString> add(Frame &parent, int depth, qint64 values)
    {
        parent.deepest = std::max(parent.deepest, depth);
        parent.values += values;
        if (parent.values > PropertyList::maximumExpandedValues)
            return u"the binary property list expands to more than %1 values"_s.arg(
                PropertyList::maximumExpandedValues);
        return std::nullopt;
    }

    std::optional<QString> walk(quint64 top)
    {
        m_state.assign(m_count, Unvisited);
        m_depth.assign(m_count, 0);
        m_values.assign(m_count, 0);
        m_keyChecked.assign(m_count, false);
        if (auto failure = open(top))
            return failure;
        while (!m_stack.empty()) {
            Frame &frame = m_stack.back();
            if (frame.next < frame.refCount) {
                const quint64 child =
                    readBigEndian(m_bytes + frame.firstRef + frame.next * quint64(m_refSize), m_refSize);
                const bool isKey = (m_bytes[m_offsets[frame.object]] >> 4) == 0xD && frame.next < frame.refCount / 2;
                ++frame.next;
                if (child >= m_count)
                    return u"object %1 of the binary property list refers to object %2, "
                           u"which does not exist"_s.arg(frame.object)
                               .arg(child);
                if (isKey) {
                    if (auto failure = keyProblem(child))
                        return failure;
                }
                if (m_state[child] == Open)
                    return u"object %1 of the binary property list contains itself"_s.arg(child);
                if (m_state[child] == Done) {
                    if (auto failure = add(frame, m_depth[child], m_values[child]))
                        return failure;
                    continue;
                }
                if (auto failure = open(child))
                    return failure;
                continue;
            }
            const Frame done = frame;
            m_stack.pop_back();
            m_state[done.object] = Done;
            m_depth[done.object] = done.deepest + 1;
            m_values[done.object] = done.values;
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
    std::vector<uchar> m_state;
    std::vector<int> m_depth;
    std::vector<qint64> m_values;
    std::vector<bool> m_keyChecked;
    std::vector<Frame> m_stack;
};

// Counts element nesting of an XML plist before the library parses it (its parse and its free
// recurse per level). Comments, CDATA, processing instructions and declarations are skipped.
std::optional<QString> xmlNestingProblem(const QByteArray &data)
{
    const QByteArrayView text(data);
    int depth = 0;
    qsizetype pos = 0;
    const auto skipTo = [&](qsizetype from, QByteArrayView end) {
        const qsizetype found = text.indexOf(end, from);
        return found < 0 ? text.size() : found + end.size();
    };
    while ((pos = text.indexOf('<', pos)) >= 0) {
        const QByteArrayView rest = text.sliced(pos);
        if (rest.startsWith("<!--")) {
            pos = skipTo(pos + 4, "-->");
        } else if (rest.startsWith("<![CDATA[")) {
            pos = skipTo(pos + 9, "]]>");
        } else if (rest.startsWith("<?")) {
            pos = skipTo(pos + 2, "?>");
        } else if (rest.startsWith("<!")) {
            pos = skipTo(pos + 2, ">");
        } else {
            const qsizetype end = text.indexOf('>', pos);
            if (end < 0)
                break;
            if (rest.startsWith("</"))
                --depth;
            else if (text[end - 1] != '/' && ++depth > PropertyList::maximumDepth + 1)
                return u"the property list is nested more than %1 levels deep"_s.arg(
                    PropertyList::maximumDepth);
            pos = end + 1;
        }
    }
    return std::nullopt;
}

// ---- plist nodes to values -------------------------------------------------------------------

std::optional<QString> strictUtf8(const char *bytes, qsizetype length)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(bytes, length));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

Result<QDateTime> dateFromSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > maximumDateSeconds)
        return Error{u"a date lies outside the supported range"_s};
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + plistEpochMSecs, Qt::UTC);
}

Result<QVariant> dateValue(plist_t node)
{
    int32_t seconds = 0;
    int32_t micros = 0;
    plist_get_date_val(node, &seconds, &micros);
    const bool truncated =
        seconds == std::numeric_limits<int32_t>::min() || seconds == std::numeric_limits<int32_t>::max();
    if (!truncated && !(seconds == 0 && micros != 0)) {
        const double fraction = micros / 1e6;
        const Result<QDateTime> date = dateFromSeconds(seconds < 0 ? seconds - fraction : seconds + fraction);
        if (!date)
            return Error{date.error()};
        return QVariant(*date);
    }
    // Beyond 32-bit seconds, or within a second before 2001 where the getter loses the sign.
    const auto object = singleObjectOf(node);
    if (!object || object->first != 0x33 || object->second.size() != 8)
        return Error{u"a date cannot be read"_s};
    const quint64 bits = readBigEndian(reinterpret_cast<const uchar *>(object->second.constData()), 8);
    double exact = 0;
    std::memcpy(&exact, &bits, sizeof exact);
    const Result<QDateTime> date = dateFromSeconds(exact);
    if (!date)
        return Error{date.error()};
    return QVariant(*date);
}

QVariant integerValue(plist_t node)
{
    uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
    if (raw <= uint64_t(std::numeric_limits<qint64>::max()))
        return QVariant(qint64(raw));
    // Above int64 the library holds both negative numbers and 16-byte unsigned ones; only the
    // width of the binary form tells them apart.
    const auto object = singleObjectOf(node);
    if (object && object->first == 0x14)
        return QVariant::fromValue(quint64(raw));
    return QVariant(qint64(raw));
}

class NodeReader {
public:
    explicit NodeReader(bool fromXml) : m_fromXml(fromXml) {}

    Result<QVariant> read(plist_t node, int depth)
    {
        if (!node)
            return Error{u"the property list is incomplete"_s};
        if (depth > PropertyList::maximumDepth)
            return Error{
                u"the property list is nested more than %1 levels deep"_s.arg(PropertyList::maximumDepth)};
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return QVariant(value != 0);
        }
        case PLIST_UINT:
            return integerValue(node);
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return QVariant(value);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char *text = plist_get_string_ptr(node, &length);
            if (!text && length > 0)
                return Error{u"a string cannot be read"_s};
            const auto string = strictUtf8(text ? text : "", qsizetype(length));
            if (!string)
                return Error{u"a string is not valid UTF-8"_s};
            return QVariant(*string);
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char *bytes = plist_get_data_ptr(node, &length);
            if (!bytes && length > 0)
                return Error{u"a data value cannot be read"_s};
            return QVariant(QByteArray(bytes ? bytes : "", qsizetype(length)));
        }
        case PLIST_DATE:
            return dateValue(node);
        case PLIST_UID: {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            return QVariant::fromValue(PlistUid{value});
        }
        case PLIST_ARRAY:
            return readArray(node, depth);
        case PLIST_DICT:
            return readDictionary(node, depth);
        case PLIST_KEY:
        case PLIST_NONE:
            break;
        }
        return Error{u"the property list holds a value of an unknown type"_s};
    }

private:
    Result<QVariant> readArray(plist_t node, int depth)
    {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        list.reserve(size);
        for (uint32_t i = 0; i < size; ++i) {
            Result<QVariant> item = read(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return item;
            list.append(std::move(item).value());
        }
        return QVariant(list);
    }

    Result<QVariant> readDictionary(plist_t node, int depth)
    {
        plist_dict_iter rawIter = nullptr;
        plist_dict_new_iter(node, &rawIter);
        std::unique_ptr<void, MallocFree> iter(rawIter);
        if (!iter)
            return Error{u"a dictionary cannot be read"_s};
        QVariantMap map;
        for (;;) {
            char *rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter.get(), &rawKey, &item);
            std::unique_ptr<char, MallocFree> key(rawKey);
            if (!item)
                break;
            if (!key)
                return Error{u"a dictionary has an entry without a key"_s};
            const auto name = strictUtf8(key.get(), qsizetype(std::strlen(key.get())));
            if (!name)
                return Error{u"a dictionary key is not valid UTF-8"_s};
            Result<QVariant> value = read(item, depth + 1);
            if (!value)
                return value;
            map.insert(*name, std::move(value).value());
        }
        // XML has no UID element; it spells one as a dictionary holding only "CF$UID".
        if (m_fromXml && map.size() == 1) {
            const QVariant uid = map.value(u"CF$UID"_s);
            if (uid.typeId() == QMetaType::LongLong && uid.toLongLong() >= 0)
                return QVariant::fromValue(PlistUid{quint64(uid.toLongLong())});
        }
        return QVariant(map);
    }

    bool m_fromXml;
};

// ---- values to plist nodes -------------------------------------------------------------------

Result<PlistNode> nodeFromValue(const QVariant &value, int depth);

Result<PlistNode> dateNode(const QDateTime &date)
{
    if (!date.isValid())
        return Error{u"a property list cannot hold an invalid date"_s};
    const qint64 msecs = date.toMSecsSinceEpoch() - plistEpochMSecs;
    const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    const qint64 micros = (msecs - seconds * 1000) * 1000;
    if (std::fabs(double(seconds)) > maximumDateSeconds)
        return Error{u"a date lies outside the supported range"_s};
    if (seconds > std::numeric_limits<int32_t>::min() && seconds < std::numeric_limits<int32_t>::max())
        return PlistNode(plist_new_date(int32_t(seconds), int32_t(micros)));
    const double exact = double(msecs) / 1000.0;
    quint64 bits = 0;
    std::memcpy(&bits, &exact, sizeof bits);
    QByteArray payload;
    appendBigEndian(payload, bits, 8);
    PlistNode node = nodeFromSingleObjectBinary(0x33, payload);
    if (!node)
        return Error{u"a date lies outside the supported range"_s};
    return node;
}

Result<PlistNode> unsignedNode(quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return PlistNode(plist_new_uint(value));
    // The binary format keeps integers above int64 as 16 bytes, upper half zero.
    QByteArray payload(8, '\0');
    appendBigEndian(payload, value, 8);
    PlistNode node = nodeFromSingleObjectBinary(0x14, payload);
    if (!node)
        return Error{u"an integer cannot be stored"_s};
    return node;
}

Result<PlistNode> stringNode(const QString &text)
{
    if (text.contains(QChar(0)))
        return Error{u"a property list string cannot hold a NUL character"_s};
    return PlistNode(plist_new_string(text.toUtf8().constData()));
}

template <typename Map> Result<PlistNode> dictionaryNode(const Map &map, int depth)
{
    PlistNode dict(plist_new_dict());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().contains(QChar(0)))
            return Error{u"a property list key cannot hold a NUL character"_s};
        Result<PlistNode> item = nodeFromValue(it.value(), depth + 1);
        if (!item)
            return item;
        plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), item->release());
    }
    return dict;
}

template <typename List> Result<PlistNode> arrayNode(const List &list, int depth)
{
    PlistNode array(plist_new_array());
    for (const auto &element : list) {
        Result<PlistNode> item = nodeFromValue(QVariant(element), depth + 1);
        if (!item)
            return item;
        plist_array_append_item(array.get(), item->release());
    }
    return array;
}

Result<PlistNode> nodeFromValue(const QVariant &value, int depth)
{
    if (depth > PropertyList::maximumDepth)
        return Error{
            u"a property list cannot be nested more than %1 levels deep"_s.arg(PropertyList::maximumDepth)};
    if (!value.isValid())
        return Error{u"a property list cannot hold an empty value"_s};
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return dictionaryNode(value.toMap(), depth);
    case QMetaType::QVariantHash:
        return dictionaryNode(value.toHash(), depth);
    case QMetaType::QVariantList:
        return arrayNode(value.toList(), depth);
    case QMetaType::QStringList:
        return arrayNode(value.toStringList(), depth);
    case QMetaType::QString:
        return stringNode(value.toString());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return PlistNode(plist_new_data(bytes.constData(), uint64_t(bytes.size())));
    }
    case QMetaType::Bool:
        return PlistNode(plist_new_bool(value.toBool() ? 1 : 0));
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return PlistNode(plist_new_uint(uint64_t(value.toLongLong())));
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return unsignedNode(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return PlistNode(plist_new_real(value.toDouble()));
    case QMetaType::QDateTime:
        return dateNode(value.toDateTime());
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<PlistUid>())
        return PlistNode(plist_new_uid(value.value<PlistUid>().value));
    return Error{
        u"a property list cannot hold a value of type %1"_s.arg(QLatin1String(value.metaType().name()))};
}

// ---- geometry text -------------------------------------------------------------------------

QString number(double value)
{
    return QString::number(value == 0 ? 0.0 : value, 'g', QLocale::FloatingPointShortest);
}

const QString numberPattern = uR"(\s*([-+]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?)\s*)"_s;
const QString pairPattern = uR"(\s*\{)"_s + numberPattern + u',' + numberPattern + uR"(\}\s*)"_s;

std::optional<std::vector<double>> numbersMatching(const QRegularExpression &pattern, const QString &text)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    std::vector<double> numbers;
    for (int i = 1; i <= match.lastCapturedIndex(); ++i) {
        bool ok = false;
        const double value = match.captured(i).toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        numbers.push_back(value);
    }
    return numbers;
}

} // namespace

namespace PropertyList {

Result<QVariant> fromData(const QByteArray &input)
{
    const auto failure = [](const QString &detail) {
        return Error{u"Not a valid property list: "_s + detail};
    };
    QByteArray data = input;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    if (data.trimmed().isEmpty())
        return failure(u"the data is empty"_s);
    if (quint64(data.size()) > std::numeric_limits<uint32_t>::max())
        return failure(u"the data is too large"_s);
    const bool binary = data.startsWith("bplist");
    const std::optional<QString> problem =
        binary ? BinaryStructureCheck(data).problem() : xmlNestingProblem(data);
    if (problem)
        return failure(*problem);
    plist_t raw = nullptr;
    if (binary)
        plist_from_bin(data.constData(), uint32_t(data.size()), &raw);
    else
        plist_from_xml(data.constData(), uint32_t(data.size()), &raw);
    const PlistNode root(raw);
    if (!root)
        return failure(binary ? u"the binary data is damaged"_s : u"the XML is malformed or not a plist"_s);
    Result<QVariant> value = NodeReader(!binary).read(root.get(), 0);
    if (!value)
        return failure(value.error());
    return value;
}

Result<QByteArray> encode(const QVariant &value, Format format)
{
    Result<PlistNode> node = nodeFromValue(value, 0);
    if (!node)
        return Error{u"Cannot write the property list: "_s + node.error()};
    char *raw = nullptr;
    uint32_t length = 0;
    if (format == Format::Binary)
        plist_to_bin(node->get(), &raw, &length);
    else
        plist_to_xml(node->get(), &raw, &length);
    const std::unique_ptr<char, MallocFree> owner(raw);
    if (!raw || length == 0)
        return Error{u"Cannot write the property list"_s};
    return QByteArray(raw, qsizetype(length));
}

QByteArray toData(const QVariant &value, Format format)
{
    Result<QByteArray> data = encode(value, format);
    return data ? std::move(data).value() : QByteArray();
}

Result<QVariant> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{u"Cannot open \"%1\": %2"_s.arg(path, file.errorString())};
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error{u"Cannot read \"%1\": %2"_s.arg(path, file.errorString())};
    Result<QVariant> value = fromData(data);
    if (!value)
        return Error{u"\"%1\": %2"_s.arg(path, value.error())};
    return value;
}

Result<void> writeFile(const QString &path, const QVariant &value, Format format)
{
    const Result<QByteArray> data = encode(value, format);
    if (!data)
        return Error{data.error()};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{u"Cannot write \"%1\": %2"_s.arg(path, file.errorString())};
    if (file.write(*data) != data->size() || !file.commit())
        return Error{u"Cannot write \"%1\": %2"_s.arg(path, file.errorString())};
    return success();
}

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
    return u'{' + stringFromPoint(rect.topLeft()) + u", "_s + stringFromSize(rect.size()) + u'}';
}

std::optional<QPointF> pointFromString(const QString &text)
{
    static const QRegularExpression pattern(u'^' + pairPattern + u'$');
    const auto numbers = numbersMatching(pattern, text);
    if (!numbers)
        return std::nullopt;
    return QPointF((*numbers)[0], (*numbers)[1]);
}

std::optional<QSizeF> sizeFromString(const QString &text)
{
    const auto point = pointFromString(text);
    if (!point)
        return std::nullopt;
    return QSizeF(point->x(), point->y());
}

std::optional<QRectF> rectFromString(const QString &text)
{
    static const QRegularExpression pattern(uR"(^\s*\{)"_s + pairPattern + u',' + pairPattern +
                                            uR"(\}\s*$)"_s);
    const auto numbers = numbersMatching(pattern, text);
    if (!numbers)
        return std::nullopt;
    return QRectF((*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]);
}

} // namespace PropertyList
