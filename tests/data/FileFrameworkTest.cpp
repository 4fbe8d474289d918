/*
 * Round trips of scrambled section files through SampleFile, a class with a two-column header
 * table and a three-column list table. Tests scramble readable bytes into a temporary folder, open
 * them, and compare the tables, the remembered file name and the captured log; saving runs the
 * same path backwards. Opening first finds the sections and then fills the tables, so a damaged
 * file adds nothing, while one bad list record costs just itself. Encoding, folding and the
 * replacement of control characters happen on the way out. Bytes from a separate Python tool check
 * the format against something other than the code under test.
 */
#include "data/CommonLib.h"
#include "data/FileFramework.h"
#include "platform/KoreanMacCodec.h"
#include "platform/Log.h"
#include "support/SectionFixture.h"
#include "DataFileTestSupport.h"
#include "SampleFile.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using datafile::pythonGolden;
using datafile::pythonUnscramble;
using datafile::records;
using datafile::warnings;

namespace {

// The smallest whole file: one header record and two list records. The save test replaces the
// piece "b TAB 2 TAB y" in this text to build its expected result, so that piece has to stay
// unique here.
const QString kGood = QStringLiteral(
    "#HEADER_START\r\nv1\t2024\r\n#HEADER_END\r\n"
    "#LIST_START\r\na\t1\tx\r\nb\t2\ty\r\n#LIST_END\r\n");

// Gives the tests their own suite name; the folder and path() come from the base.
class FileFrameworkTest : public datafile::TempDirTest {};

} // namespace

// Variations that still open with true and without a warning. They pin down how tolerant reading
// is: line ends, section order, repeated start tags, padding and cutting of the header, and bytes
// that cannot be decoded.
TEST_F(FileFrameworkTest, OpensWellFormedFiles)
{
    // With "a", "1" and two tabs in front, the record is 3004 bytes long, well past 2047, and has
    // to come back in one piece.
    const QString longValue(3000, QLatin1Char('L'));
    // Plain file bytes with the header record and list records expected from them.
    struct Case {
        const char* name;
        QByteArray plain;
        QStringList header;
        QList<QStringList> list;
    };
    // Expected list for the cases that keep both records of kGood.
    const QList<QStringList> ab{{"a", "1", "x"}, {"b", "2", "y"}};
    // A repeated start tag restarts its section, so record a between the two tags is lost and b
    // remains. The header keeps one record, the last: "v2" alone is padded to "v2", "-", and a
    // third value is cut off. In "1 CR Z TAB x" the CR takes the Z with it and leaves "1" and "x".
    // An undecodable record vanishes without a warning, unlike a list record with too few values,
    // which is logged.
    const Case cases[] = {
        {"CR LF", platform::encodeKoreanMac(kGood), {"v1", "2024"}, ab},
        {"LF only", platform::encodeKoreanMac(QString(kGood).remove(QLatin1Char('\r'))), {"v1", "2024"}, ab},
        {"sections in the other order",
         "#LIST_START\r\na\t1\tx\r\nb\t2\ty\r\n#LIST_END\r\n#HEADER_START\r\nv1\t2024\r\n#HEADER_END\r\n",
         {"v1", "2024"}, ab},
        {"second start tag wins",
         "#HEADER_START\r\nv1\t2024\r\n#HEADER_END\r\n#LIST_START\r\na\t1\tx\r\n#LIST_START\r\nb\t2\ty\r\n#LIST_END\r\n",
         {"v1", "2024"}, {{"b", "2", "y"}}},
        {"last header record counts, padded",
         "#HEADER_START\r\nv1\t2024\r\nv2\r\n#HEADER_END\r\n#LIST_START\r\n#LIST_END\r\n", {"v2", "-"}, {}},
        {"header cut", "#HEADER_START\r\nv1\t2024\textra\r\n#HEADER_END\r\n#LIST_START\r\n#LIST_END\r\n",
         {"v1", "2024"}, {}},
        {"stray CR and the byte after it dropped",
         "#HEADER_START\r\nv1\t2024\r\n#HEADER_END\r\n#LIST_START\r\na\t1\rZ\tx\r\n#LIST_END\r\n",
         {"v1", "2024"}, {{"a", "1", "x"}}},
        {"undecodable record left out",
         "#HEADER_START\r\nv1\t2024\r\n#HEADER_END\r\n#LIST_START\r\na\t1\t\xff\xfe\r\nb\t2\ty\r\n#LIST_END\r\n",
         {"v1", "2024"}, {{"b", "2", "y"}}},
        {"record over 2047 bytes",
         "#HEADER_START\r\nv1\t2024\r\n#HEADER_END\r\n#LIST_START\r\na\t1\t" + longValue.toLatin1()
             + "\r\nb\t2\ty\r\n#LIST_END\r\n",
         {"v1", "2024"}, {{"a", "1", longValue}, {"b", "2", "y"}}},
        {"Hangul", platform::encodeKoreanMac(QStringLiteral(
             "#HEADER_START\r\n버전\t날짜\r\n#HEADER_END\r\n#LIST_START\r\n한글\t1\t©₩\r\n#LIST_END\r\n")),
         {QStringLiteral("버전"), QStringLiteral("날짜")}, {{QStringLiteral("한글"), "1", QStringLiteral("©₩")}}},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, as the checks below are shared by the whole table.
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        // Scrambles raw bytes and not text, because a case such as FF FE has no text form that
        // would encode back to the same bytes.
        ASSERT_TRUE(fixture::writeFile(file, fixture::scramble(c.plain)));
        platform::LogCapture log;
        SampleFile sample(dir.path());
        EXPECT_TRUE(sample.openWithFileName(file, true));
        EXPECT_EQ(sample.m_pHeader.getAt(0), c.header);
        EXPECT_EQ(records(sample.m_pList), c.list);
        EXPECT_EQ(sample.getFileName(), file);
        EXPECT_EQ(warnings(log), QStringList());
        // warnings() leaves the opening notice out, so it is checked here: it comes first and
        // names the file through loggedFile.
        EXPECT_EQ(log.messages().value(0), QStringLiteral("SampleFile:openWithFileName:") + platform::loggedFile(file));
    }
}

