/*
 * Parses a whole PDF file held in memory and collects its objects, dictionaries, cross-reference
 * entries and font names. PdfObject copies the file and feeds it byte by byte to a handler chosen
 * by the current state; the parsers beneath it work the same way, so each handler table must
 * follow the order of its state enumerators. Results point into the copied buffer, and short texts
 * such as object numbers are ended by writing a zero byte over the separator, so the buffer must
 * outlive them. Font names are looked up after parsing, in grids built on demand from a
 * dictionary's text.
 */
#include "docfonts/PdfObject.h"

#include "docfonts/DocDump.h"
#include "docfonts/FontResult.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace nsHWP {

// PdfBObj compares this word letter by letter and counts to 3, so its length is also fixed in
// PdfBObj::m_fnStart.
const char* const g_szPdfObjStart = "obj";
const char* const g_szPdfObjEnd = "endobj";
const char* const g_szPdfXref = "xref";
const char* const g_szPdfTrailer = "trailer";
const char* const g_szPdfStartXref = "startxref";
const char* const g_szPdfEof = "%%EOF";
const char* const g_szPdfDicStart = "<<";
const char* const g_szPdfDicEnd = ">>";

// Sample for PdfDicObj::m_fnTest: five entries on separate lines, the last of which opens a nested
// dictionary.
const char* const s_szTest =
    "<< /Type /Font\r\n"
    "/Subtype /TrueType\r\n"
    "/BaseFont /ABCDEF+Arial-BoldMT\r\n"
    "/FontDescriptor 7 0 R\r\n"
    "/Widths << /First 32 /Last 126 >>\r\n"
    ">>";

namespace {

// The white-space characters of PDF.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    // Compared directly rather than with std::isdigit, which is undefined for the negative values
    // a signed char can hold.
    return c >= '0' && c <= '9';
}

} // namespace

// ---- keyword matcher ----

PdfKeyword::PdfKeyword(const char* word)
    : m_pWord(word), m_nLen(static_cast<unsigned char>(std::min<size_t>(std::strlen(word), 32)))
{
}

// Finds how much of the keyword still matches once c does not continue a match of m_nMatched
// characters. The longest candidate is tried first: j fits if c is the j-th character and the
// first j - 1 equal the last j - 1 already matched. With "%%EOF" and the text "%%%EOF", the third
// "%" arrives at m_nMatched 2, j = 2 fits, and the marker is still found.
unsigned char PdfKeyword::m_fnFallBack(char c) const
{
    // Keywords are a few bytes long and partial matches are rare, so a direct search costs
    // nothing worth a table.
    for (unsigned j = m_nMatched; j > 0; --j) {
        if (m_pWord[j - 1] == c && std::memcmp(m_pWord, m_pWord + (m_nMatched - (j - 1)), j - 1) == 0)
            return static_cast<unsigned char>(j);
    }
    return 0;
}

// ---- header ----

const std::array<PdfHeader::Handler, PdfHeader::STATE_COUNT> PdfHeader::m_pfnParseHandle = {
    &PdfHeader::m_fnIdle, &PdfHeader::m_fnHeaderSp, &PdfHeader::m_fnVersion,
    &PdfHeader::m_fnVersionSp, &PdfHeader::m_fnDesc, &PdfHeader::m_fnFin,
};

bool PdfHeader::m_fnProc(char* p)
{
    return (this->*m_pfnParseHandle[m_eState])(p);
}

void PdfHeader::m_fnReset()
{
    m_eState = IDLE;
    m_pVersion = m_pDesc = nullptr;
    m_bHandOn = false;
}

// Bytes before the first "-" are passed over without being compared to anything. A line end among
// them returns false, which makes PdfObject::m_fnParse stop.
bool PdfHeader::m_fnIdle(char* p)
{
    if (*p == '-') {
        m_eState = HEADER_SP;
        return true;
    }
    // The first line must name a version after its "-".
    return !isLineEnd(*p);
}

