/*
 * Builds a keyed archive in two phases. While values are encoded, objectFor() flattens them into
 * numbered items, with references held as item indexes and the keys of open records collected on a
 * stack. binaryArchive() then replays those flat tables into a property list writer, and XML
 * output is converted from that binary result. A container or coded object reserves its item index
 * first, encodes its children, and fills the record in closeRecord(), so nested encoding can share
 * the same buffers. The first error sticks: later values encode as index 0 and encodedData()
 * returns the message.
 */
#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/KeyedArchiveRegistry.h"
#include "platform/foundation/PropertyListDetail.h"
#include "platform/foundation/PropertyListWriter.h"

#include <QDateTime>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

using PropertyListDetail::plistEpochMSecs;

// Scalars of "$objects" as the property list writer stores them.
quint64 writeScalar(BinaryPropertyListWriter &writer, const QVariant &value)
{
    // Unsigned types have their own branch because a value above the signed 64-bit maximum would
    // not survive toLongLong(). The default branch takes the signed integers. Float has no case,
    // since objectFor() widens it to double before storing it.
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return writer.data(*static_cast<const QByteArray *>(value.constData()));
    case QMetaType::Bool:
        return writer.boolean(value.toBool());
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return writer.unsignedInteger(value.toULongLong());
    case QMetaType::Double:
        return writer.real(value.toDouble());
    default:
        return writer.signedInteger(value.toLongLong());
    }
}

} // namespace

// Item 0 must be "$null": the methods that return an index use 0 for null, invalid or failed
// values. It is appended directly and not entered in m_strings, so a user string with the text
// "$null" gets an item of its own and does not turn into a null reference.
KeyedArchiver::KeyedArchiver()
{
    // Room for a drawable's properties without growing.
    m_items.reserve(32);
    m_fields.reserve(48);
    m_uids.reserve(32);
    m_strings.reserve(32);
    appendItem(Item::Kind::String, u"$null"_s);
}

// Drops the failure message. An empty result is the only sign that the archive could not be
// written.
QByteArray KeyedArchiver::archivedDataWithRootObject(const QVariant &root, PropertyList::Format format)
{
    Result<QByteArray> data = archive(root, format);
    return data ? std::move(data).value() : QByteArray();
}

Result<QByteArray> KeyedArchiver::archive(const QVariant &root, PropertyList::Format format)
{
    KeyedArchiver archiver;
    archiver.encodeObject(u"root"_s, root);
    return archiver.encodedData(format);
}

Result<QByteArray> KeyedArchiver::archiveTopObjects(const QVariantMap &topObjects,
                                                    PropertyList::Format format)
{
    // All keys share one archiver, so strings, classes and identity objects are shared across the
    // top-level entries too. After a failure the loop still runs to its end, but objectFor()
    // returns at once for the remaining values.
    KeyedArchiver archiver;
    for (auto it = topObjects.cbegin(); it != topObjects.cend(); ++it)
        archiver.encodeObject(it.key(), it.value());
    return archiver.encodedData(format);
}

// Adds a field to the innermost open record, or to "$top" when none is open. It bypasses the
// reserved-key check of setField(), which is how "$class" and "$classname" get in. The reference
// is valid only until the next field is added to the same record, as the vector may reallocate.
KeyedArchiver::Field &KeyedArchiver::newField(const QString &key, Field::Kind kind)
{
    std::vector<Field> &fields = m_openDepth == 0 ? m_top : m_open[m_openDepth - 1];
    Field &field = fields.emplace_back();
    field.kind = kind;
    field.key = key;
    return field;
}

void KeyedArchiver::encodeObject(const QString &key, const QVariant &value)
{
    // The value is encoded before the field is added. Nested records opened on the way are closed
    // again by then, so m_openDepth is back at the caller's record and the key lands there.
    const quint64 index = objectFor(value);
    setField(Field{Field::Kind::Uid, key, index});
}

void KeyedArchiver::encodeObject(const QString &key, const KeyedArchivablePtr &object)
{
    encodeObject(key, QVariant::fromValue(object));
}

void KeyedArchiver::encodeString(const QString &key, const QString &value)
{
    const quint64 index = stringObject(value);
    setField(Field{Field::Kind::Uid, key, index});
}

void KeyedArchiver::encodeInt(const QString &key, qint64 value)
{
    // The sign survives as a bit pattern: -1 is held as the largest quint64 and cast back to -1 in
    // binaryArchive().
    setField(Field{Field::Kind::Int, key, quint64(value)});
}

