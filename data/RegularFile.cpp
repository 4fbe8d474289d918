/*
 * Turns a path or an already open descriptor into an unbuffered read stream, refusing what `fstat`
 * does not report as a regular file. The path form opens its own descriptor, which the stream then
 * owns. The descriptor form wraps the caller's descriptor in a cookie stream, whose callbacks keep
 * a separate position and free only the cookie on closing.
 */
#include "data/RegularFile.h"

#include "platform/NativeName.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StdioFile openRegularFileForReading(const QString& path)
{
    // A NUL inside the path would end the C string early and open a shorter, different name.
    if (path.isEmpty() || path.contains(QChar(0)))
        return nullptr;
    const QByteArray native = platform::encodeNativeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    // Asked of the descriptor and not of the path, so the answer is about the very file that will
    // be read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Reads of a regular file never wait; the flag goes so the stream reads as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    // Data files are read whole with one read: a stream buffer would only be copied through.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return StdioFile(file);
}

namespace {

struct DescriptorCookie {
    int fd;
    off64_t at = 0;
};

ssize_t readCookie(void* cookie, char* buffer, size_t size)
{
    auto* c = static_cast<DescriptorCookie*>(cookie);
    ssize_t n = 0;
    // A read interrupted by a signal before any data arrived is repeated; `pread` takes its
    // position from the cookie.
    do
        n = ::pread(c->fd, buffer, size, c->at);
    while (n < 0 && errno == EINTR);
    if (n > 0)
        c->at += n;
    return n;
}

int seekCookie(void* cookie, off64_t* offset, int whence)
{
    auto* c = static_cast<DescriptorCookie*>(cookie);
    off64_t base = 0;
    if (whence == SEEK_CUR) {
        base = c->at;
    } else if (whence == SEEK_END) {
        struct stat info {};
        if (::fstat(c->fd, &info) != 0)
            return -1;
        base = info.st_size;
    }
    // Checked before the position changes: at base 10 an offset of -11 fails, while -10 lands on
    // 0.
    if (*offset < -base) {
        errno = EINVAL;
        return -1;
    }
    c->at = base + *offset;
    *offset = c->at;
    return 0;
}

int closeCookie(void* cookie)
{
    delete static_cast<DescriptorCookie*>(cookie);
    return 0;
}

} // namespace

StdioFile openDescriptorForReading(int fd)
{
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    auto* cookie = new DescriptorCookie{fd};
    std::FILE* file = ::fopencookie(cookie, "rb", cookie_io_functions_t{readCookie, nullptr, seekCookie, closeCookie});
    if (file == nullptr) {
        // Without a stream nothing will call `closeCookie`, so the cookie is freed here.
        delete cookie;
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    return StdioFile(file);
}
