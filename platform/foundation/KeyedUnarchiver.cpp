/*
 * Turns a keyed archive back into values by following UIDs through the "$objects" array of a
 * property list. open() has to succeed first: it checks the frame and prepares one state and one
 * result slot for each object. An object read by key is looked up in current(), which is "$top" or
 * the record of the innermost registered class being decoded, and then passes decodeUid(), the
 * gate for range, cycles, depth and reuse. decodeContents() picks the decoding by class, and
 * containers and registered callbacks lead back into decodeUid(), so the walk is recursive.
 * Scalars written inline are read without that walk.
 */
#include "platform/foundation/KeyedUnarchiver.h"

#include "platform/foundation/KeyedArchiveRegistry.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListDetail.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using PropertyListDetail::maximumDateSeconds;
using PropertyListDetail::plistEpochMSecs;

// For details that do not carry the prefix yet. Errors from open() already have it, so callers
// pass those on unwrapped.
Error damaged(const QString &detail)
{
    return Error{u"Not a valid archive: "_s + detail};
}

// PlistUid is not a built-in meta type, so it has no constant to switch on. That is why typeName()
// asks this after its switch.
bool isUid(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<PlistUid>();
}

// A boolean does not count as a number: decodeDouble() refuses true, and so does the check of
// "NS.time".
bool isNumber(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong ||
           value.typeId() == QMetaType::Double;
}

using Type = BinaryPropertyList::Type;

QString nameOfType(Type type)
{
    switch (type) {
    case Type::Dictionary:
        return u"a dictionary"_s;
    case Type::Array:
        return u"an array"_s;
    case Type::String:
        return u"a string"_s;
    case Type::Data:
        return u"data"_s;
    case Type::Boolean:
        return u"a boolean"_s;
    case Type::Date:
        return u"a date"_s;
    // Integers and reals share one wording, which lets typeName() answer Type::Integer for a
    // double as well.
    case Type::Integer:
    case Type::Real:
        return u"a number"_s;
    case Type::Uid:
        return u"a UID"_s;
    case Type::Other:
        break;
    }
    return u"a value of another type"_s;
}

// What a decoded value is, named as its property list type.
QString typeName(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return nameOfType(Type::Dictionary);
    case QMetaType::QVariantList:
        return nameOfType(Type::Array);
    case QMetaType::QString:
        return nameOfType(Type::String);
    case QMetaType::QByteArray:
        return nameOfType(Type::Data);
    case QMetaType::Bool:
        return nameOfType(Type::Boolean);
    case QMetaType::QDateTime:
        return nameOfType(Type::Date);
    default:
        break;
    }
    if (isNumber(value))
        return nameOfType(Type::Integer);
    if (isUid(value))
        return nameOfType(Type::Uid);
    // "$null" decodes to an invalid value, so messages call it "nothing". A KeyedArchivablePtr
    // falls under the values of another type.
    return value.isValid() ? nameOfType(Type::Other) : u"nothing"_s;
}

} // namespace

Result<QVariant> KeyedUnarchiver::unarchiveObjectWithData(const QByteArray &data,
                                                          const QStringList &allowedClasses)
{
    KeyedUnarchiver unarchiver(allowedClasses);
    const Result<void> opened = unarchiver.open(data);
    if (!opened)
        return Error{opened.error()};
    // Only a missing key is an error here. A "root" that refers to "$null" succeeds and gives an
    // invalid QVariant.
    if (!unarchiver.containsValue(u"root"_s))
        return damaged(u"it has no root object"_s);
    Result<QVariant> root = unarchiver.decodeObject(u"root"_s);
    if (!root)
        return damaged(root.error());
    return root;
}

