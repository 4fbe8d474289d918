/*
 * Checks the PDF parser and its font rule against hand-made files and against poppler's
 * command-line tools. Most tests build the bytes with PdfBuilder or as literals, parse them into a
 * PdfObject, and then look at the object tree, the debug listing or the font names. fontsOf
 * bundles the last route: parse, collect into a FontResult, copy the names out. The tables of
 * cases pair an input with the exact outcome, so a change in parsing rules shows up as one named
 * row.
 */
#include "Oracle.h"
#include "PdfBuilder.h"

#include "docfonts/FontResult.h"
#include "docfonts/PdfObject.h"

#include <QFile>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace pdftest;
using nsHWP::FontResult;
using nsHWP::KString;
using nsHWP::PdfBObj;
using nsHWP::PdfDicObj;
using nsHWP::PdfObject;
using nsHWP::PdfRefObj;

namespace {

// A null pointer becomes an empty string, since building a std::string from null is undefined.
std::string text(const KString& s)
{
    const char* p = s;
    return p ? p : "";
}

bool parse(PdfObject& pdf, const std::string& bytes)
{
    return pdf.m_fnParse(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// Collects names even when the parse is refused; a caller that cares passes `parsed`. The names
// are copied into strings, so they outlive the local PdfObject and FontResult, and they keep the
// order FontResult gives them, which some tests compare.
std::vector<std::string> fontsOf(const std::string& bytes, bool* parsed = nullptr)
{
    PdfObject pdf;
    const bool ok = parse(pdf, bytes);
    if (parsed)
        *parsed = ok;
    FontResult r;
    pdf.m_fnUsingFont(r);
    std::vector<std::string> names;
    for (unsigned i = 0; i < r.SIZE(); ++i)
        names.emplace_back(r.PDF(i));
    return names;
}

std::string font(const std::string& baseFont, const std::string& subtype = "TrueType")
{
    return "<< /Type /Font /Subtype /" + subtype + " /BaseFont /" + baseFont + " /Encoding /WinAnsiEncoding >>";
}

} // namespace

TEST(PdfKeyword, FindsEveryOccurrenceFedByteByByte)
{
    struct Case {
        const char* word;
        const char* bytes;
        std::vector<size_t> ends;   // positions of the bytes that complete the keyword
    };
    // In "%%%EOF" the third percent sign breaks a match of two, yet bytes 1 to 5 still spell the
    // keyword, so two percent signs must stay counted. "<<<<" sets the opposite limit: bytes 1 and
    // 2 are no match of their own, because a completed keyword shares no byte with the next one.
    const Case cases[] = {
        {"%%EOF", "%%%EOF", {5}},                  // a breaking byte starts a new match
        {"%%EOF", "%%E%%EOF", {7}},
        {"<<", "<<<<", {1, 3}},                    // after a whole match the count starts afresh
        {"<<", "<<<", {1}},
        {">>", "> >>", {3}},
        {"endobj", "endendobj", {8}},
        {"xref", "startxref xrexref", {8, 16}},
        {"trailer", "trai trailertrailer", {11, 18}},
        {"obj", "", {}},
    };
    for (const Case& c : cases) {
        nsHWP::PdfKeyword k(c.word);
        std::vector<size_t> ends;
        // One matcher lives through the whole input, so state left over from one hit or one broken
        // match is tested by what follows.
        for (size_t i = 0; c.bytes[i]; ++i)
            if (k.m_fnFeed(c.bytes[i]))
                ends.push_back(i);
        EXPECT_EQ(ends, c.ends) << c.word << " in " << c.bytes;
    }
}

TEST(PdfObject, AcceptsWellFormedFilesAndRefusesBrokenObjectHeaders)
{
    const std::string classic = buildPdf(pageWithFonts({font("ABCDEF+Arial")}));
    PdfSpec crlf = pageWithFonts({font("ABCDEF+Arial")});
    crlf.eol = "\r\n";
    crlf.header = "%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n";
    // With no comment line after the version, the next line is already "1 0 obj", which the parser
    // must not use up as a description.
    PdfSpec bare = pageWithFonts({font("ABCDEF+Arial")});
    bare.header = "%PDF-1.3\n";   // no description comment
    // Cross-reference stream files have no "xref" table, only "startxref".
    const std::string xrefStream = "%PDF-1.5\n%\xE2\xE3\n1 0 obj\n" + font("ABCDEF+Arial")
        + "\nendobj\n2 0 obj\n<< /Type /XRef /Size 3 /W [1 2 1] /Length 0 >>\nstream\n\nendstream\nendobj\n"
          "startxref\n60\n%%EOF\n";
    // The comment holds a number and "3 0 R" on purpose. Outside an object a reference is refused,
    // as a case below shows, so this file passes only if comment text is skipped and not read as
    // tokens.
    const std::string comments = "%PDF-1.4\n%\xE2\xE3\n% written by 12 tools, 3 0 R\n1 0 obj\n" + font("ABCDEF+Arial")
        + "\nendobj\n";

    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    };
    // The leading white space moves the whole file by four bytes, so its cross-reference offsets
    // no longer match, and it is still accepted: acceptance depends on the order of tokens, not on
    // the offsets. The refused rows break a token before any object is complete, or end the input
    // inside the header.
    const Case cases[] = {
        {"classic table", classic, true},
        {"CR LF line ends", buildPdf(crlf), true},
        {"no description line", buildPdf(bare), true},
        {"update appended", appendUpdate(classic, 7, {font("GHIJKL+Verdana")}), true},
        {"cross-reference stream", xrefStream, true},
        {"comments between objects", comments, true},
        {"leading white space", "\r\n  " + classic, true},
        {"first line without a version", "%PDF\n1 0 obj\n<< >>\nendobj\n", false},
        {"object keyword misspelt", "%PDF-1.4\n%\xE2\n1 0 obx\n<< >>\nendobj\n", false},
        {"letter in the object number", "%PDF-1.4\n%\xE2\n1 x obj\n<< >>\nendobj\n", false},
        {"reference outside an object", "%PDF-1.4\n%\xE2\n1 0 R\n", false},
        {"header line never ends", "%PDF-1.4\n%\xE2\xE3", false},
        {"version never ends", "%PDF-1.4", false},
        {"white space only", " \r\n\t", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        // A new PdfObject for each row keeps a refused file from influencing the next result.
        PdfObject pdf;
        EXPECT_EQ(parse(pdf, c.bytes), c.accepted) << c.name;
    }
}

TEST(PdfObject, FontRuleTakesTheBaseFontOfFontObjectsOnly)
{
    struct Case {
        const char* name;
        std::vector<std::string> objects;
        std::vector<std::string> expected;
    };
    // Tag removal cuts at the first plus and does not check for six letters: "AB+CD+Ef" gives
    // "CD+Ef", and "XYZ+Odd" gives "Odd". A name that is empty after the cut is dropped. Order is
    // by byte value, so "Zapf" comes before "arial". The descriptor row shows that a /Type other
    // than Font can still contribute a name if the dictionary has a /BaseFont.
    const Case cases[] = {
        {"subset tag removed", {font("ABCDEF+Arial-BoldMT")}, {"Arial-BoldMT"}},
        {"untagged name taken whole", {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}, {"Helvetica"}},
        {"only the first plus splits", {font("AB+CD+Ef")}, {"CD+Ef"}},
        {"nothing after the tag", {font("ABCDEF+")}, {}},
        {"descriptor without base font", {"<< /Type /FontDescriptor /FontName /ABCDEF+Arial /Flags 32 >>"}, {}},
        {"descriptor with a base font counts", {"<< /Type /FontDescriptor /BaseFont /XYZ+Odd >>"}, {"Odd"}},
        {"no type", {"<< /Subtype /Type1 /BaseFont /ABCDEF+Untyped >>"}, {}},
        {"other type", {"<< /Type /XObject /BaseFont /ABCDEF+Image >>"}, {}},
        {"key value on the next line", {"<< /Type\r\n/Font /BaseFont\r\n/ABCDEF+NextLine >>"}, {"NextLine"}},
        {"same name under two tags", {font("ABCDEF+Arial"), font("GHIJKL+Arial")}, {"Arial"}},
        {"names in byte order", {font("A+arial"), font("B+Zapf"), font("C+Arial-Bold"), font("D+Arial")},
         {"Arial", "Arial-Bold", "Zapf", "arial"}},
        {"type of a nested dictionary does not count",
         {"<< /Type /Page /Resources << /Font << /F1 << /Type /Font /BaseFont /ABC+Inline >> >> >> >>"}, {}},
        {"dictionary inside a stream is not the object's",
         {"<< /Length 44 >>\nstream\n<< /Type /Font /BaseFont /ABC+InStream >>\nendstream"}, {}},
        {"number object", {"42"}, {}},
        {"unterminated dictionary", {"<< /Type /Font /BaseFont /ABC+Open"}, {}},
        {"array object", {"[ /Type /Font /BaseFont /ABC+Array ]"}, {}},
    };
    for (const Case& c : cases) {
        PdfSpec s;
        // buildPdf's trailer names object 1 as the root, so a catalog takes that place and the
        // objects under test start at number 2.
        s.objects = {"<< /Type /Catalog >>"};
        s.objects.insert(s.objects.end(), c.objects.begin(), c.objects.end());
        bool parsed = false;
        EXPECT_EQ(fontsOf(buildPdf(s), &parsed), c.expected) << c.name;
        // Holds for the malformed rows too: an unterminated dictionary or an object that is an
        // array costs its own font name, not the whole file.
        EXPECT_TRUE(parsed) << c.name;
    }
}

TEST(PdfObject, ObjectsOfAnAppendedUpdateJoinTheBody)
{
    const std::string base = buildPdf(pageWithFonts({font("ABCDEF+Arial")}));
    // The base holds five objects: catalog, page tree, page, font and content stream. The update
    // therefore starts at 6, and its annotation becomes object 7 without adding a font name.
    const std::string updated = appendUpdate(base, 6, {font("GHIJKL+Verdana"), "<< /Type /Annot >>"});
    EXPECT_EQ(fontsOf(updated), (std::vector<std::string>{"Arial", "Verdana"}));

    PdfObject pdf;
    ASSERT_TRUE(parse(pdf, updated));
    // Five objects from the base plus two from the update. Index 6 is the seventh in file order,
    // and its number is kept as text.
    EXPECT_EQ(pdf.m_fnGetBody().m_fnGetObjects().m_fnGetSize(), 7u);
    auto* last = static_cast<PdfBObj*>(pdf.m_fnGetBody().m_fnGetObjects().m_fnGetIndex(6));
    EXPECT_STREQ(last->m_fnGetNumber(), "7");
}

TEST(PdfObject, KeepsHeaderObjectNumbersAndCrossReferenceSegments)
{
    PdfSpec s;
    s.header = "%PDF-1.7\n%binary\n";
    s.objects = {"<< /Type /Catalog >>", "<< /A 1 >>"};
    // Object 2 starts at byte 53: 17 bytes of header, then 36 for object 1 with its keywords and
    // line ends. The last check in this test compares that position with the table.
    const std::string bytes = buildPdf(s);
    PdfObject pdf;
    ASSERT_TRUE(parse(pdf, bytes));
    EXPECT_STREQ(pdf.m_fnGetHeader().m_fnGetVersion(), "1.7");
    EXPECT_STREQ(pdf.m_fnGetHeader().m_fnGetDesc(), "binary");

    auto& objects = pdf.m_fnGetBody().m_fnGetObjects();
    ASSERT_EQ(objects.m_fnGetSize(), 2u);
    EXPECT_STREQ(static_cast<PdfBObj*>(objects.m_fnGetIndex(1))->m_fnGetNumber(), "2");
    // The second object's dictionary is reached through the list, and its value 1 comes back as
    // text, like the object number.
    EXPECT_STREQ(static_cast<PdfBObj*>(objects.m_fnGetIndex(1))->m_fnGetDic().GET("A"), "1");

    auto& ref = pdf.m_fnGetReference();
    EXPECT_STREQ(ref.m_fnGetFirst(), "0");
    // Two objects plus the free entry 0 make three entries, so entry i describes object i.
    EXPECT_STREQ(ref.m_fnGetCount(), "3");
    ASSERT_EQ(ref.m_fnGetEntries().m_fnGetSize(), 3u);
    auto* free = static_cast<PdfRefObj*>(ref.m_fnGetEntries().m_fnGetIndex(0));
    EXPECT_STREQ(free->m_fnGetSeg(0), "0000000000");
    EXPECT_STREQ(free->m_fnGetSeg(1), "65535");
    EXPECT_STREQ(free->m_fnGetSeg(2), "f");
    auto* second = static_cast<PdfRefObj*>(ref.m_fnGetEntries().m_fnGetIndex(2));
    // std::stoul reads base 10 by default, so the leading zeros of the ten-digit offset do not
    // make it octal.
    EXPECT_EQ(std::stoul(second->m_fnGetSeg(0)), bytes.find("2 0 obj"));
}

TEST(PdfObject, WithoutADescriptionLineTheFirstObjectIsKept)
{
    PdfSpec s;
    s.header = "%PDF-1.3\n";
    // The font is object 1 here, right behind the version line. If that line were taken for a
    // description, the font name would be lost and one object would be missing.
    s.objects = {font("ABCDEF+First"), "<< /Type /Catalog >>"};
    PdfObject pdf;
    ASSERT_TRUE(parse(pdf, buildPdf(s)));
    EXPECT_STREQ(pdf.m_fnGetHeader().m_fnGetVersion(), "1.3");
    EXPECT_STREQ(pdf.m_fnGetHeader().m_fnGetDesc(), "");
    EXPECT_EQ(pdf.m_fnGetBody().m_fnGetObjects().m_fnGetSize(), 2u);
    EXPECT_EQ(fontsOf(buildPdf(s)), std::vector<std::string>{"First"});
}

TEST(PdfObject, GetFindsTheCellAfterAKey)
{
    struct Case {
        const char* dictionary;
        const char* key;
        const char* expected;
    };
    // The lookup walks the cells in order and does not tell keys from values: "Font" is found as a
    // value, but nothing follows it, so the answer is empty. EXPECT_STREQ treats null and "" as
    // different, so a missing key must give an empty string and not a null pointer.
    const Case cases[] = {
        {"<< /Type /Font >>", "Type", "Font"},
        {"<< /Type /Font >>", "Font", ""},              // last cell: nothing follows
        {"<< /Type /Font >>", "Missing", ""},
        {"<</A/B/A/C>>", "A", "B"},                     // the first match wins
        {"<< /A\n/B >>", "A", "B"},                     // the next line's first cell
        {"<< /A\n\n\n/B >>", "A", "B"},                 // blank lines are no rows
        {"<< /Outer << /Inner 5 >> /After 6 >>", "Inner", "5"},   // nested text is content too
        {"<< /Outer << /Inner 5 >> /After 6 >>", "After", "6"},
        {"<<>>", "Type", ""},
    };
    for (const Case& c : cases) {
        // The object's number, dictionary and "endobj" share one line, so line breaks inside the
        // dictionary text are the only ones that can split its cells into rows.
        const std::string body = std::string("1 0 obj ") + c.dictionary + " endobj\n";
        std::string bytes = "%PDF-1.4\n%x\n" + body;
        PdfObject pdf;
        ASSERT_TRUE(parse(pdf, bytes)) << c.dictionary;
        auto* obj = static_cast<PdfBObj*>(pdf.m_fnGetBody().m_fnGetObjects().m_fnGetIndex(0));
        ASSERT_NE(obj, nullptr) << c.dictionary;
        EXPECT_STREQ(obj->m_fnGetDic().GET(c.key), c.expected) << c.dictionary << " " << c.key;
    }
}

TEST(PdfObject, NestedAndFollowingDictionariesAreListed)
{
    // The nested text is part of the outer dictionary's own cells, which run A, B, C, 1, D, E, 2.
    // That is why GET("D") further down answers "E", the first cell of D's nested dictionary.
    const std::string bytes = "%PDF-1.4\n%x\n1 0 obj\n<< /A << /B << /C 1 >> >> /D << /E 2 >> >>\n"
                              "stream\n<< /F 3 >> junk << /G 4 >>\nendstream\nendobj\n";
    PdfObject pdf;
    ASSERT_TRUE(parse(pdf, bytes));
    auto* obj = static_cast<PdfBObj*>(pdf.m_fnGetBody().m_fnGetObjects().m_fnGetIndex(0));
    PdfDicObj& dic = obj->m_fnGetDic();
    // Every nested dictionary of the object's first one, then the two in the stream.
    std::vector<std::string> firstCells;
    nsHWP::Iterator it;
    // A default Iterator starts before the first entry, and m_fnGetNext ends the loop with null.
    // Reading cell [0][0] needs a dictionary with at least one cell, which the five listed here
    // have.
    while (auto* d = static_cast<PdfDicObj*>(dic.m_fnGetDics().m_fnGetNext(it)))
        firstCells.emplace_back(d->m_fnGetMatrix()[0][0]);
    EXPECT_EQ(firstCells, (std::vector<std::string>{"B", "C", "E", "F", "G"}));
    EXPECT_STREQ(dic.GET("D"), "E");
}

TEST(PdfObject, NestingAndSizeLimitsKeepHostileFilesBounded)
{
    // The 400 characters open 200 dictionaries and close none, and this depth must be refused.
    const std::string deep = "%PDF-1.4\n%x\n1 0 obj\n" + std::string(2 * 200, '<') + "\nendobj\n";
    PdfObject pdf;
    EXPECT_FALSE(parse(pdf, deep));

    std::string ok = "%PDF-1.4\n%x\n1 0 obj\n";
    // Runs kMaxNesting - 1 times, so the accepted file stays one level below the constant; the
    // level equal to it is not tested.
    for (unsigned i = 0; i + 1 < PdfDicObj::kMaxNesting; ++i)
        ok += "<<";
    for (unsigned i = 0; i + 1 < PdfDicObj::kMaxNesting; ++i)
        ok += ">>";
    ok += "\nendobj\n";
    // The same PdfObject has just refused a file, so this also shows that a failed parse leaves
    // nothing behind that blocks the next one.
    EXPECT_TRUE(parse(pdf, ok));

    // Many dictionaries and objects: every one is kept, nothing is refused.
    std::string many = "%PDF-1.4\n%x\n";
    // 20000 objects with three dictionaries each. Only the first of the three is a font, and i % 7
    // yields the names F0 to F6, so 20000 fonts fold into seven names.
    for (int i = 0; i < 20000; ++i)
        many += std::to_string(i + 1) + " 0 obj <</Type/Font/BaseFont/T+F" + std::to_string(i % 7) + ">> <<>><<>> endobj\n";
    EXPECT_EQ(fontsOf(many).size(), 7u);

    // A dictionary beyond the grid limit answers as an empty one instead of costing memory
    // in proportion to its cells; one just below still answers.
    auto padded = [](size_t content) {
        std::string dic = "/Type /Font /BaseFont /ABC+Big ";
        // `content` must be at least the 31 bytes of the prefix; a smaller value would wrap the
        // unsigned subtraction and ask for a huge string.
        dic += std::string(content - dic.size(), 'x');
        return "%PDF-1.4\n%x\n1 0 obj <<" + dic + ">> endobj\n";
    };
    // The limit counts the bytes between "<<" and ">>" and is inclusive: exactly kMaxGridContent
    // still yields "Big", and one byte more yields no name.
    EXPECT_EQ(fontsOf(padded(PdfDicObj::kMaxGridContent)), std::vector<std::string>{"Big"});
    EXPECT_TRUE(fontsOf(padded(PdfDicObj::kMaxGridContent + 1)).empty());
}

TEST(PdfObject, ListsTheParsedFile)
{
    // The line break after /Font separates the two rows of the listing. The inner dictionary shows
    // up twice, once as cells (X)(1) in its parent's row and once as a dictionary of its own, one
    // tab deeper.
    const std::string bytes = "%PDF-1.4\n%desc\n1 0 obj\n<< /Type /Font\n/BaseFont /AB+Cd << /X 1 >> >>\nendobj\n"
                              "xref\n0 2\n0000000000 65535 f \n0000000015 00000 n \ntrailer\n<< /Size 2 >>\n"
                              "startxref\n71\n%%EOF\n";
    PdfObject pdf;
    ASSERT_TRUE(parse(pdf, bytes));
    KString out;
    pdf.m_fnDebug(out);
    EXPECT_EQ(text(out),
              "PDF\r\n"
              "\tHeader\r\n"
              "\t\tVersion : 1.4\r\n"
              "\t\tDesc : desc\r\n"
              "\tBody 1\r\n"
              "\t\tObject 1\r\n"
              "\t\t\tDictionary\r\n"
              "\t\t\t\t(Type)(Font)\r\n"
              "\t\t\t\t(BaseFont)(AB+Cd)(X)(1)\r\n"
              "\t\t\t\tDictionary\r\n"
              "\t\t\t\t\t(X)(1)\r\n"
              "\tReference 0 2\r\n"
              "\t\t(0000000000)(65535)(f)\r\n"
              "\t\t(0000000015)(00000)(n)\r\n");

    FontResult r;
    pdf.m_fnUsingFont(r);
    KString fonts;
    // The listing takes its names from the FontResult filled just before, so m_fnUsingFont has to
    // run first. It writes the name without its tag and ends it with CR LF.
    pdf.m_fnDebugFont(r, fonts);
    EXPECT_EQ(text(fonts), "Cd\r\n");
}

TEST(PdfObject, SampleDictionaryTestListsIt)
{
    KString out;
    // Static, so it needs no parsed file. In the expected text the reference "7 0 R" takes three
    // cells, and the nested Widths entries appear both in the parent's row and as a dictionary of
    // their own.
    PdfDicObj::m_fnTest(out);
    EXPECT_EQ(text(out),
              "Dictionary\r\n"
              "\t(Type)(Font)\r\n"
              "\t(Subtype)(TrueType)\r\n"
              "\t(BaseFont)(ABCDEF+Arial-BoldMT)\r\n"
              "\t(FontDescriptor)(7)(0)(R)\r\n"
              "\t(Widths)(First)(32)(Last)(126)\r\n"
              "\tDictionary\r\n"
              "\t\t(First)(32)(Last)(126)\r\n");
}

TEST(PdfObject, ASecondParseStartsAfresh)
{
    PdfObject pdf;
    ASSERT_TRUE(parse(pdf, buildPdf(pageWithFonts({font("ABCDEF+Arial")}))));
    // If the second parse added to the first, both Arial and Times would be found and the size
    // check below would see 2.
    ASSERT_TRUE(parse(pdf, buildPdf(pageWithFonts({font("ABCDEF+Times")}))));
    FontResult r;
    pdf.m_fnUsingFont(r);
    // Stops the test before PDF(0) is read from an empty result.
    ASSERT_EQ(r.SIZE(), 1u);
    EXPECT_STREQ(r.PDF(0), "Times");
}

// pdffonts reads the same files independently: the names it lists, without their subset
// tags, are the names the parser's font rule gives.
TEST(PdfObject, FontNamesAgreeWithPdffonts)
{
    const std::string cidFont =
        "<< /Type /Font /Subtype /Type0 /BaseFont /BAAAAA+NanumGothic /Encoding /Identity-H "
        "/DescendantFonts [ 9 0 R ] >>";
    struct Case {
        const char* name;
        std::vector<std::string> fonts;
        std::vector<std::string> extra;
    };
    // Rows with the same base name twice, under two tags or as a composite font and its
    // descendant, expect one name. The rows with keys across lines or without spaces check that
    // layout does not change the answer.
    const Case cases[] = {
        {"one line each", {font("ABCDEF+Arial"), font("GHIJKL+Times-Roman", "Type1")}, {}},
        {"standard font untagged", {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}, {}},
        {"keys across lines", {"<<\n/Type\n/Font\n/Subtype /TrueType\n/BaseFont\n/QWERTY+Verdana-Bold\n>>"}, {}},
        {"type after base font, no spaces", {"<</BaseFont/ZXCVBN+Georgia/Subtype/TrueType/Type/Font>>"}, {}},
        {"same font under two tags", {font("AAAAAA+Arial"), font("BBBBBB+Arial")}, {}},
        {"composite font with its descendant",
         {cidFont, font("CCCCCC+Courier")},
         {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /BAAAAA+NanumGothic "
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 >>"}},
    };
    for (const Case& c : cases) {
        const std::string bytes = buildPdf(pageWithFonts(c.fonts, c.extra));
        // The row's name goes into the file name with spaces turned to underscores, so each row
        // has its own file, which can be inspected after a failure.
        const QString path = oracle::writeTemp(QStringLiteral("oracle-%1.pdf").arg(c.name).replace(' ', '_'),
                                               QByteArray::fromStdString(bytes));
        const oracle::Run run = oracle::run(QStringLiteral("pdffonts"), {path});
        ASSERT_EQ(run.exitCode, 0) << c.name << run.err.toStdString();
        std::set<std::string> expected;
        const QList<QByteArray> lines = run.out.split('\n');
        // The first two lines of pdffonts output are the column titles and a row of dashes. The
        // name is the first column, and value(0) on the blank last line gives an empty array,
        // which is skipped.
        for (int i = 2; i < lines.size(); ++i) {
            const QByteArray name = lines[i].simplified().split(' ').value(0);
            if (name.isEmpty())
                continue;
            const int plus = name.indexOf('+');
            expected.insert((plus >= 0 ? name.mid(plus + 1) : name).toStdString());
        }
        const std::vector<std::string> got = fontsOf(bytes);
        // Compared as sets because pdffonts lists fonts in its own order and shows two tags of one
        // font as two lines.
        EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected) << c.name;
        // Guards the comparison: two empty sets would agree without having tested anything.
        EXPECT_FALSE(expected.empty()) << c.name;
    }
}

// A file from a real producer: pdftocairo (poppler-utils) rewrites a generated PDF with
// subsets of the system fonts that stand in for the ones named.
TEST(PdfObject, PdfRewrittenByCairoAgreesWithPdffonts)
{
    // Neither font carries an embedded font program, so pdftocairo has to pick system fonts for
    // them. The names in its output therefore depend on the machine, and the test compares with
    // pdffonts and not with fixed names.
    const std::string source = buildPdf(pageWithFonts(
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", font("Arial-BoldMT")}));
    const QString in = oracle::writeTemp("object-cairo-in.pdf", QByteArray::fromStdString(source));
    const QString outPath = in + ".out.pdf";
    const oracle::Run cairo = oracle::run("pdftocairo", {"-pdf", in, outPath});
    ASSERT_EQ(cairo.exitCode, 0) << cairo.err.constData();
    const oracle::Run listed = oracle::run("pdffonts", {outPath});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.constData();
    std::set<std::string> theirs;
    const QList<QByteArray> lines = listed.out.split('\n');
    for (int i = 2; i < lines.size(); ++i) {
        const QByteArray name = lines[i].simplified().split(' ').value(0);
        // Without a plus sign indexOf gives -1, so mid(0) keeps the whole name.
        if (!name.isEmpty())
            theirs.insert(name.mid(name.indexOf('+') + 1).toStdString());
    }
    // With no embedded font there is nothing to compare, so the test is skipped and not counted as
    // passed.
    if (theirs.empty())
        GTEST_SKIP() << "no system font was embedded (no fonts installed?)";

    QFile f(outPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    bool parsed = false;
    // toStdString copies by length, so zero bytes inside compressed streams do not cut the file
    // short.
    const std::vector<std::string> ours = fontsOf(bytes.toStdString(), &parsed);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(std::set<std::string>(ours.begin(), ours.end()), theirs);
}
