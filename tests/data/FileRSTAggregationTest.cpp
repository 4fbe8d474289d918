/*
 * Builds results in FileRST from per-PC files (FileHRF) and from other results, and compares whole
 * tables with the expected rows. Adding a file appends its user, matches its programs with those
 * already there, counts them, and writes history rows that point to both by number. Merging
 * therefore has to renumber users and programs, but it sums the counts of both sides instead of
 * counting the history again. A refused add or merge must leave the result byte for byte as it
 * was. Rows are written with "|" for readability and turned into tabs by the helpers.
 */
#include "data/FileHRF.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "data/PXUserDefaults.h"
#include "platform/Log.h"
#include "MergeFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mergefixtures;
using resultfiles::Lines;
using resultfiles::lines;
using resultfiles::rows;
using resultfiles::tabs;

namespace {

// Holds the folder and a running file number, and takes readable rows through a real file, so
// adding starts from an opened FileHRF as it would in use.
class AggregationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const QString& name) const { return dir.filePath(name); }

    // Adds a per-PC result written from readable text.
    bool addHrf(FileRST& rst, const QString& user, const QStringList& software)
    {
        // The number goes up before use, so the first file of a test is 1.hrf; the test of failed
        // adds opens it again by that name.
        const QString path = file(QStringLiteral("%1.hrf").arg(++m_files));
        resultfiles::writeSections(path, hrfText(user, software));
        // Ends with this call, so the rows checked later have to be held by the result itself.
        FileHRF hrf;
        EXPECT_TRUE(hrf.openWithFileName(path, true));
        return rst.addHRF(&hrf);
    }

    QTemporaryDir dir;
    int m_files = 0;
};

// An operating system row that differs in its serial alone, so that rows from two PCs still belong
// to the same program.
QString osRow(const char* serial)
{
    return QStringLiteral("1|100|Apple|macOS|14|-|-|애플|맥OS|0|/|-|%1|1|-|-|-|OS|-|-|-|-").arg(QLatin1String(serial));
}

// A user row with just the sixth value open: "0" gives the operating system a licence, "1" does
// not.
QString userOf(const char* kind)
{
    return QStringLiteral("부서|PC|사용자|Intel|macOS|%1|-|-").arg(QLatin1String(kind));
}

} // namespace

// Three PCs that share some programs, checked over all three tables. The first two values of a
// history row are the user number and the program number, and the counts agree with them: program
// 2 has two rows for user 0, in two folders, and one for user 2, which makes its 3 installations.
// Bar Inc's Foo has two entries, 1 and 4, because the values in front of the names differ.
TEST_F(AggregationTest, AddsThreePerPcResultsWithTheirCounts)
{
    FileRST rst;
    EXPECT_TRUE(addHrf(rst, kUserA, kRowsA));
    EXPECT_TRUE(addHrf(rst, kUserB, kRowsB));
    EXPECT_TRUE(addHrf(rst, kUserC, kRowsC));
    EXPECT_EQ(rows(rst.m_pUserInfo), (Lines{
                                         "0|영업부|MAC-01|김철수|Intel|macOS 13|0|10.0.0.1|i7",
                                         "1|개발부|MAC-02|이영희|ARM|macOS 14|1|10.0.0.2|M1",
                                         "2|총무부|MAC-03|박민수|Intel|macOS 12|0|10.0.0.3|i5",
                                     }));
    // Each file is taken in company and product order; the operating system counts as
    // licensed on the two brand PCs only.
    EXPECT_EQ(rows(rst.m_pSWList), (Lines{
                                       "0|1|100|애플|맥OS|0|3|OS|1|-|-|-|2",
                                       "1|2|0|Bar Inc|Foo|0|2|-|2|Foo|Foo.app|1.0|0",
                                       "2|1|200|한컴|한글 2022|150000|3|-|0|G1|워드|1|0",
                                       "3|99|0|Hidden|Helper|0|1|-|-|-|-|-|0",
                                       "4|9|500|Bar Inc|Foo|0|1|-|1|-|-|-|0",
                                       "5|2|0|Zed|Zapp|0|2|-|2|Zapp|Zapp.app|2.0|0",
                                   }));
    EXPECT_EQ(rows(rst.m_pPCHistory), (Lines{
                                          "0|0|-|/|2023-01-01|SN-A|2023-01-01",
                                          "0|1|Foo|/Applications/Foo.app|2023-03-01|-|2023-03-02",
                                          "0|2|Hwp|/Applications/Hwp.app|2023-02-01|-|2023-02-02",
                                          "0|2|Hwp|/Users/kim/Hwp.app|2023-02-05|-|2023-02-06",
                                          "0|3|Helper|/Library/Helper.app|2023-04-01|-|2023-04-02",
                                          "1|0|-|/|2023-06-01|SN-B|2023-06-01",
                                          "1|1|Foo|/Applications/Foo.app|2023-06-02|-|2023-06-03",
                                          "1|4|Foo.ttf|/Library/Fonts/Foo.ttf|2023-06-04|-|2023-06-05",
                                          "1|5|Zapp|/Applications/Zapp.app|2023-06-06|-|2023-06-07",
                                          "2|0|-|/|2023-07-01|SN-C|2023-07-01",
                                          "2|2|Hwp|/Applications/Hwp.app|2023-07-02|-|2023-07-03",
                                          "2|5|Zapp|/Applications/Zapp.app|2023-07-04|-|2023-07-05",
                                      }));
    EXPECT_EQ(rst.m_pBaseInfo.getCount(), 0u) << "the base information is left alone";
}

