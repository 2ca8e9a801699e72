/*
 * Tests the folder helpers on the real file system: finding and creating the application's
 * folders, moving things to the Trash with a record of their origin, copying where a rename is not
 * possible, and making private temporary files. Each test puts its source files in a temporary
 * directory of its own, calls Folders, and then looks at the result on disk as well as the
 * returned path or error. The Trash lies under the data folder named by XDG_DATA_HOME, is shared
 * by the tests and is emptied before each of them. Failure tests also check that sources and Trash
 * are left as they were.
 */
#include "platform/foundation/Folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the parent folders first, so tests can name nested paths directly. A failed ASSERT leaves
// only this helper; the calling test is marked as failed but runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(file.write(content), content.size());
}

// Gives "<missing>" when the file cannot be opened, so that a file that is gone cannot be mistaken
// for an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Uses lstat, so a link is judged itself and not its target. The mask 07777 drops the file type
// bits; 0 stands for a path that cannot be examined.
mode_t permissions(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// SetUp deletes the whole Trash under the generic data location, so these tests must run with
// XDG_DATA_HOME set to a folder made for them, never to a user's own data.
class FoldersTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_trash =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
        QDir(m_trash).removeRecursively();
    }

    QString source(const QString &relative) const { return m_dir.filePath(relative); }
    // Hidden is needed to list names such as ".hidden", and System to list links whose target is
    // gone; without them a leftover entry could go unnoticed.
    QStringList trashed(const QString &folder) const
    {
        return QDir(m_trash + u'/' + folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_dir;
    QString m_trash;
};

TEST_F(FoldersTest, ApplicationSupportAndItsTempFolderAreMadeOnDemand)
{
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Stops the test before the recursive removal below if the folder does not lie under
    // XDG_DATA_HOME.
    ASSERT_TRUE(expected.startsWith(qEnvironmentVariable("XDG_DATA_HOME") + u'/'));
    // Removed first, so that finding the folder later proves that the call created it.
    QDir(expected).removeRecursively();

    const Result<QString> support = Folders::applicationSupportFolder();
    ASSERT_TRUE(support.ok()) << qPrintable(support.error());
    EXPECT_EQ(*support, expected);
    EXPECT_TRUE(QFileInfo(*support).isDir());

    const Result<QString> temp = Folders::tempFolder();
    ASSERT_TRUE(temp.ok()) << qPrintable(temp.error());
    EXPECT_EQ(*temp, expected + QStringLiteral("/Temp"));
    EXPECT_TRUE(QFileInfo(*temp).isDir());
}

TEST_F(FoldersTest, TheTrashFollowsTheFreedesktopLayout)
{
    const Result<QString> trash = Folders::trashFolder();
    ASSERT_TRUE(trash.ok()) << qPrintable(trash.error());
    EXPECT_EQ(*trash, qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash"));
    for (const QString &folder :
         QStringList{*trash, *trash + QStringLiteral("/files"), *trash + QStringLiteral("/info")}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << qPrintable(folder);
        // The Trash and both its subfolders must be open to their owner only.
        EXPECT_EQ(permissions(folder), 0700u) << qPrintable(folder);
    }
}

TEST_F(FoldersTest, MovesAFileToTheTrashAndRecordsWhereItCameFrom)
{
    const QString original = source(QStringLiteral("My Tree 100% ä.arbsql"));
    writeFile(original, "tree data");
    // The record keeps whole seconds only. A deletion at 12:00:00.9 is written as 12:00:00, which
    // would be earlier than a start taken at 12:00:00.5; one second of slack on each side allows
    // for this.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    const Result<QString> moved = Folders::moveToTrash(original);
    ASSERT_TRUE(moved.ok()) << qPrintable(moved.error());
    EXPECT_EQ(*moved, m_trash + QStringLiteral("/files/My Tree 100% ä.arbsql"));
    EXPECT_FALSE(QFileInfo::exists(original));
    EXPECT_EQ(readFile(*moved), QByteArray("tree data"));

    const QList<QByteArray> lines =
        readFile(m_trash + QStringLiteral("/info/My Tree 100% ä.arbsql.trashinfo")).split('\n');
    ASSERT_EQ(lines.size(), 4) << "three lines, each ended by a newline";
    EXPECT_EQ(lines[0], QByteArray("[Trash Info]"));
    // The original path is percent-encoded as UTF-8 with the slashes kept: a space becomes %20,
    // the percent sign %25 and ä becomes %C3%A4. The name in files/ stays unencoded.
    EXPECT_EQ(lines[1],
              "Path=" + QUrl::toPercentEncoding(m_dir.path(), "/") + "/My%20Tree%20100%25%20%C3%A4.arbsql");
    ASSERT_TRUE(lines[2].startsWith("DeletionDate="));
    // "DeletionDate=" has 13 characters. What follows must be exactly the 19 of a form like
    // 2008-05-01T12:00:00, without fractions or a time zone.
    const QByteArray date = lines[2].mid(13);
    EXPECT_EQ(date.size(), 19) << date.constData();
    const QDateTime deleted =
        QDateTime::fromString(QString::fromLatin1(date), QStringLiteral("yyyy-MM-dd'T'hh:mm:ss"));
    ASSERT_TRUE(deleted.isValid()) << date.constData();
    EXPECT_GE(deleted, before);
    EXPECT_LE(deleted, QDateTime::currentDateTime().addSecs(1));
    EXPECT_TRUE(lines[3].isEmpty());
}

TEST_F(FoldersTest, NumbersNamesTheTrashAlreadyHolds)
{
    writeFile(source(QStringLiteral("one/Tree.arbsql")), "1");
    writeFile(source(QStringLiteral("two/Tree.arbsql")), "2");
    writeFile(source(QStringLiteral("three/Tree.arbsql")), "3");
    writeFile(source(QStringLiteral("one/README")), "a");
    writeFile(source(QStringLiteral("two/README")), "b");
    writeFile(source(QStringLiteral("one/.hidden")), "h");
    writeFile(source(QStringLiteral("two/.hidden")), "i");
    // An entry of files/ without its record (left by another program) still takes the name.
    ASSERT_TRUE(Folders::trashFolder().ok());
    writeFile(m_trash + QStringLiteral("/files/Orphan.txt"), "orphan");
    writeFile(source(QStringLiteral("Orphan.txt")), "new");

    struct Case {
        QString from;
        QString expectedName;
    };
    // The order of the rows matters, as each move meets the names taken by the rows before it. The
    // number goes in front of the extension, as in "Tree 2.arbsql", or at the end where there is
    // none. The leading dot of ".hidden" does not start an extension, so the second one becomes
    // ".hidden 2".
    const Case cases[] = {
        {QStringLiteral("one/Tree.arbsql"), QStringLiteral("Tree.arbsql")},
        {QStringLiteral("two/Tree.arbsql"), QStringLiteral("Tree 2.arbsql")},
        {QStringLiteral("three/Tree.arbsql"), QStringLiteral("Tree 3.arbsql")},
        {QStringLiteral("one/README"), QStringLiteral("README")},
        {QStringLiteral("two/README"), QStringLiteral("README 2")},
        {QStringLiteral("one/.hidden"), QStringLiteral(".hidden")},
        {QStringLiteral("two/.hidden"), QStringLiteral(".hidden 2")},
        {QStringLiteral("Orphan.txt"), QStringLiteral("Orphan 2.txt")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.from));
        // Read before the move, because the source is gone afterwards. Comparing the contents
        // shows that each file landed under its own name and replaced no other.
        const QByteArray content = readFile(source(c.from));
        const Result<QString> moved = Folders::moveToTrash(source(c.from));
        ASSERT_TRUE(moved.ok()) << qPrintable(moved.error());
        EXPECT_EQ(*moved, m_trash + QStringLiteral("/files/") + c.expectedName);
        EXPECT_EQ(readFile(*moved), content);
        EXPECT_TRUE(QFileInfo::exists(m_trash + QStringLiteral("/info/") + c.expectedName +
                                      QStringLiteral(".trashinfo")));
    }
    EXPECT_EQ(readFile(m_trash + QStringLiteral("/files/Orphan.txt")), QByteArray("orphan"));
    // Eight moves give eight records. The orphan placed by hand has none and must not be given
    // one.
    EXPECT_EQ(trashed(QStringLiteral("info")).size(), std::size(cases));
}

TEST_F(FoldersTest, TakesTheWantedName)
{
    writeFile(source(QStringLiteral("Tree.arb")), "old");
    const Result<QString> moved = Folders::moveToTrash(source(QStringLiteral("Tree.arb")),
                                                       QStringLiteral("Tree Backup 2008-05-01 12.00.arb"));
    ASSERT_TRUE(moved.ok()) << qPrintable(moved.error());
    EXPECT_EQ(*moved, m_trash + QStringLiteral("/files/Tree Backup 2008-05-01 12.00.arb"));
    const QByteArray info =
        readFile(m_trash + QStringLiteral("/info/Tree Backup 2008-05-01 12.00.arb.trashinfo"));
    // The wanted name changes only the entry in the Trash; the record still holds the original
    // path, with Tree.arb. The newline on both sides makes the check cover the whole line.
    const QByteArray pathLine =
        "\nPath=" + QUrl::toPercentEncoding(source(QStringLiteral("Tree.arb")), "/") + '\n';
    EXPECT_TRUE(info.contains(pathLine)) << info.constData();
}

TEST_F(FoldersTest, RefusesWhatCannotBeTrashedAndChangesNothing)
{
    writeFile(source(QStringLiteral("Tree.arbsql")), "data");
    struct Case {
        const char *why;
        QString path;
        QString wantedName;
    };
    // Rows that fail because of the path come with an empty wanted name, which asks for no other
    // name. Rows that fail because of the wanted name use a file that exists, so the name alone
    // can be the cause.
    const Case cases[] = {
        {"missing file", source(QStringLiteral("Missing.arbsql")), {}},
        {"missing folder", source(QStringLiteral("nowhere/Tree.arbsql")), {}},
        {"empty path", QString(), {}},
        {"name with a slash", source(QStringLiteral("Tree.arbsql")), QStringLiteral("../escape")},
        {"dot", source(QStringLiteral("Tree.arbsql")), QStringLiteral(".")},
        {"dot dot", source(QStringLiteral("Tree.arbsql")), QStringLiteral("..")},
        {"the Trash itself", m_trash, {}},
        {"a folder holding the Trash", qEnvironmentVariable("XDG_DATA_HOME"), {}},
    };
    ASSERT_TRUE(Folders::trashFolder().ok());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const Result<QString> moved = Folders::moveToTrash(c.path, c.wantedName);
        EXPECT_FALSE(moved.ok());
        EXPECT_FALSE(moved.error().isEmpty());
        // Both folders must be empty after each refusal: a record written before the failed move
        // would otherwise stay behind without its file.
        EXPECT_TRUE(trashed(QStringLiteral("files")).isEmpty());
        EXPECT_TRUE(trashed(QStringLiteral("info")).isEmpty());
        // Matters for the last two rows, where the Trash would have to be moved into itself.
        EXPECT_TRUE(QFileInfo(m_trash + QStringLiteral("/files")).isDir());
    }
    EXPECT_EQ(readFile(source(QStringLiteral("Tree.arbsql"))), QByteArray("data"));
    EXPECT_FALSE(QFileInfo::exists(source(QStringLiteral("../escape"))));
}

