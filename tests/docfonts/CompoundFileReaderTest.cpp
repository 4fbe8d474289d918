/*
 * Tests a compound-file reader against files made in memory by a builder, so sector numbers and
 * entry offsets can be asked from the builder and patched precisely. A test builds bytes, may
 * overwrite header, FAT, mini FAT or directory fields in them, then opens a reader and looks up,
 * walks or reads streams. Stream contents come from a seeded pattern, so the expected bytes are
 * recomputed and not stored. Failures are turned into enum values by one helper, so a table can
 * hold good and damaged files side by side. The last test hands the built files to the Python
 * olefile package as an independent judge of builder and reader.
 */
#include "CfbBuilder.h"
#include "Oracle.h"

#include "docfonts/CompoundFileReader.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace cfbtest;
using nsHWP::CompoundFileReader;
using nsHWP::COMPOUND_FILE_ENTRY;
using nsHWP::FindStream;

namespace {

// Makes test content that depends on the position as well as the seed, so that a sector read from
// the wrong place shows up as a mismatch.
Bytes pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    // 7 * 256 is a multiple of 256, so the first two terms alone would repeat every 256 bytes and
    // make 512-byte sectors look alike. The (i >> 8) term shifts each 256-byte block by one: byte
    // 0 is the seed, byte 256 is seed + 1, byte 512 is seed + 2.
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7 + (i >> 8));
    return b;
}

// The buffer is sized from the entry itself, so e must not be null, and an entry with an enormous
// claimed size must not come here. The test that claims 1ull << 40 bytes calls ReadFile with a
// small buffer instead.
Bytes readAll(const CompoundFileReader& r, const COMPOUND_FILE_ENTRY* e)
{
    Bytes out(e->size);
    r.ReadFile(e, 0, reinterpret_cast<char*>(out.data()), out.size());
    return out;
}

Bytes readStream(const Bytes& file, const char* path)
{
    CompoundFileReader r(file.data(), file.size());
    const COMPOUND_FILE_ENTRY* e = FindStream(r, path);
    // A missing stream ends the calling test with an exception, since readAll would dereference
    // the null entry.
    if (!e)
        throw std::runtime_error("no stream");
    return readAll(r, e);
}

// A document shaped like an HWP file, with one stream deeper than the others.
struct Sample {
    // The initializer list of the constructor takes precedence over this default, so the version
    // argument decides.
    CfbBuilder b{3};
    // Directory entry ids as handed out by the builder; id 0 is the root and serves as the parent
    // of the top-level entries.
    int fileHeader, docInfo, bodyText, section0, other, deep, deepSection;
    // Tests that damage the file copy these bytes first, while b keeps answering where each field
    // of the intact layout lies.
    Bytes bytes;
    explicit Sample(int version = 3) : b(version)
    {
        fileHeader = b.addStream(0, u"FileHeader", pattern(256, 1));
        // At 5000 bytes this is the one stream above the 4096-byte cutoff, so it uses regular
        // sectors (ten of 512 bytes). The other three are below it and live in the mini stream;
        // Section0 with 3000 bytes takes 47 mini sectors.
        docInfo = b.addStream(0, u"DocInfo", pattern(5000, 2));
        bodyText = b.addStorage(0, u"BodyText");
        section0 = b.addStream(bodyText, u"Section0", pattern(3000, 3));
        other = b.addStorage(0, u"Other");
        deep = b.addStorage(other, u"Deep");
        deepSection = b.addStream(deep, u"Section0", pattern(700, 4));
        bytes = b.build();
    }
};

// The possible results of outcome(), in a form that a case table can store and compare.
enum class Throws { Nothing, WrongFormat, FileCorrupted, InvalidArgument };

// Runs f and maps the exception it throws to a Throws value, checking the message text on the way.
// Exceptions of other types pass through and fail the test as uncaught.
Throws outcome(const std::function<void()>& f)
{
    try {
        f();
    } catch (const nsHWP::WrongFormat& e) {
        EXPECT_STREQ(e.what(), "Wrong file format");
        return Throws::WrongFormat;
    } catch (const nsHWP::FileCorrupted& e) {
        EXPECT_STREQ(e.what(), "File corrupted");
        return Throws::FileCorrupted;
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "");
        return Throws::InvalidArgument;
    }
    return Throws::Nothing;
}

// Gives failure messages a readable word in place of the number of the enum value.
const char* name(Throws t)
{
    switch (t) {
    case Throws::Nothing: return "nothing";
    case Throws::WrongFormat: return "WrongFormat";
    case Throws::FileCorrupted: return "FileCorrupted";
    case Throws::InvalidArgument: return "invalid_argument";
    }
    return "?";
}

} // namespace

