#include "data/TextKeyMap.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

std::size_t hashOf(QStringView key)
{
    return qHash(key, 0);
}

std::size_t roundUp(std::size_t n)
{
    std::size_t p = 16;
    while (p < n)
        p *= 2;
    return p;
}

} // namespace

void TextKeyMap::clear()
{
    m_slots.clear();
    m_text.clear();
    m_size = 0;
}

void TextKeyMap::reserve(qsizetype n)
{
    const std::size_t wanted = roundUp(std::size_t(std::max<qsizetype>(n, 0)) * 2);
    if (wanted > m_slots.size())
        grow(wanted);
}

std::size_t TextKeyMap::find(QStringView key, std::size_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    const uint32_t tag = uint32_t(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.value == kEmpty)
            return i;
        if (s.hash == tag && s.length == uint32_t(key.size()) && keyOf(s) == key)
            return i;
    }
}

void TextKeyMap::grow(std::size_t count)
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(count, Slot{0, 0, 0, kEmpty});
    const std::size_t mask = count - 1;
    for (const Slot& s : old) {
        if (s.value == kEmpty)
            continue;
        std::size_t i = hashOf(keyOf(s)) & mask;
        while (m_slots[i].value != kEmpty)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

bool TextKeyMap::put(QStringView key, int32_t value, bool replace)
{
    if (value == kEmpty)
        return false;
    if (std::size_t(m_size + 1) * 2 > m_slots.size())
        grow(roundUp(std::size_t(m_size + 1) * 2));
    const std::size_t hash = hashOf(key);
    Slot& s = m_slots[find(key, hash)];
    if (s.value != kEmpty) {
        if (replace)
            s.value = value;
        return false;
    }
    if (m_text.size() + std::size_t(key.size()) > std::numeric_limits<uint32_t>::max())
        return false; // no room for more key text; such a table is beyond any data file
    s.hash = uint32_t(hash);
    s.length = uint32_t(key.size());
    s.offset = uint32_t(m_text.size());
    s.value = value;
    m_text.insert(m_text.end(), key.utf16(), key.utf16() + key.size());
    ++m_size;
    return true;
}

void TextKeyMap::insert(QStringView key, int32_t value)
{
    put(key, value, true);
}

bool TextKeyMap::insertIfAbsent(QStringView key, int32_t value)
{
    return put(key, value, false);
}

int32_t TextKeyMap::value(QStringView key, int32_t absent) const
{
    if (m_size == 0)
        return absent;
    const Slot& s = m_slots[find(key, hashOf(key))];
    return s.value == kEmpty ? absent : s.value;
}

bool TextKeyMap::contains(QStringView key) const
{
    return m_size != 0 && m_slots[find(key, hashOf(key))].value != kEmpty;
}
