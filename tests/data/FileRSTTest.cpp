/*
 * Exercises a result file held as five tables: opening it, recounting, deleting, reordering,
 * erasing and saving. The fixture writes one known text to a temporary folder and opens it before
 * each of its tests, while the plain tests build small tables by hand. Helpers flatten history and
 * software rows into short strings, so one comparison checks both content and order. Tests with a
 * table of cases start a fresh FileRST for each case, so the changes of one case do not reach the
 * next. The tests of the written header also set the application version, which is shared by the
 * whole process and must be set before the contents are produced.
 */
#include "data/FileRST.h"
#include "data/PXUserDefaults.h"
#include "platform/Log.h"
#include "ResultFiles.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using resultfiles::Lines;
using resultfiles::lines;
using resultfiles::rows;
using resultfiles::tabs;

namespace {

// Three PCs, four programs, eight findings; the history is deliberately not grouped.
// Programs: 0 macOS on every PC, 1 the word processor on PCs 2 and 0, 2 Foo on PCs 1
// and 2, 3 the hand-added memo pad on PC 1 only.
const QString kResult = QStringLiteral(
    "#HEADER_START\n"
    "Scrutor2018.7\n"
    "#HEADER_END\n"
    "#BASEINFO_START\n"
    "서울|본청|정기|홍길동|2024-05-01|보호원|제조|중소|110111-1234567|가나다 주식회사|123-45-67890|김대표|-|이담당|과장|3급|9|02-123-4567|서울시 중구|-|40\n"
    "#BASEINFO_END\n"
    "#USERINFO_START\n"
    "0|영업부|MAC-01|김철수|Intel|macOS 13|0|10.0.0.1|i7\n"
    "1|개발부|MAC-02|이영희|ARM|macOS 14|1|10.0.0.2|M1\n"
    "2|총무부|MAC-03|박민수|Intel|macOS 12|0|10.0.0.3|i5\n"
    "#USERINFO_END\n"
    "#SWLIST_START\n"
    "0|1|100|애플|맥OS|0|3|OS|1|-|-|-|2\n"
    "1|1|200|한컴|한글 2022|150000|2|-|0|-|-|-|1\n"
    "2|2|300|Bar Inc|Foo|0|2|-|2|-|-|-|2\n"
    "3|3|0|직접|메모장|0|1|-|1|-|-|-|0\n"
    "#SWLIST_END\n"
    "#PCHISTORY_START\n"
    "2|1|e0|/Apps/e0|2024-01-01|-|2024-02-01\n"
    "0|1|e1|/Apps/e1|2024-01-01|-|2024-02-01\n"
    "0|0|e2|/|2024-01-01|SN-0|2024-02-01\n"
    "1|2|e3|/Apps/e3|2024-01-01|-|2024-02-01\n"
    "2|0|e4|/|2024-01-01|SN-2|2024-02-01\n"
    "1|0|e5|/|2024-01-01|SN-1|2024-02-01\n"
    "2|2|e6|/Apps/e6|2024-01-01|-|2024-02-01\n"
    "1|3|e7|/Apps/e7|2024-01-01|-|2024-02-01\n"
    "#PCHISTORY_END\n");

// "user/software/exe" of every history row, in table order.
Lines history(const FileRST& rst)
{
    Lines out;
    // The arg() overload with three strings fills all markers in one pass, so a percent sign
    // inside a value is not taken for another marker. Only the first three columns take part; a
    // change to the path or the dates does not show here.
    for (const QStringList& r : rst.m_pPCHistory.m_arrData())
        out.push_back(QStringLiteral("%1/%2/%3").arg(r.at(0), r.at(1), r.at(2)).toStdString());
    return out;
}

// "ID:INSTALL_CNT:RIGHT_CNT" of every software row, in table order.
Lines counts(const FileRST& rst)
{
    Lines out;
    // The counts stay text, so a typed "-" or a word comes out as it stands and can be told from
    // "0".
    for (int32_t i = 0; i < int32_t(rst.m_pSWList.getCount()); ++i)
        out.push_back(QStringLiteral("%1:%2:%3")
                          .arg(rst.m_pSWList.select(i, QStringLiteral("ID")),
                               rst.m_pSWList.select(i, QStringLiteral("INSTALL_CNT")),
                               rst.m_pSWList.select(i, QStringLiteral("RIGHT_CNT")))
                          .toStdString());
    return out;
}

// Every program's installed count is its number of history rows, licensed never above it.
void expectCountsAgree(const FileRST& rst)
{
    // Keyed by the program ID as text, so software rows that share an ID would each be compared
    // with the full number of findings of that ID.
    QHash<QString, int> perProgram;
    for (const QStringList& r : rst.m_pPCHistory.m_arrData())
        ++perProgram[r.at(1)];
    for (int32_t i = 0; i < int32_t(rst.m_pSWList.getCount()); ++i) {
        const QString id = rst.m_pSWList.select(i, QStringLiteral("ID"));
        // toInt() gives 0 for text that is no number, and value() gives 0 for a program without
        // history. The check therefore suits results whose counts were not typed over, and it does
        // not notice history rows whose program has no software row.
        const int installed = rst.m_pSWList.select(i, QStringLiteral("INSTALL_CNT")).toInt();
        EXPECT_EQ(installed, perProgram.value(id)) << "program " << id.toStdString();
        EXPECT_LE(rst.m_pSWList.select(i, QStringLiteral("RIGHT_CNT")).toInt(), installed);
    }
}

// Tells whether a recount ran: the fixture text says 9 although it lists three PCs, so 9 means the
// value is still the one from the file, while a recount replaces it with the number of user rows.
QString pcCount(const FileRST& rst)
{
    return rst.m_pBaseInfo.select(0, QStringLiteral("PC_COUNT"));
}

// Gives each test its own folder, file and opened result. The rows are arranged so that row
// numbers and IDs agree in both the user and the software table, which lets the expected lists be
// read against kResult directly.
class FileRSTTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The file has to be there before the open below. If an assertion in SetUp fails,
        // googletest does not run the test body, so the tests can rely on a loaded result.
        resultfiles::writeSections(path(), kResult);
        ASSERT_TRUE(rst.openWithFileName(path(), true));
    }
    // The same file for each call within a test. Changes to a FileRST stay in memory until it is
    // saved, which is why the case loops can open this path again and find the original rows.
    QString path() const { return dir.filePath(QStringLiteral("result.rst")); }

    // Declared before rst and so destroyed after it; the folder and its files are removed at that
    // point.
    QTemporaryDir dir;
    FileRST rst;
};

} // namespace

