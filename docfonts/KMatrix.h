// Text grid: rows split at line delimiters, cells at cell delimiters.
#pragma once

#include "docfonts/KString.h"
#include "docfonts/ListText.h"
#include "docfonts/StlContainer.h"

#include <cstddef>

namespace nsHWP {

// Four rows of two-character cells, for m_fnTest and m_fnTest2.
extern const char* const s_szMatrix;

// One cell: a pointer into the matrix's own copy of the text.
class KMatrixColum : public StlObject {
public:
    explicit KMatrixColum(const char* text) : m_pText(text) {}
    const char* m_fnGetText() const { return m_pText; }

private:
    const char* m_pText;
};

// One row: its cells in order.
class KMatrixColums : public StlObject {
public:
    unsigned NUMS() const { return m_listCol.m_fnGetSize(); }
    // The j-th cell, or an empty text past the end.
    const char* INDEX(unsigned j);
    const char* operator[](unsigned j) { return INDEX(j); }

    void m_fnAdd(const char* text);
    StlList& m_fnGetCells() { return m_listCol; }

private:
    StlList m_listCol;
};

class KMatrix {
public:
    KMatrix() = default;
    ~KMatrix();
    KMatrix(const KMatrix&) = delete;
    KMatrix& operator=(const KMatrix&) = delete;

    // Copies the text and splits it: a row ends at any character of lineDelims, a cell at
    // any character of cellDelims; a run of delimiters counts once. Replaces any earlier grid.
    void m_fnParse(const char* text, const char* lineDelims, const char* cellDelims);
    // The same over `length` bytes that need not end in a zero byte.
    void m_fnParse(const char* text, size_t length, const char* lineDelims, const char* cellDelims);

    unsigned NUMS() const { return m_listRow.m_fnGetSize(); }
    // The i-th row, or an empty row past the end.
    KMatrixColums& INDEX(unsigned i);
    KMatrixColums& operator[](unsigned i) { return INDEX(i); }

    // Cells in parentheses, one row per line, each line after `indent` tabs.
    void m_fnDebug(KString& out, int indent = 0);
    void m_fnList(ListText& out, int indent);
    // Split the sample grid and print (m_fnTest) or append (m_fnTest2) four of its cells.
    void m_fnTest();
    void m_fnTest2(KString& out);

    void m_fnClear();

private:
    char* m_pBuf = nullptr;
    StlList m_listRow;
    KMatrixColums m_EmptyRow;
};

} // namespace nsHWP
