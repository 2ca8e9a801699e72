#pragma once
// Helpers of the update tests: an Ed25519 key pair made at test time, signatures of files, and
// archives written with chosen entries (including hostile ones).

#include <QByteArray>
#include <QList>
#include <QString>

namespace UpdateTestSupport {

struct KeyPair {
    QByteArray publicKey;  // raw, 32 bytes
    QByteArray privateKey; // raw, 32 bytes
};
KeyPair makeKeyPair();

// The Ed25519 signature (64 bytes) of the SHA-256 digest of the file.
QByteArray signFile(const QString &path, const QByteArray &privateKey);

struct Entry {
    enum class Kind { File, Folder, Symlink };
    QString name;
    QByteArray content; // a file's bytes, or a link's target
    Kind kind = Kind::File;
    int mode = 0644;
};
enum class ArchiveFormat { Tar, Zip };
// Writes the entries, names exactly as given, into a new archive at path; false on failure.
bool writeArchive(const QString &path, const QList<Entry> &entries,
                  ArchiveFormat format = ArchiveFormat::Tar);

// The entries of a package whose installer is the recording test installer.
QList<Entry> installerPackageEntries();

QByteArray readFile(const QString &path);

} // namespace UpdateTestSupport