void KeyedArchiver::encodeDouble(const QString &key, double value)
{
    Field field{Field::Kind::Double, key};
    field.real = value;
    setField(std::move(field));
}

void KeyedArchiver::encodeBool(const QString &key, bool value)
{
    setField(Field{Field::Kind::Bool, key, value ? 1u : 0u});
}

void KeyedArchiver::encodeBytes(const QString &key, const QByteArray &bytes)
{
    // The bytes stay out of the item table. The field holds their position in m_bytes, and equal
    // byte arrays are stored once per call.
    m_bytes.push_back(bytes);
    setField(Field{Field::Kind::Bytes, key, quint64(m_bytes.size() - 1)});
}

void KeyedArchiver::fail(const QString &message)
{
    // failed() tests the message for emptiness, so an empty message is replaced by a general one;
    // otherwise the failure would go unnoticed.
    if (m_error.isEmpty())
        m_error = message.isEmpty() ? u"the archive cannot be written"_s : message;
}

void KeyedArchiver::setField(Field field)
{
    // Keys starting with "$" belong to the archive format ("$class").
    if (field.key.startsWith(u'$')) {
        fail(u"the key \"%1\" is reserved"_s.arg(field.key));
        return;
    }
    std::vector<Field> &fields = m_openDepth == 0 ? m_top : m_open[m_openDepth - 1];
    fields.push_back(std::move(field));
}

// The returned position is the object's UID. Items are only appended, so a UID handed out stays
// valid. Records are appended empty to reserve their UID and are filled in by closeRecord().
quint64 KeyedArchiver::appendItem(Item::Kind kind, QVariant value)
{
    m_items.push_back(Item{kind, std::move(value)});
    return quint64(m_items.size() - 1);
}

void KeyedArchiver::openRecord(quint64 classIndex)
{
    // A vector is added only when this nesting level is reached for the first time; otherwise the
    // one left by an earlier record is reused.
    if (m_open.size() <= m_openDepth)
        m_open.emplace_back();
    m_open[m_openDepth].clear();
    ++m_openDepth;
    newField(u"$class"_s, Field::Kind::Uid).number = classIndex;
}

namespace {

// Sorted by key as the property list's dictionaries are, a key set twice keeping its last value.
// Records hold a handful of keys: an insertion sort, stable, without a buffer.
template <typename Fields> void sortFields(Fields &fields)
{
    // Strict comparison keeps equal keys in the order they were set, which the next pass relies
    // on. For b=1, a=2, a=3 this gives a=2, a=3, b=1; the pass below drops a=2 and leaves a=3,
    // b=1.
    for (size_t i = 1; i < fields.size(); ++i) {
        if (!(fields[i].key < fields[i - 1].key))
            continue;
        auto moving = std::move(fields[i]);
        size_t j = i;
        for (; j > 0 && moving.key < fields[j - 1].key; --j)
            fields[j] = std::move(fields[j - 1]);
        fields[j] = std::move(moving);
    }
    auto out = fields.begin();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (std::next(it) != fields.end() && std::next(it)->key == it->key)
            continue;
        // Avoids moving a field onto itself while nothing has been dropped yet.
        if (out != it)
            *out = std::move(*it);
        ++out;
    }
    fields.erase(out, fields.end());
}

} // namespace

// Moves the innermost record's fields to m_fields as one contiguous run. Fields wait in m_open
// until this point because nested records append their own runs in the meantime and would
// otherwise split the parent's.
void KeyedArchiver::closeRecord(quint64 index)
{
    std::vector<Field> &fields = m_open[--m_openDepth];
    sortFields(fields);
    Item &item = m_items[size_t(index)];
    item.kind = Item::Kind::Record;
    item.firstField = quint64(m_fields.size());
    item.fieldCount = quint64(fields.size());
    std::move(fields.begin(), fields.end(), std::back_inserter(m_fields));
    fields.clear();
}

// Copies every step-th reference and returns where the run starts in m_uids. With k1, o1, k2, o2
// above from, start 0 and step 2 give k1, k2, while start 1 gives o1, o2. m_pending is left as it
// is, so the caller must shrink it after its last call.
quint64 KeyedArchiver::takePending(size_t from, size_t start, size_t step)
{
    const quint64 first = quint64(m_uids.size());
    for (size_t i = from + start; i < m_pending.size(); i += step)
        m_uids.push_back(m_pending[i]);
    return first;
}

Result<QByteArray> KeyedArchiver::encodedData(PropertyList::Format format) const
{
    if (failed())
        return Error{u"Cannot archive: "_s + m_error};
    Result<QByteArray> binary = binaryArchive();
    if (!binary)
        return Error{u"Cannot write the property list: "_s + binary.error()};
    if (format == PropertyList::Format::Binary)
        return binary;
    return PropertyList::xmlFromBinary(*binary);
}

