/*
 * Splits a text into a grid without copying each cell: m_fnParse makes one private copy of the
 * text, overwrites delimiters with zero bytes and records pointers into that copy, row by row.
 * Cell pointers therefore last until the next parse, m_fnClear or destruction. Lookups past the
 * end of the grid give an empty row or an empty text, so m[i][j] needs no range check. The test
 * methods run the same parse on the sample text and so replace the grid held before.
 */
#include "docfonts/KMatrix.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace nsHWP {

const char* const s_szMatrix =
    "A1 A2 A3 A4\r\n"
    "B1 B2 B3 B4\r\n"
    "C1 C2 C3 C4\r\n"
    "D1 D2 D3 D4\r\n";

namespace {

using CharSet = std::array<bool, 256>;

// A null list gives an empty set. The zero byte is never a member, so zero bytes inside the text
// do not split it.
CharSet makeSet(const char* chars)
{
    CharSet set{};
    for (const char* p = chars; p && *p; ++p)
        set[static_cast<unsigned char>(*p)] = true;
    return set;
}

bool has(const CharSet& set, char c)
{
    return set[static_cast<unsigned char>(c)];
}

// The four cells the sample tests pick: the grid's diagonal.
void sampleCells(KMatrix& m, KString& out)
{
    m.m_fnParse(s_szMatrix, "\r\n", " \t");
    for (unsigned i = 0; i < 4; ++i) {
        out.m_fnCat(m[i][i]);
        out.m_fnCat("\r\n");
    }
}

} // namespace

const char* KMatrixColums::INDEX(unsigned j)
{
    auto* cell = static_cast<KMatrixColum*>(m_listCol.m_fnGetIndex(j));
    return cell ? cell->m_fnGetText() : "";
}

void KMatrixColums::m_fnAdd(const char* text)
{
    m_listCol.m_fnPushBack(new KMatrixColum(text));
}

KMatrix::~KMatrix()
{
    m_listRow.m_fnClear();
    delete[] m_pBuf;
}

void KMatrix::m_fnClear()
{
    // Rows go before the buffer because their cells point into it.
    m_listRow.m_fnClear();
    delete[] m_pBuf;
    m_pBuf = nullptr;
}

void KMatrix::m_fnParse(const char* text, const char* lineDelims, const char* cellDelims)
{
    m_fnParse(text, text ? std::strlen(text) : 0, lineDelims, cellDelims);
}

void KMatrix::m_fnParse(const char* text, size_t length, const char* lineDelims, const char* cellDelims)
{
    m_fnClear();
    if (!text)
        return;
    m_pBuf = new char[length + 1];
    std::memcpy(m_pBuf, text, length);
    m_pBuf[length] = '\0';

    const CharSet lines = makeSet(lineDelims);
    const CharSet cells = makeSet(cellDelims);
    size_t i = 0;
    while (i < length) {
        while (i < length && has(lines, m_pBuf[i]))
            ++i;
        if (i >= length)
            break;
        // The row is added before its cells are known, so a line of nothing but cell delimiters
        // still counts: "\t\r\nx" makes two rows, the first without cells.
        auto* row = new KMatrixColums;
        m_listRow.m_fnPushBack(row);
        // Cells of this row, up to its line delimiter (or the end of the text).
        while (i < length && !has(lines, m_pBuf[i])) {
            while (i < length && !has(lines, m_pBuf[i]) && has(cells, m_pBuf[i]))
                m_pBuf[i++] = '\0';
            if (i >= length || has(lines, m_pBuf[i]))
                break;
            row->m_fnAdd(m_pBuf + i);
            while (i < length && !has(lines, m_pBuf[i]) && !has(cells, m_pBuf[i]))
                ++i;
            if (i < length && has(cells, m_pBuf[i]))
                m_pBuf[i++] = '\0';
        }
        // This zero ends the row's last cell when the line delimiter follows it directly.
        if (i < length)
            m_pBuf[i++] = '\0';
    }
}

KMatrixColums& KMatrix::INDEX(unsigned i)
{
    auto* row = static_cast<KMatrixColums*>(m_listRow.m_fnGetIndex(i));
    return row ? *row : m_EmptyRow;
}

void KMatrix::m_fnDebug(KString& out, int indent)
{
    listInto(out, [&](ListText& text) { m_fnList(text, indent); });
}

void KMatrix::m_fnList(ListText& out, int indent)
{
    Iterator rows;
    while (auto* row = static_cast<KMatrixColums*>(m_listRow.m_fnGetNext(rows))) {
        out.m_fnTabs(indent);
        Iterator it;
        while (auto* cell = static_cast<KMatrixColum*>(row->m_fnGetCells().m_fnGetNext(it)))
            out << '(' << cell->m_fnGetText() << ')';
        out << "\r\n";
    }
}

void KMatrix::m_fnTest()
{
    KString text;
    sampleCells(*this, text);
    const char* s = text;
    if (s)
        std::fputs(s, stdout);
}

void KMatrix::m_fnTest2(KString& out)
{
    sampleCells(*this, out);
}

} // namespace nsHWP
