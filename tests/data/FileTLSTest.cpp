/*
 * Merges small HRF result files into a FileTLS and checks its five tables, the skip and cancel
 * behaviour and the saved text. The shared fixture writes three result files to a temporary
 * folder; its tests pass their names to addHRF and compare the tables with rows worked out
 * beforehand. Expected rows are written with "|" between the columns, and tabs() converts such
 * text before it is added to a table or compared with a saved file. A delegate records the
 * progress reports and can cancel from inside one, which fixes the exact point of the cancel.
 * Tests outside the fixture build their own input or fill the tables directly, to reach states
 * that the three files do not produce.
 */
#include "data/FileHRF.h"
#include "data/FilePackage.h"
#include "data/FileTLS.h"
#include "data/PXUserDefaults.h"
#include "platform/Log.h"
#include "MergeFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace mergefixtures;
using resultfiles::Lines;
using resultfiles::lines;
using resultfiles::rows;
using resultfiles::tabs;

namespace {

// Records every progress report; can cancel the merge at a given report.
class Progress : public PXProgressBarDelegate {
public:
    void controllerReadyProgress(QObject*, float) override {}
    bool controllerProgress(double value) override
    {
        values.append(value);
        // The value is already appended, so the size is one more than the zero-based index of this
        // report: cancelAt 2 fires when the third value makes the size 3. The cancel goes through
        // cancelAddHRF, while the return value stays true.
        if (cancelAt >= 0 && values.size() == cancelAt + 1 && tls)
            tls->cancelAddHRF();
        return true;
    }
    void controllerfinishProgress(QObject*) override {}

    // Reports in order of arrival. The merge sends one after a file has been added, with that
    // file's position.
    QList<double> values;
    // Zero-based index of the report that cancels; a negative value lets the reports run through.
    int cancelAt = -1;
    // Not owned. While it is null, cancelAt has no effect.
    FileTLS* tls = nullptr;
};

// Gives each test its own folder with fresh copies of the three results, which disappears together
// with the fixture object.
class FileTLSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and googletest then does not run the test body.
        ASSERT_TRUE(dir.isValid());
        resultfiles::writeSections(file("a.hrf"), hrfText(kUserA, kRowsA));
        resultfiles::writeSections(file("b.hrf"), hrfText(kUserB, kRowsB));
        resultfiles::writeSections(file("c.hrf"), hrfText(kUserC, kRowsC));
    }
    // Builds the full path without looking at the disk, so it also serves for files still to be
    // written and for the one that has to be missing.
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
};

