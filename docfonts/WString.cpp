/*
 * Owns UTF-16 text on the heap and converts between it and UTF-8. Assignment and UC replace
 * m_pUnicode and drop the cached m_pAnsi; the const char* operator rebuilds the narrow form when
 * it is next asked for. Both converters keep what they decoded before the first ill-formed
 * sequence, so bad input shows as a shortened text, not as an error. Pointers from the two
 * operators belong to the object and end with the next assignment, UC, m_fnClear or destruction.
 */
#include "docfonts/WString.h"

#include <cstring>

namespace nsHWP {

namespace {

size_t unitLength(const char16_t* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

char16_t* copyUnits(const char16_t* text)
{
    const size_t n = unitLength(text);
    char16_t* copy = new char16_t[n + 1];
    std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
    return copy;
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

char16_t* g_fnToUnicode(const char* text)
{
    if (!text)
        return nullptr;
    const size_t len = std::strlen(text);
    // Large enough for any input: one to three bytes give one unit and four bytes give two. The
    // zero fill terminates the text wherever decoding stops.
    char16_t* out = new char16_t[len + 1]();
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0, o = 0;
    while (i < len) {
        const unsigned char c = s[i];
        char32_t cp;
        size_t extra;
        unsigned char lo = 0x80, hi = 0xBF;   // allowed range of the second byte
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            extra = 2;
            if (c == 0xE0) lo = 0xA0;         // no overlong forms
            if (c == 0xED) hi = 0x9F;         // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            extra = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;         // nothing above U+10FFFF
        } else {
            // Stray continuation bytes, 0xC0 and 0xC1 (which could only start overlong forms) and
            // bytes from 0xF5 up end the conversion.
            break;
        }
        // A sequence cut off by the end of the text is dropped whole: with 3 bytes, a 3-byte lead
        // at i = 1 needs 2 more but has 1. Since i < len, the subtraction cannot wrap.
        if (extra > len - i - 1)
            break;
        bool ok = true;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char b = s[i + k];
            if (!isContinuation(b) || (k == 1 && (b < lo || b > hi))) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        if (!ok)
            break;
        if (cp >= 0x10000) {
            // Splits the 20 bits left into a surrogate pair: F0 9F 98 80 decodes to 0x1F600,
            // leaves 0xF600 and gives 0xD83D, 0xDE00.
            cp -= 0x10000;
            out[o++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[o++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out[o++] = static_cast<char16_t>(cp);
        }
        i += extra + 1;
    }
    return out;
}

char* g_fnToAnsi(const char16_t* units, size_t byteLength)
{
    if (!units)
        return nullptr;
    const size_t count = byteLength / 2;
    // A unit gives at most 3 bytes (a surrogate pair 4 bytes for 2 units).
    const size_t size = (count * 3 > byteLength ? count * 3 : byteLength) + 2;
    char* out = new char[size]();
    size_t o = 0;
    for (size_t i = 0; i < count; ++i) {
        const char32_t u = units[i];
        char32_t cp = u;
        if (u == 0)
            break;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                break;
            cp = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            break;
        }
        if (cp < 0x80) {
            out[o++] = static_cast<char>(cp);
        } else if (cp < 0x800) {
            out[o++] = static_cast<char>(0xC0 | (cp >> 6));
            out[o++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // U+AC00 becomes EA B0 80: the top 4 bits, then two groups of 6.
            out[o++] = static_cast<char>(0xE0 | (cp >> 12));
            out[o++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out[o++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out[o++] = static_cast<char>(0xF0 | (cp >> 18));
            out[o++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out[o++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out[o++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

WString::WString(const char* text)
{
    *this = text;
}

WString::WString(const char16_t* text)
{
    *this = text;
}

WString::~WString()
{
    m_fnClear();
}

WString& WString::operator=(const char* text)
{
    // Converted before the old buffers are freed, so text may point into this object's own narrow
    // form, and a failed allocation leaves the old content in place.
    char16_t* converted = g_fnToUnicode(text);
    m_fnClear();
    m_pUnicode = converted;
    return *this;
}

WString& WString::operator=(const char16_t* text)
{
    char16_t* copy = text ? copyUnits(text) : nullptr;
    m_fnClear();
    m_pUnicode = copy;
    return *this;
}

const char* WString::UC(const void* units, unsigned n)
{
    // Two bytes per unit; n = 2 copies 4 bytes, and the listing covers 6 with the zero unit. As in
    // the assignments, the copy is complete before m_fnClear runs, so units may lie in the current
    // buffer.
    const size_t bytes = 2 * static_cast<size_t>(n);
    char16_t* buf = new char16_t[static_cast<size_t>(n) + 1];
    if (bytes)
        std::memcpy(buf, units, bytes);
    buf[n] = 0;
    m_fnClear();
    m_pUnicode = buf;
    return m_strHex.m_fnCatHexs(m_pUnicode, bytes + 2);
}

WString::operator const char*()
{
    // The length ends at the first zero unit, so units that UC stored after one do not reach the
    // narrow form.
    if (!m_pAnsi && m_pUnicode)
        m_pAnsi = g_fnToAnsi(m_pUnicode, 2 * unitLength(m_pUnicode));
    return m_pAnsi;
}

WString::operator const char16_t*()
{
    if (!m_pUnicode && m_pAnsi)
        m_pUnicode = g_fnToUnicode(m_pAnsi);
    return m_pUnicode;
}

void WString::m_fnClear()
{
    delete[] m_pUnicode;
    delete[] m_pAnsi;
    m_pUnicode = nullptr;
    m_pAnsi = nullptr;
}

} // namespace nsHWP
