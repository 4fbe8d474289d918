// Whole-file PDF parser fed byte by byte through small state machines, with its own
// font rule and listings.
#pragma once

#include "docfonts/KMatrix.h"
#include "docfonts/KString.h"
#include "docfonts/ListText.h"
#include "docfonts/StlContainer.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace nsHWP {

class FontResult;

extern const char* const g_szPdfObjStart;    // "obj"
extern const char* const g_szPdfObjEnd;      // "endobj"
extern const char* const g_szPdfXref;        // "xref"
extern const char* const g_szPdfTrailer;     // "trailer"
extern const char* const g_szPdfStartXref;   // "startxref"
extern const char* const g_szPdfEof;         // "%%EOF"
extern const char* const g_szPdfDicStart;    // "<<"
extern const char* const g_szPdfDicEnd;      // ">>"
// Sample dictionary for PdfDicObj::m_fnTest.
extern const char* const s_szTest;

// Counts how many bytes of a keyword the bytes fed so far end with. A byte that breaks a
// partial match may itself start a new one; after a whole match the count starts afresh.
// Small on purpose: every dictionary holds two.
class PdfKeyword {
public:
    explicit PdfKeyword(const char* word);
    // True when this byte completes the keyword.
    bool m_fnFeed(char c)
    {
        if (c == m_pWord[m_nMatched])
            ++m_nMatched;
        else if (m_nMatched)
            m_nMatched = m_fnFallBack(c);
        if (m_nMatched < m_nLen)
            return false;
        m_nMatched = 0;
        return true;
    }
    void m_fnReset() { m_nMatched = 0; }

private:
    // The longest start of the keyword that the matched bytes followed by `c` end with.
    unsigned char m_fnFallBack(char c) const;

    const char* m_pWord;
    unsigned char m_nLen;
    unsigned char m_nMatched = 0;
};

// The first line: "%PDF-" version, then the description comment.
class PdfHeader {
public:
    enum State { IDLE, HEADER_SP, VERSION, VERSION_SP, DESC, FIN, STATE_COUNT };

    // False when the byte cannot belong to a header line.
    bool m_fnProc(char* p);
    bool m_fnIsEnd() const { return m_eState == FIN; }
    // The header ended at a byte that is not its own (no description line): that byte
    // belongs to the body.
    bool m_fnHandsOn() const { return m_bHandOn; }

    const char* m_fnGetVersion() const { return m_pVersion ? m_pVersion : ""; }
    const char* m_fnGetDesc() const { return m_pDesc ? m_pDesc : ""; }
    void m_fnDebug(KString& out, int indent) const;
    void m_fnList(ListText& out, int indent) const;
    void m_fnReset();

private:
    using Handler = bool (PdfHeader::*)(char* p);
    bool m_fnIdle(char* p);
    bool m_fnHeaderSp(char* p);
    bool m_fnVersion(char* p);
    bool m_fnVersionSp(char* p);
    bool m_fnDesc(char* p);
    bool m_fnFin(char* p);
    static const std::array<Handler, STATE_COUNT> m_pfnParseHandle;

    State m_eState = IDLE;
    char* m_pVersion = nullptr;
    char* m_pDesc = nullptr;
    bool m_bHandOn = false;
};

// One dictionary between "<<" and its ">>". Nested dictionaries, and the dictionaries that
// follow it inside the same object, are kept in its list.
class PdfDicObj : public StlObject {
public:
    enum State { IDLE, IDLE_SP, BG, FIN, STATE_COUNT };
    // Deepest nesting accepted; deeper dictionaries refuse the byte.
    static constexpr unsigned kMaxNesting = 64;
    // Longest content split into a grid (a grid costs tens of bytes per cell); a longer
    // dictionary, far beyond any real one, answers as an empty one.
    static constexpr size_t kMaxGridContent = 4u << 20;

    PdfDicObj() = default;

    bool m_fnProc(char* p);
    bool m_fnIsEnd() const { return m_eState == FIN; }
    State m_fnGetState() const { return m_eState; }

