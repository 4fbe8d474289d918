// Unaligned reads of the little-endian integers the document formats store.
#pragma once

#include <cstdint>
#include <cstring>

namespace nsHWP {

inline uint16_t le16(const void* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline uint32_t le32(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace nsHWP
