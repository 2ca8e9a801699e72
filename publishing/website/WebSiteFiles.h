#pragma once
// The file work of a site export: copying resource folders into the site, removing an earlier
// export's theme items, and telling those apart from a user's own files of the same name. Every
// call answers an error naming the path that failed.

#include "platform/foundation/Result.h"

#include <QString>

namespace WebSiteFiles {

enum class Existing { Keep, Replace };

// Copies every item directly inside source (files and folders, recursively) into target, which must
// exist. With Keep, an item that target already holds stays as it is. A missing source copies nothing.
Result<void> copyFolderContents(const QString &source, const QString &target, Existing existing);
// Copies a file, or a folder with everything in it, to target, which must not exist. Links are
// not followed: a theme holds none, and a link could lead outside the site.
Result<void> copyItem(const QString &source, const QString &target);
// Removes a file, a link or a folder with everything in it.
Result<void> removeItem(const QString &path);
// Whether the file or folder at path is, byte for byte, the item of that name of one of the themes
// in themesFolder (a folder: each of its files the same file of one theme's folder of that name).
bool isCopyOfAThemeItem(const QString &path, const QString &themesFolder, const QString &name);

} // namespace WebSiteFiles
