#pragma once
// A file written under a temporary name beside its target ("<target>.saving", ".importing",
// ".creating") and renamed into place once whole. Its writer holds an advisory lock (flock) on it
// while it writes; the system lets that go when the process ends, however it ends. So a partial
// file that no process holds was left by a run that was killed, and goes with its SQLite
// companions ("-journal", "-wal", "-shm"); one a live process holds stays.

#include "platform/foundation/Result.h"

#include <QString>

class PartialFile final {
public:
    // Creates the file (empty) or takes over one nobody holds, emptied and without companions, and
    // holds it; an error when a live process holds it or it cannot be made.
    static Result<PartialFile> hold(const QString &path);
    // Holds a file that the caller has just made, as it is.
    static Result<PartialFile> holdExisting(const QString &path);
    // Whether a live process (this one included) holds the file at path.
    static bool isHeld(const QString &path);
    // Removes the file and its companions unless a live process holds it; companions whose file is
    // gone go too. Answers whether anything was removed.
    static bool removeIfStale(const QString &path);

    PartialFile(PartialFile &&other) noexcept;
    PartialFile &operator=(PartialFile &&other) noexcept;
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;
    ~PartialFile(); // lets the lock go; the file stays

    const QString &path() const { return m_path; }

private:
    PartialFile(QString path, int descriptor);
    static Result<PartialFile> take(const QString &path, int flags, bool fresh);

    QString m_path;
    int m_descriptor = -1;
};