// Skips blanks and further dashes, then gives the first other byte to m_fnVersion in the same
// step. That byte may already be white space, and this is how m_fnVersion can find p equal to
// m_pVersion.
bool PdfHeader::m_fnHeaderSp(char* p)
{
    if (*p == ' ' || *p == '\t' || *p == '-')
        return true;
    m_pVersion = p;
    m_eState = VERSION;
    return m_fnVersion(p);
}

// Ends the version by overwriting the first white space behind it: "%PDF-1.4\r\n" leaves
// m_pVersion at "1.4".
bool PdfHeader::m_fnVersion(char* p)
{
    if (!isSpace(*p))
        return true;
    if (m_pVersion == p)
        m_pVersion = nullptr;   // nothing after the "-"
    *p = '\0';
    m_eState = VERSION_SP;
    return true;
}

// Decides whether a description comment follows. In "%PDF-1.4\n1 0 obj" the second "1" arrives
// here and belongs to the first object, so m_bHandOn makes PdfObject::m_fnHeader give the same
// byte to the body. Without that the object number would lose its first digit.
bool PdfHeader::m_fnVersionSp(char* p)
{
    if (isSpace(*p))
        return true;
    if (*p == '%') {
        m_pDesc = p + 1;
        m_eState = DESC;
        return true;
    }
    // No description comment: the header has ended and this byte is the body's.
    m_bHandOn = true;
    m_eState = FIN;
    return true;
}

bool PdfHeader::m_fnDesc(char* p)
{
    if (!isLineEnd(*p))
        return true;
    *p = '\0';
    m_eState = FIN;
    return true;
}

bool PdfHeader::m_fnFin(char*)
{
    return true;
}

// Like the other m_fnDebug methods here, wraps m_fnList in listInto. The m_fnList methods call one
// another with the same ListText, so nested parts still reach the KString in a single append.
void PdfHeader::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) { m_fnList(t, indent); });
}

void PdfHeader::m_fnList(ListText& out, int indent) const
{
    out.m_fnTabs(indent);
    out << "Header\r\n";
    out.m_fnTabs(indent + 1);
    out << "Version : " << m_fnGetVersion() << "\r\n";
    out.m_fnTabs(indent + 1);
    out << "Desc : " << m_fnGetDesc() << "\r\n";
}

// ---- dictionary ----

const std::array<PdfDicObj::Handler, PdfDicObj::STATE_COUNT> PdfDicObj::m_pfnParseHandle = {
    &PdfDicObj::m_fnIdle, &PdfDicObj::m_fnIdleSp, &PdfDicObj::m_fnBg, &PdfDicObj::m_fnFin,
};

bool PdfDicObj::m_fnProc(char* p)
{
    return (this->*m_pfnParseHandle[m_eState])(p);
}

// Bytes before the first "<<" are passed over, so an object without a dictionary simply stays in
// this state.
bool PdfDicObj::m_fnIdle(char* p)
{
    if (m_kwStart.m_fnFeed(*p))
        m_eState = IDLE_SP;
    return true;
}

bool PdfDicObj::m_fnIdleSp(char* p)
{
    if (isSpace(*p))
        return true;
    // The first byte after the white space is already content, so it both marks the beginning and
    // goes on to m_fnBg. It may be the "/" of a name or the first ">" of an empty dictionary.
    m_pBegin = p;
    m_eState = BG;
    m_kwStart.m_fnReset();
    m_kwEnd.m_fnReset();
    return m_fnBg(p);
}

// m_vecOpen is the stack of nested dictionaries still open. A ">>" closes the one opened last, or
// this dictionary itself when the stack is empty. At that moment p stands on the second ">", so p
// - 1 is the first one and the end of the content.
bool PdfDicObj::m_fnBg(char* p)
{
    const char c = *p;
    if (m_kwStart.m_fnFeed(c)) {
        // size() + 1 is the depth already open, counting this dictionary. Once it has reached
        // kMaxNesting a further "<<" is refused, and the false return ends the whole parse.
        if (m_vecOpen.size() + 1 >= kMaxNesting)
            return false;
        m_fnOpenNested(p + 1);
        m_kwEnd.m_fnReset();
        return true;
    }
    if (m_kwEnd.m_fnFeed(c)) {
        m_kwStart.m_fnReset();
        if (!m_vecOpen.empty()) {
            m_vecOpen.back()->m_fnClose(p - 1);
            m_vecOpen.pop_back();
            return true;
        }
        m_fnClose(p - 1);
        m_eState = FIN;
    }
    return true;
}

