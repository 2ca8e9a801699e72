#pragma once
// The first-generation device database through SQLite's own interface: a connection and prepared
// statements whose values are always bound, never written into the statement text (a name with an
// apostrophe stays as it is, and no value can change what a statement does). Every call's result
// is checked and a failure comes back as an error naming the statement. Widget-free.

#include "platform/foundation/Result.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class WayfarerSqlite final {
public:
    enum class Mode { Create, ReadWrite };

    // Create makes a new file (one already there is an error); ReadWrite opens an existing one and
    // never creates it, so a missing file is an error rather than a new empty database.
    static Result<std::unique_ptr<WayfarerSqlite>> open(const QString &path, Mode mode);
    ~WayfarerSqlite();
    WayfarerSqlite(const WayfarerSqlite &) = delete;
    WayfarerSqlite &operator=(const WayfarerSqlite &) = delete;

    class Statement final {
    public:
        ~Statement();
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        // Binds the values to the parameters in order (QString as UTF-8 text, a null or invalid
        // variant as NULL, bool and integers as integers, QByteArray as a blob) and runs the
        // statement to its end.
        Result<void> run(std::initializer_list<QVariant> values = {});
        // Binds and starts a query; then next() until it answers false.
        Result<void> query(std::initializer_list<QVariant> values = {});
        Result<bool> next();
        qint64 integer(int column) const;
        // NULL reads as a null string.
        QString text(int column) const;
        bool isNull(int column) const;

    private:
        friend class WayfarerSqlite;
        Statement(WayfarerSqlite &database, sqlite3_stmt *statement, QString sql);
        Result<void> bind(std::initializer_list<QVariant> values);
        Error error(const char *what) const;

        WayfarerSqlite &m_database;
        sqlite3_stmt *m_statement;
        QString m_sql;
    };

    Result<std::unique_ptr<Statement>> prepare(const QString &sql);
    // Runs statements without values (the schema, "BEGIN;").
    Result<void> execute(const QString &sql);
    // Whether the database has a table of that name.
    Result<bool> hasTable(const QString &name);
    QString lastError() const;

private:
    explicit WayfarerSqlite(sqlite3 *database);
    sqlite3 *m_database;
};
