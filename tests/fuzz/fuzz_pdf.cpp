// Fuzz harness: the PDF base-font scan through the font API, then every answer it offers.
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
    nsHWP::FontApi api;
    nsHWP::FontResult out;
    if (!api.m_fnReadPdf(bytes.data(), static_cast<unsigned>(size), out))
        __builtin_trap();   // only exhausted memory may fail
    for (unsigned i = 0; i <= out.SIZE(); ++i) {
        const char* narrow = out.PDF(i);
        if (narrow && (!*narrow || std::strchr(narrow, '\n') || std::strchr(narrow, '/')))
            __builtin_trap();   // names are never empty and never hold a line end or a slash
        (void)out[i];
    }
    return 0;
}
