/*
 * Checks the reader of OLE property-set streams in three ways: on a stream built here byte by
 * byte, on real HWP documents, and on damaged copies that must throw. propertySet lays out one
 * set, propertyStream joins sets behind a common header, and sample is the input shared by the
 * first and last tests. For the first two, python3-olefile reads the same stream from a compound
 * file, and its strings must match the reader's.
 */
#include "CfbBuilder.h"
#include "Oracle.h"

#include "docfonts/CompoundFileReader.h"
#include "docfonts/PropertySet.h"
#include "support/RealHwp.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace cfbtest;
using nsHWP::FileCorrupted;
using nsHWP::PropertySet;
using nsHWP::PropertySetStream;

namespace {

constexpr uint16_t VT_I2 = 2, VT_LPSTR = 0x1E, VT_LPWSTR = 0x1F;

struct Prop {
    uint32_t id;
    uint16_t type;
    Bytes value;   // for strings: the characters with their terminator
};

Bytes lpstr(const std::string& s)
{
    return Bytes(s.begin(), s.end()) + Bytes{0};
}

Bytes lpwstr(const std::u16string& s)
{
    // The two extra bytes stay zero and form the terminator. The copy keeps the machine's byte
    // order, so it matches the file format on little-endian machines.
    Bytes b(2 * s.size() + 2, 0);
    std::memcpy(b.data(), s.data(), 2 * s.size());
    return b;
}

// One property set: size, count, (id, offset) pairs, then the typed values.
Bytes propertySet(const std::vector<Prop>& props)
{
    Bytes values;
    std::vector<uint32_t> offsets;
    // Offsets count from the start of the set, so the first value lies right behind the table.
    // Four properties give 8 + 32 = 40.
    const uint32_t head = 8 + 8 * uint32_t(props.size());
    for (const Prop& p : props) {
        offsets.push_back(head + uint32_t(values.size()));
        Bytes v(8, 0);
        put16(v, 0, p.type);
        if (p.type == VT_I2) {
            v.resize(8);
            std::memcpy(v.data() + 4, p.value.data(), std::min<size_t>(4, p.value.size()));
        } else {
            // Both counts include the terminator, but UTF-16 strings count characters and narrow
            // ones count bytes: three Hangul letters give 4, "Quarterly report" gives 17.
            const uint32_t count = p.type == VT_LPWSTR ? uint32_t(p.value.size() / 2) : uint32_t(p.value.size());
            put32(v, 4, count);
            v = v + p.value;
            // Rounds up to a multiple of four so that the next value starts aligned: 8 + 17 = 25
            // bytes become 28.
            v.resize((v.size() + 3) / 4 * 4, 0);
        }
        values = values + v;
    }
    Bytes set(head, 0);
    put32(set, 0, head + uint32_t(values.size()));
    put32(set, 4, uint32_t(props.size()));
    for (size_t i = 0; i < props.size(); ++i) {
        put32(set, 8 + 8 * i, props[i].id);
        put32(set, 12 + 8 * i, offsets[i]);
    }
    return set + values;
}

const uint8_t kSummaryId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};

// A property-set stream holding the given sets, in order.
Bytes propertyStream(const std::vector<Bytes>& sets)
{
    Bytes out(28 + 20 * sets.size(), 0);
    put16(out, 0, 0xFFFE);
    put32(out, 4, 0x00020006);
    put32(out, 24, uint32_t(sets.size()));
    for (size_t i = 0; i < sets.size(); ++i) {
        std::memcpy(out.data() + 28 + 20 * i, kSummaryId, 16);
        out[28 + 20 * i] = uint8_t(0xE0 + i);   // each set its own format id
        // Must be written before the set is appended, because the current size is where the set
        // will start. With two sets the first starts at 28 + 40 = 68.
        put32(out, 28 + 20 * i + 16, uint32_t(out.size()));
        out = out + sets[i];
    }
    return out;
}

Bytes codePage(uint16_t cp)
{
    return Bytes{uint8_t(cp & 0xFF), uint8_t(cp >> 8)};
}

Bytes sample()
{
    // Property 5 has a count of zero and not even a terminator, and the reader must answer it with
    // an empty string. Property 1 is a number, 65001, the code page of UTF-8.
    return propertyStream({
        propertySet({{1, VT_I2, codePage(65001)},
                     {2, VT_LPSTR, lpstr("Quarterly report")},
                     {4, VT_LPWSTR, lpwstr(u"홍길동")},
                     {5, VT_LPSTR, Bytes{}}}),
        propertySet({{2, VT_LPSTR, lpstr("second set")}}),
    });
}

