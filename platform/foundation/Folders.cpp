/*
 * Finds or creates the folders the program writes to, and moves items into the Trash under a free
 * name. Folders with a fixed place go through makeFolder(), and failures travel back as Result
 * errors with a message. moveToTrash() reserves a name by creating its info file, then renames the
 * item, and turns to detail::copyThenRemove() when the item sits on another file system.
 * createTemporaryFile() picks a new name in the folder that privateTemporaryFolder() keeps and
 * leaves the writing to writeNewFile().
 */
#include "platform/foundation/Folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path nativePath(const QString &path)
{
    // encodeName() gives std::filesystem the same bytes that Qt's own file calls use for this
    // path.
    return fs::path(QFile::encodeName(path).toStdString());
}

QString message(const std::error_code &error)
{
    return QString::fromLocal8Bit(error.message());
}

bool exists(const QString &path)
{
    std::error_code error;
    // symlink_status() looks at the link itself, so a link whose target is gone still exists here:
    // it can be trashed, and its name counts as taken.
    return fs::exists(fs::symlink_status(nativePath(path), error));
}

// Makes path (and its parents) unless it exists; the last level gets owner-only permissions when
// ownerOnly is set, as the Trash wants.
Result<void> makeFolder(const QString &path, bool ownerOnly = false)
{
    const QFileInfo info(path);
    if (info.isDir())
        return success();
    if (info.exists())
        return Error{QStringLiteral("“%1” is not a folder.").arg(path)};
    QDir dir;
    if (!dir.mkpath(info.absolutePath()))
        return Error{QStringLiteral("Could not create the folder “%1”.").arg(info.absolutePath())};
    const bool made =
        ownerOnly ? dir.mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) : dir.mkdir(path);
    // mkdir() also fails when another program made the folder since the check above; that is as
    // good as having made it here.
    if (!made && !QFileInfo(path).isDir())
        return Error{QStringLiteral("Could not create the folder “%1”.").arg(path)};
    return success();
}

// fsync every regular file below (or at) path, so the copy is on disk before the original goes.
bool flushToDisk(const fs::path &path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error)
        return false;
    if (fs::is_regular_file(status)) {
        // A read-only descriptor is enough for fsync, so a write-protected copy can be flushed
        // too.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        return synced;
    }
    if (fs::is_directory(status)) {
        for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
             it.increment(error)) {
            // Links are sorted out first because is_regular_file() would follow them to their
            // target, which is not part of the copy.
            if (it->is_symlink() || !it->is_regular_file())
                continue;
            if (!flushToDisk(it->path()))
                return false;
        }
        return !error;
    }
    return true;
}

// "Tree.arbsql" → "Tree 2.arbsql"; names without an extension (or starting with a dot) get the
// number at the end.
QString numberedName(const QString &name, int number)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers both no dot (-1) and a leading dot as the only one (0): ".profile" becomes ".profile
    // 2". Otherwise only the last extension counts: "a.tar.gz" with 3 gives "a.tar 3.gz".
    if (dot <= 0)
        return name + u' ' + QString::number(number);
    return name.left(dot) + u' ' + QString::number(number) + name.mid(dot);
}

bool isPlainName(const QString &name)
{
    // The name is put straight behind "info/" and "files/", so a slash or a dot name would lead to
    // another folder.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

QByteArray trashInfo(const QString &originalPath)
{
    // Percent-encoding keeps the record to one line per key even when the path holds a line break;
    // slashes stay, so "/home/a b" is written as "/home/a%20b". The date is local time without a
    // zone.
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(originalPath, "/") + "\nDeletionDate=" +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss")).toLatin1() + '\n';
}

} // namespace

namespace Folders {

Result<QString> applicationSupportFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty())
        return Error{QStringLiteral("There is no folder for application data.")};
    if (Result<void> made = makeFolder(path); !made)
        return Error{made.error()};
    return path;
}

Result<QString> tempFolder()
{
    Result<QString> support = applicationSupportFolder();
    if (!support)
        return support;
    const QString path = *support + QStringLiteral("/Temp");
    if (Result<void> made = makeFolder(path); !made)
        return Error{made.error()};
    return path;
}

Result<QString> trashFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return Error{QStringLiteral("There is no data folder for the Trash.")};
    const QString trash = data + QStringLiteral("/Trash");
    // The parent comes first, and each level gets its own call, because makeFolder() sets
    // owner-only permissions on the last level alone.
    for (const QString &path :
         QStringList{trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (Result<void> made = makeFolder(path, true); !made)
            return Error{made.error()};
    }
    return trash;
}

