/*
 * Checks how HWP record bytes become font names, with hand-built bytes and the expected results
 * written beside them. Most used-font cases parse DocInfo first, then the sections; m_fnUsingFont
 * then goes from position and shape pairs to char shapes, and on to faces and their names. Other
 * cases take one step alone: the record walk, the parts of a face record, the file header and
 * inflating. Damaged input is expected to shorten or empty the answer while what came before it
 * stays.
 */
#include "CfbBuilder.h"
#include "HwpTestTags.h"

#include "docfonts/FontResult.h"
#include "docfonts/HwpObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace cfbtest;
using nsHWP::FontResult;
using nsHWP::HwpObject;
using nsHWP::HwpRecord;

namespace {

using namespace hwptest;

// The parse methods of HwpObject are handed a new[] buffer that no test deletes afterwards, so
// fixture bytes owned by a vector must go through this copy.
char* heapCopy(const Bytes& b)
{
    char* p = new char[b.size() ? b.size() : 1];
    // data() of an empty vector may be null, which memcpy must not be given even for a length of
    // 0.
    if (!b.empty())
        std::memcpy(p, b.data(), b.size());
    return p;
}

// bodyPos and next count from the start of the whole buffer, not of the record: a record at 7 with
// a 4-byte header and 2 body bytes has bodyPos 11 and next 13.
struct Walked {
    uint32_t tag, level, size;
    uint64_t bodyPos, next;
    bool operator==(const Walked&) const = default;
};

// Starts each parse at the offset the previous record gave as its next and stops at the first
// parse that fails. A clean end and a cut record look alike here; only the records collected so
// far tell them apart.
std::vector<Walked> walk(const Bytes& bytes)
{
    const Bytes b(bytes);   // exactly sized: a read past the end is seen by the sanitizer
    std::vector<Walked> out;
    HwpRecord r;
    for (uint64_t pos = 0; r.m_fnParse(reinterpret_cast<const char*>(b.data()), b.size(), pos); pos = r.m_fnGetNext()) {
        // Even a record of size 0 has to move the position forward, or the loop would not end.
        EXPECT_GT(r.m_fnGetNext(), pos);
        EXPECT_EQ(r.m_fnGetTotal(), r.m_fnGetNext() - pos);
        out.push_back({r.m_fnGetTag(), r.m_fnGetLevel(), r.m_fnGetSize(), r.m_fnGetBodyPos(), r.m_fnGetNext()});
    }
    return out;
}

// Builds four little-endian bytes without a body, so a case can claim a size that its data does
// not have. In a record header the tag takes bits 0-9, the level bits 10-19 and the size the top
// 12: 21 | (2 << 10) | (0xFFE << 20) is tag 21, level 2, 4094 bytes.
Bytes header32(uint32_t v)
{
    Bytes b(4);
    put32(b, 0, v);
    return b;
}

std::vector<std::string> names(FontResult& r)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < r.SIZE(); ++i)
        out.emplace_back(r.PDF(i));
    return out;
}

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// Faces 0..5 and char shapes 0..7 used by the used-font cases.
Bytes sampleDocInfo()
{
    // Faces and shapes are numbered by the order of their records, so one inserted in the middle
    // shifts the ids that the used-font cases rely on.
    Bytes d = record(MAPPINGS, Bytes(72, 0));
    for (const char16_t* n : {u"바탕", u"Arial", u"굴림", u"돋움", u"바탕", u"LatinOnly"})
        d = d + record(FACE, faceName(n));
    d = d + record(FACE, Bytes{0, 10, 0, 'x', 0});   // face 6: name length beyond its body
    d = d + record(SHAPE, charShape(0)) + record(SHAPE, charShape(1)) + record(SHAPE, charShape(2))
        + record(SHAPE, charShape(3)) + record(SHAPE, charShape(4))   // shapes 0-4: faces 0-4
        + record(SHAPE, charShape(99))                                // 5: Hangul face beyond the faces
        + record(SHAPE, charShape(0, 5))                              // 6: Latin etc. face 5 only
        + record(SHAPE, Bytes{3})                                     // 7: body too short
        + record(SHAPE, charShape(6));                                // 8: face record cut short
    return d;
}