// Each refusal has its own message, and the three formats differ in small ways: the decrypt
// message carries the class name twice, and the damaged one has a blank before the bracket. The
// patterns accept any number inside the brackets.
TEST_F(FileFrameworkTest, MalformedFilesAnswerWithTheClassMessage)
{
    // The zero is part of the expected text for a missing file and also for a folder opened as a
    // file.
    const QString open = QStringLiteral(R"(^SampleFile::openWithFileName\(\d+\) // SAMPLE FILE OPEN FAIL\. error code\? 0$)");
    const QString decrypt = QStringLiteral(R"(^SampleFile:SampleFile::openWithFileName\(\d+\) // SAMPLE DECRYPT FAIL\.$)");
    const QString damaged = QStringLiteral(R"(^SampleFile::openWithFileName \(\d+\) // ERROR: SAMPLE DAMAGED$)");
    // A whole header section put in front of the damaged list sections, so that whatever fails is
    // the list and an early fill of the header would show.
    const QByteArray header = "#HEADER_START\r\nv1\t2024\r\n#HEADER_END\r\n";
    // One input with the answer, the single warning and the list records it should lead to.
    struct Case {
        const char* name;
        std::optional<QByteArray> plain; // none: no file at all
        bool answer;
        QString message; // a pattern for the one warning, or empty for none
        QList<QStringList> list;
    };
    // A tag counts when it is a complete line with exactly its own characters: a trailing space,
    // other case, stray bytes, a NUL in front or a missing line end hide it. The NUL case passes
    // its length, 13 + 1 + 11 = 25 bytes, since a plain literal would end at the NUL. A record
    // with two values for three columns is different: the file still opens, the record is logged,
    // and its neighbours a and b are kept.
    const Case cases[] = {
        {"missing file", std::nullopt, false, open, {}},
        {"empty file", QByteArray(), false, decrypt, {}},
        {"missing section", header, false, damaged, {}},
        {"end tag before start tag", header + "#LIST_END\r\n#LIST_START\r\n", false, damaged, {}},
        {"start tag without end tag", header + "#LIST_START\r\na\t1\tx\r\n", false, damaged, {}},
        {"end tag before a second start tag", header + "#LIST_START\r\n#LIST_END\r\n#LIST_START\r\n", false, damaged, {}},
        {"tag with a trailing space", header + "#LIST_START\r\n#LIST_END \r\n", false, damaged, {}},
        {"tag in other case", header + "#list_START\r\n#list_END\r\n", false, damaged, {}},
        {"last end tag without a line end", header + "#LIST_START\r\na\t1\tx\r\n#LIST_END", false, damaged, {}},
        {"undecodable end tag", header + "#LIST_START\r\n#LIST_END\xff\xfe\r\n", false, damaged, {}},
        {"NUL before the end tag", header + QByteArray("#LIST_START\r\n\0#LIST_END\r\n", 25), false, damaged, {}},
        {"record of the wrong length dropped", header + "#LIST_START\r\na\t1\tx\r\nc\t3\r\nb\t2\ty\r\n#LIST_END\r\n", true,
         QStringLiteral(R"(^SampleFile::openWithFileName \(\d+\) // SAMPLE INSERT FAIL : c\t3$)"),
         {{"a", "1", "x"}, {"b", "2", "y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        // Without bytes nothing is written, which leaves the path pointing at no file.
        if (c.plain) {
            ASSERT_TRUE(fixture::writeFile(file, fixture::scramble(*c.plain)));
        }
        platform::LogCapture log;
        SampleFile sample(dir.path());
        EXPECT_EQ(sample.openWithFileName(file, true), c.answer);
        const QStringList w = warnings(log);
        if (c.message.isEmpty()) {
            EXPECT_EQ(w, QStringList());
        } else {
            // Stops here on any other count, because first() below needs an element.
            ASSERT_EQ(w.size(), 1) << w.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(QRegularExpression(c.message).match(w.first()).hasMatch()) << w.first().toStdString();
        }
        EXPECT_EQ(records(sample.m_pList), c.list);
        // Most refused cases hold a sound header record, so a count of zero shows that no table is
        // filled before both sections are found. The file name stays empty too, which keeps a
        // later save() from writing over a file that was never taken in.
        if (!c.answer) {
            EXPECT_EQ(sample.m_pHeader.getCount(), 0u); // nothing added
            EXPECT_EQ(sample.getFileName(), QString());
        }
        // The sample notes the list records it accepted; the refused "c TAB 3" must not appear
        // among them, giving 2 and not 3.
        EXPECT_EQ(sample.added.size(), c.list.size());
    }

    // A folder where a file should be cannot be opened as one.
    platform::LogCapture log;
    // Opening the folder itself has to end in the same message as a missing file.
    SampleFile sample(dir.path());
    EXPECT_FALSE(sample.openWithFileName(dir.path(), true));
    ASSERT_EQ(warnings(log).size(), 1);
    EXPECT_TRUE(QRegularExpression(open).match(warnings(log).first()).hasMatch());
}

// Two settings of FileTraits that limit logging: a class without messages of its own logs no
// warning on failure, and a class with logsRecordText off reports a refused record by position
// instead of by content.
TEST_F(FileFrameworkTest, SilentClassesStaySilentAndResultFilesHideRecords)
{
    // The list record has two values where the table has three columns, so it is refused and has
    // to be reported.
    const QByteArray plain = "#HEADER_START\r\n#HEADER_END\r\n#LIST_START\r\nKim\t3\r\n#LIST_END\r\n";
    const QString file = path(QStringLiteral("f.dat"));
    ASSERT_TRUE(fixture::writeFile(file, fixture::scramble(plain)));

    // Names the class and nothing else, which leaves the message texts at their defaults.
    static constexpr FileTraits silent{.className = "SilentFile"};
    {
        platform::LogCapture log;
        SampleFile sample(dir.path(), silent);
        EXPECT_FALSE(sample.openWithFileName(path(QStringLiteral("missing")), true));
        // No file was opened before, so there is no path to save to; the failure is told by the
        // return value alone.
        EXPECT_FALSE(sample.save());
        EXPECT_EQ(warnings(log), QStringList());
    }

    // For files whose records may hold personal data, such as the name in this sample.
    static constexpr FileTraits result{.className = "ResultFile", .logsRecordText = false};
    platform::LogCapture log;
    SampleFile sample(dir.path(), result);
    EXPECT_TRUE(sample.openWithFileName(file, true));
    ASSERT_EQ(warnings(log).size(), 1);
    // Lines count from zero: the two header tags are 0 and 1, the list start tag is 2, and the
    // refused record is 3.
    EXPECT_TRUE(warnings(log).first().endsWith(QStringLiteral("// SAMPLE INSERT FAIL : line 3 (2 values)")))
        << warnings(log).first().toStdString();
    // Looks through the whole log, opening notice included, for the value itself.
    EXPECT_FALSE(log.contains(QStringLiteral("Kim")));
}

// With readable off, saving works as usual but opening answers false even for the file just
// written. The notice then carries the name FileFramework instead of the class name, and it is the
// single message of both calls.
TEST_F(FileFrameworkTest, WriteOnlyClassesOpenAsTheBase)
{
    static constexpr FileTraits writeOnly{.className = "WriteOnlyFile", .readable = false};
    const QString file = path(QStringLiteral("w.dat"));
    platform::LogCapture log;
    SampleFile sample(dir.path(), writeOnly);
    EXPECT_TRUE(sample.saveAsFileName(file, true));
    EXPECT_FALSE(sample.openWithFileName(file, true));
    EXPECT_EQ(log.messages(), QStringList{QStringLiteral("FileFramework:openWithFileName:") + platform::loggedFile(file)});
}

// An empty table still needs its two tags, because opening refuses a file that lacks a section.
TEST_F(FileFrameworkTest, SavingEmptyTablesWritesOnlyTheTags)
{
    SampleFile sample(dir.path());
    const QString file = path(QStringLiteral("empty.dat"));
    EXPECT_TRUE(sample.saveAsFileName(file, true));
    const QByteArray expected = "#HEADER_START\r\n#HEADER_END\r\n#LIST_START\r\n#LIST_END\r\n";
    EXPECT_EQ(fixture::unscramble(*fixture::readFile(file)), expected);
    // Starts at a value no size can have, so a count that was never set would be noticed.
    qsizetype count = -1;
    // getContents answers the encoded bytes before scrambling, equal to what unscrambling the
    // saved file gives.
    EXPECT_EQ(sample.getContents(&count), expected);
    EXPECT_EQ(count, expected.size());

    SampleFile again(dir.path());
    EXPECT_TRUE(again.openWithFileName(file, true));
    // An empty header section gives no record at all; the padding with "-" needs at least one
    // record to work on.
    EXPECT_EQ(again.m_pHeader.getCount(), 0u);
    EXPECT_EQ(again.m_pList.getCount(), 0u);
}

// The second argument tells how a name is read: false places it in the folder given to the
// constructor, true takes it as a full path.
TEST_F(FileFrameworkTest, RelativeNamesUseTheClassFolder)
{
    // A second folder, so that a file written to the wrong place can be told from one written to
    // the right place.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    SampleFile sample(dir.path());
    sample.m_pList.add(QStringLiteral("a\t1\tx"), QStringLiteral("\t"));

    EXPECT_EQ(sample.pathFor(QStringLiteral("rel.dat"), false), dir.path() + QStringLiteral("/rel.dat"));
    EXPECT_TRUE(sample.saveAsFileName(QStringLiteral("rel.dat"), false));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("rel.dat"))));

    const QString full = other.filePath(QStringLiteral("full.dat"));
    EXPECT_TRUE(sample.saveAsFileName(full, true));
    EXPECT_TRUE(QFile::exists(full));
    // A full path must not leave a copy under the same name in the class folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("full.dat"))));

    SampleFile relative(dir.path());
    EXPECT_TRUE(relative.openWithFileName(QStringLiteral("rel.dat"), false));
    // The remembered name is the resolved path and not the short one, so save() can use it without
    // resolving it again.
    EXPECT_EQ(relative.getFileName(), dir.path() + QStringLiteral("/rel.dat"));
    EXPECT_EQ(records(relative.m_pList), (QList<QStringList>{{"a", "1", "x"}}));

    // A relative name is not looked up anywhere but in the folder.
    SampleFile wrong(other.path());
    // The file exists in the first folder, and this sample was given the second.
    EXPECT_FALSE(wrong.openWithFileName(QStringLiteral("rel.dat"), false));
}