// Runs after this dictionary has closed. While a later dictionary of the same object is open,
// m_pNext receives the bytes; when it ends, the search for "<<" starts afresh. Later dictionaries
// therefore end up in m_listDic beside the nested ones.
bool PdfDicObj::m_fnFin(char* p)
{
    if (m_pNext) {
        const bool ok = m_pNext->m_fnProc(p);
        if (m_pNext->m_fnIsEnd()) {
            m_pNext = nullptr;
            m_kwStart.m_fnReset();
        }
        return ok;
    }
    if (m_kwStart.m_fnFeed(*p)) {
        // Another dictionary in the same object (a stream's dictionaries, for example).
        auto* next = new PdfDicObj;
        // Its "<<" has just been read here, so it starts behind it; in IDLE it would wait for
        // another one.
        next->m_eState = IDLE_SP;
        m_listDic.m_fnPushBack(next);
        m_pNext = next;
    }
    return true;
}

// A nested dictionary is fed no bytes: this one records its beginning, and m_fnBg closes it.
// Whatever the depth, it goes into this dictionary's own m_listDic, in order of opening. The range
// starts right behind "<<" with its blanks, so "<< /First 32 /Last 126 >>" gives 21 characters.
void PdfDicObj::m_fnOpenNested(const char* begin)
{
    auto* nested = new PdfDicObj;
    nested->m_eState = BG;
    nested->m_pBegin = begin;
    m_listDic.m_fnPushBack(nested);
    m_vecOpen.push_back(nested);
}

// end is the position just past the content, so "<<>>" has its beginning equal to end and a length
// of 0.
void PdfDicObj::m_fnClose(const char* end)
{
    if (m_pBegin && end >= m_pBegin)
        m_nLen = static_cast<size_t>(end - m_pBegin);
    m_bClosed = true;
    m_eState = FIN;
}

// Builds the grid on first use and keeps it until m_fnReleaseMatrix. Line ends separate rows;
// blanks, tabs, slashes and angle brackets separate cells, so names are looked up without their
// slash. If the dictionary is still open or its content exceeds kMaxGridContent, nothing is parsed
// into the grid.
KMatrix& PdfDicObj::m_fnGetMatrix()
{
    if (!m_pMatrix) {
        m_pMatrix = std::make_unique<KMatrix>();
        // A dictionary that never ended has no content.
        if (m_bClosed && m_pBegin && m_nLen <= kMaxGridContent)
            m_pMatrix->m_fnParse(m_pBegin, m_nLen, "\r\n", " /<>\t");
    }
    return *m_pMatrix;
}

void PdfDicObj::m_fnReleaseMatrix()
{
    m_pMatrix.reset();
}

// Returns the cell after the first one equal to name, or "" if there is none. A value is a single
// cell: in the sample, GET("FontDescriptor") gives "7", not "7 0 R". The scanned text includes
// nested dictionaries, so their names are found too. Use the result before m_fnReleaseMatrix drops
// the grid.
const char* PdfDicObj::GET(const char* name)
{
    if (!name)
        return "";
    KMatrix& m = m_fnGetMatrix();
    bool found = false;
    for (unsigned r = 0; r < m.NUMS(); ++r) {
        KMatrixColums& row = m[r];
        // The name was the last cell of an earlier row, so its value is the first cell of this
        // one.
        if (found)
            return row[0];
        Iterator it;
        while (auto* cell = static_cast<KMatrixColum*>(row.m_fnGetCells().m_fnGetNext(it))) {
            if (found)
                return cell->m_fnGetText();
            found = std::strcmp(cell->m_fnGetText(), name) == 0;
        }
    }
    return "";
}

