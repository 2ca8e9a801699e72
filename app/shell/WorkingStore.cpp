#include "app/shell/WorkingStore.h"

#include "platform/foundation/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>

#include <algorithm>

namespace {

QString lockPathOf(const QString &storePath)
{
    return storePath + QStringLiteral(".lock");
}

} // namespace

WorkingStore::WorkingStore(QString path, std::unique_ptr<QLockFile> lock)
    : m_path(std::move(path)), m_lock(std::move(lock))
{
}

WorkingStore::~WorkingStore() = default;

Result<QString> WorkingStore::folder()
{
    const Result<QString> support = Folders::applicationSupportFolder();
    if (!support)
        return support;
    const QString path = *support + QStringLiteral("/Working Stores");
    if (!QDir().mkpath(path))
        return Error{QStringLiteral("Could not create the folder “%1”.").arg(path)};
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

std::unique_ptr<QLockFile> WorkingStore::tryLock(const QString &storePath)
{
    auto lock = std::make_unique<QLockFile>(lockPathOf(storePath));
    // A document stays open for hours: only a lock whose program is gone is stale, never an old one.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

Result<std::unique_ptr<WorkingStore>> WorkingStore::create()
{
    const Result<QString> where = folder();
    if (!where)
        return Error{where.error()};
    const QString path =
        *where + QStringLiteral("/Untitled-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".arbsql");
    std::unique_ptr<QLockFile> lock = tryLock(path);
    if (!lock)
        return Error{QStringLiteral("Could not lock the working store “%1”.").arg(path)};
    return std::unique_ptr<WorkingStore>(new WorkingStore(path, std::move(lock)));
}

std::vector<std::unique_ptr<WorkingStore>> WorkingStore::claimAbandoned()
{
    std::vector<std::unique_ptr<WorkingStore>> claimed;
    const Result<QString> where = folder();
    if (!where)
        return claimed;
    QFileInfoList stores = QDir(*where).entryInfoList({QStringLiteral("*.arbsql")}, QDir::Files);
    std::sort(stores.begin(), stores.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo &store : stores) {
        if (std::unique_ptr<QLockFile> lock = tryLock(store.absoluteFilePath()))
            claimed.push_back(std::unique_ptr<WorkingStore>(new WorkingStore(store.absoluteFilePath(), std::move(lock))));
    }
    return claimed;
}

void WorkingStore::remove()
{
    for (const char *companion : {"", "-wal", "-shm", "-journal"})
        QFile::remove(m_path + QLatin1String(companion));
    m_lock.reset(); // unlocking removes the lock file
}