// save() has no path argument: it relies on the name kept by a successful open.
TEST_F(FileFrameworkTest, SaveGoesBackToTheOpenedFile)
{
    const QString file = path(QStringLiteral("s.dat"));
    ASSERT_TRUE(fixture::writeFile(file, fixture::scrambleText(kGood)));
    SampleFile sample(dir.path());
    ASSERT_TRUE(sample.openWithFileName(file, true));
    // Row 1 is the second record, "b"; its NOTE goes from "y" to "changed".
    ASSERT_TRUE(sample.m_pList.setValue(1, QStringLiteral("NOTE"), QStringLiteral("changed")));
    EXPECT_TRUE(sample.save());
    // Compares the whole text, so the header, the other record and the line ends must come through
    // the save unchanged.
    EXPECT_EQ(fixture::unscrambleText(*fixture::readFile(file)),
              QString(kGood).replace(QStringLiteral("b\t2\ty"), QStringLiteral("b\t2\tchanged")));

    platform::LogCapture log;
    // A new object has no remembered file, so save() answers false and logs exactly one message.
    SampleFile fresh(dir.path());
    EXPECT_FALSE(fresh.save());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^SampleFile::save\(\d+\) // Sample file does not open\.$)"))
                    .match(log.messages().first())
                    .hasMatch());
}

