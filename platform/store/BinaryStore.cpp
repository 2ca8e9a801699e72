#include "platform/store/BinaryStore.h"

#include "platform/foundation/PropertyList.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectModel.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

namespace {

constexpr quint32 formatVersion = 1;
enum : quint8 { NilTag = 0, ValueTag = 1, ReferenceTag = 2 };

QStringList slotKeys(const EntityDescription *entity)
{
    QStringList keys;
    for (int slot = 0; slot < entity->valueSlotCount(); ++slot)
        keys.append(entity->valueSlotProperty(slot)->name());
    return keys;
}

// Reads the header and metadata; leaves the stream after them.
Result<QVariantMap> readHead(QDataStream &stream, const QString &path)
{
    QByteArray magic(8, '\0');
    if (stream.readRawData(magic.data(), 8) != 8 || magic != BinaryStore::magic())
        return Error{QStringLiteral("The file “%1” is not a binary document store.").arg(path)};
    quint32 version = 0;
    stream >> version;
    if (version != formatVersion)
        return Error{QStringLiteral("The binary store “%1” has the unknown format version %2.")
                         .arg(path)
                         .arg(version)};
    stream.setVersion(QDataStream::Qt_6_4);
    QByteArray plist;
    stream >> plist;
    if (stream.status() != QDataStream::Ok)
        return Error{
            QStringLiteral("The binary store “%1” is damaged (its metadata is cut short).").arg(path)};
    const Result<QVariant> metadata = PropertyList::fromData(plist);
    if (!metadata || metadata->metaType() != QMetaType::fromType<QVariantMap>())
        return Error{QStringLiteral("The metadata of the binary store “%1” is damaged.").arg(path)};
    return metadata->toMap();
}

} // namespace

QByteArray BinaryStore::magic()
{
    return QByteArrayLiteral("ARBSTORE");
}

BinaryStore::BinaryStore(const QString &path, std::shared_ptr<const ObjectModel> model)
    : PersistentStore(path, std::move(model))
{
    m_content.rows.resize(m_model->rootEntities().size());
    m_content.pairs.resize(m_model->manyToManyRelationships().size());
    m_maxPrimaryKeys.assign(m_model->rootEntities().size(), 0);
}

BinaryStore::~BinaryStore() = default;

Result<std::unique_ptr<BinaryStore>> BinaryStore::open(const QString &path,
                                                       std::shared_ptr<const ObjectModel> model)
{
    std::unique_ptr<BinaryStore> store(new BinaryStore(path, std::move(model)));
    const QFileInfo info(path);
    if (!info.exists() || (info.isFile() && info.size() == 0)) {
        store->m_metadata.insert(uuidKey(), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        store->m_metadata.insert(typeKey(), QStringLiteral("Binary"));
        const Result<void> written =
            store->write(store->m_content, store->m_metadata, store->m_maxPrimaryKeys);
        if (!written)
            return Error{written.error()};
        return store;
    }
    const Result<void> loaded = store->read();
    if (!loaded)
        return Error{loaded.error()};
    return store;
}

int BinaryStore::joinIndex(const RelationshipDescription *relationship) const
{
    const auto &all = m_model->manyToManyRelationships();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == relationship)
            return int(i);
    }
    return -1;
}

