// The filter list, the font checklist, the package list and the edition list: their
// sections, lookups, the package list's messages and folder creation, the silence of
// the other three, folding on save and the data folder.
#include "data/CommonLib.h"
#include "data/FileCheckList.h"
#include "data/FileEdition.h"
#include "data/FileFilter.h"
#include "data/FileFontList.h"
#include "data/FilePackage.h"
#include "data/PXUserDefaults.h"
#include "DataFileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using datafile::onlyWarning;
using datafile::writeSectionText;

namespace {

// Three tests share this text, and the failure cases cut it up by exact substrings. "\t1\t21;22\n"
// must occur only in the P2 package row and "21;22;\n" only in the last sub row, or one edit would
// spoil two records. The two packages and three sub rows are also the five records that the count
// in the failure test rests on.
const QString kPackageText = QStringLiteral(
    "#HEADER_START\n2024\n#HEADER_END\n"
    "#PACKAGE_START\n"
    "P1\tMicrosoft\tOffice\t0\tG1\t오피스\t1\t11;12;13\n"
    "P2\tAdobe\tCreative Suite\t0\tG2\t그래픽\t1\t21;22\n"
    "#PACKAGE_END\n"
    "#SUB_START\n"
    "P1\tPro\t500000\t11;12;13;\n"
    "P1\t-\t300000\t11;12;\n"
    "P2\t\t900000\t21;22;\n"
    "#SUB_END\n");

class ReferenceListsTest : public datafile::TempDirTest {};

} // namespace