bool PdfDicObj::m_fnIsFont()
{
    const char* type = GET("Type");
    return std::strcmp(type, "Font") == 0 || std::strcmp(type, "FontDescriptor") == 0;
}

void PdfDicObj::m_fnDebug(KString& out, int indent)
{
    listInto(out, [&](ListText& t) { m_fnList(t, indent); });
}

// Lists the dictionary's own grid, then the members of m_listDic one level deeper. As that list is
// flat, a dictionary nested twice is indented like one nested once.
void PdfDicObj::m_fnList(ListText& out, int indent)
{
    out.m_fnTabs(indent);
    out << "Dictionary";
    if (!m_bClosed)
        out << " (open)";
    out << "\r\n";
    // A grid made only for the listing goes again, so that a listing holds one at a time.
    const bool had = m_pMatrix != nullptr;
    m_fnGetMatrix().m_fnList(out, indent + 1);
    if (!had)
        m_fnReleaseMatrix();
    Iterator it;
    while (auto* d = static_cast<PdfDicObj*>(m_listDic.m_fnGetNext(it)))
        d->m_fnList(out, indent + 1);
}

// Feeds the sample byte by byte, as PdfObject does with a file. It is copied first because the
// handlers take a writable char*, and the inner block destroys dic before the copy it points into
// is freed.
void PdfDicObj::m_fnTest(KString& out)
{
    const size_t n = std::strlen(s_szTest);
    char* copy = new char[n + 1];
    std::memcpy(copy, s_szTest, n + 1);
    {
        PdfDicObj dic;
        bool ok = true;
        for (size_t i = 0; i < n && ok; ++i)
            ok = dic.m_fnProc(copy + i);
        if (ok && dic.m_fnIsEnd())
            dic.m_fnDebug(out, 0);
        else
            out << "Parsing Fail";
    }
    delete[] copy;
}

// ---- indirect object ----

const std::array<PdfBObj::Handler, PdfBObj::STATE_COUNT> PdfBObj::m_pfnParseHandle = {
    &PdfBObj::m_fnIdle, &PdfBObj::m_fnVer, &PdfBObj::m_fnStart,
    &PdfBObj::m_fnStartSp, &PdfBObj::m_fnBody, &PdfBObj::m_fnFin,
};

bool PdfBObj::m_fnProc(char* p)
{
    return (this->*m_pfnParseHandle[m_eState])(p);
}

bool PdfBObj::m_fnIdle(char* p)
{
    if (isSpace(*p))
        return true;
    if (!isDigit(*p))
        return false;
    m_pNum = p;
    m_eState = VER;
    return true;
}

// Reads the rest of the object number, the generation number and the "o" of "obj". Only the first
// separator is overwritten, so "7 0 obj" leaves m_pNum at "7". The byte is copied to c beforehand
// because in "7obj" the "o" itself becomes the zero byte. Any other character returns false and
// ends the parse.
bool PdfBObj::m_fnVer(char* p)
{
    const char c = *p;
    if (isDigit(c))
        return true;
    if (isSpace(c) || c == g_szPdfObjStart[0]) {
        if (!m_bNumCut) {
            *p = '\0';   // the object number ends here
            m_bNumCut = true;
        }
        if (c == g_szPdfObjStart[0])
            m_eState = START;
        return true;
    }
    return false;
}

// The "o" was used up in m_fnVer, so m_nStart has to be 1 on the first call: "b" is compared at 1,
// "j" at 2, and 3 completes the word.
bool PdfBObj::m_fnStart(char* p)
{
    if (*p != g_szPdfObjStart[m_nStart])
        return false;
    if (++m_nStart == 3)
        m_eState = START_SP;
    return true;
}

bool PdfBObj::m_fnStartSp(char* p)
{
    if (isSpace(*p))
        return true;
    m_eState = BODY;
    return m_fnBody(p);
}