// A save that breaks off halfway must leave the earlier file and the folder as they were. The test
// saves a small file, makes the table too large for a lowered size limit, and saves again over the
// same name.
TEST_F(FileFrameworkTest, FailedSaveLeavesTheOldFileIntact)
{
    const QString file = path(QStringLiteral("old.dat"));
    SampleFile sample(dir.path());
    sample.m_pHeader.add(QStringLiteral("old"), QStringLiteral("\t"));
    ASSERT_TRUE(sample.saveAsFileName(file, true));
    // Taken from the disk, so the later comparison does not depend on what the sample holds in
    // memory.
    const QByteArray before = *fixture::readFile(file);

    // The shortest of these records, "name0", "0" and "note" with tabs and line end, takes 14
    // bytes; 2000 of them make at least 28000, far over the 4096 allowed below.
    for (int i = 0; i < 2000; ++i)
        sample.m_pList.add(QStringList{QStringLiteral("name%1").arg(i), QString::number(i), QStringLiteral("note")});

    // The file-size limit makes every write past 4 KiB fail, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write fails with an error instead, and the code under test can react to it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers the soft limit and keeps the hard one, so that the old value can be set again
    // afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    platform::LogCapture log;
    // Kept in a variable and checked after the limit and the handler are back. The limit holds for
    // the whole process, so a check that left the test here would make later tests fail as well.
    const bool saved_ok = sample.saveAsFileName(file, true);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(*fixture::readFile(file), before);
    // Also catches a half-written temporary file left beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.dat")}); // no leftovers
    ASSERT_EQ(log.messages().size(), 1);
    // The code has to be non-zero here, so the cause of the failed write must still be known when
    // the message is made.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^SampleFile::saveAsFileName \(\d+\) // error code\? [1-9]\d*$)"))
                    .match(log.messages().first())
                    .hasMatch())
        << log.messages().first().toStdString();

    // Cannot be written at all (the parent is a file): false, nothing created.
    EXPECT_FALSE(sample.saveAsFileName(file + QStringLiteral("/child.dat"), true));
    // The failed attempt below a file must not touch the file that stands in for the parent
    // folder.
    EXPECT_EQ(*fixture::readFile(file), before);
}

