/*
 * Hashes passwords with libsodium and judges a typed password against a stored value.
 * checkPassword first sorts the stored value by its shape, Argon2id string or 40 hex digits, then
 * runs the matching comparison; a value of neither shape ends as Mismatch. Hashing and verifying
 * wait for sodiumReady, and the UTF-8 copy of a typed password is held in WipedBytes while it is
 * in use.
 */
#include "console/CryptoUtils.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <sodium.h>

namespace {

// The static local runs sodium_init once and keeps its answer for later calls; a failed start (-1)
// therefore stays failed for the life of the process.
bool sodiumReady()
{
    // sodium_init() may be called from any thread and more than once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Zeroes a copy of a password before its memory goes back.
struct WipedBytes {
    explicit WipedBytes(const QString& text) : bytes(text.toUtf8()) {}
    // sodium_memzero is used because a plain memset just before the memory is freed may be
    // optimised away.
    ~WipedBytes() { sodium_memzero(bytes.data(), std::size_t(bytes.size())); }
    QByteArray bytes;
};

} // namespace

QString CryptoUtils::MD5String(const QString& text)
{
    const WipedBytes utf8(text);
    return QString::fromLatin1(QCryptographicHash::hash(utf8.bytes, QCryptographicHash::Sha1).toHex().toUpper());
}

quint64 CryptoUtils::opsLimit()
{
    return crypto_pwhash_OPSLIMIT_INTERACTIVE;
}

quint64 CryptoUtils::memLimitBytes()
{
    return crypto_pwhash_MEMLIMIT_INTERACTIVE;
}

// libsodium draws a new salt per call, so hashing one password twice gives two different strings;
// compare through checkPassword, not by equality.
QString CryptoUtils::passwordHash(const QString& password)
{
    if (!sodiumReady())
        return QString();
    const WipedBytes utf8(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.bytes.constData(), quint64(utf8.bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool CryptoUtils::isPasswordHash(const QString& stored)
{
    // The size bound leaves room for the terminating NUL, and equal Latin-1 and UTF-8 bytes mean
    // pure ASCII, so checkPassword's toLatin1 loses nothing.
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)) && stored.size() < crypto_pwhash_STRBYTES
           && stored.toLatin1() == stored.toUtf8();
}

bool CryptoUtils::isLegacyHash(const QString& stored)
{
    // Exactly 40 characters are required because checkPassword compares 40 bytes; lower-case
    // digits are refused since MD5String writes upper case.
    if (stored.size() != 40)
        return false;
    for (const QChar c : stored)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

CryptoUtils::Check CryptoUtils::checkPassword(const QString& stored, const QString& password)
{
    if (isPasswordHash(stored)) {
        if (!sodiumReady())
            return Check::Mismatch;
        const QByteArray hash = stored.toLatin1(); // NUL-terminated, as libsodium wants it
        const WipedBytes utf8(password);
        return crypto_pwhash_str_verify(hash.constData(), utf8.bytes.constData(), quint64(utf8.bytes.size())) == 0
                   ? Check::Match
                   : Check::Mismatch;
    }
    if (isLegacyHash(stored)) {
        const QByteArray expected = stored.toLatin1();
        const QByteArray typed = MD5String(password).toLatin1();
        return sodium_memcmp(expected.constData(), typed.constData(), 40) == 0 ? Check::LegacyMatch : Check::Mismatch;
    }
    return Check::Mismatch;
}