// Does not leave BODY by itself: PdfBody watches for "endobj" and then calls m_fnEnd.
bool PdfBObj::m_fnBody(char* p)
{
    return m_Dic.m_fnProc(p);
}

bool PdfBObj::m_fnFin(char*)
{
    return true;
}

void PdfBObj::m_fnDebug(KString& out, int indent)
{
    listInto(out, [&](ListText& t) { m_fnList(t, indent); });
}

void PdfBObj::m_fnList(ListText& out, int indent)
{
    out.m_fnTabs(indent);
    out << "Object " << m_fnGetNumber() << "\r\n";
    m_Dic.m_fnList(out, indent + 1);
}

// ---- body ----

const std::array<PdfBody::Handler, PdfBody::STATE_COUNT> PdfBody::m_pfnParseHandle = {
    &PdfBody::m_fnIdle, &PdfBody::m_fnBody, &PdfBody::m_fnRefCheck, &PdfBody::m_fnFin,
};

bool PdfBody::m_fnProc(char* p)
{
    return (this->*m_pfnParseHandle[m_eState])(p);
}

// Prepares for more input but keeps the objects already listed, which PdfObject::m_fnStartXref
// relies on when an update follows. m_fnClear drops them as well.
void PdfBody::m_fnReset()
{
    m_eState = IDLE;
    m_pCur = nullptr;
    m_kwEnd.m_fnReset();
    m_kwXref.m_fnReset();
}

void PdfBody::m_fnClear()
{
    m_fnReset();
    m_listObj.m_fnClear();
}

// The "xref" matcher is fed before any branch, so the "x" that leads to REF_CHECK is already
// counted and m_fnRefCheck can complete the word. A digit opens a new object and is passed on to
// it, being the first digit of its number.
bool PdfBody::m_fnIdle(char* p)
{
    const char c = *p;
    if (m_kwXref.m_fnFeed(c)) {
        m_eState = FIN;
        return true;
    }
    if (isSpace(c))
        return true;
    if (isDigit(c)) {
        m_pCur = new PdfBObj;
        m_listObj.m_fnPushBack(m_pCur);
        m_kwEnd.m_fnReset();
        m_eState = BODY;
        return m_pCur->m_fnProc(p);
    }
    // A comment or other bytes outside any object: passed over to the line end.
    m_eState = REF_CHECK;
    return true;
}

// The object gets the byte first and may overwrite it with zero while ending its number, so the
// keywords are matched against the copy in c.
bool PdfBody::m_fnBody(char* p)
{
    const char c = *p;
    if (!m_pCur->m_fnProc(p))
        return false;
    if (m_kwEnd.m_fnFeed(c)) {
        m_pCur->m_fnEnd();
        m_pCur = nullptr;
        m_kwXref.m_fnReset();
        m_eState = IDLE;
        return true;
    }
    // An "xref" also ends the body while an object is open; that object stays in the list without
    // m_fnEnd having been called here.
    if (m_kwXref.m_fnFeed(c))
        m_eState = FIN;
    return true;
}

bool PdfBody::m_fnRefCheck(char* p)
{
    const char c = *p;
    if (m_kwXref.m_fnFeed(c))
        m_eState = FIN;
    else if (isLineEnd(c))
        m_eState = IDLE;
    return true;
}

bool PdfBody::m_fnFin(char*)
{
    return true;
}

void PdfBody::m_fnDebug(KString& out, int indent)
{
    listInto(out, [&](ListText& t) { m_fnList(t, indent); });
}

void PdfBody::m_fnList(ListText& out, int indent)
{
    out.m_fnTabs(indent);
    out << "Body " << m_listObj.m_fnGetSize() << "\r\n";
    Iterator it;
    while (auto* o = static_cast<PdfBObj*>(m_listObj.m_fnGetNext(it)))
        o->m_fnList(out, indent + 1);
}

// ---- cross-reference entry ----