Result<void> BinaryStore::read()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("The store “%1” cannot be read: %2").arg(m_path, file.errorString())};
    QDataStream stream(&file);
    Result<QVariantMap> metadata = readHead(stream, m_path);
    if (!metadata)
        return Error{metadata.error()};
    m_metadata = *metadata;
    const auto damaged = [this](const QString &what) -> Result<void> {
        return Error{QStringLiteral("The binary store “%1” is damaged: %2").arg(m_path, what)};
    };
    const auto foreign = [this](const QString &what) -> Result<void> {
        return Error{QStringLiteral("The binary store “%1” was written with another object model: %2")
                         .arg(m_path, what)};
    };
    QString modelName;
    quint32 entityCount = 0;
    stream >> modelName >> entityCount;
    if (stream.status() != QDataStream::Ok)
        return damaged(QStringLiteral("the model description is cut short."));
    if (entityCount != m_model->entities().size())
        return foreign(QStringLiteral("it has %1 entities.").arg(entityCount));
    for (const EntityDescription *entity : m_model->entities()) {
        QString name;
        qint32 number = 0;
        QStringList keys;
        stream >> name >> number >> keys;
        if (stream.status() != QDataStream::Ok)
            return damaged(QStringLiteral("the model description is cut short."));
        if (name != entity->name() || number != entity->number() || keys != slotKeys(entity))
            return foreign(QStringLiteral("the entity “%1” differs.").arg(entity->name()));
    }
    quint32 rootCount = 0;
    stream >> rootCount;
    if (rootCount != m_model->rootEntities().size())
        return foreign(QStringLiteral("it has %1 tables.").arg(rootCount));
    for (qint64 &max : m_maxPrimaryKeys)
        stream >> max;
    quint64 rowCount = 0;
    stream >> rowCount;
    if (stream.status() != QDataStream::Ok || rowCount > quint64(file.size()))
        return damaged(QStringLiteral("the row count is wrong."));
    for (quint64 i = 0; i < rowCount; ++i) {
        StoreRow row;
        qint32 number = 0;
        stream >> row.primaryKey >> number >> row.version;
        row.entity = m_model->entityWithNumber(number);
        if (stream.status() != QDataStream::Ok || !row.entity || row.primaryKey <= 0)
            return damaged(QStringLiteral("row %1 is unreadable.").arg(i + 1));
        row.values.resize(size_t(row.entity->valueSlotCount()));
        for (QVariant &value : row.values) {
            quint8 tag = NilTag;
            stream >> tag;
            if (tag == ValueTag) {
                stream >> value;
            } else if (tag == ReferenceTag) {
                ObjectRef ref;
                stream >> ref.primaryKey >> ref.entityNumber;
                value = QVariant::fromValue(ref);
            } else if (tag != NilTag) {
                return damaged(QStringLiteral("row %1 has a bad value.").arg(i + 1));
            }
        }
        if (stream.status() != QDataStream::Ok)
            return damaged(QStringLiteral("row %1 is cut short.").arg(i + 1));
        const int root = row.entity->rootIndex();
        m_maxPrimaryKeys[size_t(root)] = std::max(m_maxPrimaryKeys[size_t(root)], row.primaryKey);
        m_content.rows[size_t(root)][row.primaryKey] = std::move(row);
    }
    quint32 joinCount = 0;
    stream >> joinCount;
    if (stream.status() != QDataStream::Ok || joinCount != m_content.pairs.size())
        return foreign(QStringLiteral("its many-to-many relationships differ."));
    for (auto &pairs : m_content.pairs) {
        quint64 count = 0;
        stream >> count;
        if (stream.status() != QDataStream::Ok || count > quint64(file.size()))
            return damaged(QStringLiteral("a relationship table is cut short."));
        for (quint64 i = 0; i < count; ++i) {
            qint64 owner = 0;
            ObjectRef member;
            stream >> owner >> member.primaryKey >> member.entityNumber;
            pairs[owner].push_back(member);
        }
    }
    if (stream.status() != QDataStream::Ok)
        return damaged(QStringLiteral("a relationship table is cut short."));
    return success();
}

Result<void> BinaryStore::write(const Content &content, const QVariantMap &metadata,
                                const std::vector<qint64> &maxKeys)
{
    const Result<QByteArray> plist = encodeMetadata(m_path, metadata);
    if (!plist)
        return Error{plist.error()};
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("The store “%1” cannot be written: %2").arg(m_path, file.errorString())};
    QDataStream stream(&file);
    stream.writeRawData(magic().constData(), int(magic().size()));
    stream << formatVersion;
    stream.setVersion(QDataStream::Qt_6_4);
    stream << *plist << m_model->name() << quint32(m_model->entities().size());
    for (const EntityDescription *entity : m_model->entities())
        stream << entity->name() << qint32(entity->number()) << slotKeys(entity);
    stream << quint32(maxKeys.size());
    for (qint64 max : maxKeys)
        stream << max;
    quint64 rowCount = 0;
    for (const auto &table : content.rows)
        rowCount += table.size();
    stream << rowCount;
    for (const auto &table : content.rows) {
        for (const auto &[key, row] : table) {
            stream << row.primaryKey << qint32(row.entity->number()) << row.version;
            for (const QVariant &value : row.values) {
                if (!value.isValid()) {
                    stream << quint8(NilTag);
                } else if (value.metaType() == QMetaType::fromType<ObjectRef>()) {
                    const ObjectRef ref = value.value<ObjectRef>();
                    stream << quint8(ReferenceTag) << ref.primaryKey << qint32(ref.entityNumber);
                } else {
                    stream << quint8(ValueTag) << value;
                }
            }
        }
    }
    stream << quint32(content.pairs.size());
    for (const auto &pairs : content.pairs) {
        quint64 count = 0;
        for (const auto &[owner, members] : pairs)
            count += members.size();
        stream << count;
        for (const auto &[owner, members] : pairs) {
            for (const ObjectRef &member : members)
                stream << owner << member.primaryKey << qint32(member.entityNumber);
        }
    }
    if (stream.status() != QDataStream::Ok || !file.commit())
        return Error{QStringLiteral("The store “%1” cannot be written: %2").arg(m_path, file.errorString())};
    return success();
}

