// Test-only writer of compound files and HWP documents, with hooks to corrupt them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cfbtest {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

// Byte offsets inside a directory entry.
enum EntryField : uint32_t {
    kNameLen = 64,
    kType = 66,
    kLeft = 68,
    kRight = 72,
    kChild = 76,
    kStart = 116,
    kSize = 120,
};

class CfbBuilder {
public:
    explicit CfbBuilder(int majorVersion = 3) : m_major(majorVersion) {}

    // Entry ids: 0 is the root storage, then entries in the order they were added.
    int addStorage(int parent, const std::u16string& name);
    int addStream(int parent, const std::u16string& name, Bytes data);

    uint32_t miniCutoff = 4096;
    // Free sectors placed before the directory and the data, to give them high numbers.
    uint32_t padSectors = 0;

    Bytes build();

    // Layout of the last build, for tests that corrupt it.
    uint32_t sectorSize() const { return m_major == 3 ? 512u : 4096u; }
    uint64_t sectorOffset(uint32_t sector) const { return (uint64_t(sector) + 1) * sectorSize(); }
    uint64_t entryOffset(int id) const;
    uint64_t fatEntryOffset(uint32_t sector) const;
    uint64_t miniFatEntryOffset(uint32_t miniSector) const;
    uint32_t startSector(int id) const { return m_nodes[id].start; }
    uint32_t fatSectorCount() const { return m_fatCount; }
    uint32_t difatSectorCount() const { return m_difatCount; }
    const std::vector<uint32_t>& difatSectors() const { return m_difatSectors; }
    const std::vector<uint32_t>& directorySectors() const { return m_dirSectors; }
    const std::vector<uint32_t>& miniFatSectors() const { return m_miniFatSectors; }

private:
    struct Node {
        std::u16string name;
        uint8_t type;   // 1 storage, 2 stream, 5 root
        Bytes data;
        std::vector<int> kids;
        uint32_t start = kEnd;
    };

    int m_major;
    std::vector<Node> m_nodes{Node{u"Root Entry", 5, {}, {}, kEnd}};
    uint32_t m_fatCount = 0;
    uint32_t m_difatCount = 0;
    std::vector<uint32_t> m_fatSectors;
    std::vector<uint32_t> m_difatSectors;
    std::vector<uint32_t> m_dirSectors;
    std::vector<uint32_t> m_miniFatSectors;
};

void put16(Bytes& b, uint64_t at, uint16_t v);
void put32(Bytes& b, uint64_t at, uint32_t v);
void put64(Bytes& b, uint64_t at, uint64_t v);
uint32_t get32(const Bytes& b, uint64_t at);

// Raw deflate (no zlib header), as HWP stores compressed streams.
Bytes deflateRaw(const Bytes& data);

// ---- HWP records ----

// One record; sizes of 0xFFF or more (or `extended`) use the 32-bit size that follows the header.
Bytes record(uint32_t tag, const Bytes& body, uint32_t level = 0, bool extended = false);
Bytes faceName(const std::u16string& name, uint8_t attributes = 0);
// A CHAR_SHAPE body whose seven face ids are `hangul` then `others` (Latin, Hanja, ...).
Bytes charShape(uint16_t hangul, uint16_t others = 0);
Bytes paraCharShape(const std::vector<std::pair<uint32_t, uint32_t>>& pairs);
Bytes operator+(Bytes a, const Bytes& b);

struct HwpSpec {
    uint8_t major = 5, minor = 0, build = 3, revision = 0;
    bool compressed = false;
    bool password = false;
    uint32_t headerSize = 256;
    Bytes docInfo;
    Bytes section0;
    bool hasSection0 = true;
    bool hasDocInfo = true;
    std::vector<Bytes> laterSections;   // Section1, Section2, ...
    int cfbVersion = 3;
};

Bytes buildHwp(const HwpSpec& spec);

} // namespace cfbtest
