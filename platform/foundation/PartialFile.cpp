#include "platform/foundation/PartialFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr const char *companions[] = {"-journal", "-wal", "-shm"};

// Removes the companions; the file itself first, so that a reader never finds a file without its log.
bool removeWithCompanions(const QString &path, bool withFile)
{
    bool removed = withFile && QFile::remove(path);
    for (const char *companion : companions)
        removed = QFile::remove(path + QLatin1String(companion)) || removed;
    return removed;
}

} // namespace

PartialFile::PartialFile(QString path, int descriptor) : m_path(std::move(path)), m_descriptor(descriptor) {}

PartialFile::PartialFile(PartialFile &&other) noexcept
    : m_path(std::move(other.m_path)), m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

PartialFile &PartialFile::operator=(PartialFile &&other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_path = std::move(other.m_path);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

PartialFile::~PartialFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

Result<PartialFile> PartialFile::hold(const QString &path)
{
    return take(path, O_RDWR | O_CREAT, true);
}

Result<PartialFile> PartialFile::holdExisting(const QString &path)
{
    return take(path, O_RDONLY, false);
}

// The descriptor stays open until the write is over: closing one of several descriptors of a file
// would let go the locks SQLite holds on it in this process.
Result<PartialFile> PartialFile::take(const QString &path, int flags, bool fresh)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return Error{QStringLiteral("“%1” cannot be created: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return Error{QStringLiteral("“%1” is being written by another program.").arg(path)};
    }
    if (!fresh)
        return PartialFile(path, descriptor);
    // What a killed run left in it (or beside it) is not this write's.
    if (::ftruncate(descriptor, 0) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::close(descriptor);
        return Error{QStringLiteral("“%1” cannot be emptied: %2").arg(path, reason)};
    }
    removeWithCompanions(path, false);
    return PartialFile(path, descriptor);
}

bool PartialFile::isHeld(const QString &path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool held = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return held;
}

bool PartialFile::removeIfStale(const QString &path)
{
    if (!QFile::exists(path))
        return removeWithCompanions(path, false);
    if (isHeld(path))
        return false;
    return removeWithCompanions(path, true);
}
