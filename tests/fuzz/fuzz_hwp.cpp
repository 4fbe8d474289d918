// Fuzz harness: the whole HWP read through the font API, then every answer it offers.
#include "docfonts/FontApi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    std::vector<char> bytes(data, data + size);
    nsHWP::FontResult out;
    {
        // The API object ends before the answers are read, so the names in out must not depend on
        // it.
        nsHWP::FontApi api;
        if (!api.m_fnReadHwp(bytes.data(), static_cast<unsigned>(size), out))
            return 0;
    }
    // Goes one past the last entry on purpose; that index must be answered too, hence the null
    // checks.
    for (unsigned i = 0; i <= out.SIZE(); ++i) {
        const char* narrow = out.PDF(i);
        const char* units = out[i];
        if (narrow)
            (void)std::strlen(narrow);
        // Walks the 16-bit units to their terminator, so a missing one shows up as a read out of
        // bounds.
        if (units) {
            const char16_t* u = reinterpret_cast<const char16_t*>(units);
            while (*u)
                ++u;
        }
    }
    nsHWP::FontResult copy;
    copy = out;
    return 0;
}