TEST_F(FileRSTTest, OpensAllFiveSections)
{
    EXPECT_EQ(rst.m_pHeader.select(0, QStringLiteral("ScrutorVer")), QStringLiteral("Scrutor2018.7"));
    // Still 9 with three user rows: opening takes the stored count and does not recount.
    EXPECT_EQ(pcCount(rst), QStringLiteral("9"));
    EXPECT_EQ(rst.m_pUserInfo.getCount(), 3u);
    EXPECT_EQ(counts(rst), (Lines{"0:3:2", "1:2:1", "2:2:2", "3:1:0"}));
    EXPECT_EQ(rst.m_pPCHistory.getCount(), 8u);
    // Tables are looked up by the bare tag, without the _START or _END of the file text. The
    // lookup is case-sensitive and gives null for an unknown tag, as the two checks after the loop
    // show.
    for (const char* tag : {"#HEADER", "#BASEINFO", "#USERINFO", "#SWLIST", "#PCHISTORY"})
        EXPECT_NE(rst.getTableByTag(QLatin1String(tag)), nullptr) << tag;
    EXPECT_EQ(rst.getTableByTag(QStringLiteral("#KEYLIST")), nullptr);
    EXPECT_EQ(rst.getTableByTag(QStringLiteral("#swlist")), nullptr);
}

TEST_F(FileRSTTest, RecountDerivesInstalledFromHistoryAndCapsLicensed)
{
    // Installed and licensed are the typed texts for program 0, followed by what the recount must
    // make of them. The installed result is 3 in each case because e2, e4 and e5 belong to that
    // program; licensed becomes the smaller of its typed number and 3, so 7 gives 3 and 2 stays 2.
    struct Case {
        const char* installed;
        const char* licensed;
        const char* wantInstalled;
        const char* wantLicensed;
    };
    const Case cases[] = {
        {"5", "5", "3", "3"}, // three history rows
        {"5", "2", "3", "2"},
        {"0", "7", "3", "3"},
        {"-", "abc", "3", "0"}, // text counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed + std::string("/") + c.licensed);
        FileRST r;
        ASSERT_TRUE(r.openWithFileName(path(), true));
        r.m_pSWList.setValue(0, QStringLiteral("INSTALL_CNT"), QLatin1String(c.installed));
        r.m_pSWList.setValue(0, QStringLiteral("RIGHT_CNT"), QLatin1String(c.licensed));
        r.historyCounting();
        EXPECT_EQ(counts(r), (Lines{std::string("0:") + c.wantInstalled + ":" + c.wantLicensed, "1:2:1", "2:2:2", "3:1:0"}));
        // The recount also replaces the stored 9 by the number of user rows.
        EXPECT_EQ(pcCount(r), QStringLiteral("3"));
        EXPECT_EQ(r.m_pSWList.getCount(), 4u) << "the recount removes nothing";
    }
}

