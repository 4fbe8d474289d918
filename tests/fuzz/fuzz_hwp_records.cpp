// Fuzz harness: the HWP record walk and font lookup alone, without a compound file.
// Input: a 32-bit little-endian DocInfo length, the DocInfo records, then section records.
#include "docfonts/FontResult.h"
#include "docfonts/HwpObject.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

char* copyOf(const uint8_t* p, size_t n)
{
    char* c = new char[n ? n : 1];
    if (n)
        std::memcpy(c, p, n);
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nsHWP;
    if (size < 4 || size > 0xFFFFFFFFu)
        return 0;
    uint32_t infoLen;
    std::memcpy(&infoLen, data, 4);
    data += 4;
    size -= 4;
    if (infoLen > size)
        infoLen = static_cast<uint32_t>(size);

    HwpRecord rec;
    for (uint64_t pos = 0; rec.m_fnParse(reinterpret_cast<const char*>(data), size, pos); pos = rec.m_fnGetNext()) {
        if (rec.m_fnGetNext() <= pos)
            __builtin_trap();   // the walk must always advance
    }

    HwpObject doc;
    doc.m_fnParseDocInfo(copyOf(data, infoLen), infoLen);
    doc.m_fnParseSections(0, copyOf(data + infoLen, size - infoLen), static_cast<unsigned>(size - infoLen));
    FontResult out;
    doc.m_fnUsingFont(out);
    for (unsigned i = 0; i < out.SIZE(); ++i)
        (void)out[i];

    // The model objects, built on demand.
    HwpDocInfo& info = doc.m_fnGetDocInfo();
    for (unsigned i = 0; i < info.m_fnGetFaces().m_fnGetSize(); ++i) {
        HwpFace* f = doc.m_fnGetFace(i);
        if (const char* alt = f->m_fnGetAltFont())
            (void)alt[0];
        if (const char* def = f->m_fnGetDefaultFont())
            (void)def[0];
    }
    for (unsigned i = 0; i < info.m_fnGetCharShapes().m_fnGetSize(); ++i)
        for (int lang = HwpCharShape::KOR; lang <= HwpCharShape::USR; ++lang)
            (void)doc.m_fnGetCharShape(i)->m_fnGetFaceId(static_cast<HwpCharShape::Lang>(lang));
    if (info.m_fnGetMapping()) {
        HwpMapping m(info.m_fnGetMapping(), info.m_fnGetMappingSize());
        for (unsigned i = 0; i <= m.m_fnGetNum(); ++i)
            (void)m.m_fnGetCount(i);
    }
    Iterator it;
    while (auto* s = static_cast<HwpSection*>(doc.m_fnGetBodyText().m_fnGetSections().m_fnGetNext(it))) {
        Iterator pi;
        unsigned paras = 0;
        while (auto* p = static_cast<HwpParaCharShape*>(s->m_fnGetParaCharShapes().m_fnGetNext(pi))) {
            // Elements of the first paragraphs only: a crafted section may hold millions.
            if (++paras > 64)
                break;
            Iterator ei;
            while (auto* e = static_cast<HwpParaCharShapeEle*>(p->m_fnGetElements().m_fnGetNext(ei)))
                (void)(e->m_fnGetPos() + e->m_fnGetShapeId());
        }
    }
    return 0;
}
