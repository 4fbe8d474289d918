// The main checklist and the user checklist: sections and columns, the lookups
// filled while reading, the messages of the main checklist and the silence of the
// user checklist, folding on save, the data folder.
#include "data/FileCheckList.h"
#include "data/PXUserDefaults.h"
#include "DataFileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using datafile::onlyWarning;
using datafile::writeSectionText;

namespace {

// Main checklist rows (17 values); rows 1 and 2 share an EXE_FILE in other case.
const QString kPhotoshop = QStringLiteral(
    "1\tAdobe\tPhotoshop\t24.0\tPhotoshop\tPhotoshop\t어도비\t포토샵\t1000000\t0\tG1\t그래픽\t1\t/Applications\tR\tW\tL");
// Its sixth value, KEYNOTE, equals that of kPages apart from case, while the product names differ.
// The two rows therefore collide by file name but not by property.
const QString kKeynote = QStringLiteral(
    "2\tApple\tKeynote\t13.1\tKeynote\tKEYNOTE\t애플\t키노트\t0\t1\tG2\t오피스\t2\t-\t-\t-\t-");
// As the last row of the main test it sits at position 2 with DB_ID 3, so a lookup that mixed up
// position and DB_ID would show.
const QString kPages = QStringLiteral(
    "3\tApple\tPages\t13.1\tPages\tkeynote\t애플\t페이지스\t0\t1\tG2\t오피스\t3\t-\t-\t-\t-");
// A user checklist row (16 values: no REG, WEB, LIC; FILE_SIZE and SHA1 instead).
const QString kUserRow = QStringLiteral(
    "U1\tAcme\tTool\t1.0\tTool\tTool\t애크미\t툴\t0\t2\t-\t-\t-\t/Applications\t12345\t"
    "da39a3ee5e6b4b0d3255bfef95601890afd80709");

// Builds the plain text of a checklist file with LF line ends. The header must bring its own
// newline, since #HEADER_END follows it directly; an empty header gives a section without records.
// Each row gets its newline here.
QString checklistText(const QString& header, const QStringList& rows)
{
    QString text = QStringLiteral("#HEADER_START\n") + header + QStringLiteral("#HEADER_END\n#CHECKLIST_START\n");
    for (const QString& r : rows)
        text += r + QLatin1Char('\n');
    return text + QStringLiteral("#CHECKLIST_END\n");
}

// The tests write a checklist file into the temporary folder, open it with FileCheckList or
// FileUserCheckList, and look at the tables, the lookups and the captured log. Both classes share
// the section layout but differ in the number of values in a row, and only the main one logs its
// failures. Saving is checked by reading the text back or by comparing bytes.
class ChecklistFilesTest : public datafile::TempDirTest {};

} // namespace

