#pragma once
// The Korean Mac encoding: the one converter of the system. Every data file is text
// in this encoding before it is scrambled.
//
// Both directions run through lookup tables built once from POCO's encoding (a
// 64 K array for two-byte codes, 256 entries for single bytes, a reverse array for
// encoding), so a data file converts at about the speed it is copied.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace platform {

// Encodes each character the table holds as it stands, so whatever was decoded
// encodes back to the same bytes. A stretch that cannot be encoded as it stands (a
// base character with combining marks or conjoining jamo after it, as Mac file names
// are decomposed) is encoded in its NFC form; what still has no code becomes "?" so
// that one odd character never costs a whole file. `replaced` receives how many
// became "?"; one log line gives the count when any did.
QByteArray encodeKoreanMac(const QString& text, int* replaced = nullptr);

// The same without the log line, for text encoded in pieces: `replaced` receives the
// count, and the caller logs the sum once (logUnrepresentable).
QByteArray encodeKoreanMacQuietly(QStringView text, int& replaced);
// The same appended to `out`, whose storage is reused when it has room.
void encodeKoreanMacAppend(QStringView text, QByteArray& out, int& replaced);
void logUnrepresentable(int count);

// Strict: any byte sequence the encoding does not define makes the whole input fail.
// ASCII control bytes (0x00-0x1F, 0x7F) pass through as themselves.
std::optional<QString> decodeKoreanMac(QByteArrayView bytes);

// The same into `out`, which has room for bytes.size() UTF-16 units (no code gives
// more than one): answers how many were written, or -1 when the bytes do not decode.
qsizetype decodeKoreanMacInto(QByteArrayView bytes, char16_t* out);
// The same, counting the TABs among the characters written into `tabs`.
qsizetype decodeKoreanMacInto(QByteArrayView bytes, char16_t* out, qsizetype& tabs);

} // namespace platform
