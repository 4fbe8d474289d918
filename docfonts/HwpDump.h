// Field listings of the HWP record bodies that the record listing explains.
#pragma once

#include "docfonts/KString.h"
#include "docfonts/ListText.h"

#include <array>
#include <cstdint>
#include <string>

namespace nsHWP {

// The tag's name padded with spaces to 27 characters ("Unknown" for tags not listed).
const char* g_fnTagName(uint32_t tag);

// HWPTAG_ID_MAPPINGS: a sequence of 32-bit counts (binary data, the seven face groups, ...).
struct HwpIdMap_t {
    HwpIdMap_t(const char* body, uint32_t size);
    unsigned m_nNum = 0;
    std::array<uint32_t, 18> m_arrCount{};
    void m_fnDebug(KString& out, int indent) const;
    void m_fnList(ListText& out, int indent) const;
};

// The alternate font of a face: a type byte and a name.
struct HWPAltFont_t {
    uint8_t m_nType = 0;
    std::u16string m_strName;
    void m_fnDebug(KString& out, int indent) const;
    void m_fnList(ListText& out, int indent) const;
};

// The ten type-information bytes of a face (family, serif, weight, ...).
struct HWPFontInfo_t {
    std::array<uint8_t, 10> m_arrInfo{};
    void m_fnDebug(KString& out, int indent) const;
    void m_fnList(ListText& out, int indent) const;
};

// HWPTAG_FACE_NAME: attributes, name, then the parts the attributes announce in record
// order: alternate font (bit 7), type information (bit 6), default font (bit 5).
struct HWPFont_t {
    HWPFont_t(const char* body, uint32_t size);
    bool m_bValid = false;   // the name fits the record
    uint8_t m_nAttr = 0;
    std::u16string m_strName;
    bool m_bAlt = false;
    HWPAltFont_t m_Alt;
    bool m_bInfo = false;
    HWPFontInfo_t m_Info;
    bool m_bDefault = false;
    std::u16string m_strDefault;
    void m_fnDebug(KString& out, int indent) const;
    void m_fnList(ListText& out, int indent) const;
};

// HWPTAG_CHAR_SHAPE: seven face ids, ratios, spacings, relative sizes and positions, then
// base size, attributes and colours, as far as the record holds them.
struct HwpCharShape_t {
    HwpCharShape_t(const char* body, uint32_t size);
    uint32_t m_nSize = 0;
    std::array<uint16_t, 7> m_arrFaceId{};
    std::array<uint8_t, 7> m_arrRatio{};
    std::array<int8_t, 7> m_arrSpacing{};
    std::array<uint8_t, 7> m_arrRelSize{};
    std::array<int8_t, 7> m_arrPos{};
    int32_t m_nBaseSize = 0;
    uint32_t m_nAttr = 0;
    uint32_t m_nTextColor = 0;
    void m_fnDebug(KString& out, int indent) const;
    void m_fnList(ListText& out, int indent) const;
};

// HWPTAG_PARA_CHAR_SHAPE: (text position, char-shape id) pairs.
struct HwpParaChar_t {
    HwpParaChar_t(const char* body, uint32_t size) : m_pBody(body), m_nPairs(body ? size / 8 : 0) {}
    const char* m_pBody;
    uint32_t m_nPairs;
    void m_fnDebug(KString& out, int indent) const;
    void m_fnList(ListText& out, int indent) const;
};

} // namespace nsHWP
