#include "platform/foundation/KeyedUnarchiver.h"

#include "platform/foundation/KeyedArchiveRegistry.h"
#include "platform/foundation/PropertyList.h"

#include <QDateTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 archiveVersion = 100000;
constexpr qint64 plistEpochMSecs = 978307200000;
constexpr double maximumDateSeconds = 3.0e11;

Error damaged(const QString &detail)
{
    return Error{u"Not a valid archive: "_s + detail};
}

bool isUid(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<PlistUid>();
}

bool isNumber(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong ||
           value.typeId() == QMetaType::Double;
}

QString typeName(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return u"a dictionary"_s;
    case QMetaType::QVariantList:
        return u"an array"_s;
    case QMetaType::QString:
        return u"a string"_s;
    case QMetaType::QByteArray:
        return u"data"_s;
    case QMetaType::Bool:
        return u"a boolean"_s;
    case QMetaType::QDateTime:
        return u"a date"_s;
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return u"a number"_s;
    default:
        break;
    }
    if (isUid(value))
        return u"a UID"_s;
    return value.isValid() ? u"a value of another type"_s : u"nothing"_s;
}

const QSet<QString> &dictionaryClasses()
{
    static const QSet<QString> names{u"NSDictionary"_s, u"NSMutableDictionary"_s};
    return names;
}

const QSet<QString> &arrayClasses()
{
    static const QSet<QString> names{u"NSArray"_s, u"NSMutableArray"_s};
    return names;
}

const QSet<QString> &stringClasses()
{
    static const QSet<QString> names{u"NSString"_s, u"NSMutableString"_s};
    return names;
}

const QSet<QString> &dataClasses()
{
    static const QSet<QString> names{u"NSData"_s, u"NSMutableData"_s};
    return names;
}

} // namespace

Result<QVariant> KeyedUnarchiver::unarchiveObjectWithData(const QByteArray &data,
                                                          const QStringList &allowedClasses)
{
    KeyedUnarchiver unarchiver(allowedClasses);
    const Result<void> opened = unarchiver.open(data);
    if (!opened)
        return Error{opened.error()};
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
    const QStringList keys = unarchiver.allKeys();
    for (const QString &key : keys) {
        // encodeInt() and its kind write their values inline, the others by reference.
        const QVariant inlineValue = unarchiver.m_top.value(key);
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

KeyedUnarchiver::KeyedUnarchiver(const QStringList &allowedClasses)
    : m_allowed(allowedClasses.cbegin(), allowedClasses.cend())
{
}

Result<void> KeyedUnarchiver::open(const QByteArray &data)
{
    m_objects.clear();
    m_top.clear();
    m_state.clear();
    m_decoded.clear();
    m_open.clear();
    m_depth = 0;

    Result<QVariant> plist = PropertyList::fromData(data);
    if (!plist)
        return Error{u"Not a valid archive: "_s + plist.error()};
    if (plist->typeId() != QMetaType::QVariantMap)
        return damaged(u"its property list is not a dictionary"_s);
    const QVariantMap archive = plist->toMap();

    const QVariant archiver = archive.value(u"$archiver"_s);
    if (archiver.typeId() != QMetaType::QString || archiver.toString() != u"NSKeyedArchiver"_s)
        return damaged(u"\"$archiver\" is not \"NSKeyedArchiver\""_s);
    const QVariant version = archive.value(u"$version"_s);
    if (version.typeId() != QMetaType::LongLong || version.toLongLong() != archiveVersion)
        return damaged(u"\"$version\" is not %1"_s.arg(archiveVersion));
    const QVariant top = archive.value(u"$top"_s);
    if (top.typeId() != QMetaType::QVariantMap)
        return damaged(u"\"$top\" is %1, not a dictionary"_s.arg(typeName(top)));
    const QVariant objects = archive.value(u"$objects"_s);
    if (objects.typeId() != QMetaType::QVariantList)
        return damaged(u"\"$objects\" is %1, not an array"_s.arg(typeName(objects)));
    QVariantList list = objects.toList();
    if (list.isEmpty() || list.first().typeId() != QMetaType::QString ||
        list.first().toString() != u"$null"_s)
        return damaged(u"\"$objects\" does not start with \"$null\""_s);

    m_objects = std::move(list);
    m_top = top.toMap();
    m_state.assign(size_t(m_objects.size()), State::Unvisited);
    m_decoded.assign(size_t(m_objects.size()), QVariant());
    return success();
}

const QVariantMap &KeyedUnarchiver::current() const
{
    return m_open.empty() ? m_top : m_open.back();
}

QStringList KeyedUnarchiver::allKeys() const
{
    return current().keys();
}

bool KeyedUnarchiver::containsValue(const QString &key) const
{
    return current().contains(key);
}

Result<QVariant> KeyedUnarchiver::decodeObject(const QString &key)
{
    const QVariantMap &object = current();
    const auto found = object.constFind(key);
    if (found == object.cend())
        return Error{u"the key \"%1\" is missing"_s.arg(key)};
    const QVariant reference = *found;
    if (!isUid(reference))
        return Error{u"the key \"%1\" holds %2, not an object reference"_s.arg(key, typeName(reference))};
    return decodeReference(reference);
}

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
    const QVariant value = current().value(key);
    if (value.typeId() != QMetaType::LongLong)
        return Error{u"the key \"%1\" holds %2, not an integer"_s.arg(key, typeName(value))};
    return value.toLongLong();
}

Result<double> KeyedUnarchiver::decodeDouble(const QString &key)
{
    const QVariant value = current().value(key);
    if (!isNumber(value))
        return Error{u"the key \"%1\" holds %2, not a number"_s.arg(key, typeName(value))};
    return value.toDouble();
}

Result<bool> KeyedUnarchiver::decodeBool(const QString &key)
{
    const QVariant value = current().value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::LongLong && (value.toLongLong() == 0 || value.toLongLong() == 1))
        return value.toLongLong() == 1;
    return Error{u"the key \"%1\" holds %2, not a boolean"_s.arg(key, typeName(value))};
}

