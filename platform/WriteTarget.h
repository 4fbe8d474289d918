#pragma once
// What every writer asks before it replaces or appends to a path. A save that renames
// a new file over a device node, FIFO or socket would take that name from the system;
// appending to a FIFO waits for a reader without end. So a path that is (or links to)
// a device node, FIFO or socket is refused and left as it is. Replacing writes go
// through the writer of platform/SafeWrite.h; appends never follow a link at the name.
// (A folder in the way is left to the write, which fails on it by itself.)
#include "platform/NoFollowFile.h"

#include <QString>
#include <QtGlobal>

namespace platform {

// False when `path` is, or links to, a device node, FIFO or socket: then one line
// naming `writer` (never the path, which can hold a user's name) says the target is
// not a regular file. True otherwise (nothing there yet, a dangling link, a file).
bool isWritableTarget(const QString& path, const char* writer);

// Opens `path` for writing without ever waiting on it (a FIFO would wait for a
// reader) and never through a link at its last component: `flags` are open(2) flags
// (O_WRONLY or O_RDWR, O_APPEND, O_CREAT; never O_TRUNC: truncate once the descriptor
// is known to be a regular file; the file is created with `mode`). Refused, with the
// same line as isWritableTarget, when what was opened is a device, FIFO or socket. An
// invalid descriptor when refused or failed; `error` (optional) then gets the errno of
// a failure, or 0 for a refusal.
UniqueFd openRegularForWriting(const QString& path, int flags, int mode, const char* writer, int* error = nullptr);

} // namespace platform