// Compares with the Python writer in both directions. A round trip through our own code alone
// could hide an error that reading and writing share.
TEST_F(FileFrameworkTest, GoldenFileFromAnIndependentWriter)
{
    // Covers Hangul beside ASCII, a space inside a value, a literal "-" and a record of two bare
    // tabs, which stands for three empty values.
    const QString text = QStringLiteral(
        "#HEADER_START\r\n버전1\t2024년\r\n#HEADER_END\r\n"
        "#LIST_START\r\n한글 이름\t1\t메모 abc\r\nb\t2\t-\r\n\t\t\r\n#LIST_END\r\n");
    const QByteArray golden = pythonGolden(text);
    // runGoldenTool reports a failed run but still returns, so an empty answer has to stop the
    // test before it is taken for a file.
    ASSERT_FALSE(golden.isEmpty());
    const QString file = path(QStringLiteral("golden.dat"));
    ASSERT_TRUE(fixture::writeFile(file, golden));

    SampleFile read(dir.path());
    ASSERT_TRUE(read.openWithFileName(file, true));
    EXPECT_EQ(read.m_pHeader.getAt(0), (QStringList{QStringLiteral("버전1"), QStringLiteral("2024년")}));
    // Empty list values stay empty; they are not turned into "-" as missing header values are.
    EXPECT_EQ(records(read.m_pList),
              (QList<QStringList>{{QStringLiteral("한글 이름"), "1", QStringLiteral("메모 abc")}, {"b", "2", "-"}, {"", "", ""}}));

    // Builds the same records through add() in a new object, so the bytes compared come from the
    // tables and not from the file just read.
    SampleFile written(dir.path());
    written.m_pHeader.add(QStringList{QStringLiteral("버전1"), QStringLiteral("2024년")});
    written.m_pList.add(QStringList{QStringLiteral("한글 이름"), "1", QStringLiteral("메모 abc")});
    written.m_pList.add(QStringList{"b", "2", "-"});
    written.m_pList.add(QStringList{"", "", ""});
    const QString ours = path(QStringLiteral("ours.dat"));
    ASSERT_TRUE(written.saveAsFileName(ours, true));
    // Byte equality covers encoding, tag order, line ends and scrambling at once.
    EXPECT_EQ(*fixture::readFile(ours), golden);
}

