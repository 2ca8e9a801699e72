#pragma once
// The store a new document works on until its first save. Every one lives in one folder per user,
// "Working Stores" in the program's application-support folder, beside a lock file
// ("<store>.lock") that the program working on it holds. A store whose lock no running program
// holds was left by a run that ended without closing its document (a crash, a kill): the next
// launch offers it to the user, who opens or discards it; it is never deleted unasked, unless
// it was saved to a file that holds all it holds ("<store>.saved" names that file).
// What a kill left in the folder besides stores (a ".creating" store being made, a lock or the
// logs of a store that is gone) goes at the launch after, once no running program holds it.
//
// Main thread only.

#include "platform/foundation/Result.h"

#include <QString>

#include <memory>
#include <vector>

class QLockFile;

class WorkingStore final {
public:
    // "<application support>/Working Stores", created when missing (owner only).
    static Result<QString> folder();
    // A new store name in the folder ("Untitled-<uuid>.arbsql"), its lock held; the store itself is
    // made by whoever opens it.
    static Result<std::unique_ptr<WorkingStore>> create();
    // The stores of the folder that no running program holds, each now held by this process,
    // oldest first.
    static std::vector<std::unique_ptr<WorkingStore>> claimAbandoned();

    ~WorkingStore(); // lets the lock go; the store stays
    WorkingStore(const WorkingStore &) = delete;
    WorkingStore &operator=(const WorkingStore &) = delete;

    const QString &path() const { return m_path; }
    // Removes the store, its log files, its saved mark and then its lock.
    void remove();
    // Marks the store as saved to the file at path: abandoned, it is not offered while that file
    // is no older than the store.
    void noteSavedTo(const QString &path);

private:
    WorkingStore(QString path, std::unique_ptr<QLockFile> lock);
    static std::unique_ptr<QLockFile> tryLock(const QString &storePath);
    // Removes what kills left in the folder besides abandoned stores.
    static void removeLeftovers(const QString &folder);
    // Whether the file the store was saved to holds all of it.
    static bool isSavedElsewhere(const QString &storePath);

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
