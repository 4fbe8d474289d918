/*
 * Checks the byte scrambling and the reading of scrambled text files against the fixture's
 * separate scrambler, so an error shared by Encrypt and DecryptBytes cannot hide in a round trip.
 * The first tests compare bytes in memory; the later ones pass files or streams to Decrypt and
 * look at the lines and the answer. The last test feeds it a made-up stream whose reported size is
 * larger than its content.
 */
#include "data/CommonLib.h"
#include "platform/Log.h"
#include "support/SectionFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Encrypt works in place, so the array is taken by value; calling data() detaches the copy and
// leaves the caller's bytes alone.
QByteArray encrypted(QByteArray bytes)
{
    EXPECT_TRUE(CommonLib::Encrypt(reinterpret_cast<unsigned char*>(bytes.data()), uint32_t(bytes.size())));
    return bytes;
}

QByteArray patterned(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    // Gives 7, 138, 13 and so on. As 131 is odd, any 256 bytes in a row hold every value once, so
    // misplaced bytes are noticed.
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 131 + 7) & 0xFF);
    return b;
}

} // namespace

TEST(Scrambler, RoundTripsAgainstAnIndependentScrambler)
{
    // The sizes lie around the 16-byte key: nothing, one byte, one short of the key, exactly the
    // key, one past it where the key starts again, and a large block.
    for (qsizetype n : {0, 1, 15, 16, 17, 1 << 20}) {
        SCOPED_TRACE(n);
        const QByteArray plain = patterned(n);
        const QByteArray ours = encrypted(plain);
        EXPECT_EQ(ours, fixture::scramble(plain));
        EXPECT_EQ(fixture::unscramble(ours), plain);
        QByteArray back = ours;
        EXPECT_TRUE(CommonLib::DecryptBytes(reinterpret_cast<unsigned char*>(back.data()), uint32_t(back.size())));
        EXPECT_EQ(back, plain);
        if (n > 1) {
            EXPECT_NE(ours, plain);
        }
    }
}

TEST(Scrambler, KnownAnswers)
{
    const QByteArray key = fixture::testKey();
    ASSERT_EQ(key.size(), 16);

    // Zero bytes show the key itself, cycled and reversed.
    QByteArray expected = key + key.left(1);
    // The 17th byte wraps round to key byte 0, so the reversed result starts and ends with that
    // byte.
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(encrypted(QByteArray(17, '\0')), expected);

    // One byte is only XORed with key byte 0.
    EXPECT_EQ(encrypted(QByteArray("\x5A", 1)), QByteArray(1, char(0x5A ^ key[0])));

    // A literal vector for the test build's usual key (worked out with python3).
    if (key != QByteArray("T3st-Key/0123456"))
        GTEST_SKIP() << "literal vector is for the default test key";
    // The last output byte is the first input byte, 0x23, XORed with key byte 0, 0x54, which gives
    // 0x77.
    EXPECT_EQ(encrypted(QByteArray("#HEADER_START\r\n")).toHex(), QByteArray("3f39676070647c26370e6935367b77"));
}

TEST(Scrambler, SplitsUnscrambledBytesIntoLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray longLine(3000, 'x');
    struct Case { const char* name; QByteArray plain; QStringList lines; };
    // In the stray CR case the X is lost with the CR. In "a\r\r\n" the first CR takes the second
    // with it and the LF still ends the line. The NUL case needs its explicit length of 8, since a
    // plain literal would end at the NUL.
    const Case cases[] = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"empty lines kept", "\n\r\n\n", {"", "", ""}},
        {"stray CR drops itself and the next byte", "ab\rXcd\n", {"abcd"}},
        {"CR before CR LF", "a\r\r\nb\n", {"a", "b"}},
        {"CR as last byte", "a\nb\r", {"a"}},
        {"NUL stops", QByteArray("a\nb\0c\nd\n", 8), {"a"}},
        {"unterminated last line dropped", "a\nb", {"a"}},
        {"undecodable line left out", "a\n\xff\xfe\nc\n", {"a", "c"}},
        {"Hangul", "\xb0\xa1\xb3\xaa\t\x83\x81\n", {QStringLiteral("가나\t©₩")}},
        {"line over 2047 bytes", longLine + "\nnext\n", {QString::fromLatin1(longLine), "next"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(fixture::writeFile(path, fixture::scramble(c.plain)));
        QStringList lines;
        // The answer stays true even when a line is dropped or undecodable; false is kept for
        // input that cannot be read.
        EXPECT_TRUE(CommonLib::Decrypt(lines, path));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(Scrambler, UnreadableInputAnswersNo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = dir.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(fixture::writeFile(empty, QByteArray()));
    for (const QString& path : {empty, dir.filePath(QStringLiteral("missing")), dir.path()}) {
        QStringList lines;
        EXPECT_FALSE(CommonLib::Decrypt(lines, path)) << path.toStdString();
        EXPECT_TRUE(lines.isEmpty());
    }
    QStringList lines;
    EXPECT_FALSE(CommonLib::Decrypt(lines, static_cast<std::FILE*>(nullptr)));
}

namespace {

// A stream that claims more bytes than it gives.
struct ShortStream {
    static constexpr off64_t kClaimed = 4096;
    off64_t pos = 0;
};

ssize_t shortRead(void* cookie, char* buf, size_t size)
{
    auto* s = static_cast<ShortStream*>(cookie);
    if (s->pos >= 10)
        return 0;
    // Ten bytes are given in all, however large the request. The check above keeps this
    // subtraction from going below zero.
    const size_t n = std::min<size_t>(size, size_t(10 - s->pos));
    std::memset(buf, 'S', n);
    s->pos += off64_t(n);
    return ssize_t(n);
}

int shortSeek(void* cookie, off64_t* offset, int whence)
{
    auto* s = static_cast<ShortStream*>(cookie);
    // Seeking to the end with offset 0 gives 4096, so a caller that measures the stream this way
    // expects 4096 bytes and then receives 10.
    s->pos = whence == SEEK_END ? ShortStream::kClaimed + *offset : (whence == SEEK_CUR ? s->pos + *offset : *offset);
    *offset = s->pos;
    return 0;
}

} // namespace

TEST(Scrambler, ShortReadFailsAndLogsSizesOnly)
{
    ShortStream state;
    cookie_io_functions_t io{};
    io.read = shortRead;
    io.seek = shortSeek;
    std::FILE* file = fopencookie(&state, "rb", io);
    ASSERT_NE(file, nullptr);
    // Must exist before Decrypt runs, or the message would not be captured.
    platform::LogCapture log;
    QStringList lines;
    EXPECT_FALSE(CommonLib::Decrypt(lines, file));
    std::fclose(file);
    EXPECT_TRUE(lines.isEmpty());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first(), QStringLiteral("[CommonLib] (Decrypt)ERROR : read 10 of 4096 bytes"));
    // The stream's content is all 'S', so a run of them in the log would mean that file content
    // was written there.
    EXPECT_FALSE(log.contains(QStringLiteral("SSS")));
}
