// HWP 5.0 document model: the fonts that the first body section really uses.
#pragma once

#include "docfonts/StlContainer.h"

#include <cstdint>
#include <vector>

namespace nsHWP {

class FontResult;
class HwpObject;
class KString;

enum HwpTag : uint32_t {
    HWPTAG_ID_MAPPINGS = 17,
    HWPTAG_FACE_NAME = 19,
    HWPTAG_CHAR_SHAPE = 21,
    HWPTAG_PARA_HEADER = 66,
    HWPTAG_PARA_TEXT = 67,
    HWPTAG_PARA_CHAR_SHAPE = 68,
};

// Largest inflated DocInfo or section stream; a larger one refuses the document.
constexpr uint64_t kHwpStreamLimit = 64ull << 20;

// Inflates a raw deflate stream (no zlib header) into a new buffer (caller owns it).
// False when the data is not a whole deflate stream or would inflate beyond `limit` bytes.
bool g_fnInflate(const char* src, uint64_t srcLen, uint64_t limit, char*& dst, uint64_t& dstLen);

// One record of a record stream: a 32-bit header (tag bits 0-9, level 10-19, body size
// 20-31; a size of 0xFFF means the size follows as a further 32-bit number) and its body.
class HwpRecord {
public:
    // Reads the record at `pos`; false when its header or body would pass the end.
    // On success the next position is always beyond `pos`.
    bool m_fnParse(const char* buffer, uint64_t length, uint64_t pos);

    uint32_t m_fnGetTag() const { return m_nTag; }
    uint32_t m_fnGetLevel() const { return m_nLevel; }
    uint32_t m_fnGetSize() const { return m_nSize; }
    const char* m_fnGetBody() const { return m_pBody; }
    uint64_t m_fnGetBodyPos() const { return m_nBodyPos; }
    uint64_t m_fnGetNext() const { return m_nNext; }
    // Header and body together.
    uint64_t m_fnGetTotal() const { return m_nTotal; }

    // Listings: the tag line alone, and the whole record with its body's fields.
    void m_fnPrintRCStart(KString& out) const;
    void m_fnDebug(KString& out) const;

private:
    uint32_t m_nTag = 0;
    uint32_t m_nLevel = 0;
    uint32_t m_nSize = 0;
    const char* m_pBody = nullptr;
    uint64_t m_nBodyPos = 0;
    uint64_t m_nNext = 0;
    uint64_t m_nTotal = 0;
};

// Where a record body lies in its stream.
struct HwpRecordRef {
    uint32_t offset;
    uint32_t size;
};

class HwpHeader {
public:
    explicit HwpHeader(HwpObject* doc) : m_pDoc(doc) {}
    HwpObject* m_fnGetDoc() const { return m_pDoc; }

private:
    HwpObject* m_pDoc;
};

// The ID-mappings body: a sequence of 32-bit counts.
class HwpMapping {
public:
    HwpMapping(const char* body, uint32_t size) : m_pBody(body), m_nSize(size) {}
    unsigned m_fnGetNum() const { return m_nSize / 4; }
    // The i-th count, 0 past the end.
    uint32_t m_fnGetCount(unsigned i) const;
    void m_fnDebug(KString& out, int indent) const;

private:
    const char* m_pBody;
    uint32_t m_nSize;
};

class HwpParaHeader {
public:
    HwpParaHeader(const char* body, uint32_t size) : m_pBody(body), m_nSize(size) {}
    const char* m_fnGetBody() const { return m_pBody; }
    uint32_t m_fnGetSize() const { return m_nSize; }
    void m_fnDebug(KString& out, int indent) const;

private:
    const char* m_pBody;
    uint32_t m_nSize;
};

class HwpParaText {
public:
    // text: UTF-16LE units as stored; length in units.
    HwpParaText(const char* text, uint32_t length) : m_pText(text), m_nLength(length) {}
    const char* m_fnGetText() const { return m_pText; }
    uint32_t m_fnGetLength() const { return m_nLength; }
    void m_fnDebug(KString& out, int indent) const;

private:
    const char* m_pText;
    uint32_t m_nLength;
};

class HwpFace : public StlObject {
public:
    HwpFace() = default;
    HwpFace(HwpObject* doc, unsigned faceNo, const char* body, uint32_t size);
    HwpObject* m_fnGetDoc() const { return m_pDoc; }