Result<QByteArray> KeyedArchiver::binaryArchive() const
{
    // "$top" does not pass through closeRecord(), so it is sorted and freed of duplicate keys
    // here, on a copy because the method is const.
    std::vector<Field> top = m_top;
    sortFields(top);

    // The bound the writer takes: every object once, strings not yet shared.
    const auto fieldCount = [this](const Field &field) -> quint64 {
        switch (field.kind) {
        case Field::Kind::Uids:
            return 1 + field.count;
        case Field::Kind::ClassList:
            return 1 + quint64(m_classLists[size_t(field.number)].size());
        default:
            return 1;
        }
    };
    // Starts at 1 for the "$objects" array itself; each record then adds itself, its keys and its
    // values. A record with "$class" and a list of three references counts 1 + 2 + 5 = 8.
    quint64 objects = 1;
    for (const Item &item : m_items) {
        quint64 n = 1;
        for (quint64 i = 0; i < item.fieldCount; ++i)
            n += 1 + fieldCount(m_fields[size_t(item.firstField + i)]);
        objects += n;
    }
    quint64 topCount = 1;
    for (const Field &field : top)
        topCount += 1 + fieldCount(field);
    // The terms are the root dictionary, "$archiver" with its value, the "$objects" key with its
    // array, the "$top" key with its dictionary, and "$version" with its value. An archive without
    // top-level keys gives 1 + 2 + 3 + 2 + 2 = 10.
    BinaryPropertyListWriter writer(1 + 2 + (1 + objects) + (1 + topCount) + 2);

    // Used as a stack by the lambdas below: each remembers the size on entry, pushes its children
    // above it and shrinks back. A list inside a record therefore leaves the record's own entries
    // untouched. data() is read only after the pushes, which may reallocate.
    std::vector<quint64> children;
    const auto value = [&](const Field &field) -> quint64 {
        switch (field.kind) {
        case Field::Kind::Uid:
            return writer.uid(field.number);
        case Field::Kind::Int:
            return writer.signedInteger(qint64(field.number));
        case Field::Kind::Double:
            return writer.real(field.real);
        case Field::Kind::Bool:
            return writer.boolean(field.number != 0);
        case Field::Kind::Bytes:
            return writer.data(m_bytes[size_t(field.number)]);
        case Field::Kind::ClassName:
            return writer.string(m_classLists[size_t(field.number)].first());
        case Field::Kind::Uids: {
            const size_t from = children.size();
            for (quint64 i = 0; i < field.count; ++i)
                children.push_back(writer.uid(m_uids[size_t(field.number + i)]));
            const quint64 index = writer.array(children.data() + from, children.size() - from);
            children.resize(from);
            return index;
        }
        case Field::Kind::ClassList: {
            const size_t from = children.size();
            for (const QString &text : m_classLists[size_t(field.number)])
                children.push_back(writer.string(text));
            const quint64 index = writer.array(children.data() + from, children.size() - from);
            children.resize(from);
            return index;
        }
        }
        return 0;
    };
    // Keys first, then the values: the writer stores children before their container.
    const auto record = [&](const Field *fields, size_t count) {
        const size_t from = children.size();
        for (size_t i = 0; i < count; ++i)
            children.push_back(writer.string(fields[i].key, true));
        for (size_t i = 0; i < count; ++i)
            children.push_back(value(fields[i]));
        const quint64 index = writer.dictionary(children.data() + from, children.size() - from);
        children.resize(from);
        return index;
    };

    // Four keys in sorted order, then their four values in the same order, the layout record()
    // also passes to the writer: root[5] belongs to root[1], for instance.
    quint64 root[8];
    root[0] = writer.string(u"$archiver"_s, true);
    root[1] = writer.string(u"$objects"_s, true);
    root[2] = writer.string(u"$top"_s, true);
    root[3] = writer.string(u"$version"_s, true);
    root[4] = writer.string(u"NSKeyedArchiver"_s);
    std::vector<quint64> items;
    items.reserve(m_items.size());
    // The order must match m_items, because a UID is a position in the "$objects" array. The
    // collected numbers are the writer's own indexes, which differ from UIDs.
    for (const Item &item : m_items) {
        switch (item.kind) {
        case Item::Kind::String:
            items.push_back(writer.string(*static_cast<const QString *>(item.value.constData())));
            break;
        case Item::Kind::Scalar:
            items.push_back(writeScalar(writer, item.value));
            break;
        case Item::Kind::Record:
            items.push_back(record(m_fields.data() + item.firstField, size_t(item.fieldCount)));
            break;
        }
    }
    root[5] = writer.array(items.data(), items.size());
    root[6] = record(top.data(), top.size());
    root[7] = writer.signedInteger(KeyedArchiveRegistry::archiveVersion);
    return writer.finish(writer.dictionary(root, 8));
}

