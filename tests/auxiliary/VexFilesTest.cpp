/*
 * Checks size texts, the disk space of files and folders, and small data files kept under an
 * identifier. The size tests write real files into a temporary directory and compare the answers
 * with block counts read from the file system, so the expected numbers follow the disk's own
 * allocation. The hidden file test has no directory of its own and removes its file before and
 * after.
 */
#include "auxiliary/VexFiles.h"
#include "auxiliary/VexHiddenFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

void writeFile(const QString &path, qsizetype bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

quint64 allocated(const QString &path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    // st_blocks counts units of 512 bytes whatever the block size: 10000 bytes in 4096-byte blocks
    // take 24 units, 12288 bytes.
    return quint64(info.st_blocks) * 512u;
}

TEST(VexFiles, SizeTextsAtTheUnitBoundaries)
{
    // The unit is chosen before rounding: 1048575 is below 1048576, so it stays in KB, where
    // 1023.999 rounds to 1024.0.
    const struct {
        quint64 size;
        const char *text;
    } cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.0 GB"},
        {5368709120ull, "5.0 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VexFiles::fileSizeStringForFileSize(c.size), QString::fromLatin1(c.text)) << c.size;
}

TEST(VexFiles, AFolderSumsTheAllocationOfEveryFileBelowIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a.bin"));
    const QString b = dir.filePath(QStringLiteral("nested/deeper/b.bin"));
    writeFile(a, 10000);
    writeFile(b, 70000);
    const quint64 expected = allocated(a) + allocated(b);
    ASSERT_GT(expected, 80000u - 1);
    EXPECT_EQ(VexFiles::fileSizeAtPath(dir.path()), expected);
    EXPECT_EQ(VexFiles::fileSizeAtPath(a), allocated(a));
    EXPECT_EQ(VexFiles::fileSizeStringForFileAtPath(a), VexFiles::fileSizeStringForFileSize(allocated(a)));

    const QString empty = dir.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(empty));
    EXPECT_EQ(VexFiles::fileSizeAtPath(empty), VexFiles::fileSizeForFileAtPath(empty));

    const QString missing = dir.filePath(QStringLiteral("missing"));
    EXPECT_EQ(VexFiles::fileSizeAtPath(missing), 0u);
    EXPECT_EQ(VexFiles::fileSizeStringForFileAtPath(missing), QStringLiteral("0 bytes"));
}

TEST(VexHiddenFiles, KeepsDataInADotFileOfTheSettingsFolder)
{
    const QString identifier = QStringLiteral("hiddenTestBlob");
    const QString path = VexHiddenFiles::pathForIdentifier(identifier);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/.hiddenTestBlob")));
    // A file left by an earlier run would make the read below succeed.
    QFile::remove(path);
    EXPECT_FALSE(VexHiddenFiles::readDataWithIdentifier(identifier).has_value());

    EXPECT_TRUE(VexHiddenFiles::writeData(QByteArray("first, longer content"), identifier));
    // The second text is shorter, so a write that did not truncate would leave the tail of the
    // first.
    EXPECT_TRUE(VexHiddenFiles::writeData(QByteArray("second"), identifier));
    EXPECT_EQ(VexHiddenFiles::readDataWithIdentifier(identifier), QByteArray("second"));

    EXPECT_FALSE(VexHiddenFiles::writeData(std::nullopt, identifier));
    EXPECT_EQ(VexHiddenFiles::readDataWithIdentifier(identifier), QByteArray("second"));
    QFile::remove(path);
}

} // namespace
