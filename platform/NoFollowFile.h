#pragma once
// Opening files without ever passing through a symbolic link, for readers that take
// paths from a disk under inspection.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// A descriptor that closes itself.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd = -1;
};

// openat() that leaves the access time alone where the process may ask for that, so
// an inspection does not disturb the last-used dates it reports.
int openAtKeepingAccessTime(int dirFd, const char* name, int flags);

// True for a name that stays where it is put: not empty, not "." or "..", no "/" or NUL.
bool isSinglePathComponent(const QString& name);

// Opens the regular file at `path` for reading; its last component is never followed
// as a link, and a FIFO or device is refused without blocking.
UniqueFd openRegularFile(const QString& path);

// Opens the regular file `components` below the folder `folder`: the folder's own last
// component and every component below it must be real entries, not links. Each
// component must be a single path component.
UniqueFd openRegularFileBelow(const QString& folder, const QStringList& components);

// Reads an open regular file whole. Absent on a read error or when it holds more than
// `maxBytes`; a regular file larger than that by its size is refused without reading.
std::optional<QByteArray> readWhole(int fd, qint64 maxBytes);

// The file open at `fd` is still the entry `name` in the folder `dirFd` (AT_FDCWD: a
// path), never followed as a link: nobody removed it or put another at its name.
bool stillAtName(int fd, int dirFd, const char* name);

// Writes `size` bytes whole, at `offset` or, when it is negative, at the file's
// position. Answers 0 or the errno value; a write that comes short without one (a full
// disk) answers ENOSPC, since it leaves no error behind.
int writeFully(int fd, const char* data, qint64 size, qint64 offset = -1);

} // namespace platform