// Three kinds of character meet in one record: symbols the Mac encoding has as single bytes, an
// emoji it cannot hold, and ordinary Hangul.
TEST_F(FileFrameworkTest, MacOnlySymbolsAndUnrepresentableCharacters)
{
    SampleFile sample(dir.path());
    sample.m_pList.add(QStringList{QStringLiteral("©₩"), QStringLiteral("a😀b"), QStringLiteral("가")});
    const QString file = path(QStringLiteral("sym.dat"));
    platform::LogCapture log;
    EXPECT_TRUE(sample.saveAsFileName(file, true)); // one odd character never costs the file
    // The emoji takes two UTF-16 units but counts as one character and is written as one "?".
    EXPECT_TRUE(log.contains(QStringLiteral("1 character")));

    // The Python tool just unscrambles here and answers raw bytes. The match starts with the
    // preceding line end and ends with its own, so nothing may stand around the record: 83 81 for
    // the two symbols, B0 A1 for the Hangul.
    const QByteArray plain = pythonUnscramble(*fixture::readFile(file));
    EXPECT_TRUE(plain.contains(QByteArray("\r\n\x83\x81\ta?b\t\xb0\xa1\r\n"))) << plain.toHex().toStdString();

    SampleFile again(dir.path());
    ASSERT_TRUE(again.openWithFileName(file, true));
    EXPECT_EQ(again.m_pList.getAt(0), (QStringList{QStringLiteral("©₩"), QStringLiteral("a?b"), QStringLiteral("가")}));
}

// A name must come back out with the bytes it came in with. Several code points have a canonical
// twin, so normalizing anywhere between open and save would change them without any visible sign.
TEST_F(FileFrameworkTest, CompatibilityIdeographsSurviveOpenAndSaveByteForByte)
{
    // Bytes written elsewhere: a personal name with two compatibility ideographs (D2AB,
    // E7E6), the Angstrom and Ohm signs (A1CA, A7D9) and Hangul, none touched by NFC.
    const QByteArray plain = QByteArray("#HEADER_START\r\nv1\t2024\r\n#HEADER_END\r\n#LIST_START\r\n")
        + QByteArray("\xD2\xAB\xE7\xE6 \xC8\xAB\tA\xA1\xCA\t\xA7\xD9\r\n") + QByteArray("#LIST_END\r\n");
    const QString file = path(QStringLiteral("names.dat"));
    ASSERT_TRUE(fixture::writeFile(file, fixture::scramble(plain)));
    const QByteArray before = *fixture::readFile(file);

    SampleFile sample(dir.path());
    ASSERT_TRUE(sample.openWithFileName(file, true));
    ASSERT_EQ(sample.m_pList.getCount(), 1u);
    // Written as escapes so that the exact code points are compared; NFC would turn U+212B below
    // into U+00C5, which looks the same. The Ohm sign in NOTE is covered by the byte comparison
    // after the save.
    EXPECT_EQ(sample.m_pList.select(0, QStringLiteral("NAME")), QStringLiteral("\uF92C\uF9B8 \uD64D"));
    EXPECT_EQ(sample.m_pList.select(0, QStringLiteral("SIZE")), QStringLiteral("A\u212B"));
    platform::LogCapture log;
    // Saves without any change to the tables, so a difference in the bytes can come from decoding
    // or encoding alone.
    ASSERT_TRUE(sample.save());
    EXPECT_EQ(*fixture::readFile(file), before);
    EXPECT_TRUE(warnings(log).isEmpty()) << warnings(log).join(u'\n').toStdString();
}

