/*
 * Converts property lists between bytes and QVariant trees. Input that starts with "bplist" goes
 * to readBinary; anything else is checked for nesting, parsed as XML by libplist and turned into
 * values by NodeReader. Writing makes the binary form first in either case, and for XML the
 * library converts those bytes. Where the library's getters lose part of a date or an integer, the
 * single node is written in binary form and read from there. Errors travel up as Result values,
 * and the public functions add the context to their text.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/PropertyListDetail.h"
#include "platform/foundation/PropertyListWriter.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

using namespace Qt::StringLiterals;

using namespace PropertyListDetail;

namespace {

// The marker and bytes of a scalar node as the binary format writes them; empty on failure.
// The library's getters truncate dates to 32-bit seconds and hide the sign of big integers,
// the binary form keeps both.
std::optional<std::pair<uchar, QByteArray>> singleObjectOf(plist_t node)
{
    // The copy is a root of its own, so the binary form below holds just this one object.
    PlistNode copy(plist_copy(node));
    if (!copy)
        return std::nullopt;
    char *raw = nullptr;
    uint32_t length = 0;
    plist_to_bin(copy.get(), &raw, &length);
    std::unique_ptr<char, MallocFree> owner(raw);
    // The least that can hold an object: the 8-byte header, a marker, one entry of the offset
    // table and the 32-byte trailer.
    if (!raw || length < 8 + 32 + 2)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(raw);
    // The trailer has the width of an offset entry at byte 6, the number of the top object at byte
    // 16 and the start of the offset table at byte 24.
    const uchar *trailer = bytes + length - 32;
    const int offsetSize = trailer[6];
    const quint64 top = readBigEndian(trailer + 16, 8);
    const quint64 tableOffset = readBigEndian(trailer + 24, 8);
    // The top object's entry must end before the trailer. A lone date takes bytes 8 to 16, its
    // table starts at 17 and the length is 50, so 17 + 1 * (0 + 1) = 18 just fits.
    if (offsetSize < 1 || offsetSize > 8 || tableOffset + quint64(offsetSize) * (top + 1) > length - 32)
        return std::nullopt;
    const quint64 offset = readBigEndian(bytes + tableOffset + quint64(offsetSize) * top, offsetSize);
    // Objects lie between the header and the offset table.
    if (offset < 8 || offset >= tableOffset)
        return std::nullopt;
    const uchar marker = bytes[offset];
    // For numbers and dates the low bits of the marker are the power of two of the byte count:
    // 0x33 gives 8 bytes, 0x14 gives 16.
    const quint64 width = quint64(1) << (marker & 0x7);
    // The value's bytes must end before the offset table; the date above has 17 - 8 - 1 = 8 bytes
    // of room and needs all of them.
    if (width > tableOffset - offset - 1)
        return std::nullopt;
    return std::make_pair(marker, QByteArray(raw + offset + 1, qsizetype(width)));
}

// Counts element nesting of an XML plist before the library parses it (its parse and its free
// recurse per level). Comments, CDATA, processing instructions and declarations are skipped.
std::optional<QString> xmlNestingProblem(const QByteArray &data)
{
    const QByteArrayView text(data);
    int depth = 0;
    qsizetype pos = 0;
    // Answers the position after the closing mark, or the end of the text when it is missing,
    // which ends the loop. Callers start behind the opening mark so that its own characters are
    // not taken for the closing one.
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
            // A tag that never closes ends the count; judging the malformed text is left to the
            // parser.
            const qsizetype end = text.indexOf('>', pos);
            if (end < 0)
                break;
            // An end tag goes up one level, a start tag down one, and a self-closing tag such as
            // <true/> changes nothing. The plist element itself takes a level, hence the 1 added
            // to the limit: <plist><array><true/></array></plist> reaches depth 2.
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

// The XML form writes a date's year as a plain number (1 BC as 0) and reads back years 0 to 9999
// only: a date outside them would come back as another date, so it is not written as XML. The
// binary form holds every date the range allows. The value was written as binary before, so its
// nesting is bounded.
std::optional<QString> xmlDateProblem(const QVariant &value)
{
    // A list of values still to visit takes the place of recursion. It points into the caller's
    // tree, which is not changed meanwhile, so nothing is copied.
    std::vector<const QVariant *> pending{&value};
    while (!pending.empty()) {
        const QVariant *next = pending.back();
        pending.pop_back();
        switch (next->typeId()) {
        case QMetaType::QVariantMap:
            for (const QVariant &child : *static_cast<const QVariantMap *>(next->constData()))
                pending.push_back(&child);
            break;
        case QMetaType::QVariantHash:
            for (const QVariant &child : *static_cast<const QVariantHash *>(next->constData()))
                pending.push_back(&child);
            break;
        case QMetaType::QVariantList:
            for (const QVariant &child : *static_cast<const QVariantList *>(next->constData()))
                pending.push_back(&child);
            break;
        case QMetaType::QDateTime: {
            // Qt counts 1 BC as year -1.
            const int year = static_cast<const QDateTime *>(next->constData())->toUTC().date().year();
            // -1 passes, as it is written as year 0; -2 and 10000 are refused. The year is taken
            // in UTC because near New Year it can differ from the local one.
            if (year < -1 || year > 9999)
                return u"the XML form cannot hold a date in the year %1"_s.arg(year);
            break;
        }
        default:
            break;
        }
    }
    return std::nullopt;
}

Result<QVariant> dateValue(plist_t node)
{
    int32_t seconds = 0;
    int32_t micros = 0;
    plist_get_date_val(node, &seconds, &micros);
    // A getter result at either end of the 32-bit range may stand for any date beyond it, so such
    // a date is read from its binary form instead.
    const bool truncated =
        seconds == std::numeric_limits<int32_t>::min() || seconds == std::numeric_limits<int32_t>::max();
    // Zero seconds with a fraction is ambiguous: half a second after the start of 2001 and half a
    // second before it look the same here.
    if (!truncated && !(seconds == 0 && micros != 0)) {
        // The microseconds carry no sign, so the fraction is moved away from zero with the
        // seconds: -3 and 250000 make -3.25.
        const double fraction = micros / 1e6;
        const Result<QDateTime> date = dateFromSeconds(seconds < 0 ? seconds - fraction : seconds + fraction);
        if (!date)
            return Error{date.error()};
        return QVariant(*date);
    }
    // Beyond 32-bit seconds, or within a second before 2001 where the getter loses the sign.
    const auto object = singleObjectOf(node);
    // 0x33 marks a date in the binary format, stored as an 8-byte floating-point number of
    // seconds.
    if (!object || object->first != 0x33 || object->second.size() != 8)
        return Error{u"a date cannot be read"_s};
    return dateFromBinary(reinterpret_cast<const uchar *>(object->second.constData()));
}

QVariant integerValue(plist_t node)
{
    uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
    // Values that fit are answered as qint64, whatever their width in the file, so callers meet
    // one integer type in the ordinary case.
    if (raw <= uint64_t(std::numeric_limits<qint64>::max()))
        return QVariant(qint64(raw));
    // Above int64 the library holds both negative numbers and 16-byte unsigned ones; only the
    // width of the binary form tells them apart.
    const auto object = singleObjectOf(node);
    // Both -1 and 18446744073709551615 arrive as the same 64 bits. The marker 0x14 means 16 bytes
    // and so the large unsigned number; any other marker, or a failed conversion, leaves the
    // signed reading.
    if (object && object->first == 0x14)
        return QVariant::fromValue(quint64(raw));
    return QVariant(qint64(raw));
}

// Reads the library's nodes of an XML plist.
class NodeReader {
public:
    // The root has depth 0 and each container reads its items one level deeper. The first error
    // ends the whole reading, so no partly filled tree is answered.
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
            // An empty string may come with a null pointer, which is replaced before it is used.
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
            // A type of its own keeps a UID apart from an ordinary integer, so that writing the
            // tree again gives a UID.
            return QVariant::fromValue(PlistUid{value});
        }
        case PLIST_ARRAY:
            return readArray(node, depth);
        case PLIST_DICT:
            return readDictionary(node, depth);
        // A key is no value by itself; the dictionary iterator hands keys out beside their items.
        // Both cases end in the error below.
        case PLIST_KEY:
        case PLIST_NONE:
            break;
        }
        return Error{u"the property list holds a value of an unknown type"_s};
    }

private:
    Result<QVariant> readArray(plist_t node, int depth)
    {
        // The iterator walks the items; asking for item i walks from the first one each time.
        plist_array_iter rawIter = nullptr;
        plist_array_new_iter(node, &rawIter);
        // The library allocates the iterator and leaves freeing it to the caller; the owner does
        // so on each early return as well.
        std::unique_ptr<void, MallocFree> iter(rawIter);
        if (!iter)
            return Error{u"an array cannot be read"_s};
        QVariantList list;
        list.reserve(plist_array_get_size(node));
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, iter.get(), &item);
            // The iterator signals its end with a null item.
            if (!item)
                break;
            Result<QVariant> value = read(item, depth + 1);
            if (!value)
                return value;
            list.append(std::move(value).value());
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
            // The key is the caller's to free, so it is owned before any of the returns below.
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
        if (map.size() == 1) {
            // {"CF$UID": 5} becomes PlistUid{5}. With a negative number, another type or a second
            // key it stays an ordinary dictionary.
            const QVariant uid = map.value(u"CF$UID"_s);
            if (uid.typeId() == QMetaType::LongLong && uid.toLongLong() >= 0)
                return QVariant::fromValue(PlistUid{quint64(uid.toLongLong())});
        }
        return QVariant(map);
    }
};

// ---- values to a binary plist -----------------------------------------------------------------

// Writes a QVariant tree through BinaryPropertyListWriter. XML is made from this by the library.
class BinaryWriter {
public:
    Result<QByteArray> write(const QVariant &root)
    {
        // The writer needs the object count before the first object is written, so the tree is
        // walked twice: once to count and once to write.
        m_writer.emplace(count(root, 0));
        const quint64 top = object(root, 0);
        return m_writer->finish(top);
    }

private:
    // An upper bound of the object count (before strings are shared), for the reference width.
    static quint64 count(const QVariant &value, int depth)
    {
        // Only stops the recursion; object() refuses a tree of this depth, so the count no longer
        // matters.
        if (depth > PropertyList::maximumDepth)
            return 1;
        switch (value.typeId()) {
        case QMetaType::QVariantMap: {
            // One for the container, then for each entry one for the key and the count of its
            // value. {"a": 1, "b": [2, 3]} gives 1 + (1 + 1) + (1 + 3) = 7.
            quint64 n = 1;
            for (const QVariant &item : *static_cast<const QVariantMap *>(value.constData()))
                n += 1 + count(item, depth + 1);
            return n;
        }
        case QMetaType::QVariantHash: {
            quint64 n = 1;
            for (const QVariant &item : *static_cast<const QVariantHash *>(value.constData()))
                n += 1 + count(item, depth + 1);
            return n;
        }
        case QMetaType::QVariantList: {
            quint64 n = 1;
            for (const QVariant &item : *static_cast<const QVariantList *>(value.constData()))
                n += count(item, depth + 1);
            return n;
        }
        case QMetaType::QStringList:
            return 1 + quint64(static_cast<const QStringList *>(value.constData())->size());
        default:
            return 1;
        }
    }

    template <typename Map> quint64 dictionary(const Map &map, int depth)
    {
        // Keys first: a value's own references come and go above them.
        const size_t from = m_children.size();
        // All keys come before all values, so {"a": 1, "b": 2} leaves the references a, b, 1, 2.
        // The map is unchanged between the two loops, so even a hash gives both in the same order.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            m_children.push_back(m_writer->string(it.key(), true));
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            m_children.push_back(object(it.value(), depth + 1));
        // The pointer is taken only now, since the nested values may have made the vector
        // reallocate. The size passed counts keys and values together, twice the number of
        // entries.
        const quint64 index = m_writer->dictionary(m_children.data() + from, m_children.size() - from);
        // Back to the length found on entry, so the enclosing container sees just its own
        // references again.
        m_children.resize(from);
        return index;
    }

    template <typename List> quint64 array(const List &list, int depth)
    {
        const size_t from = m_children.size();
        for (const auto &item : list) {
            // Chosen at compile time: the strings of a QStringList go to the writer directly, the
            // items of a QVariantList through object() with its depth and type checks.
            if constexpr (std::is_same_v<std::decay_t<decltype(item)>, QString>)
                m_children.push_back(m_writer->string(item));
            else
                m_children.push_back(object(item, depth + 1));
        }
        const quint64 index = m_writer->array(m_children.data() + from, m_children.size() - from);
        m_children.resize(from);
        return index;
    }

    quint64 object(const QVariant &value, int depth)
    {
        // The writer remembers a failure, so the rest of the tree is passed over quickly. The 0
        // returned here and below only fills the place of a reference.
        if (m_writer->failed())
            return 0;
        if (depth > PropertyList::maximumDepth) {
            m_writer->fail(u"a property list cannot be nested more than %1 levels deep"_s.arg(
                PropertyList::maximumDepth));
            return 0;
        }
        // This covers an invalid root too: a default-made QVariant cannot be written.
        if (!value.isValid()) {
            m_writer->fail(u"a property list cannot hold an empty value"_s);
            return 0;
        }
        // Containers, strings and bytes are read in place through constData, whose cast is valid
        // only because the type id was matched first.
        switch (value.typeId()) {
        case QMetaType::QVariantMap:
            return dictionary(*static_cast<const QVariantMap *>(value.constData()), depth);
        case QMetaType::QVariantHash:
            return dictionary(*static_cast<const QVariantHash *>(value.constData()), depth);
        case QMetaType::QVariantList:
            return array(*static_cast<const QVariantList *>(value.constData()), depth);
        case QMetaType::QStringList:
            return array(*static_cast<const QStringList *>(value.constData()), depth);
        case QMetaType::QString:
            return m_writer->string(*static_cast<const QString *>(value.constData()));
        case QMetaType::QByteArray:
            return m_writer->data(*static_cast<const QByteArray *>(value.constData()));
        case QMetaType::Bool:
            return m_writer->boolean(value.toBool());
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
            return m_writer->signedInteger(value.toLongLong());
        // Kept apart from the signed types because a quint64 above 9223372036854775807 does not
        // fit toLongLong.
        case QMetaType::UChar:
        case QMetaType::UShort:
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            return m_writer->unsignedInteger(value.toULongLong());
        case QMetaType::Float:
        case QMetaType::Double:
            return m_writer->real(value.toDouble());
        case QMetaType::QDateTime:
            return m_writer->date(value.toDateTime());
        default:
            break;
        }
        // The id of a custom type is given at run time, so it cannot be a case label above.
        if (value.metaType() == QMetaType::fromType<PlistUid>())
            return m_writer->uid(value.value<PlistUid>().value);
        m_writer->fail(
            u"a property list cannot hold a value of type %1"_s.arg(QLatin1String(value.metaType().name())));
        return 0;
    }

    // Optional because it can only be made once write() has counted the objects; each write()
    // starts with a new one.
    std::optional<BinaryPropertyListWriter> m_writer;
    // References of the containers being written, innermost last.
    std::vector<quint64> m_children;
};

} // namespace

namespace PropertyList {

Result<QVariant> fromData(const QByteArray &input)
{
    const auto failure = notAPropertyList;
    Result<QByteArray> prepared = propertyListBytes(input);
    if (!prepared)
        return Error{prepared.error()};
    QByteArray data = std::move(*prepared);
    const bool binary = data.startsWith("bplist");
    if (binary) {
        Result<QVariant> value = readBinary(data);
        if (!value)
            return failure(value.error());
        return value;
    }
    // Has to run before plist_from_xml, whose recursion would otherwise follow the input's own
    // depth.
    if (const std::optional<QString> problem = xmlNestingProblem(data))
        return failure(*problem);
    plist_t raw = nullptr;
    plist_from_xml(data.constData(), uint32_t(data.size()), &raw);
    // Owns the library's tree until the return. The values read from it hold their own copies, so
    // they outlive it.
    const PlistNode root(raw);
    if (!root)
        return failure(u"the XML is malformed or not a plist"_s);
    Result<QVariant> value = NodeReader().read(root.get(), 0);
    if (!value)
        return failure(value.error());
    return value;
}

Result<QByteArray> encode(const QVariant &value, Format format)
{
    // The binary writer also decides for XML which types and what depth are accepted, so both
    // formats refuse the same values, apart from the XML check of dates below.
    Result<QByteArray> binary = BinaryWriter().write(value);
    if (!binary)
        return Error{u"Cannot write the property list: "_s + binary.error()};
    if (format == Format::Binary)
        return binary;
    if (const std::optional<QString> problem = xmlDateProblem(value))
        return Error{u"Cannot write the property list: "_s + *problem};
    return xmlFromBinary(*binary);
}

Result<QByteArray> xmlFromBinary(const QByteArray &binary)
{
    plist_t raw = nullptr;
    plist_from_bin(binary.constData(), uint32_t(binary.size()), &raw);
    const PlistNode node(raw);
    char *xml = nullptr;
    uint32_t length = 0;
    if (node)
        plist_to_xml(node.get(), &xml, &length);
    const std::unique_ptr<char, MallocFree> owner(xml);
    // A failed parse leaves xml null just as a failed conversion does, so one check serves both.
    if (!xml || length == 0)
        return Error{u"Cannot write the property list"_s};
    return QByteArray(xml, qsizetype(length));
}

QByteArray toData(const QVariant &value, Format format)
{
    Result<QByteArray> data = encode(value, format);
    // An empty array stands for a failure and the reason is dropped; a caller that wants to report
    // it uses encode.
    return data ? std::move(data).value() : QByteArray();
}

Result<QVariant> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{u"Cannot open \"%1\": %2"_s.arg(path, file.errorString())};
    const QByteArray data = file.readAll();
    // readAll answers whatever it got before an error, so the error has to be asked for separately
    // or a cut-off file would be parsed.
    if (file.error() != QFileDevice::NoError)
        return Error{u"Cannot read \"%1\": %2"_s.arg(path, file.errorString())};
    Result<QVariant> value = fromData(data);
    if (!value)
        return Error{u"\"%1\": %2"_s.arg(path, value.error())};
    return value;
}

Result<void> writeFile(const QString &path, const QVariant &value, Format format)
{
    // Encoded before the file is opened, so a value that cannot be written never touches the
    // target.
    const Result<QByteArray> data = encode(value, format);
    if (!data)
        return Error{data.error()};
    // QSaveFile writes to a temporary file and replaces the target only in commit(). After a short
    // write or a failed commit the earlier file is still there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{u"Cannot write \"%1\": %2"_s.arg(path, file.errorString())};
    if (file.write(*data) != data->size() || !file.commit())
        return Error{u"Cannot write \"%1\": %2"_s.arg(path, file.errorString())};
    return success();
}

} // namespace PropertyList