Result<void> BinaryStore::fetchRows(const EntityDescription *entity, const SqlWhere *,
                                    const std::function<void(StoreRow &row)> &sink)
{
    for (const auto &[key, stored] : m_content.rows[size_t(entity->rootIndex())]) {
        if (!stored.entity->isKindOf(entity))
            continue;
        StoreRow row = stored;
        sink(row);
    }
    return success();
}

Result<std::optional<StoreRow>> BinaryStore::fetchRow(const EntityDescription *root, qint64 primaryKey)
{
    const auto &table = m_content.rows[size_t(root->rootIndex())];
    const auto it = table.find(primaryKey);
    if (it == table.end())
        return std::optional<StoreRow>();
    return std::optional<StoreRow>(it->second);
}

Result<std::vector<ObjectRef>> BinaryStore::fetchList(const RelationshipDescription *relationship,
                                                      qint64 ownerKey)
{
    auto cached = m_lists.find(relationship);
    if (cached == m_lists.end()) {
        QHash<qint64, std::vector<ObjectRef>> byOwner;
        if (relationship->isManyToMany()) {
            const RelationshipDescription *ownerEnd =
                joinIndex(relationship) >= 0 ? relationship : relationship->inverse();
            const auto &pairs = m_content.pairs[size_t(joinIndex(ownerEnd))];
            for (const auto &[owner, members] : pairs) {
                for (const ObjectRef &member : members) {
                    if (ownerEnd == relationship) {
                        byOwner[owner].push_back(member);
                    } else {
                        byOwner[member.primaryKey].push_back(
                            {owner, 0}); // the owner end's entity is found from its row below
                    }
                }
            }
            if (ownerEnd != relationship) {
                const auto &table = m_content.rows[size_t(relationship->destination()->rootIndex())];
                for (auto &list : byOwner) {
                    for (ObjectRef &ref : list) {
                        const auto row = table.find(ref.primaryKey);
                        ref.entityNumber = row == table.end() ? 0 : row->second.entity->number();
                    }
                }
            }
        } else if (const RelationshipDescription *inverse = relationship->inverse()) {
            for (const auto &[key, row] : m_content.rows[size_t(relationship->destination()->rootIndex())]) {
                if (!row.entity->isKindOf(relationship->destination()))
                    continue;
                const QVariant &value = row.values[size_t(inverse->slot())];
                if (value.metaType() == QMetaType::fromType<ObjectRef>())
                    byOwner[value.value<ObjectRef>().primaryKey].push_back(
                        {row.primaryKey, row.entity->number()});
            }
        }
        for (auto &list : byOwner) {
            std::sort(list.begin(), list.end(),
                      [](const ObjectRef &a, const ObjectRef &b) { return a.primaryKey < b.primaryKey; });
        }
        cached = m_lists.insert(relationship, byOwner);
    }
    return cached->value(ownerKey);
}

Result<qint64> BinaryStore::count(const EntityDescription *entity, const SqlWhere *)
{
    qint64 n = 0;
    for (const auto &[key, row] : m_content.rows[size_t(entity->rootIndex())]) {
        if (row.entity->isKindOf(entity))
            ++n;
    }
    return n;
}

