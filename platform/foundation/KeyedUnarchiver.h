#pragma once
// Reads a Mac keyed archive (see KeyedArchiver) back into values, strictly: an archive from
// outside may be hostile. The standard classes (NSDictionary, NSArray, NSString, NSData, NSDate
// and their mutable kinds) are always allowed, a registered class only when the caller names it.
// Every UID is checked against "$objects", an object that contains itself is an error, nesting
// is bounded, and any value of a wrong type is an error: a bad archive gives an error, never a
// crash or a hang.
//
// A binary archive is read in place (BinaryPropertyList): only the values asked for are decoded.
// An XML archive is converted to binary once and read the same way.
//
// Dictionaries come back as QVariantMap, arrays as QVariantList, numbers as qint64 or double,
// dates as UTC QDateTime, "$null" as an invalid QVariant.
//
// One UID decodes to one value: an object that several keys and arrays refer to comes back once,
// shared (a KeyedArchivable as the same pointer), and an object that refers to itself, directly or
// through others, is an error.
//
// An instance is also the coder that registered classes read their keys from.

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/PropertyListReader.h"
#include "platform/foundation/Result.h"

#include <QStringList>
#include <QVariant>

#include <any>
#include <memory>
#include <optional>
#include <vector>

struct ArchivedClass;

class KeyedUnarchiver final {
public:
    static constexpr int maximumDepth = 256;

    // The object under the top-level key "root".
    static Result<QVariant> unarchiveObjectWithData(const QByteArray &data,
                                                    const QStringList &allowedClasses = {});
    // Every top-level object by its key in "$top"; numbers, booleans and data written inline there
    // come back as they are.
    static Result<QVariantMap> unarchiveTopObjectsWithData(const QByteArray &data,
                                                           const QStringList &allowedClasses = {});
    // Every class registered so far, for archives the program wrote itself.
    static QStringList allRegisteredClasses();

    explicit KeyedUnarchiver(const QStringList &allowedClasses = {});
    KeyedUnarchiver(const KeyedUnarchiver &) = delete;
    KeyedUnarchiver &operator=(const KeyedUnarchiver &) = delete;

    // Reads the plist and checks the archive's frame ("$archiver", "$version", "$top", "$objects").
    Result<void> open(const QByteArray &data);

    // Keys of the object being decoded: inside a registered class's decode callback that object,
    // otherwise "$top". A missing key or a value of another type is an error.
    QStringList allKeys() const;
    bool containsValue(const QString &key) const;
    Result<QVariant> decodeObject(const QString &key);
    Result<QString> decodeString(const QString &key);
    Result<qint64> decodeInt(const QString &key);
    Result<double> decodeDouble(const QString &key);
    Result<bool> decodeBool(const QString &key);
    Result<QByteArray> decodeBytes(const QString &key);
    // An object with an identity (see KeyedArchivable); "$null" gives a null pointer, any other
    // value is an error.
    Result<KeyedArchivablePtr> decodeArchivable(const QString &key);

    // Work ahead of decoding: the data under key in every object of an allowed registered class,
    // for a caller that decodes it beforehand (on several threads, say) instead of in each decode
    // callback. Nothing is checked here beyond the value being data: the callbacks' own reads
    // check everything as always. Each value is named by its place in the archive, which
    // placeOfData() answers inside a callback, and comes once for each class whose objects hold
    // it, in the order of places.
    struct DataValue {
        quint64 place = 0;
        QString className;
        QByteArrayView bytes; // valid while the archive is open
    };
    std::vector<DataValue> dataInObjectsOfAllowedClasses(QStringView key);
    std::optional<quint64> placeOfData(const QString &key) const;
    // What the caller prepared for its decode callbacks; the unarchiver only carries it.
    void setPrepared(std::any prepared) { m_prepared = std::move(prepared); }
    const std::any &prepared() const { return m_prepared; }

private:
    enum class State : unsigned char { Unvisited, Open, Done };
    // What a class record names, resolved once per archive.
    struct ClassRecord {
        quint64 uid = 0;
        QString name;
        enum class Kind : unsigned char { Dictionary, Array, String, Data, Date, Registered } kind;
        bool allowed = false;
        std::shared_ptr<const ArchivedClass> archived;
    };

    quint64 current() const;
    std::optional<quint64> valueObject(const QString &key) const;
    // The scalar under key (invalid when missing or not a scalar) and what it is, for messages.
    QVariant inlineValue(const QString &key) const;
    QString kindOfKey(const QString &key) const;
    QString typeNameAt(quint64 object) const;
    Result<QVariant> decodeReference(quint64 object);
    Result<QVariant> decodeUid(quint64 uid);
    Result<QVariant> decodeContents(quint64 uid);
    Result<const ClassRecord *> classAt(quint64 reference);
    Result<QVariant> decodeDictionary(quint64 record);
    Result<QVariant> decodeArray(quint64 record);
    Result<QVariant> decodeRegistered(const ClassRecord &record, quint64 object);

    QStringList m_allowed;
    BinaryPropertyList m_plist;
    quint64 m_objects = 0;
    BinaryPropertyList::Elements m_objectElements;
    quint64 m_objectCount = 0;
    quint64 m_top = 0;
    std::vector<State> m_state;
    std::vector<QVariant> m_decoded;
    std::vector<ClassRecord> m_classes;
    // The registered-class objects being decoded (their dictionaries), innermost last.
    std::vector<quint64> m_open;
    int m_depth = 0;
    std::any m_prepared;
};
