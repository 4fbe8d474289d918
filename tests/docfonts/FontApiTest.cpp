/*
 * Checks the route from document bytes through FontApi to the sorted names in a FontResult, for
 * both HWP and PDF input. Most HWP tests start from one base document, change a single property,
 * build the file and read it through a fresh facade. Damaged, oversized and foreign input must be
 * refused without touching the caller's result, while real and built documents are compared with a
 * Python tool. The last tests cover FontResult itself: name order, UTF-8 and UTF-16 access, and
 * copying.
 */
#include "CfbBuilder.h"
#include "HwpTestTags.h"
#include "Oracle.h"

#include "docfonts/CompoundFileReader.h"
#include "docfonts/FontApi.h"
#include "support/RealHwp.h"

#include <QFile>
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

using namespace cfbtest;
using nsHWP::FontApi;
using nsHWP::FontResult;

namespace {

using namespace hwptest;

// The loop must stay below SIZE(), because PDF() returns null past the end and a string cannot be
// built from null.
std::vector<std::string> narrowNames(FontResult& r)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < r.SIZE(); ++i)
        out.emplace_back(r.PDF(i));
    return out;
}

// operator[] hands out UTF-16 text as a char pointer, so it is cast back and read up to its 16-bit
// zero terminator.
std::vector<std::u16string> unicodeNames(FontResult& r)
{
    std::vector<std::u16string> out;
    for (unsigned i = 0; i < r.SIZE(); ++i)
        out.emplace_back(reinterpret_cast<const char16_t*>(r[i]));
    return out;
}

// Section0 uses 돋움, Arial, 바탕 and 굴림, several times each.
HwpSpec fourFaces()
{
    // Shape n refers to face n, so the shape IDs in the paragraphs are also face indexes. Shape 4,
    // and with it the face "Unused", is defined but never referenced, so its name must not appear.
    // The other four are referenced twice each and must appear once.
    HwpSpec s;
    for (const char16_t* n : {u"돋움", u"Arial", u"바탕", u"굴림", u"Unused"})
        s.docInfo = s.docInfo + record(FACE, faceName(n));
    for (uint16_t f = 0; f < 5; ++f)
        s.docInfo = s.docInfo + record(SHAPE, charShape(f));
    s.section0 = record(66, Bytes(22, 0)) + record(PARA_SHAPE, paraCharShape({{0, 0}, {3, 1}, {9, 2}}))
        + record(67, Bytes(10, 'a')) + record(PARA_SHAPE, paraCharShape({{0, 3}, {1, 0}, {2, 1}, {5, 3}, {8, 2}}));
    return s;
}

struct Read {
    bool ok;
    std::vector<std::string> names;
};

// Reads with a new FontApi each time, so no state passes between cases. The names are copied into
// strings before the facade, the result and the byte copy go away.
Read readHwp(const Bytes& file)
{
    FontApi api;
    FontResult out;
    std::vector<char> bytes(file.begin(), file.end());
    const bool ok = api.m_fnReadHwp(bytes.data(), unsigned(bytes.size()), out);
    return {ok, narrowNames(out)};
}

// HWP names sort by the bytes of their little-endian UTF-16 form, not by code point. The first
// bytes are 0x14 for U+BC14, 0x41 for A, 0x74 for U+AD74 and 0xCB for U+B3CB, which is why a
// Hangul name comes before Arial.
const std::vector<std::string> kFourSorted{"바탕", "Arial", "굴림", "돋움"};

} // namespace

TEST(FontApiHwp, CompressedAndPlainDocumentsGiveTheSameNames)
{
    // Crosses both container versions with both storage forms, since sector size and inflating
    // must have no influence on the names.
    for (int version : {3, 4}) {
        for (bool compressed : {false, true}) {
            HwpSpec s = fourFaces();
            s.cfbVersion = version;
            s.compressed = compressed;
            const Read r = readHwp(buildHwp(s));
            EXPECT_TRUE(r.ok) << version << compressed;
            EXPECT_EQ(r.names, kFourSorted) << version << compressed;
        }
    }
}

