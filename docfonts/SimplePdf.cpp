#include "docfonts/SimplePdf.h"

#include "docfonts/FontResult.h"

#include <cstring>

namespace nsHWP {

const char* const g_szBaseName = "/BaseFont";

namespace {

bool endsLine(char c)
{
    return c == '\0' || c == '\n' || c == '\r';
}

} // namespace

SimplePdf::~SimplePdf()
{
    delete[] m_pData;
}

uint64_t SimplePdf::m_fnFindStop(uint64_t from) const
{
    uint64_t q = from;
    while (q < m_nLen && m_pData[q] != '+' && !endsLine(m_pData[q]))
        ++q;
    return q;
}

void SimplePdf::m_fnGetName(const char* p, KString& out)
{
    if (!m_pData || !p || p < m_pData || p > m_pData + m_nLen)
        return;
    uint64_t q = m_fnFindStop(static_cast<uint64_t>(p - m_pData));
    if (q >= m_nLen || m_pData[q] != '+')
        return;
    ++q;
    while (q < m_nLen && m_pData[q] == ' ')
        ++q;
    const uint64_t start = q;
    while (q < m_nLen && !endsLine(m_pData[q]) && m_pData[q] != '/')
        ++q;
    out.m_fnByteCat(m_pData + start, q - start);
}

void SimplePdf::m_fnProc(char* data, unsigned length, FontResult& out)
{
    // A second scan on one scanner starts afresh instead of losing the first buffer.
    delete[] m_pData;
    m_pData = data;
    m_nLen = data ? length : 0;
    m_nMatched = 0;

    // Every key on a line before its '+' (or line end) leads to the same '+': the scan of a
    // line is remembered, so that many keys on one long line cost one pass over it.
    bool haveStop = false;
    uint64_t stop = 0;           // end of the last search for a '+'
    bool haveName = false;
    uint64_t lastPlus = 0;       // the '+' whose name was taken last

    const auto last = static_cast<unsigned>(m_nPatternLen - 1);
    for (uint64_t i = 0; i < m_nLen; ++i) {
        if (m_nMatched == 0) {
            // Nothing matched yet: only the key's first byte matters.
            const void* hit = std::memchr(m_pData + i, m_pPattern[0], m_nLen - i);
            if (!hit)
                break;
            i = static_cast<uint64_t>(static_cast<const char*>(hit) - m_pData);
        }
        const char c = m_pData[i];
        if (c != m_pPattern[m_nMatched]) {
            // The key's first byte occurs nowhere else in it, so a breaking byte may start a match.
            m_nMatched = c == m_pPattern[0] ? 1 : 0;
            continue;
        }
        if (m_nMatched < last) {
            ++m_nMatched;
            continue;
        }
        m_nMatched = 0;
        const uint64_t from = i + 1;
        if (!haveStop || from > stop) {
            stop = m_fnFindStop(from);
            haveStop = true;
        }
        if (stop >= m_nLen || m_pData[stop] != '+')
            continue;
        if (haveName && lastPlus == stop)
            continue;
        haveName = true;
        lastPlus = stop;
        KString name;
        m_fnGetName(m_pData + stop, name);
        const char* text = name;
        if (!text || !*text || out.m_fnHasKey(text))
            continue;
        out.m_fnAdd(new FontResultItem(text, text));
    }
}

} // namespace nsHWP
