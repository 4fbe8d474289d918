#include "data/RegularFile.h"

#include "platform/NativeName.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StdioFile openRegularFileForReading(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return nullptr;
    const QByteArray native = platform::encodeNativeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat info {};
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
