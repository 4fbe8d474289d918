// Fuzz harness: the whole-file PDF object parser, its font rule and its listings.
#include "docfonts/FontResult.h"
#include "docfonts/PdfObject.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nsHWP;
    if (size > 0xFFFFFFFFu)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    PdfObject pdf;
    pdf.m_fnParse(bytes, static_cast<unsigned>(size));
    FontResult out;
    pdf.m_fnUsingFont(out);
    for (unsigned i = 0; i < out.SIZE(); ++i) {
        const char* name = out.PDF(i);
        // A name is one grid cell: never empty, never holding a cell or line delimiter.
        if (!name || !*name || std::strpbrk(name, " /<>\t\r\n"))
            __builtin_trap();
    }
    KString listing;
    pdf.m_fnDebug(listing);
    pdf.m_fnDebugFont(out, listing);

    // A second parse on the same object starts afresh.
    pdf.m_fnParse(bytes, static_cast<unsigned>(size / 2));
    FontResult half;
    pdf.m_fnUsingFont(half);
    return 0;
}
