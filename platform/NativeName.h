#pragma once
// File names as the file system gives them: bytes, usually UTF-8 but not always. A
// name that is not valid UTF-8 is kept in a QString without loss: each byte of an
// invalid sequence becomes the lone code unit U+DC80 + byte (as Python's
// "surrogateescape" does), so the original bytes come back for stat, open and reveal,
// while what a person sees shows U+FFFD in their place.
#include <QByteArray>
#include <QString>

namespace platform {

// The name or path of these bytes; valid UTF-8 decodes as usual.
QString decodeNativeName(const QByteArray& bytes);
// The bytes again: escaped bytes as themselves, everything else as UTF-8.
QByteArray encodeNativeName(const QString& name);
// What a person sees: each escaped byte as U+FFFD, the rest unchanged.
QString displayNativeName(const QString& name);
// Whether the name holds escaped bytes.
bool hasEscapedBytes(const QString& name);

} // namespace platform