// Returns the one class record per name. The lookup ignores superclasses, so the list given at the
// first use of a name holds for the whole archive.
quint64 KeyedArchiver::classFor(const QString &className, const QStringList &superclasses)
{
    for (const auto &[name, index] : m_classes) {
        if (name == className)
            return index;
    }
    const quint64 index = appendItem(Item::Kind::Record, {});
    m_classes.emplace_back(className, index);
    // Opens the record by hand instead of with openRecord(), which would add a "$class" key that
    // class records do not have.
    if (m_open.size() <= m_openDepth)
        m_open.emplace_back();
    m_open[m_openDepth].clear();
    ++m_openDepth;
    m_classLists.push_back(QStringList{className} + superclasses);
    const auto list = quint64(m_classLists.size() - 1);
    newField(u"$classname"_s, Field::Kind::ClassName).number = list;
    newField(u"$classes"_s, Field::Kind::ClassList).number = list;
    closeRecord(index);
    return index;
}

quint64 KeyedArchiver::stringObject(const QString &text)
{
    const auto known = m_strings.constFind(text);
    if (known != m_strings.cend())
        return *known;
    const quint64 index = appendItem(Item::Kind::String, text);
    m_strings.insert(text, index);
    return index;
}

// The dictionary takes its UID before its contents. Archiving {"a": 1} as the root gives 1 for the
// dictionary, 2 for "a", 3 for the number and 4 for the class record; NS.keys then holds 2 and
// NS.objects holds 3.
quint64 KeyedArchiver::dictionaryObject(const QVariantMap &map)
{
    const quint64 index = appendItem(Item::Kind::Record, {});
    const size_t from = m_pending.size();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        m_pending.push_back(stringObject(it.key()));
        // A nested container works above the entries already pending here and shrinks m_pending
        // back before it returns, so keys and objects keep alternating.
        m_pending.push_back(objectFor(it.value()));
    }
    closeDictionary(index, from);
    return index;
}

quint64 KeyedArchiver::dictionaryObject(const QVariantHash &hash)
{
    // Written in key order, as a QVariantMap would be.
    std::vector<QVariantHash::const_iterator> entries;
    // Sorting iterators avoids copying the values, and the fixed order makes the output
    // independent of the hash's iteration order.
    entries.reserve(size_t(hash.size()));
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        entries.push_back(it);
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.key() < b.key(); });
    const quint64 index = appendItem(Item::Kind::Record, {});
    const size_t from = m_pending.size();
    for (const auto &entry : entries) {
        m_pending.push_back(stringObject(entry.key()));
        m_pending.push_back(objectFor(entry.value()));
    }
    closeDictionary(index, from);
    return index;
}

void KeyedArchiver::closeDictionary(quint64 index, size_t from)
{
    const quint64 count = quint64(m_pending.size() - from) / 2;
    const quint64 classIndex = classFor(u"NSDictionary"_s, {u"NSObject"_s});
    openRecord(classIndex);
    // Both members of keys must be set before the next newField(), which may reallocate the record
    // and leave this reference dangling.
    Field &keys = newField(u"NS.keys"_s, Field::Kind::Uids);
    keys.number = takePending(from, 0, 2);
    keys.count = count;
    Field &objects = newField(u"NS.objects"_s, Field::Kind::Uids);
    objects.number = takePending(from, 1, 2);
    objects.count = count;
    m_pending.resize(from);
    closeRecord(index);
}

quint64 KeyedArchiver::arrayObject(const QVariantList &list)
{
    const quint64 index = appendItem(Item::Kind::Record, {});
    const size_t from = m_pending.size();
    // Null elements stay in the list as UID 0, so positions are preserved. An empty list still
    // gets an NS.objects key, with a count of 0.
    for (const QVariant &element : list)
        m_pending.push_back(objectFor(element));
    const quint64 classIndex = classFor(u"NSArray"_s, {u"NSObject"_s});
    openRecord(classIndex);
    Field &objects = newField(u"NS.objects"_s, Field::Kind::Uids);
    objects.number = takePending(from, 0, 1);
    objects.count = quint64(list.size());
    m_pending.resize(from);
    closeRecord(index);
    return index;
}

