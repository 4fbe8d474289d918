// The section-file reader's fast paths against plain restatements of the rules:
// unscrambling eight bytes at a time, lines found with memchr and decoded into one
// reused buffer, and the lower-cased lookup keys.
#include "data/CommonLib.h"
#include "data/RowLookup.h"
#include "data/SectionLines.h"
#include "platform/KoreanMacCodec.h"
#include "support/SectionFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {

// The splitting rules byte by byte: LF or CR LF ends a line, a CR drops itself and
// the byte after it (a CR as the last byte ends the data), NUL ends the data, an
// unterminated last line is dropped, a line that does not decode is left out.
QStringList plainSplit(const QByteArray& data)
{
    QStringList lines;
    QByteArray line;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (c == '\0')
            break;
        if (c == '\r') {
            if (i + 1 >= data.size())
                break;
            if (data.at(i + 1) != '\n') {
                ++i;
                continue;
            }
            ++i;
        } else if (c != '\n') {
            line += c;
            continue;
        }
        if (const auto text = platform::decodeKoreanMac(line))
            lines.append(*text);
        line.clear();
    }
    return lines;
}

// Bytes a data file holds, with the rare ones (CR, undefined bytes and, in a small file,
// NUL) now and then.
QByteArray randomPlain(std::mt19937& random, qsizetype size)
{
    static const QByteArray pieces[] = {
        "a", "Z", "0", "\t", "\n", "\r\n", "#TAG_START", "\xb0\xa1", "\xc7\xd1", "\x83", "\x81",
    };
    std::uniform_int_distribution<int> piece(0, int(std::size(pieces)) - 1), rare(0, 199), byte(0, 255);
    QByteArray out;
    while (out.size() < size) {
        const int r = rare(random);
        if (r == 0)
            out += '\r';
        else if (r == 1 && size <= 80)
            out += '\0';
        else if (r == 2)
            out += char(byte(random));
        else
            out += pieces[piece(random)];
    }
    out.truncate(size);
    return out;
}

} // namespace

TEST(SectionReader, ReadsEveryFileAsThePlainRulesDo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 random(917);
    // Every length up to 80 (the eight-byte blocks and their tails), then files that
    // alternate between more than a kept buffer holds and small ones, all on one thread.
    std::vector<qsizetype> sizes;
    for (qsizetype n = 1; n <= 80; ++n)
        sizes.push_back(n);
    for (qsizetype n : {3000000, 700, 1500000, 60000, 5, 2100000, 333})
        sizes.push_back(n);
    int lineCount = 0;
    for (const qsizetype n : sizes) {
        SCOPED_TRACE(n);
        const QByteArray plain = randomPlain(random, n);
        const QString path = dir.filePath(QStringLiteral("f%1.dat").arg(n));
        ASSERT_TRUE(fixture::writeFile(path, fixture::scramble(plain)));
        QStringList lines{QStringLiteral("before")};
        ASSERT_TRUE(CommonLib::Decrypt(lines, path));
        ASSERT_EQ(lines, QStringList{QStringLiteral("before")} + plainSplit(plain));
        lineCount += int(lines.size());
    }
    EXPECT_GT(lineCount, 10000);
}

TEST(SectionReader, LookupKeysLowerCaseAsQtDoes)
{
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString text = QStringLiteral("Ab") + QString::fromUcs4(&c, 1) + QStringLiteral("Z");
        ASSERT_EQ(rowlookup::lowered(text), text.toLower()) << "U+" << std::hex << uint(c);
    }
    const QString samples[] = {
        QString(),
        QStringLiteral("already lower 123"),
        QStringLiteral("Microsoft Word.APP"),
        QStringLiteral("한컴오피스 Hangul 2022"),
        QStringLiteral("İstanbul ΣΟΦΙΑ"), // special casing goes to Qt
        QStringLiteral("Ｆｕｌｌ　ｗｉｄｔｈ"),
    };
    for (const QString& s : samples)
        EXPECT_EQ(rowlookup::lowered(s), s.toLower()) << s.toStdString();
}

// The file is read in pieces from its end backwards; with pieces of a few bytes a line,
// a CR pair, a two-byte character, a NUL and the last line all fall across their ends
// somewhere, and every file must still read as the plain rules read it whole.
TEST(SectionReader, PiecesOfAnySizeReadAsTheWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> nul(0, 999);
    for (const qsizetype piece : {16, 32, 48, 112, 1024}) {
        SectionLines::setPieceBytes(piece);
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(QStringLiteral("pieces of %1, round %2").arg(piece).arg(round).toStdString());
            QByteArray plain = randomPlain(random, 1 + qsizetype(random() % 3000));
            if (round % 4 == 0)
                plain[qsizetype(nul(random)) % plain.size()] = '\0';
            const QString path = dir.filePath(QStringLiteral("p.dat"));
            ASSERT_TRUE(fixture::writeFile(path, fixture::scramble(plain)));
            QStringList lines;
            ASSERT_TRUE(CommonLib::Decrypt(lines, path));
            ASSERT_EQ(lines, plainSplit(plain));
        }
    }
    SectionLines::setPieceBytes(0);
}
