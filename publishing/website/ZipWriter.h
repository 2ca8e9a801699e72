#pragma once
// Zips the contents of a folder (its files and subfolders, paths relative to it) into one zip
// file, written to a temporary file beside the target that replaces it only when the whole archive
// was written: a failed run leaves an earlier archive as it was. Links are not followed.

#include "platform/foundation/Result.h"

#include <QString>

namespace ZipWriter {

// Fails with a message naming the file that could not be read or the archive that could not be
// written.
Result<void> zipFolderContents(const QString &folder, const QString &zipPath);

} // namespace ZipWriter