TEST(FileRSTRecount, LeavesAnEmptyBaseInformationEmpty)
{
    FileRST rst;
    // One user row, so the recount has a number of PCs to store but no base information row to
    // store it in. It must not create that row.
    rst.m_pUserInfo.add(tabs(QStringLiteral("0|a|b|c|d|e|0|f|g")), QStringLiteral("\t"));
    rst.historyCounting();
    EXPECT_EQ(rst.m_pBaseInfo.getCount(), 0u);
}

// Deleting software takes row numbers, not IDs. The answer is false only for the empty list among
// these cases; an index beyond the table still answers true and changes nothing, unlike the
// deletes of users and history rows.
TEST_F(FileRSTTest, DeleteSoftwareRemovesRowsAndTheirHistory)
{
    struct Case {
        const char* name;
        QList<int32_t> indices;
        bool answer;
        QList<int32_t> sortedIndices;
        QStringList programs;
        QStringList history;
    };
    const QStringList all{"2/1/e0", "0/1/e1", "0/0/e2", "1/2/e3", "2/0/e4", "1/0/e5", "2/2/e6", "1/3/e7"};
    const Case cases[] = {
        // e0 and e1 belong to program 1 and follow each other.
        {"rows 1 and 3", {1, 3}, true, {3, 1}, {"0:3:2", "2:2:2"}, {"0/0/e2", "1/2/e3", "2/0/e4", "1/0/e5", "2/2/e6"}},
        {"empty list", {}, false, {}, {"0:3:2", "1:2:1", "2:2:2", "3:1:0"}, all},
        {"out of range", {9}, true, {9}, {"0:3:2", "1:2:1", "2:2:2", "3:1:0"}, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRST r;
        ASSERT_TRUE(r.openWithFileName(path(), true));
        // deleteSW sorts the list it is given, so it needs a copy that can be changed. Highest
        // first matters: removing row 3 before row 1 leaves row 1 where it was, while the other
        // order would move row 3 to position 2.
        QList<int32_t> indices = c.indices;
        EXPECT_EQ(r.deleteSW(indices), c.answer);
        EXPECT_EQ(indices, c.sortedIndices);
        EXPECT_EQ(counts(r), lines(c.programs));
        EXPECT_EQ(history(r), lines(c.history));
        expectCountsAgree(r);
    }
}

TEST_F(FileRSTTest, DeleteSoftwareKeepsTheOtherRowsCountsAsTyped)
{
    // Licences typed above the installed count, and counts that are no numbers: no
    // recount after deleting a row, so none of them is capped or turned into "0".
    rst.m_pSWList.setValue(0, QStringLiteral("RIGHT_CNT"), QStringLiteral("5"));
    rst.m_pSWList.setValue(2, QStringLiteral("INSTALL_CNT"), QStringLiteral("-"));
    rst.m_pSWList.setValue(2, QStringLiteral("RIGHT_CNT"), QStringLiteral("미정"));
    QList<int32_t> indices{1};
    EXPECT_TRUE(rst.deleteSW(indices));
    // The "-" also survives the removal of programs without installation, which goes by a numeric
    // zero and not by missing digits.
    EXPECT_EQ(counts(rst), (Lines{"0:3:5", "2:-:미정", "3:1:0"}));
    EXPECT_EQ(pcCount(rst), QStringLiteral("9")) << "PC_COUNT is left to the recount";
}

TEST_F(FileRSTTest, DeleteSoftwareDropsEveryProgramLeftWithoutInstallation)
{
    // Two programs without findings follow each other; both go with the deleted row.
    rst.m_pSWList.add(tabs(QStringLiteral("4|3|0|x|빈1|0|0|-|1|-|-|-|0")), QStringLiteral("\t"));
    rst.m_pSWList.add(tabs(QStringLiteral("5|3|0|x|빈2|0|0|-|1|-|-|-|0")), QStringLiteral("\t"));
    // A row that shares program 3's ID loses that program's history with it, yet keeps
    // its own count: nothing is recounted.
    rst.m_pSWList.add(tabs(QStringLiteral("3|3|0|x|쌍둥이|0|1|-|1|-|-|-|0")), QStringLiteral("\t"));
    QList<int32_t> indices{3};
    EXPECT_TRUE(rst.deleteSW(indices));
    // The last entry is the added twin: the original row 3 is gone, and so are programs 4 and 5
    // with their count of 0. The twin still says 1 although e7, the only finding of ID 3, was
    // deleted with the original.
    EXPECT_EQ(counts(rst), (Lines{"0:3:2", "1:2:1", "2:2:2", "3:1:0"}));
    EXPECT_EQ(history(rst), (Lines{"2/1/e0", "0/1/e1", "0/0/e2", "1/2/e3", "2/0/e4", "1/0/e5", "2/2/e6"}));
}

TEST_F(FileRSTTest, DeleteUserRemovesTheirFindingsAndRecounts)
{
    // The pcCount column shows whether a recount took place: it equals the users left whenever a
    // user was removed, even if the answer is false, and stays 9 when the list is empty.
    struct Case {
        const char* name;
        QList<int32_t> indices;
        bool answer;
        QStringList users;
        QStringList programs;
        QString pcCount;
    };
    const Case cases[] = {
        // Program 3 was found only on PC 1: it goes; Foo keeps one copy, licensed capped.
        {"the only PC with a program", {1}, true, {"0", "2"}, {"0:2:2", "1:2:1", "2:1:1"}, "2"},
        {"two users", {0, 2}, true, {"1"}, {"0:1:1", "2:1:1", "3:1:0"}, "1"},
        // The lowest index fails, so the answer is NO, but user 2 is gone and counted.
        {"one index out of range", {-1, 2}, false, {"0", "1"}, {"0:2:2", "1:1:1", "2:1:1", "3:1:0"}, "2"},
        {"empty list", {}, false, {"0", "1", "2"}, {"0:3:2", "1:2:1", "2:2:2", "3:1:0"}, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRST r;
        ASSERT_TRUE(r.openWithFileName(path(), true));
        QList<int32_t> indices = c.indices;
        EXPECT_EQ(r.deleteUser(indices), c.answer);
        // Walking backwards must give ascending order, which means the list itself runs from high
        // to low. For -1 and 2 this puts 2 first, so that user is deleted before the invalid index
        // is met.
        EXPECT_TRUE(std::is_sorted(indices.crbegin(), indices.crend())) << "sorted in place, highest first";
        QStringList users;
        for (int32_t i = 0; i < int32_t(r.m_pUserInfo.getCount()); ++i)
            users << r.m_pUserInfo.select(i, QStringLiteral("ID"));
        EXPECT_EQ(users, c.users);
        EXPECT_EQ(counts(r), lines(c.programs));
        EXPECT_EQ(pcCount(r), c.pcCount);
        // No finding may point to a user who is gone, otherwise the recount would go on counting
        // that PC's copies.
        for (const QStringList& h : r.m_pPCHistory.m_arrData())
            EXPECT_TRUE(users.contains(h.at(0))) << h.join(u' ').toStdString();
        expectCountsAgree(r);
    }
}

TEST_F(FileRSTTest, DeleteHistoryRowsRecountsAndDropsEmptyPrograms)
{
    // Indices are rows of the history table across all programs. Row 4 is e4, a macOS finding, so
    // macOS falls from 3 to 2 installed while its 2 licensed copies still fit; rows 0 and 1 are
    // both findings of program 1, which falls to 0 and loses its software row.
    struct Case {
        const char* name;
        QList<int32_t> indices;
        bool answer;
        QStringList programs;
        int historyRows;
    };
    const Case cases[] = {
        {"both findings of program 1", {0, 1}, true, {"0:3:2", "2:2:2", "3:1:0"}, 6},
        {"one finding of macOS", {4}, true, {"0:2:2", "1:2:1", "2:2:2", "3:1:0"}, 7},
        {"empty list", {}, false, {"0:3:2", "1:2:1", "2:2:2", "3:1:0"}, 8},
        {"all out of range", {20, -3}, false, {"0:3:2", "1:2:1", "2:2:2", "3:1:0"}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRST r;
        ASSERT_TRUE(r.openWithFileName(path(), true));
        // Taken before the delete so a refused call can be compared across all five tables at
        // once. This also catches an unwanted recount, which would turn the stored PC count from 9
        // into 3.
        const QByteArray before = r.getContents();
        QList<int32_t> indices = c.indices;
        EXPECT_EQ(r.deletePCHistory(indices), c.answer);
        EXPECT_TRUE(std::is_sorted(indices.crbegin(), indices.crend())) << "sorted in place, highest first";
        EXPECT_EQ(counts(r), lines(c.programs));
        EXPECT_EQ(int(r.m_pPCHistory.getCount()), c.historyRows);
        if (!c.answer)
            EXPECT_EQ(r.getContents(), before) << "a refused delete changes nothing";
        else
            expectCountsAgree(r);
    }
}

TEST_F(FileRSTTest, DeleteHistoryOfOneProgramByPosition)
{
    // Positions count only the findings of the chosen program, in table order, and not rows of the
    // whole history. Position 3 is therefore out of range for macOS, which has three findings,
    // although the history has a row 3.
    struct Case {
        const char* name;
        int32_t swRow;
        QList<int32_t> positions;
        bool answer;
        QStringList history;
        QStringList programs;
    };
    const QStringList all{"2/1/e0", "0/1/e1", "0/0/e2", "1/2/e3", "2/0/e4", "1/0/e5", "2/2/e6", "1/3/e7"};
    const Case cases[] = {
        // macOS's findings are e2, e4, e5: position 1 is e4.
        {"second finding", 0, {1}, true, {"2/1/e0", "0/1/e1", "0/0/e2", "1/2/e3", "1/0/e5", "2/2/e6", "1/3/e7"},
         {"0:2:2", "1:2:1", "2:2:2", "3:1:0"}},
        {"all findings", 3, {0}, true, {"2/1/e0", "0/1/e1", "0/0/e2", "1/2/e3", "2/0/e4", "1/0/e5", "2/2/e6"},
         {"0:3:2", "1:2:1", "2:2:2"}},
        {"position out of range", 0, {3}, false, all, {"0:3:2", "1:2:1", "2:2:2", "3:1:0"}},
        // Typed counts (program 1: 10 installed, 8 licensed) are lowered, not recounted.
        {"typed counts", 1, {0, 1}, true, {"0/0/e2", "1/2/e3", "2/0/e4", "1/0/e5", "2/2/e6", "1/3/e7"},
         {"0:3:2", "1:8:8", "2:2:2", "3:1:0"}},
        {"no such program", 8, {0}, false, all, {"0:3:2", "1:2:1", "2:2:2", "3:1:0"}},
        {"empty list", 0, {}, false, all, {"0:3:2", "1:2:1", "2:2:2", "3:1:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRST r;
        ASSERT_TRUE(r.openWithFileName(path(), true));
        // Goes by the case name, so the text here and in the table must stay equal; otherwise the
        // counts from the file would be used, 2 - 2 would give 0 and the software row would
        // disappear.
        if (std::string(c.name) == "typed counts") {
            // Two findings are deleted, so 10 becomes 8 and the typed 9 licensed copies are capped
            // to 8. A recount would give 0 instead, since no history row of program 1 is left, and
            // would drop the program.
            r.m_pSWList.setValue(1, QStringLiteral("INSTALL_CNT"), QStringLiteral("10"));
            r.m_pSWList.setValue(1, QStringLiteral("RIGHT_CNT"), QStringLiteral("9"));
        }
        EXPECT_EQ(r.deletePCHistory(c.swRow, c.positions), c.answer);
        EXPECT_EQ(history(r), lines(c.history));
        EXPECT_EQ(counts(r), lines(c.programs));
    }
}

TEST(FileRSTZeroCount, DropsOnlyNumericZeros)
{
    FileRST rst;
    // A count is zero by its numeric value, so "00" and "-0" go as well as "0". Empty text and
    // words are not numbers and stay, although toInt() would also give 0 for them.
    const char* installed[] = {"0", "3", "-", "", "00", "abc", "0", "-0", "1"};
    // Both %1 markers receive the row number in the first arg() call, giving each row its own ID
    // and product name; %2 then lands in the INSTALL_CNT column. The check on add() makes sure
    // each row was accepted, including the one with an empty count.
    for (int i = 0; i < int(std::size(installed)); ++i)
        ASSERT_GE(rst.m_pSWList.add(tabs(QStringLiteral("%1|1|0|c|p%1|0|%2|-|1|-|-|-|0").arg(i).arg(QLatin1String(installed[i]))),
                                    QStringLiteral("\t")),
                  0);
    EXPECT_TRUE(rst.checkZeroCount());
    QStringList kept;
    for (int32_t i = 0; i < int32_t(rst.m_pSWList.getCount()); ++i)
        kept << rst.m_pSWList.select(i, QStringLiteral("INSTALL_CNT"));
    EXPECT_EQ(kept, (QStringList{"3", "-", "", "abc", "1"}));
}

TEST_F(FileRSTTest, MovesSoftwareRowsUpAndDown)
{
    // Moving the first row up or the last row down has no neighbour to swap with: the order stays
    // and a message is logged. The other moves swap two neighbours silently.
    struct Case {
        int32_t row;
        bool up;
        QStringList ids;
        bool logged;
    };
    const Case cases[] = {
        {0, true, {"0", "1", "2", "3"}, true},
        {0, false, {"1", "0", "2", "3"}, false},
        {3, true, {"0", "1", "3", "2"}, false},
        {3, false, {"0", "1", "2", "3"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << (c.up ? " up" : " down"));
        FileRST r;
        ASSERT_TRUE(r.openWithFileName(path(), true));
        // Created after the file is opened, so the search below concerns the move and not the
        // loading.
        platform::LogCapture log;
        r.moveRecord(c.row, c.up);
        QStringList ids;
        for (int32_t i = 0; i < int32_t(r.m_pSWList.getCount()); ++i)
            ids << r.m_pSWList.select(i, QStringLiteral("ID"));
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(log.contains(QStringLiteral("// move fail.")), c.logged);
    }
}

TEST_F(FileRSTTest, RegroupsHistoryByUserAndBySoftware)
{
    // A finding of a PC that is not in the result is dropped by both regroupings.
    rst.m_pPCHistory.add(tabs(QStringLiteral("7|0|e8|/|-|-|-")), QStringLiteral("\t"));
    rst.m_pUserInfo.sortByFieldName(QStringLiteral("USER_NAME"), true); // 김철수, 박민수, 이영희
    // The groups follow the current order of the user table, here users 0, 2, 1, which is why the
    // sort comes first. Within a group the rows keep their earlier order: e0, e4, e6 for user 2.
    // The added e8 of the unknown user 7 disappears.
    rst.sortPCHistoryWithUserID();
    EXPECT_EQ(history(rst), (Lines{"0/1/e1", "0/0/e2", "2/1/e0", "2/0/e4", "2/2/e6", "1/2/e3", "1/0/e5", "1/3/e7"}));

    // Program 9 has no software row, so e9 is the one row reported as dropped; the eight original
    // findings are kept.
    rst.m_pPCHistory.add(tabs(QStringLiteral("0|9|e9|/|-|-|-")), QStringLiteral("\t"));
    rst.sortByFieldName(QStringLiteral("PRODUCT"), QStringLiteral("ID"), true); // Foo, 맥OS, 메모장, 한글 2022
    platform::LogCapture log;
    rst.sortPCHistoryWithSWID();
    // The regrouping starts from the order by user, not from the file order. That is why e6 of
    // user 2 now stands before e3 of user 1 within Foo, although e3 comes first in the file.
    EXPECT_EQ(history(rst), (Lines{"2/2/e6", "1/2/e3", "0/0/e2", "2/0/e4", "1/0/e5", "1/3/e7", "0/1/e1", "2/1/e0"}));
    // The log tells counts, never the file's personal data.
    EXPECT_TRUE(log.contains(QStringLiteral("8 history rows kept, 1 dropped")));
    for (const char* secret : {"김철수", "가나다 주식회사", "110111-1234567", "서울시 중구", "10.0.0.1"})
        EXPECT_FALSE(log.contains(QString::fromUtf8(secret))) << secret;
}

TEST_F(FileRSTTest, WritesTheRunningVersionIntoTheHeaderOnly)
{
    const QString oldVersion = QCoreApplication::applicationVersion();
    // The version belongs to the whole process, so the earlier value is kept above and put back
    // after the save. The digits after "Scrutor2018." in the written header come from here, not
    // from the opened file.
    QCoreApplication::setApplicationVersion(QStringLiteral("12"));
    const QString out = dir.filePath(QStringLiteral("out.rst"));
    ASSERT_TRUE(rst.saveAsFileName(out, true));
    QCoreApplication::setApplicationVersion(oldVersion);

    QString expected = kResult;
    expected.replace(QStringLiteral("Scrutor2018.7"), QStringLiteral("Scrutor2018.12"));
    // Apart from the version, the saved text must equal the input with CR LF line ends, so the
    // stored PC count of 9 is written without a recount.
    EXPECT_EQ(resultfiles::readSections(out), fixture::withCrLf(tabs(expected)));
    // The new version goes into the written bytes only; the header table in memory keeps the value
    // it was opened with.
    EXPECT_EQ(rst.m_pHeader.select(0, QStringLiteral("ScrutorVer")), QStringLiteral("Scrutor2018.7"));
}

TEST(FileRSTContents, AnEmptyResultWritesTagsAndTheVersionLine)
{
    FileRST rst;
    QCoreApplication::setApplicationVersion(QStringLiteral("3"));
    // Starts at a value no size can have, so the comparison below fails if getContents leaves it
    // untouched.
    qsizetype count = -1;
    // The header gets its version line even though its table has no row, while the other tables
    // write only their start and end tags.
    const QByteArray bytes = rst.getContents(&count);
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(count, bytes.size());
    EXPECT_EQ(QString::fromLatin1(bytes),
              QStringLiteral("#HEADER_START\r\nScrutor2018.3\r\n#HEADER_END\r\n#BASEINFO_START\r\n#BASEINFO_END\r\n"
                             "#USERINFO_START\r\n#USERINFO_END\r\n#SWLIST_START\r\n#SWLIST_END\r\n"
                             "#PCHISTORY_START\r\n#PCHISTORY_END\r\n"));
}

TEST_F(FileRSTTest, SavesAndOpensRelativeNamesInTheResultFolder)
{
    // With false as the second argument the name is taken relative to this folder, for saving and
    // opening alike. It is created first; mkpath also succeeds when it already exists.
    const QString folder = PXUserDefaults::standardUserDefaults()->RSTFolderPath();
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(rst.saveAsFileName(QStringLiteral("상대.rst"), false));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/상대.rst")));
    FileRST again;
    ASSERT_TRUE(again.openWithFileName(QStringLiteral("상대.rst"), false));
    EXPECT_EQ(rows(again.m_pSWList), rows(rst.m_pSWList));
    EXPECT_EQ(rows(again.m_pPCHistory), rows(rst.m_pPCHistory));
}

TEST_F(FileRSTTest, EmptiesOneTableByTag)
{
    Table* table = rst.newTable(QStringLiteral("#SWLIST"), true);
    // The table is emptied in place and the same object is returned, so pointers and references to
    // the member stay valid. Its 13 columns and its tag survive, other tables keep their rows, and
    // an unknown tag gives null.
    ASSERT_EQ(table, &rst.m_pSWList);
    EXPECT_EQ(rst.m_pSWList.getCount(), 0u);
    EXPECT_EQ(rst.m_pSWList.getFields().size(), 13);
    EXPECT_EQ(rst.m_pSWList.getTag(), QStringLiteral("#SWLIST"));
    EXPECT_EQ(rst.m_pPCHistory.getCount(), 8u);
    EXPECT_EQ(rst.newTable(QStringLiteral("#KEYLIST"), true), nullptr);
}

TEST_F(FileRSTTest, ErasesOneUserColumn)
{
    // Choices 0 to 3 each select one column of the user table, and its value becomes "-" in all
    // rows. Any other choice leaves the table alone but still answers true, so the return value
    // does not tell whether something was erased.
    struct Case {
        int32_t choice;
        const char* column; // null: nothing changes
    };
    const Case cases[] = {{0, "GROUP_NAME"}, {1, "USER_NAME"}, {2, "PC_NAME"}, {3, "PC_IP"}, {4, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        FileRST r;
        ASSERT_TRUE(r.openWithFileName(path(), true));
        const Lines before = rows(r.m_pUserInfo);
        EXPECT_TRUE(r.deleteUserInfo(c.choice));
        for (int32_t i = 0; i < 3; ++i) {
            for (const QString& field : r.m_pUserInfo.getFields()) {
                const QString value = r.m_pUserInfo.select(i, field);
                // Fields outside the chosen column are compared with the text taken before the
                // call, split at "|", so an erasure that spills into a neighbouring column is
                // found.
                if (c.column && field == QLatin1String(c.column))
                    EXPECT_EQ(value, QStringLiteral("-"));
                else
                    EXPECT_EQ(value, QString::fromStdString(before.at(i)).split(u'|').at(r.m_pUserInfo.getFieldIndex(field)));
            }
        }
    }
}

TEST(FileRSTNewId, FollowsTheHighestId)
{
    // The next ID is one above the highest, compared as numbers: 3 and 10 give 11, while as text
    // "3" would rank above "10". Leading digits count, so "7abc" stands for 7 and gives 8. The
    // largest 32-bit value has no successor and gives -1, as a null table does; an empty table
    // starts at 0.
    struct Case {
        QStringList ids;
        int32_t next;
    };
    const Case cases[] = {{{}, 0}, {{"3", "10", "x"}, 11}, {{"0"}, 1}, {{"7abc", "2"}, 8}, {{"2147483647"}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids.join(u',').toStdString());
        FileRST rst;
        for (const QString& id : c.ids)
            rst.m_pUserInfo.add(tabs(id + QStringLiteral("|a|b|c|d|e|0|f|g")), QStringLiteral("\t"));
        EXPECT_EQ(rst.getNewId(&rst.m_pUserInfo), c.next);
    }
    FileRST rst;
    EXPECT_EQ(rst.getNewId(nullptr), -1);
}

TEST_F(FileRSTTest, RegroupingNeverDuplicatesTheRowsOfASharedId)
{
    // A row edited in by hand repeats software ID 1: the findings of ID 1 go with the
    // first of the two once, so a later recount does not count them twice.
    rst.m_pSWList.add(tabs(QStringLiteral("1|1|200|한컴|한글 사본|0|2|-|0|-|-|-|0")), QStringLiteral("\t"));
    rst.m_pSWList.swapNum1(0, 4); // ID order now 1(copy), 1, 2, 3, 0
    rst.sortPCHistoryWithSWID();
    // With e0 and e1 repeated for the second row of ID 1 there would be ten rows, and a recount
    // would give 4 installed copies instead of 2.
    EXPECT_EQ(history(rst), (Lines{"2/1/e0", "0/1/e1", "1/2/e3", "2/2/e6", "1/3/e7", "0/0/e2", "2/0/e4", "1/0/e5"}));

    rst.m_pUserInfo.add(tabs(QStringLiteral("2|총무부|MAC-04|최사본|Intel|macOS 12|0|-|-")), QStringLiteral("\t"));
    rst.sortPCHistoryWithUserID();
    // The same rule for users: ID 2 now has two rows and three findings, and taking them twice
    // would give eleven rows.
    EXPECT_EQ(rst.m_pPCHistory.getCount(), 8u);
}

TEST_F(FileRSTTest, SavedResultReadsBackWhenValuesHoldLineBreaksOrTabs)
{
    const qint64 memo = rst.m_pBaseInfo.getFieldIndex(QStringLiteral("MEMO"));
    // The base information holds a single row, so its data is indexed by field directly, whereas
    // the user and history tables below need a row first and then a field.
    rst.m_pBaseInfo.m_arrData()[memo] = QStringLiteral("첫 줄\r\n둘째 줄");
    rst.m_pUserInfo.m_arrData()[1][3] = QStringLiteral("이\t영희");
    rst.m_pPCHistory.m_arrData()[0][3] = QStringLiteral("/Apps/\ne0");
    platform::LogCapture log;
    ASSERT_TRUE(rst.save());
    // CR and LF in the memo, one tab in the user name and one LF in the path make 4. They are
    // reported in a single message for the whole save.
    EXPECT_EQ(log.count(QStringLiteral("FileRST: 4 TAB, NUL, CR or LF character(s)")), 1)
        << log.messages().join(u'\n').toStdString();

    FileRST again;
    ASSERT_TRUE(again.openWithFileName(path(), true));
    // Each such character becomes one space, so CR LF turns into two. PEOPLE_COUNT is checked next
    // because it comes after MEMO in the row: a break left in the memo would cut the line before
    // it.
    EXPECT_EQ(again.m_pBaseInfo.select(0, QStringLiteral("MEMO")), QStringLiteral("첫 줄  둘째 줄"));
    EXPECT_EQ(again.m_pBaseInfo.select(0, QStringLiteral("PEOPLE_COUNT")), QStringLiteral("40"));
    EXPECT_EQ(again.m_pUserInfo.getCount(), 3u);
    EXPECT_EQ(again.m_pUserInfo.select(1, QStringLiteral("USER_NAME")), QStringLiteral("이 영희"));
    // The last column of the row: a tab left in the name would act as a separator and shift the
    // columns behind it.
    EXPECT_EQ(again.m_pUserInfo.select(1, QStringLiteral("PC_CPU")), QStringLiteral("M1"));
    EXPECT_EQ(again.m_pPCHistory.getCount(), 8u);
    EXPECT_EQ(again.m_pPCHistory.select(0, QStringLiteral("PATH")), QStringLiteral("/Apps/ e0"));
    // Compares only user, program and exe, so the path changed by the save does not disturb it.
    EXPECT_EQ(history(again), history(rst));
}
