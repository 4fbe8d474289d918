// The two usage reports, byte for byte against golden pages, and the edge cases of
// their totals, ratios, page breaks and escaping.
#include "console/ReportPage.h"
#include "console/UsageReports.h"
#include "console/ReportFixture.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>

using reportpages::CheckStates;
using reportpages::Page;
using reportpages::Tables;

namespace {

using reportfixture::tablesOf;
using reportfixture::ticked;

const CheckStates kSoftwareLoad = ticked({1, 3, 4, 5, 6, 7, 9}); // the window's load states
const CheckStates kAll = ticked({1, 2, 3, 4, 5, 6, 7, 8, 9});
const CheckStates kNone = ticked({});
const CheckStates kPcType = ticked({1, 2, 4, 5}); // the window's saved states of type 1

class UsageReportTest : public ::testing::Test {
protected:
    void SetUp() override { reportfixture::fill(rst, reportfixture::kResult); }
    FileRST rst;
};

TEST_F(UsageReportTest, PagesMatchTheirGoldenFilesByteForByte)
{
    struct Case {
        const char* golden;
        Page (*build)(const Tables&, const CheckStates&);
        CheckStates boxes;
    };
    const Case cases[] = {
        {"usage-by-software-load.html", reportpages::usageBySoftware, kSoftwareLoad},
        {"usage-by-software-all.html", reportpages::usageBySoftware, kAll},
        {"usage-by-software-none.html", reportpages::usageBySoftware, kNone},
        {"usage-by-pc-type.html", reportpages::usageByPc, kPcType},
        {"usage-by-pc-all.html", reportpages::usageByPc, kAll},
        {"usage-by-pc-none.html", reportpages::usageByPc, kNone},
        // Box 3 unticked: a non-commercial second entry leaves a blank, unclosed row.
        {"usage-by-pc-no-type.html", reportpages::usageByPc, ticked({1, 2, 4, 5, 6, 7})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        reportfixture::expectGolden(c.build(tablesOf(rst), c.boxes).text, QString::fromLatin1(c.golden));
    }
    EXPECT_EQ(reportpages::usageBySoftware(tablesOf(rst), kAll).fileName, QStringLiteral("SW별 사용현황.html"));
    EXPECT_EQ(reportpages::usageByPc(tablesOf(rst), kAll).fileName, QStringLiteral("PC별 사용현황.html"));
}

TEST_F(UsageReportTest, UsageBySoftwareTotalsRatiosAndGaps)
{
    const QString load = reportpages::usageBySoftware(tablesOf(rst), kSoftwareLoad).text;
    // Box 2 unticked: programs of type "1" or "2" are left out and their positions leave gaps.
    EXPECT_TRUE(load.contains(u"<td align='center'>1 </td>"));
    EXPECT_TRUE(load.contains(u"<td align='center'>2 </td>"));
    EXPECT_FALSE(load.contains(u"Foo&#39;s Tool"));
    EXPECT_TRUE(load.contains(u"<td align='center'>4 </td>"));
    EXPECT_FALSE(load.contains(u"NoUsers"));
    // The count of programs covers every record; the installed sum only those listed.
    EXPECT_TRUE(load.contains(u"<b>총 4대 PC 5 종 SW 6개</td>"));
    // I = 3 + 2 + 1 = 6, R = 3 + 3 + 0 = 6: nothing copied.
    EXPECT_TRUE(load.contains(u"<td align='center'><b>100.00%</td><td align='center'><b>0.00%</td>"));

    const QString all = reportpages::usageBySoftware(tablesOf(rst), kAll).text;
    // More licences than installations: negative copies and amount; "1,200,000" is 1200000.
    EXPECT_TRUE(all.contains(u"<td align='center'>-1 </td><td align='right' style='font-sizw:8pt'>1,200,000&nbsp "
                             u"</td><td align='right' style='font-sizw:8pt'>-1,200,000&nbsp</td>"));
    // A price without a number reads as 0.
    EXPECT_TRUE(all.contains(u">0&nbsp </td>"));
    // I = 8, R = 6: (8 - 6) * 100 / 8 = 25 % copied.
    EXPECT_TRUE(all.contains(u"<td align='center'><b>75.00%</td><td align='center'><b>25.00%</td>"));
    EXPECT_TRUE(all.contains(u"<td align='center'>OS </td>"));

    // No box: the heading and the red line only.
    const Page none = reportpages::usageBySoftware(tablesOf(rst), kNone);
    EXPECT_FALSE(none.anyColumn);
    EXPECT_FALSE(none.text.contains(u"bordercolordark"));
    EXPECT_TRUE(none.text.endsWith(u"<br><center><font color=#ff0000>영리 및 민/형사상 증거자료로 활용할 수 "
                                   u"없습니다.</font></center><br></body></html>"));
}

TEST_F(UsageReportTest, NoInstallationsCountAsAllGenuine)
{
    FileRST empty;
    const QString text = reportpages::usageBySoftware(tablesOf(empty), kAll).text;
    EXPECT_TRUE(text.contains(u"<b>총 0대 PC 0 종 SW 0개</td>"));
    EXPECT_TRUE(text.contains(u"<td align='center'><b>100.00%</td><td align='center'><b>0.00%</td>"));
}

TEST_F(UsageReportTest, CountsAndSumsDoNotOverflow)
{
    FileRST big;
    reportfixture::fill(big, QStringLiteral("#SWLIST_START\n"
                                            "0|1|1|A|a|1|2147483647|-|0|-|-|-|0\n"
                                            "1|1|2|B|b|1|2147483647|-|0|-|-|-|-2147483647\n"
                                            "#SWLIST_END\n"));
    const QString text = reportpages::usageBySoftware(tablesOf(big), kAll).text;
    // Counts read as signed 32-bit values; their sums and differences in 64 bits.
    EXPECT_TRUE(text.contains(u"<td align='center'>4294967294 </td>")) << "copies of the second row";
    EXPECT_TRUE(text.contains(u"<b>총 0대 PC 2 종 SW 4294967294개</td>"));
    EXPECT_TRUE(text.contains(u"<td align='center'><b>-2147483647</td>"));
    EXPECT_TRUE(text.contains(u"<td align='center'><b>6442450941</td>")) << "I - R";
    // (I - R) * 100 / I = 150 % copied, -50 % genuine.
    EXPECT_TRUE(text.contains(u"<b>-50.00%</td><td align='center'><b>150.00%</td>"));
}

TEST_F(UsageReportTest, NumbersAreTheSameInEveryLocale)
{
    const QString before = reportpages::usageBySoftware(tablesOf(rst), kAll).text;
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::string cLocale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // where installed
    const QString after = reportpages::usageBySoftware(tablesOf(rst), kAll).text;
    std::setlocale(LC_ALL, cLocale.c_str());
    QLocale::setDefault(previous);
    EXPECT_EQ(after.toStdString(), before.toStdString());
}

TEST_F(UsageReportTest, UsageByPcBreaksPagesPerPcAndMatchesIdsAsText)
{
    const Page page = reportpages::usageByPc(tablesOf(rst), kAll);
    // Four PCs: a break after each but the last, each after its page number.
    ASSERT_EQ(page.pageBreaks.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page.text.mid(page.pageBreaks[i], reportpages::kPageBreak.size()), reportpages::kPageBreak);
        EXPECT_TRUE(page.text.left(page.pageBreaks[i]).endsWith(QStringLiteral("-%1-").arg(i + 1)));
    }
    EXPECT_TRUE(page.text.contains(u"총 합계 : 8개</td> <td height='40' align='center' class='total'><b>2,620,000</b>"))
        << "4 + 2 + 2 findings; the prices of every finding";
    EXPECT_TRUE(page.text.endsWith(QStringLiteral("-4-") + reportpages::kTail.toString()));
    // PC "7" is the third record: its findings are found by ID, not by position.
    EXPECT_TRUE(page.text.contains(u"박민수<br>(MAC-03)<br>10.0.0.3</td><td align='center' >상용</td>"
                                   u"<td align='center' >한글 &lt;2022&gt;</td>"));
    // The PC without software: spans of 1, empty cells, a sum of 0 entries.
    EXPECT_TRUE(page.text.contains(u"<td align='center' rowspan='1'>빈PC</td>"));
    EXPECT_TRUE(page.text.contains(u"<td align='center'>&nbsp;</td><td align='center'>&nbsp;</td></tr><tr> <td "
                                   u"height='30' colspan='6' align='center'><b>합 계 : 0개<b></td>"));

    // The parts printing lays out one after another: the head, then after each break
    // the head again with the text that follows.
    const QStringList parts = reportpages::parts(page);
    ASSERT_EQ(parts.size(), 4);
    const QString head = page.text.left(page.headLength);
    EXPECT_TRUE(head.endsWith(u"<center>"));
    EXPECT_TRUE(parts[0].endsWith(u"-1-"));
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(parts[i].startsWith(head + QStringLiteral("<table width='100%' height='60'"))) << i;
        EXPECT_FALSE(parts[i].contains(reportpages::kPageBreak)) << i;
    }
    EXPECT_EQ(parts.join(QString()).size(), page.text.size() + 3 * (head.size() - reportpages::kPageBreak.size()));
}

