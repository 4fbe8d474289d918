/*
 * Builds compound files in memory, and the HWP documents that go inside them. Entries are first
 * collected in a list of nodes. build() then counts the sectors of each region, hands them out in
 * sequence, copies the stream data in and finally writes header, allocation tables and directory.
 * The sector lists it fills are what the offset methods read, so those give useful answers after
 * build() has run. buildHwp() sits on top and turns a spec into streams, deflated where the spec
 * asks for it; the record helpers make the bodies of such streams.
 */
#include "CfbBuilder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace cfbtest {

// The put and get helpers copy in the host's byte order, so the output is little-endian on a
// little-endian host. They check no bounds: the buffer must already reach past `at`.
void put16(Bytes& b, uint64_t at, uint16_t v)
{
    std::memcpy(b.data() + at, &v, 2);
}

void put32(Bytes& b, uint64_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

void put64(Bytes& b, uint64_t at, uint64_t v)
{
    std::memcpy(b.data() + at, &v, 8);
}

uint32_t get32(const Bytes& b, uint64_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// `parent` must be an id already handed out, and is not checked. It is indexed after push_back,
// which may move the nodes.
int CfbBuilder::addStorage(int parent, const std::u16string& name)
{
    m_nodes.push_back(Node{name, 1, {}, {}, kEnd});
    const int id = int(m_nodes.size()) - 1;
    m_nodes[parent].kids.push_back(id);
    return id;
}

int CfbBuilder::addStream(int parent, const std::u16string& name, Bytes data)
{
    m_nodes.push_back(Node{name, 2, std::move(data), {}, kEnd});
    const int id = int(m_nodes.size()) - 1;
    m_nodes[parent].kids.push_back(id);
    return id;
}

uint64_t CfbBuilder::entryOffset(int id) const
{
    // Entries are 128 bytes. With 512-byte sectors, id 5 is at position 640: the second directory
    // sector, byte 128.
    const uint64_t pos = uint64_t(id) * 128;
    return sectorOffset(m_dirSectors[pos / sectorSize()]) + pos % sectorSize();
}

uint64_t CfbBuilder::fatEntryOffset(uint32_t sector) const
{
    // A FAT entry is 4 bytes, so a 512-byte sector holds 128. Sector 130 is entry 2 of the second
    // FAT sector, byte 8.
    const uint32_t per = sectorSize() / 4;
    return sectorOffset(m_fatSectors[sector / per]) + (sector % per) * 4;
}

uint64_t CfbBuilder::miniFatEntryOffset(uint32_t miniSector) const
{
    const uint64_t pos = uint64_t(miniSector) * 4;
    return sectorOffset(m_miniFatSectors[pos / sectorSize()]) + pos % sectorSize();
}

Bytes CfbBuilder::build()
{
    const uint32_t ss = sectorSize();
    const uint32_t per = ss / 4;
    // Rounds up: 513 bytes need two sectors of 512, and 0 bytes need none.
    auto ceilDiv = [](uint64_t a, uint64_t b) { return uint32_t((a + b - 1) / b); };

    // Sizes of every region.
    const uint32_t entries = uint32_t(m_nodes.size());
    const uint32_t dirCount = ceilDiv(uint64_t(entries) * 128, ss);
    uint32_t miniSectors = 0;
    uint32_t regularSectors = 0;
    for (const Node& n : m_nodes) {
        if (n.type != 2)
            continue;
        // The copying pass below must split streams by the same test, or the sectors counted here
        // would not match those handed out.
        if (n.data.size() < miniCutoff)
            miniSectors += ceilDiv(n.data.size(), 64);
        else
            regularSectors += ceilDiv(n.data.size(), ss);
    }
    const uint32_t miniStreamCount = ceilDiv(uint64_t(miniSectors) * 64, ss);
    const uint32_t miniFatCount = ceilDiv(uint64_t(miniSectors) * 4, ss);
    const uint32_t others = padSectors + dirCount + miniFatCount + miniStreamCount + regularSectors;

    // The FAT also covers its own sectors and the DIFAT's, so the counts depend on themselves;
    // repeat until they settle. With 128 other sectors and 128 entries per FAT sector, 1 FAT
    // sector makes 129 in total, which needs 2; 130 still needs 2, and the loop ends.
    uint32_t fat = 1, difat = 0;
    for (;;) {
        const uint32_t total = others + fat + difat;
        const uint32_t needFat = ceilDiv(total, per);
        // The header lists the first 109 FAT sectors. A DIFAT sector gives up its last slot to the
        // link, so at 512 bytes it lists 127 more: 237 FAT sectors need two DIFAT sectors.
        const uint32_t needDifat = needFat > 109 ? ceilDiv(needFat - 109, per - 1) : 0;
        if (needFat == fat && needDifat == difat)
            break;
        fat = needFat;
        difat = needDifat;
    }
    m_fatCount = fat;
    m_difatCount = difat;
    const uint32_t total = others + fat + difat;

    // One sector more than the total, because the header fills the space before sector 0.
    Bytes out(uint64_t(total + 1) * ss, 0);
    std::vector<uint32_t> fatTable(uint64_t(fat) * per, kFree);

    uint32_t next = 0;
    // Marks each sector with the same value, for sectors that are found through a list and not
    // through a chain.
    auto take = [&](uint32_t count, uint32_t mark, std::vector<uint32_t>& list) {
        list.clear();
        for (uint32_t i = 0; i < count; ++i) {
            list.push_back(next);
            fatTable[next] = mark;
            ++next;
        }
    };
    // Links consecutive sectors: three from sector 5 get the entries 6, 7 and kEnd. A count of 0
    // leaves the list empty, so callers check before using front().
    auto chain = [&](uint32_t count, std::vector<uint32_t>& list) {
        list.clear();
        for (uint32_t i = 0; i < count; ++i) {
            list.push_back(next);
            fatTable[next] = i + 1 < count ? next + 1 : kEnd;
            ++next;
        }
    };
    take(fat, kFatSect, m_fatSectors);
    take(difat, kDifSect, m_difatSectors);
    // The skipped entries keep the kFree they were filled with.
    next += padSectors;   // free
    chain(dirCount, m_dirSectors);
    chain(miniFatCount, m_miniFatSectors);
    std::vector<uint32_t> miniStream;
    chain(miniStreamCount, miniStream);

    // Stream data: mini streams into the mini stream, the others into their own chains.
    std::vector<uint32_t> miniFat(uint64_t(miniFatCount) * per, kFree);
    uint32_t nextMini = 0;
    for (Node& n : m_nodes) {
        if (n.type != 2 || n.data.empty())
            continue;
        if (n.data.size() < miniCutoff) {
            const uint32_t count = ceilDiv(n.data.size(), 64);
            n.start = nextMini;
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t m = nextMini + i;
                miniFat[m] = i + 1 < count ? m + 1 : kEnd;
                // Mini sectors are addressed inside the mini stream, which has its own sectors:
                // mini sector 9 is at position 576, so byte 64 of the second one when sectors are
                // 512 bytes.
                const uint64_t pos = uint64_t(m) * 64;
                const uint64_t at = sectorOffset(miniStream[pos / ss]) + pos % ss;
                // The last piece may be short: 100 bytes go in as 64 and 36, and the rest stays
                // zero.
                const size_t len = std::min<size_t>(64, n.data.size() - size_t(i) * 64);
                std::memcpy(out.data() + at, n.data.data() + size_t(i) * 64, len);
            }
            nextMini += count;
        } else {
            std::vector<uint32_t> sectors;
            chain(ceilDiv(n.data.size(), ss), sectors);
            n.start = sectors.front();
            for (size_t i = 0; i < sectors.size(); ++i) {
                const size_t len = std::min<size_t>(ss, n.data.size() - i * ss);
                std::memcpy(out.data() + sectorOffset(sectors[i]), n.data.data() + i * ss, len);
            }
        }
    }
    // The root entry has no data of its own; its start and size describe the mini stream.
    m_nodes[0].start = miniStreamCount ? miniStream.front() : kEnd;

    // Header.
    const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), sig, 8);
    put16(out, 24, 0x3E);
    put16(out, 26, uint16_t(m_major));
    put16(out, 28, 0xFFFE);
    // Sizes are stored as powers of two: 9 for 512, 12 for 4096, and 6 below for the 64-byte mini
    // sector.
    put16(out, 30, m_major == 3 ? 9 : 12);
    put16(out, 32, 6);
    put32(out, 40, m_major == 3 ? 0 : dirCount);
    put32(out, 44, fat);
    put32(out, 48, m_dirSectors.front());
    put32(out, 56, miniCutoff);
    put32(out, 60, miniFatCount ? m_miniFatSectors.front() : kEnd);
    put32(out, 64, miniFatCount);
    put32(out, 68, difat ? m_difatSectors.front() : kEnd);
    put32(out, 72, difat);
    for (uint32_t k = 0; k < 109; ++k)
        put32(out, 76 + 4 * k, k < fat ? m_fatSectors[k] : kFree);
    // DIFAT sectors: per - 1 FAT sector numbers, then the next DIFAT sector.
    for (uint32_t d = 0; d < difat; ++d) {
        const uint64_t base = sectorOffset(m_difatSectors[d]);
        for (uint32_t j = 0; j < per - 1; ++j) {
            // Continues where the header stopped: at 512 bytes the second DIFAT sector begins with
            // FAT sector 236.
            const uint64_t k = 109 + uint64_t(d) * (per - 1) + j;
            put32(out, base + 4 * j, k < fat ? m_fatSectors[k] : kFree);
        }
        put32(out, base + ss - 4, d + 1 < difat ? m_difatSectors[d + 1] : kEnd);
    }
    // FAT and mini FAT.
    for (uint32_t i = 0; i < fat; ++i)
        std::memcpy(out.data() + sectorOffset(m_fatSectors[i]), fatTable.data() + uint64_t(i) * per, ss);
    for (uint32_t i = 0; i < miniFatCount; ++i)
        std::memcpy(out.data() + sectorOffset(m_miniFatSectors[i]), miniFat.data() + uint64_t(i) * per, ss);

    // Directory: children of a storage hang as a chain of right siblings, in the order added.
    for (uint32_t id = 0; id < dirCount * (ss / 128); ++id) {
        // Unused slots are reset too, since a zero link would name entry 0. This needs a pass of
        // its own: below, a parent writes its children's kRight, which a later reset would wipe.
        const uint64_t at = entryOffset(int(id));
        put32(out, at + kLeft, kNoStream);
        put32(out, at + kRight, kNoStream);
        put32(out, at + kChild, kNoStream);
    }
    for (uint32_t id = 0; id < entries; ++id) {
        const Node& n = m_nodes[id];
        const uint64_t at = entryOffset(int(id));
        // The name field is 64 bytes: 31 units and a terminator. The stored length counts the
        // terminator in bytes, so "Root Entry" gives 22.
        const size_t units = std::min<size_t>(n.name.size(), 31);
        std::memcpy(out.data() + at, n.name.data(), units * 2);
        put16(out, at + kNameLen, uint16_t((units + 1) * 2));
        out[at + kType] = n.type;
        out[at + 67] = 1;   // black
        put32(out, at + kStart, n.start);
        put64(out, at + kSize, n.type == 5 ? uint64_t(miniSectors) * 64 : n.data.size());
        if (!n.kids.empty())
            put32(out, at + kChild, uint32_t(n.kids.front()));
        for (size_t k = 0; k + 1 < n.kids.size(); ++k)
            put32(out, entryOffset(n.kids[k]) + kRight, uint32_t(n.kids[k + 1]));
    }
    return out;
}

