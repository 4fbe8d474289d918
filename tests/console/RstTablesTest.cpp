// The investigation-result form's tables without widgets: the cells of both views,
// selection, sorting, editing, moving, deleting, the all-licensed change, the privacy
// erase and the context-menu rules, on a result with hidden rows, odd counts and
// history rows whose user or program is missing.
#include "console/RstTables.h"

#include "console/RstFixtures.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rsttables::Side;
using rsttables::View;
using Lines = std::vector<std::string>;

// Every row of a table as "a|b|c" of its cells.
Lines shown(RstTables& t, Side side)
{
    Lines out;
    for (int r = 0; r < t.rowCount(side); ++r) {
        QStringList cells;
        for (int c = 0; c < t.columnCount(side); ++c)
            cells << t.cell(side, r, c);
        out.push_back(cells.join(u'|').toStdString());
    }
    return out;
}

// "ID:INSTALL_CNT:RIGHT_CNT" of every software row, in table order.
Lines counts(const FileRST& rst)
{
    Lines out;
    for (int32_t i = 0; i < int32_t(rst.m_pSWList.getCount()); ++i)
        out.push_back(QStringLiteral("%1:%2:%3")
                          .arg(rst.m_pSWList.select(i, QStringLiteral("ID")),
                               rst.m_pSWList.select(i, QStringLiteral("INSTALL_CNT")),
                               rst.m_pSWList.select(i, QStringLiteral("RIGHT_CNT")))
                          .toStdString());
    return out;
}

using RstTablesTest = rstfixtures::TablesTest;

