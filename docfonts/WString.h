// UTF-16 names with their narrow (UTF-8) form, and the two text conversions.
#pragma once

#include "docfonts/KString.h"

#include <bit>
#include <cstddef>

namespace nsHWP {

// UTF-16 buffers are handed out as little-endian bytes (the font API's contract).
static_assert(std::endian::native == std::endian::little, "docfonts expects a little-endian host");

// UTF-8 text to a new zero-filled UTF-16 buffer of strlen + 1 units (caller owns it).
// Stops at the first byte sequence that is not valid UTF-8. Null gives null.
char16_t* g_fnToUnicode(const char* text);

// UTF-16 text of byteLength bytes to a new NUL-terminated UTF-8 buffer (caller owns it).
// Stops at a zero unit or at an unpaired surrogate. Null gives null.
char* g_fnToAnsi(const char16_t* units, size_t byteLength);

class WString {
public:
    WString() = default;
    explicit WString(const char* text);
    explicit WString(const char16_t* text);
    ~WString();
    WString(const WString&) = delete;
    WString& operator=(const WString&) = delete;

    WString& operator=(const char* text);
    WString& operator=(const char16_t* text);

    // Stores the n units (read as raw little-endian bytes) and a zero unit, and answers
    // the hex listing of those 2n + 2 bytes.
    const char* UC(const void* units, unsigned n);

    // Narrow form, made on demand from the UTF-16 text and then kept; null when empty.
    operator const char*();
    // UTF-16 text, made on demand from the narrow form and then kept; null when empty.
    operator const char16_t*();

    void m_fnClear();

private:
    char16_t* m_pUnicode = nullptr;
    char* m_pAnsi = nullptr;
    KString m_strHex;
};

} // namespace nsHWP