// Pins the smallest accepted file per version and which exception each kind of bad input gives.
// Below 512 bytes there is no full header, so the answer is WrongFormat; a good header on a file
// that is too short gives FileCorrupted.
TEST(CompoundFileReader, ConstructorSizesAndSignatures)
{
    CfbBuilder v3(3);
    const Bytes small3 = v3.build();   // header, FAT, directory: exactly three sectors
    // Three sectors of 512 bytes here and three of 4096 bytes (12288) for version 4. The limits in
    // the table below are taken from these two sizes.
    ASSERT_EQ(small3.size(), 1536u);
    CfbBuilder v4(4);
    const Bytes small4 = v4.build();
    ASSERT_EQ(small4.size(), 12288u);

    auto prefix = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); };
    Bytes badSignature = small3;
    // Changes the last of the eight signature bytes, so a comparison that stops early would
    // wrongly accept the file.
    badSignature[7] = 0xE0;
    // Enough for three sectors of version 3 but not even half a sector of version 4, so the
    // minimum has to follow the version in the header.
    Bytes v4WithV3Size = prefix(small4, 1536);

    struct Case {
        const char* what;
        Bytes bytes;
        Throws expected;
    } cases[] = {
        {"511 bytes", prefix(small3, 511), Throws::WrongFormat},
        {"wrong signature", badSignature, Throws::WrongFormat},
        {"1000 bytes of version 3", prefix(small3, 1000), Throws::FileCorrupted},
        {"1535 bytes of version 3", prefix(small3, 1535), Throws::FileCorrupted},
        {"1536 bytes of version 3", small3, Throws::Nothing},
        {"version 4 needs 12288 bytes", prefix(small4, 12287), Throws::FileCorrupted},
        {"1536 bytes of version 4", v4WithV3Size, Throws::FileCorrupted},
        {"12288 bytes of version 4", small4, Throws::Nothing},
    };
    for (const Case& c : cases) {
        const Throws got = outcome([&] { CompoundFileReader r(c.bytes.data(), c.bytes.size()); });
        EXPECT_EQ(got, c.expected) << c.what << ": threw " << name(got);
    }
    // Bad arguments are told apart from bad files: a size of 0 is also below 512, yet gives
    // invalid_argument, so the argument check has to come before the header check.
    EXPECT_EQ(outcome([] { CompoundFileReader r(nullptr, 1536); }), Throws::InvalidArgument);
    EXPECT_EQ(outcome([&] { CompoundFileReader r(small3.data(), 0); }), Throws::InvalidArgument);
}

// The major version alone picks the sector size: 3 gives 512 bytes, while 4 and the unknown 5 give
// 4096. Reading a stream as well proves that the size is used for locating data and not only
// reported.
TEST(CompoundFileReader, SectorSizeFollowsMajorVersion)
{
    Sample v4(4);
    Bytes v5 = v4.bytes;
    // Offset 26 of the header holds the major version.
    put16(v5, 26, 5);   // unknown versions read with 4096-byte sectors
    for (const Bytes* file : {&v4.bytes, &v5}) {
        CompoundFileReader r(file->data(), file->size());
        EXPECT_EQ(r.GetSectorSize(), 4096u);
        EXPECT_EQ(readStream(*file, "BodyText\\Section0"), pattern(3000, 3));
    }
    Sample v3;
    CompoundFileReader r3(v3.bytes.data(), v3.bytes.size());
    EXPECT_EQ(r3.GetSectorSize(), 512u);
    EXPECT_EQ(r3.GetFileInfo()->majorVersion, 3);
    // Type 5 marks the root storage in a directory entry.
    EXPECT_EQ(r3.GetRootEntry()->type, 5);
    // kNoStream is the regular way to say there is no entry and yields null. Ids beyond the file
    // are an error instead, as the damaged-structure cases below expect.
    EXPECT_EQ(r3.GetEntry(CompoundFileReader::kNoStream), nullptr);
}

// A path has either a stream name alone or a top-level storage and a stream name joined by one
// backslash. The storages in between do not take part in the match, which is why Other\Section0
// finds the stream inside Deep.
TEST(CompoundFileReader, FindStreamPaths)
{
    Sample s;
    CompoundFileReader r(s.bytes.data(), s.bytes.size());
    struct Case {
        const char* path;
        int expected;   // entry id, or -1 for none
    } cases[] = {
        {"FileHeader", s.fileHeader},
        {"DocInfo", s.docInfo},
        {"BodyText\\Section0", s.section0},
        {"BodyText\\section0", -1},
        {"Bodytext\\Section0", -1},       // byte-exact comparison
        {"Section0", -1},                 // not a top-level stream
        {"BodyText", -1},                 // a storage, not a stream
        {"\\FileHeader", -1},
        {"Other\\Deep\\Section0", -1},    // two backslashes never match
        {"Other\\Section0", s.deepSection}, // a stream deeper below the top-level storage
        {"BodyText\\", -1},
        {"", -1},
        {"FileHeader2", -1},
    };
    for (const Case& c : cases) {
        const COMPOUND_FILE_ENTRY* e = FindStream(r, c.path);
        // Results are compared as pointers, so the lookup must return the very entry that GetEntry
        // gives for the id, not an equal copy.
        const COMPOUND_FILE_ENTRY* want = c.expected < 0 ? nullptr : r.GetEntry(uint32_t(c.expected));
        EXPECT_EQ(e, want) << c.path;
    }
    EXPECT_EQ(FindStream(r, nullptr), nullptr);
}

