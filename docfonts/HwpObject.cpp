/*
 * Inflates raw deflate data, walks HWP record streams and works out which font names the text
 * uses. Parsing notes only the offset and size of the records of interest; face, shape and
 * paragraph objects are built from those notes on first request and point into the stream buffers,
 * so a buffer must outlive them. The parse functions take their buffers over and free them with
 * delete[]. m_fnUsingFont looks ids from the sections up in the DocInfo records, so DocInfo and
 * the sections must be parsed before it is called.
 */
#include "docfonts/HwpObject.h"

#include "docfonts/Bytes.h"
#include "docfonts/FontResult.h"
#include "docfonts/WString.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace nsHWP {

// ---- inflating ----

bool g_fnInflate(const char* src, uint64_t srcLen, uint64_t limit, char*& dst, uint64_t& dstLen)
{
    // Cleared first, so every failing return leaves null and 0 behind.
    dst = nullptr;
    dstLen = 0;
    z_stream zs{};
    // Negative window bits tell zlib to expect raw deflate data with a window of up to 32 KB and
    // no header or checksum.
    if (inflateInit2(&zs, -15) != Z_OK)
        return false;
    // Declared only after a successful init, this guard releases zlib's state on each later
    // return.
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&zs};

    // One byte beyond the limit tells an over-long stream from one of exactly the limit.
    const uint64_t hardCap = limit + 1;
    // First guess is four times the input, but at least 64 KB and at most hardCap: 10,000 bytes
    // start with 65,536, 100,000 with 400,000 if the limit allows.
    uint64_t cap = std::min<uint64_t>(hardCap, std::max<uint64_t>(64 * 1024, srcLen * 4));
    std::unique_ptr<char[]> out(new char[cap]);
    uint64_t produced = 0;
    uint64_t consumed = 0;

    for (;;) {
        // avail_in is only an unsigned int, so longer input goes in by pieces. A new piece waits
        // until the last is used up, or unread bytes would be lost.
        if (zs.avail_in == 0 && consumed < srcLen) {
            const uint64_t chunk = std::min<uint64_t>(srcLen - consumed, UINT_MAX);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src + consumed));
            zs.avail_in = static_cast<uInt>(chunk);
            consumed += chunk;
        }
        // A full buffer at hardCap already holds limit + 1 bytes, so the stream is too long.
        // Otherwise growing here guarantees inflate some room in each round.
        if (produced == cap) {
            if (cap == hardCap)
                return false;
            const uint64_t grown = std::min<uint64_t>(hardCap, cap * 2);
            std::unique_ptr<char[]> bigger(new char[grown]);
            std::memcpy(bigger.get(), out.get(), produced);
            out = std::move(bigger);
            cap = grown;
        }
        const uint64_t room = std::min<uint64_t>(cap - produced, UINT_MAX);
        // Set anew each round, because growing moves the buffer.
        zs.next_out = reinterpret_cast<Bytef*>(out.get() + produced);
        zs.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (rc == Z_STREAM_END)
            break;
        // Z_BUF_ERROR only means that no progress was possible. With output room left and no input
        // to come, another round would loop for ever.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && consumed == srcLen)
            return false;   // the stream ends before its end marker
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return false;
    }
    // A stream of exactly limit + 1 bytes can reach its end marker in the call that fills the
    // buffer, and so miss the test in the loop.
    if (produced > limit)
        return false;
    dst = out.release();
    dstLen = produced;
    return true;
}

// ---- records ----

bool HwpRecord::m_fnParse(const char* buffer, uint64_t length, uint64_t pos)
{
    // The order matters: pos is checked against length first, since the unsigned subtraction would
    // wrap. A null buffer fails here too, which ends the callers' loops at once.
    if (!buffer || pos > length || length - pos < 4)
        return false;
    // For example 0x04A00415 gives size 0x04A = 74, level 1 and tag 0x015 = 21; the next record
    // then starts 78 bytes after pos.
    const uint32_t header = le32(buffer + pos);
    uint32_t size = header >> 20;
    uint64_t bodyPos = pos + 4;
    if (size == 0xFFF) {
        if (length - bodyPos < 4)
            return false;
        size = le32(buffer + bodyPos);
        bodyPos += 4;
    }
    // bodyPos is at most length here, so the subtraction can't wrap. The members are set only
    // after this last check, so a failed call leaves them unchanged.
    if (size > length - bodyPos)
        return false;
    m_nTag = header & 0x3FF;
    m_nLevel = (header >> 10) & 0x3FF;
    m_nSize = size;
    m_pBody = buffer + bodyPos;
    m_nBodyPos = bodyPos;
    m_nNext = bodyPos + size;
    m_nTotal = m_nNext - pos;
    return true;
}