    // The cell after the cell equal to `name` (the first cell of the next line when `name`
    // ends a line), or an empty text.
    const char* GET(const char* name);
    bool m_fnIsFont();
    // The content split at "\r\n" (lines) and " /<>\t" (cells); made when first asked for.
    KMatrix& m_fnGetMatrix();
    // Frees the grid; the next question makes it again.
    void m_fnReleaseMatrix();
    StlList& m_fnGetDics() { return m_listDic; }
    bool m_fnIsClosed() const { return m_bClosed; }

    void m_fnDebug(KString& out, int indent);
    void m_fnList(ListText& out, int indent);
    // Parses the sample dictionary and lists it, or appends "Parsing Fail".
    static void m_fnTest(KString& out);

private:
    using Handler = bool (PdfDicObj::*)(char* p);
    bool m_fnIdle(char* p);
    bool m_fnIdleSp(char* p);
    bool m_fnBg(char* p);
    bool m_fnFin(char* p);
    static const std::array<Handler, STATE_COUNT> m_pfnParseHandle;

    // A nested dictionary whose "<<" ended just before `begin`.
    void m_fnOpenNested(const char* begin);
    void m_fnClose(const char* end);

    State m_eState = IDLE;
    PdfKeyword m_kwStart{g_szPdfDicStart};
    PdfKeyword m_kwEnd{g_szPdfDicEnd};
    bool m_bClosed = false;
    const char* m_pBegin = nullptr;
    size_t m_nLen = 0;
    std::vector<PdfDicObj*> m_vecOpen;   // nested dictionaries still open, innermost last
    PdfDicObj* m_pNext = nullptr;        // a following dictionary still being read
    StlList m_listDic;
    std::unique_ptr<KMatrix> m_pMatrix;  // made when first asked for
};

// One indirect object: number, generation, "obj", its dictionary, "endobj".
class PdfBObj : public StlObject {
public:
    enum State { IDLE, VER, START, START_SP, BODY, FIN, STATE_COUNT };

    bool m_fnProc(char* p);
    void m_fnEnd() { m_eState = FIN; }
    const char* m_fnGetNumber() const { return m_pNum ? m_pNum : ""; }
    PdfDicObj& m_fnGetDic() { return m_Dic; }
    void m_fnDebug(KString& out, int indent);
    void m_fnList(ListText& out, int indent);

private:
    using Handler = bool (PdfBObj::*)(char* p);
    bool m_fnIdle(char* p);
    bool m_fnVer(char* p);
    bool m_fnStart(char* p);
    bool m_fnStartSp(char* p);
    bool m_fnBody(char* p);
    bool m_fnFin(char* p);
    static const std::array<Handler, STATE_COUNT> m_pfnParseHandle;

    State m_eState = IDLE;
    char* m_pNum = nullptr;
    bool m_bNumCut = false;
    unsigned m_nStart = 1;   // bytes of "obj" seen
    PdfDicObj m_Dic;
};

class PdfBody {
public:
    enum State { IDLE, BODY, REF_CHECK, FIN, STATE_COUNT };

    bool m_fnProc(char* p);
    bool m_fnIsEnd() const { return m_eState == FIN; }
    // Back to the first state for the objects of an update; the objects read stay.
    void m_fnReset();
    void m_fnClear();
    StlList& m_fnGetObjects() { return m_listObj; }
    void m_fnDebug(KString& out, int indent);
    void m_fnList(ListText& out, int indent);

private:
    using Handler = bool (PdfBody::*)(char* p);
    bool m_fnIdle(char* p);
    bool m_fnBody(char* p);
    bool m_fnRefCheck(char* p);
    bool m_fnFin(char* p);
    static const std::array<Handler, STATE_COUNT> m_pfnParseHandle;

    State m_eState = IDLE;
    PdfBObj* m_pCur = nullptr;
    PdfKeyword m_kwEnd{g_szPdfObjEnd};
    PdfKeyword m_kwXref{g_szPdfXref};
    StlList m_listObj;
};

// One cross-reference entry: up to three segments separated by spaces or tabs.
class PdfRefObj : public StlObject {
public:
    enum State { IDLE, REF1, REF1_SP, REF2, REF2_SP, REF3, FIN, STATE_COUNT };

