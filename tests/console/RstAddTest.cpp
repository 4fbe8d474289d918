// Adding software and PCs to an investigation result: the exact records a typed entry,
// a dropped entry, the PC picker, the user-input dialog and a merge add, and the
// executable looked up in the main checklist.
#include "console/RstTables.h"

#include "console/RstFixtures.h"
#include "data/FileHRF.h"
#include "data/MergeFixtures.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rsttables::Side;
using rsttables::View;
using Lines = std::vector<std::string>;

// Lists the records from index `from` to the end, one string each with "|" between values. The
// fixture holds 5 software rows and 11 history rows, so starting at 5 or 11 leaves just what a
// test added. A TAB kept inside a value would show up here as an extra column.
Lines rows(const TableMulti& table, int32_t from = 0)
{
    Lines out;
    for (int32_t i = from; i < int32_t(table.getCount()); ++i)
        out.push_back(table.selectToStr(i).replace(u'\t', u'|').toStdString());
    return out;
}

using RstAddTest = rstfixtures::TablesTest;

TEST_F(RstAddTest, TypedSoftwareBecomesAKind3RowOnTheChosenPCs)
{
    const ChecklistRecord typed = rsttables::typedEntry(QStringLiteral("에이\t비"), QStringLiteral("편집기"),
                                                         QStringLiteral("Editor.app"), QStringLiteral("2.0"));
    // The third argument is stored as the installed count; the "2" matches the two PCs passed.
    ASSERT_EQ(tables.addSoftware({typed}, {QStringLiteral("0"), QStringLiteral("2")}, QStringLiteral("2")), 1);
    // The three values before the final licensed count are the product, the executable and the
    // version. A dropped entry fills the same three with its group ID, name and sequence.
    EXPECT_EQ(rows(rst->m_pSWList, 5), (Lines{"5|3|0|에이 비|편집기|0|2|-|1|편집기|Editor.app|2.0|0"}))
        << "the next ID; GUBUN 3, DB_ID 0, price 0, SW_TYPE 1, licensed 0; typed text cleaned";
    EXPECT_EQ(rows(rst->m_pPCHistory, 11), (Lines{"0|5|Editor.app||-|-|-", "2|5|Editor.app||-|-|-"}))
        << "one installation per chosen PC, in the picker's order, with an empty path";
    // Four of the five fixture programs are visible, since kind 99 is hidden; the new row makes
    // five.
    EXPECT_EQ(tables.rowCount(Side::Upper), 5);
}

TEST_F(RstAddTest, DroppedEntriesAlwaysAddNewRows)
{
    // As the checklist viewer hands them over: no PATH, sometimes no price.
    const ChecklistRecord photoshop{{"GUBUN", "1"},        {"DB_ID", "100"},        {"COMPANY", "애플"},
                                     {"PRODUCT", "맥OS"},   {"RAW_PRICE", ""},       {"SW_TYPE", "1"},
                                     {"GRP_ID", "G1"},      {"GRP_NAME", "그래\n픽"}, {"GRP_SEQ", "1"},
                                     {"EXE_FILE", "macOS"}, {"ORIGINAL_FILE", "-"},  {"VERSION", "14"}};
    // Lacks DB_ID, SW_TYPE, the group fields and EXE_FILE, so that each absent key can be seen to
    // become "-" in the stored rows.
    const ChecklistRecord bare{{"GUBUN", "2"}, {"COMPANY", "회사"}, {"PRODUCT", "도구"}};
    // By PC: the selected PC, installed once each.
    tables.selectTableType(View::ByPC);
    select(1);
    ASSERT_EQ(tables.addSoftware({photoshop, bare}, {QStringLiteral("1")}, QStringLiteral("1")), 2);
    // The empty RAW_PRICE also ends as "-", and the line break in the group name becomes a space,
    // which keeps the record on one line.
    EXPECT_EQ(rows(rst->m_pSWList, 5), (Lines{"5|1|100|애플|맥OS|-|1|-|1|G1|그래 픽|1|0", "6|2|-|회사|도구|-|1|-|-|-|-|-|0"}))
        << "the same product as row 0 is still a row of its own; a missing price is \"-\"";
    // A record without PATH gives "-" here, while a typed entry leaves the path empty.
    EXPECT_EQ(rows(rst->m_pPCHistory, 11), (Lines{"1|5|macOS|-|-|-|-", "1|6|-|-|-|-|-"}));
    // PC 1 starts with three installations (programs 0, 1 and 4), and the two new ones make five.
    EXPECT_EQ(tables.rowCount(Side::Lower), 5) << "the selected PC's list shows them at once";

    // The picker answered with no PC: the row comes with no installation and count 0.
    ASSERT_EQ(tables.addSoftware({bare}, {}, QStringLiteral("0")), 1);
    EXPECT_EQ(rows(rst->m_pSWList, 7), (Lines{"7|2|-|회사|도구|-|0|-|-|-|-|-|0"}));
    EXPECT_EQ(rst->m_pPCHistory.getCount(), 13u);
}

