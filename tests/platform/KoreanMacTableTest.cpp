// The codec's lookup tables against POCO's own conversion, one character at a time:
// the same answers and the same refusals over every code and over random bytes.
#include "platform/KoreanMacCodec.h"
#include "platform/Log.h"
#include "support/PocoMacKorean.h"

#include <Poco/MacKoreanEncoding.h>

#include <gtest/gtest.h>

#include <random>

using platform::decodeKoreanMac;
using platform::encodeKoreanMac;

namespace {

using testsupport::isAsciiControl;
using testsupport::pocoDecode;

const Poco::MacKoreanEncoding& poco()
{
    return testsupport::pocoMacKorean();
}

// POCO's bytes for one code point, or nothing.
std::optional<QByteArray> pocoEncode(char32_t cp)
{
    if (isAsciiControl(cp))
        return QByteArray(1, char(cp));
    unsigned char buf[4];
    const int n = cp <= 0xFFFF ? poco().convert(int(cp), buf, int(sizeof buf)) : 0;
    if (n <= 0)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(buf), n);
}

// One byte, or a lead byte and a trail byte.
QByteArray code(uint value)
{
    const char pair[2] = {char(value >> 8), char(value & 0xFF)};
    return value <= 0xFF ? QByteArray(1, char(value)) : QByteArray(pair, 2);
}

} // namespace

TEST(KoreanMacTable, EveryCodeDecodesAsPocoAndEncodesBackToItsBytes)
{
    int defined = 0;
    for (uint value = 0; value <= 0xFFFF; ++value) {
        // Every single byte, then every byte pair (a lone lead byte included).
        const QByteArray bytes = code(value);
        const std::optional<QString> ours = decodeKoreanMac(bytes);
        const std::optional<QString> theirs = pocoDecode(bytes);
        ASSERT_EQ(ours, theirs) << "bytes " << bytes.toHex().constData();
        if (!ours || ours->size() != 1) // undefined, or two one-byte characters
            continue;
        // A defined code: back to the same bytes, with nothing replaced.
        int replaced = -1;
        ASSERT_EQ(encodeKoreanMac(*ours, &replaced), bytes) << "bytes " << bytes.toHex().constData();
        ASSERT_EQ(replaced, 0);
        ++defined;
    }
    // 33 control bytes, 125 other single bytes and 8,518 two-byte codes.
    EXPECT_EQ(defined, 33 + 125 + 8518);
}

TEST(KoreanMacTable, EveryCodePointEncodesAsPocoOrThroughItsNfcForm)
{
    platform::LogCapture log; // one line per unrepresentable character; not wanted here
    for (char32_t cp = 1; cp <= 0x10FFFF; cp = cp < 0xFFFF ? cp + 1 : cp + 0x1001) {
        if (QChar::isSurrogate(cp))
            continue;
        const QString text = QString::fromUcs4(&cp, 1);
        QByteArray expected;
        int expectedBad = 0;
        if (const auto bytes = pocoEncode(cp)) {
            expected = *bytes;
        } else {
            for (const char32_t c : text.normalized(QString::NormalizationForm_C).toUcs4()) {
                const auto b = pocoEncode(c);
                expected += b.value_or(QByteArray("?"));
                expectedBad += b ? 0 : 1;
            }
        }
        int replaced = -1;
        ASSERT_EQ(encodeKoreanMac(text, &replaced), expected) << "U+" << std::hex << uint(cp);
        ASSERT_EQ(replaced, expectedBad) << "U+" << std::hex << uint(cp);
        if ((cp & 0xFFF) == 0)
            log.clear();
    }
}

TEST(KoreanMacTable, RandomBytesGetPocosAnswers)
{
    // Random runs of defined codes, stray lead bytes, undefined bytes and controls, so
    // both the answers and the refusals are exercised.
    std::vector<QByteArray> codes;
    for (uint value = 0; value <= 0xFFFF; ++value) {
        const QByteArray bytes = code(value);
        const auto text = pocoDecode(bytes);
        if (text && text->size() == 1)
            codes.push_back(bytes);
    }
    std::mt19937 random(20261217);
    std::uniform_int_distribution<size_t> pickCode(0, codes.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 40), kind(0, 99);
    int accepted = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        const int n = length(random);
        const int noise = round % 4 == 0 ? 0 : 3; // a quarter of the strings are all defined
        for (int i = 0; i < n; ++i)
            bytes += kind(random) < noise ? QByteArray(1, char(byte(random))) : codes[pickCode(random)];
        const std::optional<QString> ours = decodeKoreanMac(bytes);
        ASSERT_EQ(ours, pocoDecode(bytes)) << bytes.toHex().constData();
        if (!ours) {
            ++refused;
            continue;
        }
        ++accepted;
        ASSERT_EQ(encodeKoreanMac(*ours), bytes) << bytes.toHex().constData();
    }
    EXPECT_GT(accepted, 5000);
    EXPECT_GT(refused, 2000);
}
