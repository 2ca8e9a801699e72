#include "app/shell/WorkingStore.h"

#include "platform/foundation/Folders.h"
#include "platform/foundation/PartialFile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

namespace {

QString lockPathOf(const QString &storePath)
{
    return storePath + QStringLiteral(".lock");
}

QString savedMarkOf(const QString &storePath)
{
    return storePath + QStringLiteral(".saved");
}

// The store's last change: its log holds the saves not yet folded back into it.
QDateTime lastChangeOf(const QString &storePath)
{
    QDateTime last = QFileInfo(storePath).lastModified();
    const QFileInfo log(storePath + QStringLiteral("-wal"));
    if (log.exists() && log.size() > 0 && log.lastModified() > last)
        last = log.lastModified();
    return last;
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
    const QString path = *where + QStringLiteral("/Untitled-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".arbsql");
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
    removeLeftovers(*where);
    QFileInfoList stores = QDir(*where).entryInfoList({QStringLiteral("*.arbsql")}, QDir::Files);
    std::sort(stores.begin(), stores.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    for (const QFileInfo &store : stores) {
        std::unique_ptr<QLockFile> lock = tryLock(store.absoluteFilePath());
        if (!lock)
            continue;
        auto abandoned =
            std::unique_ptr<WorkingStore>(new WorkingStore(store.absoluteFilePath(), std::move(lock)));
        // Its document had been saved to a file since its last change: the file is the document.
        if (isSavedElsewhere(abandoned->path()))
            abandoned->remove();
        else
            claimed.push_back(std::move(abandoned));
    }
    return claimed;
}

bool WorkingStore::isSavedElsewhere(const QString &storePath)
{
    QFile mark(savedMarkOf(storePath));
    if (!mark.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo saved(QString::fromUtf8(mark.readAll()));
    return saved.isAbsolute() && saved.isFile() && saved.size() > 0 &&
           saved.lastModified() >= lastChangeOf(storePath);
}

void WorkingStore::removeLeftovers(const QString &folder)
{
    const QDir dir(folder);
    // A store being made: its maker holds it while it lives.
    for (const QString &name : dir.entryList({QStringLiteral("*.creating")}, QDir::Files))
        PartialFile::removeIfStale(dir.filePath(name));
    // A lock, a saved mark or logs whose store is gone; a lock only when its program is gone too.
    for (const QString &name :
         dir.entryList({QStringLiteral("*.arbsql.*"), QStringLiteral("*.arbsql-*")}, QDir::Files)) {
        const qsizetype end = name.indexOf(QStringLiteral(".arbsql")) + qsizetype(sizeof(".arbsql") - 1);
        const QString store = dir.filePath(name.left(end));
        const QString suffix = name.mid(end);
        if (QFileInfo::exists(store) || suffix.startsWith(QStringLiteral(".creating")))
            continue;
        if (suffix == u".lock") {
            if (std::unique_ptr<QLockFile> lock = tryLock(store))
                lock.reset(); // taking a stale lock and letting it go removes its file
        } else if (!QFileInfo::exists(lockPathOf(store)) || tryLock(store)) {
            QFile::remove(dir.filePath(name));
        }
    }
}

void WorkingStore::noteSavedTo(const QString &path)
{
    QSaveFile mark(savedMarkOf(m_path));
    if (!mark.open(QIODevice::WriteOnly) || mark.write(path.toUtf8()) < 0 || !mark.commit())
        qWarning().noquote()
            << QStringLiteral("The working store “%1” could not be marked as saved.").arg(m_path);
}

void WorkingStore::remove()
{
    for (const char *companion : {"", "-wal", "-shm", "-journal", ".saved"})
        QFile::remove(m_path + QLatin1String(companion));
    m_lock.reset(); // unlocking removes the lock file
}