// With two siblings of the same name the later one wins, so the search cannot stop at its first
// hit. It follows that a lookup also visits the entries after the match, and damage there can make
// it throw.
TEST(CompoundFileReader, FindStreamKeepsTheLastMatchInWalkOrder)
{
    CfbBuilder b;
    b.addStream(0, u"Dup", pattern(10, 1));
    const int second = b.addStream(0, u"Dup", pattern(10, 2));
    const Bytes file = b.build();
    CompoundFileReader r(file.data(), file.size());
    EXPECT_EQ(FindStream(r, "Dup"), r.GetEntry(uint32_t(second)));
}

// Reads whole streams and ranges of them for both sector sizes.
TEST(CompoundFileReader, ReadsMiniAndRegularStreamsAtEveryBoundary)
{
    for (int version : {3, 4}) {
        CfbBuilder b(version);
        // The sizes sit on each side of the 64-byte mini sector and of the 4096-byte cutoff, with
        // an empty stream at one end. 9000 bytes span 18 sectors in version 3 and three in version
        // 4.
        const size_t sizes[] = {0, 1, 63, 64, 65, 4095, 4096, 4097, 9000};
        std::vector<int> ids;
        for (size_t i = 0; i < std::size(sizes); ++i)
            ids.push_back(b.addStream(0, u"S" + std::u16string(1, char16_t(u'a' + i)), pattern(sizes[i], uint8_t(i))));
        const Bytes file = b.build();
        CompoundFileReader r(file.data(), file.size());
        for (size_t i = 0; i < std::size(sizes); ++i) {
            const Bytes want = pattern(sizes[i], uint8_t(i));
            const COMPOUND_FILE_ENTRY* e = r.GetEntry(uint32_t(ids[i]));
            EXPECT_EQ(readAll(r, e), want) << "v" << version << " size " << sizes[i];
            // The last offset is the stream size itself, the end position, where only a count of 0
            // is allowed.
            for (uint64_t off : std::initializer_list<uint64_t>{0, 1, 63, 64, 511, 512, 513, 4095, sizes[i]}) {
                // Must come before the counts are formed: sizes[i] - off is unsigned and would
                // wrap to a huge number for an offset past the end.
                if (off > sizes[i])
                    continue;
                // 130 bytes are more than two mini sectors. From offset 63 they cover bytes 63 to
                // 192, and so touch four mini sectors, the first with a single byte.
                for (uint64_t count : {uint64_t(0), uint64_t(1), uint64_t(130), uint64_t(sizes[i] - off)}) {
                    // A count past the end would throw invalid_argument, which has its own test.
                    // For size 65 and offset 64 one byte is left, so 130 is skipped.
                    if (count > sizes[i] - off)
                        continue;
                    Bytes got(count);
                    r.ReadFile(e, off, reinterpret_cast<char*>(got.data()), count);
                    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin() + off))
                        << "v" << version << " size " << sizes[i] << " offset " << off << " count " << count;
                }
            }
        }
    }
}

TEST(CompoundFileReader, CutoffDecidesBetweenMiniFatAndFat)
{
    // 4,095 bytes live in the mini stream, 4,096 in regular sectors: breaking the mini FAT
    // breaks only the first.
    CfbBuilder b;
    const int mini = b.addStream(0, u"Mini", pattern(4095, 1));
    const int regular = b.addStream(0, u"Regular", pattern(4096, 2));
    Bytes file = b.build();
    // Ends the mini chain after its first sector: 64 bytes stay reachable where 4095 are wanted,
    // which takes 64 mini sectors.
    put32(file, b.miniFatEntryOffset(b.startSector(mini)), 0xFFFFFFFE);
    CompoundFileReader r(file.data(), file.size());
    EXPECT_EQ(outcome([&] { readAll(r, r.GetEntry(uint32_t(mini))); }), Throws::FileCorrupted);
    EXPECT_EQ(readAll(r, r.GetEntry(uint32_t(regular))), pattern(4096, 2));

    // The cutoff is the header's: raised above 4096, the regular stream is looked for in
    // the mini stream, whose chains do not hold it.
    Bytes raised = b.build();
    // Offset 56 of the header is the mini stream cutoff. With 8192 there, the 4096-byte stream
    // counts as small, and its start sector is taken as a mini sector number.
    put32(raised, 56, 8192);
    CompoundFileReader r2(raised.data(), raised.size());
    EXPECT_EQ(outcome([&] { readAll(r2, r2.GetEntry(uint32_t(regular))); }), Throws::FileCorrupted);
}