Result<QVariantMap> KeyedUnarchiver::unarchiveTopObjectsWithData(const QByteArray &data,
                                                                 const QStringList &allowedClasses)
{
    KeyedUnarchiver unarchiver(allowedClasses);
    const Result<void> opened = unarchiver.open(data);
    if (!opened)
        return Error{opened.error()};
    QVariantMap objects;
    // The keys come sorted, so with several bad objects the error is that of the first key in
    // order. One bad object discards the whole result.
    const QStringList keys = unarchiver.allKeys();
    for (const QString &key : keys) {
        // encodeInt() and its kind write their values inline, the others by reference.
        const QVariant inlineValue = unarchiver.inlineValue(key);
        // An inline 5 is returned as it is. An inline string or date is not taken here: it goes on
        // to decodeObject(), which refuses it because it is not an object reference.
        if (isNumber(inlineValue) || inlineValue.typeId() == QMetaType::Bool ||
            inlineValue.typeId() == QMetaType::QByteArray) {
            objects.insert(key, inlineValue);
            continue;
        }
        Result<QVariant> object = unarchiver.decodeObject(key);
        if (!object)
            return damaged(object.error());
        objects.insert(key, std::move(object).value());
    }
    return objects;
}

QStringList KeyedUnarchiver::allRegisteredClasses()
{
    return KeyedArchiveRegistry::shared().classNames();
}

KeyedUnarchiver::KeyedUnarchiver(const QStringList &allowedClasses) : m_allowed(allowedClasses) {}

Result<void> KeyedUnarchiver::open(const QByteArray &data)
{
    // A UID has a meaning within one archive only, so values and classes kept from an earlier one
    // would be wrong answers here. The allowed classes and the prepared value stay.
    m_plist = BinaryPropertyList();
    m_state.clear();
    m_decoded.clear();
    m_classes.clear();
    m_open.clear();
    m_depth = 0;

    QByteArrayView bytes(data);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // The empty error is only a start value: each branch below either assigns plist or returns.
    Result<BinaryPropertyList> plist = Error{QString()};
    if (bytes.startsWith("bplist")) {
        plist = BinaryPropertyList::open(data);
    } else {
        // XML archives are rare and small: converted once, they take the same path.
        const Result<QVariant> tree = PropertyList::fromData(data);
        if (!tree)
            return Error{u"Not a valid archive: "_s + tree.error()};
        const Result<QByteArray> binary = PropertyList::encode(*tree, PropertyList::Format::Binary);
        if (!binary)
            return damaged(binary.error());
        plist = BinaryPropertyList::open(*binary);
    }
    if (!plist)
        return Error{u"Not a valid archive: "_s + plist.error()};
    m_plist = std::move(plist).value();

    const quint64 archive = m_plist.top();
    if (m_plist.type(archive) != Type::Dictionary)
        return damaged(u"its property list is not a dictionary"_s);
    const std::optional<quint64> archiver = m_plist.find(archive, u"$archiver");
    if (!archiver || !m_plist.stringEquals(*archiver, u"NSKeyedArchiver"))
        return damaged(u"\"$archiver\" is not \"NSKeyedArchiver\""_s);
    const std::optional<quint64> version = m_plist.find(archive, u"$version");
    // An absent version becomes an error result too, so one test covers absent, unreadable and
    // different versions. The type has to be an integer: a real of equal value is refused.
    const Result<QVariant> versionValue =
        version ? m_plist.scalar(*version) : Result<QVariant>(Error{QString()});
    if (!versionValue || versionValue->typeId() != QMetaType::LongLong ||
        versionValue->toLongLong() != KeyedArchiveRegistry::archiveVersion)
        return damaged(u"\"$version\" is not %1"_s.arg(KeyedArchiveRegistry::archiveVersion));
    const std::optional<quint64> top = m_plist.find(archive, u"$top");
    if (!top || m_plist.type(*top) != Type::Dictionary)
        return damaged(u"\"$top\" is %1, not a dictionary"_s.arg(top ? typeNameAt(*top) : u"nothing"_s));
    const std::optional<quint64> objects = m_plist.find(archive, u"$objects");
    if (!objects || m_plist.type(*objects) != Type::Array)
        return damaged(
            u"\"$objects\" is %1, not an array"_s.arg(objects ? typeNameAt(*objects) : u"nothing"_s));
    // decodeUid() answers UID 0 as null without looking at the array, so object 0 must really be
    // "$null". The size is tested first because an empty array has no element 0.
    if (m_plist.size(*objects) == 0 || !m_plist.stringEquals(m_plist.element(*objects, 0), u"$null"))
        return damaged(u"\"$objects\" does not start with \"$null\""_s);

    m_objects = *objects;
    m_objectElements = m_plist.elements(*objects);
    m_objectCount = m_objectElements.count;
    m_top = *top;
    // One slot for each UID: after its range check decodeUid() can index both vectors directly.
    // The invalid values in m_decoded are filler, and only State::Done marks a slot as a result.
    m_state.assign(size_t(m_objectCount), State::Unvisited);
    m_decoded.assign(size_t(m_objectCount), QVariant());
    return success();
}

