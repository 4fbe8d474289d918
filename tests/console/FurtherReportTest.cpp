// The further report pages (confirmation sheet, users by software, statements, evidence
// reports) against golden pages, and the evidence-image walk.
#include "console/EvidenceImages.h"
#include "console/FurtherReports.h"
#include "console/ReportFixture.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using reportpages::CheckStates;
using reportpages::Page;
using reportpages::Tables;

namespace {

using reportfixture::tablesOf;
using reportfixture::ticked;

// Loads the shared sample result anew for each test. Tests that need other data fill a FileRST of
// their own and leave rst as it is.
class FurtherReportTest : public ::testing::Test {
protected:
    void SetUp() override { reportfixture::fill(rst, reportfixture::kResult); }
    FileRST rst;
};

TEST_F(FurtherReportTest, PagesMatchTheirGoldenFilesByteForByte)
{
    const CheckStates all = ticked({1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Lends only its shortened software list to the page of selected software; users, base info
    // and history still come from rst, as if just some programs had been selected.
    FileRST chosen;
    reportfixture::fill(chosen, reportfixture::kResult);
    // Removed from the highest row down, so that no removal shifts a row still to come. In the
    // order 0, 2, 4 the original rows 0, 3 and 6 would go.
    QList<qint64> gone{4, 2, 0};
    for (const qint64 row : gone)
        ASSERT_TRUE(chosen.m_pSWList.removeAt(row));
    FileRST noBase;
    reportfixture::fill(noBase, reportfixture::kResult);
    noBase.m_pBaseInfo.close();
    // The closed base table gets its field names back but no values. They are read from rst, whose
    // table is still filled, and joined with the same tab that is passed as the second argument.
    noBase.m_pBaseInfo.setFieldWithRecord(rst.m_pBaseInfo.getFields().join(u'\t'), QStringLiteral("\t"));

    // The names carry the characters that need care in HTML and in references: angle brackets,
    // ampersand, both quotes, a hash and a subfolder. The third has no program part.
    const QStringList images{QStringLiteral("영업부 <R&D>_김 \"철수\"_MAC-01_포토샵.jpg"),
                             QStringLiteral("개발부_이'영희/개발부_이'영희_MAC-02_한글#2.jpg"),
                             QStringLiteral("총무부_박민수_MAC-03.jpg")};
    // Stands in for reading the image files, which do not exist here: one wide image, one tall,
    // and for the third an invalid QSize, as for an image whose size is unknown.
    const auto sizes = [](const QString& image) {
        return image.contains(u"포토샵") ? QSize(2070, 1000) : image.contains(u"한글") ? QSize(800, 1000) : QSize();
    };

    // All pages are built while the array is initialised, before the first comparison.
    struct Case {
        const char* golden;
        Page page;
    };
    const Case cases[] = {
        {"confirmation-all.html", reportpages::confirmationSheet(tablesOf(rst), all)},
        {"confirmation-plain.html", reportpages::confirmationSheet(tablesOf(noBase), ticked({1, 2, 3, 4, 5, 6, 8}))},
        {"users-by-software-all.html", reportpages::usersBySoftware(tablesOf(rst), all)},
        {"users-by-software-commercial.html", reportpages::usersBySoftware(tablesOf(rst), ticked({2, 3, 5, 6}))},
        {"selected-software.html",
         reportpages::usersOfSelectedSoftware({rst.m_pUserInfo, chosen.m_pSWList, rst.m_pBaseInfo, rst.m_pPCHistory})},
        {"statement.html", reportpages::statement(tablesOf(rst), all, false)},
        {"statement2.html", reportpages::statement(tablesOf(rst), ticked({}), true)},
        {"statement-without-base.html", reportpages::statement(tablesOf(noBase), all, false)},
        {"investigation-report.html", reportpages::investigationReport(images, QStringLiteral("홍 <조사>"))},
        {"scaled-investigation-report.html", reportpages::scaledInvestigationReport(tablesOf(rst), images, sizes)},
    };
    for (const Case& c : cases) {
        // Adds the golden file's name to any failure reported inside expectGolden(), which
        // otherwise would not tell which page differs.
        SCOPED_TRACE(c.golden);
        reportfixture::expectGolden(c.page.text, QString::fromLatin1(c.golden));
    }
}

TEST_F(FurtherReportTest, ConfirmationSheetNamesMemoAndSignatures)
{
    // The two sets of ticks are compared throughout: 1 to 9 bring the price notice, the
    // investigator's signature and the longer file name, 1 to 3 none of them.
    const Page withPrices = reportpages::confirmationSheet(tablesOf(rst), ticked({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const Page plain = reportpages::confirmationSheet(tablesOf(rst), ticked({1, 2, 3}));
    // Only "점검결과 확인표" is decomposed into jamo.
    const QString words = QStringLiteral("점검결과 확인표");
    EXPECT_EQ(withPrices.fileName, QStringLiteral("SW ") + words.normalized(QString::NormalizationForm_D)
                                       + QStringLiteral("(소비자가포함).html"));
    EXPECT_EQ(plain.fileName, QStringLiteral("SW ") + words.normalized(QString::NormalizationForm_D) + QStringLiteral(".html"));
    // QString compares code units, so the decomposed name differs from the composed one although
    // both look the same. The next check composes it again and finds the same words.
    EXPECT_NE(plain.fileName, QStringLiteral("SW 점검결과 확인표.html"));
    EXPECT_EQ(plain.fileName.normalized(QString::NormalizationForm_C), QStringLiteral("SW 점검결과 확인표.html"));

    EXPECT_TRUE(withPrices.text.contains(u"※  프로그램의 가격은 인터넷을 참고하였으며"));
    EXPECT_FALSE(plain.text.contains(u"※"));
    EXPECT_TRUE(withPrices.text.contains(u"<b>조 사 자</b>"));
    EXPECT_FALSE(plain.text.contains(u"조 사 자"));
    EXPECT_FALSE(withPrices.text.contains(u"영리 및"));
    // Non-commercial programs are always left out.
    EXPECT_FALSE(withPrices.text.contains(u"Foo&#39;s Tool"));
    // The memo reads as the form shows it: unpacked, escaped, its lines broken.
    EXPECT_TRUE(withPrices.text.contains(
        u"<b>&lt;lee@example.com&gt;<br>첫 줄 &lt;b&gt;굵게&lt;/b&gt;<br>둘째\t칸</b>"));

    FileRST noMemo;
    // Works on a copy of the sample text, in its stored form: there a line break is written as
    // <BR> and a tab as <TAB>. A lone "-" as the memo counts as no memo.
    reportfixture::fill(noMemo, QString(reportfixture::kResult)
                                    .replace(QStringLiteral("<lee@example.com><BR>첫 줄 <b>굵게</b><BR>둘째<TAB>칸"),
                                             QStringLiteral("-")));
    const QString text = reportpages::confirmationSheet(tablesOf(noMemo), ticked({1})).text;
    // Checking the end of the page, not just the absence of a text, shows that nothing at all
    // follows the signature table.
    EXPECT_TRUE(text.endsWith(u"(서명 또는 인)</td></tr></table></center></body></html>")) << "no memo block";
}

TEST_F(FurtherReportTest, UsersBySoftwareFindsPcsByIdAsText)
{
    // The program's list of PCs holds ids, not positions: id 7 has to find the record of MAC-03
    // although it is only the third one.
    const QString text = reportpages::usersBySoftware(tablesOf(rst), ticked({1, 2, 3, 4, 5, 6})).text;
    // 한글 is on PC "7" (the third record), PC "0" and PC "12", which does not exist.
    EXPECT_TRUE(text.contains(u"<td align='center' rowspan='3'>한글 &lt;2022&gt;</td><td align='center' "
                              u"rowspan='3'>한컴 &amp; Co</td><td align='center' rowspan='3'>Z</td>"
                              u"<td align='center'>총무부</td><td align='center'>MAC-03<br>(박민수)<br>10.0.0.3</td>"));
    // The id without a PC still gets a row, with empty cells, and still counts: two PCs found and
    // one missing make the total of 3, matching the rowspan of 3 above.
    EXPECT_TRUE(text.contains(u"<tr height='30'><td align='center'></td><td align='center'></td></tr>"
                              u"<tr><td height='30' colspan='6' align='center'><b>합 계 : 3개</b></td>"));
    // A program without users: "-" as its serial, one row of empty cells.
    EXPECT_TRUE(text.contains(u"<td align='center' rowspan='1'>NoUsers</td><td align='center' rowspan='1'>Orphan</td>"
                              u"<td align='center' rowspan='1'>-</td><td align='center'></td><td align='center'></td>"));
    // The grand total adds up the rows of all programs, so a PC with several programs counts once
    // for each.
    EXPECT_TRUE(text.contains(u"총 합계 : 9개"));
}

TEST_F(FurtherReportTest, StatementSplitsTheRegistrationNumbers)
{
    // The sample holds the numbers as plain digits. 1101111234567 and 7001011234567 are cut after
    // the sixth digit, 1234567890 after the third and the fifth. The uneven spaces around the last
    // dash are part of the expected page.
    const QString text = reportpages::statement(tablesOf(rst), ticked({1}), false).text;
    EXPECT_TRUE(text.contains(u"&nbsp;110111 - 1234567</td>"));
    EXPECT_TRUE(text.contains(u"&nbsp;700101 - 1234567</td>"));
    EXPECT_TRUE(text.contains(u"&nbsp;123 - 45 -67890</td>"));
    EXPECT_TRUE(text.contains(u"조사자  :&nbsp;&nbsp;홍 &lt;조사&gt;"));
    EXPECT_FALSE(text.contains(u"매킨토시기종"));
    // The last argument selects the second form of the statement, which has its own title and a
    // line for the Macintosh models but leaves out the investigator.
    const QString variant = reportpages::statement(tablesOf(rst), ticked({}), true).text;
    EXPECT_TRUE(variant.contains(u"매킨토시기종 4 대"));
    EXPECT_TRUE(variant.contains(u"<title>진술서2 - Scrutor2020</title>"));
    EXPECT_FALSE(variant.contains(u"조사자  :"));

    FileRST shortNumbers;
    // The bars on both sides make each replacement match a whole field, not digits inside a longer
    // one.
    reportfixture::fill(shortNumbers, QString(reportfixture::kResult)
                                          .replace(QStringLiteral("|1234567890|"), QStringLiteral("|12345|"))
                                          .replace(QStringLiteral("|1101111234567|"), QStringLiteral("|123456|"))
                                          .replace(QStringLiteral("|7001011234567|"), QStringLiteral("|1234567|")));
    const QString s = reportpages::statement(tablesOf(shortNumbers), ticked({}), false).text;
    // Exactly six digits leave nothing for the second part, so no dash is written. The closing tag
    // in the pattern keeps the split number checked next from matching here.
    EXPECT_TRUE(s.contains(u"&nbsp;123456</td>"));
    // One digit more than six is enough for a split: 1234567 becomes 123456 and 7.
    EXPECT_TRUE(s.contains(u"&nbsp;123456 - 7</td>"));
    // Five digits would fill the first two groups of this number but leave the third empty, so it
    // stays in one piece.
    EXPECT_TRUE(s.contains(u"&nbsp;12345</td>"));
}

TEST(EvidenceImagesTest, NamePartsAndReferences)
{
    using reportpages::namePart;
    using reportpages::programPart;
    // Has a second dot inside its program part: only the last extension may be cut off, so "v2"
    // has to survive.
    const QString name = QStringLiteral("가나다_홍길동_MAC-01_포토샵.v2.jpg");
    EXPECT_EQ(namePart(name, 0), QStringLiteral("가나다"));
    EXPECT_EQ(namePart(name, 1), QStringLiteral("홍길동"));
    EXPECT_EQ(programPart(name), QStringLiteral("포토샵.v2"));
    // A name with too few underscores gives an empty string for the part it lacks, both here and
    // for the program part below.
    EXPECT_EQ(namePart(QStringLiteral("a.jpg"), 1), QString());
    EXPECT_EQ(programPart(QStringLiteral("a_b.jpg")), QString());
    // Letters outside ASCII become their UTF-8 bytes in percent form. A bare # or ? would end the
    // path in a link, so both are encoded, while the slash stays as the folder separator.
    EXPECT_EQ(evidence::pageReference(QStringLiteral("하위 폴더/a#b?.jpg")),
              QStringLiteral("%ED%95%98%EC%9C%84%20%ED%8F%B4%EB%8D%94/a%23b%3F.jpg"));
}

TEST(EvidenceImagesTest, WalkListsJpegsBelowTheFolderInOrderWithoutFollowingLinks)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    ASSERT_TRUE(dir.isValid() && outside.isValid());
    // Creates missing parent folders first, so a path with a subfolder works. A failed ASSERT
    // leaves only this lambda, not the test.
    const auto touch = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpg");
    };
    touch(dir.filePath(QStringLiteral("영업부_김철수_MAC-01_포토샵.jpg")));
    touch(dir.filePath(QStringLiteral("영업부_김철수_MAC-01_한글.JPG")));
    touch(dir.filePath(QStringLiteral("영업부_김철수/영업부_김철수_MAC-01_워드.jpg")));
    touch(dir.filePath(QStringLiteral("영업부_김철수_MAC-01_메모.png")));
    // Not in the expected list: of the spellings used here, .jpg counts in either case but .jpeg
    // does not.
    touch(dir.filePath(QStringLiteral("개발부_이영희_MAC-02_엑셀.jpeg")));
    // Belongs to nobody in the user table filled below: the walk lists it and the filter by users
    // has to drop it.
    touch(dir.filePath(QStringLiteral("다른부_누구_MAC-09_x.jpg")));
    touch(outside.filePath(QStringLiteral("영업부_김철수_MAC-01_밖.jpg")));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("영업부_김철수_MAC-01_밖.jpg")),
                            dir.filePath(QStringLiteral("영업부_김철수_MAC-01_링크.jpg"))));
    // A link to a folder as well as one to a file. Following either would bring in the image kept
    // outside.
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(QStringLiteral("영업부_김철수_링크폴더"))));

    // Has to exist before the walk starts in order to catch the line it logs.
    platform::LogCapture log;
    const QStringList all = evidence::jpegFiles(dir.path());
    // Paths are relative to the folder walked. The image in the subfolder comes before its
    // neighbours, in line with a slash being lower than an underscore.
    EXPECT_EQ(all, (QStringList{QStringLiteral("다른부_누구_MAC-09_x.jpg"), QStringLiteral("영업부_김철수/영업부_김철수_MAC-01_워드.jpg"),
                                QStringLiteral("영업부_김철수_MAC-01_포토샵.jpg"), QStringLiteral("영업부_김철수_MAC-01_한글.JPG")}));
    // The log counts the images; their names (company and user names) stay out of it.
    EXPECT_TRUE(log.contains(QStringLiteral("evidence images found: 4")));
    for (const QString& line : log.messages())
        EXPECT_FALSE(line.contains(u"김철수")) << line.toStdString();

    FileRST rst;
    // Just the user section is given. Records 0 and 1 share department and user and differ in the
    // PC.
    reportfixture::fill(rst, QStringLiteral("#USERINFO_START\n"
                                            "0|영업부|MAC-01|김철수|-|-|0|-|-\n"
                                            "1|영업부|MAC-05|김철수|-|-|0|-|-\n"
                                            "2|개발부|MAC-02|이영희|-|-|0|-|-\n"
                                            "#USERINFO_END\n"));
    // A key joins the second and fourth field with an underscore, so the three records give two
    // keys, in order of first appearance.
    EXPECT_EQ(evidence::userKeys(rst.m_pUserInfo), (QStringList{QStringLiteral("영업부_김철수"), QStringLiteral("개발부_이영희")}));
    // The order of the input list is kept. The second key finds nothing, as that user's only image
    // ends in .jpeg and was never listed.
    EXPECT_EQ(evidence::imagesOfUsers(all, rst.m_pUserInfo),
              (QStringList{QStringLiteral("영업부_김철수/영업부_김철수_MAC-01_워드.jpg"),
                           QStringLiteral("영업부_김철수_MAC-01_포토샵.jpg"), QStringLiteral("영업부_김철수_MAC-01_한글.JPG")}));
}

} // namespace
