// Finds the subset-tagged base fonts of a PDF by scanning its raw bytes.
#pragma once

#include "docfonts/KString.h"

#include <cstdint>

namespace nsHWP {

class FontResult;

extern const char* const g_szBaseName;   // "/BaseFont"

class SimplePdf {
public:
    SimplePdf() = default;
    ~SimplePdf();
    SimplePdf(const SimplePdf&) = delete;
    SimplePdf& operator=(const SimplePdf&) = delete;

    // Takes `data` over (length bytes followed by a zero byte) and adds the font name after
    // the subset tag of every "/BaseFont" line to `out`. Linear in `length`.
    void m_fnProc(char* data, unsigned length, FontResult& out);
    // Appends the subset font name found on the line from `p` (inside the data) to `out`.
    void m_fnGetName(const char* p, KString& out);
    // Lists a result's names, one per line.
    void m_fnDebugFont(FontResult& result, KString& out);

private:
    // Position of the first '+', NUL, LF or CR at or after `from` (the length when none).
    uint64_t m_fnFindStop(uint64_t from) const;

    const char* m_pPattern = g_szBaseName;
    int m_nPatternLen = 9;
    unsigned m_nMatched = 0;
    char* m_pData = nullptr;
    unsigned m_nLen = 0;
};

} // namespace nsHWP
