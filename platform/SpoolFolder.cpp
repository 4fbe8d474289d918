#include "platform/SpoolFolder.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// A folder made by a maker: a real folder of the effective user's, private to it.
bool looksMade(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// The names in the folder open at `fd` (without "." and ".."); false when it cannot be read.
bool entriesOf(int fd, QStringList* names)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return false;
    }
    ::rewinddir(dir);
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            *names << QFile::decodeName(name);
        errno = 0;
    }
    const bool read = errno == 0;
    ::closedir(dir);
    return read;
}

// Removes `name` in the folder `parent` when it is provably a dead maker's own.
bool removeIfDead(int parent, const QByteArray& name, const QStringList& files)
{
    struct stat seen {};
    if (::fstatat(parent, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !looksMade(seen))
        return false;
    const UniqueFd fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isValid())
        return false;
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !looksMade(opened) || seen.st_dev != opened.st_dev || seen.st_ino != opened.st_ino)
        return false;
    // A live maker holds the lock: never wait for it.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // Still the folder that was locked at that name (its maker may have removed it and
    // another taken the name meanwhile).
    if (!stillAtName(fd.get(), parent, name.constData()))
        return false;
    QStringList inside;
    if (!entriesOf(fd.get(), &inside))
        return false;
    for (const QString& entry : inside) {
        struct stat file {};
        if (!files.contains(entry)
            || ::fstatat(fd.get(), QFile::encodeName(entry).constData(), &file, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(file.st_mode) || file.st_uid != ::geteuid())
            return false; // something it does not hold: left as it is
    }
    for (const QString& entry : inside)
        if (::unlinkat(fd.get(), QFile::encodeName(entry).constData(), 0) != 0 && errno != ENOENT)
            return false;
    // Only an empty folder goes; one that gained anything meanwhile stays.
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
}

} // namespace

bool SpoolFolder::hasMark(const QString& name, const QString& mark)
{
    if (name.size() != mark.size() + 7 || !name.startsWith(mark) || name.at(mark.size()) != u'.')
        return false;
    for (qsizetype i = mark.size() + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

int SpoolFolder::removeDead(const QString& parent, const QString& mark, const QStringList& files)
{
    const UniqueFd dir(::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.isValid())
        return 0;
    QStringList names;
    if (!entriesOf(dir.get(), &names))
        return 0;
    int removed = 0;
    for (const QString& name : names) {
        if (!hasMark(name, mark))
            continue;
        if (removeIfDead(dir.get(), QFile::encodeName(name), files)) {
            ++removed;
            qCInfo(lcPlatform).noquote() << QStringLiteral("spool: removed a dead print's folder");
        }
    }
    return removed;
}

SpoolFolder::SpoolFolder(const QString& mark, const QStringList& files) : m_files(files)
{
    const QString parent = QDir::tempPath();
    removeDead(parent, mark, files);
    // Another maker's removal may take an unlocked folder between its making and its
    // lock: then it is made again.
    for (int attempt = 0; attempt < 8 && !m_fd.isValid(); ++attempt) {
        QByteArray name = QFile::encodeName(parent + u'/' + mark) + ".XXXXXX";
        if (!::mkdtemp(name.data())) {
            qCWarning(lcPlatform).noquote() << QStringLiteral("spool: no folder: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        UniqueFd fd(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.isValid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0
            && stillAtName(fd.get(), AT_FDCWD, name.constData())) {
            m_fd = std::move(fd);
            m_path = QFile::decodeName(name);
        }
    }
}

SpoolFolder::~SpoolFolder()
{
    if (!m_fd.isValid())
        return;
    for (const QString& file : m_files)
        ::unlinkat(m_fd.get(), QFile::encodeName(file).constData(), 0);
    // The folder goes only while it is still the one at its name; the lock goes with
    // the descriptor, after it.
    const QByteArray path = QFile::encodeName(m_path);
    if (stillAtName(m_fd.get(), AT_FDCWD, path.constData()))
        ::rmdir(path.constData());
}

} // namespace platform
