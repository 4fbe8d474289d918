// The investigation result's spreadsheet exports: their text against golden files
// written from the exports' piece lists by an independent script, and LibreOffice
// reading the files exactly as written.
#include "console/RstExport.h"

#include "console/RstFixtures.h"
#include "support/LibreOffice.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString golden(const char* name)
{
    QFile f(QStringLiteral(SCRUTOR_SOURCE_DIR "/tests/console/golden/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

rstexport::Snapshot snapshotOf(const FileRST& rst)
{
    return {rst.m_pSWList, rst.m_pUserInfo, rst.m_pPCHistory};
}

class RstExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        rst = rstfixtures::openResult(rstfixtures::writeResult(dir));
    }
    QTemporaryDir dir;
    std::unique_ptr<FileRST> rst;
};

TEST_F(RstExportTest, BySoftwareMatchesItsGoldenFile)
{
    // No meta element; no section for the hidden program; the installation whose
    // program ID is written "04" belongs to program 4; a missing user gives empty cells.
    EXPECT_EQ(rstexport::bySoftware(snapshotOf(*rst)).text().toStdString(),
              golden("rst-by-software.html").toStdString());
}

TEST_F(RstExportTest, ByPCMatchesItsGoldenFileAfterTheSharedMetaElement)
{
    // Each PC's installations in ascending order of the program ID as a number (2
    // before 10); the hidden program's installation is listed; programs looked up by ID
    // text, so "04" and 9 give empty cells.
    HtmlExport meta;
    meta.meta();
    EXPECT_EQ(rstexport::byPC(snapshotOf(*rst)).text().toStdString(),
              (meta.text() + golden("rst-by-pc-after-meta.html")).toStdString());
}

TEST_F(RstExportTest, ExportsReadASnapshotAndLeaveTheDocumentAsItIs)
{
    // Programs in another order than their IDs: every installation still comes under
    // its own program's heading.
    rst->m_pSWList.sortByFieldName(QStringLiteral("PRODUCT"), false);
    const rstexport::Snapshot snapshot = snapshotOf(*rst);
    const QString text = rstexport::bySoftware(snapshot).text();
    const qsizetype font = text.indexOf(QStringLiteral("폰트사 나눔고딕"));
    const qsizetype os = text.indexOf(QStringLiteral("애플 맥OS"));
    ASSERT_GE(font, 0);
    ASSERT_GE(os, 0);
    EXPECT_LT(os, font) << "맥OS before 나눔고딕 in descending product order";
    const QString fontSection = text.mid(font, text.indexOf(QStringLiteral("</table>\n<br>"), font) - font);
    EXPECT_EQ(fontSection.count(QStringLiteral("<tr><td>0")), 3) << fontSection.toStdString();
    EXPECT_TRUE(fontSection.contains(QStringLiteral("<td>f7</td>")));
    const QString osSection = text.mid(os, text.indexOf(QStringLiteral("</table>\n<br>"), os) - os);
    EXPECT_EQ(osSection.count(QStringLiteral("<tr><td>0")), 3);

    // The order the by-PC file needs is made on its own copy.
    const QString before = rst->m_pPCHistory.selectToStr(4);
    rstexport::byPC(snapshot);
    EXPECT_EQ(rst->m_pPCHistory.selectToStr(4), before);
    EXPECT_EQ(snapshot.history.selectToStr(4), before);

    // An empty result still makes a file: the title alone.
    FileRST empty;
    EXPECT_EQ(rstexport::bySoftware(snapshotOf(empty)).text(),
              QStringLiteral("<table><tr><td colspan=4 align=left><font size=4><bold>SW별 설치내역</td></tr></table><br>"));
}

// Written as built, each file holds exactly the bytes of its text saved whole: across
// many buffers of rows and with one value longer than a buffer; a file that cannot be
// written is refused and said why.
TEST_F(RstExportTest, FilesWrittenAsBuiltHoldTheBytesOfTheWholeText)
{
    FileRST large;
    large.m_pSWList = rst->m_pSWList;
    large.m_pUserInfo = rst->m_pUserInfo;
    large.m_pPCHistory = rst->m_pPCHistory;
    ASSERT_TRUE(large.m_pSWList.setValue(1, QStringLiteral("PRODUCT"), QString(70000, u'가') + QStringLiteral("&<'")));
    for (int i = 0; i < 5000; ++i)
        large.m_pPCHistory.add(QStringList{QString::number(i % 4), QString::number(i % 5), QStringLiteral("e%1&").arg(i),
                                           QStringLiteral("/Apps/%1.app").arg(i), QStringLiteral("-"),
                                           QStringLiteral("SN<%1>").arg(i), QStringLiteral("-")});
    const struct {
        const char* name;
        HtmlExport (*text)(const rstexport::Snapshot&);
        bool (*save)(const rstexport::Snapshot&, const QString&, QString*);
    } kinds[] = {{"by software", rstexport::bySoftware, rstexport::saveBySoftware},
                 {"by PC", rstexport::byPC, rstexport::saveByPC}};
    for (const auto& kind : kinds) {
        for (const FileRST* result : std::initializer_list<const FileRST*>{rst.get(), &large}) {
            SCOPED_TRACE(std::string(kind.name) + (result == &large ? ", large" : ", small"));
            const rstexport::Snapshot snapshot = snapshotOf(*result);
            const QString path = dir.filePath(QStringLiteral("streamed.xls"));
            ASSERT_TRUE(kind.save(snapshot, path, nullptr));
            QFile written(path);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            const QByteArray expected = HtmlExport::encode(kind.text(snapshot).text());
            EXPECT_GT(expected.size(), result == &large ? 500000 : 100);
            EXPECT_TRUE(written.readAll() == expected);
        }
        QString why;
        const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/x.xls"));
        EXPECT_FALSE(kind.save(snapshotOf(*rst), nowhere, &why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_FALSE(QFile::exists(nowhere));
    }
}

TEST(RstExportNames, ProposedNamesCarryTheViewAndTheTime)
{
    const QDateTime when(QDate(2026, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(rstexport::proposedName(false, when), QStringLiteral("SW별 설치내역_2026년03월05일07시08분09초_mac"));
    EXPECT_EQ(rstexport::proposedName(true, when), QStringLiteral("PC별 설치내역_2026년03월05일07시08분09초_mac"));
}

TEST_F(RstExportTest, LibreOfficeReadsTheBySoftwareFileAsWritten)
{
    if (!libreoffice::available())
        GTEST_SKIP() << "soffice is not installed";
    const QString bySoftware = dir.filePath(QStringLiteral("SW별 설치내역_2026년03월05일07시08분09초_mac.xls"));
    ASSERT_TRUE(rstexport::bySoftware(snapshotOf(*rst)).save(bySoftware));

    const QString sw = libreoffice::csvLines(bySoftware, dir.path()).value_or(QStringList()).join(u'\n');
    for (const char* expected :
         {"SW별 설치내역", "애플 맥OS", "A&B <x> \"\"Pro\"\"", "직접 메모장", "폰트사 나눔고딕",
          "순번,회사(부서)명,사용자명,컴퓨터명,IP,실행파일명,파일경로,설치일,제품시리얼,PC종류", "영업부,김철수,MAC-01",
          "A&B <개발>,이'영희,\"MAC-\"\"02\"\"\"", "x<1>,/Apps/a&b", "총무부,박민수,MAC-03,-,f2,/Fonts/g", "브랜드"})
        EXPECT_TRUE(sw.contains(QString::fromUtf8(expected))) << expected << "\n" << sw.toStdString();
    EXPECT_FALSE(sw.contains(QStringLiteral("숨은 프로그램")));
}

TEST_F(RstExportTest, LibreOfficeReadsTheByPCFileAsWritten)
{
    if (!libreoffice::available())
        GTEST_SKIP() << "soffice is not installed";
    // The by-PC file carries the shared meta element, which LibreOffice obeys over the
    // byte-order mark: a charset other than the one written garbles every Korean text.
    const QString byPC = dir.filePath(QStringLiteral("PC별 설치내역_2026년03월05일07시08분09초_mac.xls"));
    ASSERT_TRUE(rstexport::byPC(snapshotOf(*rst)).save(byPC));

    const QString pc = libreoffice::csvLines(byPC, dir.path()).value_or(QStringList()).join(u'\n');
    for (const char* expected :
         {"PC별 설치내역", "김철수 10.0.0.1", "순번,구분,유형,저작권사,프로그램명,실팽파일명,파일경로,설치일,제품시리얼,비고",
          "상용,A&B,\"<x> \"\"Pro\"\"\",x0,/Apps/x", "폰트,폰트사,나눔고딕,f1,/Fonts/f", "숨김,숨은 프로그램,h0,/hidden",
          "이'영희", "박민수 -"})
        EXPECT_TRUE(pc.contains(QString::fromUtf8(expected))) << expected << "\n" << pc.toStdString();
}

} // namespace