Result<QByteArray> KeyedUnarchiver::decodeBytes(const QString &key)
{
    const QVariant value = current().value(key);
    if (value.typeId() != QMetaType::QByteArray)
        return Error{u"the key \"%1\" holds %2, not data"_s.arg(key, typeName(value))};
    return value.toByteArray();
}

Result<KeyedArchivablePtr> KeyedUnarchiver::decodeArchivable(const QString &key)
{
    const Result<QVariant> object = decodeObject(key);
    if (!object)
        return Error{object.error()};
    if (!object->isValid())
        return KeyedArchivablePtr();
    if (object->metaType() != QMetaType::fromType<KeyedArchivablePtr>() || !object->value<KeyedArchivablePtr>())
        return Error{u"the key \"%1\" holds %2, not an archived object"_s.arg(key, typeName(*object))};
    return object->value<KeyedArchivablePtr>();
}

Result<QVariant> KeyedUnarchiver::decodeReference(const QVariant &reference)
{
    if (!isUid(reference))
        return Error{u"%1 stands where an object reference belongs"_s.arg(typeName(reference))};
    return decodeUid(reference.value<PlistUid>().value);
}

Result<QVariant> KeyedUnarchiver::decodeUid(quint64 uid)
{
    if (uid >= quint64(m_objects.size()))
        return Error{u"a reference points to object %1, but the archive holds only %2 objects"_s.arg(uid).arg(
            m_objects.size())};
    if (uid == 0)
        return QVariant();
    switch (m_state[uid]) {
    case State::Done:
        return m_decoded[uid];
    case State::Open:
        return Error{u"object %1 contains itself"_s.arg(uid)};
    case State::Unvisited:
        break;
    }
    if (m_depth >= maximumDepth)
        return Error{u"objects are nested more than %1 levels deep"_s.arg(maximumDepth)};
    m_state[uid] = State::Open;
    ++m_depth;
    Result<QVariant> value = decodeContents(uid);
    --m_depth;
    if (!value) {
        m_state[uid] = State::Unvisited;
        return value;
    }
    m_state[uid] = State::Done;
    m_decoded[uid] = *value;
    return value;
}

Result<QString> KeyedUnarchiver::classNameAt(const QVariant &reference) const
{
    if (!isUid(reference))
        return Error{u"\"$class\" holds %1, not a class reference"_s.arg(typeName(reference))};
    const quint64 uid = reference.value<PlistUid>().value;
    if (uid == 0 || uid >= quint64(m_objects.size()))
        return Error{
            u"a class reference points to object %1, but the archive holds only %2 objects"_s.arg(uid).arg(
                m_objects.size())};
    const QVariant &record = m_objects.at(qsizetype(uid));
    if (record.typeId() != QMetaType::QVariantMap)
        return Error{u"the class record %1 is %2, not a dictionary"_s.arg(uid).arg(typeName(record))};
    const QVariantMap fields = record.toMap();
    const QVariant name = fields.value(u"$classname"_s);
    if (name.typeId() != QMetaType::QString || name.toString().isEmpty())
        return Error{u"the class record %1 has no \"$classname\""_s.arg(uid)};
    if (fields.contains(u"$classes"_s)) {
        const QVariant classes = fields.value(u"$classes"_s);
        if (classes.typeId() != QMetaType::QVariantList)
            return Error{u"\"$classes\" of class record %1 is not an array"_s.arg(uid)};
        const QVariantList list = classes.toList();
        for (const QVariant &entry : list) {
            if (entry.typeId() != QMetaType::QString)
                return Error{u"\"$classes\" of class record %1 holds %2"_s.arg(uid).arg(typeName(entry))};
        }
    }
    return name.toString();
}

