#pragma once
// The program's places on disk: its application-support folder (the XDG data folder of the
// program), the "Temp" folder inside it, the user's Trash in the freedesktop layout, and a private
// temporary folder for files handed to other code. Folders are created on demand; each call answers
// an error with a message when a folder cannot be made or a file cannot be moved or written.
// Main thread only.

#include "platform/foundation/Result.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace Folders {

// QStandardPaths::AppDataLocation, created when missing.
Result<QString> applicationSupportFolder();

// "<application support>/Temp", created when missing.
Result<QString> tempFolder();

// "$XDG_DATA_HOME/Trash" with its "files" and "info" folders, created (owner only) when missing.
Result<QString> trashFolder();

// Moves the file, folder or link at path into the Trash under wantedName (default: its own name),
// numbered "name 2.ext", "name 3.ext", … when the Trash already holds that name, and records its
// origin and deletion time in "info/<name>.trashinfo". Works across file systems by copying and then
// removing the original. Answers the item's new path. On failure the original stays where it was
// (and, should only its removal after a copy fail, the copy stays in the Trash as well).
Result<QString> moveToTrash(const QString &path, const QString &wantedName = {});

// A folder only this user can read, made once per process and removed when the process ends.
Result<QString> privateTemporaryFolder();

// Creates a new file in the private temporary folder, exclusively and under a name no other file
// has, ending in suffix (taken as it is, e.g. ".png"), and writes data into it. Answers its path.
// A suffix holding "/" is refused.
Result<QString> createTemporaryFile(const QString &suffix, const QByteArray &data);

// Writes data into a file just created and open for writing, then closes it. Answers its path; a
// failed write removes the file, so that no truncated file is left behind.
Result<QString> writeNewFile(QFile &file, const QByteArray &data);

namespace detail {
// The cross-file-system half of a move: copies source to target (which must not exist), flushes the
// copy to disk, then removes source. A failed copy removes what it wrote and leaves source alone.
Result<void> copyThenRemove(const QString &source, const QString &target);
} // namespace detail

} // namespace Folders
