/*
 * Copies, removes and compares files and folders through Qt. Copying a tree is a recursion between
 * two functions: copyItem makes a folder and hands its contents to copyFolderContents, which calls
 * copyItem for each entry and removeItem for what is in the way. The first error ends the run and
 * is passed up unchanged; what was copied before it stays on disk. The theme comparison only
 * reads, and answers a plain bool.
 */
#include "publishing/website/WebSiteFiles.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace WebSiteFiles {
namespace {

Error notWritten(const QString &path)
{
    return Error{formatString(localizedString(u"_WebSiteExport_FileNotWritten"_s), path)};
}

bool sameFileContent(const QString &a, const QString &b)
{
    // Equal sizes let the loop test the end of the first file only. A file of 150000 bytes takes
    // three reads: 65536, 65536 and 18928. Two empty files are equal.
    QFile first(a), second(b);
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) ||
        !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd())
        if (first.read(1 << 16) != second.read(1 << 16))
            return false;
    return true;
}

} // namespace

Result<void> copyItem(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    // Asked before isFile and isDir, which look through a link at what it points to.
    if (info.isSymLink())
        return success();
    if (info.isFile())
        return QFile::copy(source, target) ? success() : Result<void>(notWritten(target));
    if (!info.isDir())
        return success();
    // Makes one level only, so the parent of target must exist, and fails when target is already
    // there.
    if (!QDir().mkdir(target))
        return notWritten(target);
    return copyFolderContents(source, target, Existing::Replace);
}

Result<void> copyFolderContents(const QString &source, const QString &target, Existing existing)
{
    const QDir folder(source);
    for (const QFileInfo &item :
         folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        const QString destination = QDir(target).filePath(item.fileName());
        const QFileInfo present(destination);
        // exists() is false for a link whose target is gone; isSymLink() still finds it.
        if (present.exists() || present.isSymLink()) {
            if (existing == Existing::Keep)
                continue;
            // A folder in the way goes as a whole: its contents are not merged with the new ones.
            if (Result<void> removed = removeItem(destination); !removed)
                return removed;
        }
        if (Result<void> copied = copyItem(item.filePath(), destination); !copied)
            return copied;
    }
    return success();
}

Result<void> removeItem(const QString &path)
{
    const QFileInfo info(path);
    bool removed = false;
    // A link to a folder also answers isDir; it goes to QFile::remove, which leaves the folder
    // behind it alone.
    if (info.isDir() && !info.isSymLink())
        removed = QDir(path).removeRecursively();
    else
        removed = QFile::remove(path);
    if (!removed)
        return Error{formatString(localizedString(u"_WebSiteExport_FileNotRemoved"_s), path)};
    return success();
}

bool isCopyOfAThemeItem(const QString &path, const QString &themesFolder, const QString &name)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return false;
    const QFileInfoList themes =
        QDir(themesFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (info.isFile()) {
        for (const QFileInfo &theme : themes) {
            const QFileInfo original(QDir(theme.filePath()).filePath(name));
            if (original.isFile() && sameFileContent(path, original.filePath()))
                return true;
        }
        return false;
    }
    if (!info.isDir())
        return false;
    // A folder is ours when every file in it came from one theme or another.
    QDirIterator files(path, QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        // A link to a folder is not skipped: it finds no match below, so the answer is false.
        if (file.isDir() && !file.isSymLink())
            continue;
        // With name "images", the file "icons/a.png" under path is looked for as
        // "images/icons/a.png" in each theme.
        const QString relative = name + u'/' + QDir(path).relativeFilePath(file.filePath());
        bool found = false;
        for (const QFileInfo &theme : themes) {
            const QFileInfo original(QDir(theme.filePath()).filePath(relative));
            if (!file.isSymLink() && original.isFile() &&
                sameFileContent(file.filePath(), original.filePath())) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    // Also reached when the folder holds no files at all.
    return true;
}

} // namespace WebSiteFiles
