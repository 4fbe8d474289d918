/*
 * Prints HWP records and the parsed document model as indented text. There are two routes:
 * HwpRecord::m_fnDebug dumps one record's bytes and picks a decoder struct by tag, while
 * HwpObject::m_fnDebug goes down from the document to its faces, shapes, sections and paragraphs.
 * Decoder structs read a record body and print its fields in m_fnList. The m_fnDebug methods give
 * listInto a function that writes to a ListText; the inner list functions take that same ListText,
 * so nested parts land in one listing.
 */
#include "docfonts/HwpDump.h"

#include "docfonts/Bytes.h"
#include "docfonts/CompoundFileReader.h"
#include "docfonts/FontResult.h"
#include "docfonts/HwpObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace nsHWP {

namespace {

// `n` UTF-16LE units at an unaligned address.
std::u16string units(const char* p, size_t n)
{
    // The copy gives aligned units whatever the address of p. The caller must have made sure that
    // 2 * n bytes are there.
    std::u16string s(n, u'\0');
    if (n)
        std::memcpy(s.data(), p, 2 * n);
    return s;
}

std::string utf8(const std::u16string& s)
{
    // A count of 0 would make UTF16ToUTF8 read up to a zero unit instead of nothing, so an empty
    // string is answered here.
    return s.empty() ? std::string() : UTF16ToUTF8(s.data(), s.size());
}

void hex32(ListText& out, uint32_t v)
{
    // "0x", eight digits and the closing zero take 11 of the 16 bytes.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    out << buf;
}

const char* const kLangs = "[KOR/ENG/CHN/JPN/ETC/SIM/USR]";

// ---- the document model, through its public views ----

void listMapping(const HwpMapping& m, ListText& out, int indent)
{
    out.m_fnTabs(indent);
    out << "Mapping [BIN/KOR/ENG/CHN/JPN/ETC/SIM/USR] : ";
    // Index 0 is the binary-data count and 1 to 7 are the face counts, in the order of the label
    // above.
    for (unsigned i = 0; i < 8; ++i) {
        if (i)
            out << "/";
        out << m.m_fnGetCount(i);
    }
    out << "\r\n";
}

void listFace(const HwpFace& f, ListText& out, int indent)
{
    // Decodes the face's raw body again for this listing. If it is cut short, the name prints
    // empty and the lines below are left out.
    const HWPFont_t face(f.m_fnGetBody(), f.m_fnGetSize());
    out.m_fnTabs(indent);
    out << "Face[" << f.m_fnGetFaceNo() << "] : " << utf8(face.m_strName) << "\r\n";
    if (!face.m_bValid)
        return;
    out.m_fnTabs(indent + 1);
    out << "Hex : ";
    // The name starts after the attribute byte and the 2-byte length, hence + 3; a name of 5 units
    // shows 10 bytes.
    out.m_fnHexLine(f.m_fnGetBody() + 3, 2 * face.m_strName.size());
    out << "\r\n";
    if (face.m_bDefault) {
        out.m_fnTabs(indent + 1);
        out << "Default : " << utf8(face.m_strDefault) << "\r\n";
    }
}

void listCharShape(const HwpCharShape& c, ListText& out, int indent)
{
    out.m_fnTabs(indent);
    out << "Shape[" << c.m_fnGetShapeNo() << "] " << kLangs << " : ";
    // Needs the Lang values from KOR to USR to be consecutive and in the order of kLangs. A dash
    // marks a language without a face ID, which keeps it apart from face ID 0.
    for (int lang = HwpCharShape::KOR; lang <= HwpCharShape::USR; ++lang) {
        if (lang != HwpCharShape::KOR)
            out << "/";
        const auto l = static_cast<HwpCharShape::Lang>(lang);
        if (c.m_fnHasFaceId(l))
            out << static_cast<unsigned>(c.m_fnGetFaceId(l));
        else
            out << "-";
    }
    out << "\r\n";
}

void listElement(const HwpParaCharShapeEle& e, ListText& out, int indent)
{
    out.m_fnTabs(indent);
    out << "Pos : " << e.m_fnGetPos() << ", Shape ID : " << e.m_fnGetShapeId() << "\r\n";
}

void listParaCharShape(HwpParaCharShape& p, ListText& out, int indent)
{
    out.m_fnTabs(indent);
    out << "Para Shape[" << p.m_fnGetParaNo() << "] Cnt=" << p.m_fnGetPairs() << "\r\n";
    // A new Iterator starts at the first element, and m_fnGetNext answers null after the last,
    // which ends the loop.
    Iterator it;
    while (auto* e = static_cast<HwpParaCharShapeEle*>(p.m_fnGetElements().m_fnGetNext(it)))
        listElement(*e, out, indent + 1);
}

void listSection(HwpSection& s, ListText& out, int indent, unsigned number)
{
    out.m_fnTabs(indent);
    out << "Section[" << number << "] Len=" << s.m_fnGetLength() << "\r\n";
    Iterator it;
    while (auto* p = static_cast<HwpParaCharShape*>(s.m_fnGetParaCharShapes().m_fnGetNext(it)))
        listParaCharShape(*p, out, indent + 1);
}

void listBodyText(HwpBodyText& b, ListText& out, int indent)
{
    Iterator it;
    // Sections are numbered by their place in the list, from 0.
    unsigned n = 0;
    while (auto* s = static_cast<HwpSection*>(b.m_fnGetSections().m_fnGetNext(it)))
        listSection(*s, out, indent, n++);
}

void listDocInfo(HwpDocInfo& d, ListText& out, int indent)
{
    out.m_fnTabs(indent);
    out << "DocInfo Len=" << d.m_fnGetLength() << "\r\n";
    // Without a mapping body only the mapping line is left out; faces and character shapes are
    // still listed.
    if (d.m_fnGetMapping())
        listMapping(HwpMapping(d.m_fnGetMapping(), d.m_fnGetMappingSize()), out, indent + 1);
    Iterator faces;
    while (auto* f = static_cast<HwpFace*>(d.m_fnGetFaces().m_fnGetNext(faces)))
        listFace(*f, out, indent + 1);
    Iterator shapes;
    while (auto* c = static_cast<HwpCharShape*>(d.m_fnGetCharShapes().m_fnGetNext(shapes)))
        listCharShape(*c, out, indent + 1);
}

void listRecordStart(const HwpRecord& r, ListText& out)
{
    out << "\tTag : " << g_fnTagName(r.m_fnGetTag()) << "/" << r.m_fnGetTag() << ", Lv : " << r.m_fnGetLevel()
        << ", Len : " << r.m_fnGetSize() << "\r\n";
}

} // namespace

