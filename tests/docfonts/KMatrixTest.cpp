/*
 * Checks how KMatrix cuts text into rows and cells, given one set of delimiter characters for rows
 * and one for cells. Each test parses a short text and compares the whole grid, its listing or
 * single lookups with literal values. Parsing comes first, since the lookups and the listing work
 * on the grid it leaves.
 */
#include "docfonts/KMatrix.h"
#include "HwpTestTags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nsHWP::KMatrix;
using nsHWP::KString;

namespace {

using namespace hwptest;
using Grid = std::vector<std::vector<std::string>>;

Grid gridOf(KMatrix& m)
{
    Grid g;
    for (unsigned r = 0; r < m.NUMS(); ++r) {
        g.emplace_back();
        for (unsigned c = 0; c < m[r].NUMS(); ++c)
            g.back().emplace_back(m[r][c]);
    }
    return g;
}

} // namespace

TEST(KMatrix, SplitsRowsAndCellsWithRunsOfDelimitersCountingOnce)
{
    struct Case {
        const char* name;
        const char* input;
        Grid expected;
    };
    // A blank line disappears into the run of line breaks, but a line holding only cell delimiters
    // stays as a row with no cells. Each character of a set counts alone, so a single \r already
    // ends a row.
    const Case cases[] = {
        {"two rows", "a b\r\nc", {{"a", "b"}, {"c"}}},
        {"leading and trailing runs", "  a  b  ", {{"a", "b"}}},
        {"blank lines are one break", "\r\n\r\na\r\n\r\n\r\nb\n", {{"a"}, {"b"}}},
        {"every cell delimiter", "/Type/Font <</Sub\tx>>", {{"Type", "Font", "Sub", "x"}}},
        {"a row of delimiters only has no cells", " / \r\nz", {{}, {"z"}}},
        {"empty text", "", {}},
        {"delimiters only", "\r\n\r\n", {}},
        {"line delimiters win over cell delimiters", "a\rb", {{"a"}, {"b"}}},
    };
    for (const Case& c : cases) {
        KMatrix m;
        m.m_fnParse(c.input, "\r\n", " /<>\t");
        EXPECT_EQ(gridOf(m), c.expected) << c.name;
    }
}

TEST(KMatrix, OutOfRangeGivesEmptyRowsAndCells)
{
    KMatrix m;
    m.m_fnParse("a b\r\nc", "\r\n", " ");
    EXPECT_EQ(m.NUMS(), 2u);
    EXPECT_EQ(m[2].NUMS(), 0u);
    // A missing row or cell reads as an empty string, not null; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(m[2][0], "");
    EXPECT_STREQ(m[0][2], "");
    EXPECT_STREQ(m.INDEX(0).INDEX(1), "b");

    KMatrix none;
    none.m_fnParse(nullptr, "\r\n", " ");
    EXPECT_EQ(none.NUMS(), 0u);
}

TEST(KMatrix, CopiesItsTextAndReadsOnlyTheGivenLength)
{
    std::string source = "one two\nthree four";
    KMatrix m;
    // The line break is at index 7, just outside the given length, so no second row may appear.
    m.m_fnParse(source.data(), 7, "\n", " ");   // "one two" only
    source.assign(source.size(), 'x');          // the grid keeps its own copy
    EXPECT_EQ(gridOf(m), (Grid{{"one", "two"}}));

    // A second parse replaces the first grid.
    m.m_fnParse("p q r", "\n", " ");
    EXPECT_EQ(gridOf(m), (Grid{{"p", "q", "r"}}));
}

TEST(KMatrix, ListsCellsInParenthesesOneRowPerLine)
{
    KMatrix m;
    m.m_fnParse("a b\r\nc", "\r\n", " ");
    KString out;
    m.m_fnDebug(out, 2);
    EXPECT_EQ(text(out), "\t\t(a)(b)\r\n\t\t(c)\r\n");
}

TEST(KMatrix, SampleTestsPickTheDiagonal)
{
    KMatrix m;
    KString out;
    out << "before\r\n";
    // The text already in out has to survive, so the sample appends cell r of each row r.
    m.m_fnTest2(out);
    EXPECT_EQ(text(out), "before\r\nA1\r\nB2\r\nC3\r\nD4\r\n");
    EXPECT_EQ(m.NUMS(), 4u);
    EXPECT_EQ(m[3].NUMS(), 4u);

    testing::internal::CaptureStdout();
    KMatrix printed;
    printed.m_fnTest();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "A1\r\nB2\r\nC3\r\nD4\r\n");
}
