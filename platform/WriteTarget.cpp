#include "platform/WriteTarget.h"

#include "platform/Log.h"
#include "platform/NativeName.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void logRefused(const char* writer)
{
    qCWarning(lcPlatform).noquote()
        << QStringLiteral("%1: the target is not a regular file; left as it is").arg(QLatin1String(writer));
}

bool usablePath(const QString& path)
{
    return !path.isEmpty() && !path.contains(QChar(0));
}

// A device node, FIFO or socket: what a rename over it would take from the system, and
// what a write may wait on for ever. (A folder in the way makes the write fail by itself.)
bool isSpecial(mode_t mode)
{
    return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

} // namespace

bool isWritableTarget(const QString& path, const char* writer)
{
    if (!usablePath(path))
        return true; // nothing there to protect; the write itself fails
    struct stat info {};
    if (::stat(encodeNativeName(path).constData(), &info) != 0)
        return true; // nothing there yet, or a link to nothing
    if (!isSpecial(info.st_mode))
        return true;
    logRefused(writer);
    return false;
}

UniqueFd openRegularForWriting(const QString& path, int flags, int mode, const char* writer, int* error)
{
    int ignored = 0;
    int& why = error ? *error : ignored;
    why = EINVAL;
    if (!usablePath(path))
        return UniqueFd();
    why = 0;
    // Not even opened when it is plainly no regular file: opening some devices does
    // something. The check after opening closes the gap in between.
    if (!isWritableTarget(path, writer))
        return UniqueFd();
    // Never through a link at the name: a link planted there would take the bytes elsewhere.
    UniqueFd fd(::open(encodeNativeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode));
    if (!fd.isValid()) {
        // Opening a FIFO for writing without a reader fails at once (ENXIO): that too is
        // no regular file.
        why = errno == ENXIO ? 0 : errno;
        if (why == 0)
            logRefused(writer);
        return UniqueFd();
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || isSpecial(info.st_mode)) {
        logRefused(writer);
        return UniqueFd();
    }
    const int now = ::fcntl(fd.get(), F_GETFL);
    if (now >= 0)
        ::fcntl(fd.get(), F_SETFL, now & ~O_NONBLOCK);
    return fd;
}

} // namespace platform