// Last defence of the record format: saving replaces TAB, NUL, CR and LF inside values, whatever
// way they got into the tables.
TEST_F(FileFrameworkTest, ValuesThatWouldBreakARecordAreWrittenWithSpaces)
{
    // Put straight into the tables, past the field cleaner: a TAB would add a column, a
    // LF or CR LF split the record, a lone CR eat the byte after it, a NUL end the file.
    SampleFile sample(dir.path());
    // The header keeps its one record as a flat list, while the list table keeps a list of
    // records.
    sample.m_pHeader.m_arrData() = QStringList{QStringLiteral("v\t1"), QStringLiteral("2024\r\n")};
    sample.m_pList.m_arrData() = {
        {QStringLiteral("a\tb"), QStringLiteral("1"), QStringLiteral("x")},
        {QStringLiteral("c\nd"), QString::fromUtf16(u"2\0", 2), QStringLiteral("y\rz")},
        {QStringLiteral("plain"), QStringLiteral("3"), QStringLiteral("\x01kept")},
    };
    const QString file = path(QStringLiteral("controls.dat"));
    platform::LogCapture log;
    ASSERT_TRUE(sample.saveAsFileName(file, true));
    // The seven are one TAB and a CR LF pair in the header, then TAB, LF, NUL and CR in the list:
    // 1 + 2 + 4. The control 01 does no harm to a record, so it is neither counted nor replaced.
    // One message sums up the whole save.
    EXPECT_EQ(log.count(QStringLiteral("SampleFile: 7 TAB, NUL, CR or LF character(s) inside values written as spaces")), 1)
        << log.messages().join(u'\n').toStdString();

    SampleFile again(dir.path());
    // Drops the message of the save, so that the check below sees what opening logs.
    log.clear();
    ASSERT_TRUE(again.openWithFileName(file, true));
    EXPECT_TRUE(warnings(log).isEmpty()) << warnings(log).join(u'\n').toStdString();
    // Each character gives one space, so the CR LF pair leaves two behind "2024" and no value
    // changes its length.
    EXPECT_EQ(again.m_pHeader.m_arrData(), (QStringList{QStringLiteral("v 1"), QStringLiteral("2024  ")}));
    EXPECT_EQ(records(again.m_pList), (QList<QStringList>{
                                          {QStringLiteral("a b"), QStringLiteral("1"), QStringLiteral("x")},
                                          {QStringLiteral("c d"), QStringLiteral("2 "), QStringLiteral("y z")},
                                          {QStringLiteral("plain"), QStringLiteral("3"), QStringLiteral("\x01kept")},
                                      }));

    // A one-record table holding the only odd value, in a file of no other record.
    SampleFile single(dir.path());
    // Were the LF written as it is, the header would hold two records, and since the last one
    // counts, reading would answer "b" and "-".
    single.m_pHeader.m_arrData() = QStringList{QStringLiteral("v1"), QStringLiteral("a\nb")};
    ASSERT_TRUE(single.saveAsFileName(file, true));
    SampleFile singleAgain(dir.path());
    ASSERT_TRUE(singleAgain.openWithFileName(file, true));
    EXPECT_EQ(singleAgain.m_pHeader.m_arrData(), (QStringList{QStringLiteral("v1"), QStringLiteral("a b")}));
    EXPECT_EQ(singleAgain.m_pList.getCount(), 0u);
}

// The folded setting replaces accented letters before encoding. Two samples with the same record,
// one folded and one not, show that it changes the bytes of the first and leaves the second alone.
TEST_F(FileFrameworkTest, ReferenceDatabasesAreFoldedBeforeEncoding)
{
    static constexpr FileTraits folded{.className = "FoldedFile", .folded = true};
    const QString value = QStringLiteral("Crème Brûlée ½ µ");
    SampleFile reference(dir.path(), folded);
    SampleFile result(dir.path());
    for (SampleFile* s : {&reference, &result})
        s->m_pList.add(QStringList{value, "1", "x"});
    // The full text as it stands before folding and encoding, built by hand to match the section
    // layout.
    const QString text = QStringLiteral("#HEADER_START\r\n#HEADER_END\r\n#LIST_START\r\n") + value
        + QStringLiteral("\t1\tx\r\n#LIST_END\r\n");
    // Folding works on the text and has to come before encoding; afterwards the accented letters
    // would already be question marks.
    EXPECT_EQ(reference.getContents(), platform::encodeKoreanMac(CommonLib::encodingForSpecialCharacter(text)));
    EXPECT_EQ(result.getContents(), platform::encodeKoreanMac(text));

    // Saved and read back: the reference database holds the folded letters, the
    // result file what the encoding could keep.
    struct Case { SampleFile* file; QString expected; };
    // Folded, the accented letters become plain capitals, the half sign goes and leaves two
    // spaces, and the micro sign becomes a mu the encoding has. Unfolded, the half sign survives
    // and the other four become "?".
    const Case cases[] = {
        {&reference, QStringLiteral("CrEme BrUlEe  μ")},
        {&result, QStringLiteral("Cr?me Br?l?e ½ ?")},
    };
    for (const Case& c : cases) {
        const QString file = path(QStringLiteral("fold.dat"));
        ASSERT_TRUE(c.file->saveAsFileName(file, true));
        // Read back by a sample without folding, so the changes seen here were made when saving.
        SampleFile back(dir.path());
        ASSERT_TRUE(back.openWithFileName(file, true));
        EXPECT_EQ(back.m_pList.select(0, QStringLiteral("NAME")), c.expected);
    }
}