TEST(FontApiHwp, DocumentCases)
{
    // Each entry changes one thing in the base document. Together they set the limits: a major
    // version of at least 5, a FileHeader of at least 37 bytes because the flags start at byte 36,
    // and both DocInfo and Section0 present. Being empty differs from being absent: an empty
    // DocInfo reads successfully with no names. Later sections do not contribute fonts.
    struct Case {
        const char* what;
        std::function<void(HwpSpec&)> change;
        bool ok;
        std::vector<std::string> names;
    } cases[] = {
        {"major version 5", [](HwpSpec&) {}, true, kFourSorted},
        {"major version 4", [](HwpSpec& s) { s.major = 4; }, false, {}},
        {"major version 0", [](HwpSpec& s) { s.major = 0; }, false, {}},
        {"major version 255", [](HwpSpec& s) { s.major = 255; }, true, kFourSorted},
        {"password flag is read as it stands", [](HwpSpec& s) { s.password = true; }, true, kFourSorted},
        {"FileHeader of 36 bytes", [](HwpSpec& s) { s.headerSize = 36; }, false, {}},
        {"FileHeader of 37 bytes", [](HwpSpec& s) { s.headerSize = 37; }, true, kFourSorted},
        {"no DocInfo", [](HwpSpec& s) { s.hasDocInfo = false; }, false, {}},
        {"no Section0", [](HwpSpec& s) { s.hasSection0 = false; }, false, {}},
        {"Section0 without paragraph char shapes", [](HwpSpec& s) { s.section0 = record(67, Bytes(8, 'a')); }, true, {}},
        {"fonts only in Section1", [](HwpSpec& s) {
             s.laterSections.push_back(s.section0);
             s.section0 = record(67, Bytes(8, 'a'));
         }, true, {}},
        {"empty DocInfo", [](HwpSpec& s) { s.docInfo.clear(); }, true, {}},
        {"compressed, empty DocInfo", [](HwpSpec& s) { s.compressed = true; s.docInfo.clear(); }, true, {}},
    };
    for (const Case& c : cases) {
        HwpSpec s = fourFaces();
        c.change(s);
        const Read r = readHwp(buildHwp(s));
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.names, c.names) << c.what;
    }
}

namespace {

// Offset of a stream's directory entry in the file.
uint64_t entryAt(const Bytes& file, const char* path)
{
    // FindStream returns a pointer into the file's own bytes, so subtracting the start of the
    // buffer gives the file offset. Tests use that offset to patch entry fields in place.
    nsHWP::CompoundFileReader r(file.data(), file.size());
    const nsHWP::COMPOUND_FILE_ENTRY* e = nsHWP::FindStream(r, path);
    EXPECT_NE(e, nullptr) << path;
    return uint64_t(reinterpret_cast<const uint8_t*>(e) - file.data());
}

} // namespace

