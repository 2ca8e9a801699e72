#pragma once
// Writes values as a Mac keyed archive: a plist {"$archiver": "NSKeyedArchiver", "$version": 100000,
// "$top": {key: UID}, "$objects": ["$null", ...]} whose objects refer to each other by UID.
//
// Archivable: QVariantMap and QVariantHash (NSDictionary), QVariantList and QStringList (NSArray),
// QString, integers, doubles, booleans, QByteArray (data), QDateTime (NSDate), an invalid QVariant
// ($null), and every value type of KeyedArchiveRegistry. Equal strings share one object.
//
// Objects with an identity (KeyedArchivable, held by std::shared_ptr) are archived once however
// many keys and arrays refer to them: every later reference is the UID of the first encoding, so a
// reader gets one object back, not copies. An object that refers back to itself while it is being
// encoded makes a cycle, which KeyedUnarchiver refuses.
//
// An instance is also the coder that registered classes write their keys on. It is used once:
// encode the top-level keys, then take encodedData().

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Result.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class KeyedArchiver;

// An object archived by identity. Its class must be registered in KeyedArchiveRegistry (by name,
// with a decode callback) for KeyedUnarchiver to read it back.
class KeyedArchivable {
public:
    virtual ~KeyedArchivable() = default;
    // "$classes": the class name first, then its superclasses, most derived first.
    virtual QStringList archiveClasses() const = 0;
    // Writes the object's keys on the coder; reports what it cannot write with coder.fail().
    virtual void encodeWithCoder(KeyedArchiver &coder) const = 0;
};
using KeyedArchivablePtr = std::shared_ptr<KeyedArchivable>;
Q_DECLARE_METATYPE(KeyedArchivablePtr)

class KeyedArchiver final {
public:
    // Deeper nesting is refused: KeyedUnarchiver would refuse to read it back.
    static constexpr int maximumDepth = 256;

    KeyedArchiver();
    KeyedArchiver(const KeyedArchiver &) = delete;
    KeyedArchiver &operator=(const KeyedArchiver &) = delete;

    // The archive of root under the top-level key "root"; empty when root holds a value that
    // cannot be archived (archive() gives the reason).
    static QByteArray archivedDataWithRootObject(const QVariant &root,
                                                 PropertyList::Format format = PropertyList::Format::Binary);
    static Result<QByteArray> archive(const QVariant &root,
                                      PropertyList::Format format = PropertyList::Format::Binary);
    // One "$top" entry per key, for archives whose top-level keys are not "root" (charts keep
    // theirs under "objects").
    static Result<QByteArray> archiveTopObjects(const QVariantMap &topObjects,
                                                PropertyList::Format format = PropertyList::Format::Binary);

    // Keys of the object being encoded: inside a registered class's encode callback that object,
    // otherwise "$top". Objects and strings go to "$objects" and the key holds their UID; the
    // others are written inline.
    void encodeObject(const QString &key, const QVariant &value);
    // A reference to the object, encoded on its first appearance; null encodes "$null".
    void encodeObject(const QString &key, const KeyedArchivablePtr &object);
    void encodeString(const QString &key, const QString &value);
    void encodeInt(const QString &key, qint64 value);
    void encodeDouble(const QString &key, double value);
    void encodeBool(const QString &key, bool value);
    void encodeBytes(const QString &key, const QByteArray &bytes);

    // Marks the archive as failed; the first message is kept and encodedData() returns it.
    void fail(const QString &message);
    bool failed() const { return !m_error.isEmpty(); }

    // The archive of everything encoded so far, or the first failure.
    Result<QByteArray> encodedData(PropertyList::Format format = PropertyList::Format::Binary) const;

private:
    // A key of a record (or of "$top") and the value written under it: a reference, a scalar
    // written inline, or (in class records) the class name or the class list.
    struct Field {
        enum class Kind : unsigned char { Uid, Int, Double, Bool, Bytes, ClassName, ClassList, Uids };
        Kind kind = Kind::Uid;
        QString key;
        // Uid: the UID; Int: the bits; Bool: 0 or 1; Bytes: index in m_bytes; ClassName and
        // ClassList: index in m_classLists; Uids: first in m_uids.
        quint64 number = 0;
        quint64 count = 0; // Uids: how many
        double real = 0;
    };
    // One entry of "$objects": a string, a scalar, or a record whose keys are m_fields[first,
    // first + count), sorted by key.
    struct Item {
        enum class Kind : unsigned char { String, Scalar, Record };
        Kind kind = Kind::Record;
        QVariant value;
        quint64 firstField = 0;
        quint64 fieldCount = 0;
    };

    quint64 objectFor(const QVariant &value);
    quint64 appendItem(Item::Kind kind, QVariant value);
    quint64 classFor(const QString &className, const QStringList &superclasses);
    quint64 stringObject(const QString &text);
    quint64 dictionaryObject(const QVariantMap &map);
    quint64 dictionaryObject(const QVariantHash &hash);
    // The record of a dictionary whose keys and objects alternate in m_pending above from.
    void closeDictionary(quint64 index, size_t from);
    quint64 arrayObject(const QVariantList &list);
    quint64 archivableObject(const KeyedArchivablePtr &object);
    quint64 dateObject(const QVariant &value);
    // The references m_pending holds above from, moved to m_uids; every second one from
    // the first or the second when keys and objects alternate.
    quint64 takePending(size_t from, size_t start, size_t step);
    // Opens the record of item index; its keys go to m_open until closeRecord().
    void openRecord(quint64 classIndex);
    void closeRecord(quint64 index);
    void setField(Field field);
    Field &newField(const QString &key, Field::Kind kind);

    // Writes the whole archive as a binary property list.
    Result<QByteArray> binaryArchive() const;

    std::vector<Item> m_items;
    std::vector<Field> m_fields;
    std::vector<quint64> m_uids;
    std::vector<QByteArray> m_bytes;
    std::vector<QStringList> m_classLists;
    std::vector<Field> m_top;
    // The keys of the registered-class objects being encoded, innermost at m_openDepth - 1
    // (the vectors keep their storage between records).
    std::vector<std::vector<Field>> m_open;
    size_t m_openDepth = 0;
    // References of the dictionaries and arrays being encoded, innermost last.
    std::vector<quint64> m_pending;
    QHash<QString, quint64> m_strings;
    // Few classes per archive: a list is quicker than hashing their names.
    std::vector<std::pair<QString, quint64>> m_classes;
    QHash<const KeyedArchivable *, quint64> m_identities;
    // Keeps the encoded objects alive, so no address in m_identities can be reused meanwhile.
    std::vector<KeyedArchivablePtr> m_encodedObjects;
    int m_depth = 0;
    QString m_error;
};
