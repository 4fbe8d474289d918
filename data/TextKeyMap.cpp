/*
 * Stores text keys with int32 values in an open-addressed hash table whose slots point into
 * separately allocated text blocks. An insert first copies its key into the free end of the last
 * block, then looks it up, and takes that space for good only if the key is new. Lookups hash the
 * given view and probe from there, allocating nothing. They compare keys exactly as given, so
 * entries made by the lowering inserts are found only by a key that is already lower-cased.
 */
#include "data/TextKeyMap.h"

#include <algorithm>
#include <cstring>

namespace {

// A quick 64-bit hash of the key's units, four at a time; a match is always checked
// against the key itself.
std::size_t hashOf(QStringView key)
{
    // The length seeds the hash. Six units take one four-unit step and two single ones; memcpy
    // avoids an unaligned 64-bit read.
    const char16_t* p = key.utf16();
    const qsizetype n = key.size();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(n);
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 0x94D049BB133111EBull;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return std::size_t(h);
}

// Slots for n keys: a power of two, at most three quarters full.
std::size_t slotsFor(std::size_t n)
{
    // 12 keys still fit 16 slots, while 13 give 32. The power of two lets callers wrap an index
    // with a mask.
    std::size_t p = 16;
    while (p / 4 * 3 < n)
        p *= 2;
    return p;
}

} // namespace

void TextKeyMap::clear()
{
    m_slots.clear();
    m_blocks.clear();
    m_blockSize = 0;
    m_blockFree = 0;
    m_size = 0;
}

void TextKeyMap::reserve(qsizetype n)
{
    const std::size_t wanted = slotsFor(std::size_t(std::max<qsizetype>(n, 0)));
    if (wanted > m_slots.size())
        grow(wanted);
}

// Linear probing, which ends only at a match or a free slot: the table must have slots and at
// least one of them free. The stored hash and length spare most text comparisons.
std::size_t TextKeyMap::find(QStringView key, std::size_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    const uint32_t tag = uint32_t(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.value == kEmpty)
            return i;
        if (s.hash == tag && s.length == key.size()
            && std::memcmp(s.text, key.utf16(), std::size_t(key.size()) * sizeof(char16_t)) == 0)
            return i;
    }
}

void TextKeyMap::grow(std::size_t count)
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(count, Slot{nullptr, 0, 0, kEmpty});
    const std::size_t mask = count - 1;
    for (const Slot& s : old) {
        if (s.value == kEmpty)
            continue;
        // The slot keeps only 32 bits of the hash, so it is computed again from the text. Keys are
        // already distinct, so the first free slot will do.
        std::size_t i = hashOf(QStringView(s.text, s.length)) & mask;
        while (m_slots[i].value != kEmpty)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

char16_t* TextKeyMap::room(qsizetype n)
{
    // Nothing is deducted here: until putKept does so, another call may hand out the same space.
    // Units left in an earlier block are not used again.
    if (n > m_blockFree) {
        // A key longer than a block gets a block of its own size.
        const qsizetype units = std::max(n, kBlockUnits);
        m_blocks.push_back(std::unique_ptr<char16_t[]>(new char16_t[std::size_t(units)]));
        m_blockSize = units;
        m_blockFree = units;
    }
    return m_blocks.back().get() + (m_blockSize - m_blockFree);
}

bool TextKeyMap::putKept(const char16_t* kept, qsizetype length, int32_t value, bool replace)
{
    if (value == kEmpty)
        return false;
    // Growing comes before the lookup because it moves slots. The 13th key in 16 slots asks for
    // room for 26, which gives 64.
    if (std::size_t(m_size + 1) > m_slots.size() / 4 * 3)
        grow(slotsFor(std::size_t(m_size + 1) * 2));
    const QStringView key(kept, length);
    const std::size_t hash = hashOf(key);
    Slot& s = m_slots[find(key, hash)];
    if (s.value != kEmpty) {
        if (replace)
            s.value = value;
        return false;
    }
    s = Slot{kept, length, uint32_t(hash), value};
    m_blockFree -= length; // the copy stays
    ++m_size;
    return true;
}

bool TextKeyMap::put(QStringView key, int32_t value, bool replace)
{
    char16_t* at = room(key.size());
    if (!key.isEmpty())
        std::memcpy(at, key.utf16(), std::size_t(key.size()) * sizeof(char16_t));
    return putKept(at, key.size(), value, replace);
}

bool TextKeyMap::putLowered(QStringView key, int32_t value, bool replace)
{
    const qsizetype n = key.size();
    char16_t* at = room(n);
    const char16_t* from = key.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = from[i];
        if (c < 0x80) {
            at[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        } else if (hasNoCase(c)) {
            at[i] = c;
        } else {
            // Letters with case beyond ASCII: Qt lowers them (the length may change).
            return put(key.toString().toLower(), value, replace);
        }
    }
    return putKept(at, n, value, replace);
}

void TextKeyMap::insertLowered(QStringView key, int32_t value)
{
    putLowered(key, value, true);
}

bool TextKeyMap::insertLoweredIfAbsent(QStringView key, int32_t value)
{
    return putLowered(key, value, false);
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
    // Without this check a map that has no slots would be probed with a wrapped-around mask.
    if (m_size == 0)
        return absent;
    const Slot& s = m_slots[find(key, hashOf(key))];
    return s.value == kEmpty ? absent : s.value;
}

bool TextKeyMap::contains(QStringView key) const
{
    return m_size != 0 && m_slots[find(key, hashOf(key))].value != kEmpty;
}
