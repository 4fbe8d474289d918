/*
 * Checks how installed-program rows from .hrf files are folded into package rows when a file holds
 * the components of an edition. The fixture writes two package lists and three program files. The
 * tests then fill the id map of a FilePackage by hand and run FileTLS or FileRST over the files,
 * comparing software rows, per-file history rows and log messages as text. The map must be filled
 * before files are added, because nothing folds with an empty one. Its values are positions in the
 * edition table, so the order of the #SUB lines matters to the expected results.
 */
#include "data/FileHRF.h"
#include "data/FilePackage.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "data/PXUserDefaults.h"
#include "platform/Log.h"
#include "MergeFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace mergefixtures;
using resultfiles::Lines;
using resultfiles::lines;
using resultfiles::rows;

namespace {

// The held package list: a suite of two components with two editions, a package whose
// DB_ID is "null" and one without editions in the map. The other platform's list adds
// a one-component suite whose edition lies after the held editions.
const QString kPackages = QStringLiteral(
    "#HEADER_START\n20240101\n#HEADER_END\n"
    "#PACKAGE_START\n"
    "null|X|Null Suite|1|-|-|-|877\n"
    "900|Adobe|Creative Suite|1|-|-|-|877;1203\n"
    "910|Other|No Editions|1|-|-|-|877\n"
    "#PACKAGE_END\n"
    "#SUB_START\n"
    "900|-|700000|877;\n"
    "900|Standard|500000|1203;877;\n"
    "null|-|1|877;\n"
    "#SUB_END\n");
// Its one edition gets position 3 when it follows the three held ones (0 to 2), which is the
// number fillMap uses for 950.
const QString kOtherPlatform = QStringLiteral(
    "#HEADER_START\n20240101\n#HEADER_END\n"
    "#PACKAGE_START\n950|Omni|Omni Pack|2|-|-|-|42\n#PACKAGE_END\n"
    "#SUB_START\n950|Pro|90000|42;\n#SUB_END\n");

// One exe name fills several columns: "Ps" gives Ps.app, /Applications/Ps.app, c-Ps, s-Ps and
// i-Ps. A value in a joined history row can therefore be traced to its program. The multi-argument
// arg() replaces all the markers in one pass, so a repeated %5 is filled each time.
QString row(const char* gubun, const char* dbId, const char* company, const char* product, const char* exe)
{
    return QStringLiteral("%1|%2|%3|%4|1.0|%5.app|%5|%3|%4|0|/Applications/%5.app|c-%5|s-%5|1|-|-|-|-|i-%5|-|-|-")
        .arg(QLatin1String(gubun), QLatin1String(dbId), QLatin1String(company), QLatin1String(product),
             QLatin1String(exe));
}

// Both components of the suite, a program in no package and the other platform's component.
const QStringList kFirst{row("1", "877", "Adobe", "Photoshop", "Ps"), row("2", "0", "Bar Inc", "Foo", "Foo"),
                         row("1", "1203", "Adobe", "Illustrator", "Ai"), row("1", "42", "Omni", "Widget", "Om")};
// Same two programs as in kFirst but in the opposite order, so the joined history values of the
// second file come out as Ps;Ai; instead of Ai;Ps;.
const QStringList kSecond{row("1", "1203", "Adobe", "Illustrator", "Ai"), row("1", "877", "Adobe", "Photoshop", "Ps")};
const QStringList kThird{row("1", "877", "Adobe", "Photoshop", "Ps")}; // the edition of one component

void fillMap(FilePackage& package)
{
    // Must stay a reference: a copy would leave the package's own map empty and no row would fold.
    QHash<QString, QString>& ids = package.getPackageIds();
    // Position 0 needs only 877, position 1 (Standard) needs 1203 and 877. A file with both
    // programs is expected to become Standard, although 0 is listed first.
    ids.insert(QStringLiteral("900"), QStringLiteral("0;1"));
    // Component 877 is in all three files, yet no expected result holds a Null Suite row: mapping
    // the id "null" must not make it fold.
    ids.insert(QStringLiteral("null"), QStringLiteral("2"));
    ids.insert(QStringLiteral("950"), QStringLiteral("3"));
}

class PackageFoldingTest : public ::testing::Test {
protected:
    // The lists have to be on disk before a test constructs FileTLS or FileRST, since the tests
    // expect m_pPackage to be set straight after construction.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        PXUserDefaults* defaults = PXUserDefaults::standardUserDefaults();
        resultfiles::writeSections(defaults->packageFilePath(), kPackages);
        resultfiles::writeSections(defaults->windowPackageFilePath(), kOtherPlatform);
        resultfiles::writeSections(file("1.hrf"), hrfText(kUserA, kFirst));
        resultfiles::writeSections(file("2.hrf"), hrfText(kUserB, kSecond));
        resultfiles::writeSections(file("3.hrf"), hrfText(kUserC, kThird));
    }
    void TearDown() override
    {
        // These two paths come from the user defaults and not from dir, so they are removed by
        // hand, or a list would stay behind for a later test. Removing a missing file merely
        // returns false, so a test may call TearDown early and have it run again at the end.
        PXUserDefaults* defaults = PXUserDefaults::standardUserDefaults();
        QFile::remove(defaults->packageFilePath());
        QFile::remove(defaults->windowPackageFilePath());
    }
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(PackageFoldingTest, MergedListFoldsCompleteEditionsIntoPackageRows)
{
    FileTLS tls;
    ASSERT_NE(tls.m_pPackage, nullptr);
    fillMap(*tls.m_pPackage);
    // Capturing starts after the FileTLS is built, so the read count below covers only the merge
    // itself.
    platform::LogCapture log;
    ASSERT_TRUE(tls.addHRF({file("1.hrf"), file("2.hrf"), file("3.hrf")}, true, nullptr));

    // Files 1 and 2 both fold to Standard and share row 0 with quantity 2. File 3 lacks 1203, so
    // it gets the 877-only edition as a row of its own, number 3, without a name in brackets
    // because that edition is called "-". History rows start with the file's position and the
    // software row: "2|3" is the third file pointing at row 3.
    EXPECT_EQ(rows(tls.m_pSWList), (Lines{
                                       "0|0|900|Adobe|Creative Suite(Standard)|500000|2|-|1|-|-|-",
                                       "1|0|950|Omni|Omni Pack(Pro)|90000|1|-|2|-|-|-",
                                       "2|2|0|Bar Inc|Foo|0|1|Bar Inc|1|Foo|Foo.app|1.0",
                                       "3|0|900|Adobe|Creative Suite|700000|1|-|1|-|-|-",
                                   }));
    // The folded rows' values joined, highest row first, each followed by ";".
    EXPECT_EQ(rows(tls.m_pPCHistory),
              (Lines{
                  "0|0|Ai;Ps;|/Applications/Ai.app;/Applications/Ps.app;|c-Ai;c-Ps;|s-Ai;s-Ps;|i-Ai;i-Ps;",
                  "0|1|Om;|/Applications/Om.app;|c-Om;|s-Om;|i-Om;",
                  "0|2|Foo|/Applications/Foo.app|c-Foo|s-Foo|i-Foo",
                  "1|0|Ps;Ai;|/Applications/Ps.app;/Applications/Ai.app;|c-Ps;c-Ai;|s-Ps;s-Ai;|i-Ps;i-Ai;",
                  "2|3|Ps;|/Applications/Ps.app;|c-Ps;|s-Ps;|i-Ps;",
              }));
    // Only Foo stays outside a package, so it alone leaves a key row; the folded programs leave
    // none.
    EXPECT_EQ(rows(tls.m_pKeyList), Lines{"Bar Inc|Foo|1.0|Foo.app|Foo"});

    // The other platform's list is read once for the whole merge and never piles up in
    // the held list.
    int reads = 0;
    for (const QString& line : log.messages())
        reads += line.contains(QStringLiteral(":openWithFileName:")) && line.endsWith(platform::loggedFile(QStringLiteral("package.dat")));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(tls.m_pPackage->m_pPackage.getCount(), 3u);
    EXPECT_EQ(tls.m_pPackage->m_pSub.getCount(), 3u);
}

TEST_F(PackageFoldingTest, InvestigationResultFoldsWithANoLicenceColumn)
{
    FileRST rst;
    ASSERT_NE(rst.m_pPackage, nullptr);
    fillMap(*rst.m_pPackage);
    // The order of adding decides the first history column, so 1.hrf becomes 0 and 3.hrf becomes
    // 2.
    for (const char* name : {"1.hrf", "2.hrf", "3.hrf"}) {
        FileHRF hrf;
        ASSERT_TRUE(hrf.openWithFileName(file(name), true));
        ASSERT_TRUE(rst.addHRF(&hrf));
    }
    // Sorted by company and product first, so Illustrator is row 0 of every file here.
    EXPECT_EQ(rows(rst.m_pSWList), (Lines{
                                       "0|0|900|Adobe|Creative Suite(Standard)|500000|2|-|1|-|-|-|0",
                                       "1|0|950|Omni|Omni Pack(Pro)|90000|1|-|2|-|-|-|0",
                                       "2|2|0|Bar Inc|Foo|0|1|-|1|-|-|-|0",
                                       "3|0|900|Adobe|Creative Suite|700000|1|-|1|-|-|-|0",
                                   }));
    // Photoshop is row 1 and Illustrator row 0 after sorting, so highest first gives Ps;Ai; for
    // the first file as well, where the merged list gives Ai;Ps;.
    EXPECT_EQ(rows(rst.m_pPCHistory),
              (Lines{
                  "0|0|Ps;Ai;|/Applications/Ps.app;/Applications/Ai.app;|c-Ps;c-Ai;|s-Ps;s-Ai;|i-Ps;i-Ai;",
                  "0|1|Om;|/Applications/Om.app;|c-Om;|s-Om;|i-Om;",
                  "0|2|Foo|/Applications/Foo.app|c-Foo|s-Foo|i-Foo",
                  "1|0|Ps;Ai;|/Applications/Ps.app;/Applications/Ai.app;|c-Ps;c-Ai;|s-Ps;s-Ai;|i-Ps;i-Ai;",
                  "2|3|Ps;|/Applications/Ps.app;|c-Ps;|s-Ps;|i-Ps;",
              }));
}

TEST_F(PackageFoldingTest, NothingFoldsWithTheEmptyMapOrWithoutAPackageList)
{
    struct Case {
        const char* name;
        bool removeLists;
    };
    // The case that removes the lists has to come last, because they are not written again between
    // the cases.
    for (const Case& c : {Case{"empty map", false}, Case{"no package list", true}}) {
        SCOPED_TRACE(c.name);
        if (c.removeLists)
            TearDown();
        // Built after the removal, so that in the second case it starts without a package list.
        FileTLS tls;
        platform::LogCapture log;
        ASSERT_TRUE(tls.addHRF({file("1.hrf"), file("2.hrf")}, true, nullptr));
        // The second file's two programs are already among the first file's four, so they add no
        // software rows, but they do add history rows: 4 + 2 = 6.
        EXPECT_EQ(tls.m_pSWList.getCount(), 4u) << "every row stays a row of its own";
        EXPECT_EQ(tls.m_pPCHistory.getCount(), 6u);
        // The message is expected once for the whole merge, although two files are added.
        EXPECT_EQ(log.count(QStringLiteral("// m_pPackage is nil. return...")), c.removeLists ? 1 : 0);
    }
}

TEST_F(PackageFoldingTest, AGivenPackageListReplacesTheHeldOne)
{
    auto given = std::make_unique<FilePackage>();
    ASSERT_TRUE(given->openWithFileName(PXUserDefaults::standardUserDefaults()->packageFilePath(), true));
    fillMap(*given);
    // Taken before the move, which leaves the unique_ptr empty; it serves only to compare
    // addresses afterwards.
    const FilePackage* raw = given.get();
    FileTLS tls;
    // The map of the list held by tls was never filled, so a folded row can only come from the
    // given list.
    ASSERT_TRUE(tls.addHRF({file("3.hrf")}, true, std::move(given)));
    EXPECT_EQ(tls.m_pPackage.get(), raw);
    EXPECT_EQ(rows(tls.m_pSWList), Lines{"0|0|900|Adobe|Creative Suite|700000|1|-|1|-|-|-"});
}

TEST_F(PackageFoldingTest, OnePassAnswersHowManyPackagesItFolded)
{
    // Both lists fold the same way when called directly; the investigation result also
    // logs the sizes of its working package tables (never their rows).
    struct Case {
        const char* name;
        // The reference parameter hands back the held list of whichever object ran, so the loop
        // can check its size without knowing the type.
        std::function<int(TableMulti*, int32_t, FilePackage*&)> packaging;
        std::function<Lines()> software;
        bool logsTables;
    };
    FileTLS tls;
    FileRST rst;
    const Case cases[] = {
        {"merged list",
         [&](TableMulti* t, int32_t u, FilePackage*& p) { p = tls.m_pPackage.get(); return tls.packaging(t, u); },
         [&] { return rows(tls.m_pSWList); }, false},
        {"investigation result",
         [&](TableMulti* t, int32_t u, FilePackage*& p) { p = rst.m_pPackage.get(); return rst.packaging(t, u); },
         [&] { return rows(rst.m_pSWList); }, true},
    };
    ASSERT_NE(tls.m_pPackage, nullptr);
    ASSERT_NE(rst.m_pPackage, nullptr);
    fillMap(*tls.m_pPackage);
    fillMap(*rst.m_pPackage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened anew for each case, since packaging takes the folded rows out of the table it is
        // given.
        FileHRF hrf;
        ASSERT_TRUE(hrf.openWithFileName(file("1.hrf"), true));
        FilePackage* held = nullptr;
        platform::LogCapture log;
        // The first pass folds the suite and the Omni pack, which makes 2. The second finds only
        // Foo left and answers 0, and a null table also answers 0.
        EXPECT_EQ(c.packaging(&hrf.m_pSWList, 7, held), 2);
        EXPECT_EQ(c.packaging(&hrf.m_pSWList, 7, held), 0);
        EXPECT_EQ(c.packaging(nullptr, 7, held), 0);
        EXPECT_EQ(rows(hrf.m_pSWList), Lines{kFirst.at(1).toStdString()});
        const Lines software = c.software();
        ASSERT_EQ(software.size(), 2u);
        EXPECT_TRUE(software[0].starts_with("0|0|900|Adobe|Creative Suite(Standard)|500000|1|")) << software[0];
        EXPECT_TRUE(software[1].starts_with("1|0|950|Omni|Omni Pack(Pro)|90000|1|")) << software[1];
        // Four rows, less Ps, Ai and Om, leave one for the second pass. The null call must add no
        // third message.
        EXPECT_EQ(log.messages().filter(QStringLiteral("pSWList data count: ")),
                  (QStringList{"pSWList data count: 4", "pSWList data count: 1"}));
        // Three held rows plus one from the other platform make 4, logged once for each of the two
        // calls with a real table.
        EXPECT_EQ(log.messages().filter(QStringLiteral("pPackageTable: 4 ")).size(), c.logsTables ? 2 : 0);
        EXPECT_EQ(log.messages().filter(QStringLiteral("pSubPackageTable: 4 ")).size(), c.logsTables ? 2 : 0);
        EXPECT_FALSE(log.contains(QStringLiteral("Creative Suite")));
        // The held list is never grown by the other platform's rows.
        EXPECT_EQ(held->m_pPackage.getCount(), 3u);
        EXPECT_EQ(held->m_pSub.getCount(), 3u);
    }
}

TEST_F(PackageFoldingTest, ARefusedPackageRowMovesOnToTheNextEdition)
{
    // A second edition with the same components; the first one's name holds a tab, so
    // its package row is refused and the walk goes on to the second.
    FileTLS tls;
    ASSERT_NE(tls.m_pPackage, nullptr);
    fillMap(*tls.m_pPackage);
    FilePackage& held = *tls.m_pPackage;
    // Lands at position 3, right after the three held editions, which pushes the other platform's
    // edition to 4; the map entries below depend on this.
    ASSERT_GE(held.m_pSub.add(QStringLiteral("900\tDeluxe\t800000\t1203;877;"), QStringLiteral("\t")), 0);
    // Written straight into the array because add() splits its text at tabs and would turn this
    // name into two columns.
    held.m_pSub.m_arrData()[1][1] = QStringLiteral("Stan\tdard");
    // QHash::insert replaces the value fillMap stored for the same key.
    held.getPackageIds().insert(QStringLiteral("900"), QStringLiteral("0;1;3"));
    held.getPackageIds().insert(QStringLiteral("950"), QStringLiteral("4")); // after the held editions
    ASSERT_TRUE(tls.addHRF({file("1.hrf")}, true, nullptr));
    EXPECT_EQ(rows(tls.m_pSWList), (Lines{
                                       "0|0|900|Adobe|Creative Suite(Deluxe)|800000|1|-|1|-|-|-",
                                       "1|0|950|Omni|Omni Pack(Pro)|90000|1|-|2|-|-|-",
                                       "2|2|0|Bar Inc|Foo|0|1|Bar Inc|1|Foo|Foo.app|1.0",
                                   }));
    // One history row each for the suite, the Omni pack and Foo; the refused edition leaves none
    // behind.
    EXPECT_EQ(tls.m_pPCHistory.getCount(), 3u);
}
