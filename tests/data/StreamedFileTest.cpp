// Saving in pieces: the text is built, encoded and scrambled piece by piece, and the
// file must be the same bytes whatever the pieces are (down to one character), with
// the classes' own text (the investigation result's header line) and every log line
// once per save. And a merge of many per-PC results against the merged list's rules
// restated plainly, run under the sanitizers with the tables' shared text.
#include "data/CommonLib.h"
#include "data/FileCheckList.h"
#include "data/FileHRF.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "platform/Log.h"
#include "DataFileTestSupport.h"
#include "ResultFiles.h"
#include "SampleFile.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

using datafile::records;

namespace {

struct PieceSizes {
    qsizetype units;
    qsizetype kept;
};
// Defaults, then pieces of one character and of a few, kept and encoded twice.
const PieceSizes kSizes[] = {{0, -1}, {1, 0}, {3, 0}, {17, 40}, {4096, 0}, {4096, 1 << 20}};

// Saves `file` once with each piece size; every file must equal the first.
template <typename File>
::testing::AssertionResult sameBytesInAnyPieces(File& file, const QString& folder, QByteArray* bytes = nullptr)
{
    std::optional<QByteArray> first;
    for (const PieceSizes& s : kSizes) {
        FileFramework::setSavePieceSizes(s.units, s.kept);
        const QString path = QStringLiteral("%1/p%2-%3.dat").arg(folder).arg(s.units).arg(s.kept);
        const bool saved = file.saveAsFileName(path, true);
        FileFramework::setSavePieceSizes(0, -1);
        if (!saved)
            return ::testing::AssertionFailure() << "not saved with pieces of " << s.units;
        const std::optional<QByteArray> got = fixture::readFile(path);
        if (!first)
            first = got;
        else if (got != first)
            return ::testing::AssertionFailure() << "pieces of " << s.units << " units, " << s.kept
                                                 << " kept, give other bytes";
    }
    if (bytes)
        *bytes = *first;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(StreamedSave, PiecesOfAnySizeWriteTheSameBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A decomposed syllable is written in its composed form, what has no code as "?",
    // a TAB or line end inside a value as a space; each counted once per save.
    SampleFile sample(dir.path());
    sample.m_pHeader.add(QStringLiteral("v\t1"), QStringLiteral("\t"));
    const QString decomposed = QString::fromUtf16(u"\u1112\u1161\u11ab\uae00");
    for (int i = 0; i < 40; ++i)
        sample.m_pList.add(QStringList{QStringLiteral("이름 %1").arg(i), decomposed,
                                       i % 10 == 0 ? QStringLiteral("a\tb😀") : QStringLiteral("-")});
    QByteArray bytes;
    platform::LogCapture log;
    ASSERT_TRUE(sameBytesInAnyPieces(sample, dir.path(), &bytes));
    QString expected = QStringLiteral("#HEADER_START\r\nv\t1\r\n#HEADER_END\r\n#LIST_START\r\n");
    for (int i = 0; i < 40; ++i)
        expected += QStringLiteral("이름 %1\t한글\t%2\r\n").arg(i).arg(i % 10 == 0 ? QStringLiteral("a b?") : QStringLiteral("-"));
    expected += QStringLiteral("#LIST_END\r\n");
    EXPECT_EQ(bytes, fixture::scrambleText(expected));
    EXPECT_EQ(log.messages().filter(QStringLiteral("4 character(s) not representable")).size(), qsizetype(std::size(kSizes)));
    EXPECT_EQ(log.messages().filter(QStringLiteral("4 TAB, NUL, CR or LF")).size(), qsizetype(std::size(kSizes)));
    EXPECT_EQ(log.messages().filter(QStringLiteral("not representable")).size(), qsizetype(std::size(kSizes)));

    // A reference database is folded piece by piece as it was folded whole.
    FileCheckList checklist;
    checklist.m_pHeader.add(QStringLiteral("20240101000000"), QStringLiteral("\t"));
    for (int i = 0; i < 30; ++i)
        checklist.m_pCheckList.add(QStringList{QString::number(i), QStringLiteral("Crème Brûlée"), QStringLiteral("Ŝtudio %1").arg(i),
                                               "1.0", "x.app", "x", "제조사", "제품", "0", "0", "-", "-", "-", "-", "-", "-", "-"});
    ASSERT_TRUE(sameBytesInAnyPieces(checklist, dir.path(), &bytes));
    qsizetype count = 0;
    QByteArray whole = checklist.getContents(&count);
    CommonLib::Encrypt(reinterpret_cast<unsigned char*>(whole.data()), uint32_t(whole.size()));
    EXPECT_EQ(bytes, whole);
    // (The reference databases' folding matches its rules ignoring case: the first rule
    // for "è" is that of "È".)
    EXPECT_TRUE(fixture::unscrambleText(bytes)->contains(QStringLiteral("7\tCrEme BrUlEe\tStudio 7\t")));

    // The investigation result writes its own header line, the merged list its count.
    QCoreApplication::setApplicationVersion(QStringLiteral("12"));
    FileRST rst;
    rst.m_pHeader.add(QStringLiteral("Scrutor2018.3"), QStringLiteral("\t"));
    for (int i = 0; i < 25; ++i)
        rst.m_pPCHistory.add(QStringList{"0", QString::number(i), "x", "/p", "-", "-", "-"});
    ASSERT_TRUE(sameBytesInAnyPieces(rst, dir.path(), &bytes));
    EXPECT_TRUE(fixture::unscrambleText(bytes)->startsWith(QStringLiteral("#HEADER_START\r\nScrutor2018.12\r\n#HEADER_END\r\n")));
    EXPECT_EQ(rst.m_pHeader.m_arrData(), QStringList{"Scrutor2018.3"});

    FileTLS tls;
    for (int i = 0; i < 25; ++i)
        tls.m_pPCHistory.add(QStringList{"0", QString::number(i), "x", "/p", "-", "-", "-"});
    platform::LogCapture counted;
    ASSERT_TRUE(sameBytesInAnyPieces(tls, dir.path()));
    EXPECT_EQ(counted.messages().filter(QRegularExpression(QStringLiteral("^[^ ]* ?25$"))).size(),
              qsizetype(std::size(kSizes)));
}

namespace {

// The merged list's rules over plain lists: the first program row with the same row
// kind and display names takes the finding, else a new row; a row kind "2" program
// goes to the key list when its row is made.
struct PlainMerge {
    QList<QStringList> users, software, history, keys;
    QHash<QString, qsizetype> programs;

    void add(const QStringList& user, const QList<QStringList>& rows)
    {
        const QString u = QString::number(users.size());
        users.append(QStringList{u} + user);
        for (const QStringList& r : rows) {
            const QString key = r[0] + QChar(1) + r[7] + QChar(1) + r[8];
            qsizetype p = programs.value(key, -1);
            if (p >= 0) {
                software[p][6] = QString::number(software[p][6].toInt() + 1);
            } else {
                p = software.size();
                programs.insert(key, p);
                software.append({QString::number(p), r[0], r[1], r[7], r[8], r[9], "1", r[2], r[13], r[3], r[5], r[4]});
                if (r[0] == QLatin1String("2"))
                    keys.append({r[2], r[3], r[4], r[5], r[6]});
            }
            history.append({u, software[p][0], r[6], r[10], r[11], r[12], r[18]});
        }
    }
};

} // namespace

// Many files through one reused per-PC result object and its reused buffers: every
// value must come out as the plain rules put it, in memory and after a save.
TEST(MergeOfManyFiles, MatchesThePlainRules)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> product(0, 79), rowsPerPc(0, 60);
    PlainMerge plain;
    QStringList names;
    for (int pc = 0; pc < 90; ++pc) {
        const QStringList user{QStringLiteral("부서 %1").arg(pc % 7), QStringLiteral("MAC-%1").arg(pc),
                               QStringLiteral("사용자 %1").arg(pc), "Intel", "macOS 14", QString::number(pc % 2),
                               QStringLiteral("10.0.0.%1").arg(pc), "i7"};
        QList<QStringList> rows;
        const int n = pc == 5 ? 0 : rowsPerPc(random);
        for (int r = 0; r < n; ++r) {
            const int p = product(random);
            rows.append({p % 9 == 0 ? "2" : "1", QString::number(p), QStringLiteral("Maker %1").arg(p / 8),
                         QStringLiteral("Product %1").arg(p), QStringLiteral("%1.0").arg(p % 4),
                         QStringLiteral("P%1.app").arg(p), QStringLiteral("P%1").arg(p),
                         QStringLiteral("제조사 %1").arg(p / 8), QStringLiteral("제품 %1").arg(p % 70),
                         QString::number(p * 1000), QStringLiteral("/Applications/P%1.app").arg(p),
                         "2024-01-01 10:00:00", QStringLiteral("SN-%1-%2").arg(pc).arg(r), "0", "-", "-", "-",
                         r == 0 ? "OS" : "-", "2024-02-01", "-", "-", "-"});
        }
        FileHRF hrf;
        hrf.m_pHeader.add(QStringLiteral("Scrutor2018.5\t20240501_101010\t20240401000000"), QStringLiteral("\t"));
        hrf.m_pUserInfo.add(user);
        hrf.m_pSWList.addArrayItems(rows);
        names.append(dir.filePath(QStringLiteral("pc%1.hrf").arg(pc)));
        ASSERT_TRUE(hrf.saveAsFileName(names.last(), true));
        plain.add(user, rows);
    }

    FileTLS tls;
    ASSERT_TRUE(tls.addHRF(names, true, nullptr));
    EXPECT_TRUE(tls.skippedFiles().isEmpty());
    EXPECT_EQ(records(tls.m_pUserInfo), plain.users);
    EXPECT_EQ(records(tls.m_pSWList), plain.software);
    EXPECT_EQ(records(tls.m_pPCHistory), plain.history);
    EXPECT_EQ(records(tls.m_pKeyList), plain.keys);

    const QString saved = dir.filePath(QStringLiteral("merged.tls"));
    FileFramework::setSavePieceSizes(200, 0);
    const bool ok = tls.saveAsFileName(saved, true);
    FileFramework::setSavePieceSizes(0, -1);
    ASSERT_TRUE(ok);
    FileTLS again;
    ASSERT_TRUE(again.openWithFileName(saved, true));
    EXPECT_EQ(records(again.m_pSWList), plain.software);
    EXPECT_EQ(records(again.m_pPCHistory), plain.history);
    EXPECT_EQ(records(again.m_pKeyList), plain.keys);
}