// The merged list of a.hrf, b.hrf and c.hrf, worked out by hand.
const QStringList kUsers{
    "0|영업부|MAC-01|김철수|Intel|macOS 13|0|10.0.0.1|i7",
    "1|개발부|MAC-02|이영희|ARM|macOS 14|1|10.0.0.2|M1",
    "2|총무부|MAC-03|박민수|Intel|macOS 12|0|10.0.0.3|i5",
};
// ETC, GRP_ID, GRP_NAME and GRP_SEQ carry the raw company, product, original file and version.
const QStringList kSoftware{
    "0|1|100|애플|맥OS|0|3|Apple|1|macOS|-|13.4",
    "1|1|200|한컴|한글 2022|150000|3|Hancom|0|Hangul|Hwp.app|12.0",
    "2|2|0|Bar Inc|Foo|0|2|Bar Inc|2|Foo|Foo.app|1.0",
    "3|99|0|Hidden|Helper|0|1|Hidden|-|Helper|Helper.app|1",
    "4|9|500|Bar Inc|Foo|0|1|Bar Inc|1|Foo Font|Foo.ttf|1.0", // same names, other kind
    "5|2|0|Zed|Zapp|0|2|Zed|2|Zapp|Zapp.app|2.0",
};
// The first column is the user's ID, the second the ID of the software row. The seventh column of
// kSoftware has to agree with these rows: ID 1 shows 3 because two copies on PC 0 and one on PC 2
// point at it.
const QStringList kHistory{
    "0|0|-|/|2023-01-01|SN-A|2023-01-01",
    "0|1|Hwp|/Applications/Hwp.app|2023-02-01|-|2023-02-02",
    "0|2|Foo|/Applications/Foo.app|2023-03-01|-|2023-03-02",
    "0|3|Helper|/Library/Helper.app|2023-04-01|-|2023-04-02",
    "0|1|Hwp|/Users/kim/Hwp.app|2023-02-05|-|2023-02-06",
    "1|0|-|/|2023-06-01|SN-B|2023-06-01",
    "1|2|Foo|/Applications/Foo.app|2023-06-02|-|2023-06-03",
    "1|4|Foo.ttf|/Library/Fonts/Foo.ttf|2023-06-04|-|2023-06-05",
    "1|5|Zapp|/Applications/Zapp.app|2023-06-06|-|2023-06-07",
    "2|0|-|/|2023-07-01|SN-C|2023-07-01",
    "2|1|Hwp|/Applications/Hwp.app|2023-07-02|-|2023-07-03",
    "2|5|Zapp|/Applications/Zapp.app|2023-07-04|-|2023-07-05",
};
// One row per kind-"2" program, written when its software row was made.
const QStringList kKeys{
    "Bar Inc|Foo|1.0|Foo.app|Foo",
    "Zed|Zapp|2.0|Zapp.app|Zapp",
};

} // namespace

// Runs the plain merge, then saves the result and opens it again, so the tables and the file
// format are checked against the same expected rows.
TEST_F(FileTLSTest, MergesThreePerPcResults)
{
    FileTLS tls;
    Progress progress;
    tls.setDelegate(&progress);
    EXPECT_TRUE(tls.addHRF({file("a.hrf"), file("b.hrf"), file("c.hrf")}, true, nullptr));
    EXPECT_EQ(rows(tls.m_pUserInfo), lines(kUsers));
    EXPECT_EQ(rows(tls.m_pSWList), lines(kSoftware));
    EXPECT_EQ(rows(tls.m_pPCHistory), lines(kHistory));
    EXPECT_EQ(rows(tls.m_pKeyList), lines(kKeys));
    // The merge takes over no header rows from the results, which is why the saved file below has
    // an empty header section.
    EXPECT_EQ(tls.m_pHeader.getCount(), 0u);
    EXPECT_EQ(progress.values, (QList<double>{0, 1, 2}));
    EXPECT_TRUE(tls.skippedFiles().isEmpty());

    // Written with an empty header section, and read back the same.
    const QString out = file("merged.tls");
    // Fatal on failure, since the comparisons that follow read this file.
    ASSERT_TRUE(tls.saveAsFileName(out, true));
    const QString text = resultfiles::readSections(out);
    // join() puts a line end only between rows, so the literal after each table starts with one to
    // close its last row. The order of the sections is part of what is compared.
    const QString expected = QStringLiteral("#HEADER_START\n#HEADER_END\n#USERINFO_START\n") + kUsers.join(u'\n') +
        QStringLiteral("\n#USERINFO_END\n#SWLIST_START\n") + kSoftware.join(u'\n') +
        QStringLiteral("\n#SWLIST_END\n#PCHISTORY_START\n") + kHistory.join(u'\n') +
        QStringLiteral("\n#PCHISTORY_END\n#KEYLIST_START\n") + kKeys.join(u'\n') + QStringLiteral("\n#KEYLIST_END\n");
    // The expected text is converted as a whole at the end, giving tabs between the columns and CR
    // LF after the lines, as in the file on disk.
    EXPECT_EQ(text, fixture::withCrLf(tabs(expected)));
    // A second object, so that the rows compared come from the file and not from the merge above.
    FileTLS again;
    ASSERT_TRUE(again.openWithFileName(out, true));
    EXPECT_EQ(rows(again.m_pSWList), lines(kSoftware));
    EXPECT_EQ(rows(again.m_pKeyList), lines(kKeys));
}

