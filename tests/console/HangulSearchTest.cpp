// Initials and linear jamo of Hangul names: the three jamo tables against Python's
// unicodedata (each syllable's decomposed jamo matched to the compatibility jamo of the
// same name), and the three matching tests on the viewer's examples, in their order.
#include "console/HangulSearch.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace hangulsearch;

// Prepares the names as the viewer's list would hold them and returns the suggestions as text, in
// the order of the names.
QStringList suggest(const QStringList& names, const QString& typed)
{
    QList<Name> source;
    for (const QString& n : names)
        source.append(makeName(n));
    return suggestions(source, typed);
}

TEST(JamoTables, EverySyllableMatchesUnicodeData)
{
    // Prints one line per syllable, so the line number is the distance from U+AC00. Dropping the
    // position from a name turns both HANGUL CHOSEONG KIYEOK and HANGUL JONGSEONG KIYEOK into
    // HANGUL LETTER KIYEOK, and the lookup then gives ㄱ for either.
    const QByteArray oracle = fixtures::runPython(QStringLiteral(
        "import sys, unicodedata\n"
        "out = []\n"
        "for cp in range(0xAC00, 0xAC00 + 11172):\n"
        "    s = ''\n"
        "    for ch in unicodedata.normalize('NFD', chr(cp)):\n"
        "        n = unicodedata.name(ch)\n"
        "        for part in ('CHOSEONG ', 'JUNGSEONG ', 'JONGSEONG '):\n"
        "            n = n.replace(part, 'LETTER ')\n"
        "        s += unicodedata.lookup(n)\n"
        "    out.append(s)\n"
        "sys.stdout.buffer.write('\\n'.join(out).encode('utf-8'))\n"));
    const QStringList expected = QString::fromUtf8(oracle).split(QLatin1Char('\n'));
    // Stops here if the script failed or printed too little; the loop would otherwise index past
    // the end of the list.
    ASSERT_EQ(expected.size(), 11172);
    int mismatches = 0;
    for (int k = 0; k < 11172; ++k) {
        const QString syllable(QChar(char16_t(0xAC00 + k)));
        // The first jamo of a syllable is its initial, so one expected string serves both
        // functions: 가 needs ㄱㅏ as jamo and ㄱ as initial.
        if (linearJamo(syllable) != expected.at(k) || initials(syllable) != expected.at(k).left(1)) {
            // Every mismatch is counted but only the first four are printed, since one wrong table
            // entry spoils hundreds of syllables.
            if (++mismatches < 5)
                ADD_FAILURE() << "syllable U+" << std::hex << (0xAC00 + k) << ": " << linearJamo(syllable).toStdString()
                              << " against " << expected.at(k).toStdString();
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The three sizes multiply to the number of syllables: 19 * 21 * 28 = 11172.
    EXPECT_EQ(initialTable().size(), 19u);
    EXPECT_EQ(medialTable().size(), 21u);
    EXPECT_EQ(finalTable().size(), 28u);
    // Entry 0 stands for a syllable without a final consonant, so it adds nothing to the jamo
    // string.
    EXPECT_TRUE(finalTable()[0].isEmpty());
}

TEST(JamoStrings, InitialsKeepOtherUnitsAndJamoDropsThem)
{
    EXPECT_EQ(initials(u"인디고"), QStringLiteral("ㅇㄷㄱ"));
    EXPECT_EQ(initials(u"Acme 인디고 2"), QStringLiteral("Acme ㅇㄷㄱ 2"));
    EXPECT_EQ(initials(u""), QString());
    // ㅂㅏㅌ is the beginning of the ㅂㅏㅌㅡ below; this is how typing 밭 on the way to 바트 already finds
    // it.
    EXPECT_EQ(linearJamo(u"밭"), QStringLiteral("ㅂㅏㅌ"));
    EXPECT_EQ(linearJamo(u"바트"), QStringLiteral("ㅂㅏㅌㅡ"));
    EXPECT_EQ(linearJamo(u"xyz포"), QStringLiteral("ㅍㅗ"));
    // A single jamo is not a syllable, so the trailing ㅈ is dropped like any other character.
    EXPECT_EQ(linearJamo(u"포도ㅈ"), QStringLiteral("ㅍㅗㄷㅗ"));
    EXPECT_EQ(linearJamo(u"acme"), QString());
    // Units just outside the syllable block are not syllables.
    EXPECT_EQ(linearJamo(QString(QChar(char16_t(0xABFF))) + QChar(char16_t(0xD7A4))), QString());
    // Case is ignored on both sides here, unlike in initials(), which leaves the letters as they
    // are.
    EXPECT_TRUE(containsChoseong(u"Acme", u"ACM"));
    // The initials are ㅇㄷㄱ, and the typed ones have to stand next to each other in them.
    EXPECT_FALSE(containsChoseong(u"인디고", u"ㅇㄱ"));
}

TEST(JamoMatching, TheViewerExamples)
{
    // The second name is a trap: its initials are "ㅇㄷ ㄱㄱ", where the kept space separates ㄷ from
    // ㄱ, so ㅇㄷㄱ must not find it.
    const QStringList names{QStringLiteral("인디고"), QStringLiteral("인도 가구"), QStringLiteral("이동건"),
                            QStringLiteral("포도주"), QStringLiteral("바트"),     QStringLiteral("폭"),
                            QStringLiteral("Acme"),   QStringLiteral("acme")};
    struct Case {
        const char16_t* typed;
        QStringList expected;
    };
    // Expected names stand in the order of the list above, not by quality of match.
    const Case cases[] = {
        // Initials: three consecutive syllables beginning with ㅇ, ㄷ, ㄱ.
        {u"ㅇㄷㄱ", {QStringLiteral("인디고"), QStringLiteral("이동건")}},
        // Initials in lower case: typing acm finds Acme and acme.
        {u"acm", {QStringLiteral("Acme"), QStringLiteral("acme")}},
        // Linear jamo: an unfinished syllable finds the name it will become.
        {u"포도ㅈ", {QStringLiteral("포도주")}},
        {u"포돚", {QStringLiteral("포도주")}},
        {u"밭", {QStringLiteral("바트")}},
        // Other characters of a text with a syllable play no part.
        {u"xyz포", {QStringLiteral("포도주"), QStringLiteral("폭")}},
        // No syllable: the name must contain the text exactly.
        {u"Acm", {QStringLiteral("Acme"), QStringLiteral("acme")}}, // the initials test, in lower case
        {u"me", {QStringLiteral("Acme"), QStringLiteral("acme")}},
        {u"ㅍ", {QStringLiteral("포도주"), QStringLiteral("폭")}},
        {u"z", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(suggest(names, QString::fromUtf16(c.typed)), c.expected) << QString::fromUtf16(c.typed).toStdString();
}

TEST(JamoMatching, DecomposedSyllablesCountAsTheComposedOnes)
{
    const QString decomposed = QStringLiteral("포도주").normalized(QString::NormalizationForm_D);
    // Makes sure the decomposed form really differs; otherwise the checks below would prove
    // nothing.
    ASSERT_NE(decomposed, QStringLiteral("포도주"));
    // Matching composes the text, but the suggestion returns the name exactly as it was stored.
    EXPECT_EQ(suggest({decomposed}, QStringLiteral("포도")), QStringList{decomposed});
    EXPECT_EQ(suggest({QStringLiteral("포도주")}, QStringLiteral("포도").normalized(QString::NormalizationForm_D)),
              QStringList{QStringLiteral("포도주")});
    const QString cafe = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(suggest({QStringLiteral("Café Tools")}, cafe), QStringList{QStringLiteral("Café Tools")});
}

// The list's single scan answers exactly what the three tests in order answer.
TEST(JamoMatching, TheSuggestionScanAgreesWithTheThreeTests)
{
    // Includes texts whose case or length is awkward: İ becomes two units in lower case, the emoji
    // is a surrogate pair, and one name is stored decomposed.
    const QStringList texts{QStringLiteral("인디고"), QStringLiteral("포도주 관리"), QStringLiteral("바트"),
                            QStringLiteral("폭"), QStringLiteral("Acme Tool"), QStringLiteral("acme"),
                            QStringLiteral("Mac OS Sonoma"), QStringLiteral("İstanbul Yazılım"), QStringLiteral("ΣΟΦΙΑ"),
                            QStringLiteral("한글과컴퓨터 12"), QStringLiteral("Café ㅋ키"),
                            QStringLiteral("포도주").normalized(QString::NormalizationForm_D), QStringLiteral("x\U0001F600y")};
    QList<Name> names;
    for (const QString& t : texts)
        names.append(makeName(t));
    QStringList typed{QStringLiteral("ㅎㄱ"), QStringLiteral("포돚"), QStringLiteral("밭"), QStringLiteral("xyz포"),
                      QStringLiteral("ACME"), QStringLiteral("i̇s"), QStringLiteral("σο"), QStringLiteral("CAFÉ"),
                      QStringLiteral("\U0001F600"), QStringLiteral("ㅋ키")};
    for (const QString& t : texts) {
        const QString composed = t.normalized(QString::NormalizationForm_C);
        // Takes each piece of one to three units, as it is, in upper case, as initials and as its
        // first two jamo. 바트 thus adds 바트, ㅂㅌ and ㅂㅏ. Pieces may cut a surrogate pair in half,
        // which the scan has to bear as well.
        for (qsizetype from = 0; from < composed.size(); ++from) {
            for (qsizetype n = 1; n <= 3 && from + n <= composed.size(); ++n) {
                typed << composed.mid(from, n) << composed.mid(from, n).toUpper()
                      << initials(composed.mid(from, n)) << linearJamo(composed.mid(from, n)).left(2);
            }
        }
    }
    for (const QString& t : typed) {
        // Text without a syllable has no jamo, so the list contains empty strings; they are left
        // out of the comparison.
        if (t.isEmpty())
            continue;
        QStringList expected;
        // The slow reference: the typed text is prepared once and each name is then tested by
        // itself.
        const Typed prepared = makeTyped(t);
        for (const Name& n : names) {
            if (matches(n, prepared))
                expected << n.text;
        }
        // Compares order as well as content, so the scan must neither reorder nor repeat names.
        EXPECT_EQ(suggestions(names, t), expected) << t.toStdString();
    }
}

} // namespace