uint32_t HwpMapping::m_fnGetCount(unsigned i) const
{
    // m_fnGetNum rounds down, so a cut-off last count isn't read: 10 bytes hold two counts, and i
    // = 2 gives 0.
    if (!m_pBody || i >= m_fnGetNum())
        return 0;
    return le32(m_pBody + 4ull * i);
}

// ---- faces and char shapes ----

HwpFace::HwpFace(HwpObject* doc, unsigned faceNo, const char* body, uint32_t size)
    : m_pDoc(doc), m_nFaceNo(faceNo), m_pBody(body), m_nSize(size)
{
    if (!body || size < 3)
        return;
    // Kept even when the name doesn't fit, so m_fnGetNameLength can be nonzero while m_fnGetName
    // returns null.
    m_nNameLen = le16(body + 1);
    const uint64_t nameEnd = 3 + 2ull * m_nNameLen;
    if (nameEnd > size)
        return;
    // Validity depends on the name alone; a cut-off optional part leaves the face valid.
    m_bValid = true;
    const unsigned char attr = static_cast<unsigned char>(body[0]);
    // pos never passes size, which keeps the size - pos tests below from wrapping. A part that is
    // cut short moves pos to size, so the parts after it count as absent.
    uint64_t pos = nameEnd;
    // Alternate font: a type byte, a 16-bit length and the name.
    if (attr & 0x80) {
        if (size - pos >= 3) {
            // With a 4-unit name pos is 11; an alternate name of 2 units then ends at 11 + 3 + 4 =
            // 18.
            const uint64_t altEnd = pos + 3 + 2ull * le16(body + pos + 1);
            if (altEnd <= size) {
                m_pAltFont = body + pos;
                pos = altEnd;
            } else {
                pos = size;
            }
        } else {
            pos = size;
        }
    }
    // Font type information: ten bytes (family, serif style, weight, ...) between the two.
    if (attr & 0x40)
        pos = size - pos >= 10 ? pos + 10 : size;
    // Default font: a 16-bit length and the name.
    if ((attr & 0x20) && size - pos >= 2 && pos + 2 + 2ull * le16(body + pos) <= size)
        m_pDefaultFont = body + pos;
}

HwpCharShape::HwpCharShape(HwpObject* doc, unsigned shapeNo, const char* body, uint32_t size)
    : m_pDoc(doc), m_nShapeNo(shapeNo), m_pBody(body), m_nSize(size)
{
}

bool HwpCharShape::m_fnHasFaceId(Lang lang) const
{
    // Each id takes two bytes, so ENG (1) needs a body of at least 4 bytes.
    return m_pBody && m_nSize >= 2u * (static_cast<unsigned>(lang) + 1);
}

uint16_t HwpCharShape::m_fnGetFaceId(Lang lang) const
{
    // 0 is also a real face number; use m_fnHasFaceId to tell the two apart.
    return m_fnHasFaceId(lang) ? le16(m_pBody + 2 * static_cast<unsigned>(lang)) : 0;
}

uint32_t HwpParaCharShapeEle::m_fnGetPos() const
{
    // Reads without a bounds check: m_fnGetElements creates elements only for whole 8-byte pairs.
    return le32(m_pPair);
}

uint32_t HwpParaCharShapeEle::m_fnGetShapeId() const
{
    return le32(m_pPair + 4);
}

HwpParaCharShape::HwpParaCharShape(HwpObject* doc, unsigned paraNo, const char* body, uint32_t size)
    : m_pDoc(doc), m_nPairs(size / 8), m_nParaNo(paraNo), m_pBody(body)
{
}

StlList& HwpParaCharShape::m_fnGetElements()
{
    // Built once; later calls return the same list. Since m_nPairs is size / 8, a 20-byte body
    // gives two elements and its last 4 bytes are ignored.
    if (!m_bBuilt) {
        m_bBuilt = true;
        for (unsigned i = 0; i < m_nPairs; ++i)
            m_listEle.m_fnPushBack(new HwpParaCharShapeEle(m_pDoc, i, m_pBody + 8ull * i));
    }
    return m_listEle;
}

// ---- sections ----

HwpSection::HwpSection(HwpObject* doc, char* buffer, unsigned length)
    : m_pDoc(doc), m_pBuf(buffer), m_nLen(buffer ? length : 0)
{
    HwpRecord rec;
    // The walk stops at the first record that doesn't parse and keeps those found before it.
    // Offsets fit 32 bits because the length is an unsigned int.
    for (uint64_t pos = 0; rec.m_fnParse(m_pBuf, m_nLen, pos); pos = rec.m_fnGetNext())
        if (rec.m_fnGetTag() == HWPTAG_PARA_CHAR_SHAPE)
            m_vecParaCharShape.push_back({static_cast<uint32_t>(rec.m_fnGetBodyPos()), rec.m_fnGetSize()});
}

