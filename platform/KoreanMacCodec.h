#pragma once
// The Korean Mac encoding: the one converter of the system. Every data file is text
// in this encoding before it is scrambled.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace platform {

// NFC-normalises, then encodes. A character the encoding cannot represent becomes "?"
// so that one odd character never costs a whole file; `replaced` receives how many did.
// Logs one line with the count when any was replaced.
QByteArray encodeKoreanMac(const QString& text, int* replaced = nullptr);

// Strict: any byte sequence the encoding does not define makes the whole input fail.
// ASCII control bytes (0x00-0x1F, 0x7F) pass through as themselves.
std::optional<QString> decodeKoreanMac(QByteArrayView bytes);

} // namespace platform
