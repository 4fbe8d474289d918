/*
 * Turns text or bytes into the scrambled form and back, and reads and writes whole files for
 * tests. Text passes through the Korean Mac codec first and is scrambled as bytes; the way back
 * runs in the opposite order.
 */
#include "support/SectionFixture.h"

#include "platform/KoreanMacCodec.h"

#include <QFile>

#include <algorithm>

#ifndef SCRUTOR_TEST_KEY_HEX
#error "SCRUTOR_TEST_KEY_HEX must hold the test build's scrambler key as hex digits"
#endif

namespace fixture {

QByteArray testKey()
{
    return QByteArray::fromHex(SCRUTOR_TEST_KEY_HEX);
}

// XORs with the repeating key, then reverses the whole array. Three bytes a b c under the key k0
// k1 become c^k0, b^k1, a^k0. The key needs at least one byte, as its index is taken modulo its
// size.
QByteArray scramble(QByteArray plain, QByteArrayView key)
{
    for (qsizetype i = 0; i < plain.size(); ++i)
        plain[i] = char(plain[i] ^ key[i % key.size()]);
    std::reverse(plain.begin(), plain.end());
    return plain;
}

QByteArray unscramble(QByteArray scrambled, QByteArrayView key)
{
    // Reversing comes first, so that each byte meets the key byte it was scrambled with.
    std::reverse(scrambled.begin(), scrambled.end());
    for (qsizetype i = 0; i < scrambled.size(); ++i)
        scrambled[i] = char(scrambled[i] ^ key[i % key.size()]);
    return scrambled;
}

// Adds a CR only where a LF lacks one: "a\nb\r\n" becomes "a\r\nb\r\n", and a second pass changes
// nothing.
QString withCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n') && (i == 0 || text.at(i - 1) != QLatin1Char('\r')))
            out += QLatin1Char('\r');
        out += text.at(i);
    }
    return out;
}

QByteArray scrambleText(const QString& text, QByteArrayView key)
{
    return scramble(platform::encodeKoreanMac(text), key);
}

std::optional<QString> unscrambleText(const QByteArray& bytes, QByteArrayView key)
{
    return platform::decodeKoreanMac(unscramble(bytes, key));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// An unopenable file gives no value, which keeps it distinct from an empty one.
std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace fixture
