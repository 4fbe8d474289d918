// Fuzz harness: the listings over a compound file: header, directory tree, property streams,
// the HWP model and the records of its DocInfo.
#include "docfonts/CompoundFileReader.h"
#include "docfonts/DocDump.h"
#include "docfonts/FontApi.h"
#include "docfonts/PropertySet.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nsHWP;
    // m_fnReadHwp takes a 32-bit length, so larger inputs would be cut by the cast.
    if (size > 0xFFFFFFFFu)
        return 0;
    try {
        const CompoundFileReader reader(data, size);
        KString out;
        OutputFileInfo(reader.GetFileInfo(), out);
        ListDirectory(reader, out);

        std::vector<const COMPOUND_FILE_ENTRY*> props;
        // Caught separately so that property streams found before the walk failed are still read
        // below.
        try {
            reader.EnumFiles(reader.GetRootEntry(), 0, [&](const COMPOUND_FILE_ENTRY* e, const std::u16string&, int) {
                // At most eight streams, none claiming more than the input's size, which bounds
                // time and memory.
                if (reader.IsStream(e) && reader.IsPropertyStream(e) && e->size <= size && props.size() < 8)
                    props.push_back(e);
            });
        } catch (const CFBException&) {
        } catch (const std::invalid_argument&) {
        }
        std::vector<char> buf;
        for (const COMPOUND_FILE_ENTRY* e : props) {
            try {
                buf.resize(e->size);
                reader.ReadFile(e, 0, buf.data(), e->size);
                // The stream reads from buf, so buf must not be resized until this round is over.
                const PropertySetStream stream(buf.data(), buf.size());
                // The set count comes from the input; four sets with 32 ids each keep a large
                // count from stalling the run.
                for (uint32_t i = 0; i < stream.GetPropertySetCount() && i < 4; ++i)
                    for (uint32_t id = 0; id < 32; ++id)
                        (void)stream.GetPropertySet(i).GetStringProperty(id);
            } catch (const CFBException&) {
            } catch (const std::invalid_argument&) {
            }
        }
    } catch (const CFBException&) {
    } catch (const std::invalid_argument&) {
    }

    // Runs even if the compound-file part above threw. The copy is needed because m_fnReadHwp gets
    // a writable pointer.
    std::vector<char> copy(data, data + size);
    FontApi api;
    FontResult fonts;
    // The result is ignored on purpose: the listings must also cope with a model that was read
    // only partly or not at all.
    api.m_fnReadHwp(copy.data(), static_cast<unsigned>(size), fonts);
    HwpObject& hwp = api.m_fnGetHwp();
    KString listing;
    hwp.m_fnDebug(listing);
    hwp.m_fnDebugFont(fonts, listing);

    // Every record of DocInfo, up to a few megabytes of bodies.
    const char* info = hwp.m_fnGetDocInfo().m_fnGetBuffer();
    const uint64_t len = hwp.m_fnGetDocInfo().m_fnGetLength();
    uint64_t listed = 0;
    HwpRecord rec;
    // Stops once the listed records total 4 MiB (4,194,304 bytes) or a record does not parse.
    for (uint64_t pos = 0; listed < (4u << 20) && rec.m_fnParse(info, len, pos); pos = rec.m_fnGetNext()) {
        // A new string per record keeps the listing from growing with the input.
        KString one;
        rec.m_fnDebug(one);
        listed += rec.m_fnGetTotal();
    }
    return 0;
}