TEST_F(RstAddTest, ANewPCAndTheCandidatesOfAPicker)
{
    tables.selectTableType(View::ByPC);
    // The arguments run computer name, department, user, PC kind, but the record stores the
    // department before the computer name. The result 3 is the ID after the fixture's 0 to 2.
    EXPECT_EQ(tables.addUser(QStringLiteral("MAC-09"), QStringLiteral("기획\t부"), QStringLiteral("최신입"), QStringLiteral("1")), 3);
    EXPECT_EQ(rows(rst->m_pUserInfo, 3), (Lines{"3|기획 부|MAC-09|최신입|-|-|1|-|-"}));
    EXPECT_EQ(tables.rowCount(Side::Upper), 4);

    tables.selectTableType(View::BySoftware);
    select(1); // A&B: on PCs 1 and 0
    Lines candidates;
    for (const QStringList& user : tables.candidateUsers())
        candidates.push_back(user.join(u'|').toStdString());
    EXPECT_EQ(candidates, (Lines{"2|총무부|MAC-03|박민수|Intel|macOS 12|0|-|i5", "3|기획 부|MAC-09|최신입|-|-|1|-|-"}))
        << "every PC without the software, in table order";
    // The PC added above, ID 3, is the one left to offer.
    select(0); // 맥OS: on PCs 0, 1 and 2
    EXPECT_EQ(tables.candidateUsers().size(), 1);
}

TEST_F(RstAddTest, AttachingPCsAddsInstallationsWithoutChangingTheCount)
{
    select(1);
    // PC 0 already has program 1 through the row "x0" and still gets a second installation:
    // attaching does not filter out PCs that have the software.
    EXPECT_EQ(tables.attachUsers(QStringLiteral("1"), {QStringLiteral("2"), QStringLiteral("0")}, QStringLiteral("Pro")), 2);
    EXPECT_EQ(rows(rst->m_pPCHistory, 11), (Lines{"0|1|Pro|-|-|-|-", "2|1|Pro|-|-|-|-"})) << "in user-table order";
    // The history now holds four rows for program 1, yet the stored count stays at 2, because
    // attaching does not recount.
    EXPECT_EQ(rst->m_pSWList.select(1, QStringLiteral("INSTALL_CNT")), QStringLiteral("2"));
    EXPECT_EQ(tables.rowCount(Side::Lower), 4) << "the lower list shows them";
    EXPECT_EQ(tables.attachUsers(QStringLiteral("77"), {QStringLiteral("2")}, QStringLiteral("x")), 0)
        << "software deleted meanwhile: nothing is attached";
}