TEST_F(FoldersTest, MovesFoldersAndLinksAsThemselves)
{
    writeFile(source(QStringLiteral("Media/Photos/a.jpg")), "jpeg");
    writeFile(source(QStringLiteral("target.txt")), "target");
    // The target is given relative to the link's folder, so the link stops resolving as soon as it
    // lies elsewhere. This is what tells a moved link from a copied target.
    ASSERT_EQ(::symlink("target.txt", QFile::encodeName(source(QStringLiteral("link.txt"))).constData()), 0);

    const Result<QString> folder = Folders::moveToTrash(source(QStringLiteral("Media")));
    ASSERT_TRUE(folder.ok()) << qPrintable(folder.error());
    EXPECT_EQ(readFile(*folder + QStringLiteral("/Photos/a.jpg")), QByteArray("jpeg"));
    EXPECT_FALSE(QFileInfo::exists(source(QStringLiteral("Media"))));

    const Result<QString> link = Folders::moveToTrash(source(QStringLiteral("link.txt")));
    ASSERT_TRUE(link.ok()) << qPrintable(link.error());
    EXPECT_TRUE(QFileInfo(*link).isSymLink());
    // QFileInfo::exists follows links and so is false for a dangling one, while isSymLink looks at
    // the link itself.
    EXPECT_FALSE(QFileInfo::exists(*link)) << "the relative link now dangles: it was moved, not followed";
    EXPECT_EQ(readFile(source(QStringLiteral("target.txt"))), QByteArray("target"));
}

