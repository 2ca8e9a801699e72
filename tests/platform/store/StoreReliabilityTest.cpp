// Documents from other people: a hostile metadata blob is an error, not an abort.

#include "platform/store/PersistentStore.h"
#include "tests/platform/foundation/PlistTestSupport.h"
#include "tests/platform/store/GenealogyModel.h"

#include <QTemporaryDir>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using PlistTestSupport::BinaryPlistBuilder;

namespace {

// Replaces the metadata blob of a store, as another program could.
bool writeMetadataBlob(const QString &path, const QByteArray &blob)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_stmt *statement = nullptr;
    bool written = sqlite3_prepare_v2(db, "UPDATE Z_METADATA SET Z_PLIST = ?", -1, &statement, nullptr) == SQLITE_OK &&
                   sqlite3_bind_blob(statement, 1, blob.constData(), int(blob.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
                   sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) == 1;
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return written;
}

QByteArray metadataWithKey(const QByteArray &key)
{
    BinaryPlistBuilder builder;
    builder.add(BinaryPlistBuilder::dictionary({1}, {2}));
    builder.add(key);
    builder.add(BinaryPlistBuilder::ascii("x"));
    return builder.build();
}

TEST(HostileDocument, AMetadataKeyHoldingANulIsAnErrorWhenOpened)
{
    ASSERT_TRUE(genealogyModel());
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Hostile.arbsql"_s);
    {
        ObjectContext context(genealogyModel());
        ASSERT_TRUE(context.openStore(path).ok());
        ASSERT_TRUE(context.insertNewObject(u"Person"_s).ok());
        ASSERT_TRUE(context.save().ok());
    }
    const QByteArray keys[] = {BinaryPlistBuilder::utf16(u"Data"_s + QChar(0) + u"Version"_s),
                               BinaryPlistBuilder::ascii(QByteArray("nul\0", 4))};
    for (const QByteArray &key : keys) {
        ASSERT_TRUE(writeMetadataBlob(path, metadataWithKey(key)));
        ObjectContext context(genealogyModel());
        const Result<void> opened = context.openStore(path);
        ASSERT_FALSE(opened.ok());
        EXPECT_TRUE(opened.error().contains(path)) << opened.error().toStdString();
        EXPECT_TRUE(opened.error().contains(u"NUL"_s)) << opened.error().toStdString();
        EXPECT_FALSE(PersistentStore::metadataForStoreAtPath(path).ok());
    }
}

} // namespace