// Mixes three bad files among the good ones. They fail at different points: one is absent, one
// does not open, and one opens but is refused when its user row is added.
TEST_F(FileTLSTest, SkipsAndNamesUnreadableFilesAndGoesOn)
{
    // Holds the opening header tag and nothing after it, so the file exists but does not open as a
    // result.
    ASSERT_TRUE(fixture::writeFile(file("damaged.hrf"), fixture::scrambleText(QStringLiteral("#HEADER_START\r\n"))));
    // A result without a user record: the list refuses the user row.
    resultfiles::writeSections(file("nouser.hrf"), hrfText(QString(), kRowsC));
    // The good files keep the order of the plain merge, so the same expected tables apply. They
    // also show that a skipped file leaves nothing behind: nouser.hrf carries the software rows of
    // c.hrf, and a partial merge of it would raise the counts.
    const QStringList names{file("a.hrf"), file("damaged.hrf"), file("b.hrf"), file("nouser.hrf"),
                            file("missing.hrf"), file("c.hrf")};
    FileTLS tls;
    Progress progress;
    tls.setDelegate(&progress);
    platform::LogCapture log;
    // Skipped files do not turn the answer to false; a caller has to look at skippedFiles() to
    // learn of them.
    EXPECT_TRUE(tls.addHRF(names, true, nullptr));
    EXPECT_EQ(tls.skippedFiles(), (QStringList{file("damaged.hrf"), file("nouser.hrf"), file("missing.hrf")}));
    EXPECT_EQ(rows(tls.m_pUserInfo), lines(kUsers));
    EXPECT_EQ(rows(tls.m_pSWList), lines(kSoftware));
    EXPECT_EQ(rows(tls.m_pPCHistory), lines(kHistory));
    // Positions among the files that opened: a 0, b 1, nouser 2 (not added), c 3.
    EXPECT_EQ(progress.values, (QList<double>{0, 1, 3}));
    // Counted, not merely looked for, so a repeated message for another skipped file fails the
    // test.
    EXPECT_EQ(log.count(QStringLiteral("// add HRF fail.")), 1);
    EXPECT_EQ(log.count(QStringLiteral("// return.")), 1);
}