void BinaryStore::writeJoinPairs(Content &content, const ManagedObject *object) const
{
    if (object->m_lists.empty())
        return; // a fault: no list of it is loaded
    const auto &joins = m_model->manyToManyRelationships();
    for (size_t i = 0; i < joins.size(); ++i) {
        if (!object->m_entity->isKindOf(joins[i]->entity()))
            continue;
        const ManagedObject::List &members = object->m_lists[size_t(joins[i]->slot())];
        if (!members.loaded)
            continue;
        std::vector<ObjectRef> refs;
        for (const ManagedObject *member : members.members)
            refs.push_back({member->m_primaryKey, member->m_entity->number()});
        if (refs.empty())
            content.pairs[i].erase(object->m_primaryKey);
        else
            content.pairs[i][object->m_primaryKey] = std::move(refs);
    }
}

Result<void> BinaryStore::save(const StoreChanges &changes)
{
    Content next = m_content;
    const auto &joins = m_model->manyToManyRelationships();
    for (ManagedObject *object : changes.deleted) {
        next.rows[size_t(object->m_entity->rootIndex())].erase(object->m_primaryKey);
        for (size_t i = 0; i < joins.size(); ++i) {
            if (object->m_entity->isKindOf(joins[i]->entity()))
                next.pairs[i].erase(object->m_primaryKey);
            if (object->m_entity->isKindOf(joins[i]->inverse()->entity())) {
                for (auto &[owner, members] : next.pairs[i]) {
                    members.erase(std::remove_if(members.begin(), members.end(),
                                                 [object](const ObjectRef &ref) {
                                                     return ref.primaryKey == object->m_primaryKey;
                                                 }),
                                  members.end());
                }
            }
        }
    }
    for (const auto *list : {&changes.inserted, &changes.updated}) {
        const bool inserted = list == &changes.inserted;
        for (ManagedObject *object : *list) {
            auto &rows = next.rows[size_t(object->m_entity->rootIndex())];
            const auto stored = inserted ? rows.end() : rows.find(object->m_primaryKey);
            if (stored != rows.end() && !(object->m_flags & ManagedObject::ValuesDirty)) {
                // Only a list changed: the row stays as it is (a fault has no values in memory).
                writeJoinPairs(next, object);
                continue;
            }
            StoreRow row;
            row.primaryKey = object->m_primaryKey;
            row.entity = object->m_entity;
            row.version = inserted ? 1 : object->m_version + 1;
            row.values.resize(object->m_values.size());
            for (size_t slot = 0; slot < object->m_values.size(); ++slot) {
                const QVariant &value = object->m_values[slot];
                if (object->m_entity->valueSlotProperty(int(slot))->isAttribute()) {
                    row.values[slot] = value;
                } else if (const auto *target =
                               static_cast<const ManagedObject *>(KeyValueCoding::fromVariant(value))) {
                    row.values[slot] =
                        QVariant::fromValue(ObjectRef{target->m_primaryKey, target->m_entity->number()});
                }
            }
            rows[row.primaryKey] = std::move(row);
            writeJoinPairs(next, object);
        }
    }
    const std::vector<qint64> &maxKeys =
        changes.maxPrimaryKeys.empty() ? m_maxPrimaryKeys : changes.maxPrimaryKeys;
    const Result<void> written = write(next, m_metadata, maxKeys);
    if (!written)
        return written;
    m_content = std::move(next);
    m_lists.clear();
    afterSave(changes);
    return success();
}

Result<QVariantMap> BinaryStore::readMetadata(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("The store “%1” cannot be read: %2").arg(path, file.errorString())};
    QDataStream stream(&file);
    return readHead(stream, path);
}

Result<void> BinaryStore::replaceMetadata(const QString &path, const QByteArray &plist)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("The store “%1” cannot be read: %2").arg(path, file.errorString())};
    QDataStream stream(&file);
    if (const Result<QVariantMap> existing = readHead(stream, path); !existing)
        return Error{existing.error()};
    const QByteArray rest = file.readAll();
    file.close();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("The store “%1” cannot be written: %2").arg(path, out.errorString())};
    QDataStream head(&out);
    head.writeRawData(magic().constData(), int(magic().size()));
    head << formatVersion;
    head.setVersion(QDataStream::Qt_6_4);
    head << plist;
    out.write(rest);
    if (!out.commit())
        return Error{QStringLiteral("The store “%1” cannot be written: %2").arg(path, out.errorString())};
    return success();
}