Bytes deflateRaw(const Bytes& data)
{
    z_stream zs{};
    // Negative window bits make zlib leave out its header and checksum.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // Room for the worst case, so a single deflate call with Z_FINISH can complete.
    Bytes out(deflateBound(&zs, uLong(data.size())) + 16);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = uInt(data.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    // Freed before the result is checked, so the throw below leaks nothing; total_out stays
    // readable.
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(zs.total_out);
    return out;
}

Bytes record(uint32_t tag, const Bytes& body, uint32_t level, bool extended)
{
    // 0xFFF in the 12-bit size field means that the size follows, so a body of exactly that length
    // needs the long form too.
    const bool ext = extended || body.size() >= 0xFFF;
    Bytes out(ext ? 8 : 4);
    // Tag in bits 0-9, level in 10-19, size in 20-31: tag 66, level 1 and 22 bytes give
    // 0x01600442.
    put32(out, 0, (tag & 0x3FF) | ((level & 0x3FF) << 10) | (uint32_t(ext ? 0xFFF : body.size()) << 20));
    if (ext)
        put32(out, 4, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes faceName(const std::u16string& name, uint8_t attributes)
{
    Bytes out(3 + 2 * name.size());
    out[0] = attributes;
    // The length counts UTF-16 units, not bytes: a three-unit name makes a 9-byte body.
    put16(out, 1, uint16_t(name.size()));
    std::memcpy(out.data() + 3, name.data(), 2 * name.size());
    return out;
}

Bytes charShape(uint16_t hangul, uint16_t others)
{
    Bytes out(72, 0);   // seven face ids, then the rest of a real CHAR_SHAPE body
    put16(out, 0, hangul);
    for (int i = 1; i < 7; ++i)
        put16(out, 2 * i, others);
    return out;
}

Bytes paraCharShape(const std::vector<std::pair<uint32_t, uint32_t>>& pairs)
{
    Bytes out(8 * pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        put32(out, 8 * i, pairs[i].first);
        put32(out, 8 * i + 4, pairs[i].second);
    }
    return out;
}

// `a` is taken by value, so a chain of sums extends a temporary and leaves named operands
// unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes buildHwp(const HwpSpec& spec)
{
    CfbBuilder b(spec.cfbVersion);
    Bytes header(spec.headerSize, 0);
    const char sig[] = "HWP Document File";
    // Copies the terminating null as well, 18 bytes in all, or fewer when the spec asks for a
    // shorter header.
    std::memcpy(header.data(), sig, std::min<size_t>(sizeof sig, header.size()));
    if (header.size() >= 37) {
        header[32] = spec.revision;
        header[33] = spec.build;
        header[34] = spec.minor;
        header[35] = spec.major;
        // The password bit is just a flag; no stream is encrypted.
        header[36] = uint8_t((spec.compressed ? 1 : 0) | (spec.password ? 2 : 0));
    }
    auto pack = [&](const Bytes& raw) { return spec.compressed ? deflateRaw(raw) : raw; };
    // FileHeader stays unpacked even in a compressed document, as it holds the flag that says so.
    b.addStream(0, u"FileHeader", header);
    if (spec.hasDocInfo)
        b.addStream(0, u"DocInfo", pack(spec.docInfo));
    const int body = b.addStorage(0, u"BodyText");
    if (spec.hasSection0)
        b.addStream(body, u"Section0", pack(spec.section0));
    for (size_t i = 0; i < spec.laterSections.size(); ++i) {
        // Numbering starts at 1 even when Section0 is left out. The name is plain ASCII, so
        // widening it char by char is enough.
        const std::string n = "Section" + std::to_string(i + 1);
        b.addStream(body, std::u16string(n.begin(), n.end()), pack(spec.laterSections[i]));
    }
    return b.build();
}

} // namespace cfbtest