TEST(FontApiHwp, DamagedCompressedStreamsRefuseTheDocument)
{
    struct Case {
        const char* what;
        std::function<Bytes()> make;
    } cases[] = {
        {"compressed flag over plain streams", [] {
             // Only the flag bit is changed after building, so the reader tries to inflate streams
             // that hold plain records and has to fail.
             HwpSpec t = fourFaces();
             t.headerSize = 256;
             t.compressed = false;
             Bytes f = buildHwp(t);
             // FileHeader is the first stream of the mini stream; its flags are byte 36.
             nsHWP::CompoundFileReader r(f.data(), f.size());
             EXPECT_EQ(nsHWP::FindStream(r, "FileHeader")->startSectorLocation, 0u);
             // The root entry's start sector is where the mini stream begins. With 512-byte
             // sectors, sector n starts at (n + 1) * 512, because the file header takes up the
             // first 512 bytes. A start sector of 2 would put the flags at 3 * 512 + 36 = 1572.
             f[uint64_t(r.GetRootEntry()->startSectorLocation + 1) * 512 + 36] |= 1;
             return f;
         }},
        {"Section0 deflate data cut short", [] {
             HwpSpec t = fourFaces();
             t.compressed = true;
             Bytes f = buildHwp(t);
             const uint64_t at = entryAt(f, "BodyText\\Section0") + kSize;
             // Shortens the recorded stream size by 4 bytes and leaves the data alone, so the
             // deflate stream ends before its final block is complete.
             put64(f, at, get32(f, at) - 4);
             return f;
         }},
        {"DocInfo inflating beyond 64 MiB", [] {
             HwpSpec t = fourFaces();
             t.compressed = true;
             // One byte more than the limit, 67108865 in total. The zeros compress to very little,
             // so the file on hand stays small while its inflated form does not.
             t.docInfo.resize((64u << 20) + 1, 0);
             return buildHwp(t);
         }},
    };
    for (const Case& c : cases) {
        const Read r = readHwp(c.make());
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.names.empty()) << c.what;
    }
}

TEST(FontApiHwp, SixtyFourMebibytesInflatedIsStillRead)
{
    // The counterpart of the oversized DocInfo case: exactly 67108864 bytes must be accepted,
    // which makes the limit inclusive. The paragraph records come first, so the names are
    // unaffected by the padding.
    HwpSpec s = fourFaces();
    s.compressed = true;
    s.section0.resize(64u << 20, 0);   // zero bytes are empty records of tag 0
    const Read r = readHwp(buildHwp(s));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.names, kFourSorted);
}

TEST(FontApiHwp, StreamLargerThanTheDocumentIsRefused)
{
    for (const char* which : {"FileHeader", "DocInfo", "BodyText\\Section0"}) {
        Bytes file = buildHwp(fourFaces());
        // The offset is looked up while the file is still intact and then used for both patches.
        // The first size is just one byte more than the whole file; the second is the largest
        // 64-bit value, where adding an offset or rounding up would wrap round to a small number.
        const uint64_t at = entryAt(file, which) + kSize;
        put64(file, at, file.size() + 1);
        EXPECT_FALSE(readHwp(file).ok) << which;
        put64(file, at, ~0ull);
        EXPECT_FALSE(readHwp(file).ok) << which;
    }
}

TEST(FontApiHwp, FailureLeavesTheResultUnchanged)
{
    // The result already holds a name from a successful PDF read. A refused HWP read must neither
    // clear it nor add to it, so callers can go on using what they had.
    FontApi pdf;
    FontResult out;
    char text[] = "/BaseFont /ABCDEF+Kept\n";
    ASSERT_TRUE(pdf.m_fnReadPdf(text, unsigned(sizeof text - 1), out));
    HwpSpec s = fourFaces();
    s.hasSection0 = false;
    Bytes file = buildHwp(s);
    FontApi api;
    EXPECT_FALSE(api.m_fnReadHwp(reinterpret_cast<char*>(file.data()), unsigned(file.size()), out));
    EXPECT_EQ(narrowNames(out), std::vector<std::string>{"Kept"});
}

TEST(FontApiHwp, BytesThatAreNotACompoundFile)
{
    // The trailing spaces make the text longer than the 512-byte header of a compound file, so it
    // is refused for its content and not for being too short. The same bytes are then read as a
    // PDF and give their font.
    std::string text = "%PDF-1.4\n/BaseFont /ABCDEF+Arial\n" + std::string(2000, ' ');
    {
        FontApi api;
        FontResult out;
        EXPECT_FALSE(api.m_fnReadHwp(text.data(), unsigned(text.size()), out));
        EXPECT_EQ(out.SIZE(), 0u);
    }
    FontApi api;
    FontResult out;
    EXPECT_TRUE(api.m_fnReadPdf(text.data(), unsigned(text.size()), out));
    EXPECT_EQ(narrowNames(out), std::vector<std::string>{"Arial"});

    // Empty input is treated differently by the two readers: it is not a valid HWP document, but
    // as a PDF it is simply one without fonts.
    FontApi empty;
    FontResult none;
    EXPECT_FALSE(empty.m_fnReadHwp(nullptr, 0, none));
    EXPECT_TRUE(empty.m_fnReadPdf(nullptr, 0, none));
    EXPECT_EQ(none.SIZE(), 0u);
}

