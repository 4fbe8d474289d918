/*
 * Checks the Korean Mac codec in both directions: text to bytes, where what cannot be encoded
 * turns into "?" and is counted, and bytes to text, where malformed input gives no result at all.
 * Expected bytes come from Python's euc_kr codec for Hangul and ASCII, and from literals for most
 * other cases. Some cases build their expectation with the encoder itself, so they rest on the
 * comparison with Python.
 */
#include "platform/KoreanMacCodec.h"
#include "platform/Log.h"
#include "support/TestTime.h"

#include <QProcess>
#include <gtest/gtest.h>

using platform::decodeKoreanMac;
using platform::encodeKoreanMac;

namespace {

// Python's euc_kr codec as an independent oracle for Hangul and ASCII.
QByteArray pythonEucKr(const QString& text)
{
    QProcess py;
    // Python encodes strictly: a character outside euc_kr raises before anything is written, so
    // the result is empty and the comparison fails.
    py.start("python3", {"-c", "import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8').encode('euc_kr'))"});
    py.write(text.toUtf8());
    // The script reads to end of input, so without this close it would never write and the wait
    // would run out.
    py.closeWriteChannel();
    py.waitForFinished(testtime::guardMs(20000));
    return py.readAllStandardOutput();
}

} // namespace

TEST(KoreanMacCodec, HangulAndAsciiMatchEucKr)
{
    const QString text = QStringLiteral("스크루터 Kivo 점검용 - 한글 2024 abc!\t");
    const QByteArray ours = encodeKoreanMac(text);
    EXPECT_EQ(ours, pythonEucKr(text));
    EXPECT_EQ(decodeKoreanMac(ours), text);
}

TEST(KoreanMacCodec, MacOnlySymbols)
{
    struct Case { QString text; QByteArray bytes; };
    // The last literal is split because a \x escape takes every hex digit after it: "\x83B" would
    // be read as one escape.
    const Case cases[] = {
        {QStringLiteral("©"), QByteArray("\x83", 1)},
        {QStringLiteral("₩"), QByteArray("\x81", 1)},
        {QStringLiteral("A©B₩"), QByteArray("A\x83" "B\x81", 4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeKoreanMac(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(decodeKoreanMac(c.bytes), c.text) << c.text.toStdString();
    }
}

TEST(KoreanMacCodec, CharactersOfTheTableStayAsTheyStand)
{
    // NFC would turn each of these into another character (and A1CA into one the table
    // lacks); a name written with a compatibility ideograph must keep its bytes.
    struct Case { QString text; QByteArray bytes; };
    // The last row takes the bytes of U+FA0B from the encoder, so it shows only that the character
    // encodes the same alone and after another, and decodes back.
    const Case cases[] = {
        {QStringLiteral("\u212B"), QByteArray("\xA1\xCA")},           // Angstrom sign
        {QStringLiteral("\u2126"), QByteArray("\xA7\xD9")},           // Ohm sign
        {QStringLiteral("\uF92C"), QByteArray("\xD2\xAB")},           // compatibility ideographs
        {QStringLiteral("\uF9B8"), QByteArray("\xE7\xE6")},
        {QStringLiteral("\uF900\uFA0B"), QByteArray("\xCB\xD0") + encodeKoreanMac(QStringLiteral("\uFA0B"))},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that a 0 afterwards proves the encoder set the count.
        int replaced = -1;
        EXPECT_EQ(encodeKoreanMac(c.text, &replaced), c.bytes) << c.text.toStdString();
        EXPECT_EQ(replaced, 0) << c.text.toStdString();
        EXPECT_EQ(decodeKoreanMac(c.bytes), c.text) << c.text.toStdString();
    }
}

TEST(KoreanMacCodec, DecomposedStretchesEncodeInTheirNfcForm)
{
    const QByteArray han = encodeKoreanMac(QStringLiteral("한"));
    // The rows below build on these two bytes; a lone "?" here would make them meaningless.
    ASSERT_EQ(han.size(), 2);
    struct Case { const char* name; QString text; QByteArray bytes; int replaced; };
    const Case cases[] = {
        // As a Mac file name spells it: conjoining jamo, or a syllable and a final consonant.
        {"conjoining jamo", QString::fromUtf8("\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB"), han, 0},
        {"syllable and final", QStringLiteral("하\u11AB"), han, 0},
        {"inside a name", QString::fromUtf8("A\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB.app"), "A" + han + ".app", 0},
        // é is not in the table: the letter and its mark become one "?".
        {"letter and combining mark", QStringLiteral("Cafe\u0301!"), QByteArray("Caf?!"), 1},
        {"mark alone", QStringLiteral("\u0301x"), QByteArray("?x"), 1},
        {"vowel jamo alone", QStringLiteral("\u1161"), QByteArray("?"), 1},
    };
    for (const Case& c : cases) {
        int replaced = -1;
        EXPECT_EQ(encodeKoreanMac(c.text, &replaced), c.bytes) << c.name;
        EXPECT_EQ(replaced, c.replaced) << c.name;
    }
}

TEST(KoreanMacCodec, UnrepresentableBecomesQuestionMarkWithOneLogLine)
{
    platform::LogCapture log;
    int replaced = -1;
    // The emoji is two UTF-16 units but one character, so six units give five bytes and a count of
    // 2.
    const QByteArray out = encodeKoreanMac(QStringLiteral("a😀b\u0E01c"), &replaced);
    EXPECT_EQ(out, QByteArray("a?b?c"));
    EXPECT_EQ(replaced, 2);
    EXPECT_EQ(log.count("not representable"), 1);
    EXPECT_TRUE(log.contains("2 character"));

    // The count still holds 2 here, so the 0 below also shows that each call overwrites it.
    log.clear();
    encodeKoreanMac(QStringLiteral("plain"), &replaced);
    EXPECT_EQ(replaced, 0);
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST(KoreanMacCodec, ControlBytesPassThrough)
{
    const QByteArray bytes("a\tb\x01\x1f\x7f", 6);
    const auto decoded = decodeKoreanMac(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, QString::fromLatin1(bytes));
    EXPECT_EQ(encodeKoreanMac(*decoded), bytes);
}

TEST(KoreanMacCodec, StrictDecoding)
{
    const QByteArray han = encodeKoreanMac(QStringLiteral("한"));
    ASSERT_EQ(han.size(), 2);
    struct Case { const char* name; QByteArray bytes; };
    // Half of a valid pair must fail the whole decode, not yield partial text.
    const Case bad[] = {
        {"lead byte alone at end", han.left(1)},
        {"lead byte then ASCII", han.left(1) + "A"},
        {"undefined byte", QByteArray("\xFF", 1)},
    };
    for (const Case& c : bad)
        EXPECT_FALSE(decodeKoreanMac(c.bytes).has_value()) << c.name;
    // Empty input is valid: an optional without a value would not equal the empty string.
    EXPECT_EQ(decodeKoreanMac(QByteArray()), QString());
}