// Range errors are the caller's fault and give invalid_argument, not FileCorrupted. The stream has
// 3000 bytes: 2990 + 11 passes the end by one, 2990 + 10 ends exactly on it. An offset of 3001 is
// refused even for zero bytes, while 3000 is accepted.
TEST(CompoundFileReader, ReadFileRangeIsCheckedAgainstTheStreamSize)
{
    Sample s;
    CompoundFileReader r(s.bytes.data(), s.bytes.size());
    const COMPOUND_FILE_ENTRY* e = r.GetEntry(uint32_t(s.section0));
    char buf[16];
    EXPECT_EQ(outcome([&] { r.ReadFile(e, 3001, buf, 0); }), Throws::InvalidArgument);
    EXPECT_EQ(outcome([&] { r.ReadFile(e, 2990, buf, 11); }), Throws::InvalidArgument);
    EXPECT_EQ(outcome([&] { r.ReadFile(e, 2990, buf, 10); }), Throws::Nothing);
    EXPECT_EQ(outcome([&] { r.ReadFile(e, 3000, buf, 0); }), Throws::Nothing);
}

// The header lists 109 FAT sectors, and each covers 128 sectors of 512 bytes, so it reaches 109 *
// 128 = 13952 sectors. A DIFAT sector adds 127 more FAT sectors and a link, so the second one is
// needed from sector 236 * 128 = 30208 on.
TEST(CompoundFileReader, FatSectorsBeyondTheHeaderComeFromTheDifatChain)
{
    // Padding pushes the data past what the header's 109 FAT sectors cover; the second case
    // reaches FAT-list position 109 + 127 and so the second DIFAT sector.
    for (uint32_t pad : {14000u, 30300u}) {
        CfbBuilder b;
        // Has to be set before build(), which lays out the file.
        b.padSectors = pad;
        const int s = b.addStream(0, u"Far", pattern(5000, 9));
        const int m = b.addStream(0, u"FarMini", pattern(300, 8));
        const Bytes file = b.build();
        ASSERT_GE(b.difatSectorCount(), pad > 20000 ? 2u : 1u);
        // Checks the setup: dividing the start sector by 128 gives the FAT sector that describes
        // it. Without this, a change in the builder's layout could leave the DIFAT path untested
        // while the test still passes.
        ASSERT_GT(b.startSector(s) / 128, pad > 20000 ? 236u : 109u);
        CompoundFileReader r(file.data(), file.size());
        EXPECT_EQ(readAll(r, r.GetEntry(uint32_t(s))), pattern(5000, 9)) << pad;
        EXPECT_EQ(readAll(r, r.GetEntry(uint32_t(m))), pattern(300, 8)) << pad;
    }
}

TEST(CompoundFileReader, LocateFinalSectorFollowsTheChain)
{
    CfbBuilder b;
    const int s = b.addStream(0, u"Big", pattern(5000, 1));
    const int m = b.addStream(0, u"Small", pattern(1000, 2));
    const Bytes file = b.build();
    CompoundFileReader r(file.data(), file.size());
    uint32_t sector = 0;
    uint64_t offset = 0;
    // The position is 1553 bytes into the stream: three full sectors are skipped and 17 bytes
    // remain as the offset inside the fourth.
    r.LocateFinalSector(b.startSector(s), 3 * 512 + 17, sector, offset);
    EXPECT_EQ(sector, b.startSector(s) + 3);   // the builder writes chains in order
    EXPECT_EQ(offset, 17u);
    // Same rule with 64-byte steps: 323 is five mini sectors and 3 bytes. The result is a mini
    // sector number, counted within the mini stream and not within the file.
    r.LocateFinalMiniSector(b.startSector(m), 5 * 64 + 3, sector, offset);
    EXPECT_EQ(sector, b.startSector(m) + 5);
    EXPECT_EQ(offset, 3u);
}

