#pragma once
// SHA-1 and MD5 of a file on a disk under inspection: read only from a regular file,
// never through a symbolic link, streamed so that a large executable costs no memory.
#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The digest of the whole content as lower-case hexadecimal text (two digits per byte,
// in byte order). Absent when nothing is there, the last component is a symbolic
// link, the entry is not a regular file (a FIFO is refused without blocking) or a
// read fails.
std::optional<QString> fileDigest(const QString& path, QCryptographicHash::Algorithm algorithm);

// The same for the file `components` below `folder` (for example {"Contents", "MacOS",
// executable} below a bundle), where neither the folder's last component nor any
// component below it may be a symbolic link.
std::optional<QString> fileDigestBelow(const QString& folder, const QStringList& components,
                                       QCryptographicHash::Algorithm algorithm);

inline std::optional<QString> sha1OfFile(const QString& path)
{
    return fileDigest(path, QCryptographicHash::Sha1);
}

inline std::optional<QString> md5OfFile(const QString& path)
{
    return fileDigest(path, QCryptographicHash::Md5);
}

} // namespace platform
