/*
 * Collects the paths under a folder, sorts them and streams them through libarchive into a
 * QSaveFile, whose commit puts the finished zip in place. libarchive hands its output to
 * writeToFile, which passes it to that file. A return before the commit discards the temporary
 * file. The file must outlive the archive writer, since freeing an unclosed writer may still
 * write.
 */
#include "publishing/website/ZipWriter.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace ZipWriter {
namespace {

struct ArchiveDeleter {
    void operator()(archive *writer) const { archive_write_free(writer); }
};
struct EntryDeleter {
    void operator()(archive_entry *entry) const { archive_entry_free(entry); }
};

// QIODevice::write gives -1 on failure, which libarchive takes as a failed write, so a full disk
// surfaces as an error from an archive call.
la_ssize_t writeToFile(archive *, void *clientData, const void *buffer, size_t length)
{
    auto *file = static_cast<QSaveFile *>(clientData);
    return file->write(static_cast<const char *>(buffer), qint64(length));
}

Error notWritten(const QString &path)
{
    return Error{formatString(localizedString(u"_WebSiteExport_FileNotWritten"_s), path)};
}

} // namespace

Result<void> zipFolderContents(const QString &folder, const QString &zipPath)
{
    QSaveFile file(zipPath);
    if (!file.open(QIODevice::WriteOnly))
        return notWritten(zipPath);
    std::unique_ptr<archive, ArchiveDeleter> writer(archive_write_new());
    if (!writer || archive_write_set_format_zip(writer.get()) != ARCHIVE_OK ||
        archive_write_open2(writer.get(), &file, nullptr, writeToFile, nullptr, nullptr) != ARCHIVE_OK)
        return notWritten(zipPath);

    const QDir root(folder);
    QDirIterator items(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                       QDirIterator::Subdirectories);
    QStringList paths;
    while (items.hasNext())
        paths.append(items.next());
    // A folder's path is a prefix of the paths inside it, so sorting puts its entry ahead of its
    // contents, whatever order the file system returns.
    paths.sort();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isSymLink())
            continue;
        std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        // The slash marks a folder: with /site as the root, /site/css becomes css/ and
        // /site/css/a.css becomes css/a.css.
        const QString name = root.relativeFilePath(path) + (info.isDir() ? u"/"_s : QString());
        archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
        archive_entry_set_mtime(entry.get(), info.lastModified().toSecsSinceEpoch(), 0);
        if (info.isDir()) {
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            archive_entry_set_perm(entry.get(), 0755);
            if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
                return notWritten(zipPath);
            continue;
        }
        QFile input(path);
        if (!input.open(QIODevice::ReadOnly))
            return Error{formatString(localizedString(u"_WebSiteExport_FileNotRead"_s), path)};
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        // The size goes into the header, so it has to be set before archive_write_header.
        archive_entry_set_size(entry.get(), input.size());
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            return notWritten(zipPath);
        while (!input.atEnd()) {
            // Reading at most 1 MiB at a time bounds the memory used; a 2.5 MiB file takes three
            // reads. An empty chunk is a failure only together with an error.
            const QByteArray chunk = input.read(1 << 20);
            if (chunk.isEmpty() && input.error() != QFile::NoError)
                return Error{formatString(localizedString(u"_WebSiteExport_FileNotRead"_s), path)};
            if (archive_write_data(writer.get(), chunk.constData(), size_t(chunk.size())) !=
                la_ssize_t(chunk.size()))
                return notWritten(zipPath);
        }
    }
    // Closing writes the zip's central directory through writeToFile, so it must succeed before
    // the commit.
    if (archive_write_close(writer.get()) != ARCHIVE_OK || !file.commit())
        return notWritten(zipPath);
    return success();
}

} // namespace ZipWriter
