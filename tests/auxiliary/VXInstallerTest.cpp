/*
 * Builds small tar and zip archives in a temporary folder and feeds them to VXInstaller, first
 * through the static unpackArchive and then through run(), which unpacks a package and starts the
 * installer inside it. The fixture puts the unpack target one level inside an outside folder, so
 * an entry that climbs out by one step lands where a test can see it. The started installer
 * reports through a record file whose path travels in an environment variable, and the run() tests
 * judge by that file's lines or its absence. Loops that reuse the target delete and recreate it
 * between rounds.
 */
#include "auxiliary/VXInstaller.h"

#include "tests/auxiliary/UpdateTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace UpdateTestSupport;

// Every path below the folder, relative, sorted.
QStringList contents(const QString &folder)
{
    QStringList paths;
    // Hidden and System bring in dot files and dangling links, which a plain listing would leave
    // out and a stray entry could then go unseen.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(folder).relativeFilePath(it.next()));
    // QDirIterator promises no order, so comparing with a literal list works only after sorting.
    paths.sort();
    return paths;
}

class VXInstallerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_outside = m_dir.filePath(QStringLiteral("outside"));
        m_target = m_dir.filePath(QStringLiteral("outside/target"));
        ASSERT_TRUE(QDir().mkpath(m_target));
        m_record = m_dir.filePath(QStringLiteral("record.txt"));
        // Child processes inherit the environment, which is how the path reaches an installer
        // started by run(). The variable belongs to the whole process, so TearDown unsets it
        // before the folder it points into is deleted.
        qputenv("ARBORLY_INSTALLER_RECORD", QFile::encodeName(m_record));
    }
    void TearDown() override { qunsetenv("ARBORLY_INSTALLER_RECORD"); }

    QString package(const QList<Entry> &entries, ArchiveFormat format = ArchiveFormat::Tar)
    {
        // The counter gives package-1, package-2 and so on, so one test can hold several archives.
        // The name has no suffix, so it does not tell the unpacker which format it gets.
        const QString path = m_dir.filePath(QStringLiteral("package-%1").arg(++m_packages));
        // An ASSERT needs a function that returns void, so a failed write is recorded here and the
        // test carries on with the path.
        EXPECT_TRUE(writeArchive(path, entries, format));
        return path;
    }

    QTemporaryDir m_dir;
    QString m_outside, m_target, m_record;
    int m_packages = 0;
};

TEST_F(VXInstallerTest, HostileEntriesWriteNothingOutsideTheFolder)
{
    const QString absolute = m_outside + QStringLiteral("/absolute.txt");
    const struct {
        const char *what;
        QList<Entry> entries;
    } cases[] = {
        {"parent folder", {{QStringLiteral("ok.txt"), "fine"}, {QStringLiteral("../escaped.txt"), "bad"}}},
        {"nested parent", {{QStringLiteral("a/../../escaped.txt"), "bad"}}},
        {"absolute path", {{absolute, "bad"}}},
        {"link out", {{QStringLiteral("link"), m_outside.toUtf8(), Entry::Kind::Symlink}}},
        {"link then file through it",
         {{QStringLiteral("link"), "..", Entry::Kind::Symlink}, {QStringLiteral("link/escaped.txt"), "bad"}}},
    };
    for (const auto &c : cases) {
        for (ArchiveFormat format : {ArchiveFormat::Tar, ArchiveFormat::Zip}) {
            const QString archive = package(c.entries, format);
            const Result<void> unpacked = VXInstaller::unpackArchive(archive, m_target);
            EXPECT_FALSE(unpacked.ok()) << c.what;
            // The target lies below outside and is listed as well, so escaped.txt must not turn up
            // inside the target either.
            EXPECT_EQ(contents(m_outside).filter(QStringLiteral("escaped")), QStringList()) << c.what;
            EXPECT_FALSE(QFileInfo::exists(absolute)) << c.what;
            // isSymLink looks at the link itself, so a link whose target does not exist would
            // still be noticed.
            EXPECT_FALSE(QFileInfo(m_target + QStringLiteral("/link")).isSymLink()) << c.what;
            // A refused archive may leave earlier entries behind, such as ok.txt.
            // removeRecursively deletes the folder too, so it has to be made again for the next
            // round.
            QDir(m_target).removeRecursively();
            QDir().mkpath(m_target);
        }
    }
}