// Fixes the visiting order: an entry, then what it contains, then its left sibling, then its right
// one. Siblings share a level and a parent path, and entries directly below the root are on level
// 1.
TEST(CompoundFileReader, WalkIsPreOrderWithParentPathsAndDepths)
{
    // root -> A; A.left = B, A.right = C; A (storage) -> D, D.right = E; B (storage) -> F.
    CfbBuilder b;
    const int A = b.addStorage(0, u"A");
    const int D = b.addStream(A, u"D", pattern(5, 1));
    const int E = b.addStream(A, u"E", pattern(5, 2));
    const int B = b.addStorage(0, u"B");
    const int F = b.addStream(B, u"F", pattern(5, 3));
    const int C = b.addStream(0, u"C", pattern(5, 4));
    Bytes file = b.build();
    // The links are patched by hand after the build, so that the tree has both left and right
    // siblings in a known shape.
    put32(file, b.entryOffset(0) + kChild, uint32_t(A));
    put32(file, b.entryOffset(A) + kLeft, uint32_t(B));
    put32(file, b.entryOffset(A) + kRight, uint32_t(C));
    // Cuts B's right link, so that C is reached through A alone.
    put32(file, b.entryOffset(B) + kRight, kNoStream);
    put32(file, b.entryOffset(D) + kRight, uint32_t(E));
    (void)F;
    CompoundFileReader r(file.data(), file.size());

    auto walk = [&](int maxLevel) {
        std::string seen;
        r.EnumFiles(r.GetRootEntry(), maxLevel, [&](const COMPOUND_FILE_ENTRY* e, const std::u16string& dir, int level) {
            // The size is passed explicitly because the paths contain zero units; with a count of
            // 0 the conversion would stop at the first one.
            seen += nsHWP::UTF16ToUTF8(dir.c_str(), dir.size());
            seen += "|" + std::string(1, char(e->name[0])) + std::to_string(level) + " ";
        });
        return seen;
    };
    // Parent paths hold the storage name with its zero unit.
    const std::string a0("A\0", 2), b0("B\0", 2);
    // A limit of 0 or less means no limit, while 1 leaves out D, E and F, which are on level 2.
    EXPECT_EQ(walk(0), "|A1 " + a0 + "|D2 " + a0 + "|E2 |B1 " + b0 + "|F2 |C1 ");
    EXPECT_EQ(walk(1), "|A1 |B1 |C1 ");
    EXPECT_EQ(walk(-3), walk(0));
}

// The parent path holds every storage from the root down, each name with its zero unit and a line
// feed between them, here seven units in all. Only the first name counts for FindStream.
TEST(CompoundFileReader, NestedStoragePathsJoinWithLineFeed)
{
    CfbBuilder b;
    const int s1 = b.addStorage(0, u"S1");
    const int s2 = b.addStorage(s1, u"S2");
    b.addStream(s2, u"X", pattern(3, 1));
    const Bytes file = b.build();
    CompoundFileReader r(file.data(), file.size());
    std::u16string xPath;
    r.EnumFiles(r.GetRootEntry(), 0, [&](const COMPOUND_FILE_ENTRY* e, const std::u16string& dir, int) {
        if (e->name[0] == u'X')
            xPath = dir;
    });
    EXPECT_EQ(xPath, std::u16string(u"S1\0\nS2\0", 7));
    // The storage directly below the root names the path: "S1\X" finds X two levels down.
    EXPECT_NE(FindStream(r, "S1\\X"), nullptr);
    EXPECT_EQ(FindStream(r, "S2\\X"), nullptr);
}

// The name length is stored in bytes and comes from the file. 0xFFFF would mean 32767 units, far
// more than the 32 that the field holds.
TEST(CompoundFileReader, NameLengthIsClampedToTheNameField)
{
    Sample s;
    Bytes file = s.bytes;
    put16(file, s.b.entryOffset(s.bodyText) + kNameLen, 0xFFFF);
    CompoundFileReader r(file.data(), file.size());
    std::u16string sectionDir;
    r.EnumFiles(r.GetRootEntry(), 0, [&](const COMPOUND_FILE_ENTRY* e, const std::u16string& dir, int) {
        if (e == r.GetEntry(uint32_t(s.section0)))
            sectionDir = dir;
    });
    ASSERT_EQ(sectionDir.size(), 32u);   // the whole 64-byte field, no further
    EXPECT_EQ(sectionDir.substr(0, 9), std::u16string(u"BodyText\0", 9));
    // The padding zeros in the longer path do not disturb the lookup; the storage name still
    // compares equal.
    EXPECT_EQ(FindStream(r, "BodyText\\Section0"), r.GetEntry(uint32_t(s.section0)));
}