TEST(RstTablesCells, CountsAndTypesShowAsTheColumnsSay)
{
    struct Case {
        const char* installed;
        const char* licensed;
        const char* copies;
        const char* percent;
    };
    const Case cases[] = {
        {"5", "2", "3", "60.0"},  {"5", "5", "0", "0.0"},    {"3", "2", "1", "33.3"},   {"3", "1", "2", "66.7"},
        {"2", "5", "-3", "-150.0"}, {"0", "0", "0", "0.0"},  {"0", "3", "-3", "0.0"},   {"2", "많음", "2", "100.0"},
        {"-", "-", "0", "0.0"},   {"2147483647", "-2147483647", "4294967294", "200.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + "/" + c.licensed);
        EXPECT_EQ(rsttables::copyCount(QString::fromUtf8(c.installed), QString::fromUtf8(c.licensed)).toStdString(),
                  c.copies);
        EXPECT_EQ(rsttables::copyPercent(QString::fromUtf8(c.installed), QString::fromUtf8(c.licensed)).toStdString(),
                  c.percent);
    }
    const std::pair<const char*, const char*> types[] = {{"-", "-"},   {"상용", "상용"}, {"폰트", "폰트"}, {"0", "상용"},
                                                         {"1", "-"},   {"2", "-"},       {"", "상용"},     {"abc", "상용"}};
    for (const auto& [stored, text] : types)
        EXPECT_EQ(rsttables::swTypeText(QString::fromUtf8(stored)).toStdString(), text) << stored;
}

TEST_F(RstTablesTest, BySoftwareViewHidesKind99RowsAndItsOrderNumbersSkipThem)
{
    EXPECT_EQ(shown(tables, Side::Upper),
              (Lines{"001|1|-|애플|맥OS|3|2|1|33.3", "002|2|상용|A&B|<x> \"Pro\"|2|5|-3|-150.0",
                     "004|3|상용|직접|메모장|0|0|0|0.0", "005|2|폰트|폰트사|나눔고딕|2|많음|2|100.0"}));
    EXPECT_EQ(tables.showSWArray(), (QList<int32_t>{0, 1, 3, 4}));
    EXPECT_EQ(tables.rowCount(Side::Lower), 0) << "nothing selected yet";

    // The font: its installations with their users; the missing user 7 gives empty
    // cells, and the ID written "04" is the same program.
    select(3);
    EXPECT_EQ(tables.optionalTableIndexes(), (QList<int32_t>{7, 8, 10}));
    EXPECT_EQ(shown(tables, Side::Lower),
              (Lines{"001|||||f7|/Fonts/f|-|-|", "002|A&B <개발>|이'영희|MAC-\"02\"|10.0.0.2<br><b>x</b><br>|f1|/Fonts/f|-|-|",
                     "003|총무부|박민수|MAC-03|-|f2|/Fonts/g|-|-|브랜드"}));
    EXPECT_EQ(tables.baseTableviewSelectedRow(), 3);

    // A new selection starts from an empty lower list.
    tables.selectionWillChange();
    EXPECT_EQ(tables.rowCount(Side::Lower), 0);
    EXPECT_EQ(tables.baseTableviewSelectedRow(), 3) << "the remembered row stays";
}

TEST_F(RstTablesTest, ByPCViewListsEachPCsSoftwareWithEmptyCellsForMissingPrograms)
{
    tables.selectTableType(View::ByPC);
    EXPECT_EQ(shown(tables, Side::Upper),
              (Lines{"001|영업부|김철수|MAC-01|10.0.0.1<br>|브랜드", "002|A&B <개발>|이'영희|MAC-\"02\"|10.0.0.2<br><b>x</b><br>|조립",
                     "003|총무부|박민수|MAC-03|-|브랜드"}));
    select(0);
    EXPECT_EQ(shown(tables, Side::Lower),
              (Lines{"001|1|-|애플|맥OS|e0|/|2024-02-01|SN-0", "002|||||t10|/ten|-|-",
                     "003|2|상용|A&B|<x> \"Pro\"|x0|/Apps/x|-|-", "004|99|-|숨김|숨은 프로그램|h0|/hidden|-|-"}));
    select(2);
    EXPECT_EQ(shown(tables, Side::Lower),
              (Lines{"001|1|-|애플|맥OS|e2|/|2024-02-03|SN-2", "002|||||z9|/z|-|-",
                     "003|2|폰트|폰트사|나눔고딕|f2|/Fonts/g|-|-"}));
    // Only the user name is editable here; only the licensed count in the other view.
    EXPECT_TRUE(tables.isEditable(Side::Upper, 2));
    EXPECT_FALSE(tables.isEditable(Side::Upper, 1));
    EXPECT_FALSE(tables.isEditable(Side::Lower, 2));
    tables.selectTableType(View::BySoftware);
    EXPECT_TRUE(tables.isEditable(Side::Upper, 6));
    EXPECT_FALSE(tables.isEditable(Side::Upper, 5));
}

TEST_F(RstTablesTest, ColumnsTitlesWidthsAndAlignments)
{
    const auto titles = [](View v, Side s) {
        QStringList out;
        for (const rsttables::Column& c : rsttables::columns(v, s))
            out << QStringLiteral("%1:%2:%3").arg(c.identifier, c.title).arg(c.width);
        return out.join(u' ').toStdString();
    };
    EXPECT_EQ(titles(View::BySoftware, Side::Upper),
              "Order:순번:40 GUBUN:구분:40 SW_TYPE:유형:40 COMPANY:저작권사:160 PRODUCT:프로그램명:160 "
              "INSTALL_CNT:설치수량:80 RIGHT_CNT:정품수량:80 COPY_CNT:복제수량:80 COPY_PERCENT:복제율(%):80");
    EXPECT_EQ(titles(View::BySoftware, Side::Lower),
              "Order:순번:40 GROUP_NAME:회사(부서)명:80 USER_NAME:사용자명:80 PC_NAME:컴퓨터명:80 PC_IP:IP:120 "
              "EXE_FILE:실행파일명:80 PATH:파일경로:80 INSTALL_DATE:설치일:80 SERIAL_NO:제품시리얼:80 PC_KINDS:PC종류:80");
    EXPECT_EQ(titles(View::ByPC, Side::Upper),
              "Order:순번:40 GROUP_NAME:회사(부서)명:80 USER_NAME:사용자명:80 PC_NAME:컴퓨터명:80 PC_IP:IP:120 "
              "PC_KINDS:PC종류:80");
    EXPECT_EQ(titles(View::ByPC, Side::Lower),
              "Order:순번:40 GUBUN:구분:40 SW_TYPE:유형:40 COMPANY:저작권사:140 PRODUCT:프로그램명:140 "
              "EXE_FILE:실행파일명:100 PATH:파일경로:100 INSTALL_DATE:설치일:100 SERIAL_NO:제품시리얼:80");
    // Centred counts in the software table; in the by-PC software list only the titles
    // take their alignment.
    RstTableModel* upper = tables.model(Side::Upper);
    EXPECT_EQ(upper->data(upper->index(0, 5), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    tables.selectTableType(View::ByPC);
    select(0);
    RstTableModel* lower = tables.model(Side::Lower);
    EXPECT_EQ(lower->headerData(8, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_FALSE(lower->data(lower->index(0, 8), Qt::TextAlignmentRole).isValid());
}

TEST_F(RstTablesTest, EditedLicensedCountIsKeptAsTypedAndReported)
{
    int edits = 0;
    tables.onEdited = [&] { ++edits; };
    RstTableModel* upper = tables.model(Side::Upper);
    ASSERT_TRUE(upper->flags(upper->index(0, 6)) & Qt::ItemIsEditable);
    ASSERT_TRUE(upper->setData(upper->index(0, 6), QStringLiteral("약 3\t개")));
    EXPECT_EQ(rst->m_pSWList.select(0, QStringLiteral("RIGHT_CNT")), QStringLiteral("약 3 개"))
        << "no numeric check; the field cleaner keeps the record whole";
    EXPECT_EQ(tables.cell(Side::Upper, 0, 7), QStringLiteral("3")) << "a non-number counts as 0";
    EXPECT_EQ(edits, 1) << "the end of the edit marks the document changed";
    EXPECT_FALSE(upper->setData(upper->index(0, 5), QStringLiteral("9"))) << "the installed count is read-only";

    tables.selectTableType(View::ByPC);
    ASSERT_TRUE(tables.model(Side::Upper)->setData(tables.model(Side::Upper)->index(1, 2), QStringLiteral("새\n이름")));
    EXPECT_EQ(rst->m_pUserInfo.select(1, QStringLiteral("USER_NAME")), QStringLiteral("새 이름"));
    EXPECT_EQ(edits, 2);
}

TEST_F(RstTablesTest, SortingReordersTheDocumentAndTheLowerListFollowsTheSelection)
{
    // By product, descending: the software table's order is the document's order now.
    tables.sort(Side::Upper, 4, false);
    EXPECT_EQ(counts(*rst), (Lines{"2:1:0", "3:0:0", "0:3:2", "4:2:많음", "1:2:5"}));
    select(1);
    EXPECT_EQ(tables.cell(Side::Upper, 1, 4), QStringLiteral("맥OS"));
    EXPECT_EQ(tables.cell(Side::Upper, 1, 0), QStringLiteral("003")) << "its position in the document";
    QStringList users;
    for (int r = 0; r < tables.rowCount(Side::Lower); ++r)
        users << tables.cell(Side::Lower, r, 2);
    EXPECT_EQ(users.join(u','), QStringLiteral("김철수,이'영희,박민수"));
    // Computed columns and the order column leave the order as it is.
    const Lines before = counts(*rst);
    tables.sort(Side::Upper, 7, true);
    tables.sort(Side::Upper, 8, true);
    tables.sort(Side::Upper, 0, true);
    EXPECT_EQ(counts(*rst), before);

    // By PC, by user name: the PCs and the history are regrouped in the users' order.
    tables.selectTableType(View::ByPC);
    tables.sort(Side::Upper, 2, true);
    EXPECT_EQ(rst->m_pUserInfo.select(0, QStringLiteral("USER_NAME")), QStringLiteral("김철수"));
    EXPECT_EQ(rst->m_pUserInfo.select(1, QStringLiteral("USER_NAME")), QStringLiteral("박민수"));
    select(1);
    Lines programs;
    for (int r = 0; r < tables.rowCount(Side::Lower); ++r)
        programs.push_back((tables.cell(Side::Lower, r, 3) + u'/' + tables.cell(Side::Lower, r, 4)).toStdString());
    EXPECT_EQ(programs, (Lines{"애플/맥OS", "/", "폰트사/나눔고딕"}));
    // The history rows of the user that does not exist go with the regrouping.
    EXPECT_EQ(rst->m_pPCHistory.getCount(), 10u);

    // By PC, the software list by company: the programs are sorted and the history
    // regrouped in their order; by executable: the history alone.
    select(0);
    tables.sort(Side::Lower, 3, true);
    EXPECT_EQ(rst->m_pSWList.select(0, QStringLiteral("COMPANY")), QStringLiteral("A&B"));
    tables.sort(Side::Lower, 5, false);
    Lines exes;
    for (int r = 0; r < tables.rowCount(Side::Lower); ++r)
        exes.push_back(tables.cell(Side::Lower, r, 5).toStdString());
    EXPECT_EQ(exes, (Lines{"x0", "h0", "e0"}));
}

TEST_F(RstTablesTest, MovingSwapsWholeRowsAndChecksTheRememberedRowStillExists)
{
    select(0);
    ASSERT_TRUE(tables.move(false));
    EXPECT_EQ(counts(*rst)[0], "1:2:5");
    EXPECT_EQ(counts(*rst)[1], "0:3:2") << "all 13 values, ID included: each program keeps its installations";
    EXPECT_EQ(tables.baseTableviewSelectedRow(), 1) << "the remembered row moves with the row";
    EXPECT_EQ(tables.selectedUpperRow(), 1);
    EXPECT_EQ(tables.rowCount(Side::Lower), 3) << "still 맥OS's three PCs";

    // Across a hidden row: the visible neighbours swap, the hidden row stays.
    select(1); // 맥OS now in record 1
    ASSERT_TRUE(tables.move(false));
    EXPECT_EQ(counts(*rst), (Lines{"1:2:5", "3:0:0", "2:1:0", "0:3:2", "4:2:많음"}));
    // The first row up and the last row down do nothing.
    select(0);
    EXPECT_FALSE(tables.move(true));
    select(3);
    EXPECT_FALSE(tables.move(false));

    // After a delete the remembered row may be past the end: nothing moves.
    select(3);
    ASSERT_TRUE(tables.deleteRows(Side::Upper, {0}));
    ASSERT_EQ(tables.rowCount(Side::Upper), 2) << "A&B went; 메모장 (installed nowhere) went with the zero-count drop";
    const Lines before = counts(*rst);
    EXPECT_FALSE(tables.move(true));
    EXPECT_FALSE(tables.move(false));
    EXPECT_EQ(counts(*rst), before);

    // No moving in the by-PC view.
    tables.selectTableType(View::ByPC);
    select(1);
    EXPECT_FALSE(tables.move(true));
}

TEST_F(RstTablesTest, DeletingSoftwareKeepsTheOtherCountsAsTyped)
{
    // 맥OS goes with its three installations; nothing is recounted, so the font keeps
    // its typed licensed count; 메모장, installed nowhere, goes with the zero drop.
    select(0);
    ASSERT_TRUE(tables.deleteRows(Side::Upper, {0}));
    EXPECT_EQ(counts(*rst), (Lines{"1:2:5", "2:1:0", "4:2:많음"}));
    EXPECT_EQ(rst->m_pPCHistory.getCount(), 8u);
    EXPECT_EQ(tables.rowCount(Side::Upper), 2);
    EXPECT_EQ(tables.selectedUpperRow(), 0) << "the selection stays on its row";
    EXPECT_EQ(tables.cell(Side::Upper, 0, 4), QStringLiteral("<x> \"Pro\""));
    EXPECT_EQ(tables.rowCount(Side::Lower), 2) << "the lower list follows the row now selected";
}

TEST_F(RstTablesTest, DeletingInstallationsOrPCsRecounts)
{
    // One installation of the font: the recount sets every program's counts from the
    // history and caps the licensed counts.
    select(3);
    ASSERT_TRUE(tables.deleteRows(Side::Lower, {1}));
    EXPECT_EQ(counts(*rst), (Lines{"0:3:2", "1:2:2", "2:1:0", "4:1:0"}))
        << "메모장 (0 installations) is dropped; \"04\" is not \"4\" as text, so the font counts one row";

    // A PC in the by-PC view.
    tables.selectTableType(View::ByPC);
    select(0);
    ASSERT_TRUE(tables.deleteRows(Side::Upper, {0}));
    EXPECT_EQ(rst->m_pUserInfo.getCount(), 2u);
    EXPECT_EQ(counts(*rst), (Lines{"0:2:2", "1:1:1", "4:1:0"}));
    EXPECT_EQ(rst->m_pBaseInfo.select(0, QStringLiteral("PC_COUNT")), QStringLiteral("2"));
}

TEST_F(RstTablesTest, AllLicensedAndPrivacyEraseChangeOnlyTheirColumns)
{
    tables.allLicensed();
    EXPECT_EQ(counts(*rst), (Lines{"0:3:3", "1:2:2", "2:1:1", "3:0:0", "4:2:2"})) << "hidden rows included";

    const auto users = [&] {
        Lines out;
        for (int32_t i = 0; i < int32_t(rst->m_pUserInfo.getCount()); ++i)
            out.push_back(rst->m_pUserInfo.selectToStr(i).replace(u'\t', u'|').toStdString());
        return out;
    };
    const Lines before = users();
    EXPECT_FALSE(tables.eraseUserColumns(0)) << "an empty choice changes nothing";
    EXPECT_EQ(users(), before);
    ASSERT_TRUE(tables.eraseUserColumns(rsttables::kEraseIP));
    EXPECT_EQ(users(), (Lines{"0|영업부|MAC-01|김철수|Intel|macOS 13|0|-|i7",
                              "1|A&B <개발>|MAC-\"02\"|이'영희|ARM|macOS 14|1|-|M1", "2|총무부|MAC-03|박민수|Intel|macOS 12|0|-|i5"}));
    ASSERT_TRUE(tables.eraseUserColumns(rsttables::kEraseGroupName | rsttables::kEraseUserName
                                        | rsttables::kEraseComputerName));
    EXPECT_EQ(users()[1], "1|-|-|-|ARM|macOS 14|1|-|M1");
    EXPECT_EQ(rst->m_pPCHistory.getCount(), 11u);
}

TEST(RstTablesMenus, EnablingMatrix)
{
    using rsttables::Menu;
    struct Case {
        View view;
        Menu menu;
        bool clicked, upperSelected, needSave, merging;
        bool save, remove, add, submenu;
    };
    const Case cases[] = {
        // By software: the PC menu (lower table) adds PCs only with a software selected.
        {View::BySoftware, Menu::PC, true, true, true, false, true, true, true, false},
        {View::BySoftware, Menu::PC, true, false, true, false, true, true, false, false},
        {View::BySoftware, Menu::SW, false, false, false, false, false, false, false, true},
        {View::BySoftware, Menu::SW, true, true, true, true, false, true, false, true},
        // By PC: the PC menu (upper table) always adds a PC; the software menu's
        // submenu needs a selected PC.
        {View::ByPC, Menu::PC, false, false, true, false, true, false, true, false},
        {View::ByPC, Menu::SW, true, false, false, false, false, true, false, false},
        {View::ByPC, Menu::SW, true, true, true, false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.view) << int(c.menu) << c.clicked << c.upperSelected << c.needSave
                                          << c.merging);
        const rsttables::MenuState s =
            rsttables::menuEnabling(c.view, c.menu, c.clicked, c.upperSelected, c.needSave, c.merging);
        EXPECT_EQ(s.save, c.save);
        EXPECT_EQ(s.remove, c.remove);
        EXPECT_EQ(s.add, c.add);
        EXPECT_EQ(s.submenu, c.submenu);
    }
    EXPECT_EQ(rsttables::menuOf(View::BySoftware, Side::Upper), Menu::SW);
    EXPECT_EQ(rsttables::menuOf(View::BySoftware, Side::Lower), Menu::PC);
    EXPECT_EQ(rsttables::menuOf(View::ByPC, Side::Upper), Menu::PC);
    EXPECT_EQ(rsttables::menuOf(View::ByPC, Side::Lower), Menu::SW);
}

TEST(RstTablesNoDocument, NothingIsShownAndNothingChanges)
{
    RstTables tables;
    QAbstractItemModelTester tester(tables.model(Side::Upper), QAbstractItemModelTester::FailureReportingMode::Fatal);
    tables.setDocument(nullptr);
    EXPECT_EQ(tables.rowCount(Side::Upper), 0);
    EXPECT_FALSE(tables.move(true));
    EXPECT_FALSE(tables.deleteRows(Side::Upper, {0}));
    EXPECT_FALSE(tables.eraseUserColumns(rsttables::kEraseIP));
    EXPECT_EQ(tables.addUser(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("0")), -1);
    EXPECT_EQ(tables.addSoftware({rsttables::typedEntry("a", "b", "c", "d")}, {}, QStringLiteral("0")), 0);
}

} // namespace
