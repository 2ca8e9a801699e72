/*
 * Unpacks an update package into a fresh private folder, starts the installer found inside it and
 * waits for that to end. The constructor records the application's folder, the package path and
 * the process id; run() then makes the folder, has unpackArchive() fill it and hands all four
 * paths and ids to the installer. Unpacking copies entry by entry from a libarchive reader to a
 * libarchive disk writer, checking each entry before it is written. Failures travel back as Error
 * results, and a scope guard removes the folder on every way out of run().
 */
#include "auxiliary/VXInstaller.h"

#include "platform/foundation/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

namespace {

// Readers and writers each have their own free function, hence two deleters; with them every early
// return in unpackArchive() releases both handles.
struct ReadArchiveDeleter {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteArchiveDeleter {
    void operator()(archive *a) const { archive_write_free(a); }
};

QString archiveError(archive *a)
{
    // libarchive returns null when it has recorded no error text, and that must not reach
    // fromLocal8Bit as a message.
    const char *text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown archive error");
}

// A fresh folder only this user can enter, inside the program's private temporary folder.
Result<QString> makePrivateFolder(const QString &prefix)
{
    const Result<QString> base = Folders::privateTemporaryFolder();
    if (!base)
        return Error{base.error()};
    QByteArray pattern = QFile::encodeName(*base + u'/' + prefix + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return Error{QStringLiteral("cannot make a folder in %1").arg(*base)};
    // mkdtemp replaced the six X's inside the buffer, so the pattern now holds the real name.
    return QFile::decodeName(pattern);
}

} // namespace

// The QCoreApplication must exist before this runs, since the folder is taken from it.
VXInstaller::VXInstaller(const QString &dmgPath)
    : m_pathToApplication(QCoreApplication::applicationDirPath()), m_dmgPath(dmgPath),
      m_pid(QString::number(QCoreApplication::applicationPid()))
{
}

// Not atomic: on an error the entries already written stay in the folder, and the caller has to
// remove them. The limit is in bytes and covers all files together.
Result<void> VXInstaller::unpackArchive(const QString &archivePath, const QString &folder, qint64 limit)
{
    std::unique_ptr<archive, ReadArchiveDeleter> reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_filter_bzip2(reader.get());
    std::unique_ptr<archive, WriteArchiveDeleter> writer(archive_write_disk_new());
    // No "..", nothing through a link, nothing replaced; no owners, no special bits. Entry names
    // are refused when absolute and then put below the folder, so the writer sees absolute paths.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_NO_OVERWRITE);
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 1 << 16) !=
        ARCHIVE_OK)
        return Error{QStringLiteral("cannot open the update package: %1").arg(archiveError(reader.get()))};

