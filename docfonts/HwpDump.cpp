#include "docfonts/HwpDump.h"

#include "docfonts/CompoundFileReader.h"
#include "docfonts/FontResult.h"
#include "docfonts/HwpObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace nsHWP {

namespace {

uint16_t le16(const char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

uint32_t le32(const char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void tabs(KString& out, int indent)
{
    for (int i = 0; i < indent; ++i)
        out.m_fnCat('\t');
}

// `n` UTF-16LE units at an unaligned address.
std::u16string units(const char* p, size_t n)
{
    std::u16string s(n, u'\0');
    if (n)
        std::memcpy(s.data(), p, 2 * n);
    return s;
}

std::string utf8(const std::u16string& s)
{
    return s.empty() ? std::string() : UTF16ToUTF8(s.data(), s.size());
}

void hex32(KString& out, uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    out << buf;
}

// Bytes as upper-case hex pairs separated by spaces, on one line.
void hexLine(KString& out, const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (i)
            out.m_fnCat(' ');
        out.m_fnHexCat(static_cast<unsigned char>(p[i]));
    }
}

const char* const kLangs = "[KOR/ENG/CHN/JPN/ETC/SIM/USR]";

} // namespace

// ---- record bodies ----

const char* g_fnTagName(uint32_t tag)
{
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
    m_nNum = std::min<uint32_t>(size / 4, static_cast<uint32_t>(m_arrCount.size()));
    for (unsigned i = 0; i < m_nNum; ++i)
        m_arrCount[i] = le32(body + 4 * i);
}

void HwpIdMap_t::m_fnDebug(KString& out, int indent) const
{
    static const char* const names[] = {
        "BinData", "Face KOR", "Face ENG", "Face CHN", "Face JPN", "Face ETC", "Face SIM", "Face USR",
        "BorderFill", "CharShape", "TabDef", "Numbering", "Bullet", "ParaShape", "Style",
        "MemoShape", "TrackChange", "TrackChangeAuthor",
    };
    for (unsigned i = 0; i < m_nNum; ++i) {
        tabs(out, indent);
        out << names[i] << " : " << m_arrCount[i] << "\r\n";
    }
}

void HWPAltFont_t::m_fnDebug(KString& out, int indent) const
{
    tabs(out, indent);
    out << "Alt Font : " << utf8(m_strName).c_str() << " (type " << static_cast<unsigned>(m_nType) << ")\r\n";
}

void HWPFontInfo_t::m_fnDebug(KString& out, int indent) const
{
    tabs(out, indent);
    out << "Type Info : ";
    hexLine(out, reinterpret_cast<const char*>(m_arrInfo.data()), m_arrInfo.size());
    out << "\r\n";
}

HWPFont_t::HWPFont_t(const char* body, uint32_t size)
{
    if (!body || size < 3)
        return;
    m_nAttr = static_cast<uint8_t>(body[0]);
    const uint64_t n = le16(body + 1);
    uint64_t pos = 3 + 2 * n;
    if (pos > size)
        return;
    m_bValid = true;
    m_strName = units(body + 3, n);
    if (m_nAttr & 0x80) {
        if (size - pos < 3)
            return;
        const uint64_t altLen = le16(body + pos + 1);
        if (size - pos - 3 < 2 * altLen)
            return;
        m_bAlt = true;
        m_Alt.m_nType = static_cast<uint8_t>(body[pos]);
        m_Alt.m_strName = units(body + pos + 3, altLen);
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
    tabs(out, indent);
    if (!m_bValid) {
        out << "Name : (cut short)\r\n";
        return;
    }
    out << "Attr : ";
    hex32(out, m_nAttr);
    out << "\r\n";
    tabs(out, indent);
    out << "Name : " << utf8(m_strName).c_str() << "\r\n";
    if (m_bAlt)
        m_Alt.m_fnDebug(out, indent);
    if (m_bInfo)
        m_Info.m_fnDebug(out, indent);
    if (m_bDefault) {
        tabs(out, indent);
        out << "Default : " << utf8(m_strDefault).c_str() << "\r\n";
    }
}

HwpCharShape_t::HwpCharShape_t(const char* body, uint32_t size) : m_nSize(body ? size : 0)
{
    if (!body)
        return;
    auto byteAt = [&](uint32_t at) -> int { return at < size ? static_cast<unsigned char>(body[at]) : 0; };
    for (uint32_t i = 0; i < 7; ++i) {
        if (2 * i + 2 <= size)
            m_arrFaceId[i] = le16(body + 2 * i);
        m_arrRatio[i] = static_cast<uint8_t>(byteAt(14 + i));
        m_arrSpacing[i] = static_cast<int8_t>(byteAt(21 + i));
        m_arrRelSize[i] = static_cast<uint8_t>(byteAt(28 + i));
        m_arrPos[i] = static_cast<int8_t>(byteAt(35 + i));
    }
    if (size >= 46)
        std::memcpy(&m_nBaseSize, body + 42, 4);
    if (size >= 50)
        m_nAttr = le32(body + 46);
    if (size >= 56)
        m_nTextColor = le32(body + 52);
}

void HwpCharShape_t::m_fnDebug(KString& out, int indent) const
{
    auto row = [&](const char* label, auto values) {
        tabs(out, indent);
        out << label << " " << kLangs << " : ";
        for (size_t i = 0; i < values.size(); ++i) {
            if (i)
                out << "/";
            out << static_cast<int>(values[i]);
        }
        out << "\r\n";
    };
    row("Face ID", m_arrFaceId);
    if (m_nSize >= 42) {
        row("Ratio", m_arrRatio);
        row("Spacing", m_arrSpacing);
        row("Rel Size", m_arrRelSize);
        row("Position", m_arrPos);
    }
    if (m_nSize >= 46) {
        tabs(out, indent);
        out << "Base Size : " << static_cast<int>(m_nBaseSize) << "\r\n";
    }
    if (m_nSize >= 50) {
        tabs(out, indent);
        out << "Attr : ";
        hex32(out, m_nAttr);
        out << "\r\n";
    }
    if (m_nSize >= 56) {
        tabs(out, indent);
        out << "Text Color : ";
        hex32(out, m_nTextColor);
        out << "\r\n";
    }
}

void HwpParaChar_t::m_fnDebug(KString& out, int indent) const
{
    for (uint32_t i = 0; i < m_nPairs; ++i) {
        tabs(out, indent);
        out << "Pos : " << le32(m_pBody + 8ull * i) << ", Shape ID : " << le32(m_pBody + 8ull * i + 4) << "\r\n";
    }
}

// ---- one record ----

void HwpRecord::m_fnPrintRCStart(KString& out) const
{
    out << "\tTag : " << g_fnTagName(m_nTag) << "/" << m_nTag << ", Lv : " << m_nLevel << ", Len : " << m_nSize
        << "\r\n";
}

void HwpRecord::m_fnDebug(KString& out) const
{
    m_fnPrintRCStart(out);
    KString hex;
    out << hex.m_fnCatHexs(m_pBody, m_pBody ? m_nSize : 0);
    switch (m_nTag) {
    case HWPTAG_ID_MAPPINGS:
        HwpIdMap_t(m_pBody, m_nSize).m_fnDebug(out, 2);
        break;
    case HWPTAG_FACE_NAME:
        HWPFont_t(m_pBody, m_nSize).m_fnDebug(out, 2);
        break;
    case HWPTAG_CHAR_SHAPE:
        HwpCharShape_t(m_pBody, m_nSize).m_fnDebug(out, 2);
        break;
    case HWPTAG_PARA_CHAR_SHAPE:
        HwpParaChar_t(m_pBody, m_nSize).m_fnDebug(out, 2);
        break;
    default:
        break;
    }
}

// ---- the document model ----

void HwpMapping::m_fnDebug(KString& out, int indent) const
{
    tabs(out, indent);
    out << "Mapping [BIN/KOR/ENG/CHN/JPN/ETC/SIM/USR] : ";
    for (unsigned i = 0; i < 8; ++i) {
        if (i)
            out << "/";
        out << m_fnGetCount(i);
    }
    out << "\r\n";
}

void HwpParaHeader::m_fnDebug(KString& out, int indent) const
{
    tabs(out, indent);
    out << "Para Header Len=" << m_nSize << "\r\n";
    if (!m_pBody || m_nSize < 11)
        return;
    tabs(out, indent + 1);
    out << "Chars : " << (le32(m_pBody) & 0x7FFFFFFFu) << ", Control Mask : ";
    hex32(out, le32(m_pBody + 4));
    out << ", Para Shape ID : " << static_cast<unsigned>(le16(m_pBody + 8))
        << ", Style ID : " << static_cast<unsigned>(static_cast<unsigned char>(m_pBody[10])) << "\r\n";
}

void HwpParaText::m_fnDebug(KString& out, int indent) const
{
    tabs(out, indent);
    out << "Para Text Len=" << m_nLength << " : ";
    if (m_pText)
        out << utf8(units(m_pText, m_nLength)).c_str();
    out << "\r\n";
}

void HwpFace::m_fnDebug(KString& out, int indent) const
{
    const HWPFont_t face(m_pBody, m_nSize);
    tabs(out, indent);
    out << "Face[" << m_nFaceNo << "] : " << utf8(face.m_strName).c_str() << "\r\n";
    if (!face.m_bValid)
        return;
    tabs(out, indent + 1);
    out << "Hex : ";
    hexLine(out, m_pBody + 3, 2 * face.m_strName.size());
    out << "\r\n";
    if (face.m_bDefault) {
        tabs(out, indent + 1);
        out << "Default : " << utf8(face.m_strDefault).c_str() << "\r\n";
    }
}

void HwpCharShape::m_fnDebug(KString& out, int indent) const
{
    tabs(out, indent);
    out << "Shape[" << m_nShapeNo << "] " << kLangs << " : ";
    for (int lang = KOR; lang <= USR; ++lang) {
        if (lang != KOR)
            out << "/";
        if (m_fnHasFaceId(static_cast<Lang>(lang)))
            out << static_cast<unsigned>(m_fnGetFaceId(static_cast<Lang>(lang)));
        else
            out << "-";
    }
    out << "\r\n";
}

void HwpParaCharShapeEle::m_fnDebug(KString& out, int indent) const
{
    tabs(out, indent);
    out << "Pos : " << m_fnGetPos() << ", Shape ID : " << m_fnGetShapeId() << "\r\n";
}

void HwpParaCharShape::m_fnDebug(KString& out, int indent)
{
    tabs(out, indent);
    out << "Para Shape[" << m_nParaNo << "] Cnt=" << m_nPairs << "\r\n";
    Iterator it;
    while (auto* e = static_cast<HwpParaCharShapeEle*>(m_fnGetElements().m_fnGetNext(it)))
        e->m_fnDebug(out, indent + 1);
}

void HwpSection::m_fnDebug(KString& out, int indent, unsigned number)
{
    tabs(out, indent);
    out << "Section[" << number << "] Len=" << m_nLen << "\r\n";
    Iterator it;
    while (auto* p = static_cast<HwpParaCharShape*>(m_fnGetParaCharShapes().m_fnGetNext(it)))
        p->m_fnDebug(out, indent + 1);
}

void HwpBodyText::m_fnDebug(KString& out, int indent)
{
    Iterator it;
    unsigned n = 0;
    while (auto* s = static_cast<HwpSection*>(m_listSection.m_fnGetNext(it)))
        s->m_fnDebug(out, indent, n++);
}

void HwpDocInfo::m_fnDebug(KString& out, int indent)
{
    tabs(out, indent);
    out << "DocInfo Len=" << m_nLen << "\r\n";
    if (m_pMapping)
        HwpMapping(m_pMapping, m_nMappingSize).m_fnDebug(out, indent + 1);
    Iterator faces;
    while (auto* f = static_cast<HwpFace*>(m_fnGetFaces().m_fnGetNext(faces)))
        f->m_fnDebug(out, indent + 1);
    Iterator shapes;
    while (auto* s = static_cast<HwpCharShape*>(m_fnGetCharShapes().m_fnGetNext(shapes)))
        s->m_fnDebug(out, indent + 1);
}

void HwpObject::m_fnDebug(KString& out)
{
    out << "HWP\r\n";
    out << "\tHeader\r\n";
    out << "\t\tVersion : " << static_cast<unsigned>(m_nMajor) << "." << static_cast<unsigned>(m_nMinor) << "."
        << static_cast<unsigned>(m_nBuild) << "." << static_cast<unsigned>(m_nRevision) << "\r\n";
    out << "\t\tisZip : " << (m_bCompressed ? 1 : 0) << "\r\n";
    out << "\t\tisPass : " << (m_bPassword ? 1 : 0) << "\r\n";
    out << "\tFace Cnt : " << m_nFaceCnt << "\r\n";
    out << "\tChar Cnt : " << m_nCharShapeCnt << "\r\n";
    m_DocInfo.m_fnDebug(out, 1);
    m_BodyText.m_fnDebug(out, 1);
}

} // namespace nsHWP
