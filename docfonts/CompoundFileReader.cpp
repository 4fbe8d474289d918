/*
 * Resolves sectors, directory entries and streams of a compound file straight from the caller's
 * buffer. The constructor checks signature and size and prepares four sector chains; sector reads
 * then pass through SectorAddress, which throws FileCorrupted for a position outside the buffer.
 * FindStream finds an entry by walking the directory with EnumFiles, and ReadFile copies its data
 * along FAT or mini FAT links. Entries and the header are views into the buffer, so it must
 * outlive them. Const methods extend the cached chains, so threads sharing one reader need a lock.
 */
#include "docfonts/CompoundFileReader.h"

#include "docfonts/Bytes.h"

#include <algorithm>
#include <cstring>

namespace nsHWP {

namespace {

const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Name units of an entry (at most 32) in an aligned copy ending with a zero unit.
struct EntryName {
    char16_t units[33] = {};
    size_t count = 0;   // units counted by the name-length field, clamped to the field
};

// Copies the 64 name bytes through a byte pointer, since the packed field may be unaligned. Unit
// 33 stays zero, so even a 32-unit name is terminated. count includes the name's own zero unit
// when the length field does: 18 bytes give 9 for "BodyText".
EntryName entryName(const COMPOUND_FILE_ENTRY* e)
{
    EntryName n;
    std::memcpy(n.units, reinterpret_cast<const unsigned char*>(e), 64);
    uint16_t bytes = e->nameLen;
    if (bytes > 64)
        bytes = 64;
    n.count = bytes / 2;
    return n;
}

} // namespace

CompoundFileReader::CompoundFileReader(const void* buffer, uint64_t len)
    : m_buffer(static_cast<const unsigned char*>(buffer)), m_length(len)
{
    if (!buffer || len == 0)
        throw std::invalid_argument("");
    if (len < 512 || std::memcmp(m_buffer, kSignature, 8) != 0)
        throw WrongFormat();
    m_hdr = reinterpret_cast<const COMPOUND_FILE_HEADER*>(m_buffer);
    m_sectorSize = m_hdr->majorVersion == 3 ? 512 : 4096;
    if (len < 3ull * m_sectorSize)
        throw FileCorrupted();
    // Rounds up, so a cut last sector counts: 1537 bytes in 512-byte sectors give 1536 / 512 = 3
    // sectors after the header, the third holding one byte.
    m_sectorCount = (len - m_sectorSize + m_sectorSize - 1) / m_sectorSize;
    m_maxEntries = len / 128;

    m_difat.start = m_hdr->firstDIFATSectorLocation;
    m_difat.viaDifat = true;
    m_directory.start = m_hdr->firstDirectorySectorLocation;
    m_miniFat.start = m_hdr->firstMiniFATSectorLocation;

    // Reading entry 0 already uses the sector size, the sector and entry limits and the DIFAT and
    // directory starts, so this must stay below them. The root entry's start sector is where the
    // mini stream begins.
    m_miniStreamStartSector = GetEntry(0)->startSectorLocation;
    m_miniStream.start = m_miniStreamStartSector;
}

// Byte position of `offset` in `sector`, with `width` bytes readable from there.
uint64_t CompoundFileReader::SectorAddress(uint32_t sector, uint64_t offset, uint64_t width) const
{
    if (sector > kMaxRegSect || offset >= m_sectorSize)
        throw FileCorrupted();
    // Sector 0 follows the header, hence the + 1: sector 2, offset 128 with 512-byte sectors is 3
    // * 512 + 128 = 1664.
    const uint64_t address = (static_cast<uint64_t>(sector) + 1) * m_sectorSize + offset;
    // Subtracting instead of adding width cannot overflow. A cut last sector stays readable as far
    // as its bytes go.
    if (address >= m_length || width > m_length - address)
        throw FileCorrupted();
    return address;
}

// Checks nothing itself: the address must come from SectorAddress with a width of 4.
uint32_t CompoundFileReader::ReadU32(uint64_t address) const
{
    return le32(m_buffer + address);
}

// Follows a chain to its index-th sector; a chain longer than the file has sectors is a cycle.
uint32_t CompoundFileReader::ChainSector(Chain& chain, uint64_t index) const
{
    if (index >= m_sectorCount)
        throw FileCorrupted();
    if (chain.sectors.empty())
        chain.sectors.push_back(chain.start);
    // The last cached link may be an end marker; it throws only once something steps on from it or
    // reads it. A failed lookup throws before push_back, so the cache holds only links that were
    // read.
    while (chain.sectors.size() <= index) {
        const uint32_t s = chain.sectors.back();
        uint32_t next;
        // DIFAT links are read from the DIFAT sectors themselves. GetNextSector would come back
        // here through FatSectorAt, which needs this same chain for FAT sectors past the first
        // 109.
        if (chain.viaDifat)
            next = ReadU32(SectorAddress(s, m_sectorSize - 4, 4));
        else
            next = GetNextSector(s);
        chain.sectors.push_back(next);
    }
    return chain.sectors[index];
}

// The index-th FAT sector: the header lists the first 109, the DIFAT chain the rest.
uint32_t CompoundFileReader::FatSectorAt(uint64_t index) const
{
    if (index < 109)
        return m_hdr->headerDIFAT[index];
    // The link takes the last slot, leaving 127 in a 512-byte sector. Index 300 gives k = 191:
    // DIFAT sector 1, slot 64, byte 256.
    const uint64_t perDifat = m_sectorSize / 4 - 1;
    const uint64_t k = index - 109;
    const uint32_t difatSector = ChainSector(m_difat, k / perDifat);
    return ReadU32(SectorAddress(difatSector, (k % perDifat) * 4, 4));
}

// Each sector has one 4-byte FAT slot: with 512-byte sectors, sector 300 is slot 44 of FAT sector
// 2. The value is returned unchecked and may be an end marker.
uint32_t CompoundFileReader::GetNextSector(uint32_t sector) const
{
    if (sector > kMaxRegSect)
        throw FileCorrupted();
    const uint64_t per = m_sectorSize / 4;
    const uint32_t fatSector = FatSectorAt(sector / per);
    return ReadU32(SectorAddress(fatSector, (sector % per) * 4, 4));
}

// The mini FAT is stored in a chain of normal sectors: mini sector 300 has its slot at byte 1200,
// which is byte 176 of the chain's sector 2 at 512 bytes each.
uint32_t CompoundFileReader::GetNextMiniSector(uint32_t miniSector) const
{
    if (miniSector > kMaxRegSect)
        throw FileCorrupted();
    const uint64_t pos = static_cast<uint64_t>(miniSector) * 4;
    const uint32_t sector = ChainSector(m_miniFat, pos / m_sectorSize);
    return ReadU32(SectorAddress(sector, pos % m_sectorSize, 4));
}

// Mini sector 10, offset 5 is byte 645 of the mini stream, so byte 133 of its second 512-byte
// sector. Both sector sizes are multiples of 64, so a read kept within one mini sector never
// crosses a normal one.
uint64_t CompoundFileReader::MiniSectorAddress(uint32_t miniSector, uint64_t offset, uint64_t width) const
{
    if (miniSector > kMaxRegSect || offset >= m_miniSectorSize)
        throw FileCorrupted();
    const uint64_t pos = static_cast<uint64_t>(miniSector) * m_miniSectorSize + offset;
    if (pos >= m_length)
        throw FileCorrupted();
    const uint32_t sector = ChainSector(m_miniStream, pos / m_sectorSize);
    return SectorAddress(sector, pos % m_sectorSize, width);
}

// Gives null for kNoStream and throws for an ID the file is too short to hold. Entry 5 is at
// directory byte 640, so at byte 128 of the second 512-byte sector.
const COMPOUND_FILE_ENTRY* CompoundFileReader::GetEntry(uint32_t entryID) const
{
    if (entryID == kNoStream)
        return nullptr;
    if (entryID >= m_maxEntries)
        throw std::invalid_argument("");
    const uint64_t pos = static_cast<uint64_t>(entryID) * 128;
    const uint32_t sector = ChainSector(m_directory, pos / m_sectorSize);
    const uint64_t address = SectorAddress(sector, pos % m_sectorSize, 128);
    return reinterpret_cast<const COMPOUND_FILE_ENTRY*>(m_buffer + address);
}

// The range must lie inside the entry's size, or invalid_argument is thrown. A zero length returns
// before the buffer is tested, so an empty stream may be read into null.
void CompoundFileReader::ReadFile(const COMPOUND_FILE_ENTRY* entry, uint64_t offset, char* buffer, uint64_t len) const
{
    if (!entry)
        throw std::invalid_argument("");
    const uint64_t size = entry->size;
    if (offset > size || len > size - offset)
        throw std::invalid_argument("");
    if (len == 0)
        return;
    if (!buffer)
        throw std::invalid_argument("");

    // Streams below the header's cutoff live in the mini stream; their start sector and links then
    // count mini sectors, so address and step must both use the same kind.
    const bool mini = size < m_hdr->miniStreamCutoffSize;
    const uint64_t unit = mini ? m_miniSectorSize : m_sectorSize;
    // No stream has more (mini) sectors than the file could hold; more steps are a cycle.
    const uint64_t maxSteps = mini ? m_length / m_miniSectorSize + 1 : m_sectorCount;
    uint64_t steps = 0;
    auto step = [&](uint32_t s) {
        if (++steps > maxSteps)
            throw FileCorrupted();
        return mini ? GetNextMiniSector(s) : GetNextSector(s);
    };

    uint32_t sector = entry->startSectorLocation;
    for (uint64_t skip = offset / unit; skip > 0; --skip)
        sector = step(sector);
    uint64_t inSector = offset % unit;
    // Offset 1000, length 200 in 512-byte sectors: one sector is skipped, 24 bytes come from
    // position 488, then 176 from the start of the next sector.
    while (len > 0) {
        const uint64_t chunk = std::min(unit - inSector, len);
        const uint64_t address = mini ? MiniSectorAddress(sector, inSector, chunk)
                                      : SectorAddress(sector, inSector, chunk);
        std::memcpy(buffer, m_buffer + address, chunk);
        buffer += chunk;
        len -= chunk;
        inSector = 0;
        // No step follows the last chunk, because the link there may be the end marker.
        if (len > 0)
            sector = step(sector);
    }
}

void CompoundFileReader::EnumFiles(const COMPOUND_FILE_ENTRY* entry, int maxLevel, const EnumFilesCallback& callback) const
{
    if (!entry)
        return;
    struct Frame {
        uint32_t id;
        int depth;
    };
    // Frames on the stack never decrease in depth from bottom to top, so the path
    // prefixes of all shallower levels stay valid while a frame waits.
    std::vector<Frame> stack{{entry->childID, 0}};
    std::vector<size_t> levelLength{0};   // parent-path length of each depth
    std::u16string path;
    std::vector<bool> visited(m_maxEntries, false);

    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        // Must come before visited is indexed: GetEntry throws for an ID beyond m_maxEntries and
        // gives null for kNoStream, and both would fall outside the vector.
        const COMPOUND_FILE_ENTRY* e = GetEntry(f.id);
        if (!e || (maxLevel >= 1 && f.depth >= maxLevel))
            continue;
        // An entry reached twice means the links loop or share a subtree; a loop would otherwise
        // never end.
        if (f.depth > kMaxNesting || visited[f.id])
            throw FileCorrupted();
        visited[f.id] = true;

        path.resize(levelLength[f.depth]);
        callback(e, path, f.depth + 1);

        // Pushed in reverse of the visiting order: the child goes on last and is popped first,
        // then left, then right.
        stack.push_back({e->rightSiblingID, f.depth});
        stack.push_back({e->leftSiblingID, f.depth});
        if (e->childID != kNoStream) {
            const EntryName name = entryName(e);
            path.resize(levelLength[f.depth]);
            if (!path.empty())
                path.push_back(u'\n');
            path.append(name.units, name.count);
            levelLength.resize(static_cast<size_t>(f.depth) + 2);
            // With one-unit names, B inside A gives lengths {0, 1, 3}: nothing, "A", then "A",
            // line feed, "B".
            levelLength[f.depth + 1] = path.size();
            stack.push_back({e->childID, f.depth + 1});
        }
    }
}