const std::array<PdfRefObj::Handler, PdfRefObj::STATE_COUNT> PdfRefObj::m_pfnParseHandle = {
    &PdfRefObj::m_fnIdle, &PdfRefObj::m_fnSeg, &PdfRefObj::m_fnSegSp, &PdfRefObj::m_fnSeg,
    &PdfRefObj::m_fnSegSp, &PdfRefObj::m_fnSeg, &PdfRefObj::m_fnFin,
};

bool PdfRefObj::m_fnProc(char* p)
{
    return (this->*m_pfnParseHandle[m_eState])(p);
}

bool PdfRefObj::m_fnIdle(char* p)
{
    return m_fnSegSp(p);
}

// REF1, REF2, REF3: a segment runs up to white space.
bool PdfRefObj::m_fnSeg(char* p)
{
    if (!isSpace(*p))
        return true;
    *p = '\0';
    // Adding 1 goes from a segment to the gap behind it, so REF1_SP must directly follow REF1, and
    // REF2_SP must follow REF2.
    m_eState = m_eState == REF3 ? FIN : static_cast<State>(m_eState + 1);
    return true;
}

// IDLE, REF1_SP, REF2_SP: spaces and tabs before the next segment.
bool PdfRefObj::m_fnSegSp(char* p)
{
    if (*p == ' ' || *p == '\t')
        return true;
    if (isSpace(*p)) {
        m_eState = FIN;   // the line ends early
        return true;
    }
    // The state tells which segment begins: "0000000016 00000 n" is stored as "0000000016" at 0,
    // "00000" at 1 and "n" at 2.
    const unsigned seg = m_eState == IDLE ? 0 : m_eState == REF1_SP ? 1 : 2;
    m_pSeg[seg] = p;
    m_eState = seg == 0 ? REF1 : seg == 1 ? REF2 : REF3;
    return true;
}

bool PdfRefObj::m_fnFin(char*)
{
    return true;
}

void PdfRefObj::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) { m_fnList(t, indent); });
}

void PdfRefObj::m_fnList(ListText& out, int indent) const
{
    out.m_fnTabs(indent);
    out << "(" << m_fnGetSeg(0) << ")(" << m_fnGetSeg(1) << ")(" << m_fnGetSeg(2) << ")\r\n";
}

// ---- cross-reference section ----

const std::array<PdfReference::Handler, PdfReference::STATE_COUNT> PdfReference::m_pfnParseHandle = {
    &PdfReference::m_fnIdle, &PdfReference::m_fnSeg1, &PdfReference::m_fnSeg1Sp,
    &PdfReference::m_fnSeg2, &PdfReference::m_fnSeg2Sp, &PdfReference::m_fnRef, &PdfReference::m_fnFin,
};

// The handler runs first and may overwrite the byte, so the matcher uses the copy in c. "trailer"
// ends the section from whatever state it is in and closes an entry still open.
bool PdfReference::m_fnProc(char* p)
{
    const char c = *p;
    const bool ok = (this->*m_pfnParseHandle[m_eState])(p);
    if (m_eState != FIN && m_kwTrailer.m_fnFeed(c)) {
        if (m_pCur)
            m_pCur->m_fnEnd();
        m_pCur = nullptr;
        m_eState = FIN;
    }
    return ok;
}

// Starts another section but keeps the entries already read. After an update m_listRef therefore
// holds the entries of all sections, while the next digit replaces m_pSeg1 and m_pSeg2, which then
// describe the latest one.
void PdfReference::m_fnRestart()
{
    m_eState = IDLE;
    m_pCur = nullptr;
    m_kwTrailer.m_fnReset();
}

void PdfReference::m_fnClear()
{
    m_fnRestart();
    m_pSeg1 = m_pSeg2 = nullptr;
    m_listRef.m_fnClear();
}

// The section heading starts at the first digit. A heading "0 6" becomes m_pSeg1 "0" and m_pSeg2
// "6", each ended by a zero byte over the white space behind it.
bool PdfReference::m_fnIdle(char* p)
{
    if (isDigit(*p)) {
        m_pSeg1 = p;
        m_pSeg2 = nullptr;
        m_eState = SEG1;
    }
    return true;
}