// Tries both kinds of PC in either order, so that the licence depends on the PC being added and
// not on the one that created the program row.
TEST_F(AggregationTest, OperatingSystemIsLicensedOnBrandPcsOnly)
{
    struct Case {
        const char* first;
        const char* second;
        const char* want; // INSTALL_CNT:RIGHT_CNT
    };
    // Both PCs count as installations, hence the 2 in front; each "0" adds one licence, so "0"
    // with "1" gives 2:1.
    const Case cases[] = {{"0", "0", "2:2"}, {"0", "1", "2:1"}, {"1", "0", "2:1"}, {"1", "1", "2:0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "+" + c.second);
        FileRST rst;
        ASSERT_TRUE(addHrf(rst, userOf(c.first), {osRow("1")}));
        ASSERT_TRUE(addHrf(rst, userOf(c.second), {osRow("2")}));
        // Two serials must still give one program row, or the counts below would be split.
        ASSERT_EQ(rst.m_pSWList.getCount(), 1u);
        EXPECT_EQ(rst.m_pSWList.select(0, QStringLiteral("INSTALL_CNT")) + u':' +
                      rst.m_pSWList.select(0, QStringLiteral("RIGHT_CNT")),
                  QLatin1String(c.want));
    }
}

// The file lists Beta first, but Alpha gets number 0: programs are numbered after sorting and not
// in file order. The name in the result comes from the ninth value, "Alpha", and not from the
// fourth, "alpha".
TEST_F(AggregationTest, SortsEachPerPcResultBeforeAdding)
{
    FileRST rst;
    const QStringList software{
        QStringLiteral("2|0|Acme|Beta|1|-|b|Acme|Beta|0|/b|-|-|2|-|-|-|-|-|-|-|-"),
        QStringLiteral("2|0|Acme|alpha|1|-|a|Acme|Alpha|0|/a|-|-|2|-|-|-|-|-|-|-|-"),
    };
    ASSERT_TRUE(addHrf(rst, kUserA, software));
    EXPECT_EQ(rows(rst.m_pSWList), (Lines{"0|2|0|Acme|Alpha|0|1|-|2|-|-|-|0", "1|2|0|Acme|Beta|0|1|-|2|-|-|-|0"}));
}

// A PC without software is still a PC of the result: its user row is added, and the empty list is
// no failure.
TEST_F(AggregationTest, AnEmptySoftwareSectionAddsTheUserOnly)
{
    FileRST rst;
    EXPECT_TRUE(addHrf(rst, kUserB, {}));
    EXPECT_EQ(rows(rst.m_pUserInfo), Lines{"0|개발부|MAC-02|이영희|ARM|macOS 14|1|10.0.0.2|M1"});
    EXPECT_EQ(rst.m_pSWList.getCount(), 0u);
    EXPECT_EQ(rst.m_pPCHistory.getCount(), 0u);
}

// The file used here was added without trouble a moment before, so the refusal comes from the
// damage alone.
TEST_F(AggregationTest, AFailedAddLeavesTheResultByteIdentical)
{
    FileRST rst;
    ASSERT_TRUE(addHrf(rst, kUserA, kRowsA));
    // The contents as bytes cover all tables of the result at once, so a user row left behind by a
    // failed add would show.
    const QByteArray before = rst.getContents();

    // A name for the trace and a change made to the opened file in memory.
    struct Case {
        const char* name;
        std::function<void(FileHRF&)> damage;
    };
    // The user table holds one flat record, and index 2 is the user name. A tab inside it gives
    // one value too many once the record is joined, so the table refuses it.
    const Case cases[] = {
        {"no user record", [](FileHRF& hrf) { hrf.m_pUserInfo.m_arrData().clear(); }},
        {"a user value holding a tab", [](FileHRF& hrf) { hrf.m_pUserInfo.m_arrData()[2] = QStringLiteral("김\t철수"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileHRF hrf;
        // Opened again for each case, since the damage stays in the object.
        ASSERT_TRUE(hrf.openWithFileName(file(QStringLiteral("1.hrf")), true));
        c.damage(hrf);
        platform::LogCapture log;
        EXPECT_FALSE(rst.addHRF(&hrf));
        EXPECT_TRUE(log.contains(QStringLiteral("// return.")));
        EXPECT_EQ(rst.getContents(), before);
    }
    // A new capture for the null case, which has a message of its own.
    platform::LogCapture log;
    EXPECT_FALSE(rst.addHRF(nullptr));
    EXPECT_TRUE(log.contains(QStringLiteral("// add HRF fail: pHRF NULL.")));
    EXPECT_EQ(rst.getContents(), before);
}

namespace {

// Five PCs; program P on PCs 0, 2 and 4 with one licence, R on PC 3.
const QString kHere = QStringLiteral(
    "#HEADER_START\nScrutor2018.7\n#HEADER_END\n"
    "#BASEINFO_START\n-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|5|-|-|-|-\n#BASEINFO_END\n"
    "#USERINFO_START\n"
    "0|부서0|PC-0|사용자0|-|-|0|-|-\n1|부서1|PC-1|사용자1|-|-|0|-|-\n2|부서2|PC-2|사용자2|-|-|0|-|-\n"
    "3|부서3|PC-3|사용자3|-|-|0|-|-\n4|부서4|PC-4|사용자4|-|-|0|-|-\n"
    "#USERINFO_END\n"
    "#SWLIST_START\n0|1|10|P사|P|0|3|-|0|-|-|-|1\n1|1|11|R사|R|0|1|-|0|-|-|-|0\n#SWLIST_END\n"
    "#PCHISTORY_START\n0|0|p-0|-|-|-|-\n2|0|p-2|-|-|-|-\n4|0|p-4|-|-|-|-\n3|1|r-3|-|-|-|-\n#PCHISTORY_END\n");

// Two PCs; Q (new here) on PC 1 and on a PC 7 that the result does not hold, P on both.
const QString kOther = QStringLiteral(
    "#HEADER_START\nScrutor2018.7\n#HEADER_END\n"
    "#BASEINFO_START\n#BASEINFO_END\n"
    "#USERINFO_START\n0|다른0|Y-0|이름0|-|-|1|-|-\n1|다른1|Y-1|이름1|-|-|0|-|-\n#USERINFO_END\n"
    "#SWLIST_START\n0|1|12|Q사|Q|1000|2|-|0|-|-|-|1\n1|1|10|P사|P|0|2|-|0|-|-|-|2\n#SWLIST_END\n"
    "#PCHISTORY_START\n1|0|q-1|-|-|-|-\n0|1|p-y0|-|-|-|-\n7|0|q-7|-|-|-|-\n1|1|p-y1|-|-|-|-\n#PCHISTORY_END\n");

} // namespace

// Merges two users, one known and one new program, and four findings into a result with five
// users. The rows already there keep their numbers and their order.
TEST_F(AggregationTest, MergesAnotherResultSummingItsCounts)
{
    resultfiles::writeSections(file(QStringLiteral("here.rst")), kHere);
    resultfiles::writeSections(file(QStringLiteral("other.rst")), kOther);
    FileRST rst;
    FileRST other;
    ASSERT_TRUE(rst.openWithFileName(file(QStringLiteral("here.rst")), true));
    ASSERT_TRUE(other.openWithFileName(file(QStringLiteral("other.rst")), true));

    EXPECT_TRUE(rst.mergeRST(&other));
    const Lines users = rows(rst.m_pUserInfo);
    // Five and two users; stops here on fewer, because the next lines use indexes 5 and 6.
    ASSERT_EQ(users.size(), 7u);
    EXPECT_EQ(users[5], "5|다른0|Y-0|이름0|-|-|1|-|-");
    EXPECT_EQ(users[6], "6|다른1|Y-1|이름1|-|-|0|-|-");
    // P sums 3+2 copies and 1+2 licences; Q comes with the counts it had, although its
    // finding on the unknown PC is left out of the history: nothing is recounted.
    EXPECT_EQ(rows(rst.m_pSWList), (Lines{
                                       "0|1|10|P사|P|0|5|-|0|-|-|-|3",
                                       "1|1|11|R사|R|0|1|-|0|-|-|-|0",
                                       "2|1|12|Q사|Q|1000|2|-|0|-|-|-|1",
                                   }));
    // Users 0 and 1 of the other result become 5 and 6, its program 0 (Q) becomes 2 and its
    // program 1 (P) becomes 0. So "1, 0, q-1" turns into "6, 2, q-1" and "0, 1, p-y0" into "5, 0,
    // p-y0", while q-7 is dropped because its PC 7 has no user row. New findings follow the old
    // ones in the order they had.
    EXPECT_EQ(rows(rst.m_pPCHistory), (Lines{
                                          "0|0|p-0|-|-|-|-",
                                          "2|0|p-2|-|-|-|-",
                                          "4|0|p-4|-|-|-|-",
                                          "3|1|r-3|-|-|-|-",
                                          "6|2|q-1|-|-|-|-",
                                          "5|0|p-y0|-|-|-|-",
                                          "6|0|p-y1|-|-|-|-",
                                      }));
    // The base information belongs to the receiving result and is not summed, although there are
    // seven user rows now.
    EXPECT_EQ(rst.m_pBaseInfo.select(0, QStringLiteral("PC_COUNT")), QStringLiteral("5"));
    EXPECT_FALSE(rst.mergeRST(nullptr));
}

// A count that is no number adds nothing to a sum, while a row that is new here is copied with its
// counts as they stand, without being turned into numbers.
TEST_F(AggregationTest, MergeSumsAsIntegersAndCopiesNewRowsAsTyped)
{
    // Here: P with a typed "-" licence count. Other: P with a count that is no number,
    // and S, new here, with more licences than installations and a count left empty.
    resultfiles::writeSections(file(QStringLiteral("here.rst")), kHere);
    FileRST rst;
    ASSERT_TRUE(rst.openWithFileName(file(QStringLiteral("here.rst")), true));
    // Makes the receiving side the one without a number: 0 + 2 licences gives "2".
    rst.m_pSWList.setValue(0, QStringLiteral("RIGHT_CNT"), QStringLiteral("-"));
    // Built in memory and never saved, so the merge works on tables alone and needs no file behind
    // the other result.
    FileRST other;
    other.m_pUserInfo.add(tabs(QStringLiteral("0|다른0|Y-0|이름0|-|-|1|-|-")), QStringLiteral("\t"));
    // The installation count is a word and counts as 0, so P stays at 3 + 0.
    other.m_pSWList.add(tabs(QStringLiteral("0|1|10|P사|P|0|많음|-|0|-|-|-|2")), QStringLiteral("\t"));
    other.m_pSWList.add(tabs(QStringLiteral("1|1|13|S사|S|0|1|-|0|-|-|-|7")), QStringLiteral("\t"));
    other.m_pSWList.add(tabs(QStringLiteral("2|1|14|T사|T|0||-|0|-|-|-|")), QStringLiteral("\t"));
    other.m_pPCHistory.add(tabs(QStringLiteral("0|1|s-0|-|-|-|-")), QStringLiteral("\t"));

    EXPECT_TRUE(rst.mergeRST(&other));
    // S keeps 7 licences for 1 installation and T keeps its empty counts. Their numbers 1 and 2
    // become 2 and 3, because R already holds 1.
    EXPECT_EQ(rows(rst.m_pSWList), (Lines{
                                       "0|1|10|P사|P|0|3|-|0|-|-|-|2",
                                       "1|1|11|R사|R|0|1|-|0|-|-|-|0",
                                       "2|1|13|S사|S|0|1|-|0|-|-|-|7",
                                       "3|1|14|T사|T|0||-|0|-|-|-|",
                                   }));
}

// Refuses a merge at three depths, from the user table to the last history row, and expects the
// same bytes as before each time.
TEST_F(AggregationTest, AFailedMergeLeavesTheResultByteIdentical)
{
    resultfiles::writeSections(file(QStringLiteral("here.rst")), kHere);
    resultfiles::writeSections(file(QStringLiteral("other.rst")), kOther);
    // The change is made to the result being merged in; the receiving one stays as opened.
    struct Case {
        const char* name;
        std::function<void(FileRST&)> damage;
    };
    // A value holding a tab makes the table refuse its row; the later the refusal, the
    // more a merge without its copy would already have added.
    const Case cases[] = {
        {"second user", [](FileRST& o) { o.m_pUserInfo.m_arrData()[1][2] = QStringLiteral("Y\t1"); }},
        {"new program", [](FileRST& o) { o.m_pSWList.m_arrData()[0][4] = QStringLiteral("Q\tQ"); }},
        {"last history row", [](FileRST& o) { o.m_pPCHistory.m_arrData()[3][2] = QStringLiteral("p\ty1"); }},
    };
    // Both results are opened anew, so no case starts from the rows or the damage of another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRST rst;
        FileRST other;
        ASSERT_TRUE(rst.openWithFileName(file(QStringLiteral("here.rst")), true));
        ASSERT_TRUE(other.openWithFileName(file(QStringLiteral("other.rst")), true));
        // Taken from the receiving result after opening, so the comparison is between two outputs
        // of the same object.
        const QByteArray before = rst.getContents();
        c.damage(other);
        EXPECT_FALSE(rst.mergeRST(&other));
        EXPECT_EQ(rst.getContents(), before);
    }
}

// For the batch calls a missing file is no failure: it is passed over. A file that opens but
// cannot be added does end the batch, and what was added before it stays.
TEST_F(AggregationTest, BatchFormsStopAtTheFirstFailure)
{
    resultfiles::writeSections(file(QStringLiteral("other.rst")), kOther);
    FileRST rst;
    // The same file goes in twice around a missing one, and the answer is still true.
    EXPECT_TRUE(rst.mergeRSTWithArray({file(QStringLiteral("other.rst")), file(QStringLiteral("missing.rst")),
                                       file(QStringLiteral("other.rst"))}));
    // 2 + 2 users: merging does not look for users already present. Programs are matched, so Q has
    // 2 + 2 installations and 1 + 1 licences, while its price stays 1000.
    EXPECT_EQ(rst.m_pUserInfo.getCount(), 4u);
    EXPECT_EQ(rows(rst.m_pSWList), (Lines{"0|1|12|Q사|Q|1000|4|-|0|-|-|-|2", "1|1|10|P사|P|0|4|-|0|-|-|-|4"}));

    // The names passed to addHRFWithArray are short ones looked up in this folder, so the files
    // have to be written there and not in the temporary folder.
    const QString folder = PXUserDefaults::standardUserDefaults()->HRFFolderPath();
    resultfiles::writeSections(folder + QStringLiteral("/ok.hrf"), hrfText(kUserA, kRowsC));
    // No user record, which is what makes addHRF refuse it.
    resultfiles::writeSections(folder + QStringLiteral("/nouser.hrf"), hrfText(QString(), kRowsC));
    FileRST batch;
    // ok.hrf is added, gone.hrf is passed over and nouser.hrf ends the run, so the last ok.hrf is
    // not reached and the count is 1, not 2.
    EXPECT_FALSE(batch.addHRFWithArray({"ok.hrf", "gone.hrf", "nouser.hrf", "ok.hrf"}, nullptr));
    EXPECT_EQ(batch.m_pUserInfo.getCount(), 1u);
    // Goes on with the same object: the user from the failed run is still there, and one more
    // makes 2.
    EXPECT_TRUE(batch.addHRFWithArray({"ok.hrf", "gone.hrf"}, nullptr));
    EXPECT_EQ(batch.m_pUserInfo.getCount(), 2u);
}

// A short name is looked up in the folder of the user defaults; a file that is not there gives
// false and a log line.
TEST_F(AggregationTest, MergedListImportOpensFromTheMergedListFolder)
{
    FileRST rst;
    platform::LogCapture log;
    EXPECT_FALSE(rst.addTLSWithPath(QStringLiteral("none.tls")));
    EXPECT_TRUE(log.contains(QStringLiteral("// addTLS fail")));

    FileTLS tls;
    const QString folder = PXUserDefaults::standardUserDefaults()->TLSFolderPath();
    // The folder may not exist yet, and saving into it needs it.
    ASSERT_TRUE(QDir().mkpath(folder));
    // A relative name, so the file lands in the class folder, where the import below has to find
    // it.
    ASSERT_TRUE(tls.saveAsFileName(QStringLiteral("list.tls"), false));
    const QByteArray before = rst.getContents();
    EXPECT_TRUE(rst.addTLSWithPath(QStringLiteral("list.tls")));
    // The imported list is empty, so the import succeeds and adds nothing to the result.
    EXPECT_EQ(rst.getContents(), before);
}