Result<QString> moveToTrash(const QString &path, const QString &wantedName)
{
    if (path.isEmpty())
        return Error{QStringLiteral("No file was given to move to the Trash.")};
    // Cleaning drops a trailing slash, without which "folder/" would have an empty file name
    // below. Links are not resolved, so a link is moved itself and not its target.
    const QString source = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const auto failure = [&source](const QString &reason) {
        return Error{QStringLiteral("Could not move “%1” to the Trash: %2").arg(source, reason)};
    };
    if (!exists(source))
        return failure(QStringLiteral("it does not exist."));
    const QString name = wantedName.isEmpty() ? QFileInfo(source).fileName() : wantedName;
    if (!isPlainName(name))
        return failure(QStringLiteral("“%1” is not a valid file name.").arg(name));

    const Result<QString> trash = trashFolder();
    if (!trash)
        return failure(trash.error());
    // The added slash limits the match to whole path levels: "/home/u/.local" holds
    // "/home/u/.local/share/Trash", while "/home/u/.loc" does not.
    if (*trash == source || trash->startsWith(source + u'/'))
        return failure(QStringLiteral("it holds the Trash itself."));

    // The info file is made first and exclusively: it reserves the name against other programs
    // trashing at the same time.
    constexpr int maxAttempts = 10000;
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        const QString candidate = attempt == 1 ? name : numberedName(name, attempt);
        const QString infoPath = *trash + QStringLiteral("/info/") + candidate + QStringLiteral(".trashinfo");
        const QString target = *trash + QStringLiteral("/files/") + candidate;
        QFile info(infoPath);
        if (!info.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // NewOnly fails when the file exists. That only means the name is taken, so the next
            // number is tried; any other cause, such as missing permission, would fail for each
            // number and ends the move.
            if (exists(infoPath))
                continue;
            return failure(info.errorString());
        }
        // An item can lie in "files" without a record in "info". The name reserved a moment ago is
        // then given up again and the next number tried.
        if (exists(target)) {
            info.close();
            info.remove();
            continue;
        }
        const QByteArray content = trashInfo(source);
        // write() may only fill a buffer, so a full disk can show up as late as flush(). The
        // reason is read before close() and remove(), which may reset it.
        if (info.write(content) != content.size() || !info.flush()) {
            const QString reason = info.errorString();
            info.close();
            info.remove();
            return failure(reason);
        }
        info.close();

        std::error_code error;
        fs::rename(nativePath(source), nativePath(target), error);
        if (!error)
            return target;
        // Only a rename across file systems is retried as a copy; any other error is reported as
        // rename gave it, with the original untouched.
        Result<void> moved = error == std::errc::cross_device_link ? detail::copyThenRemove(source, target)
                                                                   : Result<void>(Error{message(error)});
        if (moved)
            return target;
        // Keep the record only while something of the item sits in the Trash.
        if (!exists(target))
            QFile::remove(infoPath);
        return failure(moved.error());
    }
    return failure(QStringLiteral("the Trash holds too many items named “%1”.").arg(name));
}

Result<QString> privateTemporaryFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    // Made again when the folder has disappeared meanwhile, for instance through a cleaner of old
    // temporary files. Being static, the object lives until the process exits normally, and its
    // destructor then removes the folder with its content.
    if (!folder || !QFileInfo(folder->path()).isDir()) {
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/Arborly-XXXXXX"));
        if (!folder->isValid()) {
            const QString reason = folder->errorString();
            folder.reset();
            return Error{QStringLiteral("Could not create a temporary folder: %1").arg(reason)};
        }
    }
    return folder->path();
}

Result<QString> createTemporaryFile(const QString &suffix, const QByteArray &data)
{
    if (suffix.contains(u'/') || suffix.contains(QChar(0)))
        return Error{QStringLiteral("“%1” is not a valid file-name suffix.").arg(suffix)};
    const Result<QString> folder = privateTemporaryFolder();
    if (!folder)
        return folder;
    // QTemporaryFile opens with O_CREAT | O_EXCL and mode 0600, retrying names until one is new.
    QTemporaryFile file(*folder + QStringLiteral("/Temp-XXXXXX") + suffix);
    // Otherwise the file would be deleted when the local object goes out of scope, just as its
    // path is returned.
    file.setAutoRemove(false);
    if (!file.open())
        return Error{QStringLiteral("Could not create a temporary file: %1").arg(file.errorString())};
    return writeNewFile(file, data);
}

Result<QString> writeNewFile(QFile &file, const QByteArray &data)
{
    if (file.write(data) != data.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        return Error{QStringLiteral("Could not write the file “%1”: %2").arg(file.fileName(), reason)};
    }
    file.close();
    return file.fileName();
}

namespace detail {

Result<void> copyThenRemove(const QString &source, const QString &target)
{
    const fs::path from = nativePath(source);
    const fs::path to = nativePath(target);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(from, error);
    if (error || !fs::exists(status))
        return Error{QStringLiteral("“%1” does not exist.").arg(source)};
    // Must come before the copy: fs::copy would merge into an existing folder, and the clean-up
    // after a failure would then delete content that was there before.
    if (exists(target))
        return Error{QStringLiteral("“%1” already exists.").arg(target)};

    // copy_symlinks recreates links as links, at the top and inside folders, instead of copying
    // what they point to.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    // The copy gets a new modification time, so the original's is carried over; this is done for a
    // single regular file, not for files inside a folder.
    if (!error && fs::is_regular_file(status))
        fs::last_write_time(to, fs::last_write_time(from), error);
    if (!error && !flushToDisk(to))
        error = std::make_error_code(std::errc::io_error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(to, ignored);
        return Error{QStringLiteral("Could not copy “%1” to “%2”: %3").arg(source, target, message(error))};
    }

    if (fs::is_directory(status)) {
        // A folder may be partly removed by now; its full copy stays where it was written.
        fs::remove_all(from, error);
        if (error)
            return Error{QStringLiteral("Copied “%1” to “%2” but could not remove the original: %3")
                             .arg(source, target, message(error))};
        return success();
    }
    fs::remove(from, error);
    if (error) {
        std::error_code ignored;
        // Unlike a folder, a file that could not be removed is still whole, so its copy is dropped
        // and the move leaves no trace. moveToTrash() then finds no target and deletes the record
        // as well.
        fs::remove_all(to, ignored);
        return Error{QStringLiteral("Could not remove “%1”: %2").arg(source, message(error))};
    }
    return success();
}

} // namespace detail

} // namespace Folders