    // Canonical, so that no link in the folder's own path trips the link check.
    const QString root = QFileInfo(folder).canonicalFilePath() + u'/';
    // A folder that does not exist has an empty canonical path, leaving just "/" here; without
    // this check the entries would be written from the file system's root.
    if (root.size() < 2)
        return Error{QStringLiteral("cannot unpack into %1").arg(folder)};
    archive_entry *entry = nullptr;
    qint64 unpacked = 0; // the bytes of the files so far, holes of sparse files included
    // The shift turns bytes into units of 1048576, so a limit of 52428800 is reported as 50 MB.
    const auto tooLarge = [limit] {
        return Error{QStringLiteral("the update package unpacks to more than %1 MB").arg(limit >> 20)};
    };
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return Error{QStringLiteral("damaged update package: %1").arg(archiveError(reader.get()))};
        const mode_t type = archive_entry_filetype(entry);
        const QString name =
            QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                                 : archive_entry_pathname(entry));
        if (type != AE_IFREG && type != AE_IFDIR)
            return Error{QStringLiteral("the update package holds a link or special file: %1").arg(name)};
        // A hard link in a tar can carry the type of a regular file and so pass the type check
        // above.
        if (archive_entry_hardlink(entry))
            return Error{QStringLiteral("the update package holds a link: %1").arg(name)};
        // The secure flags refuse these too; checking first keeps the message plain.
        if (name.startsWith(u'/') || name.split(u'/').contains(QStringLiteral("..")))
            return Error{QStringLiteral("the update package names a path outside itself: %1").arg(name)};
        archive_entry_set_pathname_utf8(entry, QString(root + name).toUtf8().constData());
        // Drops special bits and write access for group and others, then guarantees the owner
        // enough access to use and later delete the entry: a file of 0444 becomes 0644, one of
        // 04777 becomes 0755, a folder of 0555 becomes 0755.
        archive_entry_set_perm(entry, (archive_entry_perm(entry) & 0755) | (type == AE_IFDIR ? 0700 : 0600));
        // The size a header states is checked first; the blocks themselves below, since a
        // header may understate them.
        if (type == AE_IFREG && archive_entry_size_is_set(entry) &&
            archive_entry_size(entry) > limit - unpacked)
            return tooLarge();
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return Error{QStringLiteral("cannot unpack %1: %2").arg(name, archiveError(writer.get()))};
        if (type == AE_IFREG) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int read = ARCHIVE_OK;
            qint64 fileEnd = 0;
            while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                // The end of the furthest block counts, not the bytes delivered: 10 bytes at
                // offset 1000 make 1010. The check comes before the write, so a block that passes
                // the limit never reaches the disk.
                fileEnd = std::max<qint64>(fileEnd, qint64(offset) + qint64(size));
                if (offset < 0 || fileEnd > limit - unpacked)
                    return tooLarge();
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    return Error{
                        QStringLiteral("cannot unpack %1: %2").arg(name, archiveError(writer.get()))};
            }
            // The loop stops on any status but ARCHIVE_OK; only ARCHIVE_EOF means the file's data
            // ended normally.
            if (read != ARCHIVE_EOF)
                return Error{QStringLiteral("damaged update package: %1").arg(archiveError(reader.get()))};
            // fileEnd was held to limit - unpacked, so the sum cannot exceed the limit and that
            // difference never turns negative.
            unpacked += fileEnd;
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return Error{QStringLiteral("cannot unpack %1: %2").arg(name, archiveError(writer.get()))};
    }
    // Closing applies work the disk writer puts off, such as folder permissions and times. The
    // deleter would close it too, but would lose the error.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return Error{QStringLiteral("cannot unpack: %1").arg(archiveError(writer.get()))};
    return success();
}

Result<void> VXInstaller::run()
{
    const Result<QString> mountPoint = makePrivateFolder(QStringLiteral("update"));
    if (!mountPoint)
        return Error{mountPoint.error()};
    // Set up before unpacking, so a half-filled folder is removed as well.
    const auto detach = qScopeGuard([&] { QDir(*mountPoint).removeRecursively(); });

    if (const Result<void> unpacked = unpackArchive(m_dmgPath, *mountPoint); !unpacked)
        return unpacked;
    const QString installer = *mountPoint + QStringLiteral("/.update/KovariUpdateInstaller");
    const QString appNameFile = *mountPoint + QStringLiteral("/.update/appnamefile");
    if (!QFileInfo(installer).isFile() || !QFileInfo(appNameFile).isFile())
        return Error{QStringLiteral("the update package lacks its installer")};
    // The package may record no execute bit for the installer, and then it could not be started.
    QFile::setPermissions(installer,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Started directly with its argument list, never through a shell.
    QProcess process;
    process.setProgram(installer);
    // The installer receives these by position, so their order is part of the agreement with it.
    process.setArguments({m_pathToApplication, m_pid, *mountPoint, m_dmgPath});
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return Error{QStringLiteral("the installer did not start: %1").arg(process.errorString())};
    // Without a time limit, because the installer runs from the folder that the guard deletes on
    // return, and destroying a QProcess kills a child still running. The calling thread blocks
    // meanwhile.
    process.waitForFinished(-1);
    return success();
}