TEST_F(ReferenceListsTest, FilterListDropsShortRowsSilentlyAndLooksUpCaseless)
{
    const QString file = path(QStringLiteral("macfilterlist.dat"));
    // The Mail row has three values where the section takes four, so it is dropped and the rows
    // after it move up. The lower-case Safari row therefore gets index 1 and the Korean row index
    // 2, not 2 and 3.
    writeSectionText(file, QStringLiteral("#HEADER_START\n7\n#HEADER_END\n#SWLIST_START\n"
                                          "Apple\tSafari\t17.0\tSafari\n"
                                          "Apple\tMail\t16.0\n"
                                          "apple\tSAFARI\t17.0\tsafari\n"
                                          "한글과컴퓨터\t한컴오피스\t-\t-\n"
                                          "#SWLIST_END\n"));
    // The capture has to stand before the open, because a message about a dropped row would be
    // logged while the file is read.
    platform::LogCapture log;
    FileFilter filter;
    ASSERT_TRUE(filter.openWithFileName(file, true));
    EXPECT_TRUE(onlyWarning(log, QString()));
    EXPECT_EQ(filter.m_pHeader.select(0, QStringLiteral("Version")), QStringLiteral("7"));
    ASSERT_EQ(filter.m_pSWList.getCount(), 3u);
    EXPECT_EQ(filter.getTableByTag(QStringLiteral("#SWLIST")), &filter.m_pSWList);

    // A key is the four values of a row joined with tabs, in column order; -1 means that no row
    // has that key.
    struct Case {
        QString key;
        int32_t row;
    };
    // The two Safari rows differ only in case, so they fall on one key, and index 0 can no longer
    // be reached through it. The Mail key finds nothing because its row was dropped on reading.
    // The three-part Safari key shows that the start of a key is not enough for a match.
    const Case cases[] = {
        {QStringLiteral("Apple\tSafari\t17.0\tSafari"), 1}, // the later row wins
        {QStringLiteral("APPLE\tsafari\t17.0\tSAFARI"), 1},
        {QStringLiteral("한글과컴퓨터\t한컴오피스\t-\t-"), 2},
        {QStringLiteral("Apple\tMail\t16.0"), -1},
        {QStringLiteral("Apple\tSafari\t17.0"), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter.getIdByFilter(c.key), c.row) << c.key.toStdString();
}

TEST_F(ReferenceListsTest, FontChecklistLooksUpFileNamesAndIds)
{
    // Both font rows carry exactly 17 values, the width of the section that is checked below. A
    // column added to the list means a value added here, or the rows are refused.
    const QString font1 = QStringLiteral("F1\tSandoll\t산돌고딕\t1.0\tSDGothic.otf\tSDGothic.otf\t산돌\t산돌고딕\t"
                                         "50000\t폰트\tG9\t폰트\t1\t-\t-\t-\t-");
    // The file name differs from the first font's only in case, so both rows compete for the same
    // lookup entry.
    const QString font2 = QStringLiteral("F2\tSandoll\t산돌명조\t1.0\tsdgothic.OTF\tsdgothic.OTF\t산돌\t산돌명조\t"
                                         "50000\t폰트\tG9\t폰트\t2\t-\t-\t-\t-");
    const QString file = path(QStringLiteral("fontchecklist.dat"));
    // The refused F3 row stands between the good ones on purpose: the second font must get index
    // 1, its place in the table, and not 2, its place in the file.
    writeSectionText(file, QStringLiteral("#HEADER_START\n3\n#HEADER_END\n#CHECKLIST_START\n") + font1
                               + QStringLiteral("\nF3\ttoo\tshort\n") + font2 + QStringLiteral("\n#CHECKLIST_END\n"));
    platform::LogCapture log;
    FileFontList fonts;
    ASSERT_TRUE(fonts.openWithFileName(file, true));
    EXPECT_TRUE(onlyWarning(log, QString()));
    ASSERT_EQ(fonts.m_pFontList.getCount(), 2u);
    EXPECT_EQ(fonts.m_pFontList.getFields().size(), 17);
    EXPECT_EQ(fonts.getTableByTag(QStringLiteral("#CHECKLIST")), &fonts.m_pFontList);
    // The lookup ignores case and the later of two equal names wins, hence row 1 although the
    // first font has the same name.
    EXPECT_EQ(fonts.getIdByFileName(QStringLiteral("SDGOTHIC.otf")), 1);
    EXPECT_EQ(fonts.getIdByFileName(QStringLiteral("other.otf")), -1);
    // Unlike file names, ids are compared with their case: "F1" is found and "f1" is not.
    EXPECT_EQ(fonts.getIndex(QStringLiteral("F1")), 0);
    EXPECT_EQ(fonts.getIndex(QStringLiteral("f1")), -1);
    EXPECT_EQ(fonts.getIndex(QStringLiteral("F3")), -1);
}

TEST_F(ReferenceListsTest, PackageListNamesEditionsAndFindsPackages)
{
    const QString file = path(QStringLiteral("macpcklist.dat"));
    writeSectionText(file, kPackageText);
    platform::LogCapture log;
    FilePackage packages;
    ASSERT_TRUE(packages.openWithFileName(file, true));
    EXPECT_TRUE(onlyWarning(log, QString()));
    EXPECT_TRUE(packages.getPackageIds().isEmpty()); // nothing fills the package-id map
    EXPECT_EQ(packages.getTableByTag(QStringLiteral("#SUB")), &packages.m_pSub);
    EXPECT_EQ(packages.getTableByTag(QStringLiteral("#PACKAGE")), &packages.m_pPackage);

    // Both numbers are row indexes, the first into the package table and the second into the sub
    // table; neither is an id from the file.
    struct Name {
        int32_t package;
        int32_t sub;
        QString expected;
    };
    // The edition's name goes in parentheses after the product unless it is empty or "-". Sub row
    // 9 does not exist, since there are only rows 0 to 2. The table then answers its out-of-bounds
    // text, which is neither empty nor "-", and so it ends up in the parentheses like a name.
    const Name names[] = {
        {0, 0, QStringLiteral("Office(Pro)")},
        {0, 1, QStringLiteral("Office")},         // NAME "-"
        {1, 2, QStringLiteral("Creative Suite")}, // NAME empty
        {0, 9, QStringLiteral("Office(") + Table::kOutOfBounds + QLatin1Char(')')},
    };
    for (const Name& n : names)
        EXPECT_EQ(packages.getProductNameByPackageIndex(n.package, n.sub), n.expected);

    // The viewer's road: a "#SUB" row's package by its PACKAGE_ID.
    const int32_t p = packages.getPackageIndex(packages.m_pSub.select(2, QStringLiteral("PACKAGE_ID")));
    // Sub row 2 carries the id P2, which is the second package row, so the answer is 1.
    EXPECT_EQ(p, 1);
    EXPECT_EQ(packages.getPackageIndex(QStringLiteral("P1")), 0);
    EXPECT_EQ(packages.getPackageIndex(QStringLiteral("p1")), -1); // case kept
    EXPECT_EQ(packages.getPackageIndex(QStringLiteral("P3")), -1);

    // A list that was never opened answers -1 as well. The map is looked at after the lookup, so a
    // lookup that put in an entry for the unknown id, as the index operator of a Qt map does,
    // would fail here.
    FilePackage empty;
    EXPECT_EQ(empty.getPackageIndex(QStringLiteral("P1")), -1);
    EXPECT_TRUE(empty.m_pDicPackageId2Idx.isEmpty());
}

TEST_F(ReferenceListsTest, PackageListLogsEveryFailure)
{
    // Each expected message starts with this pattern. The number in parentheses after the method's
    // name may be any, so the test does not depend on its value.
    const QString op = QStringLiteral(R"(^FilePackage::openWithFileName\(\d+\) // )");
    // No text and an empty text are different cases: the first writes no file at all, the second
    // writes a file from an empty string.
    struct Case {
        const char* what;
        std::optional<QString> text; // none: no file
        bool answer;
        QString message;
    };
    // A missing section makes the open fail, while a bad row only costs that row and the open
    // still succeeds. The dot must match line breaks in the "#SUB_START.*" pattern, or only the
    // tag line would go and the rows would stay. The short package row keeps six of its eight
    // values; the long sub row gets a fifth value where four belong. Too many values are thus
    // refused just like too few.
    const Case cases[] = {
        {"missing file", std::nullopt, false, op + QStringLiteral(R"(ERROR : file open fail\.\(error code: 0\)$)")},
        {"empty file", QString(), false, op + QStringLiteral(R"(ERROR : PACKAGE FILE DECRYPT FAIL\.$)")},
        {"no sub section", QString(kPackageText).remove(QRegularExpression(QStringLiteral("#SUB_START.*"),
                                                                          QRegularExpression::DotMatchesEverythingOption)),
         false, op + QStringLiteral(R"(PACKAGE_DAMAGED\.$)")},
        {"no header section",
         QString(kPackageText).remove(QStringLiteral("#HEADER_START\n2024\n#HEADER_END\n")), false,
         op + QStringLiteral(R"(PACKAGE_DAMAGED\.$)")},
        {"short package row", QString(kPackageText).replace(QStringLiteral("\t1\t21;22\n"), QStringLiteral("\n")),
         true, op + QStringLiteral(R"(PACKAGE DATA INSERT FAIL$)")},
        {"long sub row", QString(kPackageText).replace(QStringLiteral("21;22;\n"), QStringLiteral("21;22;\textra\n")),
         true, op + QStringLiteral(R"(SUB PACKAGE DATA INSERT FAIL$)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a file name of its own, so the missing file cannot be found as a leftover
        // of another case.
        const QString file = path(QString::fromLatin1(c.what));
        if (c.text) {
            // The line ends are changed before the scrambling, as they belong to the text itself;
            // done afterwards, the change would work on scrambled bytes.
            ASSERT_TRUE(fixture::writeFile(file, fixture::scrambleText(fixture::withCrLf(*c.text))));
        }
        platform::LogCapture log;
        FilePackage packages;
        EXPECT_EQ(packages.openWithFileName(file, true), c.answer);
        EXPECT_TRUE(onlyWarning(log, c.message));
        // Two packages and three sub rows make five records, and each successful case spoils one.
        // On failure both tables must be empty, even when only "#SUB" is missing and the package
        // rows are good: a damaged file is not read in part.
        if (c.answer)
            EXPECT_EQ(packages.m_pPackage.getCount() + packages.m_pSub.getCount(), 4u); // one of five dropped
        else
            EXPECT_EQ(packages.m_pPackage.getCount() + packages.m_pSub.getCount(), 0u);
    }
}

TEST_F(ReferenceListsTest, EditionListKeepsTheFirstRowOfAnId)
{
    const QString file = path(QStringLiteral("edition.dat"));
    // Of these four rows the third is too short and is dropped, so the table holds Standard at 0,
    // Pro at 1 and the complete Lite row at 2.
    writeSectionText(file, QStringLiteral("#HEADER_START\n1\n#HEADER_END\n#EDITION_START\n"
                                          "E1\tStandard\t100\tstd.app\n"
                                          "e1\tPro\t200\tpro.app\n"
                                          "E2\tLite\t50\n"
                                          "E2\tLite\t50\tlite.app\n"
                                          "#EDITION_END\n"));
    platform::LogCapture log;
    FileEdition editions;
    ASSERT_TRUE(editions.openWithFileName(file, true));
    EXPECT_TRUE(onlyWarning(log, QString()));
    ASSERT_EQ(editions.m_pEdition.getCount(), 3u);
    // Ids are keyed in lower case and the first row keeps its key, the reverse of the filter list,
    // where the later one wins. "E1" and "e1" share the key "e1", which stays at 0; overwriting
    // would give 1.
    EXPECT_EQ(editions.m_pDicDBId.value(QStringLiteral("e1"), -1), 0);
    // The Pro row does not get a key but still takes its place in the table, so Lite is at 2. The
    // map has two entries for three rows, and its size must not be taken for the row count.
    EXPECT_EQ(editions.m_pDicDBId.value(QStringLiteral("e2"), -1), 2);
    EXPECT_EQ(editions.m_pDicDBId.size(), 2);
    EXPECT_EQ(editions.selectEdition(QStringLiteral("Standard"), QStringLiteral("E1")), -1);
    EXPECT_EQ(editions.getTableByTag(QStringLiteral("#EDITION")), &editions.m_pEdition);
}

// Every reference list: silent or not as its kind says, folded on save, the tags
// alone when empty, and relative names in the data folder.
TEST_F(ReferenceListsTest, CommonBehaviourOfEachList)
{
    // A factory instead of an object, because each step below needs a list that has read or saved
    // nothing yet.
    struct Kind {
        const char* name;
        std::function<std::unique_ptr<FileFramework>()> make;
        QString bodyTags; // the sections after "#HEADER", in order
        bool logs;
    };
    const Kind kinds[] = {
        {"filter", [] { return std::make_unique<FileFilter>(); }, QStringLiteral("#SWLIST"), false},
        {"fonts", [] { return std::make_unique<FileFontList>(); }, QStringLiteral("#CHECKLIST"), false},
        {"packages", [] { return std::make_unique<FilePackage>(); }, QStringLiteral("#PACKAGE #SUB"), true},
        {"editions", [] { return std::make_unique<FileEdition>(); }, QStringLiteral("#EDITION"), false},
    };
    const QString folder = PXUserDefaults::standardUserDefaults()->libraryPath();
    // The folder must exist before the loop: of these lists only the package list makes it on
    // saving, and the others would fail on the relative name.
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const QStringList bodyTags = k.bodyTags.split(QLatin1Char(' '));

        // Empty tables: only the tags, in section order.
        QString emptyText = QStringLiteral("#HEADER_START\r\n#HEADER_END\r\n");
        // For the packages this gives the "#PACKAGE" pair and then the "#SUB" pair after the
        // header. The order in bodyTags is therefore part of what is compared.
        for (const QString& t : bodyTags)
            emptyText += t + QStringLiteral("_START\r\n") + t + QStringLiteral("_END\r\n");
        std::unique_ptr<FileFramework> empty = k.make();
        const QString name = QStringLiteral("%1.dat").arg(QLatin1String(k.name));
        // With false the name is taken relative to the data folder, with true it is a full path.
        // The file is read back by its full path, which proves where it went.
        ASSERT_TRUE(empty->saveAsFileName(name, false));
        EXPECT_EQ(datafile::readSectionText(folder + QLatin1Char('/') + name), emptyText);
        std::unique_ptr<FileFramework> reopened = k.make();
        // A file of bare tags is complete: a section without records is not a missing section.
        EXPECT_TRUE(reopened->openWithFileName(name, false));
        EXPECT_EQ(reopened->getFileName(), folder + QLatin1Char('/') + name);

        // Folded: the header value comes back without its accents.
        std::unique_ptr<FileFramework> folded = k.make();
        const QString accented = QStringLiteral("Édition");
        const QString plain = CommonLib::encodingForSpecialCharacter(accented);
        // If the folding left this text as it was, the comparison below would hold for a list that
        // does not fold at all.
        ASSERT_NE(plain, accented);
        folded->getTableByTag(QStringLiteral("#HEADER"))->add(QStringList{accented});
        const QString full = path(name);
        ASSERT_TRUE(folded->saveAsFileName(full, true));
        EXPECT_TRUE(datafile::readSectionText(full).startsWith(QStringLiteral("#HEADER_START\r\n") + plain
                                                                + QStringLiteral("\r\n")));

        // Missing, empty and damaged files: only the package list says so.
        platform::LogCapture log;
        std::unique_ptr<FileFramework> missing = k.make();
        EXPECT_FALSE(missing->openWithFileName(path(QStringLiteral("none.dat")), true));
        const QString broken = path(QStringLiteral("broken.dat"));
        // Only the header section is there, so the file is damaged for each of the four lists,
        // whatever body sections it needs.
        writeSectionText(broken, QStringLiteral("#HEADER_START\n1\n#HEADER_END\n"));
        std::unique_ptr<FileFramework> damaged = k.make();
        EXPECT_FALSE(damaged->openWithFileName(broken, true));
        // The package list owes one message for the missing file and one for the damaged file. The
        // capture is new for each kind, so nothing is carried over from the previous one.
        EXPECT_EQ(datafile::warnings(log).size(), k.logs ? 2 : 0) << datafile::warnings(log).join('\n').toStdString();
        // The count checked after this stays at two for the package list too, so a refused save
        // adds no message.
        EXPECT_FALSE(missing->save()); // never opened: silent
        EXPECT_EQ(datafile::warnings(log).size(), k.logs ? 2 : 0);
    }
}

TEST_F(ReferenceListsTest, PackageListSaveMakesItsFolder)
{
    FilePackage packages;
    packages.m_pHeader.add(QStringList{QStringLiteral("1")});
    packages.m_pPackage.add(QStringList{"P1", "MS", "Office", "0", "G1", "g", "1", "11;12"});
    // None of the three folders exists yet, so the save has to make the whole chain and not just
    // the last one.
    const QString file = path(QStringLiteral("a/b/c/macpcklist.dat"));
    ASSERT_TRUE(packages.saveAsFileName(file, true));
    FilePackage back;
    ASSERT_TRUE(back.openWithFileName(file, true));
    EXPECT_EQ(back.m_pPackage.getAt(0), packages.m_pPackage.getAt(0));

    // The other lists do not make folders: the save fails and leaves nothing behind.
    FileFilter filter;
    EXPECT_FALSE(filter.saveAsFileName(path(QStringLiteral("x/y/macfilterlist.dat")), true));
    // The topmost folder is checked, since a list that made "x" and then failed at "y" would still
    // leave something behind.
    EXPECT_FALSE(QDir(path(QStringLiteral("x"))).exists());

    // A folder that cannot be made (its parent is a file): NO, and the file untouched.
    const QString blocker = path(QStringLiteral("blocker"));
    ASSERT_TRUE(fixture::writeFile(blocker, "keep"));
    // The path runs through a plain file, so "sub" cannot be made below it. The save must answer
    // false and must not clear the way by replacing that file.
    EXPECT_FALSE(packages.saveAsFileName(blocker + QStringLiteral("/sub/macpcklist.dat"), true));
    EXPECT_EQ(*fixture::readFile(blocker), QByteArray("keep"));
}

// One golden file per layout, written by the independent Python writer: each list
// reads it into the right columns and writes the same bytes back.
TEST_F(ReferenceListsTest, GoldenFilesFromAnIndependentWriter)
{
    struct Kind {
        const char* name;
        std::function<std::unique_ptr<FileFramework>()> make;
        QString text;
        QString tag;    // a many-record section of the list
        qsizetype rows; // its records
        int32_t row;    // and one value of it
        QString column;
        QString value;
    };
    // The values are picked to show a shifted column: FILE_SIZE is the 15th of 16 values, and the
    // last three font columns hold different letters. The second edition row has an id and three
    // empty values. It still counts as a whole record of four, and its trailing tabs must survive
    // the way back.
    const Kind kinds[] = {
        {"user checklist", [] { return std::make_unique<FileUserCheckList>(); },
         QStringLiteral("#HEADER_START\n5\n#HEADER_END\n#CHECKLIST_START\n"
                        "U1\t한컴\t한글\t1.0\tHwp\tHwp\t한글과컴퓨터\t한글 2024\t0\t2\t-\t-\t-\t/Applications\t42\tabc\n"
                        "U2\tAcme\tTool\t2\tTool\tTool\t애크미\t툴\t10\t1\tG\t그룹\t3\t-\t7\t-\n"
                        "#CHECKLIST_END\n"),
         QStringLiteral("#CHECKLIST"), 2, 0, QStringLiteral("FILE_SIZE"), QStringLiteral("42")},
        {"filter", [] { return std::make_unique<FileFilter>(); },
         QStringLiteral("#HEADER_START\n7\n#HEADER_END\n#SWLIST_START\n"
                        "Apple\tSafari\t17.0\tSafari\n한글과컴퓨터\t한컴오피스\t-\t-\n#SWLIST_END\n"),
         QStringLiteral("#SWLIST"), 2, 1, QStringLiteral("PRODUCT"), QStringLiteral("한컴오피스")},
        {"fonts", [] { return std::make_unique<FileFontList>(); },
         QStringLiteral("#HEADER_START\n3\n#HEADER_END\n#CHECKLIST_START\n"
                        "F1\tSandoll\t산돌고딕\t1.0\tSDGothic.otf\tSDGothic.otf\t산돌\t산돌고딕\t50000\t폰트\tG9\t폰트\t1\t-\tR\tW\tL\n"
                        "#CHECKLIST_END\n"),
         QStringLiteral("#CHECKLIST"), 1, 0, QStringLiteral("SW_TYPE"), QStringLiteral("폰트")},
        {"packages", [] { return std::make_unique<FilePackage>(); }, kPackageText, QStringLiteral("#SUB"), 3, 1,
         QStringLiteral("SUIT"), QStringLiteral("11;12;")},
        {"editions", [] { return std::make_unique<FileEdition>(); },
         QStringLiteral("#HEADER_START\n1\n#HEADER_END\n#EDITION_START\n"
                        "E1\t표준\t100\tstd.app\nE2\t\t\t\n#EDITION_END\n"),
         QStringLiteral("#EDITION"), 2, 0, QStringLiteral("NAME"), QStringLiteral("표준")},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const QByteArray golden = datafile::pythonGolden(fixture::withCrLf(k.text));
        // Stops here when the writer gave nothing; the steps below would otherwise run on an empty
        // file and hide the real cause.
        ASSERT_FALSE(golden.isEmpty());
        const QString file = path(QStringLiteral("golden.dat"));
        ASSERT_TRUE(fixture::writeFile(file, golden));

        std::unique_ptr<FileFramework> read = k.make();
        ASSERT_TRUE(read->openWithFileName(file, true));
        const Table* table = read->getTableByTag(k.tag);
        ASSERT_NE(table, nullptr);
        // The count is cast because the expected number is signed.
        EXPECT_EQ(qsizetype(table->getCount()), k.rows);
        EXPECT_EQ(table->select(k.row, k.column), k.value);

        const QString ours = path(QStringLiteral("ours.dat"));
        ASSERT_TRUE(read->saveAsFileName(ours, true));
        // The raw bytes are compared, not the text read back, so a mistake made alike in reading
        // and writing cannot cancel itself out.
        EXPECT_EQ(*fixture::readFile(ours), golden);
    }
}