// Each case damages one field in a fresh copy of the sample, then does what a normal caller does:
// open, find, read. The expected value also fixes the kind of error: broken chains and loops are
// FileCorrupted, and an entry id outside the directory is invalid_argument.
TEST(CompoundFileReader, HostileStructuresThrowAndNeverHang)
{
    Sample s;
    const CfbBuilder& b = s.b;
    // The two start sectors belong to different numberings, so sec0 goes with miniFatEntryOffset
    // and doc0 with fatEntryOffset.
    const uint32_t sec0 = b.startSector(s.section0);        // mini stream
    const uint32_t doc0 = b.startSector(s.docInfo);         // regular sectors
    const uint64_t e0 = b.entryOffset(s.section0);
    const uint64_t eDoc = b.entryOffset(s.docInfo);

    // The tree cases look for FileHeader although the damage sits in other entries, because the
    // lookup walks on after a match and must meet it. In the chain cases the cut leaves too little
    // data: a regular chain ended at doc0 + 2 holds 3 * 512 = 1536 of 5000 bytes, a mini chain
    // ended at sec0 + 3 holds 256 of 3000.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> corrupt;
        const char* path;
        Throws expected;
    } cases[] = {
        {"regular chain ends early", [&](Bytes& f) { put32(f, b.fatEntryOffset(doc0 + 2), kEnd); }, "DocInfo", Throws::FileCorrupted},
        {"regular chain names a free sector", [&](Bytes& f) { put32(f, b.fatEntryOffset(doc0), kFree); }, "DocInfo", Throws::FileCorrupted},
        {"regular start beyond the file", [&](Bytes& f) { put32(f, eDoc + kStart, 0x00FFFFFF); }, "DocInfo", Throws::FileCorrupted},
        {"regular start is a marker", [&](Bytes& f) { put32(f, eDoc + kStart, 0xFFFFFFFA); }, "DocInfo", Throws::FileCorrupted},
        {"FAT entry far beyond the FAT", [&](Bytes& f) { put32(f, b.fatEntryOffset(doc0), 0xFFFFFFF0); }, "DocInfo", Throws::FileCorrupted},
        {"header lists no FAT sector", [&](Bytes& f) { put32(f, 76, kFree); }, "DocInfo", Throws::FileCorrupted},
        {"mini chain ends early", [&](Bytes& f) { put32(f, b.miniFatEntryOffset(sec0 + 3), kEnd); }, "BodyText\\Section0", Throws::FileCorrupted},
        {"mini start beyond the file", [&](Bytes& f) { put32(f, e0 + kStart, 0x7FFFFFFF); }, "BodyText\\Section0", Throws::FileCorrupted},
        {"mini stream start is a marker", [&](Bytes& f) { put32(f, b.entryOffset(0) + kStart, kEnd); }, "BodyText\\Section0", Throws::FileCorrupted},
        {"mini FAT start is a marker", [&](Bytes& f) { put32(f, 60, kEnd); }, "BodyText\\Section0", Throws::FileCorrupted},
        {"child points back to the root", [&](Bytes& f) { put32(f, b.entryOffset(s.section0) + kChild, 0); }, "FileHeader", Throws::FileCorrupted},
        {"sibling points to itself", [&](Bytes& f) { put32(f, eDoc + kRight, uint32_t(s.docInfo)); }, "FileHeader", Throws::FileCorrupted},
        {"left sibling points to its parent", [&](Bytes& f) { put32(f, e0 + kLeft, uint32_t(s.bodyText)); }, "FileHeader", Throws::FileCorrupted},
        {"child id beyond the file", [&](Bytes& f) { put32(f, b.entryOffset(s.bodyText) + kChild, 0x00FFFFFF); }, "FileHeader", Throws::InvalidArgument},
        {"sibling id beyond the file", [&](Bytes& f) { put32(f, eDoc + kRight, 0xFFFFFFFE); }, "FileHeader", Throws::InvalidArgument},
        {"directory chain ends early", [&](Bytes& f) { put32(f, b.fatEntryOffset(b.directorySectors()[0]), kEnd); }, "FileHeader", Throws::FileCorrupted},
        {"directory chain loops onto itself", [&](Bytes& f) {
             // The link names its own sector, so following it never arrives at the second
             // directory sector, which the sample's eight entries need at four per 512 bytes.
             put32(f, b.fatEntryOffset(b.directorySectors()[0]), b.directorySectors()[0]); }, "FileHeader", Throws::FileCorrupted},
        {"file cut inside the data", [&](Bytes& f) { f.resize(b.sectorOffset(doc0) + 700); }, "DocInfo", Throws::FileCorrupted},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so that one damage cannot hide or cause the result of another.
        Bytes file = s.bytes;
        c.corrupt(file);
        // The whole sequence is inside the call, as some damage shows on opening or searching and
        // some only when the data is read.
        const Throws got = outcome([&] {
            CompoundFileReader r(file.data(), file.size());
            const COMPOUND_FILE_ENTRY* e = FindStream(r, c.path);
            if (e)
                readAll(r, e);
        });
        EXPECT_EQ(got, c.expected) << c.what << ": threw " << name(got);
    }

    // A first directory sector that names no sector fails at once.
    Bytes noDir = s.bytes;
    // Offset 48 of the header is the first directory sector. Construction alone has to fail here,
    // with no lookup to trigger it.
    put32(noDir, 48, kEnd);
    EXPECT_EQ(outcome([&] { CompoundFileReader r(noDir.data(), noDir.size()); }), Throws::FileCorrupted);
}

