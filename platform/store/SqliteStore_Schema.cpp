// The table layout of a model: tables, columns, statements' texts, and where each value slot is read.
#include "platform/store/SqliteStorePrivate.h"

namespace {

// The declared names set SQLite's column affinity: VARCHAR gives text, FLOAT real, INTEGER
// integer, while TIMESTAMP matches none of SQLite's type words and becomes numeric. A date with no
// fraction may therefore be stored as an integer, and readRow still gets it right because it asks
// for a double. The types no case names, such as Boolean and the integers, fall to INTEGER.
QString columnType(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
        return QStringLiteral("VARCHAR");
    case AttributeType::Float:
    case AttributeType::Double:
        return QStringLiteral("FLOAT");
    case AttributeType::Date:
        return QStringLiteral("TIMESTAMP");
    case AttributeType::Binary:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("INTEGER");
    }
}

// Decides whether two properties whose column names collide may share one column. The kinds are
// compared first because the casts below rely on it. Float and Double count as different here
// although columnType declares both as FLOAT, since readKind decodes them differently.
bool sameMeaning(const PropertyDescription *a, const PropertyDescription *b)
{
    if (a->isAttribute() != b->isAttribute())
        return false;
    if (a->isAttribute())
        return static_cast<const AttributeDescription *>(a)->type() ==
               static_cast<const AttributeDescription *>(b)->type();
    return static_cast<const RelationshipDescription *>(a)->destination() ==
           static_cast<const RelationshipDescription *>(b)->destination();
}

} // namespace

namespace sqlitestore {

QString countTableName()
{
    return QStringLiteral("ARB_ENTITYCOUNTS");
}

// The primary key on Z_ENT allows one count per entity. Z_MAXPK is compared by loadCounts with the
// highest key of the whole table, not of the entity, so the entities of one table must carry the
// same stamp to be accepted. The table name must stay equal to countTableName.
QString countTableSql()
{
    return QStringLiteral(
        "CREATE TABLE ARB_ENTITYCOUNTS (Z_ENT INTEGER PRIMARY KEY, Z_COUNT INTEGER, Z_MAXPK INTEGER)");
}

std::vector<IndexSpec> indexSpecs(const SqliteStore::Schema::Table &table)
{
    // A to-one column's index leaves out the rows where it is NULL: one table holds the rows of many
    // entities, and most of them lack most to-ones, so a full index would make every insert update
    // every index. A lookup "column = ?" implies NOT NULL and still uses the partial index, whatever
    // is bound. An indexed flag's index holds every row, with its entity after the flag: a fetch of
    // the set ones of an entity reads them alone. (Not a partial index of the set rows: SQLite takes
    // such an index for "column = ?" by the value bound when it plans, and a cached statement planned
    // again for 1, after the index was built, keeps the plan when 0 is bound and finds no rows.)
    std::vector<IndexSpec> specs;
    for (const SqliteStore::Schema::Column &column : table.columns) {
        const QString name = QStringLiteral("%1_%2_INDEX").arg(table.name, column.name);
        // The flag is tested first because build marks such a column as indexed too; the other way
        // round it would get the partial index.
        if (column.flag)
            specs.push_back(
                {name, table.severalEntities ? column.name + QStringLiteral(", Z_ENT") : column.name, {}});
        else if (column.indexed)
            specs.push_back({name, column.name, column.name + QStringLiteral(" IS NOT NULL")});
    }
    // A table with one entity has the same Z_ENT in each row, so an index on it would narrow
    // nothing. Where there are several, fetchRowsByEntity reads the small entities through this
    // one.
    if (table.severalEntities)
        specs.push_back({QStringLiteral("%1_Z_ENT_INDEX").arg(table.name), QStringLiteral("Z_ENT"), {}});
    return specs;
}

// Dropping and creating go through the same specs, so the names agree. Both can be repeated
// without an error, but IF NOT EXISTS looks at the name alone: an index already there under that
// name keeps its old definition.
QStringList indexStatements(const SqliteStore::Schema::Table &table, bool create)
{
    QStringList statements;
    for (const IndexSpec &spec : indexSpecs(table)) {
        if (!create)
            statements.append(QStringLiteral("DROP INDEX IF EXISTS %1").arg(spec.name));
        else if (!spec.where.isEmpty())
            statements.append(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3) WHERE %4")
                                  .arg(spec.name, table.name, spec.column, spec.where));
        else
            statements.append(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                  .arg(spec.name, table.name, spec.column));
    }
    return statements;
}

} // namespace sqlitestore