HwpSection::~HwpSection()
{
    // The list objects point into m_pBuf, so the lists are emptied before it is freed.
    m_listParaCharShape.m_fnClear();
    m_listParaHeader.m_fnClear();
    delete[] m_pBuf;
}

StlList& HwpSection::m_fnGetParaCharShapes()
{
    if (!m_bBuilt) {
        m_bBuilt = true;
        unsigned n = 0;
        // Paragraph numbers count the PARA_CHAR_SHAPE records from 0, not the records of the
        // section.
        for (const HwpRecordRef& r : m_vecParaCharShape)
            m_listParaCharShape.m_fnPushBack(new HwpParaCharShape(m_pDoc, n++, m_pBuf + r.offset, r.size));
    }
    return m_listParaCharShape;
}

// ---- DocInfo ----

HwpDocInfo::~HwpDocInfo()
{
    m_listFace.m_fnClear();
    m_listCharShape.m_fnClear();
    delete[] m_pBuf;
}

void HwpDocInfo::m_fnParse(char* buffer, unsigned length)
{
    // Everything derived from the old buffer is dropped before that buffer is freed. Objects and
    // pointers obtained earlier must not be used after this call.
    m_listFace.m_fnClear();
    m_listCharShape.m_fnClear();
    m_indexFace.clear();
    m_indexCharShape.clear();
    m_vecFace.clear();
    m_vecCharShape.clear();
    m_pMapping = nullptr;
    m_nMappingSize = 0;
    m_bBuilt = false;
    delete[] m_pBuf;
    m_pBuf = buffer;
    m_nLen = buffer ? length : 0;

    HwpRecord rec;
    for (uint64_t pos = 0; rec.m_fnParse(m_pBuf, m_nLen, pos); pos = rec.m_fnGetNext()) {
        const HwpRecordRef ref{static_cast<uint32_t>(rec.m_fnGetBodyPos()), rec.m_fnGetSize()};
        switch (rec.m_fnGetTag()) {
        case HWPTAG_CHAR_SHAPE:
            // The position in this vector is the shape's id: the third CHAR_SHAPE record is shape
            // 2. Faces are numbered the same way, so no such record may be left out, even a short
            // one.
            m_vecCharShape.push_back(ref);
            ++m_pDoc->m_nCharShapeCnt;
            break;
        case HWPTAG_FACE_NAME:
            m_vecFace.push_back(ref);
            ++m_pDoc->m_nFaceCnt;
            break;
        case HWPTAG_ID_MAPPINGS:
            // Points into m_pBuf, and a later ID-mappings record replaces an earlier one.
            m_pMapping = rec.m_fnGetBody();
            m_nMappingSize = rec.m_fnGetSize();
            break;
        default:
            break;
        }
    }
}

void HwpDocInfo::m_fnBuild()
{
    if (m_bBuilt)
        return;
    m_bBuilt = true;
    unsigned n = 0;
    for (const HwpRecordRef& r : m_vecFace) {
        auto* face = new HwpFace(m_pDoc, n++, m_pBuf + r.offset, r.size);
        m_listFace.m_fnPushBack(face);
        // The index holds the same pointers as the list, for direct access by number.
        m_indexFace.push_back(face);
    }
    n = 0;
    for (const HwpRecordRef& r : m_vecCharShape) {
        auto* shape = new HwpCharShape(m_pDoc, n++, m_pBuf + r.offset, r.size);
        m_listCharShape.m_fnPushBack(shape);
        m_indexCharShape.push_back(shape);
    }
}

StlList& HwpDocInfo::m_fnGetFaces()
{
    m_fnBuild();
    return m_listFace;
}

StlList& HwpDocInfo::m_fnGetCharShapes()
{
    m_fnBuild();
    return m_listCharShape;
}

HwpFace* HwpDocInfo::m_fnGetFace(unsigned number)
{
    // Tested against the record refs because the index is empty until m_fnBuild has run;
    // afterwards both have the same size.
    if (number >= m_vecFace.size())
        return nullptr;
    m_fnBuild();
    return m_indexFace[number];
}

HwpCharShape* HwpDocInfo::m_fnGetCharShape(unsigned number)
{
    if (number >= m_vecCharShape.size())
        return nullptr;
    m_fnBuild();
    return m_indexCharShape[number];
}