TEST(CompoundFileReader, CyclicChainsAtFarOffsetsStopAtTheSectorCount)
{
    // A stream whose size claims far more than the file holds, over a chain that loops:
    // skipping to a far offset must fail, not spin.
    Sample s;
    Bytes file = s.bytes;
    const uint32_t doc0 = s.b.startSector(s.docInfo);
    // The stream's first sector now names itself as the next one, so its chain has no end.
    put32(file, s.b.fatEntryOffset(doc0), doc0);
    // The claimed size has to exceed the offsets used below, or the range check would answer first
    // with invalid_argument and the chain would not be followed.
    put64(file, s.b.entryOffset(s.docInfo) + kSize, 1ull << 40);
    {
        CompoundFileReader r(file.data(), file.size());
        const COMPOUND_FILE_ENTRY* e = r.GetEntry(uint32_t(s.docInfo));
        char buf[8];
        // 1ull << 39 bytes are 1ull << 30 sectors of 512 bytes, so an unbounded skip would go
        // round the loop about a billion times.
        EXPECT_EQ(outcome([&] { r.ReadFile(e, 1ull << 39, buf, 8); }), Throws::FileCorrupted);
        uint32_t sector;
        uint64_t offset;
        // The locating function takes no entry and so has no stream size to check against; the
        // limit on steps has to work there too.
        EXPECT_EQ(outcome([&] { r.LocateFinalSector(doc0, 1ull << 39, sector, offset); }), Throws::FileCorrupted);
    }
    // The same through the mini FAT: a self-looping mini chain and a cutoff that sends
    // every size to the mini stream.
    Bytes mini = s.bytes;
    const uint32_t m0 = s.b.startSector(s.section0);
    put32(mini, s.b.miniFatEntryOffset(m0), m0);
    put32(mini, 56, 0xFFFFFFFF);
    put64(mini, s.b.entryOffset(s.section0) + kSize, 1ull << 40);
    CompoundFileReader r(mini.data(), mini.size());
    char buf[8];
    EXPECT_EQ(outcome([&] { r.ReadFile(r.GetEntry(uint32_t(s.section0)), 1ull << 38, buf, 8); }), Throws::FileCorrupted);
    uint32_t sector;
    uint64_t offset;
    // With 64 bytes a step, 1ull << 38 would mean 1ull << 32 steps round the mini chain.
    EXPECT_EQ(outcome([&] { r.LocateFinalMiniSector(m0, 1ull << 38, sector, offset); }), Throws::FileCorrupted);
}

// The DIFAT chain needs its own limit, since looking up one far sector may ask for a long run of
// DIFAT sectors before any data is touched.
TEST(CompoundFileReader, CyclicDifatChainStaysBounded)
{
    CfbBuilder b;
    b.padSectors = 30300;
    const int s = b.addStream(0, u"Far", pattern(5000, 9));
    Bytes file = b.build();
    ASSERT_GE(b.difatSectorCount(), 2u);
    // The first DIFAT sector links to itself: positions of the second are read from the first.
    put32(file, b.sectorOffset(b.difatSectors()[0]) + 508, b.difatSectors()[0]);
    // And the stream's chain jumps to a sector whose FAT sector lies far down that chain.
    put32(file, b.fatEntryOffset(b.startSector(s)), 0xFFFFFF00);
    CompoundFileReader r(file.data(), file.size());
    const Throws got = outcome([&] { readAll(r, r.GetEntry(uint32_t(s))); });
    EXPECT_EQ(got, Throws::FileCorrupted) << name(got);
}

// One depth lies within kMaxNesting and one beyond it, so the cap is seen to accept and to refuse.
TEST(CompoundFileReader, NestingDeeperThanTheCapIsCorrupt)
{
    for (int depth : {200, 300}) {
        CfbBuilder b;
        int parent = 0;
        // Each storage becomes the parent of the next and has that single child, so names that
        // repeat every ten levels cannot clash.
        for (int i = 0; i < depth; ++i)
            parent = b.addStorage(parent, u"N" + std::u16string(1, char16_t(u'0' + i % 10)));
        b.addStream(parent, u"Leaf", pattern(4, 1));
        const Bytes file = b.build();
        CompoundFileReader r(file.data(), file.size());
        int deepest = 0;
        const Throws got = outcome([&] {
            r.EnumFiles(r.GetRootEntry(), 0, [&](const COMPOUND_FILE_ENTRY*, const std::u16string&, int level) {
                deepest = std::max(deepest, level);
            });
        });
        if (depth <= CompoundFileReader::kMaxNesting) {
            EXPECT_EQ(got, Throws::Nothing);
            // The storages take levels 1 to depth and the leaf is one below them, so a depth of
            // 200 gives 201.
            EXPECT_EQ(deepest, depth + 1);
        } else {
            EXPECT_EQ(got, Throws::FileCorrupted);
        }
    }
}