TEST_F(UsageReportTest, UsageByPcWithoutPcsOrColumns)
{
    FileRST empty;
    const Page noPcs = reportpages::usageByPc(tablesOf(empty), kAll);
    EXPECT_TRUE(noPcs.pageBreaks.isEmpty());
    EXPECT_TRUE(noPcs.text.contains(u"&nbsp;PC별 사용현황&nbsp;</td></tr>      </table>    </td>  </tr></table><br><br>"
                                    u"<table  width='100%' cellspacing='0'  cellpadding='0' style='border:1px solid "
                                    u"#000000' bgcolor='#E6E6FA'> <tr> <td height='40' align='center' "
                                    u"class='total'>총 합계 : 0개</td>"));
    EXPECT_TRUE(noPcs.text.endsWith(QStringLiteral("</table>-0-") + reportpages::kTail.toString()));
    EXPECT_EQ(reportpages::parts(noPcs), QStringList{noPcs.text});

    // No box: each PC a table with the single sum cell, which still counts its findings.
    const Page none = reportpages::usageByPc(tablesOf(rst), kNone);
    EXPECT_FALSE(none.anyColumn);
    EXPECT_TRUE(none.text.contains(u"<tr> <td height='30' colspan='0' align='center'><b>합 계 : 4개<b></td></tr>"));
}

