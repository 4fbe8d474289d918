/*
 * Opens the file by path or below a folder, then hashes it through one shared read loop that works
 * only on the descriptor.
 */
#include "platform/FileDigest.h"

#include "platform/NoFollowFile.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

namespace {

std::optional<QString> digestOf(const UniqueFd& fd, QCryptographicHash::Algorithm algorithm)
{
    if (!fd.isValid())
        return std::nullopt;
    QCryptographicHash hash(algorithm);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A signal came before any byte was read, so trying again neither skips nor repeats
            // content.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        // Only the n bytes just read: after a short read, the rest of the buffer is stale.
        hash.addData(QByteArrayView(buffer, n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

std::optional<QString> fileDigest(const QString& path, QCryptographicHash::Algorithm algorithm)
{
    // The temporary descriptor lives until digestOf has returned.
    return digestOf(openRegularFile(path), algorithm);
}

std::optional<QString> fileDigestBelow(const QString& folder, const QStringList& components,
                                       QCryptographicHash::Algorithm algorithm)
{
    return digestOf(openRegularFileBelow(folder, components), algorithm);
}

} // namespace platform