bool CompoundFileReader::IsStream(const COMPOUND_FILE_ENTRY* entry) const
{
    return entry && entry->type == 2;
}

bool CompoundFileReader::IsPropertyStream(const COMPOUND_FILE_ENTRY* entry) const
{
    // Property set streams have a name that starts with unit 5.
    return entry && entry->name[0] == 5;
}

// Offset 1300 with 512-byte sectors follows two links and leaves 276. For an offset just past the
// last sector, finalSector is the end marker.
void CompoundFileReader::LocateFinalSector(uint32_t sector, uint64_t offset, uint32_t& finalSector, uint64_t& finalOffset) const
{
    uint64_t skip = offset / m_sectorSize;
    if (skip > m_sectorCount)
        throw FileCorrupted();
    for (; skip > 0; --skip)
        sector = GetNextSector(sector);
    finalSector = sector;
    finalOffset = offset % m_sectorSize;
}

// The same walk along the mini FAT: offset 200 follows three links and leaves 8. finalSector is
// then a mini sector number.
void CompoundFileReader::LocateFinalMiniSector(uint32_t sector, uint64_t offset, uint32_t& finalSector, uint64_t& finalOffset) const
{
    uint64_t skip = offset / m_miniSectorSize;
    if (skip > m_length / m_miniSectorSize + 1)
        throw FileCorrupted();
    for (; skip > 0; --skip)
        sector = GetNextMiniSector(sector);
    finalSector = sector;
    finalOffset = offset % m_miniSectorSize;
}

