/*
 * Writes rows into an existing SQLite store on a second thread while the caller is still producing
 * them. The caller reserves a row with insert, fills it through setValue and setToOne, and hands
 * the collected part over with finishPart; the thread binds and inserts its rows in the order they
 * came. A row can be changed only while its part is the current one. All rows go into one
 * transaction, which finish completes by marking the last part, so that the thread adds the key
 * and count bookkeeping, commits and closes. A failure on the thread is kept in the shared state
 * and reaches the caller at the next finishPart or finish.
 */
#include "handheld/Wayfarer2StoreWriter.h"

#include "platform/store/ObjectModel.h"

#include <QDateTime>
#include <QFile>
#include <QStringEncoder>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace {

// Pages the writer's connection keeps, in KiB: the rows go out as they come, but the last pages
// of each index stay, where the rows' keys land next.
constexpr int pageCacheKibibytes = 16384;
// Parts handed over and not yet written: the export reads on while the writer catches up.
constexpr size_t waitingParts = 2;
constexpr double referenceDateOffset = 978307200.0; // 2001-01-01 00:00 UTC in Unix seconds

// The UTF-8 of a row's texts, made where SQLite reads them until the row is stepped: no copy or
// conversion of SQLite's own per text.
class TextBuffer final {
public:
    // Room for every text of the row, so that what is bound stays where it is.
    void startRow(size_t utf16Units)
    {
        // One UTF-16 unit needs at most three bytes of UTF-8: "€" is one unit and three bytes, an
        // emoji two units and four bytes. Growing may move the buffer, so it happens only here,
        // before anything of the row is bound.
        if (m_bytes.size() < utf16Units * 3)
            m_bytes.resize(utf16Units * 3);
        m_used = 0;
    }
    int bind(sqlite3_stmt *statement, int index, const QString &text)
    {
        // Texts of a row lie one behind the other: for "Anna" and "Berg" startRow(8) provides at
        // least 24 bytes, Anna takes 0 to 3 and Berg starts at 4.
        char *start = m_bytes.data() + m_used;
        char *end = m_encoder.appendToBuffer(start, text);
        if (m_encoder.hasError()) {
            // Unpaired surrogates: the store's save writes them as toUtf8 does.
            m_encoder.resetState();
            // The copy starts over at the same place, above whatever the encoder left there, and
            // sets the end anew because its length may differ.
            const QByteArray utf8 = text.toUtf8();
            end = std::copy(utf8.begin(), utf8.end(), start);
        }
        m_used += size_t(end - start);
        return sqlite3_bind_text(statement, index, start, int(end - start), SQLITE_STATIC);
    }

private:
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    std::vector<char> m_bytes;
    size_t m_used = 0;
};

// Binds an attribute's value as the store's save binds it; an invalid value leaves NULL.
int bindValue(sqlite3_stmt *statement, int index, const QVariant &value, TextBuffer &texts)
{
    switch (value.metaType().id()) {
    // Nothing is bound here, which gives NULL only because write clears the bindings of the
    // previous row first.
    case QMetaType::UnknownType:
        return SQLITE_OK;
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(value.constData());
        // An empty text is one, not NULL.
        if (text.isEmpty())
            return sqlite3_bind_text(statement, index, "", 0, SQLITE_STATIC);
        return texts.bind(statement, index, text);
    }
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, index, value.toBool() ? 1 : 0);
    case QMetaType::Float:
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return SQLITE_OK;
        // Stored as seconds since 2001: 2001-01-02 00:00 UTC is 978393600000 ms, so 978393600.0 -
        // 978307200.0 = 86400.0. Earlier dates become negative.
        return sqlite3_bind_double(statement, index,
                                   double(date.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset);
    }
    case QMetaType::QByteArray: {
        const QByteArray &data = *static_cast<const QByteArray *>(value.constData());
        if (data.isEmpty())
            return sqlite3_bind_zeroblob(statement, index, 0);
        // SQLite gets a pointer into the part and makes no copy; run keeps the part alive until
        // write has stepped all its rows.
        return sqlite3_bind_blob(statement, index, data.constData(), int(data.size()), SQLITE_STATIC);
    }
    default:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    }
}

} // namespace