quint64 KeyedArchiver::dateObject(const QVariant &value)
{
    const QDateTime date = value.toDateTime();
    if (!date.isValid()) {
        fail(u"an invalid date cannot be archived"_s);
        return 0;
    }
    // Seconds relative to the property list epoch, negative before it. Milliseconds are kept as
    // the fraction: 1500 ms after the epoch becomes 1.5.
    const double seconds = double(date.toMSecsSinceEpoch() - plistEpochMSecs) / 1000.0;
    const quint64 classIndex = classFor(u"NSDate"_s, {u"NSObject"_s});
    const quint64 index = appendItem(Item::Kind::Record, {});
    openRecord(classIndex);
    newField(u"NS.time"_s, Field::Kind::Double).real = seconds;
    closeRecord(index);
    return index;
}

// Turns any value into a UID, recursing through containers and encode callbacks. After a failure
// it returns 0 at once, so the rest of a large tree costs little.
quint64 KeyedArchiver::objectFor(const QVariant &value)
{
    if (failed() || !value.isValid() || value.typeId() == QMetaType::Nullptr)
        return 0;
    // Scalars count as a level too: a value inside 255 containers is accepted, one inside 256 is
    // refused. The limit also bounds the recursion on the call stack.
    if (m_depth >= maximumDepth) {
        fail(u"values are nested more than %1 levels deep"_s.arg(maximumDepth));
        return 0;
    }
    struct DepthScope {
        int &depth;
        explicit DepthScope(int &d) : depth(++d) {}
        ~DepthScope() { --depth; }
    } scope(m_depth);

    switch (value.typeId()) {
    case QMetaType::QString:
        return stringObject(*static_cast<const QString *>(value.constData()));
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QByteArray:
        // Scalars are not shared: the same number in two places becomes two items, unlike strings.
        return appendItem(Item::Kind::Scalar, value);
    case QMetaType::Float:
        return appendItem(Item::Kind::Scalar, value.toDouble());
    case QMetaType::QDateTime:
        return dateObject(value);
    case QMetaType::QVariantMap:
        return dictionaryObject(*static_cast<const QVariantMap *>(value.constData()));
    case QMetaType::QVariantHash:
        return dictionaryObject(*static_cast<const QVariantHash *>(value.constData()));
    case QMetaType::QVariantList:
        return arrayObject(*static_cast<const QVariantList *>(value.constData()));
    case QMetaType::QStringList:
        // The list is converted so that each string passes through objectFor() and is shared like
        // other strings.
        return arrayObject(value.toList());
    default:
        break;
    }

    // Matches only this exact pointer type. A shared pointer to a derived class stored in the
    // variant has another metatype and goes on to the registry lookup.
    if (value.metaType() == QMetaType::fromType<KeyedArchivablePtr>())
        return archivableObject(*static_cast<const KeyedArchivablePtr *>(value.constData()));

    // Holding the shared pointer keeps the entry alive during the callback, even if the class is
    // registered anew meanwhile.
    const std::shared_ptr<const ArchivedClass> archived =
        KeyedArchiveRegistry::shared().classForType(value.metaType());
    if (!archived || !archived->encode) {
        fail(u"a value of type %1 cannot be archived"_s.arg(QLatin1String(value.metaType().name())));
        return 0;
    }
    const quint64 index = appendItem(Item::Kind::Record, {});
    const quint64 classIndex = classFor(archived->className, archived->superclasses);
    openRecord(classIndex);
    // The callback's encode calls land in the record just opened. If it reports a failure, the
    // record is still closed, which keeps m_openDepth balanced.
    archived->encode(value, *this);
    closeRecord(index);
    return index;
}

quint64 KeyedArchiver::archivableObject(const KeyedArchivablePtr &object)
{
    if (!object)
        return 0;
    // Identity is the address, not the content: two equal but separate objects are both written.
    const auto known = m_identities.constFind(object.get());
    if (known != m_identities.cend())
        return *known;
    const QStringList classes = object->archiveClasses();
    if (classes.isEmpty() || classes.first().isEmpty()) {
        fail(u"an object without a class name cannot be archived"_s);
        return 0;
    }
    const quint64 index = appendItem(Item::Kind::Record, {});
    // Registered before its keys are written: a reference back to it from inside is a cycle
    // with this UID, not an endless recursion.
    m_identities.insert(object.get(), index);
    m_encodedObjects.push_back(object);
    const quint64 classIndex = classFor(classes.first(), classes.mid(1));
    openRecord(classIndex);
    object->encodeWithCoder(*this);
    closeRecord(index);
    return index;
}