// Only registered objects are pushed on m_open, not plain dictionaries or arrays. A registered
// object inside an array therefore reads its own keys, and when its callback ends the enclosing
// registered object is current again.
quint64 KeyedUnarchiver::current() const
{
    return m_open.empty() ? m_top : m_open.back();
}

std::optional<quint64> KeyedUnarchiver::valueObject(const QString &key) const
{
    // The count is zero until an archive has been opened, because open() refuses an empty
    // "$objects". Without this test m_top would be used before it means anything.
    if (m_objectCount == 0)
        return std::nullopt;
    return m_plist.find(current(), key);
}

// A missing key and a value that scalar() refuses both come back invalid. Callers test the type
// and leave it to kindOfKey() to tell the cases apart in the message.
QVariant KeyedUnarchiver::inlineValue(const QString &key) const
{
    const std::optional<quint64> object = valueObject(key);
    if (!object)
        return {};
    Result<QVariant> value = m_plist.scalar(*object);
    return value ? std::move(value).value() : QVariant();
}

QString KeyedUnarchiver::typeNameAt(quint64 object) const
{
    return nameOfType(m_plist.type(object));
}

QString KeyedUnarchiver::kindOfKey(const QString &key) const
{
    const std::optional<quint64> object = valueObject(key);
    return object ? typeNameAt(*object) : u"nothing"_s;
}

