/*
 * Collects the subset font names that the PDF byte scan reports and compares them with expected
 * lists and with the output of pdffonts. The inputs are short byte strings, PDFs assembled in
 * memory and one PDF rewritten by pdftocairo. Each goes through scan, which gives names in the
 * order found; the PDFs also go through a temporary file to pdffonts, whose names come back as a
 * set, so asSet drops order before the two are compared. One test drives the scanner object
 * directly instead, to check a single name lookup and a repeated scan.
 */
#include "Oracle.h"
#include "PdfBuilder.h"

#include "docfonts/FontApi.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <string>
#include <vector>

using nsHWP::FontApi;
using nsHWP::FontResult;
using nsHWP::SimplePdf;

namespace {

// Takes the string by value because m_fnReadPdf is given a writable pointer; the caller's bytes
// stay unchanged. A failed read is recorded but does not stop the test, so the names gathered up
// to then are still compared.
std::vector<std::string> scan(std::string bytes)
{
    FontApi api;
    FontResult out;
    EXPECT_TRUE(api.m_fnReadPdf(bytes.data(), unsigned(bytes.size()), out));
    // The names are copied into strings because out ends with this function.
    std::vector<std::string> names;
    for (unsigned i = 0; i < out.SIZE(); ++i)
        names.emplace_back(out.PDF(i));
    return names;
}

std::string zlibCompress(const std::string& s)
{
    // compressBound gives the worst-case size, so compress2 has room even for data that does not
    // shrink. n holds the capacity before the call and the real length after it; the resize then
    // cuts the unused zeros, which would otherwise be counted in the stream's /Length.
    uLongf n = compressBound(uLong(s.size()));
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()), uLong(s.size()), 9);
    out.resize(n);
    return out;
}

// A minimal PDF: one page whose resources name the given font objects.
std::string pdfWithFonts(const std::vector<std::string>& fontDicts)
{
    // The references in these texts count on objs[i] becoming object i + 1: catalog 1, page tree
    // 2, page 3, content 4, fonts from 5. Inserting an object before the fonts shifts all of them.
    std::vector<std::string> objs;
    objs.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objs.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::string fonts, content = "BT\n";
    for (size_t i = 0; i < fontDicts.size(); ++i) {
        // Font i is object 5 + i, so two fonts give "/F0 5 0 R /F1 6 0 R".
        fonts += " /F" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R";
        // Each font draws some text, so that a program rewriting the page has glyphs to embed for
        // it.
        content += "/F" + std::to_string(i) + " 12 Tf 10 " + std::to_string(20 + 20 * i) + " Td (Text " + std::to_string(i) + ") Tj\n";
    }
    content += "ET";
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font <<" + fonts + " >> >> /Contents 4 0 R >>");
    // /Length counts the content alone, without the line break placed before endstream.
    objs.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    for (const std::string& f : fontDicts)
        objs.push_back(f);
    return pdftest::buildPdf({.objects = objs});
}

// The line break after the base font matters: the scan ends a name only at a slash, a line end, a
// zero byte or the end of the data. With " >>" directly behind it, the name would come out as
// "Arial >>".
std::string fontDict(const std::string& subtype, const std::string& baseFont)
{
    return "<< /Type /Font\n   /Subtype /" + subtype + "\n   /BaseFont /" + baseFont + "\n   /Encoding /WinAnsiEncoding\n>>";
}