TEST(ReportValuesTest, TypeRemarkPriceAndMemo)
{
    using namespace reportpages;
    EXPECT_EQ(typeText(QStringLiteral("0")), QStringLiteral("상용"));
    EXPECT_EQ(typeText(QStringLiteral("상용")), QStringLiteral("상용"));
    EXPECT_EQ(typeText(QStringLiteral("폰트")), QStringLiteral("폰트"));
    EXPECT_EQ(typeText(QStringLiteral("1")), QStringLiteral("-"));
    EXPECT_EQ(typeText(QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_TRUE(isNonCommercial(QStringLiteral("1")));
    EXPECT_TRUE(isNonCommercial(QStringLiteral("2")));
    EXPECT_FALSE(isNonCommercial(QStringLiteral("0")));
    EXPECT_EQ(etcChangeStr(QStringLiteral("Mac OS High Sierra")), QStringLiteral("OS"));
    EXPECT_EQ(etcChangeStr(QStringLiteral("(OSX) Mac OS X El Capitan")), QStringLiteral("OS"));
    EXPECT_EQ(etcChangeStr(QStringLiteral("한글 2022")), QStringLiteral("-"));
    EXPECT_EQ(etcChangeStr(QStringLiteral("mac os")), QStringLiteral("-"));
    EXPECT_EQ(priceValue(QStringLiteral("1,200,000")), 1200000.0);
    EXPECT_EQ(priceValue(QStringLiteral("-120,000")), -120000.0);
    EXPECT_EQ(priceValue(QStringLiteral("abc")), 0.0);
    EXPECT_EQ(priceValue(QStringLiteral("12.5원")), 12.5);
    EXPECT_EQ(memoHtml(QStringLiteral("<lee@example.com><BR>첫 줄 <b>x</b><BR>둘째<TAB>칸")),
              QStringLiteral("&lt;lee@example.com&gt;<br>첫 줄 &lt;b&gt;x&lt;/b&gt;<br>둘째\t칸"));
}

} // namespace
