/*
 * Picks the SQLite or binary store for a path and supplies the behaviour both share. The static
 * metadata functions recognise a file by its first bytes and pass the work to the matching store
 * class, so no open store is needed. In an open store, setMetadata only changes memory and raises
 * a flag, which afterSave lowers again. The row functions at the end are built on the virtual
 * fetchRows, so a store gets range and key reads from that one function and can override them with
 * faster ones.
 */
#include "platform/store/PersistentStore.h"

#include "platform/foundation/PropertyList.h"
#include "platform/store/BinaryStore.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/SqliteStore.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// metadata with the UUID and type of identity: no caller replaces those.
QVariantMap keepingIdentity(const QVariantMap &metadata, const QVariantMap &identity)
{
    // Both entries are inserted even when identity lacks them, so a value the caller put under
    // either key never survives.
    QVariantMap merged = metadata;
    merged.insert(PersistentStore::uuidKey(), identity.value(PersistentStore::uuidKey()));
    merged.insert(PersistentStore::typeKey(), identity.value(PersistentStore::typeKey()));
    return merged;
}

} // namespace

PersistentStore::PersistentStore(const QString &path, std::shared_ptr<const ObjectModel> model)
    : m_path(path), m_model(std::move(model))
{
}

PersistentStore::~PersistentStore() = default;

QString PersistentStore::uuidKey()
{
    return QStringLiteral("StoreUUID");
}

QString PersistentStore::typeKey()
{
    return QStringLiteral("StoreType");
}

Result<std::unique_ptr<PersistentStore>>
PersistentStore::open(const QString &path, std::shared_ptr<const ObjectModel> model, Type type)
{
    if (type == Type::SQLite) {
        Result<std::unique_ptr<SqliteStore>> store = SqliteStore::open(path, std::move(model));
        if (!store)
            return Error{store.error()};
        return std::unique_ptr<PersistentStore>(std::move(*store));
    }
    Result<std::unique_ptr<BinaryStore>> store = BinaryStore::open(path, std::move(model));
    if (!store)
        return Error{store.error()};
    return std::unique_ptr<PersistentStore>(std::move(*store));
}

std::optional<PersistentStore::Type> PersistentStore::typeOfFileAtPath(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(16);
    // The length is given because the signature ends in a zero byte, which a plain C string
    // conversion would drop. A file shorter than 16 bytes yields a shorter header and cannot
    // match.
    if (header == QByteArray("SQLite format 3\0", 16))
        return Type::SQLite;
    if (header.startsWith(BinaryStore::magic()))
        return Type::Binary;
    return std::nullopt;
}

Result<QVariantMap> PersistentStore::metadataForStoreAtPath(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return Error{QStringLiteral("There is no store file “%1”.").arg(path)};
    const std::optional<Type> type = typeOfFileAtPath(path);
    if (!type)
        return Error{QStringLiteral("The file “%1” is not a document store.").arg(path)};
    return *type == Type::SQLite ? SqliteStore::readMetadata(path) : BinaryStore::readMetadata(path);
}

Result<void> PersistentStore::setMetadataForStoreAtPath(const QString &path, const QVariantMap &metadata)
{
    const Result<QVariantMap> existing = metadataForStoreAtPath(path);
    if (!existing)
        return Error{existing.error()};
    // Encoding comes before any write, so a value that cannot be encoded fails with the file
    // untouched.
    const Result<QByteArray> plist = encodeMetadata(path, keepingIdentity(metadata, *existing));
    if (!plist)
        return Error{plist.error()};
    return typeOfFileAtPath(path) == Type::SQLite ? SqliteStore::replaceMetadata(path, *plist)
                                                  : BinaryStore::replaceMetadata(path, *plist);
}

Result<QByteArray> PersistentStore::encodeMetadata(const QString &path, const QVariantMap &metadata)
{
    const Result<QByteArray> plist = PropertyList::encode(metadata, PropertyList::Format::Binary);
    if (!plist)
        return Error{
            QStringLiteral("The metadata of the store “%1” cannot be written: %2").arg(path, plist.error())};
    return plist;
}