// A count of 0 means up to the zero unit, any other count takes that many units and keeps zeros
// among them. Unpaired surrogates are not refused: each is written as a three-byte sequence, so
// 0xD800 becomes ED A0 80.
TEST(CompoundFileReader, Utf16ToUtf8)
{
    struct Case {
        std::u16string units;
        size_t count;
        std::string expected;
    } cases[] = {
        {u"FileHeader", 0, "FileHeader"},
        {u"바탕", 0, "바탕"},
        {u"A\0B", 0, "A"},                              // count 0 stops at the zero unit
        {std::u16string(u"A\0B", 3), 3, std::string("A\0B", 3)},
        {u"ABC", 2, "AB"},
        {u"\U0001F600", 0, "\xF0\x9F\x98\x80"},          // surrogate pair
        {u"\xD800" u"x", 0, "\xED\xA0\x80x"},            // unpaired high surrogate
        {u"\xDC00", 0, "\xED\xB0\x80"},                  // unpaired low surrogate
        {u"\xD83D", 1, "\xED\xA0\xBD"},                  // pair cut by the count
        {u"\x7F\x80\x7FF\x800\xFFFF", 0, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nsHWP::UTF16ToUTF8(c.units.c_str(), c.count), c.expected);
    // Null gives an empty string and needs no check by the caller.
    EXPECT_EQ(nsHWP::UTF16ToUTF8(nullptr), "");
}

// Reader and builder could share a wrong idea of the format and still agree with each other. Here
// both are compared with olefile by path, length and SHA-1 of each stream.
TEST(CompoundFileReader, BuilderFilesAgreeWithOlefile)
{
    const QString python = oracle::pythonWithOlefile();
    ASSERT_FALSE(python.isEmpty()) << "python3 with olefile is needed (tools/install-deps)";

    // The third document has more than the 13952 sectors that the header's own FAT list covers,
    // which forces a DIFAT sector.
    struct Doc {
        const char* what;
        int version;
        uint32_t pad;
    } docs[] = {{"v3", 3, 0}, {"v4", 4, 0}, {"v3 with DIFAT", 3, 14000}};
    // Prints one line per stream as path, size and hash. The C++ side below has to produce exactly
    // this form.
    const char* script =
        "import sys, olefile, hashlib\n"
        "o = olefile.OleFileIO(sys.argv[1])\n"
        "for p in sorted(o.listdir(streams=True, storages=False)):\n"
        "    d = o.openstream(p).read()\n"
        "    print('/'.join(p), len(d), hashlib.sha1(d).hexdigest())\n";
    for (const Doc& d : docs) {
        CfbBuilder b(d.version);
        b.padSectors = d.pad;
        struct S {
            const char* path;
            Bytes data;
        } streams[] = {
            {"FileHeader", pattern(256, 1)},
            {"DocInfo", pattern(4096, 2)},
            {"Mini", pattern(4095, 3)},
            {"BodyText/Section0", pattern(20000, 4)},
            {"BodyText/Section1", pattern(64, 5)},
        };
        // Added before the streams because its id is needed as their parent.
        const int body = b.addStorage(0, u"BodyText");
        for (const S& s : streams) {
            const std::string p = s.path;
            const bool inBody = p.rfind("BodyText/", 0) == 0;
            // Drops the nine characters of "BodyText/". The leaf is then widened character by
            // character, which is right for ASCII names only.
            const std::string leaf = inBody ? p.substr(9) : p;
            b.addStream(inBody ? body : 0, std::u16string(leaf.begin(), leaf.end()), s.data);
        }
        const Bytes file = b.build();
        // Version and padding together give each document its own file name: 300000, 400000 and
        // 314000.
        const QString path = oracle::writeTemp(QString("builder-%1.cfb").arg(d.version * 100000 + d.pad),
                                               QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
        const oracle::Run run = oracle::run(python, {"-c", script, path});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();

        // What our reader finds, in the same form.
        QStringList ours;
        CompoundFileReader r(file.data(), file.size());
        for (const S& s : streams) {
            std::string p = s.path;
            // FindStream separates with a backslash, while the list and the script use a slash.
            std::replace(p.begin(), p.end(), '/', '\\');
            const COMPOUND_FILE_ENTRY* e = FindStream(r, p.c_str());
            ASSERT_NE(e, nullptr) << p;
            const Bytes data = readAll(r, e);
            EXPECT_EQ(data, s.data) << d.what << " " << p;
            ours << QString("%1 %2 %3").arg(s.path).arg(data.size()).arg(QString::fromLatin1(
                QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())),
                                         QCryptographicHash::Sha1).toHex()));
        }
        // The script prints in sorted order, so the lines found here are sorted too before they
        // are compared as one text.
        ours.sort();
        EXPECT_EQ(QString::fromUtf8(run.out).trimmed(), ours.join('\n')) << d.what;
    }
}