bool PdfReference::m_fnSeg1(char* p)
{
    if (isSpace(*p)) {
        *p = '\0';
        m_eState = SEG1_SP;
    }
    return true;
}

bool PdfReference::m_fnSeg1Sp(char* p)
{
    if (isSpace(*p))
        return true;
    m_pSeg2 = p;
    m_eState = SEG2;
    return true;
}

bool PdfReference::m_fnSeg2(char* p)
{
    if (isSpace(*p)) {
        *p = '\0';
        m_eState = SEG2_SP;
    }
    return true;
}

// Only a digit opens an entry. Other bytes, such as the letters of "trailer", pass by here and are
// recognised in m_fnProc.
bool PdfReference::m_fnSeg2Sp(char* p)
{
    if (isDigit(*p)) {
        m_pCur = new PdfRefObj;
        m_listRef.m_fnPushBack(m_pCur);
        m_eState = REF;
        return m_pCur->m_fnProc(p);
    }
    return true;
}

// A line feed closes the entry and returns to SEG2_SP, where the next digit opens another.
bool PdfReference::m_fnRef(char* p)
{
    if (*p == '\n') {
        m_pCur->m_fnEnd();
        m_pCur = nullptr;
        m_eState = SEG2_SP;
        return true;
    }
    return m_pCur->m_fnProc(p);
}

bool PdfReference::m_fnFin(char*)
{
    return true;
}

void PdfReference::m_fnDebug(KString& out, int indent)
{
    listInto(out, [&](ListText& t) { m_fnList(t, indent); });
}

void PdfReference::m_fnList(ListText& out, int indent)
{
    out.m_fnTabs(indent);
    out << "Reference " << m_fnGetFirst() << " " << m_fnGetCount() << "\r\n";
    Iterator it;
    while (auto* r = static_cast<PdfRefObj*>(m_listRef.m_fnGetNext(it)))
        r->m_fnList(out, indent + 1);
}

// ---- whole file ----

const std::array<PdfObject::Handler, PdfObject::STATE_COUNT> PdfObject::m_pfnParseHandle = {
    &PdfObject::m_fnIdle, &PdfObject::m_fnHeader, &PdfObject::m_fnBody,
    &PdfObject::m_fnRef, &PdfObject::m_fnTailer, &PdfObject::m_fnStartXref,
};

PdfObject::~PdfObject()
{
    // The lists point into the buffer: empty them before it goes.
    m_Body.m_fnClear();
    m_Ref.m_fnClear();
    delete[] m_pData;
}

// Makes the object ready for another file. The lists are emptied before the buffer they point into
// is freed, and the matchers are reset because each may hold part of a word from earlier data.
void PdfObject::m_fnReset()
{
    m_Body.m_fnClear();
    m_Ref.m_fnClear();
    m_Header.m_fnReset();
    delete[] m_pData;
    m_pData = nullptr;
    m_nLen = 0;
    m_eState = IDLE;
    m_kwXref.m_fnReset();
    m_kwTrailer.m_fnReset();
    m_kwStartXref.m_fnReset();
    m_kwEof.m_fnReset();
}

// Works on its own copy, since the handlers write into it and the results point into it. The added
// zero byte ends any text that runs to the end of the file. False means no data, no memory or a
// byte some handler refused; objects read until then remain. True only needs a finished header, so
// a file cut off before its trailer still succeeds.
bool PdfObject::m_fnParse(const char* data, unsigned length)
{
    m_fnReset();
    if (!data || length == 0)
        return false;
    // Widened before the addition, so the largest unsigned length does not wrap to 0 where size_t
    // is wider.
    m_pData = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (!m_pData)
        return false;
    std::memcpy(m_pData, data, length);
    m_pData[length] = '\0';
    m_nLen = length;

    try {
        for (unsigned i = 0; i < m_nLen; ++i) {
            if (!(this->*m_pfnParseHandle[m_eState])(m_pData + i))
                return false;
        }
    } catch (const std::bad_alloc&) {
        return false;   // what was read so far stays
    }
    return m_eState != IDLE && m_eState != HEADER;
}