std::u16string unitsAt(const char* p)
{
    std::u16string s;
    // Ends only at a zero unit, so the pointer must lead to terminated UTF-16 text. memcpy is used
    // because the address need not be aligned for char16_t.
    for (;; p += 2) {
        char16_t u;
        std::memcpy(&u, p, 2);
        if (!u)
            return s;
        s.push_back(u);
    }
}

// What python3-olefile reads from a property stream of a compound file: "id=hex" lines of the
// string properties' bytes (UTF-8 for UTF-16 strings), without their terminators.
std::map<uint32_t, std::string> olefileStrings(const QString& path, const QString& stream)
{
    const QString python = oracle::pythonWithOlefile();
    std::map<uint32_t, std::string> out;
    // An empty map stands for no Python with olefile, and a failed script ends the same way. The
    // callers assert that the map is not empty, so neither passes unnoticed.
    if (python.isEmpty())
        return out;
    // The values travel as hex, so line breaks or equals signs inside a string cannot upset the
    // line format. Numbers and dates are not printed and so are absent from the map.
    const char* script = R"(
import sys, olefile
o = olefile.OleFileIO(sys.argv[1])
for k, v in sorted(o.getproperties(sys.argv[2]).items()):
    if isinstance(v, str):
        v = v.encode('utf-8')
    if isinstance(v, bytes):
        print('%d=%s' % (k, v.rstrip(b'\0').hex()))
)";
    const oracle::Run r = oracle::run(python, {"-c", script, path, stream});
    for (const QByteArray& line : r.out.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            out[line.left(eq).toUInt()] = QByteArray::fromHex(line.mid(eq + 1)).toStdString();
    }
    return out;
}

std::string narrowOrUtf8(const PropertySetStream& s, uint32_t id, bool unicode)
{
    // The PropertySet is a temporary that is gone after this line, so the code relies on the
    // returned pointer leading into the stream's bytes. They must still be alive here.
    const char* p = s.GetPropertySet(0).GetStringProperty(id);
    // A missing property becomes a visible text, so it fails as a mismatch and not as a null
    // pointer.
    if (!p)
        return "<none>";
    return unicode ? QString::fromStdU16String(unitsAt(p)).toStdString() : std::string(p);
}

} // namespace

TEST(PropertySet, ReadsStringsOfEachSetAndAgreesWithOlefile)
{
    const Bytes bytes = sample();
    const PropertySetStream stream(bytes.data(), bytes.size());
    ASSERT_EQ(stream.GetPropertySetCount(), 2u);

    const PropertySet first = stream.GetPropertySet(0);
    EXPECT_EQ(first.GetPropertyCount(), 4u);
    EXPECT_EQ(first.GetFmtID()[0], 0xE0);
    // The first byte differs per set and is checked on its own, so the other 15 are compared here.
    EXPECT_EQ(std::memcmp(first.GetFmtID().data() + 1, kSummaryId + 1, 15), 0);
    EXPECT_STREQ(first.GetStringProperty(2), "Quarterly report");
    EXPECT_EQ(unitsAt(first.GetStringProperty(4)), u"홍길동");
    EXPECT_STREQ(first.GetStringProperty(5), "");
    EXPECT_EQ(first.GetStringProperty(1), nullptr);    // a number, not a string
    EXPECT_EQ(first.GetStringProperty(99), nullptr);   // absent

    const PropertySet second = stream.GetPropertySet(1);
    EXPECT_EQ(second.GetFmtID()[0], 0xE1);
    EXPECT_STREQ(second.GetStringProperty(2), "second set");

    // The same stream inside a compound file, read by olefile.
    CfbBuilder b;
    b.addStream(0, u"\x05SummaryInformation", bytes);
    const Bytes file = b.build();
    const QString path = oracle::writeTemp("summary.cfb", QByteArray(reinterpret_cast<const char*>(file.data()), file.size()));
    const auto expected = olefileStrings(path, "\x05SummaryInformation");
    ASSERT_FALSE(expected.empty()) << "python3-olefile is needed";
    EXPECT_EQ(expected.at(2), narrowOrUtf8(stream, 2, false));
    EXPECT_EQ(expected.at(4), narrowOrUtf8(stream, 4, true));
}