    unsigned m_fnGetFaceNo() const { return m_nFaceNo; }
    const char* m_fnGetBody() const { return m_pBody; }
    uint32_t m_fnGetSize() const { return m_nSize; }
    // Whether the body holds the whole name (3 + 2n bytes).
    bool m_fnIsValid() const { return m_bValid; }
    unsigned m_fnGetNameLength() const { return m_nNameLen; }
    // The name's UTF-16LE bytes (unaligned), or null when the record is short.
    const char* m_fnGetName() const { return m_bValid ? m_pBody + 3 : nullptr; }
    // The alternate-font and default-font parts, or null when absent or cut short. The
    // parts follow the name in the order of their attribute bits: alternate font (bit 7),
    // ten bytes of font type information (bit 6), default font (bit 5).
    const char* m_fnGetAltFont() const { return m_pAltFont; }
    const char* m_fnGetDefaultFont() const { return m_pDefaultFont; }
    void m_fnDebug(KString& out, int indent) const;

private:
    HwpObject* m_pDoc = nullptr;
    unsigned m_nFaceNo = 0;
    const char* m_pBody = nullptr;
    uint32_t m_nSize = 0;
    bool m_bValid = false;
    unsigned m_nNameLen = 0;
    const char* m_pAltFont = nullptr;
    const char* m_pDefaultFont = nullptr;
};

class HwpCharShape : public StlObject {
public:
    // Language groups of the seven face ids, in record order.
    enum Lang { KOR, ENG, CHN, JPN, ETC, SIM, USR };

    HwpCharShape() = default;
    HwpCharShape(HwpObject* doc, unsigned shapeNo, const char* body, uint32_t size);
    HwpObject* m_fnGetDoc() const { return m_pDoc; }

    unsigned m_fnGetShapeNo() const { return m_nShapeNo; }
    const char* m_fnGetBody() const { return m_pBody; }
    uint32_t m_fnGetSize() const { return m_nSize; }
    bool m_fnHasFaceId(Lang lang = KOR) const;
    // The face id of a language group; 0 when the body is too short.
    uint16_t m_fnGetFaceId(Lang lang = KOR) const;
    void m_fnDebug(KString& out, int indent) const;

private:
    HwpObject* m_pDoc = nullptr;
    unsigned m_nShapeNo = 0;
    const char* m_pBody = nullptr;
    uint32_t m_nSize = 0;
};

// One (text position, character-shape id) pair of a paragraph.
class HwpParaCharShapeEle : public StlObject {
public:
    HwpParaCharShapeEle(HwpObject* doc, unsigned eleNo, const char* pair) : m_pDoc(doc), m_nEleNo(eleNo), m_pPair(pair) {}
    HwpObject* m_fnGetDoc() const { return m_pDoc; }
    unsigned m_fnGetEleNo() const { return m_nEleNo; }
    uint32_t m_fnGetPos() const;
    uint32_t m_fnGetShapeId() const;
    void m_fnDebug(KString& out, int indent) const;

private:
    HwpObject* m_pDoc;
    unsigned m_nEleNo;
    const char* m_pPair;
};

class HwpParaCharShape : public StlObject {
public:
    HwpParaCharShape(HwpObject* doc, unsigned paraNo, const char* body, uint32_t size);
    HwpObject* m_fnGetDoc() const { return m_pDoc; }

    unsigned m_fnGetParaNo() const { return m_nParaNo; }
    unsigned m_fnGetPairs() const { return m_nPairs; }
    const char* m_fnGetBody() const { return m_pBody; }
    // The pairs as a list, made when first asked for.
    StlList& m_fnGetElements();
    void m_fnDebug(KString& out, int indent);

private:
    HwpObject* m_pDoc;
    unsigned m_nPairs;
    unsigned m_nParaNo;
    const char* m_pBody;
    StlList m_listEle;
    bool m_bBuilt = false;
};

class HwpSection : public StlObject {
public:
    HwpSection(HwpObject* doc, char* buffer, unsigned length);
    HwpObject* m_fnGetDoc() const { return m_pDoc; }
    ~HwpSection() override;

    const char* m_fnGetBuffer() const { return m_pBuf; }
    unsigned m_fnGetLength() const { return m_nLen; }
    // Where each PARA_CHAR_SHAPE body lies, in record order.
    const std::vector<HwpRecordRef>& m_fnGetParaCharShapeRefs() const { return m_vecParaCharShape; }
    // The paragraph char-shape lists as objects, made when first asked for.
    StlList& m_fnGetParaCharShapes();
    StlList& m_fnGetParaHeaders() { return m_listParaHeader; }
    void m_fnDebug(KString& out, int indent, unsigned number);

private:
    HwpObject* m_pDoc;
    StlList m_listParaCharShape;
    StlList m_listParaHeader;   // always empty
    char* m_pBuf;
    unsigned m_nLen;
    std::vector<HwpRecordRef> m_vecParaCharShape;
    bool m_bBuilt = false;
};

class HwpDocInfo {
public:
    explicit HwpDocInfo(HwpObject* doc) : m_pDoc(doc) {}
    ~HwpDocInfo();
    HwpDocInfo(const HwpDocInfo&) = delete;
    HwpDocInfo& operator=(const HwpDocInfo&) = delete;

