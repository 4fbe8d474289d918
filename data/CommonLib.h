#pragma once
// Class operations shared by all three deliverables: the scrambler and line splitter,
// dates and file information, folder creation, the system version text and the
// accent folding. No instances.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <optional>

class CommonLib {
public:
    CommonLib() = delete;

    // ---- scrambler and line splitter --------------------------------------------
    // XOR byte i with key byte i mod 16, then reverse the whole buffer. Always true.
    static bool Encrypt(unsigned char* buffer, uint32_t size);
    // The inverse of Encrypt over raw bytes: reverse the buffer, then XOR byte i with key
    // byte i mod 16. For files that are not section text (the account file). Always true.
    static bool DecryptBytes(unsigned char* buffer, uint32_t size);
    // Reads the open file whole, unscrambles it and splits it into decoded lines.
    static bool Decrypt(QStringList& lines, std::FILE* file);
    // The same for a path.
    static bool Decrypt(QStringList& lines, const QString& path);

    // ---- dates, file information, folders, system version ------------------------
    static QString getToday();
    static QString getFileCreateDate(const QString& path);
    static QString getFileCreateDate2(const QString& path);
    static std::optional<QDateTime> getDateFromString(const QString& text);
    static QString getFileAccessDate(const QString& path);
    static bool isExists(const QString& path);
    static bool isDirectory(const QString& path);
    static void mkdirs(const QString& path);
    static void mkdirs(const QString& path, bool makeLastPath);
    static QString getOSXVersion();

    // ---- accent folding ----------------------------------------------------------
    // Data layer's variant: rules match ignoring case.
    static QString encodingForSpecialCharacter(const QString& text);
    // Agent's variant: rules match exact case.
    static QString incodingForSpecialCharacter(const QString& text);
};