// One batch of rows, filled by the export and then read by the writer, never by both at once. The
// values of all rows share one flat vector: if the first row has five slots it owns values 0 to 4,
// and the next row's firstValue is 5.
struct Wayfarer2StoreWriter::Part {
    struct RowData {
        const EntityDescription *entity;
        qint64 key;
        size_t firstValue; // in values: one per value slot of the entity
    };
    // An attribute's value, or a to-one's target.
    struct Value {
        QVariant value;
        const EntityDescription *target = nullptr;
        // Counts only when target is set; without a target the to-one is written as NULL.
        qint64 targetKey = 0;
    };
    std::vector<RowData> rows;
    std::vector<Value> values;
    bool last = false; // nothing comes after it
};

// What the export's thread and the writer's share (under mutex), and what the writer's thread owns
// alone (from path on).
struct Wayfarer2StoreWriter::Shared {
    std::mutex mutex;
    // Serves both directions: the writer waits on it for a part or stop, the export for room or
    // the end of the thread. Each side therefore notifies after changing what the other waits for.
    std::condition_variable changed;
    std::deque<std::unique_ptr<Part>> waiting;
    bool stop = false;  // the export gave up: leave the file as it is
    bool ended = false; // the thread takes no more parts
    std::optional<QString> failure;
    std::thread thread;

    QByteArray path;
    std::shared_ptr<const ObjectModel> model;
    // By entity number - 1. The parameters must stand in the order write binds them: key, entity
    // number, the constant 1, then the value slots.
    std::vector<QString> insertSql;
    sqlite3 *db = nullptr;
    std::vector<sqlite3_stmt *> statements; // by entity number - 1
    std::vector<qint64> rowsByEntity;       // by entity number - 1
    // By root index, since the entities under one root share their keys; 0 means that no row was
    // written.
    std::vector<qint64> maxKeyByRoot;
    TextBuffer texts;

    void run();
    Result<void> begin();
    Result<void> write(const Part &part);
    Result<void> end();
    Error failed(const QString &what) const
    {
        // SQLite reports the error of the latest call on the connection, so this must run before
        // any other call on it, clean-up included.
        return Error{QStringLiteral("The handheld store cannot be written (%1): %2")
                         .arg(what, QString::fromUtf8(sqlite3_errmsg(db)))};
    }
    Result<void> execute(const QByteArray &sql)
    {
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return failed(QString::fromUtf8(sql));
        return success();
    }
};

// The thread's whole life: begin, one write per part, end after the part marked last. Any error
// leaves the loop, and every way out passes through the clean-up below, so the connection is
// closed before ended is announced.
void Wayfarer2StoreWriter::Shared::run()
{
    Result<void> result = begin();
    while (result) {
        std::unique_ptr<Part> part;
        {
            // The lock covers only the taking of the part; holding it during write would block the
            // export for the whole part.
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return stop || !waiting.empty(); });
            // Tested before the queue, so parts still waiting are dropped. Leaving here skips end,
            // hence no COMMIT, and records no failure.
            if (stop)
                break;
            part = std::move(waiting.front());
            waiting.pop_front();
        }
        changed.notify_all(); // room for the next part
        result = write(*part);
        if (result && part->last) {
            result = end();
            break;
        }
    }
    // sqlite3_close refuses to close while prepared statements remain. Entities that had no rows
    // have a null entry, which finalize ignores.
    for (sqlite3_stmt *statement : statements)
        sqlite3_finalize(statement);
    statements.clear();
    sqlite3_close(db);
    db = nullptr;
    {
        // failure and ended change under one lock, so an export woken by ended also sees the
        // reason.
        const std::lock_guard lock(mutex);
        if (!result)
            failure = result.error();
        ended = true;
        waiting.clear();
    }
    changed.notify_all();
}

Result<void> Wayfarer2StoreWriter::Shared::begin()
{
    // Without SQLITE_OPEN_CREATE a missing file is an error: the store and its tables must already
    // exist. NOMUTEX fits because only this thread uses the connection.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        return failed(QStringLiteral("open"));
    // No other connection, and the file is thrown away unless it is finished: neither a journal
    // nor syncs (finish leaves the file whole on disk after its last write).
    const QByteArray pragmas[] = {"PRAGMA journal_mode = OFF", "PRAGMA synchronous = OFF",
                                  "PRAGMA locking_mode = EXCLUSIVE",
                                  "PRAGMA cache_size = -" + QByteArray::number(pageCacheKibibytes)};
    // These settings must precede BEGIN, as SQLite does not change the journal or sync mode inside
    // a transaction. A negative cache_size counts KiB instead of pages: -16384 is 16 MiB.
    for (const QByteArray &pragma : pragmas) {
        if (const Result<void> done = execute(pragma); !done)
            return done;
    }
    if (const Result<void> begun = execute("BEGIN"); !begun)
        return begun;
    // A null entry means not prepared yet; write prepares each statement at the entity's first
    // row.
    statements.assign(insertSql.size(), nullptr);
    rowsByEntity.assign(model->entities().size(), 0);
    maxKeyByRoot.assign(model->rootEntities().size(), 0);
    return success();
}

