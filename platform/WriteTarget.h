#pragma once
// What every writer asks before it replaces or appends to a path. A save that renames
// a new file over a device node, FIFO or socket would take that name from the system;
// appending to a FIFO waits for a reader without end. So a path that is (or links to)
// a device node, FIFO or socket is refused and left as it is; a link to a regular file
// is written through to its target, as any writer of the path would. (A folder in the
// way is left to the write, which fails on it by itself.)
#include "platform/NoFollowFile.h"

#include <QString>
#include <QtGlobal>

namespace platform {

// False when `path` is, or links to, a device node, FIFO or socket: then one line
// naming `writer` (never the path, which can hold a user's name) says the target is
// not a regular file. True otherwise (nothing there yet, a dangling link, a file).
bool isWritableTarget(const QString& path, const char* writer);

// The path to write when replacing `path`: the final target when `path` is a link to a
// regular file, else `path` itself.
QString replacementPath(const QString& path);

// Gives the new file `fd`, about to replace `path`, the owner and group of the file
// there now as far as this process may set them (only root can give a file away; a
// member of the group can still set the group), and the old file's mode again, which
// a change of owner may clear. Nothing when there is no file there.
void keepOwner(const QString& path, int fd);

// Opens `path` for writing without ever waiting on it (a FIFO would wait for a
// reader): `flags` are open(2) flags (O_WRONLY or O_RDWR, O_APPEND, O_CREAT; never
// O_TRUNC: truncate once the descriptor is known to be a regular file; the file is
// created with `mode`). Refused, with the same line as isWritableTarget, when
// what was opened is a device, FIFO or socket. An invalid descriptor when refused or failed;
// `error` (optional) then gets the errno of a failure, or 0 for a refusal.
UniqueFd openRegularForWriting(const QString& path, int flags, int mode, const char* writer, int* error = nullptr);

// What lstat and stat give for a path: whether its last component is a symbolic link,
// and which file the entry itself and what it leads to are (device and inode).
struct PathIdentity {
    bool exists = false; // lstat found an entry
    bool isLink = false;
    quint64 entryDevice = 0;
    quint64 entryInode = 0;
    bool targetExists = false; // stat found a file behind it
    quint64 device = 0;
    quint64 inode = 0;
};
PathIdentity pathIdentity(const QString& path);
// The identity of a path whose file is open as `fd`: the entry from lstat of the path,
// the file from fstat of the descriptor (what was really read).
PathIdentity pathIdentity(const QString& path, int fd);

// Whether a save over a document's own path may go ahead, given what the path was when
// the document was opened and what it is now. A link is written through only when it is
// the same link to the same file as then: a link planted or swapped in since is never
// followed. A path that is no link (or no longer there) is replaced as usual.
bool mayWriteThrough(const PathIdentity& opened, const PathIdentity& now);

// For a file written under a fixed name (report pages): removes a symbolic link at
// `path`, so the write makes a file of its own there instead of writing where the link
// leads. False when a link is there and could not be removed.
bool removeLinkAt(const QString& path);

} // namespace platform
