// The spreadsheet export writer: its bytes against golden files written by hand from
// the export's piece list, Python's UTF-16 codec and LibreOffice as independent readers.
#include "data/HtmlExport.h"

#include "platform/Log.h"
#include "support/FileSizeLimit.h"
#include "support/Fixtures.h"
#include "support/LibreOffice.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString golden(const QString& name)
{
    QFile f(QStringLiteral(SCRUTOR_SOURCE_DIR "/tests/ui/golden/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll());
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

const QStringList kChecklistHeaders = {"대표저작권사명", "대표프로그램명", "회사", "제품이름",
                                       "제품버전", "원본파일이름", "실행파일명", "가격"};
const QList<QStringList> kChecklistRows = {
    {"Adobe <Systems> & Co.", "\"Photoshop\" 'CC'", "adobe", "포토샵", "1.0", "Photoshop.app", "Photoshop.app", "-"},
    {"(주)한글과컴퓨터", "한글 2024", "hancom", "한글", "12.0.0", "Hwp.app", "Hwp.app", "10,000"},
};

struct GoldenCase {
    const char* file;
    QString title;
    QStringList headers;
    QList<QStringList> rows;
};

const QList<GoldenCase> kGoldenCases = {
    {"user-checklist-export.html", QStringLiteral("사용자 정의 체크리스트"), kChecklistHeaders, kChecklistRows},
    {"file-search-export.html", QStringLiteral("파일검색결과"), {"파일명", "크기", "위치"},
     {{"a&b <1>.txt", "1.50KB", "/Volumes/자료/a&b <1>.txt"},
      {"보고서 \"최종\".hwp", "0Byte", "/home/사용자/보고서 \"최종\".hwp"}}},
};

TEST(HtmlExportTest, PiecesInOrderWithEveryValueEscapedMatchTheGoldenFiles)
{
    for (const GoldenCase& c : kGoldenCases) {
        SCOPED_TRACE(c.file);
        const HtmlExport e = HtmlExport::sheet(c.title, c.headers, c.rows);
        EXPECT_EQ(e.text().toStdString(), golden(QString::fromLatin1(c.file)).toStdString());
    }
}

TEST(HtmlExportTest, SavedAsUtf16LittleEndianWithAByteOrderMarkAsPythonReadsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const GoldenCase& c : kGoldenCases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file) + QStringLiteral(".xls"));
        QString error;
        ASSERT_TRUE(HtmlExport::sheet(c.title, c.headers, c.rows).save(path, &error)) << error.toStdString();
        const QByteArray bytes = readAll(path);
        ASSERT_GE(bytes.size(), 2);
        EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
        EXPECT_EQ(bytes.size(), 2 + 2 * golden(QString::fromLatin1(c.file)).size());
        const QByteArray verdict = fixtures::runPython(
            QStringLiteral("import sys\n"
                           "raw = open(sys.argv[1], 'rb').read()\n"
                           "want = open(sys.argv[2], encoding='utf-8').read()\n"
                           "ok = raw[:2] == b'\\xff\\xfe' and raw[2:].decode('utf-16-le') == want\n"
                           "print('same' if ok else 'differs')\n"),
            {path, QStringLiteral(SCRUTOR_SOURCE_DIR "/tests/ui/golden/") + QString::fromLatin1(c.file)});
        EXPECT_EQ(verdict.trimmed(), QByteArray("same"));
    }
}

TEST(HtmlExportTest, EscapingAndFileNames)
{
    EXPECT_EQ(HtmlExport::escape(QStringLiteral("<a href=\"x\">&'한글'</a>")),
              QStringLiteral("&lt;a href=&quot;x&quot;&gt;&amp;&#39;한글&#39;&lt;/a&gt;"));
    EXPECT_EQ(HtmlExport::escape(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;")) << "escaped once more, never trusted";
    // A PC's addresses keep their line breaks; whatever lies between them is escaped.
    EXPECT_EQ(HtmlExport::escapeKeepingBreaks(QStringLiteral("10.0.0.1<br><b>x</b><br>")),
              QStringLiteral("10.0.0.1<br>&lt;b&gt;x&lt;/b&gt;<br>"));
    // The agent's own address text breaks its lines with "<BR>".
    EXPECT_EQ(HtmlExport::escapeKeepingBreaks(QStringLiteral("내부 IP : 10.0.0.1<BR>외부 IP : 0.0.0.0<Br>a&b")),
              QStringLiteral("내부 IP : 10.0.0.1<BR>외부 IP : 0.0.0.0<Br>a&amp;b"));
    const QDateTime when(QDate(2026, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(HtmlExport::fileName(QStringLiteral("/home/a/문서"), QStringLiteral("파일검색결과"), when),
              QStringLiteral("/home/a/문서/파일검색결과_2026년03월05일07시08분09초.xls"));

    HtmlExport e;
    e.raw(QStringLiteral("<tr>")).cell(QStringLiteral("001")).cell(QStringLiteral("<i>")).raw(QStringLiteral("</tr>\n\n"));
    EXPECT_EQ(e.text(), QStringLiteral("<tr><td>001</td><td>&lt;i&gt;</td></tr>\n\n"));
}

TEST(HtmlExportTest, AFailedSaveIsReportedAndLeavesWhatWasThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const HtmlExport e = HtmlExport::sheet(QStringLiteral("파일검색결과"), {"파일명"}, {{"비밀.txt"}});
    // The target is a folder holding a file: nothing may replace it.
    const QString folder = dir.filePath(QStringLiteral("taken.xls"));
    fixtures::writeText(folder + QStringLiteral("/inside"), "keep");
    // The folder for the file is a plain file: the temporary file cannot be made.
    fixtures::writeText(dir.filePath(QStringLiteral("plain")), "keep");
    for (const QString& path : {folder, dir.filePath(QStringLiteral("plain/x.xls"))}) {
        SCOPED_TRACE(path.toStdString());
        platform::LogCapture log;
        QString error;
        EXPECT_FALSE(e.save(path, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("export not saved")));
        EXPECT_FALSE(log.contains(QStringLiteral("비밀"))) << "no content in the log";
    }
    EXPECT_EQ(readAll(folder + QStringLiteral("/inside")), QByteArray("keep"));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("plain"))), QByteArray("keep"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("plain"), QStringLiteral("taken.xls")}))
        << "no temporary file left behind";

    // A full disk partway through a small export: the short write is a failure, and
    // the older export stays whole.
    const QString path = dir.filePath(QStringLiteral("ok.xls"));
    fixtures::writeText(path, QByteArray(10000, 'x'));
    {
        QString error;
        bool saved = true;
        {
            testsupport::ScopedFileSizeLimit full(64);
            saved = e.save(path, &error);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(path), QByteArray(10000, 'x'));
    }
    // A good save replaces an older export whole.
    ASSERT_TRUE(e.save(path));
    EXPECT_EQ(readAll(path), HtmlExport::encode(e.text()));
}

