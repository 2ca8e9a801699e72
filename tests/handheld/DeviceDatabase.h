#pragma once
// A first-generation device database read and changed straight through SQLite, for tests: what the
// export wrote, and the edits and change rows the companion makes on the device.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

struct sqlite3;

class DeviceDatabase final {
public:
    // Opens the file; fails the test when it cannot.
    explicit DeviceDatabase(const QString &path);
    ~DeviceDatabase();
    DeviceDatabase(const DeviceDatabase &) = delete;
    DeviceDatabase &operator=(const DeviceDatabase &) = delete;

    // The rows of a query with bound values (text as QString, integers as qint64, blobs as
    // QByteArray, NULL as an invalid QVariant); fails the test on an error.
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {}) const;
    QVariant value(const QString &sql, const QVariantList &values = {}) const;
    // Runs a statement; the id of the row it inserted.
    qint64 run(const QString &sql, const QVariantList &values = {}) const;
    // A change row as the companion logs it.
    void logChange(int type, const QString &table, qint64 rowID, const QString &coreDataID = {}) const;

    // The export written to a file in folder; fails the test when there is none.
    static QString write(const QByteArray &bytes, const QString &path);

private:
    sqlite3 *m_database = nullptr;
};
