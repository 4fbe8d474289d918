// Fuzz harness: the property-set stream and property-set readers over arbitrary bytes.
#include "docfonts/CompoundFileReader.h"
#include "docfonts/PropertySet.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nsHWP;
    const auto* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    try {
        const PropertySetStream stream(data, size);
        for (uint32_t i = 0; i <= stream.GetPropertySetCount(); ++i) {
            try {
                const PropertySet set = stream.GetPropertySet(i);
                for (uint32_t id : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u, 20u, 0x80000000u, 0xFFFFFFFFu}) {
                    try {
                        const char* text = set.GetStringProperty(id);
                        // An answer lies in the buffer and ends there (a zero byte at the least).
                        if (text && *text && (text < begin || text >= end || !std::memchr(text, 0, size_t(end - text))))
                            __builtin_trap();
                    } catch (const FileCorrupted&) {
                    }
                }
            } catch (const FileCorrupted&) {
            } catch (const std::invalid_argument&) {
                if (i < stream.GetPropertySetCount())
                    __builtin_trap();   // only an index past the count is an argument error
            }
        }
    } catch (const FileCorrupted&) {
    }
    return 0;
}
