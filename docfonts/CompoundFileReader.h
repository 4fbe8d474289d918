// Reader of a compound file (structured storage) that lies whole in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nsHWP {

class CFBException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WrongFormat : public CFBException {
public:
    WrongFormat() : CFBException("Wrong file format") {}
};

class FileCorrupted : public CFBException {
public:
    FileCorrupted() : CFBException("File corrupted") {}
};

// The views below lie directly over the caller's bytes (little-endian host, any alignment).
// Read the UTF-16 name units one by one or copy them; never take their address.
#pragma pack(push, 1)
struct __attribute__((may_alias)) COMPOUND_FILE_HEADER {
    uint8_t signature[8];
    uint8_t unused_clsid[16];
    uint16_t minorVersion;
    uint16_t majorVersion;
    uint16_t byteOrder;
    uint16_t sectorShift;
    uint16_t miniSectorShift;
    uint8_t reserved[6];
    uint32_t numDirectorySector;
    uint32_t numFATSector;
    uint32_t firstDirectorySectorLocation;
    uint32_t transactionSignatureNumber;
    uint32_t miniStreamCutoffSize;
    uint32_t firstMiniFATSectorLocation;
    uint32_t numMiniFATSector;
    uint32_t firstDIFATSectorLocation;
    uint32_t numDIFATSector;
    uint32_t headerDIFAT[109];
};

struct __attribute__((may_alias)) COMPOUND_FILE_ENTRY {
    char16_t name[32];
    uint16_t nameLen;
    uint8_t type;
    uint8_t colorFlag;
    uint32_t leftSiblingID;
    uint32_t rightSiblingID;
    uint32_t childID;
    uint8_t clsid[16];
    uint32_t stateBits;
    uint64_t creationTime;
    uint64_t modifiedTime;
    uint32_t startSectorLocation;
    uint64_t size;
};
#pragma pack(pop)

static_assert(sizeof(COMPOUND_FILE_HEADER) == 512, "compound-file header is 512 bytes");
static_assert(sizeof(COMPOUND_FILE_ENTRY) == 128, "directory entry is 128 bytes");

// Walk callback: entry, parent path (names joined by a line feed unit), depth (from 1).
using EnumFilesCallback = std::function<void(const COMPOUND_FILE_ENTRY* entry, const std::u16string& dir, int level)>;

class CompoundFileReader {
public:
    static constexpr uint32_t kNoStream = 0xFFFFFFFF;
    static constexpr uint32_t kMaxRegSect = 0xFFFFFFF9;
    // Deepest storage nesting the walk accepts; deeper trees are corrupt.
    static constexpr int kMaxNesting = 256;

    CompoundFileReader(const void* buffer, uint64_t len);

    const COMPOUND_FILE_ENTRY* GetEntry(uint32_t entryID) const;
    const COMPOUND_FILE_ENTRY* GetRootEntry() const { return GetEntry(0); }
    const COMPOUND_FILE_HEADER* GetFileInfo() const { return m_hdr; }

    // Copies `len` bytes of the entry's stream from `offset` into `buffer`.
    void ReadFile(const COMPOUND_FILE_ENTRY* entry, uint64_t offset, char* buffer, uint64_t len) const;

    // Pre-order walk of the tree below a storage: an entry, its subtree, then its left and
    // right siblings' subtrees. maxLevel 0 or less means no limit.
    void EnumFiles(const COMPOUND_FILE_ENTRY* entry, int maxLevel, const EnumFilesCallback& callback) const;

    bool IsStream(const COMPOUND_FILE_ENTRY* entry) const;
    bool IsPropertyStream(const COMPOUND_FILE_ENTRY* entry) const;

    void LocateFinalSector(uint32_t sector, uint64_t offset, uint32_t& finalSector, uint64_t& finalOffset) const;
    void LocateFinalMiniSector(uint32_t sector, uint64_t offset, uint32_t& finalSector, uint64_t& finalOffset) const;

    uint32_t GetSectorSize() const { return m_sectorSize; }
    uint64_t GetLength() const { return m_length; }

private:
    // A sector chain resolved as far as it was asked for; never longer than the file has sectors.
    struct Chain {
        uint32_t start = kNoStream;
        bool viaDifat = false;   // the DIFAT chain links through each sector's last 4 bytes
        std::vector<uint32_t> sectors;
    };

    uint64_t SectorAddress(uint32_t sector, uint64_t offset, uint64_t width) const;
    uint32_t ReadU32(uint64_t address) const;
    uint32_t FatSectorAt(uint64_t index) const;
    uint32_t GetNextSector(uint32_t sector) const;
    uint32_t GetNextMiniSector(uint32_t miniSector) const;
    uint32_t ChainSector(Chain& chain, uint64_t index) const;
    uint64_t MiniSectorAddress(uint32_t miniSector, uint64_t offset, uint64_t width) const;

    const unsigned char* m_buffer;
    uint64_t m_length;
    const COMPOUND_FILE_HEADER* m_hdr;
    uint32_t m_sectorSize;
    uint32_t m_miniSectorSize = 64;
    uint32_t m_miniStreamStartSector = kNoStream;
    uint64_t m_sectorCount;       // sectors after the header that begin inside the buffer
    uint64_t m_maxEntries;        // length / 128

    // Caches of the long chains, so that no lookup walks a chain from its start again.
    mutable Chain m_difat;
    mutable Chain m_directory;
    mutable Chain m_miniFat;
    mutable Chain m_miniStream;
};

// The stream named by "Name" (top level) or "Storage\Name"; the last match in walk order wins.
const COMPOUND_FILE_ENTRY* FindStream(const CompoundFileReader& reader, const char* streamName);

// UTF-8 form of UTF-16 units (count 0: up to the first zero unit); surrogate pairs become
// one 4-byte sequence, any other unit (an unpaired surrogate too) its 1- to 3-byte form.
std::string UTF16ToUTF8(const char16_t* u16, size_t count = 0);

} // namespace nsHWP
