#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/KeyedArchiveRegistry.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 archiveVersion = 100000;
constexpr qint64 plistEpochMSecs = 978307200000;

QVariant uid(quint64 index)
{
    return QVariant::fromValue(PlistUid{index});
}

} // namespace

KeyedArchiver::KeyedArchiver()
{
    m_objects.append(u"$null"_s);
}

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
    KeyedArchiver archiver;
    for (auto it = topObjects.cbegin(); it != topObjects.cend(); ++it)
        archiver.encodeObject(it.key(), it.value());
    return archiver.encodedData(format);
}

void KeyedArchiver::encodeObject(const QString &key, const QVariant &value)
{
    const quint64 index = objectFor(value);
    setValue(key, uid(index));
}

void KeyedArchiver::encodeObject(const QString &key, const KeyedArchivablePtr &object)
{
    encodeObject(key, QVariant::fromValue(object));
}

void KeyedArchiver::encodeString(const QString &key, const QString &value)
{
    const quint64 index = stringObject(value);
    setValue(key, uid(index));
}

void KeyedArchiver::encodeInt(const QString &key, qint64 value)
{
    setValue(key, QVariant(value));
}

void KeyedArchiver::encodeDouble(const QString &key, double value)
{
    setValue(key, QVariant(value));
}

void KeyedArchiver::encodeBool(const QString &key, bool value)
{
    setValue(key, QVariant(value));
}

void KeyedArchiver::encodeBytes(const QString &key, const QByteArray &bytes)
{
    setValue(key, QVariant(bytes));
}

void KeyedArchiver::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message.isEmpty() ? u"the archive cannot be written"_s : message;
}

Result<QByteArray> KeyedArchiver::encodedData(PropertyList::Format format) const
{
    if (failed())
        return Error{u"Cannot archive: "_s + m_error};
    const QVariantMap archive{
        {u"$archiver"_s, u"NSKeyedArchiver"_s},
        {u"$version"_s, archiveVersion},
        {u"$top"_s, m_top},
        {u"$objects"_s, m_objects},
    };
    return PropertyList::encode(archive, format);
}

void KeyedArchiver::setValue(const QString &key, const QVariant &value)
{
    // Keys starting with "$" belong to the archive format ("$class").
    if (key.startsWith(u'$')) {
        fail(u"the key \"%1\" is reserved"_s.arg(key));
        return;
    }
    if (m_open.empty())
        m_top.insert(key, value);
    else
        m_open.back().insert(key, value);
}

quint64 KeyedArchiver::reserveObject()
{
    m_objects.append(QVariant());
    return quint64(m_objects.size() - 1);
}

quint64 KeyedArchiver::classFor(const QString &className, const QStringList &classes)
{
    const auto known = m_classes.constFind(className);
    if (known != m_classes.cend())
        return *known;
    const quint64 index = quint64(m_objects.size());
    m_objects.append(QVariantMap{{u"$classname"_s, className}, {u"$classes"_s, classes}});
    m_classes.insert(className, index);
    return index;
}

quint64 KeyedArchiver::stringObject(const QString &text)
{
    const auto known = m_strings.constFind(text);
    if (known != m_strings.cend())
        return *known;
    const quint64 index = quint64(m_objects.size());
    m_objects.append(text);
    m_strings.insert(text, index);
    return index;
}

quint64 KeyedArchiver::dictionaryObject(const QVariantMap &map)
{
    const quint64 index = reserveObject();
    QVariantList keys;
    QVariantList objects;
    keys.reserve(map.size());
    objects.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        keys.append(uid(stringObject(it.key())));
        objects.append(uid(objectFor(it.value())));
    }
    const QStringList classes{u"NSDictionary"_s, u"NSObject"_s};
    m_objects[qsizetype(index)] = QVariantMap{
        {u"NS.keys"_s, keys},
        {u"NS.objects"_s, objects},
        {u"$class"_s, uid(classFor(classes.first(), classes))},
    };
    return index;
}

quint64 KeyedArchiver::dictionaryObject(const QVariantHash &hash)
{
    QVariantMap map;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        map.insert(it.key(), it.value());
    return dictionaryObject(map);
}

quint64 KeyedArchiver::arrayObject(const QVariantList &list)
{
    const quint64 index = reserveObject();
    QVariantList objects;
    objects.reserve(list.size());
    for (const QVariant &element : list)
        objects.append(uid(objectFor(element)));
    const QStringList classes{u"NSArray"_s, u"NSObject"_s};
    m_objects[qsizetype(index)] = QVariantMap{
        {u"NS.objects"_s, objects},
        {u"$class"_s, uid(classFor(classes.first(), classes))},
    };
    return index;
}

quint64 KeyedArchiver::objectFor(const QVariant &value)
{
    if (failed() || !value.isValid() || value.typeId() == QMetaType::Nullptr)
        return 0;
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
        return stringObject(value.toString());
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
        m_objects.append(value);
        return quint64(m_objects.size() - 1);
    case QMetaType::Float:
        m_objects.append(value.toDouble());
        return quint64(m_objects.size() - 1);
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid()) {
            fail(u"an invalid date cannot be archived"_s);
            return 0;
        }
        const QStringList classes{u"NSDate"_s, u"NSObject"_s};
        const double seconds = double(date.toMSecsSinceEpoch() - plistEpochMSecs) / 1000.0;
        m_objects.append(QVariantMap{
            {u"NS.time"_s, seconds},
            {u"$class"_s, uid(classFor(classes.first(), classes))},
        });
        return quint64(m_objects.size() - 1);
    }
    case QMetaType::QVariantMap:
        return dictionaryObject(value.toMap());
    case QMetaType::QVariantHash:
        return dictionaryObject(value.toHash());
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return arrayObject(value.toList());
    default:
        break;
    }

    if (value.metaType() == QMetaType::fromType<KeyedArchivablePtr>())
        return archivableObject(value.value<KeyedArchivablePtr>());

    const std::shared_ptr<const ArchivedClass> archived =
        KeyedArchiveRegistry::shared().classForType(value.metaType());
    if (!archived || !archived->encode) {
        fail(u"a value of type %1 cannot be archived"_s.arg(QLatin1String(value.metaType().name())));
        return 0;
    }
    const quint64 index = reserveObject();
    const quint64 classIndex = classFor(archived->className, archived->classes());
    m_open.push_back(QVariantMap{{u"$class"_s, uid(classIndex)}});
    archived->encode(value, *this);
    m_objects[qsizetype(index)] = std::move(m_open.back());
    m_open.pop_back();
    return index;
}

quint64 KeyedArchiver::archivableObject(const KeyedArchivablePtr &object)
{
    if (!object)
        return 0;
    const auto known = m_identities.constFind(object.get());
    if (known != m_identities.cend())
        return *known;
    const QStringList classes = object->archiveClasses();
    if (classes.isEmpty() || classes.first().isEmpty()) {
        fail(u"an object without a class name cannot be archived"_s);
        return 0;
    }
    const quint64 index = reserveObject();
    // Registered before its keys are written: a reference back to it from inside is a cycle
    // with this UID, not an endless recursion.
    m_identities.insert(object.get(), index);
    m_encodedObjects.push_back(object);
    const quint64 classIndex = classFor(classes.first(), classes);
    m_open.push_back(QVariantMap{{u"$class"_s, uid(classIndex)}});
    object->encodeWithCoder(*this);
    m_objects[qsizetype(index)] = std::move(m_open.back());
    m_open.pop_back();
    return index;
}
