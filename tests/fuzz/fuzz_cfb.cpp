// Fuzz harness: the compound-file reader over arbitrary bytes.
#include "docfonts/CompoundFileReader.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nsHWP;
    // These two exception types are the accepted answers to malformed bytes. Anything else leaves
    // the harness and ends the run.
    try {
        const CompoundFileReader reader(data, size);
        std::vector<char> buf;
        // Walk everything and read every stream that claims no more than the file holds.
        reader.EnumFiles(reader.GetRootEntry(), 0, [&](const COMPOUND_FILE_ENTRY* e, const std::u16string& dir, int) {
            (void)UTF16ToUTF8(dir.c_str(), dir.size());
            // The size comes from the input itself; without this limit a few bytes could ask for a
            // huge buffer.
            if (!reader.IsStream(e) || e->size > size)
                return;
            buf.resize(e->size);
            // Caught per stream, so one broken stream does not end the walk over the rest.
            try {
                reader.ReadFile(e, 0, buf.data(), e->size);
                // Reads again from the middle to cover a non-zero start: 5 bytes give offset 2 and
                // length 3.
                if (e->size > 1)
                    reader.ReadFile(e, e->size / 2, buf.data(), e->size - e->size / 2);
            } catch (const CFBException&) {
            } catch (const std::invalid_argument&) {
            }
            (void)reader.IsPropertyStream(e);
        });
        reader.EnumFiles(reader.GetRootEntry(), 2, [](const COMPOUND_FILE_ENTRY*, const std::u16string&, int) {});
        for (const char* path : {"FileHeader", "DocInfo", "BodyText\\Section0"})
            (void)FindStream(reader, path);
        uint32_t sector;
        uint64_t offset;
        // The file size serves as an offset, larger than many of the sector chains it is applied
        // to.
        reader.LocateFinalSector(reader.GetRootEntry()->startSectorLocation, size, sector, offset);
        reader.LocateFinalMiniSector(0, size, sector, offset);
    } catch (const CFBException&) {
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