    bool m_fnProc(char* p);
    void m_fnEnd() { m_eState = FIN; }
    const char* m_fnGetSeg(unsigned i) const { return i < 3 && m_pSeg[i] ? m_pSeg[i] : ""; }
    void m_fnDebug(KString& out, int indent) const;
    void m_fnList(ListText& out, int indent) const;

private:
    using Handler = bool (PdfRefObj::*)(char* p);
    bool m_fnIdle(char* p);
    bool m_fnSeg(char* p);
    bool m_fnSegSp(char* p);
    bool m_fnFin(char* p);
    static const std::array<Handler, STATE_COUNT> m_pfnParseHandle;

    State m_eState = IDLE;
    char* m_pSeg[3] = {nullptr, nullptr, nullptr};
};

// A cross-reference section: its first two numbers and its entries.
class PdfReference {
public:
    enum State { IDLE, SEG1, SEG1_SP, SEG2, SEG2_SP, REF, FIN, STATE_COUNT };

    bool m_fnProc(char* p);
    bool m_fnIsEnd() const { return m_eState == FIN; }
    // A further section (after an update) starts afresh; the entries read stay.
    void m_fnRestart();
    void m_fnClear();
    const char* m_fnGetFirst() const { return m_pSeg1 ? m_pSeg1 : ""; }
    const char* m_fnGetCount() const { return m_pSeg2 ? m_pSeg2 : ""; }
    StlList& m_fnGetEntries() { return m_listRef; }
    void m_fnDebug(KString& out, int indent);
    void m_fnList(ListText& out, int indent);

private:
    using Handler = bool (PdfReference::*)(char* p);
    bool m_fnIdle(char* p);
    bool m_fnSeg1(char* p);
    bool m_fnSeg1Sp(char* p);
    bool m_fnSeg2(char* p);
    bool m_fnSeg2Sp(char* p);
    bool m_fnRef(char* p);
    bool m_fnFin(char* p);
    static const std::array<Handler, STATE_COUNT> m_pfnParseHandle;

    State m_eState = IDLE;
    char* m_pSeg1 = nullptr;
    char* m_pSeg2 = nullptr;
    PdfRefObj* m_pCur = nullptr;
    PdfKeyword m_kwTrailer{g_szPdfTrailer};
    StlList m_listRef;
};

class PdfObject {
public:
    enum State { IDLE, HEADER, BODY, REF, TAILER, STARTXREF, STATE_COUNT };

    PdfObject() = default;
    ~PdfObject();
    PdfObject(const PdfObject&) = delete;
    PdfObject& operator=(const PdfObject&) = delete;

    // Parses a copy of the bytes; true when every byte was accepted and the header ended
    // (false, too, when memory runs out).
    bool m_fnParse(const char* data, unsigned length);
    // Adds the base font of every font dictionary of the body (the name after its subset
    // tag, or the whole name) to `out`.
    void m_fnUsingFont(FontResult& out);

    void m_fnDebug(KString& out);
    void m_fnDebugFont(FontResult& result, KString& out);

    PdfHeader& m_fnGetHeader() { return m_Header; }
    PdfBody& m_fnGetBody() { return m_Body; }
    PdfReference& m_fnGetReference() { return m_Ref; }

private:
    using Handler = bool (PdfObject::*)(char* p);
    bool m_fnIdle(char* p);
    bool m_fnHeader(char* p);
    bool m_fnBody(char* p);
    bool m_fnRef(char* p);
    bool m_fnTailer(char* p);
    bool m_fnStartXref(char* p);
    static const std::array<Handler, STATE_COUNT> m_pfnParseHandle;

    void m_fnReset();

    State m_eState = IDLE;
    char* m_pData = nullptr;
    unsigned m_nLen = 0;
    PdfHeader m_Header;
    PdfBody m_Body;
    PdfReference m_Ref;
    PdfKeyword m_kwXref{g_szPdfXref};
    PdfKeyword m_kwTrailer{g_szPdfTrailer};
    PdfKeyword m_kwStartXref{g_szPdfStartXref};
    PdfKeyword m_kwEof{g_szPdfEof};
};

} // namespace nsHWP
