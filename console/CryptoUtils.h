#pragma once
// Password hashes of the account store. New and rehashed passwords are Argon2id strings
// (libsodium's crypto_pwhash_str with its interactive limits); the old stored form, the
// SHA-1 of the password as 40 upper-case hex digits, is still recognised so that an old
// account file can log in once and be upgraded.
#include <QString>

class CryptoUtils {
public:
    CryptoUtils() = delete;

    // The old stored form: the SHA-1 digest of the text's UTF-8 bytes as 40 upper-case
    // hexadecimal digits.
    static QString MD5String(const QString& text);

    // The Argon2id string of the password; empty when libsodium could not hash it
    // (out of memory).
    static QString passwordHash(const QString& password);

    enum class Check {
        Mismatch,    // wrong password, or a stored value that is neither form
        Match,       // an Argon2id string that verifies
        LegacyMatch  // an old SHA-1 entry that matches: rehash it
    };
    // Compares a typed password with a stored value; the old form in constant time.
    static Check checkPassword(const QString& stored, const QString& password);

    // An Argon2id string in libsodium's format.
    static bool isPasswordHash(const QString& stored);
    // 40 upper-case hexadecimal digits.
    static bool isLegacyHash(const QString& stored);

    // The limits every new hash uses (libsodium's interactive ones), for the README and
    // the benchmark.
    static quint64 opsLimit();
    static quint64 memLimitBytes();
};
