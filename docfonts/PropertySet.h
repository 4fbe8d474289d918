// Readers of property-set streams (the summary-information streams of a compound file).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nsHWP {

// One property set: its size, its property count and its (id, offset) pairs.
class PropertySet {
public:
    // `buffer` holds `size` bytes starting at the set; FileCorrupted when they cannot hold
    // the set's header and its (id, offset) pairs.
    PropertySet(const void* buffer, uint64_t size, const std::array<uint8_t, 16>& fmtid);

    // The characters of the string property with this id: code-page bytes, or UTF-16LE
    // units for a UTF-16 string; null when the set has no string under the id. The text
    // ends in a zero byte (zero unit) inside the set; FileCorrupted when it does not or
    // when it leaves the set.
    const char* GetStringProperty(uint32_t id) const;
    const std::array<uint8_t, 16>& GetFmtID() const { return m_fmtid; }
    uint32_t GetPropertyCount() const { return m_count; }

private:
    const unsigned char* m_buffer;
    uint64_t m_size;
    uint32_t m_count;
    std::array<uint8_t, 16> m_fmtid;
};

class PropertySetStream {
public:
    // FileCorrupted when the buffer cannot hold the stream header and its set list.
    PropertySetStream(const void* buffer, uint64_t size);

    uint32_t GetPropertySetCount() const { return m_count; }
    // The i-th set; invalid_argument past the count, FileCorrupted when the set's offset or
    // size leaves the buffer.
    PropertySet GetPropertySet(uint32_t index) const;

private:
    const unsigned char* m_buffer;
    uint64_t m_size;
    uint32_t m_count;
};

} // namespace nsHWP