TEST_F(ChecklistFilesTest, MainChecklistReadsRowsAndFillsItsLookups)
{
    const QString file = path(QStringLiteral("macchecklist.dat"));
    // The user row stands between valid rows on purpose: a refused row takes no position, so
    // Keynote ends at 1 and Pages at 2.
    writeSectionText(file, checklistText(QStringLiteral("20240102030405\n"), {kPhotoshop, kUserRow, kKeynote, kPages}));

    // Started after the file is written, so only messages from reading are captured.
    platform::LogCapture log;
    FileCheckList list;
    ASSERT_TRUE(list.openWithFileName(file, true));
    // The 16-value row of a user checklist does not fit the main checklist.
    EXPECT_TRUE(onlyWarning(log, QStringLiteral(R"(^FileCheckList::openWithFileName \(\d+\) // CHECKLIST INSERT FAIL : )")
                                     + QRegularExpression::escape(kUserRow) + QLatin1Char('$')));
    EXPECT_EQ(log.messages().first(), QStringLiteral("FileCheckList:openWithFileName:") + platform::loggedFile(file));

    EXPECT_EQ(list.m_pHeader.select(0, QStringLiteral("Version")), QStringLiteral("20240102030405"));
    ASSERT_EQ(list.m_pCheckList.getCount(), 3u);
    EXPECT_EQ(list.m_pCheckList.getAt(2), kPages.split(QLatin1Char('\t')));
    EXPECT_EQ(list.m_pCheckList.select(0, QStringLiteral("LIC")), QStringLiteral("L"));
    // Addresses are compared: the call returns the list's own table and not a copy. The tag comes
    // without _START or _END and its case matters, as the null result for #checklist shows.
    EXPECT_EQ(list.getTableByTag(QStringLiteral("#HEADER")), &list.m_pHeader);
    EXPECT_EQ(list.getTableByTag(QStringLiteral("#CHECKLIST")), &list.m_pCheckList);
    EXPECT_EQ(list.getTableByTag(QStringLiteral("#checklist")), nullptr);

    // The values are row positions, not DB_IDs, and -1 means not found.
    struct Lookup {
        const char* what;
        int32_t got;
        int32_t expected;
    };
    // Evaluated here, after the file was read. Keynote is entered under its file name with
    // position 1, then Pages overwrites it with 2, as the case is ignored. A property is company,
    // product, version and the fifth column joined by tabs; "Apple, Pages, 13.1" lacks the last
    // and finds nothing. "Tool" belongs to the refused user row, so its -1 shows that such a row
    // leaves no entry behind.
    const Lookup lookups[] = {
        {"file name, other case: the later row wins", list.getIdByFileName(QStringLiteral("Keynote")), 2},
        {"file name, upper case", list.getIdByFileName(QStringLiteral("KEYNOTE")), 2},
        {"file name", list.getIdByFileName(QStringLiteral("photoshop")), 0},
        {"unknown file name", list.getIdByFileName(QStringLiteral("Tool")), -1},
        {"property in other case", list.getIdByProperty(QStringLiteral("ADOBE\tphotoshop\t24.0\tPHOTOSHOP")), 0},
        {"property", list.getIdByProperty(QStringLiteral("Apple\tPages\t13.1\tPages")), 2},
        {"property of three values", list.getIdByProperty(QStringLiteral("Apple\tPages\t13.1")), -1},
        {"DB_ID", list.getIndex(QStringLiteral("2")), 1},
        {"unknown DB_ID", list.getIndex(QStringLiteral("U1")), -1},
    };
    for (const Lookup& l : lookups)
        EXPECT_EQ(l.got, l.expected) << l.what;

    list.initCompanyAndProduct();
    list.initCompanyAndProduct(); // emptied first, not appended twice
    // Taken from the seventh and eighth columns, the Korean names, one entry for each row. The
    // repeated company is kept, so both lists line up with the table.
    EXPECT_EQ(list.m_pArrCompany, (QStringList{QStringLiteral("어도비"), QStringLiteral("애플"), QStringLiteral("애플")}));
    EXPECT_EQ(list.m_pArrProduct,
              (QStringList{QStringLiteral("포토샵"), QStringLiteral("키노트"), QStringLiteral("페이지스")}));
}