Result<void> Wayfarer2StoreWriter::Shared::write(const Part &part)
{
    for (const Part::RowData &row : part.rows) {
        const EntityDescription *entity = row.entity;
        const size_t number = size_t(entity->number() - 1);
        // A reference to the vector's entry, so that the statement prepared here is kept for later
        // rows and finalized by run.
        sqlite3_stmt *&statement = statements[number];
        if (!statement && sqlite3_prepare_v3(db, insertSql[number].toUtf8().constData(), -1,
                                             SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            return failed(entity->name());
        // A statement that has been stepped must be reset before it takes new bindings; on a fresh
        // one this does nothing.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement); // nil values are left unbound: they must read as NULL
        sqlite3_bind_int64(statement, 1, row.key);
        sqlite3_bind_int64(statement, 2, entity->number());
        sqlite3_bind_int64(statement, 3, 1);
        // The texts are measured in a pass of their own because the buffer must have its full size
        // before the first one is bound.
        size_t textUnits = 0;
        for (int slot = 0; slot < entity->valueSlotCount(); ++slot) {
            const QVariant &value = part.values[row.firstValue + size_t(slot)].value;
            if (value.metaType().id() == QMetaType::QString)
                textUnits += size_t(static_cast<const QString *>(value.constData())->size());
        }
        texts.startRow(textUnits);
        // Follows the three fixed parameters. It advances for NULL values too, or later values
        // would land in the wrong columns. An attribute, a to-one to a plain entity and a to-one
        // to an entity with sub-entities take 4, 5, and 6 with 7.
        int index = 4;
        for (int slot = 0; slot < entity->valueSlotCount(); ++slot) {
            const Part::Value &value = part.values[row.firstValue + size_t(slot)];
            const PropertyDescription *property = entity->valueSlotProperty(slot);
            if (property->isAttribute()) {
                if (bindValue(statement, index++, value.value, texts) != SQLITE_OK)
                    return failed(entity->name());
                continue;
            }
            if (value.target)
                sqlite3_bind_int64(statement, index, value.targetKey);
            ++index;
            // A to-one whose destination has sub-entities names the target's entity too.
            if (!static_cast<const RelationshipDescription *>(property)
                     ->destination()
                     ->subentities()
                     .empty()) {
                if (value.target)
                    sqlite3_bind_int64(statement, index, value.target->number());
                ++index;
            }
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            return failed(entity->name());
        // Rows count for their own entity alone, while the highest key is kept for the whole root.
        ++rowsByEntity[number];
        qint64 &highest = maxKeyByRoot[size_t(entity->rootIndex())];
        highest = std::max(highest, row.key);
    }
    return success();
}

// Runs once, after the last part. The bookkeeping belongs to the same transaction as the rows, so
// it has to be written before COMMIT.
Result<void> Wayfarer2StoreWriter::Shared::end()
{
    // The bookkeeping a save keeps: each table's highest key, and each entity's rows with it.
    sqlite3_stmt *keys = nullptr;
    sqlite3_stmt *counts = nullptr;
    const auto finalize = [&] {
        sqlite3_finalize(keys);
        sqlite3_finalize(counts);
    };
    if (sqlite3_prepare_v2(db, "UPDATE Z_PRIMARYKEY SET Z_MAX = ? WHERE Z_ENT = ?", -1, &keys, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(
            db, "INSERT OR REPLACE INTO ARB_ENTITYCOUNTS (Z_ENT, Z_COUNT, Z_MAXPK) VALUES (?, ?, ?)", -1,
            &counts, nullptr) != SQLITE_OK) {
        // The message is fetched first, since finalizing makes further SQLite calls that could
        // replace it.
        const Error error = failed(QStringLiteral("bookkeeping"));
        finalize();
        return error;
    }
    for (const EntityDescription *root : model->rootEntities()) {
        const qint64 highest = maxKeyByRoot[size_t(root->rootIndex())];
        if (highest == 0)
            continue; // no rows: as the store made it
        sqlite3_bind_int64(keys, 1, highest);
        sqlite3_bind_int64(keys, 2, root->number());
        bool written = sqlite3_step(keys) == SQLITE_DONE;
        sqlite3_reset(keys);
        // Every entity under the root gets a line, even with no rows. If root 3 wrote three rows
        // and its sub-entity 4 two, with keys 1 to 5, Z_MAX becomes 5 and the lines are (3, 3, 5)
        // and (4, 2, 5).
        for (const EntityDescription *entity : root->selfAndDescendants()) {
            if (!written)
                break;
            sqlite3_bind_int64(counts, 1, entity->number());
            sqlite3_bind_int64(counts, 2, rowsByEntity[size_t(entity->number() - 1)]);
            sqlite3_bind_int64(counts, 3, highest);
            written = sqlite3_step(counts) == SQLITE_DONE;
            sqlite3_reset(counts);
        }
        if (!written) {
            const Error error = failed(QStringLiteral("bookkeeping"));
            finalize();
            return error;
        }
    }
    finalize();
    if (const Result<void> committed = execute("COMMIT"); !committed)
        return committed;
    // As the store leaves its files; the log is folded back in and goes when the connection closes.
    for (const char *pragma : {"PRAGMA locking_mode = NORMAL", "PRAGMA journal_mode = WAL"}) {
        // Only possible after COMMIT, and in this order: SQLite cannot go back to normal locking
        // while in WAL mode if that mode was entered under exclusive locking.
        if (const Result<void> done = execute(pragma); !done)
            return done;
    }
    return success();
}

Wayfarer2StoreWriter::Wayfarer2StoreWriter(const QString &path, std::shared_ptr<const ObjectModel> model,
                                           std::vector<QString> insertSql, std::vector<qint64> maxKeys)
    : m_model(std::move(model)), m_part(std::make_unique<Part>()), m_maxKeys(std::move(maxKeys)),
      m_shared(std::make_unique<Shared>())
{
    // Roots for which the caller gave no highest key start at 0, so their first row gets key 1.
    m_maxKeys.resize(m_model->rootEntities().size(), 0);
    m_shared->path = QFile::encodeName(path);
    m_shared->model = m_model;
    m_shared->insertSql = std::move(insertSql);
    try {
        // Started last, because run reads the fields above without a lock. It captures the Shared
        // object, not the writer, and the destructor joins before that object goes.
        m_shared->thread = std::thread([shared = m_shared.get()] { shared->run(); });
    } catch (const std::system_error &) {
        // With ended set, finishPart returns this failure at once instead of waiting for a thread
        // that does not exist.
        m_shared->failure = QStringLiteral("The handheld store cannot be written: no thread for it.");
        m_shared->ended = true;
    }
}

// After finish the thread is already joined and nothing is left to do. Otherwise the writing is
// given up: the thread completes at most the part it is on, then stops without committing.
Wayfarer2StoreWriter::~Wayfarer2StoreWriter()
{
    if (!m_shared->thread.joinable())
        return;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
    }
    m_shared->changed.notify_all();
    m_shared->thread.join();
}

Result<Wayfarer2StoreWriter::Row> Wayfarer2StoreWriter::insert(const QString &entityName)
{
    const EntityDescription *entity = m_model->entity(entityName);
    if (!entity || entity->isAbstract())
        return Error{
            QStringLiteral("The handheld object model has no entity “%1” to insert.").arg(entityName)};
    // Keys run through all entities of a root: after a highest key of 40, a row of one sub-entity
    // gets 41 and the next row, of a sibling, gets 42.
    const qint64 key = ++m_maxKeys[size_t(entity->rootIndex())];
    const size_t first = m_part->values.size();
    // The new slots hold invalid values, which are written as NULL unless a default or a later
    // call fills them.
    m_part->values.resize(first + size_t(entity->valueSlotCount()));
    for (const int slot : entity->slotsWithDefaults())
        m_part->values[first + size_t(slot)].value = entity->defaultValues()[size_t(slot)];
    m_part->rows.push_back({entity, key, first});
    // The row is known by its index, not by a pointer, because later inserts may move both
    // vectors.
    return Row{entity, key, qsizetype(m_part->rows.size()) - 1};
}

// An index alone could hit a row of a later part. If key 7 was at index 0 of a part handed over
// and index 0 now holds key 8, the differing keys refuse the old row.
Result<void> Wayfarer2StoreWriter::checkRow(const Row &row) const
{
    if (!row.entity || row.index < 0 || size_t(row.index) >= m_part->rows.size() ||
        m_part->rows[size_t(row.index)].key != row.key)
        return Error{QStringLiteral("The handheld row to change is not in the part being written.")};
    return success();
}

Result<void> Wayfarer2StoreWriter::setValue(const Row &row, const QString &key, const QVariant &value)
{
    if (const Result<void> checked = checkRow(row); !checked)
        return checked;
    const AttributeDescription *attribute = row.entity->attribute(key);
    if (!attribute)
        return Error{QStringLiteral("The entity “%1” has no attribute “%2”.").arg(row.entity->name(), key)};
    QVariant &stored =
        m_part->values[m_part->rows[size_t(row.index)].firstValue + size_t(attribute->slot())].value;
    // An invalid value is stored as it is and so clears the slot to NULL, a default included.
    // Other values are coerced only when the attribute does not take their type directly; a failed
    // coercion leaves the slot unchanged.
    if (!value.isValid() || attribute->takesAsIs(value)) {
        stored = value;
        return success();
    }
    Result<QVariant> coerced = attribute->coerce(value);
    if (!coerced)
        return Error{coerced.error()};
    stored = std::move(*coerced);
    return success();
}

Result<void> Wayfarer2StoreWriter::setToOne(const Row &row, const QString &key, const Row &target)
{
    if (const Result<void> checked = checkRow(row); !checked)
        return checked;
    const RelationshipDescription *relationship = row.entity->relationship(key);
    if (!relationship || relationship->isToMany())
        return Error{QStringLiteral("The entity “%1” has no to-one “%2”.").arg(row.entity->name(), key)};
    if (!target.entity || !target.entity->isKindOf(relationship->destination()))
        return Error{QStringLiteral("The to-one “%1” of entity “%2” cannot point to that row.")
                         .arg(key, row.entity->name())};
    // In a one-to-one both rows carry the link, so the target must still be in the current part to
    // be changed. Otherwise the target may lie in an earlier part, as only its entity and key are
    // noted in this row.
    const RelationshipDescription *inverse = relationship->inverse();
    const bool oneToOne = inverse && !inverse->isToMany();
    if (oneToOne) {
        if (const Result<void> checked = checkRow(target); !checked)
            return checked;
    }
    Part::Value &value =
        m_part->values[m_part->rows[size_t(row.index)].firstValue + size_t(relationship->slot())];
    value.target = target.entity;
    value.targetKey = target.key;
    if (oneToOne) {
        Part::Value &back =
            m_part->values[m_part->rows[size_t(target.index)].firstValue + size_t(inverse->slot())];
        back.target = row.entity;
        back.targetKey = row.key;
    }
    return success();
}

// Hands the current part over and starts an empty one, after which rows inserted before can no
// longer be changed. It blocks while two parts wait, which limits memory to about four: two
// waiting, one being written and one being filled.
Result<void> Wayfarer2StoreWriter::finishPart()
{
    auto next = std::make_unique<Part>();
    // The next part is about the size of this one.
    next->rows.reserve(m_part->rows.size());
    next->values.reserve(m_part->values.size());
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait(lock,
                           [this] { return m_shared->ended || m_shared->waiting.size() < waitingParts; });
    // Asked before ended, since a failed thread sets both and the failure names the cause. On
    // either error the current part stays with the caller's side.
    if (m_shared->failure)
        return Error{*m_shared->failure};
    if (m_shared->ended)
        return Error{QStringLiteral("The handheld store's writer has stopped.")};
    m_shared->waiting.push_back(std::move(m_part));
    m_part = std::move(next);
    lock.unlock();
    m_shared->changed.notify_all();
    return success();
}

// Hands over the last part, even an empty one, because the thread commits only on seeing its mark.
// A refused hand-over means the thread has ended, so the join cannot hang.
Result<void> Wayfarer2StoreWriter::finish()
{
    m_part->last = true;
    Result<void> handed = finishPart();
    if (m_shared->thread.joinable())
        m_shared->thread.join();
    // Writing the last part or committing can fail after finishPart has succeeded. Once the thread
    // is joined, this can be read without the lock.
    if (m_shared->failure)
        return Error{*m_shared->failure};
    return handed;
}