TEST(PropertySet, RealDocumentSummariesAgreeWithOlefile)
{
    struct Case {
        const char* file;
        const char16_t* stream;
        std::vector<uint32_t> ids;
        bool unicode;
    };
    // `unicode` says how the reader's pointer is decoded, as UTF-16 or as narrow text; a wrong
    // flag would compare garbage.
    const Case cases[] = {
        {"basicsReport.hwp", u"\x05HwpSummaryInformation", {2, 4, 8, 9, 20}, true},
        {"noori.hwp", u"\x05HwpSummaryInformation", {2, 4, 8, 9, 20}, true},
        {"basicsReport.hwp", u"\x05SummaryInformation", {4}, false},
    };
    for (const Case& c : cases) {
        const QString path = testsupport::realHwp(QString::fromLatin1(c.file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray doc = f.readAll();
        const nsHWP::CompoundFileReader reader(doc.constData(), uint64_t(doc.size()));
        const std::string name = QString::fromStdU16String(c.stream).toStdString();
        const nsHWP::COMPOUND_FILE_ENTRY* entry = nsHWP::FindStream(reader, name.c_str());
        ASSERT_NE(entry, nullptr) << c.file;
        EXPECT_TRUE(reader.IsPropertyStream(entry));
        std::vector<char> data(entry->size);
        // The whole stream is read from offset 0 into a buffer of exactly entry->size bytes, and
        // the same size then bounds the property reader.
        reader.ReadFile(entry, 0, data.data(), data.size());

        const PropertySetStream stream(data.data(), data.size());
        const auto expected = olefileStrings(path, QString::fromStdU16String(c.stream));
        ASSERT_FALSE(expected.empty()) << c.file;
        for (uint32_t id : c.ids)
            EXPECT_EQ(narrowOrUtf8(stream, id, c.unicode), expected.at(id)) << c.file << " " << id;
    }
}

TEST(PropertySet, HostileSizesAndOffsetsThrowInsteadOfReadingOutside)
{
    const Bytes good = sample();
    const uint32_t set0 = 28 + 2 * 20;   // where the first set starts
    // Names the stage by which a damaged stream must be noticed.
    enum Step { Construct, GetSet, GetString };
    struct Case {
        const char* name;
        std::function<void(Bytes&)> corrupt;
        Step failsAt;
        bool invalidArgument;
        uint32_t setIndex;
    };
    // The sizes sit just past a limit: one set needs 28 + 20 = 48 bytes, so 47 fails, and three
    // need 88 where 75 are left. Offset 44 holds the first set's position. Position set0 + 20
    // holds the offset of property 2; setting it to 0xFFFFFFF8 makes a 32-bit sum with the 8 bytes
    // of type and count wrap to 0, so a check done that way would let it through.
    const Case cases[] = {
        {"shorter than a stream header", [](Bytes& b) { b.resize(47); }, Construct, false, 0},
        {"set list longer than the stream", [](Bytes& b) { put32(b, 24, 3); b.resize(75); }, Construct, false, 0},
        {"huge set count", [](Bytes& b) { put32(b, 24, 0xFFFFFFFF); }, Construct, false, 0},
        {"set index past the count", [](Bytes&) {}, GetSet, true, 2},
        {"set offset past the end", [](Bytes& b) { put32(b, 44, uint32_t(b.size()) - 2); }, GetSet, false, 0},
        {"set offset far away", [](Bytes& b) { put32(b, 44, 0xFFFFFFF0); }, GetSet, false, 0},
        {"set size past the end", [=](Bytes& b) { put32(b, set0, uint32_t(b.size())); }, GetSet, false, 0},
        {"set too small for its header", [=](Bytes& b) { put32(b, set0, 12); }, GetSet, false, 0},
        {"property count past the set", [=](Bytes& b) { put32(b, set0 + 4, 0x10000000); }, GetSet, false, 0},
        {"property offset past the set", [=](Bytes& b) { put32(b, set0 + 8 + 8 + 4, 0xFFFFFFF8); }, GetString, false, 0},
        {"string length past the set", [=](Bytes& b) { put32(b, set0 + get32(b, set0 + 20) + 4, 0x7FFFFFFF); }, GetString, false, 0},
        {"string without its terminator", [=](Bytes& b) {
             const uint32_t at = set0 + get32(b, set0 + 20);   // property 2's value
             put32(b, at + 4, 4);                              // "Quar", no zero inside
         }, GetString, false, 0},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.corrupt(b);
        auto act = [&] {
            const PropertySetStream s(b.data(), b.size());
            // Stopping here makes the check strict: damage noticed only at a later stage throws
            // nothing and fails the row.
            if (c.failsAt == Construct)
                return;
            const PropertySet set = s.GetPropertySet(c.setIndex);
            if (c.failsAt == GetSet)
                return;
            (void)set.GetStringProperty(2);
        };
        // A set index out of range is the caller's mistake and has its own exception type, apart
        // from damage in the file.
        if (c.invalidArgument)
            EXPECT_THROW(act(), std::invalid_argument) << c.name;
        else
            EXPECT_THROW(act(), FileCorrupted) << c.name;
    }
    // 100 bytes would be enough for a header, so the null pointer alone has to cause the
    // exception.
    EXPECT_THROW(PropertySetStream(nullptr, 100), FileCorrupted);
}
