#pragma once
// Builds data files for tests from readable text, with its own scrambler so that a
// fault in the product's scrambler cannot hide itself: text -> Korean Mac bytes ->
// XOR with the key (byte i with key byte i mod 16) -> reversed; and back.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace fixture {

// The key the test build was configured with.
QByteArray testKey();

// XOR and reverse; `unscramble` undoes it.
QByteArray scramble(QByteArray plain, QByteArrayView key = testKey());
QByteArray unscramble(QByteArray scrambled, QByteArrayView key = testKey());

// Readable section text with "\n" line ends; each "\n" not already after a CR
// becomes CR LF, as the system writes them.
QString withCrLf(const QString& text);

// Encodes (Korean Mac) and scrambles the text exactly as given.
QByteArray scrambleText(const QString& text, QByteArrayView key = testKey());
// Unscrambles and decodes; nothing when the bytes are not Korean Mac text.
std::optional<QString> unscrambleText(const QByteArray& bytes, QByteArrayView key = testKey());

// File helpers; both answer false when the file cannot be written or read.
bool writeFile(const QString& path, const QByteArray& bytes);
std::optional<QByteArray> readFile(const QString& path);

} // namespace fixture