// ---- record bodies ----

const char* g_fnTagName(uint32_t tag)
{
    // The position in this table is the tag minus 16, so 19 finds HWPTAG_FACE_NAME at index 3; an
    // entry left out would shift the names after it. Names are padded to one width to keep what
    // follows them in line.
    static const char* const names[] = {
        "HWPTAG_BEGIN               ", // 16
        "HWPTAG_ID_MAPPINGS         ",
        "HWPTAG_BIN_DATA            ",
        "HWPTAG_FACE_NAME           ",
        "HWPTAG_BORDER_FILL         ", // 20
        "HWPTAG_CHAR_SHAPE          ",
        "HWPTAG_TAB_DEF             ",
        "HWPTAG_NUMBERING           ",
        "HWPTAG_BULLET              ",
        "HWPTAG_PARA_SHAPE          ", // 25
        "HWPTAG_STYLE               ",
        "HWPTAG_DOC_DATA            ",
        "HWPTAG_DISTRIBUTE_DOC_DATA ",
        "RESERVED                   ",
        "HWPTAG_COMPATIBLE_DOCUMENT ", // 30
        "HWPTAG_LAYOUT_COMPATIBILITY",
    };
    if (tag >= 16 && tag <= 31)
        return names[tag - 16];
    switch (tag) {
    case 66: return "HWPTAG_PARA_HEADER         ";
    case 67: return "HWPTAG_PARA_TEXT           ";
    case 68: return "HWPTAG_PARA_CHAR_SHAPE     ";
    case 94: return "HWPTAG_FORBIDDEN_CHAR      ";
    default: return "Unknown                    ";
    }
}

HwpIdMap_t::HwpIdMap_t(const char* body, uint32_t size)
{
    if (!body)
        return;
    // Counts whole 4-byte values only: a 10-byte body gives 2 and its last 2 bytes are ignored.
    // Values beyond the array's size are dropped.
    m_nNum = std::min<uint32_t>(size / 4, static_cast<uint32_t>(m_arrCount.size()));
    for (unsigned i = 0; i < m_nNum; ++i)
        m_arrCount[i] = le32(body + 4 * i);
}