// Returns the names in the order m_fnUsingFont left them. Each section is passed with 0 as first
// argument, so a case with two sections also checks that the second parse adds to the first.
std::vector<std::string> usedFonts(const Bytes& docInfo, const std::vector<Bytes>& sections)
{
    HwpObject doc;
    doc.m_fnParseDocInfo(heapCopy(docInfo), unsigned(docInfo.size()));
    for (const Bytes& s : sections)
        doc.m_fnParseSections(0, heapCopy(s), unsigned(s.size()));
    FontResult out;
    doc.m_fnUsingFont(out);
    return names(out);
}

} // namespace

TEST(HwpRecordWalk, Cases)
{
    // The extended header takes 4 + 4 bytes, so the body starts at 8 and ends at 13.
    Bytes ext = header32(19 | (0xFFFu << 20)) + header32(5) + Bytes(5, 'a');
    Bytes fffe = header32(21 | (2u << 10) | (0xFFEu << 20)) + Bytes(4094, 'b');
    Bytes zeros = header32(1) + header32(2) + header32(3 | (7u << 10));
    // The first record covers 0 to 7 and the second 7 to 13; the third claims 10 bytes where 5 are
    // left.
    Bytes twoThenCut = record(19, Bytes(3, 'x')) + record(999 & 0x3FF, Bytes(2, 'y')) + header32(21 | (10u << 20)) + Bytes(5, 'z');

    // The last extended-size rows sit on the boundary: with 16 bytes in all, 8 + 9 is one too many
    // and 8 + 8 just fits. For 0xFFFFFFFF the sum would wrap to 7 in 32-bit arithmetic and seem to
    // fit.
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<Walked> expected;
    } cases[] = {
        {"0xFFF takes the 32-bit size that follows", ext, {{19, 0, 5, 8, 13}}},
        {"0xFFE is a 4094-byte body", fffe, {{21, 2, 4094, 4, 4098}}},
        {"zero sizes still advance", zeros, {{1, 0, 0, 4, 4}, {2, 0, 0, 8, 8}, {3, 7, 0, 12, 12}}},
        {"a cut header ends the walk", Bytes{0x13, 0, 0x30}, {}},
        {"a cut extended size ends the walk", header32(19 | (0xFFFu << 20)) + Bytes{5, 0}, {}},
        {"a body past the end ends the walk, earlier records stay", twoThenCut,
         {{19, 0, 3, 4, 7}, {999 & 0x3FF, 0, 2, 11, 13}}},
        {"a huge extended size ends the walk", header32(68 | (0xFFFu << 20)) + header32(0xFFFFFFFF) + Bytes(16, 0), {}},
        {"an extended size just past the end", header32(68 | (0xFFFu << 20)) + header32(9) + Bytes(8, 0), {}},
        {"an extended size of exactly the rest", header32(68 | (0xFFFu << 20)) + header32(8) + Bytes(8, 0), {{68, 0, 8, 8, 16}}},
        {"empty", Bytes{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walk(c.bytes), c.expected) << c.what;

    HwpRecord r;
    EXPECT_FALSE(r.m_fnParse(nullptr, 4, 0));
    // An unsigned size - pos would wrap to a huge value here, so the position itself has to be
    // checked against the size.
    EXPECT_FALSE(r.m_fnParse("abcd", 4, 5));   // a position past the end
}

// A later mapping record replaces the earlier one, while faces on both sides of it add up and tag
// 500 changes no count.
TEST(HwpRecordWalk, DocInfoCountsAndLaterRecordsWin)
{
    const Bytes mapA = Bytes(8, 1), mapB = Bytes(12, 2);
    const Bytes d = record(MAPPINGS, mapA) + record(FACE, faceName(u"A")) + record(500, Bytes(3, 0))
        + record(SHAPE, charShape(0)) + record(MAPPINGS, mapB) + record(FACE, faceName(u"B"), 1, true);
    HwpObject doc;
    doc.m_fnParseDocInfo(heapCopy(d), unsigned(d.size()));
    EXPECT_EQ(doc.m_fnGetFaceCount(), 2u);
    EXPECT_EQ(doc.m_fnGetCharShapeCount(), 1u);
    nsHWP::HwpDocInfo& info = doc.m_fnGetDocInfo();
    ASSERT_EQ(info.m_fnGetMappingSize(), 12u);
    EXPECT_EQ(std::memcmp(info.m_fnGetMapping(), mapB.data(), 12), 0);
    // Twelve bytes make three 32-bit counts; index 3 is one past the last and gives 0.
    nsHWP::HwpMapping mapping(info.m_fnGetMapping(), info.m_fnGetMappingSize());
    EXPECT_EQ(mapping.m_fnGetNum(), 3u);
    EXPECT_EQ(mapping.m_fnGetCount(0), 0x02020202u);
    EXPECT_EQ(mapping.m_fnGetCount(3), 0u);
}

// The names are ordered by their UTF-16LE bytes, low byte first: 바탕 starts with 14 BC, Arial with
// 41 00, 굴림 with 74 AD and 돋움 with CB B3.
TEST(HwpUsedFonts, Cases)
{
    const Bytes info = sampleDocInfo();
    // In each pair the first number is the text position and the second the char shape id.
    auto para = [](const Pairs& p) { return record(PARA_SHAPE, paraCharShape(p)); };
    // Two pairs take 16 bytes and the extra value makes 20; 20 / 8 leaves two whole pairs, so 돋움
    // must not appear.
    Bytes twentyBytes = paraCharShape({{0, 1}, {5, 0}});
    twentyBytes = twentyBytes + header32(3);   // a partial third pair naming shape 3 (돋움)

    // The sample has shapes 0 to 8, so id 9 is the first out of range. Shape 6 yields 바탕 from its
    // Hangul face 0, and LatinOnly must stay out of the list.
    struct Case {
        const char* what;
        std::vector<Bytes> sections;
        std::vector<std::string> expected;
    } cases[] = {
        {"many uses, order of UTF-16LE bytes",
         {para({{0, 3}, {4, 1}, {9, 3}}) + record(PARA_TEXT, Bytes(8, 'a')) + para({{0, 0}, {2, 2}, {3, 1}, {7, 0}, {8, 2}})},
         {"바탕", "Arial", "굴림", "돋움"}},
        {"two faces of one name", {para({{0, 0}, {1, 4}})}, {"바탕"}},
        {"shape id at the shape count", {para({{0, 9}, {1, 0xFFFFFFFF}})}, {}},
        {"Hangul face id beyond the faces", {para({{0, 5}})}, {}},
        {"faces used only by other language groups", {para({{0, 6}})}, {"바탕"}},
        {"char shape body shorter than 2 bytes", {para({{0, 7}})}, {}},
        {"face body shorter than its name", {para({{0, 8}})}, {}},
        {"a 20-byte record holds two pairs", {record(PARA_SHAPE, twentyBytes)}, {"바탕", "Arial"}},
        {"no paragraph char shapes", {record(PARA_TEXT, Bytes(4, 0))}, {}},
        {"every parsed section counts", {para({{0, 1}}), para({{0, 2}})}, {"Arial", "굴림"}},
        {"a pair record cut short keeps the records before it", {para({{0, 2}}) + header32(PARA_SHAPE | (16u << 20)) + Bytes(8, 0)}, {"굴림"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(usedFonts(info, c.sections), c.expected) << c.what;
}

// The emoji is a surrogate pair, so the name has three UTF-16 units: AC00, D83D, DE00. PDF() must
// join the pair into one four-byte UTF-8 sequence.
TEST(HwpUsedFonts, NamesCarryTheirUtf16UnitsAndHexKey)
{
    const Bytes info = record(FACE, faceName(u"가\U0001F600")) + record(SHAPE, charShape(0));
    const Bytes section = record(PARA_SHAPE, paraCharShape({{0, 0}}));
    HwpObject doc;
    doc.m_fnParseDocInfo(heapCopy(info), unsigned(info.size()));
    doc.m_fnParseSections(0, heapCopy(section), unsigned(section.size()));
    FontResult out;
    doc.m_fnUsingFont(out);
    ASSERT_EQ(out.SIZE(), 1u);
    EXPECT_STREQ(out.PDF(0), "가\xF0\x9F\x98\x80");
    // This reads units up to a zero unit, so the stored name has to end in two zero bytes.
    const std::u16string units(reinterpret_cast<const char16_t*>(out[0]));
    EXPECT_EQ(units, u"가\U0001F600");
}

TEST(HwpUsedFonts, ModelObjectsAndEmptyAnswers)
{
    // Bit 0x80 announces an alternate font (type byte, 16-bit length, units) and bit 0x20 a
    // default font (length, units), in that order after the name.
    Bytes withParts = faceName(u"주", 0x80 | 0x20);
    withParts = withParts + Bytes{1, 3, 0, 'A', 0, 'l', 0, 't', 0};     // type, length, "Alt"
    withParts = withParts + Bytes{2, 0, 'D', 0, 'f', 0};               // default font "Df"
    const Bytes info = record(FACE, faceName(u"가")) + record(FACE, withParts) + record(FACE, faceName(u"나", 0x20))
        + record(SHAPE, charShape(1, 2));
    const Bytes section = record(PARA_SHAPE, paraCharShape({{0, 0}, {4, 0}})) + record(PARA_SHAPE, paraCharShape({{1, 0}}));
    HwpObject doc;
    const Bytes header = [] {
        Bytes h(256, 0);
        h[32] = 4, h[33] = 3, h[34] = 0, h[35] = 5, h[36] = 3;
        return h;
    }();
    ASSERT_TRUE(doc.m_fnParseHeader(heapCopy(header), 256));
    EXPECT_EQ(doc.m_fnGetMajor(), 5);
    EXPECT_EQ(doc.m_fnGetMinor(), 0);
    EXPECT_EQ(doc.m_fnGetBuild(), 3);
    EXPECT_EQ(doc.m_fnGetRevision(), 4);
    EXPECT_TRUE(doc.m_fnIsCompressed());
    EXPECT_TRUE(doc.m_fnIsPassword());
    doc.m_fnParseDocInfo(heapCopy(info), unsigned(info.size()));
    doc.m_fnParseSections(0, heapCopy(section), unsigned(section.size()));

    nsHWP::HwpFace* face = doc.m_fnGetFace(1);
    ASSERT_TRUE(face->m_fnIsValid());
    EXPECT_EQ(face->m_fnGetFaceNo(), 1u);
    EXPECT_EQ(face->m_fnGetNameLength(), 1u);
    ASSERT_NE(face->m_fnGetAltFont(), nullptr);
    EXPECT_EQ(face->m_fnGetAltFont()[3], 'A');
    ASSERT_NE(face->m_fnGetDefaultFont(), nullptr);
    EXPECT_EQ(face->m_fnGetDefaultFont()[2], 'D');   // after the alternate font, not over it
    nsHWP::HwpFace* cut = doc.m_fnGetFace(2);          // default-font bit without its bytes
    EXPECT_TRUE(cut->m_fnIsValid());
    EXPECT_EQ(cut->m_fnGetDefaultFont(), nullptr);

    nsHWP::HwpFace* missing = doc.m_fnGetFace(3);
    EXPECT_FALSE(missing->m_fnIsValid());
    // Out-of-range lookups share one invalid object instead of giving null, so its address does
    // not identify a face.
    EXPECT_EQ(missing, doc.m_fnGetFace(1000));
    EXPECT_EQ(doc.m_fnGetCharShape(0)->m_fnGetFaceId(), 1);
    EXPECT_EQ(doc.m_fnGetCharShape(0)->m_fnGetFaceId(nsHWP::HwpCharShape::USR), 2);
    EXPECT_EQ(doc.m_fnGetCharShape(1)->m_fnGetBody(), nullptr);
    EXPECT_EQ(doc.m_fnGetDocInfo().m_fnGetFaces().m_fnGetSize(), 3u);

    // The casts are unchecked and hold only while each list stores the type named here.
    auto* sec = static_cast<nsHWP::HwpSection*>(doc.m_fnGetBodyText().m_fnGetSections().m_fnGetIndex(0));
    ASSERT_NE(sec, nullptr);
    nsHWP::StlList& paras = sec->m_fnGetParaCharShapes();
    ASSERT_EQ(paras.m_fnGetSize(), 2u);
    auto* p0 = static_cast<nsHWP::HwpParaCharShape*>(paras.m_fnGetIndex(0));
    auto* p1 = static_cast<nsHWP::HwpParaCharShape*>(paras.m_fnGetIndex(1));
    EXPECT_EQ(p0->m_fnGetPairs(), 2u);
    // The section has no paragraph header record, so this number reflects the order of the char
    // shape records.
    EXPECT_EQ(p1->m_fnGetParaNo(), 1u);
    auto* e1 = static_cast<nsHWP::HwpParaCharShapeEle*>(p0->m_fnGetElements().m_fnGetIndex(1));
    EXPECT_EQ(e1->m_fnGetEleNo(), 1u);
    EXPECT_EQ(e1->m_fnGetPos(), 4u);
    EXPECT_EQ(e1->m_fnGetShapeId(), 0u);
    EXPECT_EQ(sec->m_fnGetParaHeaders().m_fnGetSize(), 0u);

    FontResult out;
    doc.m_fnUsingFont(out);
    EXPECT_EQ(names(out), std::vector<std::string>{"주"});
}

namespace {

Bytes units16(const std::u16string& s)
{
    Bytes b(2 * s.size());
    std::memcpy(b.data(), s.data(), b.size());
    return b;
}

// Reads a 16-bit unit count at lengthAt and then that many units. lengthAt is 1 for an alternate
// font, whose type byte comes first, and 0 for a default font. The count is not checked, so p must
// be a part the reader has accepted.
std::u16string partName(const char* p, size_t lengthAt)
{
    uint16_t n;
    std::memcpy(&n, p + lengthAt, 2);
    std::u16string out(n, u'\0');
    std::memcpy(out.data(), p + lengthAt + 2, 2u * n);
    return out;
}

} // namespace

// Parts follow from the highest bit down: 0x80 alternate font, 0x40 ten bytes of type information,
// 0x20 default font. In a 0x61 record the default font therefore starts ten bytes after the name.
TEST(HwpFaceParts, FollowTheNameInTheOrderOfTheirBits)
{
    // Type information as real documents write it (a sans-serif face's ten bytes).
    const Bytes info{0x02, 0x0B, 0x06, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01};
    const Bytes gulim = Bytes{5, 0} + units16(u"Gulim");
    const Bytes alt = Bytes{1, 4, 0} + units16(u"휴먼명조");
    // In the last three rows a part runs past the record: 9 bytes of 10, 5 units of 6, and 80
    // bytes claimed where 22 remain. The start of any later part is then unknown, so it counts as
    // absent too, while the face stays valid.
    struct Case {
        const char* what;
        Bytes body;
        const char16_t* alt;   // null: no alternate font
        const char16_t* def;   // null: no default font
    } cases[] = {
        {"type information then default font (0x61, the usual record)", faceName(u"굴림", 0x61) + info + gulim, nullptr, u"Gulim"},
        {"alternate font then type information (0xC1)", faceName(u"바탕", 0xC1) + alt + info, u"휴먼명조", nullptr},
        {"all three parts (0xE1)", faceName(u"바탕", 0xE1) + alt + info + gulim, u"휴먼명조", u"Gulim"},
        {"default font alone (0x21)", faceName(u"굴림", 0x21) + gulim, nullptr, u"Gulim"},
        {"type information cut short", faceName(u"굴림", 0x61) + Bytes(9, 1), nullptr, nullptr},
        {"default font longer than the record", faceName(u"굴림", 0x61) + info + Bytes{6, 0} + units16(u"Gulim"), nullptr, nullptr},
        {"alternate font cut short hides the rest", faceName(u"바탕", 0xE1) + Bytes{1, 40, 0} + info + gulim, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const Bytes body(c.body);   // exactly sized: a read past the record is seen by the sanitizer
        nsHWP::HwpFace face(nullptr, 0, reinterpret_cast<const char*>(body.data()), uint32_t(body.size()));
        ASSERT_TRUE(face.m_fnIsValid()) << c.what;
        if (c.alt) {
            ASSERT_NE(face.m_fnGetAltFont(), nullptr) << c.what;
            EXPECT_EQ(face.m_fnGetAltFont()[0], 1) << c.what;   // the alternate font's type byte
            EXPECT_EQ(partName(face.m_fnGetAltFont(), 1), c.alt) << c.what;
        } else {
            EXPECT_EQ(face.m_fnGetAltFont(), nullptr) << c.what;
        }
        if (c.def) {
            ASSERT_NE(face.m_fnGetDefaultFont(), nullptr) << c.what;
            EXPECT_EQ(partName(face.m_fnGetDefaultFont(), 0), c.def) << c.what;
        } else {
            EXPECT_EQ(face.m_fnGetDefaultFont(), nullptr) << c.what;
        }
    }
}

// The version bytes are present and hold 5, but the data ends just before the flag byte at offset
// 36, so the major number must stay 0.
TEST(HwpUsedFonts, ShortFileHeaderGivesNoVersion)
{
    HwpObject doc;
    EXPECT_FALSE(doc.m_fnParseHeader(heapCopy(Bytes(36, 5)), 36));
    EXPECT_EQ(doc.m_fnGetMajor(), 0);
    EXPECT_FALSE(doc.m_fnIsCompressed());
}

TEST(HwpInflate, LimitAndDamage)
{
    const Bytes data(1000, 'q');
    const Bytes packed = deflateRaw(data);
    Bytes truncated(packed.begin(), packed.end() - 3);
    Bytes trailing = packed + Bytes{1, 2, 3};
    // The low three bits of 0xFF announce a final block of type 3, which deflate reserves, so
    // decoding fails at once.
    Bytes garbage{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes empty = deflateRaw(Bytes{});

    struct Case {
        const char* what;
        Bytes input;
        uint64_t limit;
        bool ok;
        uint64_t size;
    } cases[] = {
        {"exactly the limit", packed, 1000, true, 1000},
        {"one byte beyond the limit", packed, 999, false, 0},
        {"far below the limit", packed, 1 << 20, true, 1000},
        {"cut before its end", truncated, 1 << 20, false, 0},
        {"bytes after the end are ignored", trailing, 1 << 20, true, 1000},
        {"not deflate", garbage, 1 << 20, false, 0},
        {"no bytes", Bytes{}, 1 << 20, false, 0},
        {"an empty stream", empty, 1 << 20, true, 0},
    };
    for (const Case& c : cases) {
        char* out = nullptr;
        // No case expects 77, so a call that leaves size untouched is noticed; a failure has to
        // set it to 0.
        uint64_t size = 77;
        const bool ok = nsHWP::g_fnInflate(reinterpret_cast<const char*>(c.input.data()), c.input.size(), c.limit, out, size);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(size, c.size) << c.what;
        // An empty stream still returns a buffer, so a null pointer means failure and not an empty
        // result.
        EXPECT_EQ(out != nullptr, c.ok) << c.what;
        if (ok && size)
            EXPECT_EQ(std::memcmp(out, data.data(), size), 0) << c.what;
        delete[] out;
    }
}
