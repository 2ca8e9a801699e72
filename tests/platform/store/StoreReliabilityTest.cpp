// Documents from other people and programs that get killed: a hostile metadata blob is an error,
// not an abort; a store whose creation was killed is made anew, never refused or taken half-made.

#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStore.h"
#include "tests/platform/foundation/PlistTestSupport.h"
#include "tests/platform/store/GenealogyModel.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>

using namespace Qt::StringLiterals;
using PlistTestSupport::BinaryPlistBuilder;

namespace {

// Replaces the metadata blob of a store, as another program could.
bool writeMetadataBlob(const QString &path, const QByteArray &blob)
{
    sqlite3 *db = nullptr;
    // The flags leave out SQLITE_OPEN_CREATE, so a wrong path fails here instead of producing an
    // empty database. SQLite may hand back a handle even when opening fails, so the failure branch
    // closes it too; closing null does nothing.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_stmt *statement = nullptr;
    // The chain stops at the first failing step, and the cleanup below still runs, because
    // finalizing a null statement is harmless. Requiring exactly one changed row makes an empty
    // Z_METADATA count as a failure, since an UPDATE that matches nothing still ends in
    // SQLITE_DONE.
    bool written =
        sqlite3_prepare_v2(db, "UPDATE Z_METADATA SET Z_PLIST = ?", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_bind_blob(statement, 1, blob.constData(), int(blob.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) == 1;
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return written;
}

QByteArray metadataWithKey(const QByteArray &key)
{
    BinaryPlistBuilder builder;
    // The numbers are object indexes and follow the order of the add calls: the dictionary is
    // object 0, the key object 1 and the value "x" object 2. Reordering the calls would break the
    // references.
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
        // The block ends this context before the blob is rewritten through a separate SQLite
        // connection.
        ObjectContext context(genealogyModel());
        ASSERT_TRUE(context.openStore(path).ok());
        ASSERT_TRUE(context.insertNewObject(u"Person"_s).ok());
        ASSERT_TRUE(context.save().ok());
    }
    // One key has the NUL in the middle as UTF-16, the other at the end as ASCII. The explicit
    // length 4 keeps that NUL; without it QByteArray would stop at the three letters.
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

// Counts through a fresh context, so the answer comes from the file and not from objects still in
// memory. Failure gives -1, which stays distinct from the 0 of an empty store.
qint64 personCount(const QString &path)
{
    ObjectContext context(genealogyModel());
    if (!context.openStore(path))
        return -1;
    const Result<qint64> count = context.countForFetchRequest(FetchRequest(u"Person"_s));
    return count ? *count : -1;
}

TEST(StoreCreation, AKillAnywhereInTheCreationLeavesAPathThatOpensAsANewStore)
{
    ASSERT_TRUE(genealogyModel());
    QTemporaryDir folder;
    const QString reference = folder.filePath(u"Reference.arbsql"_s);
    {
        ObjectContext context(genealogyModel());
        ASSERT_TRUE(context.openStore(reference).ok());
    }
    const qint64 full = QFileInfo(reference).size();
    ASSERT_GT(full, 0);
    for (int eighth = 0; eighth < 8; ++eighth) {
        // Multiplying before dividing keeps the steps even. With full = 40960, eighth 0 gives 0,
        // eighth 3 gives 15360 and eighth 7 gives 35840, so each limit is below the size of a
        // finished store.
        const qint64 limit = full * eighth / 8;
        SCOPED_TRACE(testing::Message() << "files limited to " << limit << " of " << full << " bytes");
        const QString path = folder.filePath(u"Killed-%1.arbsql"_s.arg(eighth));
        const auto killedCreation = [&] {
            // No file may grow beyond the limit: the process dies of SIGXFSZ in the middle.
            rlimit bound{rlim_t(limit), rlim_t(limit)};
            setrlimit(RLIMIT_FSIZE, &bound);
            ObjectContext context(genealogyModel());
            (void)context.openStore(path);
            // Reached when creation survives the limit; the normal exit then fails the
            // KilledBySignal check.
            std::_Exit(0);
        };
        // EXPECT_EXIT runs the lambda in a child process, so the size limit and the signal don't
        // touch the test itself, while the files the child wrote remain for the reopening below.
        EXPECT_EXIT(killedCreation(), testing::KilledBySignal(SIGXFSZ), "");
        {
            ObjectContext context(genealogyModel());
            const Result<void> opened = context.openStore(path);
            ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
            ASSERT_TRUE(context.insertNewObject(u"Person"_s).ok());
            ASSERT_TRUE(context.save().ok());
        }
        // Exactly 1 shows that the new object was saved and that nothing else was counted with it.
        EXPECT_EQ(personCount(path), 1);
    }
    // What the killed creations left beside their paths is gone once the paths were made.
    const QStringList left = QDir(folder.path()).entryList(QDir::Files);
    // A leftover such as Killed-3.arbsql-journal would fail here, as its name goes on after the
    // suffix.
    for (const QString &name : left)
        EXPECT_TRUE(name.endsWith(u".arbsql"_s)) << name.toStdString();
}

TEST(StoreCreation, AnExistingFileWithoutTheStoresTablesIsRefusedAndKept)
{
    ASSERT_TRUE(genealogyModel());
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Empty.arbsql"_s);
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        // Switching to WAL makes SQLite write the database header, so this file is a valid
        // database without tables, unlike the zero-byte file below.
        sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const QString empty = folder.filePath(u"Zero.arbsql"_s);
    QFile zero(empty);
    ASSERT_TRUE(zero.open(QIODevice::WriteOnly));
    zero.close();
    for (const QString &file : {path, empty}) {
        // Taken before the opening, so the last check notices a refused file that was filled or
        // truncated.
        const qint64 size = QFileInfo(file).size();
        ObjectContext context(genealogyModel());
        const Result<void> opened = context.openStore(file);
        ASSERT_FALSE(opened.ok()) << file.toStdString();
        EXPECT_TRUE(opened.error().contains(file)) << opened.error().toStdString();
        EXPECT_EQ(QFileInfo(file).size(), size) << "left as it was";
    }
}

} // namespace