void HwpIdMap_t::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) { m_fnList(t, indent); });
}

void HwpIdMap_t::m_fnList(ListText& out, int indent) const
{
    // Shares its index with m_arrCount, so it needs a name for each element of that array, in body
    // order.
    static const char* const names[] = {
        "BinData", "Face KOR", "Face ENG", "Face CHN", "Face JPN", "Face ETC", "Face SIM", "Face USR",
        "BorderFill", "CharShape", "TabDef", "Numbering", "Bullet", "ParaShape", "Style",
        "MemoShape", "TrackChange", "TrackChangeAuthor",
    };
    for (unsigned i = 0; i < m_nNum; ++i) {
        out.m_fnTabs(indent);
        out << names[i] << " : " << m_arrCount[i] << "\r\n";
    }
}

void HWPAltFont_t::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) { m_fnList(t, indent); });
}

void HWPAltFont_t::m_fnList(ListText& out, int indent) const
{
    out.m_fnTabs(indent);
    out << "Alt Font : " << utf8(m_strName) << " (type " << static_cast<unsigned>(m_nType) << ")\r\n";
}

void HWPFontInfo_t::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) { m_fnList(t, indent); });
}

void HWPFontInfo_t::m_fnList(ListText& out, int indent) const
{
    out.m_fnTabs(indent);
    out << "Type Info : ";
    // Shown as raw bytes, without decoding their meaning.
    out.m_fnHexLine(m_arrInfo.data(), m_arrInfo.size());
    out << "\r\n";
}

// Reads an attribute byte, a 2-byte unit count and the name, then up to three optional parts
// announced by attribute bits 0x80, 0x40 and 0x20. The parts lie one after another, so they must
// be read in this order with pos moved past each. A part that is cut short ends the reading, while
// what was read before it stays usable.
HWPFont_t::HWPFont_t(const char* body, uint32_t size)
{
    if (!body || size < 3)
        return;
    m_nAttr = static_cast<uint8_t>(body[0]);
    const uint64_t n = le16(body + 1);
    // A name of 5 units puts pos at 3 + 10 = 13; a 12-byte body then stays invalid. The 64-bit
    // arithmetic cannot wrap.
    uint64_t pos = 3 + 2 * n;
    if (pos > size)
        return;
    m_bValid = true;
    m_strName = units(body + 3, n);
    if (m_nAttr & 0x80) {
        // pos is at most size from here on, so size - pos never goes below zero. The 3 bytes are
        // the type and the length of the alternative name.
        if (size - pos < 3)
            return;
        const uint64_t altLen = le16(body + pos + 1);
        if (size - pos - 3 < 2 * altLen)
            return;
        // Set only once the part is known to be complete; the other two flags follow the same
        // rule.
        m_bAlt = true;
        m_Alt.m_nType = static_cast<uint8_t>(body[pos]);
        m_Alt.m_strName = units(body + pos + 3, altLen);
        // An alternative name of 4 units moves pos on by 3 + 8 = 11 bytes.
        pos += 3 + 2 * altLen;
    }
    if (m_nAttr & 0x40) {
        if (size - pos < m_Info.m_arrInfo.size())
            return;
        m_bInfo = true;
        std::memcpy(m_Info.m_arrInfo.data(), body + pos, m_Info.m_arrInfo.size());
        pos += m_Info.m_arrInfo.size();
    }
    if (m_nAttr & 0x20) {
        if (size - pos < 2)
            return;
        const uint64_t defLen = le16(body + pos);
        if (size - pos - 2 < 2 * defLen)
            return;
        m_bDefault = true;
        m_strDefault = units(body + pos + 2, defLen);
    }
}

void HWPFont_t::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) { m_fnList(t, indent); });
}

void HWPFont_t::m_fnList(ListText& out, int indent) const
{
    out.m_fnTabs(indent);
    if (!m_bValid) {
        out << "Name : (cut short)\r\n";
        return;
    }
    out << "Attr : ";
    hex32(out, m_nAttr);
    out << "\r\n";
    out.m_fnTabs(indent);
    out << "Name : " << utf8(m_strName) << "\r\n";
    // The flags decide, not the bits of m_nAttr, because a bit can be set while the bytes of its
    // part are missing.
    if (m_bAlt)
        m_Alt.m_fnList(out, indent);
    if (m_bInfo)
        m_Info.m_fnList(out, indent);
    if (m_bDefault) {
        out.m_fnTabs(indent);
        out << "Default : " << utf8(m_strDefault) << "\r\n";
    }
}

