// Entry of the document-font library: the fonts of one HWP or PDF document in memory.
#pragma once

#include "docfonts/FontResult.h"
#include "docfonts/HwpObject.h"
#include "docfonts/SimplePdf.h"

namespace nsHWP {

class FontApi {
public:
    FontApi() = default;
    ~FontApi() = default;   // the scanner goes first, then the HWP document
    FontApi(const FontApi&) = delete;
    FontApi& operator=(const FontApi&) = delete;

    // Reads an HWP 5.0 compound document (compressed or not); true when the first body
    // section was read, whether or not it yielded a font. Never throws.
    bool m_fnReadHwp(char* bytes, unsigned length, FontResult& out);
    // Scans a PDF for subset-tagged base fonts; false only when memory runs out. Never throws.
    bool m_fnReadPdf(char* bytes, unsigned length, FontResult& out);

    HwpObject& m_fnGetHwp() { return m_Hwp; }
    SimplePdf& m_fnGetPdf() { return m_Pdf; }

private:
    HwpObject m_Hwp;
    SimplePdf m_Pdf;
};

} // namespace nsHWP