QStringList KeyedUnarchiver::allKeys() const
{
    QStringList keys;
    if (m_objectCount == 0)
        return keys;
    // Inside a decode callback this is the whole record, so the answer includes "$class" beside
    // the keys of the class itself.
    const quint64 dictionary = current();
    const quint64 entries = m_plist.size(dictionary);
    keys.reserve(qsizetype(entries));
    for (quint64 n = 0; n < entries; ++n) {
        const Result<QVariant> key = m_plist.scalar(m_plist.keyAt(dictionary, n));
        if (key && key->typeId() == QMetaType::QString)
            keys.append(key->toString());
    }
    // In key order and once each, as a dictionary answers them.
    keys.sort();
    // std::unique() drops only adjacent repeats and relies on the sort before it: b, a, b is
    // sorted to a, b, b and then cut to a, b.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

bool KeyedUnarchiver::containsValue(const QString &key) const
{
    return valueObject(key).has_value();
}

Result<QVariant> KeyedUnarchiver::decodeObject(const QString &key)
{
    const std::optional<quint64> object = valueObject(key);
    if (!object)
        return Error{u"the key \"%1\" is missing"_s.arg(key)};
    // An integer written inline under the key is refused here and has to be read with decodeInt();
    // the same holds for the other inline kinds.
    if (m_plist.type(*object) != BinaryPropertyList::Type::Uid)
        return Error{u"the key \"%1\" holds %2, not an object reference"_s.arg(key, typeNameAt(*object))};
    return decodeUid(m_plist.uid(*object));
}

// Works through the reference, so a bare string in "$objects" and an NSString record both answer.
// "$null" is an error here, unlike in decodeArchivable().
Result<QString> KeyedUnarchiver::decodeString(const QString &key)
{
    const Result<QVariant> object = decodeObject(key);
    if (!object)
        return Error{object.error()};
    if (object->typeId() != QMetaType::QString)
        return Error{u"the key \"%1\" holds %2, not a string"_s.arg(key, typeName(*object))};
    return object->toString();
}

Result<qint64> KeyedUnarchiver::decodeInt(const QString &key)
{
    const QVariant value = inlineValue(key);
    // A real such as 3.0 is refused, and so is an integer that arrives as ULongLong, so the
    // conversion below neither rounds nor wraps.
    if (value.typeId() != QMetaType::LongLong)
        return Error{u"the key \"%1\" holds %2, not an integer"_s.arg(key, kindOfKey(key))};
    return value.toLongLong();
}

Result<double> KeyedUnarchiver::decodeDouble(const QString &key)
{
    const QVariant value = inlineValue(key);
    // Integers are accepted and converted. Above 2^53 a double cannot hold every integer, so large
    // ones may come back rounded.
    if (!isNumber(value))
        return Error{u"the key \"%1\" holds %2, not a number"_s.arg(key, kindOfKey(key))};
    return value.toDouble();
}

Result<bool> KeyedUnarchiver::decodeBool(const QString &key)
{
    const QVariant value = inlineValue(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // The integers 0 and 1 pass for booleans. A 2 falls through to the error instead of counting
    // as true.
    if (value.typeId() == QMetaType::LongLong && (value.toLongLong() == 0 || value.toLongLong() == 1))
        return value.toLongLong() == 1;
    return Error{u"the key \"%1\" holds %2, not a boolean"_s.arg(key, kindOfKey(key))};
}

// Reads inline data only. Data that stands behind a UID is reported as a UID and has to be read
// with decodeObject().
Result<QByteArray> KeyedUnarchiver::decodeBytes(const QString &key)
{
    const QVariant value = inlineValue(key);
    if (value.typeId() != QMetaType::QByteArray)
        return Error{u"the key \"%1\" holds %2, not data"_s.arg(key, kindOfKey(key))};
    return value.toByteArray();
}

Result<KeyedArchivablePtr> KeyedUnarchiver::decodeArchivable(const QString &key)
{
    const Result<QVariant> object = decodeObject(key);
    if (!object)
        return Error{object.error()};
    if (!object->isValid())
        return KeyedArchivablePtr();
    // The type is tested first because value() gives a default, null pointer for a type it cannot
    // convert. A pointer of the right type that is null is refused as well.
    if (object->metaType() != QMetaType::fromType<KeyedArchivablePtr>() ||
        !object->value<KeyedArchivablePtr>())
        return Error{u"the key \"%1\" holds %2, not an archived object"_s.arg(key, typeName(*object))};
    return object->value<KeyedArchivablePtr>();
}

std::vector<KeyedUnarchiver::DataValue> KeyedUnarchiver::dataInObjectsOfAllowedClasses(QStringView key)
{
    std::vector<DataValue> values;
    // Starts behind "$null". The records are only looked at, not decoded, so the states used by
    // decodeUid() stay as they are; resolved classes, however, are added to m_classes.
    for (quint64 uid = 1; uid < m_objectCount; ++uid) {
        const quint64 object = m_plist.element(m_objectElements, uid);
        if (m_plist.type(object) != Type::Dictionary)
            continue;
        const std::optional<quint64> classReference = m_plist.find(object, u"$class");
        if (!classReference)
            continue;
        // A class that does not resolve fails the decoding itself, later.
        const Result<const ClassRecord *> record = classAt(*classReference);
        // The record pointer is used up before the next round calls classAt() again, which may
        // move m_classes. The name is copied into the result for the same reason.
        if (!record || (*record)->kind != ClassRecord::Kind::Registered || !(*record)->allowed)
            continue;
        const std::optional<quint64> value = m_plist.find(object, key);
        if (!value)
            continue;
        if (const std::optional<QByteArrayView> bytes = m_plist.dataBytes(*value))
            values.push_back({*value, (*record)->name, *bytes});
    }
    // Two objects of class A that share the data at place 7 give one entry, while an A and a B
    // that share it give two, with A first.
    const auto order = [](const DataValue &a, const DataValue &b) {
        return a.place != b.place ? a.place < b.place : a.className < b.className;
    };
    const auto same = [](const DataValue &a, const DataValue &b) {
        return a.place == b.place && a.className == b.className;
    };
    // The archiver numbers the records' data in the order of the records: sorted as a rule.
    if (!std::is_sorted(values.cbegin(), values.cend(), order))
        std::sort(values.begin(), values.end(), order);
    // Needs the order above: equal entries must be neighbours to be dropped.
    values.erase(std::unique(values.begin(), values.end(), same), values.end());
    return values;
}

// The number is the one in DataValue::place, since both come from find() on the same record. A
// callback can thus match its key with what was prepared. Data behind a UID has no place here.
std::optional<quint64> KeyedUnarchiver::placeOfData(const QString &key) const
{
    const std::optional<quint64> object = valueObject(key);
    if (!object || m_plist.type(*object) != Type::Data)
        return std::nullopt;
    return object;
}

// The counterpart of decodeObject() for elements of "NS.keys" and "NS.objects". Even numbers and
// strings must stand there as references.
Result<QVariant> KeyedUnarchiver::decodeReference(quint64 object)
{
    if (m_plist.type(object) != BinaryPropertyList::Type::Uid)
        return Error{u"%1 stands where an object reference belongs"_s.arg(typeNameAt(object))};
    return decodeUid(m_plist.uid(object));
}

Result<QVariant> KeyedUnarchiver::decodeUid(quint64 uid)
{
    if (uid >= m_objectCount)
        return Error{u"a reference points to object %1, but the archive holds only %2 objects"_s.arg(uid).arg(
            m_objectCount)};
    if (uid == 0)
        return QVariant();
    // Say array 3 lists object 4 twice: the first visit decodes it, the second takes m_decoded[4].
    // If object 4 in turn lists 3, that one is still Open, and the error names object 3.
    switch (m_state[uid]) {
    case State::Done:
        return m_decoded[uid];
    case State::Open:
        return Error{u"object %1 contains itself"_s.arg(uid)};
    case State::Unvisited:
        break;
    }
    // Every level uses stack through the recursion, so a long chain has to end before the stack
    // does. With 256 objects open the next new one is refused; finished objects and "$null" have
    // returned above and do not count.
    if (m_depth >= maximumDepth)
        return Error{u"objects are nested more than %1 levels deep"_s.arg(maximumDepth)};
    m_state[uid] = State::Open;
    ++m_depth;
    Result<QVariant> value = decodeContents(uid);
    --m_depth;
    if (!value) {
        // Left Open, the object would look like a cycle if a callback ignored the error and asked
        // again. Unvisited makes the second attempt report the real cause.
        m_state[uid] = State::Unvisited;
        return value;
    }
    m_state[uid] = State::Done;
    m_decoded[uid] = *value;
    return value;
}

// The result points into m_classes and holds only until another class is added. Copy the record
// before decoding anything further.
Result<const KeyedUnarchiver::ClassRecord *> KeyedUnarchiver::classAt(quint64 reference)
{
    if (m_plist.type(reference) != Type::Uid)
        return Error{u"\"$class\" holds %1, not a class reference"_s.arg(typeNameAt(reference))};
    const quint64 uid = m_plist.uid(reference);
    // Kept records have passed the checks below, so they are answered first. A record that failed
    // is not kept and is checked again at the next reference.
    for (const ClassRecord &known : m_classes) {
        if (known.uid == uid)
            return &known;
    }
    // UID 0 is "$null" and cannot describe a class, so it is refused together with UIDs past the
    // end.
    if (uid == 0 || uid >= m_objectCount)
        return Error{
            u"a class reference points to object %1, but the archive holds only %2 objects"_s.arg(uid).arg(
                m_objectCount)};
    const quint64 record = m_plist.element(m_objectElements, uid);
    if (m_plist.type(record) != Type::Dictionary)
        return Error{u"the class record %1 is %2, not a dictionary"_s.arg(uid).arg(typeNameAt(record))};
    const std::optional<quint64> nameObject = m_plist.find(record, u"$classname");
    const Result<QVariant> name =
        nameObject ? m_plist.scalar(*nameObject) : Result<QVariant>(Error{QString()});
    if (!name || name->typeId() != QMetaType::QString || name->toString().isEmpty())
        return Error{u"the class record %1 has no \"$classname\""_s.arg(uid)};
    // "$classes" may be absent, and only its form is checked. Its names are not kept: a class is
    // not allowed because a parent listed here is.
    if (const std::optional<quint64> classes = m_plist.find(record, u"$classes")) {
        if (m_plist.type(*classes) != Type::Array)
            return Error{u"\"$classes\" of class record %1 is not an array"_s.arg(uid)};
        for (quint64 n = 0; n < m_plist.size(*classes); ++n) {
            const quint64 entry = m_plist.element(*classes, n);
            if (m_plist.type(entry) != Type::String)
                return Error{u"\"$classes\" of class record %1 holds %2"_s.arg(uid).arg(typeNameAt(entry))};
        }
    }

    ClassRecord resolved;
    resolved.uid = uid;
    resolved.name = name->toString();
    const QString &className = resolved.name;
    // ClassRecord::kind has no initial value, so every path through this chain must set it. Any
    // name that is not a standard class counts as registered, whether the registry knows it or
    // not.
    if (className == u"NSDictionary"_s || className == u"NSMutableDictionary"_s)
        resolved.kind = ClassRecord::Kind::Dictionary;
    else if (className == u"NSArray"_s || className == u"NSMutableArray"_s)
        resolved.kind = ClassRecord::Kind::Array;
    else if (className == u"NSString"_s || className == u"NSMutableString"_s)
        resolved.kind = ClassRecord::Kind::String;
    else if (className == u"NSData"_s || className == u"NSMutableData"_s)
        resolved.kind = ClassRecord::Kind::Data;
    else if (className == u"NSDate"_s)
        resolved.kind = ClassRecord::Kind::Date;
    else
        resolved.kind = ClassRecord::Kind::Registered;
    // An exact match of names. The standard kinds are decoded without asking this flag.
    resolved.allowed = m_allowed.contains(className);
    // className refers to the name inside resolved, so it must not be read after this move.
    m_classes.push_back(std::move(resolved));
    return &m_classes.back();
}

Result<QVariant> KeyedUnarchiver::decodeContents(quint64 uid)
{
    const quint64 object = m_plist.element(m_objectElements, uid);
    switch (m_plist.type(object)) {
    // Scalars stand in "$objects" directly, without a class. A bare array or UID there is refused:
    // arrays have to come as a record with a class.
    case Type::String:
    case Type::Integer:
    case Type::Real:
    case Type::Boolean:
    case Type::Data:
    case Type::Date:
        return m_plist.scalar(object);
    case Type::Dictionary:
        break;
    default:
        return Error{u"object %1 is %2, which an archive cannot hold"_s.arg(uid).arg(typeNameAt(object))};
    }

    const std::optional<quint64> classReference = m_plist.find(object, u"$class");
    if (!classReference)
        return Error{u"object %1 has no class"_s.arg(uid)};
    const Result<const ClassRecord *> found = classAt(*classReference);
    if (!found)
        return Error{found.error()};
    // Copied: decoding may resolve further classes and move the list.
    const ClassRecord record = **found;

    // Looks only at what is written in the record itself and does not follow a UID, so the
    // contents of strings, data and dates must be inline.
    const auto field = [&](QStringView key) -> QVariant {
        const std::optional<quint64> value = m_plist.find(object, key);
        if (!value)
            return {};
        Result<QVariant> scalar = m_plist.scalar(*value);
        return scalar ? std::move(scalar).value() : QVariant();
    };
    const auto fieldKind = [&](QStringView key) {
        const std::optional<quint64> value = m_plist.find(object, key);
        return value ? typeNameAt(*value) : u"nothing"_s;
    };
    switch (record.kind) {
    case ClassRecord::Kind::Dictionary:
        return decodeDictionary(object);
    case ClassRecord::Kind::Array:
        return decodeArray(object);
    case ClassRecord::Kind::String: {
        QVariant text = field(u"NS.string");
        if (text.typeId() != QMetaType::QString)
            return Error{
                u"\"NS.string\" of object %1 is %2, not a string"_s.arg(uid).arg(fieldKind(u"NS.string"))};
        return text;
    }
    case ClassRecord::Kind::Data: {
        QVariant bytes = field(u"NS.bytes");
        if (bytes.typeId() != QMetaType::QByteArray)
            return Error{u"\"NS.bytes\" of object %1 is %2, not data"_s.arg(uid).arg(fieldKind(u"NS.bytes"))};
        return bytes;
    }
    case ClassRecord::Kind::Date: {
        const QVariant time = field(u"NS.time");
        if (!isNumber(time))
            return Error{
                u"\"NS.time\" of object %1 is %2, not a number"_s.arg(uid).arg(fieldKind(u"NS.time"))};
        const double seconds = time.toDouble();
        // The test has to precede std::llround(), whose result is unspecified when the value does
        // not fit. NaN compares false with the limit and would slip through without
        // std::isfinite().
        if (!std::isfinite(seconds) || std::fabs(seconds) > maximumDateSeconds)
            return Error{u"the date of object %1 lies outside the supported range"_s.arg(uid)};
        // Seconds count from the property list epoch, not from 1970: 1.5 becomes 1500 ms and -0.25
        // becomes -250 ms, each added to plistEpochMSecs.
        return QVariant(
            QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + plistEpochMSecs, Qt::UTC));
    }
    case ClassRecord::Kind::Registered:
        break;
    }
    // Each registered object on the way adds its number and class to the error, so a nested
    // failure reads as a path from the outside in. The name and the error go into one arg() call,
    // so a "%3" inside the name is not replaced.
    Result<QVariant> value = decodeRegistered(record, object);
    if (!value)
        return Error{u"object %1 (%2): %3"_s.arg(uid).arg(record.name, value.error())};
    return value;
}

Result<QVariant> KeyedUnarchiver::decodeDictionary(quint64 record)
{
    const std::optional<quint64> keys = m_plist.find(record, u"NS.keys");
    const std::optional<quint64> values = m_plist.find(record, u"NS.objects");
    if (!keys || !values || m_plist.type(*keys) != Type::Array || m_plist.type(*values) != Type::Array)
        return Error{u"a dictionary lacks the arrays \"NS.keys\" and \"NS.objects\""_s};
    const BinaryPropertyList::Elements keyElements = m_plist.elements(*keys);
    const BinaryPropertyList::Elements valueElements = m_plist.elements(*values);
    const quint64 count = keyElements.count;
    // Keys and values are paired by index, so unequal lengths would leave a key without a value or
    // read past the shorter array.
    if (count != valueElements.count)
        return Error{u"a dictionary has %1 keys but %2 values"_s.arg(count).arg(valueElements.count)};
    // The hint at insertion affects speed only: keys out of order still land in their place, and
    // for a repeated key the later value replaces the earlier one.
    QVariantMap map;
    for (quint64 i = 0; i < count; ++i) {
        const Result<QVariant> key = decodeReference(m_plist.element(keyElements, i));
        if (!key)
            return key;
        // Also makes the cast below valid, as constData() points to a QString only when the
        // variant holds one. A key that refers to "$null" fails here.
        if (key->typeId() != QMetaType::QString)
            return Error{u"a dictionary key is %1, not a string"_s.arg(typeName(*key))};
        Result<QVariant> value = decodeReference(m_plist.element(valueElements, i));
        if (!value)
            return value;
        // Archived dictionaries list their keys in order: the hint keeps insertion constant time.
        map.insert(map.cend(), *static_cast<const QString *>(key->constData()), std::move(value).value());
    }
    return QVariant(map);
}

Result<QVariant> KeyedUnarchiver::decodeArray(quint64 record)
{
    const std::optional<quint64> values = m_plist.find(record, u"NS.objects");
    if (!values || m_plist.type(*values) != BinaryPropertyList::Type::Array)
        return Error{u"an array lacks \"NS.objects\""_s};
    const BinaryPropertyList::Elements elements = m_plist.elements(*values);
    QVariantList list;
    list.reserve(qsizetype(elements.count));
    for (quint64 i = 0; i < elements.count; ++i) {
        Result<QVariant> value = decodeReference(m_plist.element(elements, i));
        if (!value)
            return value;
        // "$null" elements are appended as invalid values, so each element keeps its index.
        list.append(std::move(value).value());
    }
    return QVariant(list);
}

Result<QVariant> KeyedUnarchiver::decodeRegistered(const ClassRecord &record, quint64 object)
{
    // Comes before the registry lookup, so a class the caller did not name never gets its callback
    // run, even when it is registered.
    if (!record.allowed)
        return Error{u"the class is not allowed here"_s};
    std::shared_ptr<const ArchivedClass> archived = record.archived;
    if (!archived) {
        archived = KeyedArchiveRegistry::shared().classNamed(record.name);
        // record is a copy made by decodeContents(), so the entry must be stored in m_classes for
        // the next object of this class to find it. It is matched by UID because the list may have
        // moved since the copy.
        for (ClassRecord &known : m_classes) {
            if (known.uid == record.uid)
                known.archived = archived;
        }
    }
    if (!archived || !archived->decode)
        return Error{u"the class is unknown"_s};
    // Makes current() answer this record while the callback reads its keys. The result is held
    // until after the pop, so that a failed callback also restores the enclosing object.
    m_open.push_back(object);
    Result<QVariant> value = archived->decode(*this);
    m_open.pop_back();
    return value;
}