// ---- document ----

HwpObject::HwpObject() : m_DocInfo(this), m_BodyText(this)
{
}

HwpObject::~HwpObject()
{
    m_BodyText.m_fnGetSections().m_fnClear();
    delete[] m_pHeader;
}

bool HwpObject::m_fnParseHeader(char* buffer, unsigned length)
{
    delete[] m_pHeader;
    // The buffer is kept even when it is too short and the call returns false, so the caller must
    // not free it in either case.
    m_pHeader = buffer;
    if (!buffer || length < 37)
        return false;
    // The version is stored lowest part first: bytes 0, 3, 0, 5 mean 5.0.3.0.
    m_nRevision = static_cast<unsigned char>(buffer[32]);
    m_nBuild = static_cast<unsigned char>(buffer[33]);
    m_nMinor = static_cast<unsigned char>(buffer[34]);
    m_nMajor = static_cast<unsigned char>(buffer[35]);
    const unsigned char flags = static_cast<unsigned char>(buffer[36]);
    m_bCompressed = (flags & 0x01) != 0;
    m_bPassword = (flags & 0x02) != 0;
    return true;
}

void HwpObject::m_fnParseDocInfo(char* buffer, unsigned length)
{
    m_DocInfo.m_fnParse(buffer, length);
}

void HwpObject::m_fnParseSections(int /*section*/, char* buffer, unsigned length)
{
    std::unique_ptr<char[]> owned(buffer);
    auto* section = new HwpSection(this, owned.release(), length);
    m_BodyText.m_fnGetSections().m_fnPushBack(section);
}

void HwpObject::m_fnUsingFont(FontResult& out)
{
    // Works on the raw refs, so no model objects are built. Without DocInfo this is null, but
    // shapes is then empty and every pair is skipped before it is read.
    const char* info = m_DocInfo.m_fnGetBuffer();
    const std::vector<HwpRecordRef>& faces = m_DocInfo.m_fnGetFaceRefs();
    const std::vector<HwpRecordRef>& shapes = m_DocInfo.m_fnGetCharShapeRefs();
    // A face is looked at once, however many pairs point at it.
    std::vector<bool> offered(faces.size(), false);

    Iterator it;
    StlList& sections = m_BodyText.m_fnGetSections();
    while (auto* section = static_cast<HwpSection*>(sections.m_fnGetNext(it))) {
        const char* buf = section->m_fnGetBuffer();
        for (const HwpRecordRef& para : section->m_fnGetParaCharShapeRefs()) {
            const unsigned pairs = para.size / 8;
            for (unsigned k = 0; k < pairs; ++k) {
                // The + 4 skips the pair's text position. A pair with shape id 5 leads to
                // shapes[5]; if that body starts with face id 3, faces[3] supplies the name.
                const uint32_t shapeId = le32(buf + para.offset + 8ull * k + 4);
                if (shapeId >= shapes.size() || shapes[shapeId].size < 2)
                    continue;
                // Only the first of the seven ids, the KOR one, is followed.
                const uint16_t faceId = le16(info + shapes[shapeId].offset);
                if (faceId >= faces.size() || offered[faceId])
                    continue;
                // Marked before the name is checked, so a malformed face isn't examined again
                // either.
                offered[faceId] = true;
                const HwpRecordRef& face = faces[faceId];
                if (face.size < 3)
                    continue;
                const unsigned n = le16(info + face.offset + 1);
                // The same rule as in HwpFace: n counts 16-bit units, so 4 units need 11 bytes.
                if (3 + 2ull * n > face.size)
                    continue;
                WString name;
                const char* key = name.UC(info + face.offset + 3, n);
                // Different face ids can carry the same name; the key keeps the second one out.
                if (out.m_fnHasKey(key))
                    continue;
                const char* narrow = name;
                const char16_t* units = name;
                out.m_fnAdd(new FontResultItem(key, narrow, units, n));
            }
        }
    }
}

HwpFace* HwpObject::m_fnGetFace(unsigned number)
{
    HwpFace* face = m_DocInfo.m_fnGetFace(number);
    // Unlike the HwpDocInfo lookup this never returns null. An unknown number gives the shared
    // empty face, whose m_fnIsValid is false.
    return face ? face : &m_EmptyFace;
}

HwpCharShape* HwpObject::m_fnGetCharShape(unsigned number)
{
    HwpCharShape* shape = m_DocInfo.m_fnGetCharShape(number);
    // The shared empty shape has no body, so m_fnHasFaceId is false and its face ids read as 0.
    return shape ? shape : &m_EmptyCharShape;
}

} // namespace nsHWP
