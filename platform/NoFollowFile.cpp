/*
 * Opens regular files for reading without following a link at the final name, and reads, writes
 * and checks open descriptors. openRegularFileBelow() walks down one folder descriptor at a time,
 * so a component replaced by a link during the walk makes the open fail. Both openers end in
 * keepIfRegular() and report failure only as an invalid UniqueFd.
 */
#include "platform/NoFollowFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

UniqueFd::~UniqueFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    // Without this test, self-assignment would close the descriptor and then keep its dead number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int openAtKeepingAccessTime(int dirFd, const char* name, int flags)
{
    // No mode is passed, so flags must not contain O_CREAT.
    const int fd = ::openat(dirFd, name, flags | O_NOATIME);
    // Only the owner (or a privileged process) may keep the access time.
    if (fd < 0 && errno == EPERM)
        return ::openat(dirFd, name, flags);
    return fd;
}

bool isSinglePathComponent(const QString& name)
{
    // The name later becomes a C string, which an embedded NUL would cut to a different name.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

namespace {

// O_NONBLOCK keeps the open of a FIFO without a writer from hanging before its type can be
// checked.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

UniqueFd keepIfRegular(UniqueFd fd)
{
    if (!fd.isValid())
        return fd;
    struct stat st {};
    // Checks the open file rather than its path, so the answer holds for what is read later; a
    // refused descriptor closes with the parameter.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return UniqueFd();
    return fd;
}

} // namespace

UniqueFd openRegularFile(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return UniqueFd();
    const QByteArray native = QFile::encodeName(path);
    return keepIfRegular(UniqueFd(openAtKeepingAccessTime(AT_FDCWD, native.constData(), kReadFlags)));
}

UniqueFd openRegularFileBelow(const QString& folder, const QStringList& components)
{
    if (folder.isEmpty() || folder.contains(QChar(0)) || components.isEmpty())
        return UniqueFd();
    for (const QString& c : components)
        if (!isSinglePathComponent(c))
            return UniqueFd();
    const QByteArray native = QFile::encodeName(folder);
    // O_PATH needs no read permission on the folder. O_DIRECTORY is what refuses a link here,
    // since O_PATH with O_NOFOLLOW alone would open the link itself.
    UniqueFd dir(::open(native.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    for (qsizetype i = 0; dir.isValid() && i + 1 < components.size(); ++i) {
        const QByteArray name = QFile::encodeName(components.at(i));
        // The next folder is opened before the assignment closes the current one.
        dir = UniqueFd(::openat(dir.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!dir.isValid())
        return UniqueFd();
    const QByteArray last = QFile::encodeName(components.last());
    return keepIfRegular(UniqueFd(openAtKeepingAccessTime(dir.get(), last.constData(), kReadFlags)));
}

int writeFully(int fd, const char* data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, data, std::size_t(size))
                                     : ::pwrite(fd, data, std::size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        // After 4 of 10 bytes at offset 100, the next round writes 6 at 104.
        data += n;
        size -= n;
        if (offset >= 0)
            offset += n;
    }
    return 0;
}

std::optional<QByteArray> readWhole(int fd, qint64 maxBytes)
{
    QByteArray out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Refused by its size before a byte is read; the loop still stops a file that grows.
        if (st.st_size > maxBytes)
            return std::nullopt;
        if (st.st_size > 0)
            out.reserve(qsizetype(st.st_size));
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            return out;
        // Tested before appending; exactly maxBytes is still accepted.
        if (out.size() + n > maxBytes)
            return std::nullopt;
        out.append(buffer, n);
    }
}

bool stillAtName(int fd, int dirFd, const char* name)
{
    struct stat held {};
    struct stat named {};
    // Device and inode together identify a file, and the open descriptor keeps that inode from
    // being reused.
    return ::fstat(fd, &held) == 0 && ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace platform
