#pragma once
// One install run of a verified update package: unpacks the archive (zip or tar) into a fresh
// private folder, refusing entries that would leave it ("..", absolute paths, links) and anything
// but regular files and folders; runs the installer the package carries in ".update" with the
// application's path, this process's identifier, the unpacked folder and the package's path; then
// removes the unpacked folder on every path. The package must have been verified before run().

#include "platform/foundation/Result.h"

#include <QString>

class VXInstaller final {
public:
    explicit VXInstaller(const QString &dmgPath);

    QString pathToApplication() const { return m_pathToApplication; }
    void setPathToApplication(const QString &path) { m_pathToApplication = path; }
    QString dmgPath() const { return m_dmgPath; }
    QString pid() const { return m_pid; }

    // Answers an error when unpacking failed, the package lacks "KovariUpdateInstaller" or
    // "appnamefile", or the installer could not start; success when the installer ran and returned
    // (which still means it did not replace the program).
    Result<void> run();

    // The most an update unpacks, all files together: far above any real update, far below a
    // disk filled by a damaged or hostile package.
    static constexpr qint64 largestUnpackedSize = qint64(1) << 30;

    // Unpacks the archive into folder (which must exist): regular files and folders only, nothing
    // outside the folder, at most `limit` bytes of files. On an error some entries may have been
    // written inside the folder.
    static Result<void> unpackArchive(const QString &archivePath, const QString &folder,
                                      qint64 limit = largestUnpackedSize);

private:
    QString m_pathToApplication;
    QString m_dmgPath;
    QString m_pid;
};
