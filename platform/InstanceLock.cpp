#include "platform/InstanceLock.h"

#include "platform/Folders.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// A real folder (not a link) of this user that nobody else may enter or list.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0;
}

// <data home>/scrutor-locks, made 0700 when missing and put back to 0700 when it is
// ours with a wider mode; refused when it is a link or someone else's.
QString ownLockFolder()
{
    const QString home = dataHomePath();
    if (home.isEmpty() || !QDir().mkpath(home))
        return {};
    const QString folder = home + QStringLiteral("/scrutor-locks");
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return folder;
}

// Opens the lock file without following a link: a link at its name (planted, or left
// dangling) is removed and a regular file made in its place. -1 when it cannot be
// made or something other than a regular file holds the name.
int openLockFile(const QByteArray& path, bool create)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0);
        const int fd = ::open(path.constData(), flags, 0600);
        if (fd < 0) {
            struct stat st {};
            if (create && errno == ELOOP && ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
                ::unlink(path.constData());
                continue;
            }
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    return -1;
}

// The file `fd` is still the one at `path` (nobody replaced it after we opened it).
bool stillAtPath(int fd, const QByteArray& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

bool lockOrBusy(int fd, int operation)
{
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

QString agentIdentifier()
{
    return QStringLiteral(SCRUTOR_AGENT_IDENTIFIER);
}

QStringList agentEditionIdentifiers()
{
    return {QStringLiteral(SCRUTOR_AGENT_FULL_IDENTIFIER), QStringLiteral(SCRUTOR_AGENT_KIVO_IDENTIFIER),
            QStringLiteral(SCRUTOR_AGENT_CLIENT_IDENTIFIER)};
}

InstanceLock::InstanceLock(const QString& identifier) : m_identifier(identifier) {}

InstanceLock::~InstanceLock()
{
    unlock();
}

QString InstanceLock::lockFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && isPrivateFolder(runtime))
        return QFile::decodeName(runtime);
    return ownLockFolder();
}

QString InstanceLock::lockFilePath(const QString& identifier)
{
    const QString folder = lockFolder();
    if (folder.isEmpty() || identifier.isEmpty() || identifier.contains(QLatin1Char('/')))
        return {};
    return folder + QLatin1Char('/') + identifier + QStringLiteral(".lock");
}

bool InstanceLock::tryLock()
{
    if (isLocked())
        return true;
    const QString path = lockFilePath(m_identifier);
    if (path.isEmpty()) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("no private folder for the instance lock of %1").arg(m_identifier);
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    // Another starting instance may hold it for a moment to look: ask a few times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = openLockFile(native, true);
        if (fd < 0) {
            qCWarning(lcPlatform).noquote() << QStringLiteral("instance lock of %1 cannot be opened (error %2)")
                                                   .arg(m_identifier)
                                                   .arg(errno);
            return false;
        }
        if (lockOrBusy(fd, LOCK_EX)) {
            if (stillAtPath(fd, native)) {
                m_fd = fd;
                return true;
            }
            ::close(fd); // replaced meanwhile: lock the file that is there now
            continue;
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void InstanceLock::unlock()
{
    if (m_fd < 0)
        return;
    // Closing releases the lock; the file stays, so nobody ever locks a removed one.
    ::close(m_fd);
    m_fd = -1;
}

bool InstanceLock::isHeldElsewhere(const QString& identifier)
{
    const QString path = lockFilePath(identifier);
    if (path.isEmpty())
        return false;
    const int fd = openLockFile(QFile::encodeName(path), false);
    if (fd < 0)
        return false; // no file, or a link no live holder would leave
    // A shared look: two instances looking at the same time never see each other.
    const bool free = lockOrBusy(fd, LOCK_SH);
    ::close(fd);
    return !free;
}

bool launchMustQuit(InstanceLock& ownLock, const QStringList& editionIdentifiers)
{
    if (!ownLock.tryLock())
        return InstanceLock::isHeldElsewhere(ownLock.identifier()); // not when no folder is usable
    int running = 0;
    for (const QString& id : editionIdentifiers) {
        if (id == ownLock.identifier() || InstanceLock::isHeldElsewhere(id))
            ++running;
    }
    return running >= 2;
}

bool relaunch(InstanceLock& ownLock, const QString& program, const QStringList& arguments)
{
    const bool held = ownLock.isLocked();
    ownLock.unlock();
    if (QProcess::startDetached(program, arguments))
        return true;
    if (held)
        ownLock.tryLock();
    return false;
}

} // namespace platform