// A PDF 1.5 whose first font lies in a compressed object stream; the second is a plain object.
std::string pdfWithObjectStream(const std::string& hiddenFont, const std::string& visibleFont)
{
    const std::string content = "BT /F1 12 Tf 10 100 Td (Hidden) Tj /F2 12 Tf 10 50 Td (Visible) Tj ET";
    const std::string inStream = fontDict("Type1", hiddenFont);
    // An object stream starts with pairs of object number and offset. Here object 5 lies at offset
    // 0, counted from /First, which is the length of this header: 4.
    const std::string header = "5 0 ";
    const std::string packed = zlibCompress(header + inStream);

    // Object n sits at index n - 1. Index 4 stays empty because object 5 exists only inside the
    // object stream, and index 7 because object 8, the cross-reference stream, is written by hand
    // below.
    std::vector<std::string> objs(8);
    objs[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    objs[1] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    objs[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R >>";
    objs[3] = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    objs[5] = fontDict("Type1", visibleFont);
    objs[6] = "<< /Type /ObjStm /N 1 /First " + std::to_string(header.size()) + " /Filter /FlateDecode /Length "
        + std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream";

    std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    // Indexed by object number, so nine entries cover 0 to 8.
    std::vector<size_t> offsets(9, 0);
    for (int n : {1, 2, 3, 4, 6, 7}) {
        offsets[n] = out.size();
        out += std::to_string(n) + " 0 obj\n" + objs[n - 1] + "\nendobj\n";
    }
    // Cross-reference stream: type (1 byte), field 2 (4 bytes), field 3 (2 bytes).
    offsets[8] = out.size();
    std::string rows;
    // Appends one 7-byte row, high byte first, matching /W [1 4 2]. An offset of 300 becomes the
    // four bytes 00 00 01 2C. Nine rows make 63 bytes.
    auto row = [&](int type, uint32_t f2, uint16_t f3) {
        rows += char(type);
        for (int s = 24; s >= 0; s -= 8)
            rows += char((f2 >> s) & 0xFF);
        rows += char(f3 >> 8);
        rows += char(f3 & 0xFF);
    };
    // Object 0 heads the list of free objects, with generation 65535.
    row(0, 0, 0xFFFF);
    for (int n = 1; n <= 8; ++n) {
        // A type 2 row says that object 5 is in object stream 7 at index 0. The others are type 1:
        // a byte offset and generation 0. Object 8 lists itself, so its offset has to be set
        // before the rows are built.
        if (n == 5)
            row(2, 7, 0);
        else
            row(1, uint32_t(offsets[n]), 0);
    }
    out += "8 0 obj\n<< /Type /XRef /Size 9 /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size())
        + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
    out += "startxref\n" + std::to_string(offsets[8]) + "\n%%EOF\n";
    return out;
}

// Subset font names (tag removed) that pdffonts lists for a file.
std::set<std::string> pdffontsSubsets(const std::string& pdf, const QString& name)
{
    // The length is passed explicitly, since compressed streams may hold zero bytes.
    const QString path = oracle::writeTemp(name, QByteArray(pdf.data(), qsizetype(pdf.size())));
    const oracle::Run run = oracle::run("pdffonts", {path});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    std::set<std::string> out;
    const QList<QByteArray> lines = run.out.split('\n');
    // Names without a tag of six capitals and '+' do not match and are left out, just as the scan
    // leaves them out.
    static const QRegularExpression tagged("^[A-Z]{6}\\+(.*)$");
    // The first two lines are the column titles and the dashes under them.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // The name column is 36 wide, tag included, so at most 29 bytes remain for the name after
        // the seven of "ABCDEF+". Use shorter names in test files.
        const QString nameColumn = QString::fromUtf8(lines[i].left(36)).trimmed();
        const QRegularExpressionMatch m = tagged.match(nameColumn);
        if (m.hasMatch())
            out.insert(m.captured(1).toStdString());
    }
    return out;
}

std::set<std::string> asSet(const std::vector<std::string>& v)
{
    return {v.begin(), v.end()};
}

} // namespace

