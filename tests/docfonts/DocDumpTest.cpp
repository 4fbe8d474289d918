/*
 * Checks the text listings that the docfonts library writes into a KString, from compound file
 * headers and directory trees down to HWP records, fonts and paragraph views. Documents are built
 * in memory with CfbBuilder and buildHwp or loaded as real fixtures, then parsed, listed and
 * compared as whole strings or searched for exact lines. Where a literal would be too long, an
 * external Python script reads the same bytes and supplies the expected text. Listings use CRLF
 * line ends and tab indentation, so a change of wording or spacing in the library shows up here.
 */
#include "CfbBuilder.h"
#include "HwpTestTags.h"
#include "Oracle.h"

#include "docfonts/DocDump.h"
#include "docfonts/FontApi.h"
#include "docfonts/HwpDump.h"
#include "docfonts/HwpObject.h"
#include "support/RealHwp.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace cfbtest;
using nsHWP::CompoundFileReader;
using nsHWP::FontApi;
using nsHWP::FontResult;
using nsHWP::KString;

namespace {

using namespace hwptest;

// QByteArray makes its own copy here, so the result stays valid when the Bytes argument is a
// temporary, as it is for the trees built in the case list.
QByteArray toQt(const Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// A file that cannot be opened yields an empty array rather than a failure, so callers must assert
// that the result is not empty before they use it.
QByteArray fixture(const char* name)
{
    QFile f(testsupport::realHwp(QString::fromLatin1(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The oracle's reading of a file (see dump_oracle.py).
std::string oracleDump(const char* what, const QString& path)
{
    // Both failure paths return a message instead of stopping the test. The message then fails the
    // caller's comparison and appears in its output, which tells a missing Python module from a
    // wrong listing.
    const QString python = oracle::pythonWithOlefile();
    if (python.isEmpty())
        return "python3-olefile missing";
    const oracle::Run r = oracle::run(python, {QStringLiteral(SCRUTOR_SOURCE_DIR "/tests/docfonts/dump_oracle.py"), what, path});
    return r.exitCode == 0 ? r.out.toStdString() : "oracle failed: " + r.err.toStdString();
}

// A tree with storages two deep, streams on every level and a property stream.
Bytes sampleTree(int version)
{
    // Stream sizes fall on both sides of the 4096-byte mini stream cutoff of compound files: 10,
    // 64, 200 and 256 bytes lie below it, 4096 exactly on it and 5000 above. The numeric result of
    // addStorage is the parent argument for whatever goes inside that storage, with 0 standing for
    // the root.
    CfbBuilder b(version);
    b.addStream(0, u"\x05SummaryInformation", Bytes(200, 1));
    b.addStream(0, u"FileHeader", Bytes(256, 2));
    const int body = b.addStorage(0, u"BodyText");
    b.addStream(body, u"Section0", Bytes(5000, 3));
    const int deeper = b.addStorage(body, u"Inner");
    b.addStream(deeper, u"Leaf", Bytes(10, 4));
    b.addStream(body, u"Section1", Bytes(64, 5));
    b.addStream(0, u"DocInfo", Bytes(4096, 6));
    return b.build();
}

// Copies the code units in host byte order, which matches the little-endian order of the document
// format on little-endian machines. No terminator is added, because lengths are stored separately.
Bytes u16bytes(const std::u16string& s)
{
    Bytes b(2 * s.size());
    std::memcpy(b.data(), s.data(), b.size());
    return b;
}

// A FACE_NAME body with the optional parts in record order.
Bytes fullFace(const std::u16string& name, const std::u16string& alt, bool info, const std::u16string& def)
{
    // Each optional part sets its own bit in attr and appends its bytes to tail, so flags and body
    // cannot disagree. The alternative name is a type byte, a 16-bit length and the text; the type
    // info is ten bytes; the default name is a 16-bit length and the text. With all three present
    // attr is 0x80 + 0x40 + 0x20 = 0xE0, the value the record listing test expects.
    uint8_t attr = 0;
    Bytes tail;
    if (!alt.empty()) {
        attr |= 0x80;
        Bytes a(3);
        a[0] = 1;
        put16(a, 1, uint16_t(alt.size()));
        tail = tail + a + u16bytes(alt);
    }
    if (info) {
        attr |= 0x40;
        tail = tail + Bytes{2, 11, 6, 4, 2, 2, 2, 2, 2, 4};
    }
    if (!def.empty()) {
        attr |= 0x20;
        Bytes d(2);
        put16(d, 0, uint16_t(def.size()));
        tail = tail + d + u16bytes(def);
    }
    return faceName(name, attr) + tail;
}

} // namespace

TEST(DocDump, FileInfoAndDirectoryListingsAgreeWithOlefile)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Versions 3 and 4 of the container differ in sector size, 512 against 4096 bytes, so both are
    // needed to cover the offset arithmetic behind the listings.
    std::vector<Case> cases{{"built v3", toQt(sampleTree(3))}, {"built v4", toQt(sampleTree(4))}};
    for (const char* real : {"basicsReport.hwp", "noori.hwp"}) {
        const QByteArray bytes = fixture(real);
        ASSERT_FALSE(bytes.isEmpty()) << real;
        cases.push_back({real, bytes});
    }
    for (const Case& c : cases) {
        // The oracle reads from disk while the reader works on the array in memory, so the same
        // bytes are written out first. Spaces in the case name become underscores, giving for
        // example "dump-built_v3".
        const QString path = oracle::writeTemp(QString("dump-%1").arg(c.name).replace(' ', '_'), c.bytes);
        const CompoundFileReader reader(c.bytes.constData(), uint64_t(c.bytes.size()));

        KString info;
        nsHWP::OutputFileInfo(reader.GetFileInfo(), info);
        EXPECT_EQ(text(info), oracleDump("header", path)) << c.name;

        // The directory is compared as one string, so the order of entries and the indentation
        // must match the oracle as well as the field values.
        KString dir;
        EXPECT_TRUE(nsHWP::ListDirectory(reader, dir)) << c.name;
        EXPECT_EQ(text(dir), oracleDump("dir", path)) << c.name;
    }
}

TEST(DocDump, DirectoryListingIndentsAndBracketsStorages)
{
    const Bytes file = sampleTree(3);
    const CompoundFileReader reader(file.data(), file.size());
    KString dir;
    ASSERT_TRUE(nsHWP::ListDirectory(reader, dir));
    std::vector<std::string> names;
    const std::string all = text(dir);
    // "Entry" plus the tab is 6 characters, so the name starts at at + 6 and runs to the next
    // CRLF. Leading spaces are kept, since four of them per level are what shows the nesting.
    for (size_t at = all.find("Entry\t"); at != std::string::npos; at = all.find("Entry\t", at + 1))
        names.push_back(all.substr(at + 6, all.find("\r\n", at) - at - 6));
    EXPECT_EQ(names, (std::vector<std::string>{"\x05SummaryInformation", "FileHeader", "[BodyText]", "    Section0",
                                               "    [Inner]", "        Leaf", "    Section1", "DocInfo"}));
    // The stream is listed as a property because its name starts with the character 5; Section0
    // below has the same kind of directory entry but is listed as a plain stream.
    EXPECT_NE(all.find("Entry\t\x05SummaryInformation\r\n\tentry type: property\r\n"), std::string::npos);
    EXPECT_NE(all.find("Entry\t[BodyText]\r\n\tentry type: directory\r\n"), std::string::npos);
    EXPECT_NE(all.find("Entry\t    Section0\r\n\tentry type: stream\r\n\tcolor flag: 1\r\n"), std::string::npos);
    EXPECT_NE(all.find("\tsize: 5000\r\n"), std::string::npos);
}

TEST(DocDump, DirectoryListingStopsAtCyclesAndOverDeepTrees)
{
    // A sibling link back to the storage that holds it.
    CfbBuilder loop;
    const int storage = loop.addStorage(0, u"Loop");
    const int child = loop.addStream(storage, u"Child", Bytes(8, 1));
    Bytes cyclic = loop.build();
    // Walking from Loop to its child and then to the right sibling now leads back to Loop, so a
    // walk that does not notice repeated entries would never end.
    put32(cyclic, loop.entryOffset(child) + kRight, uint32_t(storage));

    // A self-referencing child.
    CfbBuilder self;
    const int lone = self.addStorage(0, u"Self");
    Bytes selfish = self.build();
    // Here the storage is its own first child, which makes each step of a naive walk one level
    // deeper rather than one entry further along.
    put32(selfish, self.entryOffset(lone) + kChild, uint32_t(lone));

    // Storages nested deeper than any real document.
    CfbBuilder deep;
    // Each new storage becomes the parent of the next, giving a chain 400 levels deep with no
    // cycle in it. Only a limit on depth can refuse this one.
    int parent = 0;
    for (int i = 0; i < 400; ++i)
        parent = deep.addStorage(parent, u"D");
    const Bytes tooDeep = deep.build();

    // ListDirectory must report failure for all three, yet keep the entries written before it gave
    // up. The rfind call with position 0 tests that the text begins with an entry.
    for (const Bytes* file : std::vector<const Bytes*>{&cyclic, &selfish, &tooDeep}) {
        const CompoundFileReader reader(file->data(), file->size());
        KString out;
        EXPECT_FALSE(nsHWP::ListDirectory(reader, out));
        EXPECT_EQ(text(out).rfind("Entry\t", 0), 0u);   // what was reached stays listed
    }
}

TEST(DocDump, EntryInfoListsEveryField)
{
    // A directory entry is 128 bytes, filled here field by field so that each listed value can be
    // traced to one offset. The name length counts bytes and includes the terminator: six units
    // give 2 * 6 + 2 = 14.
    Bytes entry(128, 0);
    const std::u16string name = u"\x05Props";
    std::memcpy(entry.data(), name.data(), 2 * name.size());
    put16(entry, kNameLen, uint16_t(2 * name.size() + 2));
    // Type 2 is a stream in the compound file format. The listing still says property, because the
    // name starts with the character 5.
    entry[kType] = 2;
    entry[67] = 0;
    put32(entry, kLeft, 7);
    put32(entry, kRight, kNoStream);
    put32(entry, kChild, 3);
    put32(entry, kStart, 12);
    put64(entry, kSize, 0x100000005ull);   // only the low 32 bits are listed
    KString out;
    nsHWP::OutputEntryInfo(reinterpret_cast<const nsHWP::COMPOUND_FILE_ENTRY*>(entry.data()), out);
    EXPECT_EQ(text(out), "\tentry type: property\r\n\tcolor flag: 0\r\n\tchild ID: 3\r\n\tleft sibling ID: 7\r\n"
                         "\tright sibling ID: 4294967295\r\n\tstart sector: 12\r\n\tsize: 5\r\n");
    // A null entry or null header must add nothing to the output, not even a partial line. Both
    // calls share one string, so the check covers them together.
    KString none;
    nsHWP::OutputEntryInfo(nullptr, none);
    nsHWP::OutputFileInfo(nullptr, none);
    EXPECT_EQ(text(none), "");
}

TEST(DocDump, HwpModelListing)
{
    HwpSpec s;
    // The mapping holds 18 counts of 32 bits. Slots 1 to 7 get the face count of each language
    // group, 3 here, and slot 9 gets the number of char shapes, 2; slot 0 stays 0 and appears as
    // BIN in the listing.
    s.docInfo = record(MAPPINGS, [] {
                    Bytes m(18 * 4, 0);
                    for (int i = 1; i <= 7; ++i)
                        put32(m, 4 * i, 3);
                    put32(m, 4 * 9, 2);
                    return m;
                }())
        + record(FACE, faceName(u"돋움")) + record(FACE, fullFace(u"Arial", u"Helv", true, u"Arial MT"))
        + record(FACE, fullFace(u"바탕", u"", false, u"Batang")) + record(SHAPE, charShape(0, 2))
        + record(SHAPE, charShape(1, 2));
    // Character position 0 uses shape 0 and position 5 uses shape 1, so both shapes are referenced
    // and their first faces, 0 and 1, count as used.
    s.section0 = record(PARA_SHAPE, paraCharShape({{0, 0}, {5, 1}}));
    s.compressed = true;
    // m_fnReadHwp takes a pointer to writable char, so the built file is copied into a char
    // vector. That vector is kept in the outer scope so that it outlives the later calls on the
    // parsed model.
    std::vector<char> bytes;
    {
        const Bytes b = buildHwp(s);
        bytes.assign(b.begin(), b.end());
    }
    FontApi api;
    FontResult result;
    ASSERT_TRUE(api.m_fnReadHwp(bytes.data(), unsigned(bytes.size()), result));
    KString out;
    api.m_fnGetHwp().m_fnDebug(out);
    // The two Len values equal the sizes of the plain record data although the document is
    // compressed, so the listing reports lengths after inflating. Hex lines show names as
    // little-endian UTF-16 units: U+B3CB appears as CB B3.
    EXPECT_EQ(text(out), "HWP\r\n"
                         "\tHeader\r\n"
                         "\t\tVersion : 5.0.3.0\r\n"
                         "\t\tisZip : 1\r\n"
                         "\t\tisPass : 0\r\n"
                         "\tFace Cnt : 3\r\n"
                         "\tChar Cnt : 2\r\n"
                         "\tDocInfo Len="
                             + std::to_string(s.docInfo.size())
                             + "\r\n"
                               "\t\tMapping [BIN/KOR/ENG/CHN/JPN/ETC/SIM/USR] : 0/3/3/3/3/3/3/3\r\n"
                               "\t\tFace[0] : 돋움\r\n"
                               "\t\t\tHex : CB B3 C0 C6\r\n"
                               "\t\tFace[1] : Arial\r\n"
                               "\t\t\tHex : 41 00 72 00 69 00 61 00 6C 00\r\n"
                               "\t\t\tDefault : Arial MT\r\n"
                               "\t\tFace[2] : 바탕\r\n"
                               "\t\t\tHex : 14 BC D5 D0\r\n"
                               "\t\t\tDefault : Batang\r\n"
                               "\t\tShape[0] [KOR/ENG/CHN/JPN/ETC/SIM/USR] : 0/2/2/2/2/2/2\r\n"
                               "\t\tShape[1] [KOR/ENG/CHN/JPN/ETC/SIM/USR] : 1/2/2/2/2/2/2\r\n"
                               "\tSection[0] Len="
                             + std::to_string(s.section0.size())
                             + "\r\n"
                               "\t\tPara Shape[0] Cnt=2\r\n"
                               "\t\t\tPos : 0, Shape ID : 0\r\n"
                               "\t\t\tPos : 5, Shape ID : 1\r\n");

    // Face 2 fills the other six language slots of both shapes and is still left out, so only the
    // first slot of a shape decides which fonts are reported.
    KString fonts;
    api.m_fnGetHwp().m_fnDebugFont(result, fonts);
    EXPECT_EQ(text(fonts), "Arial\r\n돋움\r\n");   // 바탕 is used by no char shape
}

TEST(DocDump, HwpListingOfRealDocumentsAgreesWithAnIndependentReading)
{
    // The array is not const because m_fnReadHwp needs a writable pointer; data() on it also
    // detaches it from any shared copy.
    for (const char* name : {"basicsReport.hwp", "noori.hwp"}) {
        QByteArray doc = fixture(name);
        ASSERT_FALSE(doc.isEmpty()) << name;
        FontApi api;
        FontResult result;
        ASSERT_TRUE(api.m_fnReadHwp(doc.data(), unsigned(doc.size()), result)) << name;
        KString out;
        api.m_fnGetHwp().m_fnDebug(out);
        const std::string listing = text(out);

        // The oracle prints count and mapping lines first, then the marker "#faces", then the face
        // block. The marker is 8 characters with its CRLF, hence split + 8 further down. A failed
        // oracle run has no marker, so its message ends up in the assertion.
        const std::string expected = oracleDump("faces", testsupport::realHwp(QString::fromLatin1(name)));
        const size_t split = expected.find("#faces\r\n");
        ASSERT_NE(split, std::string::npos) << expected;
        // Count and mapping lines, each on its own.
        const std::string head = expected.substr(0, split);
        for (size_t at = 0; at < head.size();) {
            // Steps past the CRLF so that at lands on the next line. The loop relies on each line
            // of the head ending in CRLF, and the searched text includes that ending, so a value
            // that is only a prefix of the listed one does not match.
            const size_t end = head.find("\r\n", at) + 2;
            EXPECT_NE(listing.find(head.substr(at, end - at)), std::string::npos) << name << head.substr(at, end - at);
            at = end;
        }
        // Every face, its hex bytes and its default font, as one block in record order.
        EXPECT_NE(listing.find(expected.substr(split + 8)), std::string::npos) << name;
    }
}

TEST(DocDump, RecordListingNamesTagsAndExplainsBodies)
{
    struct Tag {
        uint32_t tag;
        const char* name;
    };
    // The unknown values sit at the edges of the named ranges: 15 and 32 around 16 to 31, 65 and
    // 69 around 66 to 68, and 93 and 95 around 94.
    const Tag tags[] = {
        {16, "HWPTAG_BEGIN"}, {17, "HWPTAG_ID_MAPPINGS"}, {18, "HWPTAG_BIN_DATA"}, {19, "HWPTAG_FACE_NAME"},
        {20, "HWPTAG_BORDER_FILL"}, {21, "HWPTAG_CHAR_SHAPE"}, {22, "HWPTAG_TAB_DEF"}, {23, "HWPTAG_NUMBERING"},
        {24, "HWPTAG_BULLET"}, {25, "HWPTAG_PARA_SHAPE"}, {26, "HWPTAG_STYLE"}, {27, "HWPTAG_DOC_DATA"},
        {28, "HWPTAG_DISTRIBUTE_DOC_DATA"}, {29, "RESERVED"}, {30, "HWPTAG_COMPATIBLE_DOCUMENT"},
        {31, "HWPTAG_LAYOUT_COMPATIBILITY"}, {66, "HWPTAG_PARA_HEADER"}, {67, "HWPTAG_PARA_TEXT"},
        {68, "HWPTAG_PARA_CHAR_SHAPE"}, {94, "HWPTAG_FORBIDDEN_CHAR"}, {0, "Unknown"}, {15, "Unknown"},
        {32, "Unknown"}, {65, "Unknown"}, {69, "Unknown"}, {93, "Unknown"}, {95, "Unknown"}, {1023, "Unknown"},
    };
    for (const Tag& t : tags) {
        // Names are padded with spaces to 27 characters, the length of the longest one,
        // HWPTAG_LAYOUT_COMPATIBILITY, so that listings line up. The padding is trimmed before the
        // name is compared.
        const std::string padded = nsHWP::g_fnTagName(t.tag);
        EXPECT_EQ(padded.size(), 27u) << t.tag;
        EXPECT_EQ(padded.substr(0, padded.find_last_not_of(' ') + 1), t.name) << t.tag;
    }

    // The body holds seven 16-bit face IDs, then four groups of seven single bytes starting at 14,
    // 21, 28 and 35, one byte per language. Each slot gets a different value where possible, so a
    // listing that reads a wrong offset cannot pass by chance.
    Bytes shape(72, 0);
    for (int i = 0; i < 7; ++i) {
        put16(shape, 2 * i, uint16_t(10 + i));
        shape[14 + i] = uint8_t(100 - i);        // ratio
        // Spacing and position are signed bytes: for i = 1 the stored byte is 0xFF and must be
        // listed as -1, not 255.
        shape[21 + i] = uint8_t(-i);             // spacing
        shape[28 + i] = uint8_t(90 + i);         // relative size
        shape[35 + i] = uint8_t(i == 6 ? -3 : 0);   // position
    }
    put32(shape, 42, 1000);
    put32(shape, 46, 0x3);
    put32(shape, 52, 0x00FF0000);
    Bytes idMap(8 * 4, 0);
    put32(idMap, 0, 2);
    put32(idMap, 4, 5);

    struct Case {
        const char* name;
        Bytes record;
        std::string fields;
    };
    // The short bodies fix what happens when data runs out. A face that declares 9 characters but
    // carries one lists only "(cut short)". Three bytes of a char shape give one whole ID, 1, and
    // zeros for the rest, with no further groups. Three stray bytes after the paragraph pairs are
    // less than one 8-byte pair and are ignored. A tag without a known layout adds no field lines.
    const Case cases[] = {
        {"face with every part", record(FACE, fullFace(u"Arial", u"Helv", true, u"Arial MT"), 1),
         "\t\tAttr : 0x000000E0\r\n\t\tName : Arial\r\n\t\tAlt Font : Helv (type 1)\r\n"
         "\t\tType Info : 02 0B 06 04 02 02 02 02 02 04\r\n\t\tDefault : Arial MT\r\n"},
        {"face cut short", record(FACE, Bytes{0x20, 9, 0, 'A', 0}), "\t\tName : (cut short)\r\n"},
        {"char shape", record(SHAPE, shape),
         "\t\tFace ID [KOR/ENG/CHN/JPN/ETC/SIM/USR] : 10/11/12/13/14/15/16\r\n"
         "\t\tRatio [KOR/ENG/CHN/JPN/ETC/SIM/USR] : 100/99/98/97/96/95/94\r\n"
         "\t\tSpacing [KOR/ENG/CHN/JPN/ETC/SIM/USR] : 0/-1/-2/-3/-4/-5/-6\r\n"
         "\t\tRel Size [KOR/ENG/CHN/JPN/ETC/SIM/USR] : 90/91/92/93/94/95/96\r\n"
         "\t\tPosition [KOR/ENG/CHN/JPN/ETC/SIM/USR] : 0/0/0/0/0/0/-3\r\n"
         "\t\tBase Size : 1000\r\n\t\tAttr : 0x00000003\r\n\t\tText Color : 0x00FF0000\r\n"},
        {"short char shape", record(SHAPE, Bytes{1, 0, 2}), "\t\tFace ID [KOR/ENG/CHN/JPN/ETC/SIM/USR] : 1/0/0/0/0/0/0\r\n"},
        {"id mappings", record(MAPPINGS, idMap),
         "\t\tBinData : 2\r\n\t\tFace KOR : 5\r\n\t\tFace ENG : 0\r\n\t\tFace CHN : 0\r\n\t\tFace JPN : 0\r\n"
         "\t\tFace ETC : 0\r\n\t\tFace SIM : 0\r\n\t\tFace USR : 0\r\n"},
        {"paragraph char shapes", record(PARA_SHAPE, paraCharShape({{0, 4}, {17, 2}}) + Bytes{9, 9, 9}),
         "\t\tPos : 0, Shape ID : 4\r\n\t\tPos : 17, Shape ID : 2\r\n"},
        {"other tag", record(66, Bytes(3, 7)), ""},
    };
    for (const Case& c : cases) {
        nsHWP::HwpRecord rec;
        ASSERT_TRUE(rec.m_fnParse(reinterpret_cast<const char*>(c.record.data()), c.record.size(), 0)) << c.name;
        KString out;
        rec.m_fnDebug(out);
        KString start;
        rec.m_fnPrintRCStart(start);
        KString hex;
        // A listing is the start line, the hex dump and then the explained fields. The first two
        // come from the library itself here, so the start line is checked separately against
        // literal text below.
        const std::string expected = text(start) + hex.m_fnCatHexs(rec.m_fnGetBody(), rec.m_fnGetSize()) + c.fields;
        EXPECT_EQ(text(out), expected) << c.name;
        EXPECT_EQ(text(start), "\tTag : " + std::string(nsHWP::g_fnTagName(rec.m_fnGetTag())) + "/"
                                   + std::to_string(rec.m_fnGetTag()) + ", Lv : " + std::to_string(rec.m_fnGetLevel())
                                   + ", Len : " + std::to_string(rec.m_fnGetSize()) + "\r\n")
            << c.name;
    }
}

TEST(DocDump, FontListingOfAPdfResult)
{
    // The six letters and the plus sign mark an embedded font subset in PDF. They must vanish from
    // the listing, and the names come out sorted, not in file order.
    std::string pdf = "/BaseFont /ABCDEF+Zapf\n/BaseFont /GHIJKL+Arial\n";
    FontApi api;
    FontResult result;
    ASSERT_TRUE(api.m_fnReadPdf(pdf.data(), unsigned(pdf.size()), result));
    KString out;
    api.m_fnGetPdf().m_fnDebugFont(result, out);
    EXPECT_EQ(text(out), "Arial\r\nZapf\r\n");
}

TEST(DocDump, ParagraphViewsListWhatTheyHold)
{
    // The fields sit at byte 0 (character count), 4 (control mask), 8 (paragraph shape) and 10
    // (style). Cut to 10 bytes, the style falls outside the body, and then only the length line is
    // listed.
    Bytes header(22, 0);
    put32(header, 0, 0x80000000u | 42);   // the top bit is a flag, not part of the count
    put32(header, 4, 0x0804);
    put16(header, 8, 7);
    header[10] = 3;
    const std::u16string para = u"한글 text";
    struct Case {
        const char* name;
        std::function<void(KString&)> list;
        std::string expected;
    };
    // The last argument of m_fnDebug is the number of leading tabs. Text length counts UTF-16
    // units, 7 for this sample, not bytes. The mapping case reuses the header's first 8 bytes as
    // two counts, 0x80000000 + 42 = 2147483690 and 0x0804 = 2052, and the six absent counts must
    // read as 0. The lambdas refer to header and para, which therefore have to live until the loop
    // has run.
    const Case cases[] = {
        {"paragraph header",
         [&](KString& out) { nsHWP::HwpParaHeader(reinterpret_cast<const char*>(header.data()), 22).m_fnDebug(out, 1); },
         "\tPara Header Len=22\r\n\t\tChars : 42, Control Mask : 0x00000804, Para Shape ID : 7, Style ID : 3\r\n"},
        {"paragraph header cut short",
         [&](KString& out) { nsHWP::HwpParaHeader(reinterpret_cast<const char*>(header.data()), 10).m_fnDebug(out, 0); },
         "Para Header Len=10\r\n"},
        {"paragraph text",
         [&](KString& out) {
             nsHWP::HwpParaText(reinterpret_cast<const char*>(para.data()), uint32_t(para.size())).m_fnDebug(out, 2);
         },
         "\t\tPara Text Len=7 : 한글 text\r\n"},
        {"mapping shorter than eight counts",
         [&](KString& out) { nsHWP::HwpMapping(reinterpret_cast<const char*>(header.data()), 8).m_fnDebug(out, 0); },
         "Mapping [BIN/KOR/ENG/CHN/JPN/ETC/SIM/USR] : 2147483690/2052/0/0/0/0/0/0\r\n"},
    };
    for (const Case& c : cases) {
        KString out;
        c.list(out);
        EXPECT_EQ(text(out), c.expected) << c.name;
    }
}