// Written piece by piece as a page is built: the bytes of a whole save, nothing at the
// name before the commit, nothing left when dropped or when the disk fills half-way.
TEST(HtmlExportTest, AStreamedExportWritesTheBytesOfAWholeSaveOnlyAtItsCommit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Pieces of every size, some longer than the chunks the stream encodes in, with
    // Korean text and characters outside the basic plane across the chunks' edges.
    QStringList pieces;
    QString whole;
    for (int i = 0; i < 40; ++i) {
        const QString piece = QStringLiteral("<td>사용자%1 \U0001F600</td>").arg(i).repeated(1 + (i * 997) % 4000);
        pieces << piece;
        whole += piece;
    }
    ASSERT_GT(whole.size(), 200000);
    const QString path = dir.filePath(QStringLiteral("PC별 사용현황.html"));
    fixtures::writeText(path, "old");
    const auto entries = [&] {
        return QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    {
        HtmlExportStream dropped(path);
        ASSERT_TRUE(dropped.open());
        ASSERT_TRUE(dropped.append(whole));
    }
    EXPECT_EQ(readAll(path), QByteArray("old")) << "dropped uncommitted";
    EXPECT_EQ(entries(), QStringList{QStringLiteral("PC별 사용현황.html")});

    HtmlExportStream out(path);
    ASSERT_TRUE(out.open());
    for (const QString& piece : pieces) {
        ASSERT_TRUE(out.append(piece));
        ASSERT_EQ(readAll(path), QByteArray("old"));
    }
    QString error;
    ASSERT_TRUE(out.commit(&error)) << error.toStdString();
    EXPECT_EQ(readAll(path), HtmlExport::encode(whole));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("PC별 사용현황.html")});

    // The disk fills half-way: the commit fails and says why; the old file stays whole.
    fixtures::writeText(path, "old");
    {
        platform::LogCapture log;
        HtmlExportStream full(path);
        bool appended = true;
        {
            testsupport::ScopedFileSizeLimit limit(100000);
            ASSERT_TRUE(full.open());
            for (const QString& piece : pieces)
                appended = full.append(piece) && appended;
        }
        EXPECT_FALSE(appended);
        EXPECT_FALSE(full.commit(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("export not saved")));
    }
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("PC별 사용현황.html")});
}

// LibreOffice converts the export exactly as written (meta element included) and reads
// back the title, the header and every cell that holds Korean text.
TEST(HtmlExportTest, LibreOfficeReadsTheTableAndItsKoreanCells)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("사용자 정의 체크리스트_2026년03월05일07시08분09초.xls"));
    ASSERT_TRUE(HtmlExport::sheet(QStringLiteral("사용자 정의 체크리스트"), kChecklistHeaders, kChecklistRows).save(path));
    const std::optional<QStringList> read = libreoffice::csvLines(path, dir.path());
    if (!read)
        GTEST_SKIP() << "soffice is not installed";
    const QStringList& lines = *read;
    ASSERT_EQ(lines.size(), 2 + kChecklistRows.size()) << lines.join(u'\n').toStdString();
    EXPECT_EQ(libreoffice::csvFields(lines[0]).value(0), QStringLiteral("사용자 정의 체크리스트"));
    EXPECT_EQ(libreoffice::csvFields(lines[1]), kChecklistHeaders);
    static const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"));
    int korean = 0;
    for (qsizetype r = 0; r < kChecklistRows.size(); ++r) {
        const QStringList fields = libreoffice::csvFields(lines[2 + r]);
        ASSERT_EQ(fields.size(), kChecklistRows[r].size()) << lines[2 + r].toStdString();
        for (qsizetype c = 0; c < fields.size(); ++c) {
            if (!hangul.match(kChecklistRows[r][c]).hasMatch())
                continue;
            ++korean;
            EXPECT_EQ(fields[c], kChecklistRows[r][c]);
        }
        // Escaped text comes back as it was typed.
        EXPECT_EQ(fields[0], kChecklistRows[r][0]);
    }
    EXPECT_EQ(korean, 4);
}

} // namespace
