/*
 * Gives tests direct SQL access to an SQLite file and reports failures as test failures.
 * Statements go through rows(), which binds the values, steps to the end and converts each column
 * to a QVariant; value(), run() and logChange() build on it. The connection opened in the
 * constructor is shared by all of them until the destructor closes it.
 */
#include "tests/handheld/DeviceDatabase.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

DeviceDatabase::DeviceDatabase(const QString &path)
{
    // Without the create flag a missing file is a failure, not a new empty database.
    EXPECT_EQ(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_database, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK)
        << path.toStdString();
}

DeviceDatabase::~DeviceDatabase()
{
    sqlite3_close_v2(m_database);
}

QList<QVariantList> DeviceDatabase::rows(const QString &sql, const QVariantList &values) const
{
    QList<QVariantList> answer;
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    // Only the first statement in the text is prepared, as the tail pointer is null.
    if (sqlite3_prepare_v2(m_database, text.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(m_database) << " in " << text.constData();
        return answer;
    }
    // SQLITE_STATIC makes SQLite read these buffers in place. The list may grow, but the heap data
    // of its byte arrays stays put.
    QList<QByteArray> keep; // bound texts and blobs outlive the step
    for (int index = 0; index < values.size(); ++index) {
        const QVariant &value = values.at(index);
        if (!value.isValid()) {
            // SQLite counts parameters from 1, so value 0 goes to the first question mark.
            sqlite3_bind_null(statement, index + 1);
        } else if (value.metaType().id() == QMetaType::QByteArray) {
            keep.append(value.toByteArray());
            sqlite3_bind_blob(statement, index + 1, keep.last().constData(), int(keep.last().size()),
                              SQLITE_STATIC);
        } else if (value.metaType().id() == QMetaType::QString) {
            keep.append(value.toString().toUtf8());
            sqlite3_bind_text(statement, index + 1, keep.last().constData(), int(keep.last().size()),
                              SQLITE_STATIC);
        } else {
            // Everything else is bound as an integer, a bool as 0 or 1.
            sqlite3_bind_int64(statement, index + 1, value.toLongLong());
        }
    }
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        QVariantList row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            switch (sqlite3_column_type(statement, column)) {
            case SQLITE_INTEGER:
                row.append(qint64(sqlite3_column_int64(statement, column)));
                break;
            case SQLITE_TEXT:
                row.append(
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                      sqlite3_column_bytes(statement, column)));
                break;
            case SQLITE_BLOB:
                row.append(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                                      sqlite3_column_bytes(statement, column)));
                break;
            default:
                row.append(QVariant());
            }
        }
        answer.append(row);
    }
    // An error in mid-query is reported, yet the rows read so far are still returned.
    if (status != SQLITE_DONE)
        ADD_FAILURE() << sqlite3_errmsg(m_database) << " in " << text.constData();
    sqlite3_finalize(statement);
    return answer;
}

QVariant DeviceDatabase::value(const QString &sql, const QVariantList &values) const
{
    const QList<QVariantList> found = rows(sql, values);
    // No row and a NULL in the first column both give an invalid QVariant.
    return found.isEmpty() || found.first().isEmpty() ? QVariant() : found.first().first();
}

qint64 DeviceDatabase::run(const QString &sql, const QVariantList &values) const
{
    rows(sql, values);
    // Meaningful after an INSERT; other statements leave the previous insert's number in place.
    return sqlite3_last_insert_rowid(m_database);
}

void DeviceDatabase::logChange(int type, const QString &table, qint64 rowID, const QString &coreDataID) const
{
    // An empty ID is stored as NULL, not as empty text.
    run(QStringLiteral("INSERT INTO Changes (type, tableName, objID, coreDataID) VALUES (?, ?, ?, ?);"),
        {type, table, rowID, coreDataID.isEmpty() ? QVariant() : QVariant(coreDataID)});
}

QString DeviceDatabase::write(const QByteArray &bytes, const QString &path)
{
    // Existing content is replaced, and the file is closed when this object goes out of scope on
    // return.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}
