#include "platform/InstanceLock.h"

#include "platform/Log.h"
#include "platform/NoFollowFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// The home the lock is found from: $HOME when it is an absolute path, else the home
// the password database gives the user.
QString lockHome()
{
    const QByteArray env = qgetenv("HOME");
    if (env.startsWith('/'))
        return QFile::decodeName(env);
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return QFile::decodeName(entry->pw_dir);
    return {};
}

// The folders that may hold the lock files, in the order every start tries them:
// <home>/.local/share/scrutor-locks, then a folder of this user's own straight in the
// home, for when the first is a link, someone else's, or holds the lock's name as
// something other than a file. Only the user and the home decide them, never which
// environment variables happen to be set, so every start of one user meets the same
// locks.
QStringList candidateFolders()
{
    const QString home = lockHome();
    if (home.isEmpty())
        return {};
    return {home + QStringLiteral("/.local/share/scrutor-locks"),
            home + QStringLiteral("/.scrutor-locks-%1").arg(::geteuid())};
}

// A real folder (not a link) of this user.
bool isOwnFolder(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Makes `folder` 0700 when missing and puts it back to 0700 when it is ours with a
// wider mode; empty answer when usable, else why not (for the log).
QString prepareFolder(const QString& folder)
{
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("cannot be made (error %1)").arg(errno);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return QStringLiteral("cannot be read (error %1)").arg(errno);
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("is not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("belongs to another user");
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return QStringLiteral("cannot be made private (error %1)").arg(errno);
    return {};
}

// Whether a lock file may be opened at `path`: nothing there, a regular file, or a
// link (replaced when locking).
bool nameUsable(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

QString lockName(const QString& identifier)
{
    if (identifier.isEmpty() || identifier.contains(QLatin1Char('/')))
        return {};
    return identifier + QStringLiteral(".lock");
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

QStringList InstanceLock::lockFolders()
{
    return candidateFolders();
}

QString InstanceLock::lockFolder()
{
    for (const QString& folder : candidateFolders()) {
        if (prepareFolder(folder).isEmpty())
            return folder;
    }
    return {};
}

QString InstanceLock::lockFilePath(const QString& identifier)
{
    const QString name = lockName(identifier);
    if (name.isEmpty())
        return {};
    for (const QString& folder : candidateFolders()) {
        const QString path = folder + QLatin1Char('/') + name;
        if (prepareFolder(folder).isEmpty() && nameUsable(QFile::encodeName(path)))
            return path;
    }
    return {};
}

bool InstanceLock::tryLock()
{
    if (isLocked())
        return true;
    m_noUsableLock = false;
    const QString name = lockName(m_identifier);
    const QStringList folders = candidateFolders();
    // Another starting instance may hold it for a moment to look: ask a few times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        bool opened = false;
        bool replaced = false;
        for (qsizetype k = 0; k < folders.size() && !name.isEmpty(); ++k) {
            const QString path = folders.at(k) + QLatin1Char('/') + name;
            const QString why = prepareFolder(folders.at(k));
            const QByteArray native = QFile::encodeName(path);
            const int fd = why.isEmpty() ? openLockFile(native, true) : -1;
            const int openError = errno;
            if (fd < 0) {
                // Never skipped in silence: the next folder takes its place.
                if (attempt == 0)
                    qCWarning(lcPlatform).noquote()
                        << QStringLiteral("instance lock of %1 not taken at %2: %3")
                               .arg(m_identifier, why.isEmpty() ? path : folders.at(k),
                                    why.isEmpty() ? QStringLiteral("not a regular file we can open (error %1)").arg(openError)
                                                  : why);
                continue;
            }
            opened = true;
            if (!lockOrBusy(fd, LOCK_EX)) {
                ::close(fd);
                break; // a live holder here: never look for a free lock further on
            }
            if (!stillAtName(fd, AT_FDCWD, native.constData())) {
                ::close(fd); // replaced meanwhile: lock the file that is there now
                replaced = true;
                break;
            }
            // A start that met a different state of the folders may hold another one.
            for (qsizetype j = 0; j < folders.size(); ++j) {
                if (j != k && heldIn(folders.at(j), name)) {
                    ::close(fd);
                    return false;
                }
            }
            m_fd = fd;
            return true;
        }
        if (!opened && !replaced) {
            m_noUsableLock = true;
            qCWarning(lcPlatform).noquote() << QStringLiteral("no usable instance lock for %1").arg(m_identifier);
            return false;
        }
        if (!replaced)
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

bool InstanceLock::heldIn(const QString& folder, const QString& name)
{
    if (!isOwnFolder(QFile::encodeName(folder)))
        return false;
    const int fd = openLockFile(QFile::encodeName(folder + QLatin1Char('/') + name), false);
    if (fd < 0)
        return false; // no file, or a link or other object no live holder would leave
    // A shared look: two instances looking at the same time never see each other.
    const bool free = lockOrBusy(fd, LOCK_SH);
    ::close(fd);
    return !free;
}

bool InstanceLock::isHeldElsewhere(const QString& identifier)
{
    const QString name = lockName(identifier);
    if (name.isEmpty())
        return false;
    for (const QString& folder : candidateFolders()) {
        if (heldIn(folder, name))
            return true;
    }
    return false;
}

LaunchCheck checkLaunch(InstanceLock& ownLock, const QStringList& editionIdentifiers)
{
    if (!ownLock.tryLock()) {
        if (ownLock.noUsableLock())
            return LaunchCheck::NoLock;
        // Busy: a live holder, or one that has just ended (then the lock is ours now).
        if (InstanceLock::isHeldElsewhere(ownLock.identifier()) || !ownLock.tryLock())
            return ownLock.noUsableLock() ? LaunchCheck::NoLock : LaunchCheck::AlreadyRunning;
    }
    int running = 0;
    for (const QString& id : editionIdentifiers) {
        if (id == ownLock.identifier() || InstanceLock::isHeldElsewhere(id))
            ++running;
    }
    return running >= 2 ? LaunchCheck::AlreadyRunning : LaunchCheck::Go;
}

bool launchMustQuit(InstanceLock& ownLock, const QStringList& editionIdentifiers)
{
    return checkLaunch(ownLock, editionIdentifiers) != LaunchCheck::Go;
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