TEST_F(RstAddTest, MergesTakeInWholeFilesOrNothing)
{
    const QString hrfPath = dir.filePath(QStringLiteral("a.hrf"));
    resultfiles::writeSections(hrfPath, mergefixtures::hrfText(mergefixtures::kUserA, mergefixtures::kRowsA));
    FileHRF hrf;
    ASSERT_TRUE(hrf.openWithFileName(hrfPath, true));
    ASSERT_TRUE(tables.mergeHRF(hrf));
    EXPECT_EQ(rst->m_pUserInfo.getCount(), 4u);
    EXPECT_EQ(rst->m_pUserInfo.select(3, QStringLiteral("ID")), QStringLiteral("3"));
    // Four visible rows plus three new programs, less the hidden one, gives six.
    EXPECT_EQ(tables.rowCount(Side::Upper), 6) << "three new programs, the hidden one not shown";

    // Another result: users renumbered, counts summed, nothing recounted.
    auto other = rstfixtures::openResult(rstfixtures::writeResult(dir, QStringLiteral("other.rst")));
    ASSERT_TRUE(tables.mergeRST(*other));
    EXPECT_EQ(rst->m_pUserInfo.getCount(), 7u);
    // Matching programs are summed into the existing row: text that is not a number counts as 0,
    // so 0 + 0 is stored as "0", and program 1 gets 5 + 5 = 10.
    EXPECT_EQ(rst->m_pSWList.select(4, QStringLiteral("RIGHT_CNT")), QStringLiteral("0")) << "\"많음\" + \"많음\" as numbers";
    EXPECT_EQ(rst->m_pSWList.select(1, QStringLiteral("RIGHT_CNT")), QStringLiteral("10"));

    // A per-PC result without its user record adds nothing at all.
    const Lines before = rows(rst->m_pSWList);
    const QString bad = dir.filePath(QStringLiteral("nouser.hrf"));
    resultfiles::writeSections(bad, mergefixtures::hrfText(QString(), mergefixtures::kRowsB));
    FileHRF noUser;
    ASSERT_TRUE(noUser.openWithFileName(bad, true));
    EXPECT_FALSE(tables.mergeHRF(noUser));
    // Comparing whole rows, not just their number, also catches a count changed before the merge
    // was refused.
    EXPECT_EQ(rows(rst->m_pSWList), before);
    EXPECT_EQ(rst->m_pUserInfo.getCount(), 7u);
}

TEST(RstAddChecklist, ExecutableOfTheFirstRowWithTheSameNumericDatabaseID)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("macchecklist.dat"));
    resultfiles::writeSections(
        path, QStringLiteral("#HEADER_START\n20240501000000\n#HEADER_END\n#CHECKLIST_START\n"
                             "7|Apple|Keynote|13|Keynote|Keynote|애플|키노트|0|1|G2|오피스|2|-|-|-|-\n"
                             "0100|Hancom|Hangul|12|Hwp|Hwp.app|한컴|한글|0|0|G1|워드|1|-|-|-|-\n"
                             "100|Hancom|Hangul|13|Hwp|Other.app|한컴|한글|0|0|G1|워드|1|-|-|-|-\n"
                             "#CHECKLIST_END\n"));
    // "0100" equals 100 as a number and comes first, so its executable wins over the later row
    // whose ID text matches exactly.
    EXPECT_EQ(rsttables::checklistExeFile(path, QStringLiteral("100")), QStringLiteral("Hwp.app"));
    EXPECT_EQ(rsttables::checklistExeFile(path, QStringLiteral("7")), QStringLiteral("Keynote"));
    EXPECT_EQ(rsttables::checklistExeFile(path, QStringLiteral("999")), QStringLiteral("-"));
    EXPECT_EQ(rsttables::checklistExeFile(path, QStringLiteral("0")), QStringLiteral("-")) << "hand-added software";
    // "-" is the DB_ID stored for a dropped entry that had none, so the lookup has to accept it.
    EXPECT_EQ(rsttables::checklistExeFile(path, QStringLiteral("-")), QStringLiteral("-"));
    // A checklist that does not exist gives the same "-" as an unknown ID, so callers cannot tell
    // the two apart.
    EXPECT_EQ(rsttables::checklistExeFile(dir.filePath(QStringLiteral("gone.dat")), QStringLiteral("100")),
              QStringLiteral("-"));
}

} // namespace