// Reads seven values per property, one for each language: 2-byte face IDs from byte 0, then single
// bytes for ratio from 14, spacing from 21, relative size from 28 and position from 35. For the
// third language (i = 2) that is bytes 4-5, 16, 23, 30 and 37. A null body counts as size 0.
HwpCharShape_t::HwpCharShape_t(const char* body, uint32_t size) : m_nSize(body ? size : 0)
{
    if (!body)
        return;
    // Bytes past the end read as 0, so a short body needs no separate test for each field.
    auto byteAt = [&](uint32_t at) -> int { return at < size ? static_cast<unsigned char>(body[at]) : 0; };
    for (uint32_t i = 0; i < 7; ++i) {
        // A 10-byte body fills the first five face IDs; the last two keep their initial value.
        if (2 * i + 2 <= size)
            m_arrFaceId[i] = le16(body + 2 * i);
        m_arrRatio[i] = static_cast<uint8_t>(byteAt(14 + i));
        // Ratio and relative size are unsigned, spacing and position signed: byte 0xFB is 251 as a
        // ratio but -5 as a spacing.
        m_arrSpacing[i] = static_cast<int8_t>(byteAt(21 + i));
        m_arrRelSize[i] = static_cast<uint8_t>(byteAt(28 + i));
        m_arrPos[i] = static_cast<int8_t>(byteAt(35 + i));
    }
    // Each field is read only when its last byte is present: base size ends at 46, attributes at
    // 50, text colour at 56. Bytes 50 and 51 are passed over.
    if (size >= 46)
        std::memcpy(&m_nBaseSize, body + 42, 4);
    if (size >= 50)
        m_nAttr = le32(body + 46);
    if (size >= 56)
        m_nTextColor = le32(body + 52);
}

void HwpCharShape_t::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) { m_fnList(t, indent); });
}

void HwpCharShape_t::m_fnList(ListText& out, int indent) const
{
    auto row = [&](const char* label, auto values) {
        out.m_fnTabs(indent);
        out << label << " " << kLangs << " : ";
        for (size_t i = 0; i < values.size(); ++i) {
            if (i)
                out << "/";
            // The cast makes the 8-bit values print as numbers and not as characters.
            out << static_cast<int>(values[i]);
        }
        out << "\r\n";
    };
    row("Face ID", m_arrFaceId);
    // The size limits match those of the constructor, so a field missing from the body is left out
    // and not shown as zero. These four rows need all 42 bytes; the face ID row is printed for any
    // size.
    if (m_nSize >= 42) {
        row("Ratio", m_arrRatio);
        row("Spacing", m_arrSpacing);
        row("Rel Size", m_arrRelSize);
        row("Position", m_arrPos);
    }
    if (m_nSize >= 46) {
        out.m_fnTabs(indent);
        out << "Base Size : " << static_cast<int>(m_nBaseSize) << "\r\n";
    }
    if (m_nSize >= 50) {
        out.m_fnTabs(indent);
        out << "Attr : ";
        hex32(out, m_nAttr);
        out << "\r\n";
    }
    if (m_nSize >= 56) {
        out.m_fnTabs(indent);
        out << "Text Color : ";
        hex32(out, m_nTextColor);
        out << "\r\n";
    }
}

void HwpParaChar_t::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) { m_fnList(t, indent); });
}

void HwpParaChar_t::m_fnList(ListText& out, int indent) const
{
    // Each pair takes 8 bytes, position first and shape ID at + 4: pair 2 is read at bytes 16 and
    // 20. m_pBody must hold 8 * m_nPairs bytes.
    for (uint32_t i = 0; i < m_nPairs; ++i) {
        out.m_fnTabs(indent);
        out << "Pos : " << le32(m_pBody + 8ull * i) << ", Shape ID : " << le32(m_pBody + 8ull * i + 4) << "\r\n";
    }
}

// ---- one record ----

void HwpRecord::m_fnPrintRCStart(KString& out) const
{
    listInto(out, [&](ListText& t) { listRecordStart(*this, t); });
}