TEST_F(FileTLSTest, CancelStopsBeforeTheNextFile)
{
    struct Case {
        const char* name;
        int cancelAt; // -2: before the merge starts
        // User rows left in the table afterwards. Files merged before the cancel stay in; nothing
        // is rolled back.
        int users;
        QList<double> progress;
    };
    const Case cases[] = {
        {"before the first file", -2, 0, {}},
        {"after the first file", 0, 1, {0}},
        {"after the last file", 2, 3, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileTLS tls;
        Progress progress;
        progress.tls = &tls;
        progress.cancelAt = c.cancelAt;
        tls.setDelegate(&progress);
        // The flag is set before addHRF is entered and has to survive its start. If the merge
        // cleared it on entry, this case would end with three users instead of none.
        if (c.cancelAt == -2)
            tls.cancelAddHRF();
        // The answer is false even when the cancel comes in the report for the last file, where
        // the three users are already in the table.
        EXPECT_FALSE(tls.addHRF({file("a.hrf"), file("b.hrf"), file("c.hrf")}, true, nullptr));
        EXPECT_EQ(int(tls.m_pUserInfo.getCount()), c.users);
        EXPECT_EQ(progress.values, c.progress);
        EXPECT_TRUE(tls.isCanceled());
        // With no user merged, the other tables must be empty too, or they would hold rows that
        // belong to nobody.
        if (c.users == 0) {
            EXPECT_EQ(tls.m_pSWList.getCount(), 0u);
            EXPECT_EQ(tls.m_pPCHistory.getCount(), 0u);
        }
    }
}

TEST_F(FileTLSTest, CancelFromAnotherThreadTakesEffectBeforeTheNextFile)
{
    // The merge runs on its own thread and waits inside the first report until the
    // main thread has cancelled, as the console's progress strip would.
    class Blocking : public PXProgressBarDelegate {
    public:
        void controllerReadyProgress(QObject*, float) override {}
        bool controllerProgress(double value) override
        {
            // Guards the flags and the values while both threads run. After the join the main
            // thread reads the values without it.
            std::unique_lock lock(mutex);
            values.append(value);
            reported = true;
            // One condition variable serves both directions, and the two flags tell them apart.
            // The flag changes under the lock before the notify, so a waiter cannot miss it.
            changed.notify_all();
            // Waiting gives up the mutex, which lets the main thread in to cancel. released stays
            // true afterwards, so a further report would pass straight through and fail the
            // comparison instead of hanging the test.
            changed.wait(lock, [this] { return released; });
            return true;
        }
        void controllerfinishProgress(QObject*) override {}
        std::mutex mutex;
        std::condition_variable changed;
        bool reported = false;
        bool released = false;
        QList<double> values;
    } blocking;

    FileTLS tls;
    tls.setDelegate(&blocking);
    // Starts as true, so the false expected below can come only from addHRF.
    bool answer = true;
    const QStringList names{file("a.hrf"), file("b.hrf"), file("c.hrf")};
    // The lambda holds references to locals of this test, so the thread has to be joined before
    // they go out of scope.
    std::thread merge([&] { answer = tls.addHRF(names, true, nullptr); });
    {
        // The block ends before the join on purpose. The merge thread must take the mutex again to
        // leave its wait, so joining while holding it would deadlock.
        std::unique_lock lock(blocking.mutex);
        blocking.changed.wait(lock, [&] { return blocking.reported; });
        // Cancelled before the release: once released, the merge could reach its check for the
        // next file before the flag was set.
        tls.cancelAddHRF();
        blocking.released = true;
        blocking.changed.notify_all();
    }
    merge.join();
    EXPECT_FALSE(answer);
    EXPECT_EQ(blocking.values, (QList<double>{0}));
    EXPECT_EQ(tls.m_pUserInfo.getCount(), 1u);
}

// Covers the form of addHRF that takes bare file names and looks them up in the HRF folder of the
// settings. It goes on after a missing file as the other form does.
TEST_F(FileTLSTest, AddsByRelativeNameWithoutProgress)
{
    const QString folder = PXUserDefaults::standardUserDefaults()->HRFFolderPath();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"a.hrf", "b.hrf"}) {
        // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
        QFile::remove(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(QFile::copy(file(name), folder + QLatin1Char('/') + QLatin1String(name)));
    }
    FileTLS tls;
    Progress progress;
    tls.setDelegate(&progress);
    tls.cancelAddHRF(); // this form has no cancel
    EXPECT_TRUE(tls.addHRF(QStringList{"a.hrf", "gone.hrf", "b.hrf"}, nullptr));
    EXPECT_EQ(tls.m_pUserInfo.getCount(), 2u);
    // The skipped name comes back as it was passed in, without the folder.
    EXPECT_EQ(tls.skippedFiles(), QStringList{"gone.hrf"});
    EXPECT_TRUE(progress.values.isEmpty());
}