TEST_F(ChecklistFilesTest, UserChecklistTakesSixteenValuesSilently)
{
    const QString file = path(QStringLiteral("userchecklist.dat"));
    // The 17-value row comes second, so dropping it must not disturb the row already read.
    writeSectionText(file, checklistText(QStringLiteral("1\n"), {kUserRow, kPhotoshop}));

    platform::LogCapture log;
    FileUserCheckList list;
    ASSERT_TRUE(list.openWithFileName(file, true));
    EXPECT_TRUE(onlyWarning(log, QString())); // the 17-value row is dropped without a word
    ASSERT_EQ(list.m_pCheckList.getCount(), 1u);
    EXPECT_EQ(list.m_pCheckList.select(0, QStringLiteral("SHA1")),
              QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    EXPECT_EQ(list.m_pCheckList.select(0, QStringLiteral("FILE_SIZE")), QStringLiteral("12345"));
    // REG exists in the main checklist only; an unknown field gives -1.
    EXPECT_EQ(list.m_pCheckList.getFieldIndex(QStringLiteral("REG")), -1);
    EXPECT_EQ(list.getIdByFileName(QStringLiteral("TOOL")), 0);
    EXPECT_EQ(list.getIdByProperty(QStringLiteral("acme\ttool\t1.0\ttool")), 0);
    EXPECT_EQ(list.getIndex(QStringLiteral("U1")), 0);
    // Unlike the file name and property lookups above, the DB_ID lookup respects case.
    EXPECT_EQ(list.getIndex(QStringLiteral("u1")), -1);
    EXPECT_FALSE(list._new());

    // Typed values: a control character would split the record, so it becomes a space.
    list.changeValue(0, QStringLiteral("New\tCo"), QStringLiteral("P"), QStringLiteral("2.0"), QStringLiteral("O"),
                     QStringLiteral("E\r\n"), QStringLiteral("DC"), QStringLiteral("DP"), QStringLiteral("99"));
    // Each control character is replaced by itself: the tab in "New\tCo" gives one space, and
    // "E\r\n" gives "E" with two. The eight typed values go into columns two to nine; the DB_ID in
    // front and the seven values behind stay as read.
    EXPECT_EQ(list.m_pCheckList.getAt(0),
              (QStringList{"U1", "New Co", "P", "2.0", "O", "E  ", "DC", "DP", "99", "2", "-", "-", "-",
                           "/Applications", "12345", "da39a3ee5e6b4b0d3255bfef95601890afd80709"}));
    list.changeValue(5, QStringLiteral("x"), {}, {}, {}, {}, {}, {}, {}); // no such row: nothing changes
    EXPECT_EQ(list.m_pCheckList.getCount(), 1u);
}

TEST_F(ChecklistFilesTest, HeaderSectionKeepsItsLastRecord)
{
    struct Case {
        const char* what;
        QString header;
        QString version;
    };
    // A header record is cut to the single Version column, whereas a checklist row with a wrong
    // number of values is refused. With no record, select() answers with Table::kOutOfBounds.
    const Case cases[] = {
        {"one record", QStringLiteral("20240101000000\n"), QStringLiteral("20240101000000")},
        {"two records: the second", QStringLiteral("20230101000000\n20240101000000\n"), QStringLiteral("20240101000000")},
        {"no record", QString(), Table::kOutOfBounds},
        {"extra values cut", QStringLiteral("v\textra\n"), QStringLiteral("v")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("h.dat"));
        writeSectionText(file, checklistText(c.header, {kKeynote}));
        FileCheckList list;
        // Opening succeeds in all four cases, even without a header record.
        ASSERT_TRUE(list.openWithFileName(file, true));
        EXPECT_EQ(list.m_pHeader.select(0, QStringLiteral("Version")), c.version);
        EXPECT_EQ(list.m_pCheckList.getCount(), 1u);
    }
}

TEST_F(ChecklistFilesTest, SectionOrderDoesNotMatterAndTheLastStartTagWins)
{
    struct Case {
        const char* what;
        QString text;
        QList<QStringList> rows;
    };
    // In the second case the first start tag has no end tag: the Keynote record after it is given
    // up when the second start tag comes, and only Pages remains.
    const Case cases[] = {
        {"checklist before header",
         fixture::withCrLf(QStringLiteral("#CHECKLIST_START\n") + kKeynote
                           + QStringLiteral("\n#CHECKLIST_END\n#HEADER_START\n9\n#HEADER_END\n")),
         {kKeynote.split('\t')}},
        {"two start tags: only the records after the second",
         fixture::withCrLf(QStringLiteral("#HEADER_START\n9\n#HEADER_END\n#CHECKLIST_START\n") + kKeynote
                           + QStringLiteral("\n#CHECKLIST_START\n") + kPages + QStringLiteral("\n#CHECKLIST_END\n")),
         {kPages.split('\t')}},
        {"LF-only line ends", checklistText(QStringLiteral("9\n"), {kKeynote}),
         {kKeynote.split('\t')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("o.dat"));
        // Written exactly as given, line ends included.
        ASSERT_TRUE(fixture::writeFile(file, fixture::scrambleText(c.text)));
        // None of these layouts may cause a warning, so the log is checked along with the rows.
        platform::LogCapture log;
        FileCheckList list;
        ASSERT_TRUE(list.openWithFileName(file, true));
        EXPECT_TRUE(onlyWarning(log, QString()));
        EXPECT_EQ(list.m_pHeader.select(0, QStringLiteral("Version")), QStringLiteral("9"));
        // Whole rows are compared, so a surplus or missing record fails as well as a wrong value.
        EXPECT_EQ(list.m_pCheckList.m_arrData(), c.rows);
    }
}

TEST_F(ChecklistFilesTest, IndexMapIsBuiltOnceOnFirstUse)
{
    const QStringList keynote = kKeynote.split(QLatin1Char('\t'));
    const QStringList pages = kPages.split(QLatin1Char('\t'));
    FileCheckList list;
    // A lookup in an empty table must leave the map unbuilt; otherwise the rows added next would
    // never be found.
    EXPECT_EQ(list.getIndex(QStringLiteral("2")), -1); // empty table: no map yet
    EXPECT_TRUE(list.m_pDicDbToIdx.isEmpty());
    ASSERT_EQ(list.m_pCheckList.add(keynote), 0);
    EXPECT_EQ(list.getIndex(QStringLiteral("2")), 0); // built now
    // The 0 reports success and is not a position: this row lands at position 1 and the call still
    // returns 0.
    ASSERT_EQ(list.m_pCheckList.add(pages), 0);
    EXPECT_EQ(list.m_pCheckList.getCount(), 2u);
    // The map was built when Keynote was the only row, so it knows DB_ID 2 alone. All rows must be
    // in the table before the first getIndex() call.
    EXPECT_EQ(list.getIndex(QStringLiteral("3")), -1); // and not rebuilt for later rows

    // The user checklist follows the same rule: a miss on the empty table, then a hit once a row
    // is there.
    FileUserCheckList user;
    EXPECT_EQ(user.getIndex(QStringLiteral("U1")), -1);
    ASSERT_EQ(user.m_pCheckList.add(kUserRow.split(QLatin1Char('\t'))), 0);
    EXPECT_EQ(user.getIndex(QStringLiteral("U1")), 0);
}

TEST_F(ChecklistFilesTest, FailuresAreLoggedByTheMainChecklistOnly)
{
    // A well-formed header, so the failures that use it come from the checklist section alone.
    const QString header = QStringLiteral("#HEADER_START\n1\n#HEADER_END\n");
    struct Case {
        const char* what;
        std::optional<QString> text; // none: no file
        QString mainMessage;
    };
    // No text and empty text are different cases: the first writes no file, the second writes one
    // with nothing in it. The patterns are anchored at both ends and leave only the number in
    // parentheses open, so the rest of each message must match character for character.
    const Case cases[] = {
        {"missing file", std::nullopt,
         QStringLiteral(R"(^FileCheckList::openWithFileName\(\d+\) // CHECKLIST FILE OPEN FAIL\. error code\? 0$)")},
        {"empty file", QString(),
         QStringLiteral(R"(^FileCheckList:FileCheckList::openWithFileName\(\d+\) // CHECKLIST DECRYPT FAIL\.$)")},
        {"no checklist section", header,
         QStringLiteral(R"(^FileCheckList::openWithFileName \(\d+\) // ERROR: CHECKLIST DAMAGED$)")},
        {"end tag before start tag", header + QStringLiteral("#CHECKLIST_END\n#CHECKLIST_START\n"),
         QStringLiteral(R"(^FileCheckList::openWithFileName \(\d+\) // ERROR: CHECKLIST DAMAGED$)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own file name, so the missing file cannot be found as a leftover of
        // another case.
        const QString file = path(QString::fromLatin1(c.what));
        if (c.text) {
            ASSERT_TRUE(fixture::writeFile(file, fixture::scrambleText(fixture::withCrLf(*c.text))));
        }
        {
            // Each class gets its own block and its own capture, so the warning of the main
            // checklist is not counted against the silent one.
            platform::LogCapture log;
            FileCheckList list;
            EXPECT_FALSE(list.openWithFileName(file, true));
            EXPECT_TRUE(onlyWarning(log, c.mainMessage));
            // Two of the texts hold a valid header record, yet the count is 0: a failed open
            // leaves no partly filled list and no file name behind.
            EXPECT_EQ(list.m_pHeader.getCount(), 0u);
            EXPECT_EQ(list.getFileName(), QString());
        }
        {
            platform::LogCapture log;
            FileUserCheckList list;
            EXPECT_FALSE(list.openWithFileName(file, true));
            EXPECT_TRUE(onlyWarning(log, QString()));
        }
    }

    platform::LogCapture log;
    FileCheckList never;
    // save() writes to the name remembered from opening; this list was never opened, so it has
    // none and fails.
    EXPECT_FALSE(never.save());
    EXPECT_TRUE(onlyWarning(log, QStringLiteral(R"(^FileCheckList::save\(\d+\) // CheckList file does not open\.$)")));
    // Removes the warning just checked, which would otherwise be found again in the check of the
    // user checklist.
    log.clear();
    FileUserCheckList neverUser;
    EXPECT_FALSE(neverUser.save());
    EXPECT_TRUE(onlyWarning(log, QString()));
}

TEST_F(ChecklistFilesTest, SavedTextIsFoldedAndReadsBack)
{
    FileCheckList list;
    list.m_pHeader.add(QStringList{QStringLiteral("20240102030405")});
    QStringList row = kPhotoshop.split(QLatin1Char('\t'));
    row[1] = QStringLiteral("Crème Café");
    ASSERT_EQ(list.m_pCheckList.add(row), 0);
    const QString file = path(QStringLiteral("saved.dat"));
    ASSERT_TRUE(list.saveAsFileName(file, true));

    QStringList folded = row;
    // Saving uses the caseless folding, where the accented letters take the upper-case rule:
    // "Crème Café" becomes "CrEme CafE". The other values hold nothing that folding changes, and
    // Korean text passes through.
    folded[1] = QStringLiteral("CrEme CafE");
    EXPECT_EQ(datafile::readSectionText(file),
              QStringLiteral("#HEADER_START\r\n20240102030405\r\n#HEADER_END\r\n#CHECKLIST_START\r\n")
                  + folded.join(QLatin1Char('\t')) + QStringLiteral("\r\n#CHECKLIST_END\r\n"));

    FileCheckList back;
    ASSERT_TRUE(back.openWithFileName(file, true));
    // The file holds only the folded text, so reading gives that and not what was put into the
    // table.
    EXPECT_EQ(back.m_pCheckList.getAt(0), folded);
    EXPECT_EQ(back.getIdByProperty(QStringLiteral("CREME CAFE\tPhotoshop\t24.0\tPhotoshop")), 0);

    // Saving empty tables writes the tags alone.
    FileUserCheckList empty;
    const QString emptyFile = path(QStringLiteral("empty.dat"));
    ASSERT_TRUE(empty.saveAsFileName(emptyFile, true));
    EXPECT_EQ(datafile::readSectionText(emptyFile),
              QStringLiteral("#HEADER_START\r\n#HEADER_END\r\n#CHECKLIST_START\r\n#CHECKLIST_END\r\n"));
}

TEST_F(ChecklistFilesTest, GoldenFileFromAnIndependentWriter)
{
    const QString text = checklistText(QStringLiteral("20240102030405\n"), {kPhotoshop, kKeynote});
    const QByteArray golden = datafile::pythonGolden(fixture::withCrLf(text));
    // An empty result would mean the Python writer produced nothing, and the comparisons below
    // would have no reference.
    ASSERT_FALSE(golden.isEmpty());
    const QString file = path(QStringLiteral("golden.dat"));
    ASSERT_TRUE(fixture::writeFile(file, golden));

    FileCheckList read;
    ASSERT_TRUE(read.openWithFileName(file, true));
    EXPECT_EQ(read.m_pCheckList.getAt(0), kPhotoshop.split(QLatin1Char('\t')));
    EXPECT_EQ(read.m_pCheckList.getAt(1), kKeynote.split(QLatin1Char('\t')));

    // The other direction: what was read is written again and must match the reference byte for
    // byte. This can hold only because neither row contains a letter that folding would change.
    const QString ours = path(QStringLiteral("ours.dat"));
    ASSERT_TRUE(read.saveAsFileName(ours, true));
    EXPECT_EQ(*fixture::readFile(ours), golden);
}

TEST_F(ChecklistFilesTest, RelativeNamesLiveInTheDataFolder)
{
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    const QString folder = settings->libraryPath();
    // The tests below use the settings' own library folder and not the temporary one. mkpath()
    // also succeeds when the folder is already there.
    ASSERT_TRUE(QDir().mkpath(folder));

    FileCheckList main;
    main.m_pHeader.add(QStringList{QStringLiteral("v")});
    // With false the name is taken relative to the library folder; with true, as in the other
    // tests, it is used as given.
    ASSERT_TRUE(main.saveAsFileName(QStringLiteral("macchecklist.dat"), false));
    EXPECT_TRUE(QFile::exists(settings->checkListFilePath()));
    FileCheckList mainBack;
    ASSERT_TRUE(mainBack.openWithFileName(QStringLiteral("macchecklist.dat"), false));
    EXPECT_EQ(mainBack.getFileName(), folder + QStringLiteral("/macchecklist.dat"));

    FileUserCheckList user;
    ASSERT_TRUE(user.m_pCheckList.add(kUserRow.split(QLatin1Char('\t'))) == 0);
    ASSERT_TRUE(user.saveAsFileName(QStringLiteral("userchecklist.dat"), false));
    FileUserCheckList userBack;
    // Saved by its short name and read by its full path: both must lead to the same file.
    ASSERT_TRUE(userBack.openWithFileName(settings->userCheckListFilePath(), true));
    EXPECT_EQ(userBack.m_pCheckList.getCount(), 1u);
    // No name is passed: the full path from opening was remembered, and saving leaves it
    // unchanged.
    EXPECT_TRUE(userBack.save()); // back to where it was read
    EXPECT_EQ(userBack.getFileName(), settings->userCheckListFilePath());
}