TEST(FontApiHwp, RealDocumentsAgreeWithAnIndependentReading)
{
    const QString python = oracle::pythonWithOlefile();
    // A missing Python module fails the test instead of skipping it, so the comparison cannot drop
    // out unnoticed.
    ASSERT_FALSE(python.isEmpty()) << "python3 with olefile is needed (tools/install-deps)";
    struct Doc {
        const char* file;
        std::vector<std::string> expected;
    } docs[] = {
        {"basicsReport.hwp", {"바탕", "나눔고딕", "나눔고딕 ExtraBold", "나눔고딕 에코"}},
        {"noori.hwp", {"바탕", "휴먼명조", "HY울릉도M", "HY헤드라인M", "함초롬바탕", "굴림체"}},
    };
    for (const Doc& d : docs) {
        const QString path = testsupport::realHwp(QString::fromLatin1(d.file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        QByteArray bytes = f.readAll();

        FontApi api;
        FontResult out;
        ASSERT_TRUE(api.m_fnReadHwp(bytes.data(), unsigned(bytes.size()), out)) << d.file;
        EXPECT_TRUE(api.m_fnGetHwp().m_fnIsCompressed()) << d.file;
        EXPECT_EQ(narrowNames(out), d.expected) << d.file;

        // UTF-16 names are the document's units; their UTF-8 forms match the narrow names.
        const std::vector<std::u16string> units = unicodeNames(out);
        for (size_t i = 0; i < units.size(); ++i)
            EXPECT_EQ(nsHWP::UTF16ToUTF8(units[i].c_str()), d.expected[i]);

        // This tool derives the used fonts on its own and prints one UTF-8 name per line. The
        // final newline leaves an empty piece after splitting, which is skipped. Comparing the
        // vectors also checks that both sides sort alike.
        const oracle::Run run = oracle::run(python, {QString(SCRUTOR_SOURCE_DIR) + "/tools/hwp-used-fonts.py", path});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        std::vector<std::string> theirs;
        for (const QByteArray& line : run.out.split('\n'))
            if (!line.isEmpty())
                theirs.push_back(line.toStdString());
        EXPECT_EQ(narrowNames(out), theirs) << d.file;
    }
}

TEST(FontApiHwp, BuilderDocumentsAgreeWithTheIndependentReading)
{
    const QString python = oracle::pythonWithOlefile();
    ASSERT_FALSE(python.isEmpty());
    for (bool compressed : {false, true}) {
        // Running the tool on built files checks the builder as well: if builder and library
        // shared a misreading of the format, the tool would disagree.
        HwpSpec s = fourFaces();
        s.compressed = compressed;
        const Bytes file = buildHwp(s);
        const QString path = oracle::writeTemp(QString("four-%1.hwp").arg(compressed),
                                               QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
        const oracle::Run run = oracle::run(python, {QString(SCRUTOR_SOURCE_DIR) + "/tools/hwp-used-fonts.py", path});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(QString::fromUtf8(run.out).trimmed().split('\n').join(","), QString("바탕,Arial,굴림,돋움"));
    }
}

TEST(FontResult, NamesDoNotDependOnTheProcessLocale)
{
    // The C library cannot turn Hangul into UTF-16 or back in the "C" locale; the library's
    // own conversions must, and reading must leave the process locale as it found it.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // The earlier locale name had to be copied into a string, because a later setlocale call may
    // overwrite the buffer it came from.
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);

    Bytes file = buildHwp(fourFaces());
    FontResult hwp;
    {
        FontApi api;
        ASSERT_TRUE(api.m_fnReadHwp(reinterpret_cast<char*>(file.data()), unsigned(file.size()), hwp));
    }
    EXPECT_EQ(narrowNames(hwp), kFourSorted);
    FontResult pdf;
    {
        FontApi api;
        // The second name is U+1F600, four bytes in UTF-8 and the surrogate pair D83D DE00 in
        // UTF-16, so the conversion has to handle characters outside the basic plane too.
        std::string text = "/BaseFont /ABCDEF+\xEB\xB0\x94\xED\x83\x95\n/BaseFont /GHIJKL+\xF0\x9F\x98\x80\n";
        ASSERT_TRUE(api.m_fnReadPdf(text.data(), unsigned(text.size()), pdf));
    }
    EXPECT_EQ(unicodeNames(pdf), (std::vector<std::u16string>{u"바탕", u"\U0001F600"}));
    // Passing null only queries the locale. This must happen before the next line, which restores
    // the earlier locale for the tests that follow.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    std::setlocale(LC_ALL, before.c_str());
}

TEST(FontResult, KeyOrderAndAccessors)
{
    FontApi api;
    FontResult out;
    // PDF names sort by their UTF-8 bytes: a name comes before its own extensions, capitals come
    // before small letters (0x5A before 0x61), and Hangul, starting at 0xEB here, comes last. The
    // same Hangul name sorts first when it comes from an HWP file.
    std::string pdf = "/BaseFont /AAAAAA+Zapf\n/BaseFont /BBBBBB+arial\n/BaseFont /CCCCCC+Arial-Bold\n"
                      "/BaseFont /DDDDDD+Arial\n/BaseFont /EEEEEE+\xEB\xB0\x94\xED\x83\x95\n";
    ASSERT_TRUE(api.m_fnReadPdf(pdf.data(), unsigned(pdf.size()), out));
    EXPECT_EQ(narrowNames(out), (std::vector<std::string>{"Arial", "Arial-Bold", "Zapf", "arial", "바탕"}));

    const char* first = out[0];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(first)), u"Arial");
    EXPECT_EQ(out[0], first);   // converted once, then kept
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out[4])), u"바탕");
    // The first index past the end and the largest unsigned value both give null, so an index of
    // -1 converted to unsigned is covered as well.
    EXPECT_EQ(out[out.SIZE()], nullptr);
    EXPECT_EQ(out.PDF(out.SIZE()), nullptr);
    EXPECT_EQ(out[~0u], nullptr);
}