// Picks the decoding branch of readRow, and with it the type of the value made. Integer16 has no
// kind of its own and is read as a 32-bit integer.
SqliteStore::Schema::ReadColumn::Kind SqliteStore::Schema::readKind(const PropertyDescription *property)
{
    if (!property->isAttribute())
        return ReadColumn::Reference;
    switch (static_cast<const AttributeDescription *>(property)->type()) {
    case AttributeType::String:
        return ReadColumn::String;
    case AttributeType::Boolean:
        return ReadColumn::Boolean;
    case AttributeType::Integer16:
    case AttributeType::Integer32:
        return ReadColumn::Integer32;
    case AttributeType::Integer64:
        return ReadColumn::Integer64;
    case AttributeType::Float:
        return ReadColumn::Float;
    case AttributeType::Double:
        return ReadColumn::Double;
    case AttributeType::Date:
        return ReadColumn::Date;
    case AttributeType::Binary:
        return ReadColumn::Binary;
    }
    return ReadColumn::Binary;
}

// Builds one table for each root entity, shared by its descendants, in two passes: the first gives
// each stored property a column, the second writes each entity's statements and read positions.
// The second needs the finished column list. The many-to-many joins follow.
std::unique_ptr<SqliteStore::Schema> SqliteStore::Schema::build(const ObjectModel &model)
{
    auto schema = std::make_unique<Schema>();
    // Layouts are found by entity number less one, so the numbers must run from 1 to the number of
    // entities.
    schema->layouts.resize(model.entities().size());
    for (const EntityDescription *root : model.rootEntities()) {
        Table table;
        table.name = u'Z' + root->name().toUpper();
        table.root = root;
        table.severalEntities = root->selfAndDescendants().size() > 1;
        QHash<QString, int> columnIndex;
        // Holds the property that first claimed a column. The extra columns for entity numbers get
        // no entry, so no property can share them.
        QHash<int, const PropertyDescription *> columnOwner;
        QHash<const PropertyDescription *, SlotColumn> placed;
        const auto addColumn = [&](const QString &name, const QString &type, bool indexed,
                                   bool flag = false) {
            columnIndex.insert(name, int(table.columns.size()));
            table.columns.push_back({name, type, indexed, flag});
            return int(table.columns.size()) - 1;
        };
        for (const EntityDescription *entity : root->selfAndDescendants()) {
            // Only own properties are placed, so an inherited one gets its column once, at the
            // entity that declares it; descendants find it through placed.
            for (const PropertyDescription *property : entity->ownProperties()) {
                const auto *relationship = property->isAttribute()
                                               ? nullptr
                                               : static_cast<const RelationshipDescription *>(property);
                // A to-many has no column in this table: fetchList reads it through the join table
                // or the inverse's column.
                if (relationship && relationship->isToMany())
                    continue;
                const QString base = u'Z' + property->name().toUpper();
                SlotColumn slot;
                QString name = base;
                // Tries the plain name, then numbered ones, until a name is free or its column can
                // be shared. If one entity has a String "title" it gets ZTITLE; an Integer32
                // "title" elsewhere gets ZTITLE1, and a further Integer32 "title" passes over
                // ZTITLE and shares ZTITLE1.
                for (int suffix = 1;; ++suffix) {
                    const auto it = columnIndex.constFind(name);
                    if (it == columnIndex.constEnd())
                        break;
                    const PropertyDescription *owner = columnOwner.value(it.value());
                    if (owner && sameMeaning(owner, property)) {
                        slot = placed.value(owner);
                        break;
                    }
                    name = base + QString::number(suffix);
                }
                // Still negative means no column was shared. A shared slot was copied whole, with
                // its entity column.
                if (slot.column < 0) {
                    const auto *attribute =
                        relationship ? nullptr : static_cast<const AttributeDescription *>(property);
                    slot.column = addColumn(
                        name, relationship ? QStringLiteral("INTEGER") : columnType(attribute->type()),
                        relationship != nullptr || attribute->isIndexed(),
                        attribute && attribute->isIndexed() && attribute->type() == AttributeType::Boolean);
                    columnOwner.insert(slot.column, property);
                    // When the destination has subentities, the key alone does not tell which
                    // entity the target is, so a second column stores its number. Without one,
                    // readRow puts 0 in the reference.
                    if (relationship && !relationship->destination()->subentities().empty()) {
                        QString entityName = QStringLiteral("Z%1_%2")
                                                 .arg(relationship->destination()->number())
                                                 .arg(property->name().toUpper());
                        // The plain name may be taken, so the property's own column name, without
                        // its Z, is tried next: for ZOWNER1 and destination 3 that is Z3_OWNER1.
                        if (columnIndex.contains(entityName))
                            entityName = QStringLiteral("Z%1_%2")
                                             .arg(relationship->destination()->number())
                                             .arg(name.mid(1));
                        for (int suffix = 1; columnIndex.contains(entityName); ++suffix)
                            entityName += QString::number(suffix);
                        slot.entityColumn = addColumn(entityName, QStringLiteral("INTEGER"), false);
                    }
                }
                placed.insert(property, slot);
            }
        }
        // These three come first in each select list. The readers take the key from position 0,
        // the entity from 1 and the version from 2, so changing the order breaks them.
        QStringList select{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT"), QStringLiteral("Z_OPT")};
        for (const Column &column : table.columns)
            select.append(column.name);
        table.selectList = select.join(QStringLiteral(", "));
        table.rowSql = QStringLiteral("SELECT %1 FROM %2 WHERE Z_PK = ?").arg(table.selectList, table.name);
        const int tableIndex = int(schema->tables.size());
        for (const EntityDescription *entity : root->selfAndDescendants()) {
            Layout &layout = schema->layouts[size_t(entity->number() - 1)];
            layout.table = tableIndex;
            QStringList insertColumns{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT"),
                                      QStringLiteral("Z_OPT")};
            QStringList updates;
            // Fixes the order in which values must be bound. An insert takes key, entity, version,
            // then each slot's value, followed by its entity number where it has one; an update
            // takes the version, the slots likewise, and the key last. Columns of other entities
            // are not named and stay NULL on insert.
            for (int s = 0; s < entity->valueSlotCount(); ++s) {
                const SlotColumn slot = placed.value(entity->valueSlotProperty(s));
                layout.slots.push_back(slot);
                insertColumns.append(table.columns[size_t(slot.column)].name);
                updates.append(table.columns[size_t(slot.column)].name + QStringLiteral(" = ?"));
                if (slot.entityColumn >= 0) {
                    insertColumns.append(table.columns[size_t(slot.entityColumn)].name);
                    updates.append(table.columns[size_t(slot.entityColumn)].name + QStringLiteral(" = ?"));
                }
            }
            QStringList ownSelect{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT"), QStringLiteral("Z_OPT")};
            for (int s = 0; s < entity->valueSlotCount(); ++s) {
                const SlotColumn &slot = layout.slots[size_t(s)];
                const ReadColumn::Kind kind = readKind(entity->valueSlotProperty(s));
                // Two positions for the same slot, both past the three leading columns. If an
                // entity's slots use table columns 4 and 9, the latter with entity column 10, the
                // table's list has them at 7 and 12 with 13, and the entity's own list at 3 and 4
                // with 5. A statement must be read with the positions of its own list.
                ReadColumn tableRead{3 + slot.column, slot.entityColumn >= 0 ? 3 + slot.entityColumn : -1,
                                     kind};
                ReadColumn ownRead{int(ownSelect.size()), -1, kind};
                ownSelect.append(table.columns[size_t(slot.column)].name);
                if (slot.entityColumn >= 0) {
                    ownRead.entityColumn = int(ownSelect.size());
                    ownSelect.append(table.columns[size_t(slot.entityColumn)].name);
                }
                layout.tableRead.push_back(tableRead);
                layout.ownRead.push_back(ownRead);
            }
            layout.ownSelectList = ownSelect.join(QStringLiteral(", "));
            QStringList marks;
            for (qsizetype i = 0; i < insertColumns.size(); ++i)
                marks.append(QStringLiteral("?"));
            layout.insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table.name, insertColumns.join(QStringLiteral(", ")),
                                        marks.join(QStringLiteral(", ")));
            updates.prepend(QStringLiteral("Z_OPT = ?"));
            layout.updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE Z_PK = ?")
                                   .arg(table.name, updates.join(QStringLiteral(", ")));
        }
        // fetchRow finds the table by the root's rootIndex, so the order of rootEntities must
        // agree with it.
        schema->tables.push_back(std::move(table));
    }
    for (const RelationshipDescription *owner : model.manyToManyRelationships()) {
        const RelationshipDescription *other = owner->inverse();
        Join join;
        join.owner = owner;
        const int n = owner->entity()->number();
        const int m = other->entity()->number();
        // For "tags" of entity 2 with the inverse "notes" of entity 5, the table is Z_2TAGS, the
        // owner column Z_2NOTES and the member column Z_5TAGS.
        join.table = QStringLiteral("Z_%1%2").arg(n).arg(owner->name().toUpper());
        join.ownerColumn = QStringLiteral("Z_%1%2").arg(n).arg(other->name().toUpper());
        join.memberColumn = QStringLiteral("Z_%1%2").arg(m).arg(owner->name().toUpper());
        // Both names come out equal when the two ends have the same entity and name, as with a
        // relationship that is its own inverse; a table cannot have two columns of one name.
        if (join.ownerColumn == join.memberColumn)
            join.memberColumn += u'1';
        join.insertSql = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                             .arg(join.table, join.ownerColumn, join.memberColumn);
        join.clearSql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(join.table, join.ownerColumn);
        // Taken before the push, the size is this join's index. Both ends lead to the same join,
        // and fetchList compares join.owner to tell which column is whose.
        schema->joinOf.insert(owner, int(schema->joins.size()));
        schema->joinOf.insert(other, int(schema->joins.size()));
        schema->joins.push_back(join);
    }
    return schema;
}

// Gives nullopt when the entity has no such attribute. The name has to be looked up through the
// slot and not formed from the key path, because a collision may have added a number to it.
std::optional<QString> SqliteStore::columnForKeyPath(const EntityDescription *entity,
                                                     const QString &keyPath) const
{
    const AttributeDescription *attribute = entity->attribute(keyPath);
    if (!attribute)
        return std::nullopt;
    const Schema::Layout &layout = m_schema->layout(entity);
    return m_schema->tables[size_t(layout.table)]
        .columns[size_t(layout.slots[size_t(attribute->slot())].column)]
        .name;
}

QString SqliteStore::insertSql(const EntityDescription *entity) const
{
    return m_schema->layout(entity).insertSql;
}

// An empty result means no condition is needed: the members are a subset of the table's entities,
// so equal sizes mean all of them. Otherwise the text is like "Z_ENT = 7" or "Z_ENT IN (3,4,6)".
// It must begin with Z_ENT, as fetchList puts a "+" directly before it to keep the planner off
// that index.
QString SqliteStore::entityFilter(const EntityDescription *entity) const
{
    const Schema::Table &table = m_schema->tables[size_t(m_schema->layout(entity).table)];
    if (entity->selfAndDescendants().size() == table.root->selfAndDescendants().size())
        return {};
    QStringList numbers;
    for (const EntityDescription *member : entity->selfAndDescendants())
        numbers.append(QString::number(member->number()));
    if (numbers.size() == 1)
        return QStringLiteral("Z_ENT = ") + numbers.first();
    return QStringLiteral("Z_ENT IN (") + numbers.join(u',') + u')';
}