    void m_fnParse(char* buffer, unsigned length);

    HwpObject* m_fnGetDoc() const { return m_pDoc; }
    const char* m_fnGetBuffer() const { return m_pBuf; }
    unsigned m_fnGetLength() const { return m_nLen; }
    // The last ID-mappings body, or null.
    const char* m_fnGetMapping() const { return m_pMapping; }
    uint32_t m_fnGetMappingSize() const { return m_nMappingSize; }
    const std::vector<HwpRecordRef>& m_fnGetFaceRefs() const { return m_vecFace; }
    const std::vector<HwpRecordRef>& m_fnGetCharShapeRefs() const { return m_vecCharShape; }

    // Face and char-shape objects in record order, made when first asked for.
    StlList& m_fnGetFaces();
    StlList& m_fnGetCharShapes();
    HwpFace* m_fnGetFace(unsigned number);
    HwpCharShape* m_fnGetCharShape(unsigned number);
    void m_fnDebug(KString& out, int indent);

private:
    void m_fnBuild();

    HwpObject* m_pDoc;
    const char* m_pMapping = nullptr;
    uint32_t m_nMappingSize = 0;
    StlList m_listFace;
    StlList m_listCharShape;
    char* m_pBuf = nullptr;
    unsigned m_nLen = 0;
    std::vector<HwpRecordRef> m_vecFace;
    std::vector<HwpRecordRef> m_vecCharShape;
    std::vector<HwpFace*> m_indexFace;
    std::vector<HwpCharShape*> m_indexCharShape;
    bool m_bBuilt = false;
};

class HwpBodyText {
public:
    explicit HwpBodyText(HwpObject* doc) : m_pDoc(doc) {}
    HwpBodyText(const HwpBodyText&) = delete;
    HwpBodyText& operator=(const HwpBodyText&) = delete;

    HwpObject* m_fnGetDoc() const { return m_pDoc; }
    StlList& m_fnGetSections() { return m_listSection; }
    void m_fnDebug(KString& out, int indent);

private:
    HwpObject* m_pDoc;
    StlList m_listSection;
};

class HwpObject {
public:
    HwpObject();
    ~HwpObject();
    HwpObject(const HwpObject&) = delete;
    HwpObject& operator=(const HwpObject&) = delete;

    // Takes the FileHeader buffer over; false (no version, no flags) when shorter than 37 bytes.
    bool m_fnParseHeader(char* buffer, unsigned length);
    // Takes the (uncompressed) DocInfo buffer over and indexes its faces and char shapes.
    void m_fnParseDocInfo(char* buffer, unsigned length);
    // Takes one (uncompressed) section buffer over; `section` is not used.
    void m_fnParseSections(int section, char* buffer, unsigned length);
    // Adds the names of the faces that the sections' text uses, as Hangul face, to `out`.
    void m_fnUsingFont(FontResult& out);

    HwpFace* m_fnGetFace(unsigned number);
    HwpCharShape* m_fnGetCharShape(unsigned number);

    unsigned char m_fnGetMajor() const { return m_nMajor; }
    unsigned char m_fnGetMinor() const { return m_nMinor; }
    unsigned char m_fnGetBuild() const { return m_nBuild; }
    unsigned char m_fnGetRevision() const { return m_nRevision; }
    bool m_fnIsCompressed() const { return m_bCompressed; }
    bool m_fnIsPassword() const { return m_bPassword; }
    unsigned m_fnGetFaceCount() const { return m_nFaceCnt; }
    unsigned m_fnGetCharShapeCount() const { return m_nCharShapeCnt; }
    HwpDocInfo& m_fnGetDocInfo() { return m_DocInfo; }
    HwpBodyText& m_fnGetBodyText() { return m_BodyText; }

    // Nested listing of the model, and of a result's names.
    void m_fnDebug(KString& out);
    void m_fnDebugFont(FontResult& result, KString& out);

private:
    friend class HwpDocInfo;

    unsigned char m_nMajor = 0;
    unsigned char m_nMinor = 0;
    unsigned char m_nBuild = 0;
    unsigned char m_nRevision = 0;
    bool m_bCompressed = false;
    bool m_bPassword = false;
    unsigned m_nFaceCnt = 0;
    unsigned m_nCharShapeCnt = 0;
    HwpDocInfo m_DocInfo;
    HwpBodyText m_BodyText;
    HwpFace m_EmptyFace;
    HwpCharShape m_EmptyCharShape;
    char* m_pHeader = nullptr;
};

} // namespace nsHWP
