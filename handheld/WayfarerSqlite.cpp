/*
 * Wraps an SQLite connection and its prepared statements so that each is released by a destructor
 * and failures travel as Result values. A caller opens a database, prepares a statement, then
 * either calls run() for a statement whose rows don't matter, or query() followed by next() and
 * the column readers. Both routes go through bind(), which rewinds the statement first, so one
 * Statement can be used again with new values. Statements keep a reference to their connection for
 * its error text, so the WayfarerSqlite object has to outlive their use.
 */
#include "handheld/WayfarerSqlite.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

Result<std::unique_ptr<WayfarerSqlite>> WayfarerSqlite::open(const QString &path, Mode mode)
{
    // SQLITE_OPEN_CREATE alone would quietly open a file that is already there, so Create has to
    // look first.
    if (mode == Mode::Create && QFileInfo::exists(path))
        return Error{QStringLiteral("The file %1 exists already.").arg(path)};
    const int flags = SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    sqlite3 *database = nullptr;
    const int status = sqlite3_open_v2(QFile::encodeName(path).constData(), &database, flags, nullptr);
    if (status != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close. SQLite usually
        // hands back a handle even when opening fails, and that handle must be closed too; it is
        // null only when none could be allocated, and closing null does nothing.
        const QString message = database ? QString::fromUtf8(sqlite3_errmsg(database))
                                         : QString::fromUtf8(sqlite3_errstr(status));
        sqlite3_close_v2(database);
        return Error{message};
    }
    // A damaged file answers only when first read: read its schema now.
    sqlite3_extended_result_codes(database, 1);
    // The object owns the handle before the first read, so a failure in that read closes the
    // connection on the way out.
    std::unique_ptr<WayfarerSqlite> opened(new WayfarerSqlite(database));
    if (Result<void> read = opened->execute(QStringLiteral("SELECT count(*) FROM sqlite_master;")); !read)
        return Error{read.error()};
    return opened;
}

WayfarerSqlite::WayfarerSqlite(sqlite3 *database) : m_database(database) {}

WayfarerSqlite::~WayfarerSqlite()
{
    // With close_v2 a connection that still has unfinalized statements stays allocated until the
    // last of them is finalized, so a Statement destroyed later can still release itself.
    sqlite3_close_v2(m_database);
}

// Describes the latest failure on this connection, so it must be read before another SQLite call
// replaces the text.
QString WayfarerSqlite::lastError() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_database));
}

// Compiles only the first statement in the text; several statements in one string belong in
// execute(). The SQL is kept in the Statement for its error messages.
Result<std::unique_ptr<WayfarerSqlite::Statement>> WayfarerSqlite::prepare(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_database, text.constData(), int(text.size()), &statement, nullptr) !=
        SQLITE_OK) {
        // After a failed prepare the statement is null and finalizing it does nothing, so
        // lastError() still gives the reason for the failure.
        sqlite3_finalize(statement);
        return Error{QStringLiteral("%1 (%2)").arg(lastError(), sql)};
    }
    return std::unique_ptr<Statement>(new Statement(*this, statement, sql));
}

// Runs the statements in the text one after another, stopping at the first failure, and discards
// any rows. The message is allocated by SQLite and has to go back through sqlite3_free().
Result<void> WayfarerSqlite::execute(const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_database, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString why = message ? QString::fromUtf8(message) : lastError();
        sqlite3_free(message);
        return Error{QStringLiteral("%1 (%2)").arg(why, sql)};
    }
    return success();
}

// One row means the table exists, no row means it doesn't. Views are left out by the type test,
// and the name must match in case as well.
Result<bool> WayfarerSqlite::hasTable(const QString &name)
{
    Result<std::unique_ptr<Statement>> statement =
        prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?;"));
    if (!statement)
        return Error{statement.error()};
    if (Result<void> started = (*statement)->query({name}); !started)
        return Error{started.error()};
    return (*statement)->next();
}

WayfarerSqlite::Statement::Statement(WayfarerSqlite &database, sqlite3_stmt *statement, QString sql)
    : m_database(database), m_statement(statement), m_sql(std::move(sql))
{
}

WayfarerSqlite::Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Error WayfarerSqlite::Statement::error(const char *what) const
{
    return Error{QStringLiteral("%1: %2 (%3)").arg(QLatin1String(what), m_database.lastError(), m_sql)};
}

Result<void> WayfarerSqlite::Statement::bind(std::initializer_list<QVariant> values)
{
    // SQLite refuses to bind to a statement that has been stepped and not reset. A reset keeps the
    // old values, so they are cleared separately.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    // Too few values would leave parameters NULL without any error. A statement with two "?" given
    // one value stops here with "1 values for the statement ...".
    if (int(values.size()) != sqlite3_bind_parameter_count(m_statement))
        return Error{QStringLiteral("%1 values for the statement %2").arg(values.size()).arg(m_sql)};
    // SQLite counts parameters from 1, but result columns from 0.
    int index = 1;
    for (const QVariant &value : values) {
        int status = SQLITE_OK;
        // In Qt 6 a variant holding a null QString is not itself null, so it is bound as empty
        // text; pass an empty QVariant to store NULL.
        switch (value.isNull() ? QMetaType::UnknownType : value.metaType().id()) {
        case QMetaType::UnknownType:
            status = sqlite3_bind_null(m_statement, index);
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT: the library copies the bytes.
            status = sqlite3_bind_blob64(m_statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            status = sqlite3_bind_int64(m_statement, index, value.toLongLong());
            break;
        // Other types, a double among them, are stored as the text toString() gives. The bytes are
        // local to this case, hence SQLITE_TRANSIENT here too.
        default: {
            const QByteArray text = value.toString().toUtf8();
            status = sqlite3_bind_text64(m_statement, index, text.constData(), sqlite3_uint64(text.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
        if (status != SQLITE_OK)
            return error("bind");
        ++index;
    }
    return success();
}

Result<void> WayfarerSqlite::Statement::run(std::initializer_list<QVariant> values)
{
    if (Result<void> bound = bind(values); !bound)
        return bound;
    // Starting from SQLITE_ROW enters the loop; rows are stepped over unread until the statement
    // is done or fails.
    int status = SQLITE_ROW;
    while (status == SQLITE_ROW)
        status = sqlite3_step(m_statement);
    if (status != SQLITE_DONE)
        return error("step");
    // Ends the statement now, so that it holds no lock while it waits to be used again.
    sqlite3_reset(m_statement);
    return success();
}

// Only binds: the first step happens in next(), so errors from running the query appear there.
Result<void> WayfarerSqlite::Statement::query(std::initializer_list<QVariant> values)
{
    return bind(values);
}

// Moves to the next row, which the column readers then read. Stop at false: a further call would
// start the query again from its first row.
Result<bool> WayfarerSqlite::Statement::next()
{
    const int status = sqlite3_step(m_statement);
    if (status == SQLITE_ROW)
        return true;
    if (status == SQLITE_DONE)
        return false;
    return error("step");
}

// NULL reads as 0; isNull() tells the two apart.
qint64 WayfarerSqlite::Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

// Ask this before integer() or text() on the same column, since a conversion there can make the
// reported type meaningless.
bool WayfarerSqlite::Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QString WayfarerSqlite::Statement::text(int column) const
{
    // The text is fetched before its length, so that the length counts UTF-8 bytes. SQLite's
    // buffer lasts only until the next step or reset, so the QString takes a copy.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    if (!bytes)
        return {};
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
}