// Tag positions belong to the file being read: a second open on the same object
// never uses the lines of the first, even when the second file is shorter.
TEST_F(FileFrameworkTest, SecondOpenFindsItsOwnSections)
{
    QString longText = QStringLiteral("#HEADER_START\r\nv1\t2024\r\n#HEADER_END\r\n#LIST_START\r\n");
    for (int i = 0; i < 200; ++i)
        longText += QStringLiteral("n%1\t%1\tx\r\n").arg(i);
    longText += QStringLiteral("#LIST_END\r\n");
    const QString first = path(QStringLiteral("long.dat"));
    ASSERT_TRUE(fixture::writeFile(first, fixture::scrambleText(longText)));

    // The second file, the answer expected for it, and the list size after both opens.
    struct Case { const char* name; QString text; bool answer; qsizetype records; };
    const Case cases[] = {
        {"no list section", QStringLiteral("#HEADER_START\r\nv2\r\n#HEADER_END\r\n"), false, 200},
        {"list end tag only", QStringLiteral("#HEADER_START\r\n#HEADER_END\r\n#LIST_END\r\n"), false, 200},
        {"short and whole", QStringLiteral("#HEADER_START\r\nv2\r\n#HEADER_END\r\n#LIST_START\r\nz\t9\ty\r\n#LIST_END\r\n"),
         true, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString second = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(fixture::writeFile(second, fixture::scrambleText(c.text)));
        // A new sample for each case, so the count starts again from the 200 records of the first
        // file.
        SampleFile sample(dir.path());
        ASSERT_TRUE(sample.openWithFileName(first, true));
        platform::LogCapture log;
        EXPECT_EQ(sample.openWithFileName(second, true), c.answer);
        // 200 after a refused file, 200 + 1 after a good one: records are appended, so a caller
        // who wants just the new file needs a new object.
        EXPECT_EQ(sample.m_pList.m_arrData().size(), c.records); // opening does not empty the tables
        // A refused open keeps the earlier name, so save() would still go to the file whose
        // records are in the tables.
        EXPECT_EQ(sample.getFileName(), c.answer ? second : first);
        if (!c.answer) {
            ASSERT_EQ(warnings(log).size(), 1);
            EXPECT_TRUE(warnings(log).first().endsWith(QStringLiteral("// ERROR: SAMPLE DAMAGED")));
            // The header section with "v2" in the first case is whole, yet it must not replace
            // "v1" when the list section is missing.
            EXPECT_EQ(sample.m_pHeader.getAt(0), (QStringList{"v1", "2024"}));
        }
    }
}

// Tables are found by the bare tag, without _START or _END and with the exact case; anything else
// answers null. The samples also show how both tag lines are formed and that the line end is CR
// LF.
TEST_F(FileFrameworkTest, TablesByTag)
{
    SampleFile sample(dir.path());
    EXPECT_EQ(sample.getTableByTag(QStringLiteral("#HEADER")), &sample.m_pHeader);
    EXPECT_EQ(sample.getTableByTag(QStringLiteral("#LIST")), &sample.m_pList);
    EXPECT_EQ(sample.getTableByTag(QStringLiteral("#list")), nullptr);
    EXPECT_EQ(sample.getTableByTag(QStringLiteral("#LIST_START")), nullptr);
    EXPECT_EQ(sample.newTableWithTag(QStringLiteral("#NEW"), true), nullptr);
    EXPECT_EQ(FileFramework::makeStartTag(QStringLiteral("#X")), QStringLiteral("#X_START"));
    EXPECT_EQ(FileFramework::makeEndTag(QStringLiteral("#X")), QStringLiteral("#X_END"));
    QString text = QStringLiteral("a");
    FileFramework::appendLinefeed(text);
    EXPECT_EQ(text, QStringLiteral("a\r\n"));
}
