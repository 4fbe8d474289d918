/*
 * Decodes file-name bytes into a QString, giving a byte outside any valid UTF-8 sequence a code
 * unit of its own, and encodes such strings back to bytes. Decoding walks the bytes with
 * validSequence(); encoding and display go by the range tested in isEscaped().
 */
#include "platform/NativeName.h"


namespace platform {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isEscaped(char16_t c)
{
    // validSequence() accepts every byte below 0x80, so escapes run from 0xDC00 + 0x80 to 0xDC00 +
    // 0xFF.
    return c >= 0xDC80 && c <= 0xDCFF;
}

// The length of the valid UTF-8 sequence at `p` (at most `n` bytes), or 0.
int validSequence(const unsigned char* p, qsizetype n)
{
    // Needs at least one byte; both callers test i < n first.
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    int len = 0;
    char32_t cp = 0;
    // 0xC0 and 0xC1 could only start overlong forms, so the check at the end needs no two-byte
    // case.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // For E2 82 AC, cp goes from 0x02 to 0x82 to 0x20AC, the euro sign.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

QString decodeNativeName(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    // The usual case: valid UTF-8 throughout.
    qsizetype i = 0;
    while (i < n) {
        const int len = validSequence(p + i, n - i);
        if (len == 0)
            break;
        i += len;
    }
    if (i == n)
        return QString::fromUtf8(bytes);
    QString out = QString::fromUtf8(bytes.constData(), i);
    while (i < n) {
        const int len = validSequence(p + i, n - i);
        if (len == 0) {
            // Advancing by one byte lets decoding resume at once: 61 FF 62 becomes "a", U+DCFF,
            // "b".
            out += QChar(char16_t(kEscapeBase + p[i]));
            ++i;
        } else {
            out += QString::fromUtf8(bytes.constData() + i, len);
            i += len;
        }
    }
    return out;
}

QByteArray encodeNativeName(const QString& name)
{
    if (!hasEscapedBytes(name))
        return name.toUtf8();
    QByteArray out;
    out.reserve(name.size() * 3);
    qsizetype from = 0;
    // The extra round at i == size() writes the text after the last escaped unit.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isEscaped(name.at(i).unicode()))
            continue;
        out += QStringView(name).mid(from, i - from).toUtf8();
        if (i < name.size())
            out += char(name.at(i).unicode() - kEscapeBase);
        from = i + 1;
    }
    return out;
}

QString displayNativeName(const QString& name)
{
    if (!hasEscapedBytes(name))
        return name;
    QString out = name;
    for (QChar& c : out) {
        if (isEscaped(c.unicode()))
            c = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

bool hasEscapedBytes(const QString& name)
{
    for (const QChar c : name) {
        if (isEscaped(c.unicode()))
            return true;
    }
    return false;
}

} // namespace platform
