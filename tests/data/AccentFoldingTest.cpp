// The accent folding in both variants: a table of representative texts with their
// exact results, and every rule (precomposed, decomposed, other case, in words)
// against an independent python3 reference with its own copy of the rule list.
#include "data/CommonLib.h"
#include "PyOracle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Checks the two folding functions of CommonLib from two sides. The table gives each input with
// both results written out; the second test sends the same inputs to a Python reference and
// compares every row it returns. The caseless variant takes the first rule that matches in either
// case, so it may change the case of a letter, while the exact variant keeps it.
struct FoldCase {
    const char* what;
    QString input;
    QString caseless; // encodingForSpecialCharacter
    QString exact;    // incodingForSpecialCharacter
};

// Reads up to the terminating zero. UTF-16 literals with escapes keep precomposed and decomposed
// spellings apart in the source.
QString u(const char16_t* s) { return QString::fromUtf16(s); }

// Rule order explains the caseless column. For U+00E9 the upper-case rule comes first, so "café"
// gives "cafE", and the exact variant gives "cafe". For A ring the lower-case rule comes first, so
// U+00C5 gives "a" against an exact "A". U+0178 has a lower-case rule only: caseless "y", exact
// unchanged.
const FoldCase kCases[] = {
    {"empty text", u(u""), u(u""), u(u"")},
    {"nothing listed", u(u"Photoshop 2024 - 한글 (x64)"), u(u"Photoshop 2024 - 한글 (x64)"),
     u(u"Photoshop 2024 - 한글 (x64)")},
    {"lower-case letters take the earlier upper-case rule", u(u"Crème Brûlée"), u(u"CrEme BrUlEe"),
     u(u"Creme Brulee")},
    {"fraction at the start removed, space kept", u(u"\u00BD cup"), u(u" cup"), u(u" cup")},
    {"all three fractions vanish", u(u"a\u00BC\u00BD\u00BEb"), u(u"ab"), u(u"ab")},
    {"symbols", u(u"\u00A6\u00AF\u00B5"), u(u"|?\u03BC"), u(u"|?\u03BC")},
    {"Greek mu stays", u(u"\u03BC"), u(u"\u03BC"), u(u"\u03BC")},
    {"decomposed e acute", u(u"cafe\u0301"), u(u"cafE"), u(u"cafe")},
    {"precomposed e acute", u(u"caf\u00E9"), u(u"cafE"), u(u"cafe")},
    {"upper A ring: lower rule comes first", u(u"\u00C5ngstr\u00F6m"), u(u"angstrOm"), u(u"Angstrom")},
    {"decomposed A ring", u(u"A\u030A"), u(u"a"), u(u"A")},
    {"Angstrom sign is canonically A ring", u(u"\u212B"), u(u"a"), u(u"A")},
    {"lower a grave", u(u"\u00E0"), u(u"A"), u(u"a")},
    {"capital Y diaeresis has only a lower-case rule", u(u"\u0178"), u(u"y"), u(u"\u0178")},
    {"j caron precomposed", u(u"\u01F0"), u(u"J"), u(u"j")},
    {"J caron decomposed", u(u"J\u030C"), u(u"J"), u(u"J")},
    {"G tilde has no precomposed form", u(u"g\u0303G\u0303"), u(u"GG"), u(u"gG")},
    {"t diaeresis", u(u"\u1E97"), u(u"T"), u(u"t")},
    {"h line below", u(u"h\u0331"), u(u"H"), u(u"h")},
    {"dotless and dotted i", u(u"\u0131\u0130"), u(u"iI"), u(u"iI")},
    {"barred i both cases", u(u"\u0197\u0268"), u(u"II"), u(u"Ii")},
    {"Latin Extended letters", u(u"\u0141\u00F3d\u017A \u0160koda \u021Aara"), u(u"LOdZ Skoda Tara"),
     u(u"Lodz Skoda Tara")},
    {"sharp s is not listed", u(u"Stra\u00DFe"), u(u"Stra\u00DFe"), u(u"Stra\u00DFe")},
    {"letter with an unlisted extra mark stays whole", u(u"e\u0301\u0323"), u(u"e\u0301\u0323"),
     u(u"e\u0301\u0323")},
    {"A ring acute is not listed", u(u"\u01FA"), u(u"\u01FA"), u(u"\u01FA")},
    {"combining mark alone at the start", u(u"\u0301e"), u(u"\u0301e"), u(u"\u0301e")},
    {"Hangul around folded letters", u(u"한\u00E9글 e\u0301"), u(u"한E글 E"), u(u"한e글 e")},
    {"supplementary characters pass", u(u"\U0001F600\u00E9\U0001D400"), u(u"\U0001F600E\U0001D400"),
     u(u"\U0001F600e\U0001D400")},
};

TEST(AccentFolding, RepresentativeTexts)
{
    for (const FoldCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Compared as UTF-8 bytes without normalizing, so an accent left decomposed (65 CC 81)
        // does not pass for a precomposed one (C3 A9).
        EXPECT_EQ(CommonLib::encodingForSpecialCharacter(c.input).toStdString(), c.caseless.toStdString());
        EXPECT_EQ(CommonLib::incodingForSpecialCharacter(c.input).toStdString(), c.exact.toStdString());
    }
}

TEST(AccentFolding, EveryRuleMatchesIndependentReference)
{
    QJsonArray extra;
    for (const FoldCase& c : kCases)
        extra.append(c.input);
    const QByteArray out = pyoracle::run(QStringLiteral("fold_oracle.py"), {},
                                         QJsonDocument(extra).toJson(QJsonDocument::Compact));
    // Output that is not a JSON array parses to an empty one, which the size check below then
    // refuses.
    const QJsonArray rows = QJsonDocument::fromJson(out).array();
    // More than 836 rows are required. Without this, an empty answer would pass, as the loop would
    // compare nothing.
    ASSERT_GT(rows.size(), 209 * 4);
    for (const auto& v : rows) {
        const QJsonArray row = v.toArray();
        // A row holds the input, the caseless result and the exact result, in that order.
        const QString input = row.at(0).toString();
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(CommonLib::encodingForSpecialCharacter(input).toStdString(), row.at(1).toString().toStdString());
        EXPECT_EQ(CommonLib::incodingForSpecialCharacter(input).toStdString(), row.at(2).toString().toStdString());
    }
}

} // namespace