TEST(FontResult, AssignmentCopiesNamesAndSurvivesSelfAssignment)
{
    HwpSpec s = fourFaces();
    Bytes file = buildHwp(s);
    FontResult hwp;
    {
        FontApi api;
        ASSERT_TRUE(api.m_fnReadHwp(reinterpret_cast<char*>(file.data()), unsigned(file.size()), hwp));
    }   // names outlive the facade
    // Fetching the pointer first makes the result convert and keep this name. Getting the same
    // pointer after the self-assignment shows that the kept conversion was neither freed nor made
    // anew.
    const char* before = hwp[2];
    FontResult& alias = hwp;
    hwp = alias;
    EXPECT_EQ(narrowNames(hwp), kFourSorted);
    EXPECT_EQ(hwp[2], before);

    FontResult copy;
    FontApi pdf;
    char text[] = "/BaseFont /XYZABC+Gone\n";
    ASSERT_TRUE(pdf.m_fnReadPdf(text, unsigned(sizeof text - 1), copy));
    copy = hwp;   // replaces what was there
    EXPECT_EQ(narrowNames(copy), kFourSorted);
    EXPECT_EQ(unicodeNames(copy), (std::vector<std::u16string>{u"바탕", u"Arial", u"굴림", u"돋움"}));
    // Different pointers mean that neither result depends on the other's memory, so either can be
    // destroyed first.
    EXPECT_NE(copy[2], hwp[2]);   // the copy makes its own UTF-16 names
}