Result<QVariant> KeyedUnarchiver::decodeContents(quint64 uid)
{
    const QVariant &object = m_objects.at(qsizetype(uid));
    switch (object.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
        return object;
    case QMetaType::QVariantMap:
        break;
    default:
        return Error{u"object %1 is %2, which an archive cannot hold"_s.arg(uid).arg(typeName(object))};
    }

    const QVariantMap fields = object.toMap();
    if (!fields.contains(u"$class"_s))
        return Error{u"object %1 has no class"_s.arg(uid)};
    const Result<QString> className = classNameAt(fields.value(u"$class"_s));
    if (!className)
        return Error{className.error()};

    if (dictionaryClasses().contains(*className))
        return decodeDictionary(fields);
    if (arrayClasses().contains(*className))
        return decodeArray(fields);
    if (stringClasses().contains(*className)) {
        const QVariant text = fields.value(u"NS.string"_s);
        if (text.typeId() != QMetaType::QString)
            return Error{u"\"NS.string\" of object %1 is %2, not a string"_s.arg(uid).arg(typeName(text))};
        return text;
    }
    if (dataClasses().contains(*className)) {
        const QVariant bytes = fields.value(u"NS.bytes"_s);
        if (bytes.typeId() != QMetaType::QByteArray)
            return Error{u"\"NS.bytes\" of object %1 is %2, not data"_s.arg(uid).arg(typeName(bytes))};
        return bytes;
    }
    if (*className == u"NSDate"_s) {
        const QVariant time = fields.value(u"NS.time"_s);
        if (!isNumber(time))
            return Error{u"\"NS.time\" of object %1 is %2, not a number"_s.arg(uid).arg(typeName(time))};
        const double seconds = time.toDouble();
        if (!std::isfinite(seconds) || std::fabs(seconds) > maximumDateSeconds)
            return Error{u"the date of object %1 lies outside the supported range"_s.arg(uid)};
        return QVariant(
            QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + plistEpochMSecs, Qt::UTC));
    }
    Result<QVariant> value = decodeRegistered(*className, fields);
    if (!value)
        return Error{u"object %1 (%2): %3"_s.arg(uid).arg(*className, value.error())};
    return value;
}

Result<QVariant> KeyedUnarchiver::decodeDictionary(const QVariantMap &object)
{
    const QVariant keys = object.value(u"NS.keys"_s);
    const QVariant values = object.value(u"NS.objects"_s);
    if (keys.typeId() != QMetaType::QVariantList || values.typeId() != QMetaType::QVariantList)
        return Error{u"a dictionary lacks the arrays \"NS.keys\" and \"NS.objects\""_s};
    const QVariantList keyList = keys.toList();
    const QVariantList valueList = values.toList();
    if (keyList.size() != valueList.size())
        return Error{u"a dictionary has %1 keys but %2 values"_s.arg(keyList.size()).arg(valueList.size())};
    QVariantMap map;
    for (qsizetype i = 0; i < keyList.size(); ++i) {
        const Result<QVariant> key = decodeReference(keyList[i]);
        if (!key)
            return key;
        if (key->typeId() != QMetaType::QString)
            return Error{u"a dictionary key is %1, not a string"_s.arg(typeName(*key))};
        Result<QVariant> value = decodeReference(valueList[i]);
        if (!value)
            return value;
        // Archived dictionaries list their keys in order: the hint keeps insertion constant time.
        map.insert(map.cend(), key->toString(), std::move(value).value());
    }
    return QVariant(map);
}

Result<QVariant> KeyedUnarchiver::decodeArray(const QVariantMap &object)
{
    const QVariant values = object.value(u"NS.objects"_s);
    if (values.typeId() != QMetaType::QVariantList)
        return Error{u"an array lacks \"NS.objects\""_s};
    const QVariantList references = values.toList();
    QVariantList list;
    list.reserve(references.size());
    for (const QVariant &reference : references) {
        Result<QVariant> value = decodeReference(reference);
        if (!value)
            return value;
        list.append(std::move(value).value());
    }
    return QVariant(list);
}

Result<QVariant> KeyedUnarchiver::decodeRegistered(const QString &className, const QVariantMap &object)
{
    if (!m_allowed.contains(className))
        return Error{u"the class is not allowed here"_s};
    const std::shared_ptr<const ArchivedClass> archived =
        KeyedArchiveRegistry::shared().classNamed(className);
    if (!archived || !archived->decode)
        return Error{u"the class is unknown"_s};
    m_open.push_back(object);
    Result<QVariant> value = archived->decode(*this);
    m_open.pop_back();
    return value;
}