TEST(SimplePdf, LineCases)
{
    // Together the rows fix the scan's rules. After a key, a '+' is sought up to the line end or a
    // zero byte; the name starts behind it, past leading spaces. In "/BaseFont /AAAAAA+One
    // /BaseFont /BBBBBB+Two" only the slash ends the first name, so it is "One " with its space.
    struct Case {
        const char* what;
        // Rows with a zero byte inside pass a length, because a plain literal would stop at that
        // byte.
        std::string bytes;
        // Compared as a list: names stand in the order found, and a repeated name appears once.
        std::vector<std::string> expected;
    } cases[] = {
        {"no bytes", "", {}},
        {"key as the last nine bytes", "xx\n/BaseFont", {}},
        {"name then line break", "/BaseFont /ABCDEF+Arial-BoldMT\n", {"Arial-BoldMT"}},
        {"name then another key", "/BaseFont /ABCDEF+Arial/FontDescriptor 12 0 R\n", {"Arial"}},
        {"spaces after the tag", "/BaseFont /ABCDEF+ Arial\n", {"Arial"}},
        {"spaces and '>' stay in the name", "/BaseFont /ABCDEF+Arial >>\n", {"Arial >>"}},
        {"no tag", "/BaseFont /Helvetica/Encoding/WinAnsiEncoding\n", {}},
        {"no '+' before the line ends", "/BaseFont /Helvetica\n/FontName /ABCDEF+Arial\n", {}},
        {"carriage return ends the line", "/BaseFont /Helvetica\r/FontName /ABCDEF+Arial\r", {}},
        {"a '+' later on the line counts", "/BaseFont /Helvetica >> /X 3 0 R /GHIJKL+Later\n", {"Later"}},
        {"two keys on one line", "/BaseFont /AAAAAA+One /BaseFont /BBBBBB+Two\n", {"One ", "Two"}},
        {"one name under several tags", "/BaseFont /ABCDEF+Arial\n/BaseFont /GHIJKL+Arial\n/BaseFont /ABCDEF+Arial\n", {"Arial"}},
        {"a name of spaces only", "/BaseFont /ABCDEF+   /Next\n", {}},
        {"tag at the end of the data", "/BaseFont /ABC+", {}},
        {"name up to the end of the data", "/BaseFont /ABC+Tail", {"Tail"}},
        {"a zero byte ends the search", std::string("/BaseFont /AB\0CDEF+Arial\n", 25), {}},
        {"a zero byte ends the name", std::string("/BaseFont /ABCDEF+Ar\0ial\n", 26), {"Ar"}},
        {"a slash before the key", "//BaseFont /ABCDEF+Slash\n", {"Slash"}},
        {"a partial key before the key", "/Base/BaseFont /ABCDEF+Partial\n", {"Partial"}},
        {"keys back to back", "/BaseFont/BaseFont/BaseFont /ABCDEF+Once\n", {"Once"}},
        {"a near miss", "/BaseFon /ABCDEF+Miss\n/BaseFontX+Hit\n", {"Hit"}},
        {"bytes kept as found", "/BaseFont /ABCDEF+\xEB\xB0\x94\xED\x83\x95\xFF\n", {"\xEB\xB0\x94\xED\x83\x95\xFF"}},
        {"'+' inside a name", "/BaseFont /ABCDEF+A+B /BaseFont /X+C\n", {"A+B ", "C"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scan(c.bytes), c.expected) << c.what;
}

TEST(SimplePdf, NameStepOnItsOwn)
{
    SimplePdf pdf;
    FontResult out;
    const char text[] = "/BaseFont /ABCDEF+Name/Next";
    // The buffer has to outlive m_fnProc, because m_fnGetName is then given a pointer into it.
    char* data = new char[sizeof text];
    std::memcpy(data, text, sizeof text);
    // The terminator is left out of the length, so the scan cannot count on it.
    pdf.m_fnProc(data, unsigned(sizeof text - 1), out);
    nsHWP::KString name;
    // Nine bytes on is just behind "/BaseFont", at the space before the tag.
    pdf.m_fnGetName(data + 9, name);
    EXPECT_STREQ(static_cast<const char*>(name), "Name");
    nsHWP::KString outside;
    pdf.m_fnGetName(text, outside);   // not inside the scanner's data
    // A lookup that finds nothing leaves the name null, which differs from an empty string.
    EXPECT_EQ(static_cast<const char*>(outside), nullptr);

    // A second scan on one scanner starts afresh (and the first buffer is not lost).
    const char again[] = "Base/BaseFont /X+Second\n";
    char* data2 = new char[sizeof again];
    std::memcpy(data2, again, sizeof again);
    FontResult out2;
    pdf.m_fnProc(data2, unsigned(sizeof again - 1), out2);
    // Exactly one name shows that "Name" from the first scan was not carried over; it also guards
    // the read of entry 0.
    ASSERT_EQ(out2.SIZE(), 1u);
    EXPECT_STREQ(out2.PDF(0), "Second");
}

TEST(SimplePdf, HostileLinesGiveTheSameAnswerAsShortOnes)
{
    // Many keys on one long line without a '+' at all, then the same with one far '+'.
    std::string keys;
    // These keys fill 200,000 bytes. Searching for '+' from each key to the line end would read
    // about two billion bytes in all, so a scan that repeats the search shows up as a very slow
    // test.
    for (int i = 0; i < 20000; ++i)
        keys += "/BaseFont ";
    EXPECT_EQ(scan(keys + "\n"), std::vector<std::string>{});
    // All 20,000 keys lead to the same '+', yet the name is listed once.
    EXPECT_EQ(scan(keys + "/ABCDEF+Far\n"), std::vector<std::string>{"Far"});
    // Many distinct names on one line.
    std::string many;
    std::vector<std::string> expected;
    for (int i = 0; i < 2000; ++i) {
        // Starting at 100000 keeps the numbers at six digits, so no name is the beginning of
        // another.
        const std::string n = "N" + std::to_string(100000 + i);
        many += "/BaseFont /ABCDEF+" + n;
        expected.push_back(n);
    }
    // There is no line break at all: each name ends at the next key's slash, the last one at the
    // end of the data.
    EXPECT_EQ(scan(many), expected);
}

TEST(SimplePdf, SubsetNamesAgreeWithPdffonts)
{
    const std::vector<std::string> fonts = {
        fontDict("TrueType", "ABCDEF+Arial-BoldMT"),
        fontDict("Type1", "GHIJKL+Times-Roman"),
        fontDict("Type1", "Helvetica"),                     // not a subset: neither lists it
        fontDict("TrueType", "MNOPQR+NanumGothic"),
        fontDict("TrueType", "STUVWX+NanumGothic"),         // same name under another tag
    };
    const std::string pdf = pdfWithFonts(fonts);
    const std::set<std::string> theirs = pdffontsSubsets(pdf, "subsets.pdf");
    // Checked against a fixed set first, so that an agreement of two empty results cannot pass.
    // The two NanumGothic entries fall together in the set.
    EXPECT_EQ(theirs, (std::set<std::string>{"Arial-BoldMT", "Times-Roman", "NanumGothic"}));
    EXPECT_EQ(asSet(scan(pdf)), theirs);
}

TEST(SimplePdf, WhatTheByteScanCannotSee)
{
    // A font dictionary inside a compressed object stream is invisible to the byte scan;
    // pdffonts, which parses the file, lists it.
    const std::string objstm = pdfWithObjectStream("ABCDEF+HiddenFont", "GHIJKL+VisibleFont");
    EXPECT_EQ(pdffontsSubsets(objstm, "objstm.pdf"), (std::set<std::string>{"HiddenFont", "VisibleFont"}));
    // The page refers to both fonts, but only the plain object has its /BaseFont key readable in
    // the raw bytes.
    EXPECT_EQ(scan(objstm), std::vector<std::string>{"VisibleFont"});

    // Names are bytes as written: a #20 escape is not decoded, as pdffonts decodes it.
    const std::string escaped = pdfWithFonts({fontDict("TrueType", "ABCDEF+Malgun#20Gothic")});
    EXPECT_EQ(pdffontsSubsets(escaped, "escaped.pdf"), std::set<std::string>{"Malgun Gothic"});
    EXPECT_EQ(scan(escaped), std::vector<std::string>{"Malgun#20Gothic"});
}

TEST(SimplePdf, PdfRewrittenByCairoAgreesWithPdffonts)
{
    // pdftocairo (poppler-utils) embeds subsets of the system fonts that stand in for
    // Helvetica and Arial-Bold, with subset tags, as real producers write them.
    const std::string source = pdfWithFonts({fontDict("Type1", "Helvetica"), fontDict("TrueType", "Arial-BoldMT")});
    const QString in = oracle::writeTemp("cairo-in.pdf", QByteArray(source.data(), qsizetype(source.size())));
    const QString outPath = in + ".out.pdf";
    const oracle::Run run = oracle::run("pdftocairo", {"-pdf", in, outPath});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QFile f(outPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const std::string pdf(bytes.constData(), size_t(bytes.size()));
    const std::set<std::string> theirs = pdffontsSubsets(pdf, "cairo-out.pdf");
    // With no tagged font in the output, comparing two empty sets would prove nothing, so the test
    // reports a skip.
    if (theirs.empty())
        GTEST_SKIP() << "no system font was embedded as a subset (no fonts installed?)";
    EXPECT_EQ(asSet(scan(pdf)), theirs);
}
