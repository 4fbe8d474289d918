#pragma once
// A map from text keys to row indexes, kept compactly: every key's text lies in one
// buffer and the slots are one array, so a reference database's lookups of tens of
// thousands of rows cost two allocations instead of one string and one node per key.
// Keys are looked up as views; nothing is allocated to find one.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

class TextKeyMap {
public:
    bool isEmpty() const { return m_size == 0; }
    qsizetype size() const { return m_size; }
    void clear();
    // Makes room for `n` keys in all.
    void reserve(qsizetype n);

    // Sets the value of the key (a later insert wins).
    void insert(QStringView key, int32_t value);
    // Adds the key only when it is absent (the first insert wins); true when added.
    bool insertIfAbsent(QStringView key, int32_t value);
    int32_t value(QStringView key, int32_t absent = -1) const;
    bool contains(QStringView key) const;

private:
    struct Slot {
        uint32_t hash;
        uint32_t length;
        uint32_t offset;
        int32_t value; // kEmpty: a free slot
    };
    static constexpr int32_t kEmpty = INT32_MIN;

    // The slot holding the key, or the free slot where it belongs.
    std::size_t find(QStringView key, std::size_t hash) const;
    QStringView keyOf(const Slot& slot) const { return QStringView(m_text.data() + slot.offset, qsizetype(slot.length)); }
    void grow(std::size_t count);
    // False when the value is the empty mark: such a key is never stored.
    bool put(QStringView key, int32_t value, bool replace);

    std::vector<Slot> m_slots;
    std::vector<char16_t> m_text;
    qsizetype m_size = 0;
};
