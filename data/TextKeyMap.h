#pragma once
// A map from text keys to row indexes, kept compactly: the keys' text lies in a few
// large blocks (never moved once written) and the slots are one array, so a reference
// database's lookups of tens of thousands of rows cost a handful of allocations
// instead of one string and one node per key. Keys are looked up as views; nothing is
// allocated to find one.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

class TextKeyMap {
public:
    // Characters without case: Hangul, kana, CJK ideographs and their punctuation.
    static bool hasNoCase(char16_t c)
    {
        return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3000 && c <= 0x30FF)
            || (c >= 0x3130 && c <= 0x318F) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
            || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF);
    }

    bool isEmpty() const { return m_size == 0; }
    qsizetype size() const { return m_size; }
    void clear();
    // Makes room for `n` keys in all.
    void reserve(qsizetype n);

    // Sets the value of the key (a later insert wins).
    void insert(QStringView key, int32_t value);
    // Adds the key only when it is absent (the first insert wins); true when added.
    bool insertIfAbsent(QStringView key, int32_t value);
    // The same with the key lower-cased as QString::toLower would, without making a
    // string of it on the way for the usual keys.
    void insertLowered(QStringView key, int32_t value);
    bool insertLoweredIfAbsent(QStringView key, int32_t value);
    int32_t value(QStringView key, int32_t absent = -1) const;
    bool contains(QStringView key) const;

private:
    struct Slot {
        const char16_t* text;
        qsizetype length;
        uint32_t hash;
        int32_t value; // kEmpty: a free slot
    };
    static constexpr int32_t kEmpty = INT32_MIN;
    static constexpr qsizetype kBlockUnits = qsizetype(1) << 15;

    // The slot holding the key, or the free slot where it belongs.
    std::size_t find(QStringView key, std::size_t hash) const;
    void grow(std::size_t count);
    // False when the value is the empty mark: such a key is never stored.
    bool put(QStringView key, int32_t value, bool replace);
    // The key's slot once `kept` (its lasting copy) is known; the copy is given back
    // when the key was there already.
    bool putKept(const char16_t* kept, qsizetype length, int32_t value, bool replace);
    bool putLowered(QStringView key, int32_t value, bool replace);
    // Room for n units in the last block.
    char16_t* room(qsizetype n);

    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    qsizetype m_blockSize = 0; // units of the last block
    qsizetype m_blockFree = 0; // units left in it
    qsizetype m_size = 0;
};