void HwpRecord::m_fnDebug(KString& out) const
{
    listInto(out, [&](ListText& t) {
        listRecordStart(*this, t);
        KString hex;   // sized once for the whole body
        // The listing points to text made by hex, so hex has to live until it has been written to
        // t. A null body is dumped with length 0.
        const char* listing = hex.m_fnCatHexs(m_pBody, m_pBody ? m_nSize : 0);
        t << listing;
        // Four tags get a decoded listing below the hex dump; any other tag shows the dump alone.
        switch (m_nTag) {
        case HWPTAG_ID_MAPPINGS:
            HwpIdMap_t(m_pBody, m_nSize).m_fnList(t, 2);
            break;
        case HWPTAG_FACE_NAME:
            HWPFont_t(m_pBody, m_nSize).m_fnList(t, 2);
            break;
        case HWPTAG_CHAR_SHAPE:
            HwpCharShape_t(m_pBody, m_nSize).m_fnList(t, 2);
            break;
        case HWPTAG_PARA_CHAR_SHAPE:
            HwpParaChar_t(m_pBody, m_nSize).m_fnList(t, 2);
            break;
        default:
            break;
        }
    });
}

// ---- the document model ----

void HwpMapping::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) { listMapping(*this, t, indent); });
}

void HwpParaHeader::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) {
        t.m_fnTabs(indent);
        t << "Para Header Len=" << m_nSize << "\r\n";
        // The last field read below is the byte at 10, so 11 bytes are needed. A shorter body
        // shows only its length.
        if (!m_pBody || m_nSize < 11)
            return;
        t.m_fnTabs(indent + 1);
        // The top bit is masked out of the character count: 0x80000005 prints as 5.
        t << "Chars : " << (le32(m_pBody) & 0x7FFFFFFFu) << ", Control Mask : ";
        hex32(t, le32(m_pBody + 4));
        t << ", Para Shape ID : " << static_cast<unsigned>(le16(m_pBody + 8))
          << ", Style ID : " << static_cast<unsigned>(static_cast<unsigned char>(m_pBody[10])) << "\r\n";
    });
}

void HwpParaText::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) {
        t.m_fnTabs(indent);
        t << "Para Text Len=" << m_nLength << " : ";
        // m_nLength counts UTF-16 units, so twice as many bytes are read from m_pText.
        if (m_pText)
            t << utf8(units(m_pText, m_nLength));
        t << "\r\n";
    });
}

void HwpFace::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) { listFace(*this, t, indent); });
}

void HwpCharShape::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) { listCharShape(*this, t, indent); });
}

void HwpParaCharShapeEle::m_fnDebug(KString& out, int indent) const
{
    listInto(out, [&](ListText& t) { listElement(*this, t, indent); });
}

void HwpParaCharShape::m_fnDebug(KString& out, int indent)
{
    listInto(out, [&](ListText& t) { listParaCharShape(*this, t, indent); });
}

void HwpSection::m_fnDebug(KString& out, int indent, unsigned number)
{
    // The number is the caller's and is printed as given, while listBodyText does its own
    // counting.
    listInto(out, [&](ListText& t) { listSection(*this, t, indent, number); });
}

void HwpBodyText::m_fnDebug(KString& out, int indent)
{
    listInto(out, [&](ListText& t) { listBodyText(*this, t, indent); });
}

void HwpDocInfo::m_fnDebug(KString& out, int indent)
{
    listInto(out, [&](ListText& t) { listDocInfo(*this, t, indent); });
}

void HwpObject::m_fnDebug(KString& out)
{
    listInto(out, [&](ListText& t) {
        t << "HWP\r\n";
        t << "\tHeader\r\n";
        t << "\t\tVersion : " << static_cast<unsigned>(m_nMajor) << "." << static_cast<unsigned>(m_nMinor) << "."
          << static_cast<unsigned>(m_nBuild) << "." << static_cast<unsigned>(m_nRevision) << "\r\n";
        t << "\t\tisZip : " << (m_bCompressed ? 1 : 0) << "\r\n";
        t << "\t\tisPass : " << (m_bPassword ? 1 : 0) << "\r\n";
        t << "\tFace Cnt : " << m_nFaceCnt << "\r\n";
        t << "\tChar Cnt : " << m_nCharShapeCnt << "\r\n";
        // DocInfo goes before the body text, so the faces and shapes are already listed when the
        // paragraphs refer to shape IDs.
        listDocInfo(m_DocInfo, t, 1);
        listBodyText(m_BodyText, t, 1);
    });
}

} // namespace nsHWP