TEST_F(FoldersTest, MovesAcrossFileSystems)
{
    // /dev/shm is a tmpfs on most systems, so a rename from there to the Trash fails with EXDEV.
    ASSERT_TRUE(Folders::trashFolder().ok());
    struct stat shm {};
    struct stat trash {};
    // Different device numbers mean different file systems. Where they are equal, a plain rename
    // would do and the test would prove nothing, so it is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0 ||
        ::stat(QFile::encodeName(m_trash).constData(), &trash) != 0 || shm.st_dev == trash.st_dev)
        GTEST_SKIP() << "no writable second file system at /dev/shm";
    // QTemporaryDir replaces the XXXXXX with random characters and removes the folder at the end
    // of the test.
    QTemporaryDir other(QStringLiteral("/dev/shm/arborly-test-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    writeFile(other.filePath(QStringLiteral("Tree.arbsql")), "far away");
    writeFile(other.filePath(QStringLiteral("Media/a.jpg")), "jpeg");

    const Result<QString> file = Folders::moveToTrash(other.filePath(QStringLiteral("Tree.arbsql")));
    ASSERT_TRUE(file.ok()) << qPrintable(file.error());
    EXPECT_EQ(readFile(*file), QByteArray("far away"));
    EXPECT_FALSE(QFileInfo::exists(other.filePath(QStringLiteral("Tree.arbsql"))));

    const Result<QString> folder = Folders::moveToTrash(other.filePath(QStringLiteral("Media")));
    ASSERT_TRUE(folder.ok()) << qPrintable(folder.error());
    EXPECT_EQ(readFile(*folder + QStringLiteral("/a.jpg")), QByteArray("jpeg"));
    EXPECT_FALSE(QFileInfo::exists(other.filePath(QStringLiteral("Media"))));
}

// Calls the copying fallback directly, so it is tested on machines without a second file system
// too.
TEST_F(FoldersTest, CopyThenRemoveKeepsContentAndTimes)
{
    writeFile(source(QStringLiteral("Tree.arbsql")), "tree");
    // A date far in the past, so that a copy stamped with the current time cannot pass by chance.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        // The block closes the file before it is copied, so no open handle can touch it after its
        // time is set.
        QFile file(source(QStringLiteral("Tree.arbsql")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    writeFile(source(QStringLiteral("Folder/sub/b.txt")), "b");
    ASSERT_EQ(::symlink("sub/b.txt", QFile::encodeName(source(QStringLiteral("Folder/link"))).constData()),
              0);

    ASSERT_TRUE(Folders::detail::copyThenRemove(source(QStringLiteral("Tree.arbsql")),
                                                source(QStringLiteral("Copy.arbsql")))
                    .ok());
    EXPECT_FALSE(QFileInfo::exists(source(QStringLiteral("Tree.arbsql"))));
    EXPECT_EQ(readFile(source(QStringLiteral("Copy.arbsql"))), QByteArray("tree"));
    EXPECT_EQ(QFileInfo(source(QStringLiteral("Copy.arbsql"))).lastModified().toUTC(), old);

    ASSERT_TRUE(
        Folders::detail::copyThenRemove(source(QStringLiteral("Folder")), source(QStringLiteral("Moved")))
            .ok());
    EXPECT_FALSE(QFileInfo::exists(source(QStringLiteral("Folder"))));
    EXPECT_EQ(readFile(source(QStringLiteral("Moved/sub/b.txt"))), QByteArray("b"));
    // symLinkTarget resolves to an absolute path. It lies under Moved, which shows that the link's
    // relative text "sub/b.txt" was kept; a link rewritten to an absolute path would still point
    // into the removed Folder.
    EXPECT_EQ(QFileInfo(source(QStringLiteral("Moved/link"))).symLinkTarget(),
              source(QStringLiteral("Moved/sub/b.txt")));
}

TEST_F(FoldersTest, AFailedCopyLeavesTheOriginalAndNoPartialCopy)
{
    // A folder whose second entry cannot be copied: the first is copied before the copy fails.
    writeFile(source(QStringLiteral("Folder/a.txt")), "a");
    // A named pipe has no content that could be copied, so the copy of the folder must fail on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(source(QStringLiteral("Folder/pipe"))).constData(), 0600), 0);
    writeFile(source(QStringLiteral("Existing")), "existing");

    const Result<void> copied =
        Folders::detail::copyThenRemove(source(QStringLiteral("Folder")), source(QStringLiteral("Copy")));
    EXPECT_FALSE(copied.ok());
    EXPECT_FALSE(copied.error().isEmpty());
    // What was copied up to the failure is taken away again, and the source is still complete,
    // since removing it has to wait until the whole copy has succeeded.
    EXPECT_FALSE(QFileInfo::exists(source(QStringLiteral("Copy"))));
    EXPECT_EQ(readFile(source(QStringLiteral("Folder/a.txt"))), QByteArray("a"));
    EXPECT_TRUE(QFileInfo::exists(source(QStringLiteral("Folder/pipe"))));

    writeFile(source(QStringLiteral("Tree.arbsql")), "tree");
    const Result<void> onto = Folders::detail::copyThenRemove(source(QStringLiteral("Tree.arbsql")),
                                                              source(QStringLiteral("Existing")));
    // An existing target is refused rather than overwritten, and both files keep their content.
    EXPECT_FALSE(onto.ok());
    EXPECT_EQ(readFile(source(QStringLiteral("Tree.arbsql"))), QByteArray("tree"));
    EXPECT_EQ(readFile(source(QStringLiteral("Existing"))), QByteArray("existing"));

    EXPECT_FALSE(
        Folders::detail::copyThenRemove(source(QStringLiteral("Missing")), source(QStringLiteral("M"))).ok());
}

TEST_F(FoldersTest, TemporaryFilesAreNewPrivateAndUnique)
{
    const Result<QString> folder = Folders::privateTemporaryFolder();
    ASSERT_TRUE(folder.ok()) << qPrintable(folder.error());
    EXPECT_EQ(permissions(*folder), 0700u);
    EXPECT_TRUE(folder->startsWith(QDir::tempPath() + u'/'));

    // Keyed by path: a path handed out twice would replace its earlier entry and leave fewer than
    // 200, so the size check below proves that the paths are distinct.
    QHash<QString, QByteArray> written;
    constexpr int count = 200;
    for (int i = 0; i < count; ++i) {
        const QByteArray data = "content " + QByteArray::number(i);
        const Result<QString> path = Folders::createTemporaryFile(QStringLiteral(".tiff"), data);
        ASSERT_TRUE(path.ok()) << qPrintable(path.error());
        EXPECT_EQ(QFileInfo(*path).absolutePath(), *folder);
        EXPECT_TRUE(path->endsWith(QStringLiteral(".tiff")));
        // Only the owner may read or write the file, whatever the umask of the test run is.
        EXPECT_EQ(permissions(*path), 0600u);
        EXPECT_EQ(readFile(*path), data);
        written.insert(*path, data);
    }
    EXPECT_EQ(written.size(), count);
    // Every file kept its own content: no later call opened an earlier file again.
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        EXPECT_EQ(readFile(it.key()), it.value()) << qPrintable(it.key());

    // Neither a suffix nor content is required: the result is an existing file of size 0.
    const Result<QString> empty = Folders::createTemporaryFile(QString(), QByteArray());
    ASSERT_TRUE(empty.ok()) << qPrintable(empty.error());
    EXPECT_EQ(QFileInfo(*empty).size(), 0);
}

TEST_F(FoldersTest, ATemporaryFileSuffixCannotLeaveTheFolder)
{
    const Result<QString> folder = Folders::privateTemporaryFolder();
    ASSERT_TRUE(folder.ok());
    // The folder may hold files made by other tests, so the listing is compared with this one
    // instead of being expected empty.
    const QStringList before = QDir(*folder).entryList(QDir::Files);
    // Any slash in the suffix is refused, both one that climbs out of the folder and one that only
    // names a subfolder.
    for (const QString &suffix : {QStringLiteral("/../../escape"), QStringLiteral("a/b")}) {
        const Result<QString> path = Folders::createTemporaryFile(suffix, "x");
        EXPECT_FALSE(path.ok()) << qPrintable(suffix);
    }
    EXPECT_EQ(QDir(*folder).entryList(QDir::Files), before);
}

} // namespace