// The walk goes on after a match, so a corrupt directory throws even when the name was already
// found. Names are compared byte for byte, case included.
const COMPOUND_FILE_ENTRY* FindStream(const CompoundFileReader& reader, const char* streamName)
{
    if (!streamName)
        return nullptr;
    const std::string path(streamName);
    const COMPOUND_FILE_ENTRY* found = nullptr;
    reader.EnumFiles(reader.GetRootEntry(), -1, [&](const COMPOUND_FILE_ENTRY* e, const std::u16string& dir, int) {
        if (e->type != 2)
            return;
        const EntryName n = entryName(e);
        const std::string name = UTF16ToUTF8(n.units);   // stops at the zero unit or after 32
        if (dir.empty()) {
            if (name == path)
                found = e;
            return;
        }
        // The storage name runs to the path's first zero unit; each unit gives at least one
        // byte, so a name of as many units as the path has bytes cannot match.
        size_t units = 0;
        while (units < dir.size() && units < path.size() && dir[units] != 0)
            ++units;
        if (units == path.size())
            return;
        const std::string storage = UTF16ToUTF8(dir.data(), units);
        // For "BodyText\Section0" the storage is 8 bytes, so the backslash must be at index 8 and
        // the text from index 9 must equal the entry's name.
        if (path.size() > storage.size() && path.compare(0, storage.size(), storage) == 0
            && path[storage.size()] == '\\' && path.compare(storage.size() + 1, std::string::npos, name) == 0)
            found = e;
    });
    return found;
}

std::string UTF16ToUTF8(const char16_t* u16, size_t count)
{
    std::string out;
    if (!u16)
        return out;
    for (size_t i = 0; count == 0 ? u16[i] != 0 : i < count; ++i) {
        char32_t cp = u16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // In counted mode the next unit is read only if it lies inside the count.
            const bool more = count == 0 ? u16[i + 1] != 0 : i + 1 < count;
            if (more && u16[i + 1] >= 0xDC00 && u16[i + 1] <= 0xDFFF) {
                // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (u16[i + 1] - 0xDC00);
                ++i;
            }
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace nsHWP
