// The set of distinct font names found in one document, in ascending key order.
#pragma once

#include "docfonts/StlContainer.h"

#include <cstddef>
#include <string>

namespace nsHWP {

class FontResultItem : public StlObject {
public:
    // key: the item's key; name: its narrow name; units/count: its UTF-16 name, copied
    // with a zero unit added (null: none yet).
    FontResultItem(const char* key, const char* name, const char16_t* units = nullptr, size_t count = 0);
    ~FontResultItem() override;

    const std::string& m_fnGetName() const { return m_strName; }
    // The UTF-16 name; made once from the narrow name when the item has none.
    const char16_t* m_fnGetUnicode();
    bool m_fnHasUnicode() const { return m_pUnicode != nullptr; }

private:
    std::string m_strName;
    char16_t* m_pUnicode = nullptr;
};

class FontResult {
public:
    FontResult() = default;
    ~FontResult() = default;
    FontResult(const FontResult&) = delete;
    // Copies keys and narrow names (no UTF-16 names) in key order; assigning a result to
    // itself leaves it as it is.
    FontResult& operator=(FontResult& other);

    // The i-th item's UTF-16 name as little-endian bytes ending in a zero unit; null past the end.
    const char* operator[](unsigned i);
    // The i-th item's narrow name; null past the end.
    const char* PDF(unsigned i);
    unsigned SIZE() const { return m_map.m_fnGetSizeStr(); }

    // For the readers: whether a key is already held, and adding an item under its own key
    // (refused and destroyed when the key is empty or already held).
    bool m_fnHasKey(const char* key);
    bool m_fnAdd(FontResultItem* item);

private:
    StlMap m_map;
};

} // namespace nsHWP
