/*
 * Stores font names as keyed items that own a narrow name and, once given or asked for, a UTF-16
 * one. FontResult keeps the items in its map and reads them back by index; pointers it returns
 * belong to the items.
 */
#include "docfonts/FontResult.h"

#include "docfonts/WString.h"

#include <cstring>

namespace nsHWP {

FontResultItem::FontResultItem(const char* key, const char* name, const char16_t* units, size_t count)
    : m_strName(name ? name : "")
{
    m_fnSetKey(key);
    if (units) {
        m_pUnicode = new char16_t[count + 1];
        if (count)
            std::memcpy(m_pUnicode, units, count * sizeof(char16_t));
        m_pUnicode[count] = 0;
    }
}

FontResultItem::~FontResultItem()
{
    delete[] m_pUnicode;
}

const char16_t* FontResultItem::m_fnGetUnicode()
{
    // The converted name is kept for later calls and freed by the destructor with delete[], so
    // g_fnToUnicode must allocate with new[].
    if (!m_pUnicode)
        m_pUnicode = g_fnToUnicode(m_strName.c_str());
    return m_pUnicode;
}

FontResult& FontResult::operator=(FontResult& other)
{
    if (this == &other)
        return *this;
    m_map.m_fnClear();
    for (unsigned i = 0; i < other.SIZE(); ++i) {
        auto* item = static_cast<FontResultItem*>(other.m_map.m_fnGetIndexS(i));
        m_fnAdd(new FontResultItem(item->m_fnGetKey(), item->m_fnGetName().c_str()));
    }
    return *this;
}

const char* FontResult::operator[](unsigned i)
{
    if (i >= SIZE())
        return nullptr;
    auto* item = static_cast<FontResultItem*>(m_map.m_fnGetIndexS(i));
    // Read this as 16-bit units: "A" is the bytes 41 00 00 00, which strlen would end after one.
    return reinterpret_cast<const char*>(item->m_fnGetUnicode());
}

const char* FontResult::PDF(unsigned i)
{
    if (i >= SIZE())
        return nullptr;
    return static_cast<FontResultItem*>(m_map.m_fnGetIndexS(i))->m_fnGetName().c_str();
}

bool FontResult::m_fnHasKey(const char* key)
{
    return m_map.m_fnFindMap(key) != nullptr;
}

bool FontResult::m_fnAdd(FontResultItem* item)
{
    if (!item)
        return false;
    const char* key = item->m_fnGetKey();
    if (!key || !*key) {
        delete item;
        return false;
    }
    return m_map.m_fnSetMap(key, item);
}

} // namespace nsHWP
