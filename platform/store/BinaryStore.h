#pragma once
// The binary store: the objects of a model in one file of our own format, read whole when opened
// and written whole, atomically (QSaveFile), at each save. For small stores and the conversion of
// older documents; the SQLite store is the one for documents.
//
// File: the magic "ARBSTORE", a format version (quint32, big-endian), then a QDataStream (Qt 6.4):
// the metadata as a binary property list, the entity names with their numbers and slot keys (to
// refuse a file of another model), the highest primary key per root entity, the rows (primary key,
// entity number, save count, one tagged value per slot) and the pairs of every many-to-many
// relationship.

#include "platform/store/PersistentStore.h"

#include <QByteArray>
#include <QHash>

#include <map>

class BinaryStore final : public PersistentStore {
public:
    static QByteArray magic();
    static Result<std::unique_ptr<BinaryStore>> open(const QString &path,
                                                     std::shared_ptr<const ObjectModel> model);
    static Result<QVariantMap> readMetadata(const QString &path);
    // Rewrites the file with another metadata blob (encoded by the caller), atomically.
    static Result<void> replaceMetadata(const QString &path, const QByteArray &plist);

    ~BinaryStore() override;

    Type type() const override { return Type::Binary; }
    bool evaluatesSql() const override { return false; }
    Result<void> fetchRows(const EntityDescription *entity, const SqlWhere *where,
                           const std::function<void(StoreRow &row)> &sink) override;
    Result<std::optional<StoreRow>> fetchRow(const EntityDescription *root, qint64 primaryKey) override;
    Result<std::vector<ObjectRef>> fetchList(const RelationshipDescription *relationship,
                                             qint64 ownerKey) override;
    Result<qint64> count(const EntityDescription *entity, const SqlWhere *where) override;
    Result<void> save(const StoreChanges &changes) override;

private:
    struct Content {
        std::vector<std::map<qint64, StoreRow>> rows;                // per root index
        std::vector<std::map<qint64, std::vector<ObjectRef>>> pairs; // per many-to-many, by owner
    };

    BinaryStore(const QString &path, std::shared_ptr<const ObjectModel> model);
    Result<void> read();
    Result<void> write(const Content &content, const QVariantMap &metadata,
                       const std::vector<qint64> &maxKeys);
    int joinIndex(const RelationshipDescription *relationship) const;
    // The object's loaded many-to-many lists into content's pairs.
    void writeJoinPairs(Content &content, const ManagedObject *object) const;

    Content m_content;
    // Built on demand, dropped at each save: members of each to-many relationship by owner.
    QHash<const RelationshipDescription *, QHash<qint64, std::vector<ObjectRef>>> m_lists;
};