// Adds one opened result to an empty FileTLS, to show when two findings share a software row.
TEST(FileTLSOne, AddsOneOpenedResult)
{
    struct Case {
        const char* name;
        QStringList software;
        QStringList wantSoftware;
        QStringList wantHistory;
    };
    // In the second case the raw company and product are the same in both rows and only the
    // displayed product differs, "Hangul" against "hangul". That gives two rows with a count of 1,
    // so the match goes by the displayed names. In the first case the displayed names agree,
    // giving one row with a count of 2 and two history rows that both point at ID 0.
    const Case cases[] = {
        {"same program twice on one PC",
         {"1|200|Hancom|Hangul|12|-|Hwp|한컴|한글|0|/a|-|-|0|-|-|-|-|-|-|-|-",
          "1|200|Hancom|Hangul|12|-|Hwp|한컴|한글|0|/b|-|-|0|-|-|-|-|-|-|-|-"},
         {"0|1|200|한컴|한글|0|2|Hancom|0|Hangul|-|12"},
         {"0|0|Hwp|/a|-|-|-", "0|0|Hwp|/b|-|-|-"}},
        {"names match exactly, case included",
         {"1|200|Hancom|Hangul|12|-|Hwp|한컴|Hangul|0|/a|-|-|0|-|-|-|-|-|-|-|-",
          "1|200|Hancom|Hangul|12|-|Hwp|한컴|hangul|0|/b|-|-|0|-|-|-|-|-|-|-|-"},
         {"0|1|200|한컴|Hangul|0|1|Hancom|0|Hangul|-|12", "1|1|200|한컴|hangul|0|1|Hancom|0|Hangul|-|12"},
         {"0|0|Hwp|/a|-|-|-", "0|1|Hwp|/b|-|-|-"}},
        {"empty software section", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        resultfiles::writeSections(dir.filePath("x.hrf"), hrfText(kUserA, c.software));
        FileHRF hrf;
        ASSERT_TRUE(hrf.openWithFileName(dir.filePath("x.hrf"), true));
        FileTLS tls;
        EXPECT_TRUE(tls.addHRF(&hrf));
        // The user record is taken over unchanged with its new ID put in front, which is 0 because
        // the table was empty.
        EXPECT_EQ(rows(tls.m_pUserInfo), Lines{("0|" + kUserA).toStdString()});
        EXPECT_EQ(rows(tls.m_pSWList), lines(c.wantSoftware));
        EXPECT_EQ(rows(tls.m_pPCHistory), lines(c.wantHistory));
    }
    FileTLS tls;
    platform::LogCapture log;
    // The cast selects the overload for one opened result.
    EXPECT_FALSE(tls.addHRF(static_cast<FileHRF*>(nullptr)));
    EXPECT_TRUE(log.contains(QStringLiteral("// add HRF fail: pHRF NULL.")));
}

TEST(FileTLSNewId, FollowsTheHighestId)
{
    struct Case {
        QStringList ids;
        int32_t next;
    };
    // The next ID is the highest number plus one. "3", "10" and "x" give 11: the IDs compare as
    // numbers, where as text "3" would beat "10", and "x" does not raise the result. An empty
    // table starts at 0, a lone "-4" gives -3, and the blank in " 12" does no harm.
    const Case cases[] = {{{}, 0}, {{"3", "10", "x"}, 11}, {{"-4"}, -3}, {{" 12"}, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids.join(u',').toStdString());
        FileTLS tls;
        for (const QString& id : c.ids)
            tls.m_pUserInfo.add(tabs(id + QStringLiteral("|a|b|c|d|e|0|f|g")), QStringLiteral("\t"));
        EXPECT_EQ(tls.getNewId(&tls.m_pUserInfo), c.next);
    }
    FileTLS tls;
    platform::LogCapture log;
    // Without a table the answer is -1, which a table can also give when its highest ID is -2, so
    // the log line is checked too.
    EXPECT_EQ(tls.getNewId(nullptr), -1);
    EXPECT_TRUE(log.contains(QStringLiteral("// ERROR: TLS new id")));
}

TEST(FileTLSRegroup, PutsEachUsersHistoryTogetherInUserOrder)
{
    FileTLS tls;
    for (const char* user : {"0|a|b|나|-|-|0|-|-", "1|a|b|가|-|-|0|-|-", "2|a|b|다|-|-|0|-|-"})
        tls.m_pUserInfo.add(tabs(QLatin1String(user)), QStringLiteral("\t"));
    for (const char* h : {"2|0|x1|-|-|-|-", "0|0|x2|-|-|-|-", "1|0|x3|-|-|-|-", "0|1|x4|-|-|-|-", "9|1|x5|-|-|-|-",
                          "1|1|x6|-|-|-|-"})
        tls.m_pPCHistory.add(tabs(QString::fromUtf8(h)), QStringLiteral("\t"));
    // Sorting by name puts the users in the order 1, 0, 2. The regrouping reads this table order,
    // so the sort has to come first.
    tls.m_pUserInfo.sortByFieldName(QStringLiteral("USER_NAME"), true);
    tls.sortPCHistoryWithUserID();
    QStringList exe;
    for (int32_t i = 0; i < int32_t(tls.m_pPCHistory.getCount()); ++i)
        exe << tls.m_pPCHistory.select(i, QStringLiteral("EXE_FILE"));
    // User 1 comes first with x3 and x6, still in their former order, then user 0 with x2 and x4,
    // then user 2 with x1. x5 names user 9, who is not in the user table, and is dropped.
    EXPECT_EQ(exe, (QStringList{"x3", "x6", "x2", "x4", "x1"}));
}

TEST(FileTLSContents, LogsTheNumberOfHistoryRowsOnly)
{
    FileTLS tls;
    tls.m_pUserInfo.add(tabs(QStringLiteral("0|영업부|MAC-01|김철수|-|-|0|-|-")), QStringLiteral("\t"));
    tls.m_pPCHistory.add(tabs(QStringLiteral("0|0|-|-|-|-|-")), QStringLiteral("\t"));
    platform::LogCapture log;
    qsizetype count = 0;
    const QByteArray bytes = tls.getContents(&count);
    EXPECT_EQ(count, bytes.size());
    // The whole list of messages is compared, so an added line, for example one with the user's
    // name, fails the test.
    EXPECT_EQ(log.messages(), QStringList{"1"});
}

TEST(FileTLSOne, MatchesTheFirstRowInTableOrderAndNumbersAfterTheHighestId)
{
    // Rows edited in by hand can repeat a program; a finding goes to the first of them.
    QTemporaryDir dir;
    resultfiles::writeSections(dir.filePath("x.hrf"),
                               hrfText(kUserA, {"1|200|Hancom|Hangul|12|-|Hwp|한컴|한글|0|/a|-|-|0|-|-|-|-|-|-|-|-",
                                                "2|0|New|New|1|-|New|New|New|0|/n|-|-|2|-|-|-|-|-|-|-|-"}));
    FileHRF hrf;
    ASSERT_TRUE(hrf.openWithFileName(dir.filePath("x.hrf"), true));
    FileTLS tls;
    // ID 9 stands before ID 5, so table order and ID order disagree. The finding raises the count
    // of row 9 from 4 to 5 and leaves row 5 alone.
    for (const char* row : {"9|1|200|한컴|한글|0|4|x|0|-|-|-", "5|1|200|한컴|한글|0|1|y|0|-|-|-"})
        ASSERT_GE(tls.m_pSWList.add(tabs(QString::fromUtf8(row)), QStringLiteral("\t")), 0);
    // An existing user 3 makes the merged user number 4, seen in the first column of the history.
    tls.m_pUserInfo.add(tabs(QStringLiteral("3|-|-|-|-|-|0|-|-")), QStringLiteral("\t"));
    ASSERT_TRUE(tls.addHRF(&hrf));
    // The new program gets 10, one above the highest ID 9, and not 6, which would follow the last
    // row.
    EXPECT_EQ(rows(tls.m_pSWList), (Lines{"9|1|200|한컴|한글|0|5|x|0|-|-|-", "5|1|200|한컴|한글|0|1|y|0|-|-|-",
                                          "10|2|0|New|New|0|1|New|2|New|-|1"}));
    EXPECT_EQ(rows(tls.m_pPCHistory), (Lines{"4|9|Hwp|/a|-|-|-", "4|10|New|/n|-|-|-"}));
}

TEST(FileTLSOne, ARefusedSoftwareRowLosesItsHistoryButKeepsItsKeyListRow)
{
    // A value holding a tab splits the record, so the list refuses it; the key list
    // takes the raw names all the same, and the refused row uses up no ID.
    struct Case {
        const char* name;
        // Index into the record: 2 is the raw company, 8 the displayed product and 9 the price.
        qsizetype column; // of the first HRF row, which gets a tab
        Lines software;
        Lines history;
        Lines keys;
    };
    const Lines second{"0|1|200|한컴|한글|0|1|Hancom|0|Hangul|-|12"};
    const Lines secondHistory{"0|0|Hwp|/b|-|-|-"};
    const Case cases[] = {
        {"display product", 8, second, secondHistory, {"Bar Inc|Foo|1.0|Foo.app|Foo"}},
        {"price", 9, second, secondHistory, {"Bar Inc|Foo|1.0|Foo.app|Foo"}},
        // The raw company is in both records: both are dropped, without a message.
        {"raw company", 2, second, secondHistory, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        resultfiles::writeSections(dir.filePath("x.hrf"),
                                   hrfText(kUserA, {"2|0|Bar Inc|Foo|1.0|Foo.app|Foo|Bar Inc|Foo|0|/a|-|-|2|-|-|-|-|-|-|-|-",
                                                    "1|200|Hancom|Hangul|12|-|Hwp|한컴|한글|0|/b|-|-|0|-|-|-|-|-|-|-|-"}));
        FileHRF hrf;
        ASSERT_TRUE(hrf.openWithFileName(dir.filePath("x.hrf"), true));
        // The tab goes in after the file was opened, because inside the file it would be read as a
        // column separator. At position 1 it splits "Foo" in two and lands at the end of the
        // one-character price "0".
        QString value = hrf.m_pSWList.m_arrData()[0][c.column];
        value.insert(1, QLatin1Char('\t'));
        hrf.m_pSWList.m_arrData()[0][c.column] = value;
        FileTLS tls;
        platform::LogCapture log;
        // A refused row does not fail the merge: the answer stays true and the second finding is
        // still added.
        EXPECT_TRUE(tls.addHRF(&hrf));
        EXPECT_EQ(rows(tls.m_pSWList), c.software);
        EXPECT_EQ(rows(tls.m_pPCHistory), c.history);
        EXPECT_EQ(rows(tls.m_pKeyList), c.keys);
        // No message of its own (only the missing package list speaks).
        QStringList own = log.messages().filter(QStringLiteral(" // "));
        own.removeIf([](const QString& m) { return m.contains(QStringLiteral("Package")); });
        EXPECT_TRUE(own.isEmpty()) << own.join(u'\n').toStdString();
    }
}

TEST(FileTLSTables, AnswersItsFiveSectionsByExactTag)
{
    FileTLS tls;
    // The pointers are compared, so the member itself has to come back and not a copy. The last
    // two tags differ from a valid one only by case or by a trailing blank, and both find nothing.
    const std::pair<const char*, const Table*> cases[] = {
        {"#HEADER", &tls.m_pHeader},     {"#USERINFO", &tls.m_pUserInfo}, {"#SWLIST", &tls.m_pSWList},
        {"#PCHISTORY", &tls.m_pPCHistory}, {"#KEYLIST", &tls.m_pKeyList},  {"#BASEINFO", nullptr},
        {"#swlist", nullptr},            {"#SWLIST ", nullptr},
    };
    for (const auto& [tag, table] : cases)
        EXPECT_EQ(tls.getTableByTag(QLatin1String(tag)), table) << tag;
    EXPECT_EQ(tls.m_pSWList.getFields().size(), 12);
    // The order matters as well, since the rows of kKeys are written in it.
    EXPECT_EQ(tls.m_pKeyList.getFields(), (QStringList{"COMPANY", "PRODUCT", "VERSION", "ORIGINAL_FILE", "EXE_FILE"}));
}
