#include "docfonts/PropertySet.h"

#include "docfonts/Bytes.h"
#include "docfonts/CompoundFileReader.h"

#include <cstring>
#include <stdexcept>

namespace nsHWP {

namespace {

constexpr uint64_t kStreamHeader = 28;   // byte order, version, system id, class id, set count
constexpr uint64_t kSetEntry = 20;       // format id and offset of one set
constexpr uint64_t kSetHeader = 8;       // size and property count
constexpr uint64_t kPropEntry = 8;       // property id and offset
constexpr uint16_t kCodePageString = 0x001E;
constexpr uint16_t kUnicodeString = 0x001F;

// Room for `count` entries, and at least one even when the count is 0.
uint64_t needed(uint64_t head, uint64_t entry, uint32_t count)
{
    return head + entry * (count == 0 ? 1 : static_cast<uint64_t>(count));
}

} // namespace

PropertySetStream::PropertySetStream(const void* buffer, uint64_t size)
    : m_buffer(static_cast<const unsigned char*>(buffer)), m_size(buffer ? size : 0), m_count(0)
{
    if (m_size < needed(kStreamHeader, kSetEntry, 0))
        throw FileCorrupted();
    m_count = le32(m_buffer + 24);
    if (m_size < needed(kStreamHeader, kSetEntry, m_count))
        throw FileCorrupted();
}

PropertySet PropertySetStream::GetPropertySet(uint32_t index) const
{
    if (index >= m_count)
        throw std::invalid_argument("");
    const unsigned char* entry = m_buffer + kStreamHeader + kSetEntry * index;
    std::array<uint8_t, 16> fmtid;
    std::memcpy(fmtid.data(), entry, 16);
    const uint64_t offset = le32(entry + 16);
    if (offset > m_size || m_size - offset < 4)
        throw FileCorrupted();
    const uint64_t setSize = le32(m_buffer + offset);
    if (setSize > m_size - offset)
        throw FileCorrupted();
    return PropertySet(m_buffer + offset, setSize, fmtid);
}

PropertySet::PropertySet(const void* buffer, uint64_t size, const std::array<uint8_t, 16>& fmtid)
    : m_buffer(static_cast<const unsigned char*>(buffer)), m_size(buffer ? size : 0), m_count(0), m_fmtid(fmtid)
{
    if (m_size < needed(kSetHeader, kPropEntry, 0))
        throw FileCorrupted();
    m_count = le32(m_buffer + 4);
    if (m_size < needed(kSetHeader, kPropEntry, m_count))
        throw FileCorrupted();
}

const char* PropertySet::GetStringProperty(uint32_t id) const
{
    for (uint32_t i = 0; i < m_count; ++i) {
        const unsigned char* entry = m_buffer + kSetHeader + kPropEntry * i;
        if (le32(entry) != id)
            continue;
        // A typed value: type (2), padding (2), the string's length, then its characters.
        const uint64_t offset = le32(entry + 4);
        if (offset > m_size || m_size - offset < 8)
            throw FileCorrupted();
        const uint16_t type = static_cast<uint16_t>(m_buffer[offset] | (m_buffer[offset + 1] << 8));
        if (type != kCodePageString && type != kUnicodeString)
            return nullptr;
        // A code-page string counts bytes, a UTF-16 string counts units.
        const uint64_t unit = type == kUnicodeString ? 2 : 1;
        const uint64_t bytes = unit * le32(m_buffer + offset + 4);
        if (bytes > m_size - offset - 8)
            throw FileCorrupted();
        const unsigned char* text = m_buffer + offset + 8;
        if (bytes == 0)
            return type == kUnicodeString ? reinterpret_cast<const char*>(u"") : "";
        // The text must end inside its declared length, so that reading it stays in the set.
        bool ended = false;
        for (uint64_t k = 0; k + unit <= bytes && !ended; k += unit)
            ended = text[k] == 0 && (unit == 1 || text[k + 1] == 0);
        if (!ended)
            throw FileCorrupted();
        return reinterpret_cast<const char*>(text);
    }
    return nullptr;
}

} // namespace nsHWP