TEST_F(VXInstallerTest, RegularFilesAndFoldersUnpackInPlace)
{
    for (ArchiveFormat format : {ArchiveFormat::Tar, ArchiveFormat::Zip}) {
        // The leading ./ must vanish from the unpacked path. The 5000 bytes are no multiple of
        // tar's 512-byte block: they fill nine blocks and 392 bytes of a tenth, so the comparison
        // below would catch the 120 bytes of padding if they were written as content.
        const QString archive = package({{QStringLiteral("./top.txt"), "top"},
                                         {QStringLiteral("dir/"), {}, Entry::Kind::Folder, 0755},
                                         {QStringLiteral("dir/inner.bin"), QByteArray(5000, 'i')}},
                                        format);
        ASSERT_TRUE(VXInstaller::unpackArchive(archive, m_target).ok());
        EXPECT_EQ(contents(m_target), (QStringList{QStringLiteral("dir"), QStringLiteral("dir/inner.bin"),
                                                   QStringLiteral("top.txt")}));
        EXPECT_EQ(readFile(m_target + QStringLiteral("/dir/inner.bin")), QByteArray(5000, 'i'));
        QDir(m_target).removeRecursively();
        QDir().mkpath(m_target);
    }
    EXPECT_FALSE(VXInstaller::unpackArchive(m_dir.filePath(QStringLiteral("missing.tar")), m_target).ok());
    QFile garbage(m_dir.filePath(QStringLiteral("garbage.tar")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(2048, '\x7f'));
    // Closing flushes the bytes to disk before unpackArchive opens the file by its name.
    garbage.close();
    EXPECT_FALSE(VXInstaller::unpackArchive(garbage.fileName(), m_target).ok());
}

TEST_F(VXInstallerTest, UnpackingStopsAtTheSizeLimit)
{
    constexpr qint64 limit = 1 << 20;
    // The two files hold 524,289 bytes each, half the limit plus one. Either fits alone, but
    // together they make 1,048,578, two over, so a check per file would let them pass.
    const struct {
        const char *what;
        QList<Entry> entries;
    } cases[] = {
        {"one file larger than the limit", {{QStringLiteral("big.bin"), QByteArray(limit + 1, 'b')}}},
        {"files larger than the limit together",
         {{QStringLiteral("one.bin"), QByteArray(limit / 2 + 1, '1')},
          {QStringLiteral("two.bin"), QByteArray(limit / 2 + 1, '2')}}},
    };
    for (const auto &c : cases) {
        for (ArchiveFormat format : {ArchiveFormat::Tar, ArchiveFormat::Zip}) {
            SCOPED_TRACE(c.what);
            const Result<void> unpacked =
                VXInstaller::unpackArchive(package(c.entries, format), m_target, limit);
            ASSERT_FALSE(unpacked.ok());
            EXPECT_TRUE(unpacked.error().contains(QStringLiteral("more than 1 MB")))
                << unpacked.error().toStdString();
            // A refused archive may have written something already. What counts is that the sum on
            // disk stays within the limit, so unpacking has to stop before it is passed, not
            // afterwards.
            qint64 written = 0;
            for (const QString &file : contents(m_target))
                written += QFileInfo(m_target + u'/' + file).size();
            EXPECT_LE(written, limit);
            QDir(m_target).removeRecursively();
            QDir().mkpath(m_target);
        }
    }
    // At the limit exactly it unpacks.
    ASSERT_TRUE(VXInstaller::unpackArchive(package({{QStringLiteral("fits.bin"), QByteArray(limit, 'f')}}),
                                           m_target, limit)
                    .ok());
    EXPECT_EQ(QFileInfo(m_target + QStringLiteral("/fits.bin")).size(), limit);
}

TEST_F(VXInstallerTest, RunsThePackagesInstallerWithItsArgumentsAndRemovesTheUnpackedFolder)
{
    const QString archive = package(installerPackageEntries());
    VXInstaller installer(archive);
    installer.setPathToApplication(QStringLiteral("/opt/Arborly"));
    ASSERT_TRUE(installer.run().ok());
    // The record has one argument per line: application path, process id, unpacked folder,
    // archive. It is read as soon as run() returns, so the installer must have finished by then.
    const QStringList arguments = QString::fromUtf8(readFile(m_record)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments[0], QStringLiteral("/opt/Arborly"));
    EXPECT_EQ(arguments[1], QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(arguments[3], archive);
    // The unpacked folder held the installer and is gone afterwards.
    EXPECT_FALSE(QFileInfo::exists(arguments[2]));
    EXPECT_FALSE(QFileInfo::exists(arguments[2] + QStringLiteral("/.update/KovariUpdateInstaller")));
}

TEST_F(VXInstallerTest, APackageWithoutItsInstallerOrCompanionFileRunsNothing)
{
    QList<Entry> noCompanion = installerPackageEntries();
    // The entries are picked by position: 1 is the installer and 2 its companion file. A new order
    // in installerPackageEntries() would make these cases test something else.
    noCompanion.removeAt(2);
    QList<Entry> noInstaller = installerPackageEntries();
    noInstaller.removeAt(1);
    QList<Entry> linkedInstaller = installerPackageEntries();
    // /bin/true would start and exit with success, so following the link would show up as a
    // successful run().
    linkedInstaller[1] = {QStringLiteral(".update/KovariUpdateInstaller"), "/bin/true", Entry::Kind::Symlink};
    for (const QList<Entry> &entries : {noCompanion, noInstaller, linkedInstaller}) {
        VXInstaller installer(package(entries));
        EXPECT_FALSE(installer.run().ok());
        // SetUp only chooses the record's path and creates no file, so its absence shows that no
        // installer wrote its arguments.
        EXPECT_FALSE(QFileInfo::exists(m_record));
    }
}

} // namespace