bool PdfObject::m_fnIdle(char* p)
{
    if (isSpace(*p))
        return true;
    m_eState = HEADER;
    return m_fnHeader(p);
}

bool PdfObject::m_fnHeader(char* p)
{
    if (!m_Header.m_fnProc(p))
        return false;
    if (!m_Header.m_fnIsEnd())
        return true;
    m_eState = BODY;
    return m_Header.m_fnHandsOn() ? m_fnBody(p) : true;
}

// PdfBody matches "xref" too and stops taking objects, while this matcher moves the whole parse on
// to REF. The restart and reset clear what an earlier section left behind.
bool PdfObject::m_fnBody(char* p)
{
    const char c = *p;
    if (!m_Body.m_fnProc(p))
        return false;
    if (m_kwXref.m_fnFeed(c)) {
        m_Ref.m_fnRestart();
        m_kwTrailer.m_fnReset();
        m_eState = REF;
    }
    return true;
}

// m_Ref has its own "trailer" matcher, which m_fnBody reset together with this one, so both
// complete on the same byte.
bool PdfObject::m_fnRef(char* p)
{
    const char c = *p;
    if (!m_Ref.m_fnProc(p))
        return false;
    if (m_kwTrailer.m_fnFeed(c)) {
        m_kwStartXref.m_fnReset();
        m_eState = TAILER;
    }
    return true;
}

// The trailer's content is passed over; only "startxref" matters here.
bool PdfObject::m_fnTailer(char* p)
{
    if (m_kwStartXref.m_fnFeed(*p)) {
        m_kwEof.m_fnReset();
        m_eState = STARTXREF;
    }
    return true;
}

// The offset after "startxref" is skipped, because the file is read from front to back and not by
// its offsets.
bool PdfObject::m_fnStartXref(char* p)
{
    if (m_kwEof.m_fnFeed(*p)) {
        // An update may follow: its objects join the body.
        m_Body.m_fnReset();
        m_kwXref.m_fnReset();
        m_eState = BODY;
    }
    return true;
}

// Asks the first dictionary of each object; later ones in the same object are not asked. The part
// up to the first "+" is dropped, so "ABCDEF+Arial-BoldMT" is added as "Arial-BoldMT". A missing
// BaseFont gives an empty name, which is skipped, and m_fnHasKey keeps names already in out from
// being added again.
void PdfObject::m_fnUsingFont(FontResult& out)
{
    Iterator it;
    try {
        while (auto* o = static_cast<PdfBObj*>(m_Body.m_fnGetObjects().m_fnGetNext(it))) {
            PdfDicObj& dic = o->m_fnGetDic();
            if (dic.m_fnIsFont()) {
                const char* base = dic.GET("BaseFont");
                const char* plus = std::strchr(base, '+');
                const char* name = plus ? plus + 1 : base;
                if (*name && !out.m_fnHasKey(name))
                    out.m_fnAdd(new FontResultItem(name, name));
            }
            // One grid at a time: a file of many large dictionaries never holds them all.
            dic.m_fnReleaseMatrix();
        }
    } catch (const std::bad_alloc&) {
        // The names found so far stay.
    }
}

// Calls the m_fnList methods, not m_fnDebug, so that the three parts share one ListText.
void PdfObject::m_fnDebug(KString& out)
{
    listInto(out, [&](ListText& t) {
        t << "PDF\r\n";
        m_Header.m_fnList(t, 1);
        m_Body.m_fnList(t, 1);
        m_Ref.m_fnList(t, 1);
    });
}

// Reads nothing from this object: the listing depends on result alone.
void PdfObject::m_fnDebugFont(FontResult& result, KString& out)
{
    g_fnDebugFont(result, out);
}

} // namespace nsHWP
