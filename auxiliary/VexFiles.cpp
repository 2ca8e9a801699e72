/*
 * Measures allocated disk space with lstat, walks folders entry by entry, and turns byte counts
 * into short texts in steps of 1024.
 */
#include "auxiliary/VexFiles.h"

#include "platform/foundation/StringFormat.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

quint64 VexFiles::fileSizeForFileAtPath(const QString &path)
{
    if (path.isEmpty())
        return 0;
    // lstat describes a link itself rather than its target; with st_blocks at 8 the answer is 8 *
    // 512 = 4096, even for a file holding one byte.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // st_blocks counts 512-byte units whatever the file system's block size.
    return quint64(info.st_blocks) * 512u;
}

quint64 VexFiles::fileSizeAtPath(const QString &path)
{
    quint64 total = 0;
    bool hasEntries = false;
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
        QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QFileInfo entry = entries.nextFileInfo();
            hasEntries = true;
            // isDir follows links, so the second test is needed to count a link to a folder by its
            // own allocation.
            if (!entry.isDir() || entry.isSymLink())
                total += fileSizeForFileAtPath(entry.filePath());
        }
    }
    // A tree holding nothing but empty subfolders answers 0, since folders set hasEntries too.
    return hasEntries ? total : fileSizeForFileAtPath(path);
}

QString VexFiles::fileSizeStringForFileSize(quint64 size)
{
    constexpr double kilo = 1024.0;
    if (size < 1024u)
        return formatString(QStringLiteral("%d bytes"), size);
    // For example, 1536 / 1024 gives "1.5 KB".
    if (size < 1048576u)
        return formatString(QStringLiteral("%.1f KB"), double(size) / kilo);
    if (size < 1073741824u)
        return formatString(QStringLiteral("%.1f MB"), double(size) / kilo / kilo);
    return formatString(QStringLiteral("%.1f GB"), double(size) / kilo / kilo / kilo);
}

QString VexFiles::fileSizeStringForFileAtPath(const QString &path)
{
    return fileSizeStringForFileSize(fileSizeAtPath(path));
}