void PersistentStore::setMetadata(const QVariantMap &metadata)
{
    const QVariantMap merged = keepingIdentity(metadata, m_metadata);
    // Setting equal metadata leaves the flag as it was, so an earlier unsaved change stays marked.
    if (merged == m_metadata)
        return;
    m_metadata = merged;
    m_metadataChanged = true;
}

std::optional<QString> PersistentStore::columnForKeyPath(const EntityDescription *, const QString &) const
{
    return std::nullopt;
}

void PersistentStore::afterSave(const StoreChanges &changes)
{
    // An empty list means the save brought no new maxima, and the known ones stay.
    if (!changes.maxPrimaryKeys.empty())
        m_maxPrimaryKeys = changes.maxPrimaryKeys;
    m_metadataChanged = false;
}

Result<void> PersistentStore::fetchRowsInKeyRange(const EntityDescription *entity,
                                                  const RelationshipDescription *through, qint64 first,
                                                  qint64 last, const std::function<void(StoreRow &row)> &sink)
{
    return fetchRows(entity, nullptr, [&](StoreRow &row) {
        qint64 key = row.primaryKey;
        if (through) {
            const QVariant &value = row.values[size_t(through->slot())];
            // A nil to-one holds no ObjectRef, so its row is in no range; the check also makes the
            // cast below valid.
            if (value.metaType() != QMetaType::fromType<ObjectRef>())
                return;
            key = static_cast<const ObjectRef *>(value.constData())->primaryKey;
        }
        if (key >= first && key <= last)
            sink(row);
    });
}

void sortKeys(std::vector<qint64> &keys)
{
    // Keys mostly come as a few ascending stretches (records in key order, then what lies below
    // them): those are merged; anything less ordered is sorted.
    constexpr size_t mergedStretches = 8;
    // Each entry is the index where a key is smaller than the one before it. For 1 5 9 3 4 2 that
    // gives 3 and 5: merging the first two stretches makes 1 3 4 5 9, then the 2 is merged in.
    // Counting stops at the ninth drop, which already decides for a full sort.
    std::vector<size_t> ends;
    for (size_t i = 1; i < keys.size() && ends.size() <= mergedStretches; ++i) {
        if (keys[i] < keys[i - 1])
            ends.push_back(i);
    }
    if (ends.size() > mergedStretches) {
        std::sort(keys.begin(), keys.end());
    } else {
        size_t sorted = ends.empty() ? keys.size() : ends.front();
        for (size_t i = 0; i < ends.size(); ++i) {
            const size_t end = i + 1 < ends.size() ? ends[i + 1] : keys.size();
            std::inplace_merge(keys.begin(), keys.begin() + qsizetype(sorted), keys.begin() + qsizetype(end));
            sorted = end;
        }
    }
}

// With a gap of 3, the keys 7 0 3 4 12 give [3, 7] and [12, 12]: 0 is skipped, 7 - 4 is still
// within the gap, 12 - 7 is not.
std::vector<std::pair<qint64, qint64>> keyRuns(std::vector<qint64> keys, qint64 widestGap)
{
    sortKeys(keys);
    std::vector<std::pair<qint64, qint64>> runs;
    for (const qint64 key : keys) {
        if (key <= 0)
            continue;
        if (runs.empty() || key - runs.back().second > widestGap)
            runs.emplace_back(key, key);
        else
            runs.back().second = key;
    }
    return runs;
}

Result<std::vector<ObjectRef>> PersistentStore::fetchKeys(const EntityDescription *entity)
{
    std::vector<ObjectRef> keys;
    const Result<void> read = fetchRows(entity, nullptr, [&keys](StoreRow &row) {
        keys.push_back({row.primaryKey, row.entity->number()});
    });
    if (!read)
        return Error{read.error()};
    // fetchRows promises no order, so the key order is made here.
    std::sort(keys.begin(), keys.end(),
              [](const ObjectRef &a, const ObjectRef &b) { return a.primaryKey < b.primaryKey; });
    return keys;
}
