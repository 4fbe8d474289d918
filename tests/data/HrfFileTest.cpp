// The per-PC result file and the executable export: sections and columns, padding of
// the one-record sections, refused software records logged without their content,
// every message, the bytes against an independent writer, the Mac-only symbols, no
// folding, sorting, the HRF folder, and the EUC-KR percent encoding against Python.
#include "data/FileExe.h"
#include "data/FileHRF.h"
#include "data/PXUserDefaults.h"
#include "platform/KoreanMacCodec.h"
#include "DataFileTestSupport.h"
#include "PyOracle.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>

using datafile::onlyWarning;
using datafile::records;
using datafile::writeSectionText;

namespace {

// Three tab-separated values, one for each header column; the last one is what the header table
// returns for CheckListVer.
const QString kHeader = QStringLiteral("1.2.0\t20240102_030405\t20240101000000");
// Eight values, the full width of the user information section. The Korean text has to survive the
// Mac encoding, and the angle brackets in the address column have to come back exactly as written,
// neither escaped nor stripped.
const QString kUserInfo = QStringLiteral("개발팀\tMAC-01\t홍길동\tIntel\tmacOS 14\t0\t<b>10.0.0.1</b>\tIntel Core i7");

// One software record: 22 values.
QStringList swRow(const QString& gubun, const QString& company, const QString& product)
{
    // The position of a value decides its column. Counting from 0, the company is at 2 and the
    // product at 3, where the sort test reads them, and the serial number is at 12. The table
    // takes a record only when it has exactly this width, so a new column needs a value here too.
    return {gubun,         QStringLiteral("1001"), company, product, QStringLiteral("1.0"), product,
            product,       company,                product, QStringLiteral("10000"),
            QStringLiteral("/Applications/") + product, QStringLiteral("2024-01-02 03:04:05"),
            QStringLiteral("SN-42"), QStringLiteral("0"), QStringLiteral("G1"), QStringLiteral("그룹"),
            QStringLiteral("1"), QStringLiteral("-"), QStringLiteral("2024-01-01"), QStringLiteral("-"),
            QStringLiteral("-"), QStringLiteral("-")};
}

QString hrfText(const QString& header, const QString& userInfo, const QStringList& swLines)
{
    // Lines end in a bare line feed here, and tests that compare or build exact bytes pass the
    // text through withCrLf first. Three header lines and three user information lines come before
    // the software start tag, so the first software record is the eighth line.
    QString text = QStringLiteral("#HEADER_START\n") + header + QStringLiteral("\n#HEADER_END\n#USERINFO_START\n")
        + userInfo + QStringLiteral("\n#USERINFO_END\n#SWLIST_START\n");
    for (const QString& l : swLines)
        text += l + QLatin1Char('\n');
    // With no software lines the end tag directly follows the start tag, which is a valid empty
    // section.
    return text + QStringLiteral("#SWLIST_END\n");
}

class HrfFileTest : public datafile::TempDirTest {};

} // namespace

TEST_F(HrfFileTest, ReadsItsThreeSections)
{
    const QStringList office = swRow(QStringLiteral("0"), QStringLiteral("Microsoft"), QStringLiteral("Word"));
    const QStringList os = swRow(QStringLiteral("9"), QStringLiteral("Apple"), QStringLiteral("macOS"));
    // The name holds recognisable words, so that the search in the log below has something it
    // could find.
    const QString file = path(QStringLiteral("kim_dev_mac.hrf"));
    writeSectionText(file, hrfText(kHeader, kUserInfo, {office.join('\t'), os.join('\t')}));

    platform::LogCapture log;
    FileHRF hrf;
    ASSERT_TRUE(hrf.openWithFileName(file, true));
    EXPECT_TRUE(onlyWarning(log, QString()));
    // Even a successful open logs one message. It carries the description made by loggedFile in
    // place of the path, which keeps user and department names out of the log.
    EXPECT_EQ(log.messages().first(), QStringLiteral("FileHRF:openWithFileName:") + platform::loggedFile(file));
    EXPECT_FALSE(log.contains(QStringLiteral("kim_dev_mac"))) << "no file name in the log";
    EXPECT_EQ(hrf.m_pHeader.select(0, QStringLiteral("CheckListVer")), QStringLiteral("20240101000000"));
    EXPECT_EQ(hrf.m_pUserInfo.select(0, QStringLiteral("USER_NAME")), QStringLiteral("홍길동"));
    EXPECT_EQ(hrf.m_pUserInfo.select(0, QStringLiteral("PC_IP")), QStringLiteral("<b>10.0.0.1</b>"));
    // Whole records are compared, so this checks the file order and all 22 values of both rows,
    // not only the columns looked up by name.
    EXPECT_EQ(records(hrf.m_pSWList), (QList<QStringList>{office, os}));
    EXPECT_EQ(hrf.m_pSWList.select(1, QStringLiteral("LIC")), QStringLiteral("-"));
    EXPECT_EQ(hrf.m_pSWList.getFieldIndex(QStringLiteral("SERIAL_NO")), 12);
    // Tables are looked up by the bare tag, without the _START or _END that the file lines carry.
    for (const char* tag : {"#HEADER", "#USERINFO", "#SWLIST"})
        EXPECT_NE(hrf.getTableByTag(QString::fromLatin1(tag)), nullptr) << tag;
    // This tag belongs to the executable export. A tag the class does not have gives a null
    // pointer, so a caller must check before using the result with a tag it is not sure of.
    EXPECT_EQ(hrf.getTableByTag(QStringLiteral("#INFOMATION")), nullptr);
    // The result file has no separate export: the call reports false and must not leave a file
    // behind.
    EXPECT_FALSE(hrf.saveExportWithPath(path(QStringLiteral("export"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("export"))));
}

TEST_F(HrfFileTest, OneRecordSectionsArePaddedOrCut)
{
    struct Case {
        const char* what;
        QString userInfo;
        QStringList expected;
    };
    // The user information record is brought to eight values: missing ones are added at the end as
    // "-" and surplus ones are dropped. Both ends of section() count, so 0 to 6 keeps seven
    // values. An empty line still splits into one empty value, which is why only seven "-" follow
    // it.
    const Case cases[] = {
        {"eight values", kUserInfo, kUserInfo.split('\t')},
        {"seven values: the eighth is \"-\"", kUserInfo.section('\t', 0, 6),
         kUserInfo.split('\t').mid(0, 7) << QStringLiteral("-")},
        {"nine values: the ninth is lost", kUserInfo + QStringLiteral("\textra"), kUserInfo.split('\t')},
        {"empty line: one empty value and seven \"-\"", QString(),
         QStringList{QString()} << QStringList(7, QStringLiteral("-"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same path serves every case, so each pass replaces the file of the pass before.
        const QString file = path(QStringLiteral("u.hrf"));
        writeSectionText(file, hrfText(kHeader, c.userInfo, {}));
        platform::LogCapture log;
        FileHRF hrf;
        ASSERT_TRUE(hrf.openWithFileName(file, true));
        EXPECT_TRUE(onlyWarning(log, QString()));
        EXPECT_EQ(hrf.m_pUserInfo.getAt(0), c.expected);
        EXPECT_EQ(hrf.m_pSWList.getCount(), 0u);
    }
}

TEST_F(HrfFileTest, RefusedSoftwareRecordIsLoggedWithoutItsValues)
{
    const QStringList good = swRow(QStringLiteral("1"), QStringLiteral("Apple"), QStringLiteral("Pages"));
    // The company and product are words that appear nowhere else in the file, so finding them in
    // the log could only mean that the record's content was written there.
    QStringList shortRow = swRow(QStringLiteral("1"), QStringLiteral("Secret Co"), QStringLiteral("Private"));
    shortRow.removeLast(); // 21 values
    const QString file = path(QStringLiteral("short.hrf"));
    // The short record comes first, so the good one is only found if loading goes on after a
    // refusal. Unlike the user information, a short software record is not padded but left out,
    // and the open as a whole still succeeds.
    writeSectionText(file, hrfText(kHeader, kUserInfo, {shortRow.join('\t'), good.join('\t')}));

    platform::LogCapture log;
    FileHRF hrf;
    ASSERT_TRUE(hrf.openWithFileName(file, true));
    EXPECT_TRUE(onlyWarning(
        log, QStringLiteral(R"(^FileHRF::openWithFileName \(\d+\) // HRF S/W_LIST INSERT FAIL : line 7 \(21 values\)$)")));
    EXPECT_FALSE(log.contains(QStringLiteral("Secret")));
    EXPECT_FALSE(log.contains(QStringLiteral("SN-42")));
    EXPECT_EQ(records(hrf.m_pSWList), QList<QStringList>{good});
}

TEST_F(HrfFileTest, FailuresCarryTheResultFileMessages)
{
    const QString fullHeader = QStringLiteral("#HEADER_START\n") + kHeader + QStringLiteral("\n#HEADER_END\n");
    // The patterns are anchored and the space before the bracket matters: the damage message has
    // one, while the open and decrypt messages below do not.
    const QString damaged = QStringLiteral(R"(^FileHRF::openWithFileName \(\d+\) // ERROR: HRF DAMAGED$)");
    struct Case {
        const char* what;
        // The optional keeps two cases apart: no value means that no file is written at all, an
        // empty array means that a file is written from no text.
        std::optional<QByteArray> plain; // none: no file
        QString message;
    };
    // The last three cases decrypt properly and fail on structure. A section whose tags are absent
    // is damage, unlike one whose tags are there with no records between them. After withCrLf a
    // line end is two characters, so chopped(2) removes just the one after the last end tag.
    const Case cases[] = {
        {"missing file", std::nullopt, QStringLiteral(R"(^FileHRF::openWithFileName\(\d+\) // HRF FILE OPEN FAIL\.$)")},
        {"empty file", QByteArray(), QStringLiteral(R"(^FileHRF::openWithFileName\(\d+\) // HRF DECRYPT FAIL\.$)")},
        {"no user information",
         platform::encodeKoreanMac(fixture::withCrLf(fullHeader + QStringLiteral("#SWLIST_START\n#SWLIST_END\n"))),
         damaged},
        {"last end tag without its line end",
         platform::encodeKoreanMac(fixture::withCrLf(hrfText(kHeader, kUserInfo, {})).chopped(2)), damaged},
        {"software start tag twice, the second after the end",
         platform::encodeKoreanMac(fixture::withCrLf(hrfText(kHeader, kUserInfo, {}) + QStringLiteral("#SWLIST_START\n"))),
         damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QString::fromLatin1(c.what));
        if (c.plain) {
            // The layers are applied in the order a saved file has them: CR LF line ends, then the
            // Korean Mac encoding, then the scrambling. Reading has to undo them in reverse.
            ASSERT_TRUE(fixture::writeFile(file, fixture::scramble(*c.plain)));
        }
        platform::LogCapture log;
        FileHRF hrf;
        EXPECT_FALSE(hrf.openWithFileName(file, true));
        EXPECT_TRUE(onlyWarning(log, c.message));
        // A failed open leaves nothing half loaded. In the case without user information the
        // header record is well formed, and still its table must be empty. The counts cannot be
        // negative, so a sum of zero means that each is zero.
        EXPECT_EQ(hrf.m_pHeader.getCount() + hrf.m_pUserInfo.getCount() + hrf.m_pSWList.getCount(), 0u);
    }

    platform::LogCapture log;
    // This object was neither opened nor saved under a name, so save() has no path to write to; it
    // must fail and say so.
    FileHRF never;
    EXPECT_FALSE(never.save());
    EXPECT_EQ(datafile::warnings(log), QStringList{QStringLiteral("file does not open.")});
}

TEST_F(HrfFileTest, EmptySoftwareListRoundTrips)
{
    FileHRF hrf;
    hrf.m_pHeader.add(kHeader, QStringLiteral("\t"));
    hrf.m_pUserInfo.add(kUserInfo, QStringLiteral("\t"));
    const QString file = path(QStringLiteral("empty.hrf"));
    ASSERT_TRUE(hrf.saveAsFileName(file, true));
    // A section without records still writes both of its tags. The reader needs them, since it
    // treats a missing section as damage.
    EXPECT_EQ(datafile::readSectionText(file), fixture::withCrLf(hrfText(kHeader, kUserInfo, {})));

    FileHRF back;
    ASSERT_TRUE(back.openWithFileName(file, true));
    EXPECT_EQ(back.m_pSWList.getCount(), 0u);
    EXPECT_EQ(back.m_pUserInfo.getAt(0), kUserInfo.split('\t'));
}

TEST_F(HrfFileTest, GoldenFileFromAnIndependentWriter)
{
    // The rows cover Korean text, a "-" placeholder and a record of nothing but empty values. The
    // last must not be mistaken for a blank line: its 21 tabs have to split back into 22 empty
    // values.
    const QStringList rows[] = {
        swRow(QStringLiteral("0"), QStringLiteral("한글과컴퓨터"), QStringLiteral("한컴오피스")),
        swRow(QStringLiteral("3"), QStringLiteral("-"), QStringLiteral("나눔고딕")),
        QStringList(22, QString()), // 22 empty values: 21 tabs
    };
    QStringList lines;
    for (const QStringList& r : rows)
        lines << r.join('\t');
    const QString text = fixture::withCrLf(hrfText(kHeader, kUserInfo, lines));
    const QByteArray golden = datafile::pythonGolden(text);
    // Without this stop, a Python run that gave nothing would surface only later, as a confusing
    // failure to open the file.
    ASSERT_FALSE(golden.isEmpty());
    const QString goldenFile = path(QStringLiteral("golden.hrf"));
    ASSERT_TRUE(fixture::writeFile(goldenFile, golden));

    FileHRF read;
    ASSERT_TRUE(read.openWithFileName(goldenFile, true));
    EXPECT_EQ(records(read.m_pSWList), (QList<QStringList>{rows[0], rows[1], rows[2]}));
    EXPECT_EQ(read.m_pUserInfo.select(0, QStringLiteral("GROUP_NAME")), QStringLiteral("개발팀"));

    // Filled in code, as the agent does, our writer gives the same bytes.
    FileHRF written;
    written.m_pHeader.add(kHeader.split('\t'));
    written.m_pUserInfo.add(kUserInfo.split('\t'));
    // A negative result means the table refused the record, so a wrong width stops the test here
    // and not at the byte comparison.
    for (const QStringList& r : rows)
        ASSERT_GE(written.m_pSWList.add(r), 0);
    const QString ours = path(QStringLiteral("ours.hrf"));
    ASSERT_TRUE(written.saveAsFileName(ours, true));
    EXPECT_EQ(*fixture::readFile(ours), golden);

    // And the file read back saves to the same bytes again.
    ASSERT_TRUE(read.save());
    EXPECT_EQ(*fixture::readFile(goldenFile), golden);
}

TEST_F(HrfFileTest, MacOnlySymbolsRoundTripAndNothingIsFolded)
{
    FileHRF hrf;
    QStringList row = swRow(QStringLiteral("1"), QStringLiteral("© Apple"), QStringLiteral("₩1000 Crème"));
    ASSERT_EQ(hrf.m_pSWList.add(row), 0);
    const QString file = path(QStringLiteral("symbols.hrf"));
    ASSERT_TRUE(hrf.saveAsFileName(file, true));

    // Result files are not folded: the "è" the encoding lacks becomes "?".
    const QByteArray plain = fixture::unscramble(*fixture::readFile(file));
    EXPECT_TRUE(plain.contains(QByteArray("\t\x83 Apple\t\x81" "1000 Cr?me\t"))) << plain.toHex().toStdString();

    FileHRF back;
    ASSERT_TRUE(back.openWithFileName(file, true));
    EXPECT_EQ(back.m_pSWList.select(0, QStringLiteral("COMPANY")), QStringLiteral("© Apple"));
    // The replacement is final: the file holds a real question mark, so reading cannot bring the
    // letter back, while the won sign returns intact.
    EXPECT_EQ(back.m_pSWList.select(0, QStringLiteral("PRODUCT")), QStringLiteral("₩1000 Cr?me"));
}

TEST_F(HrfFileTest, SortsTheSoftwareListByTwoColumns)
{
    FileHRF hrf;
    // The pairs tell apart the ways of comparing: letters differ only in case, and 9 and 10 sort
    // differently as text and as numbers.
    const QList<std::pair<const char*, const char*>> input = {{"b", "2"}, {"A", "10"}, {"a", "9"}, {"B", "1"}};
    for (const auto& [company, product] : input)
        hrf.m_pSWList.add(swRow(QStringLiteral("1"), QString::fromLatin1(company), QString::fromLatin1(product)));
    // Indexes 2 and 3 are the COMPANY and PRODUCT columns filled by swRow.
    const auto order = [&] {
        QStringList out;
        for (const QStringList& r : hrf.m_pSWList.m_arrData())
            out << r.at(2) + QLatin1Char('/') + r.at(3);
        return out;
    };
    hrf.sort(); // does nothing
    EXPECT_EQ(order(), (QStringList{"b/2", "A/10", "a/9", "B/1"}));
    hrf.sortByField(QStringLiteral("COMPANY"), QStringLiteral("PRODUCT"), true);
    // Companies compare without regard to case, so "a" and "A" tie and the product decides. There
    // 9 comes before 10, which plain text order would reverse. In the same way B/1 precedes b/2.
    EXPECT_EQ(order(), (QStringList{"a/9", "A/10", "B/1", "b/2"}));
    hrf.sortByField(QStringLiteral("COMPANY"), QStringLiteral("PRODUCT"), false);
    // Descending order is the exact reverse, with the second column turned round as well as the
    // first.
    EXPECT_EQ(order(), (QStringList{"b/2", "B/1", "A/10", "a/9"}));
    // An unknown column leaves the order alone. The list is in descending order at this point, so
    // falling back to an ascending sort by PRODUCT would show.
    hrf.sortByField(QStringLiteral("NO_SUCH"), QStringLiteral("PRODUCT"), true);
    EXPECT_EQ(order(), (QStringList{"b/2", "B/1", "A/10", "a/9"}));
}

TEST_F(HrfFileTest, ExecutableExportOfAnEmptyRun)
{
    FileExe exe;
    // Each header value carries its own label, so the text written to the file is "Registry Count
    // : 0" and not a bare number. The column names are the labels alone, as the lookup below
    // shows.
    exe.m_pHeader.add(QStringList{QStringLiteral("Registry Count : 0"), QStringLiteral("EXE File Count : 0"),
                                  QStringLiteral("Create Date : 2024-01-02 03:04:05")});
    EXPECT_EQ(exe.m_pHeader.getFieldIndex(QStringLiteral("EXE File Count")), 1);
    EXPECT_EQ(exe.m_pExeInfo.getFieldIndex(QStringLiteral("Sha1")), 6);
    // The lookup returns the address of the member table itself, so records added through it are
    // the ones that get saved.
    EXPECT_EQ(exe.getTableByTag(QStringLiteral("#INFOMATION")), &exe.m_pHeader);
    EXPECT_EQ(exe.getTableByTag(QStringLiteral("#REGI")), &exe.m_pRegiInfo);
    EXPECT_EQ(exe.getTableByTag(QStringLiteral("#EXE")), &exe.m_pExeInfo);

    const QString folder = PXUserDefaults::standardUserDefaults()->HRFFolderPath();
    // With false as the second argument the name is taken relative to this folder, so the folder
    // is made first. mkpath also succeeds when it already exists.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(exe.saveAsFileName(QStringLiteral("temp.dat"), false));
    const QString file = folder + QStringLiteral("/temp.dat");
    // Sections come out in a fixed order: header, registry, executables. The two without records
    // still have their tags.
    EXPECT_EQ(datafile::readSectionText(file),
              QStringLiteral("#INFOMATION_START\r\nRegistry Count : 0\tEXE File Count : 0\t"
                             "Create Date : 2024-01-02 03:04:05\r\n#INFOMATION_END\r\n"
                             "#REGI_START\r\n#REGI_END\r\n#EXE_START\r\n#EXE_END\r\n"));

    // Write-only: opening is the base's refusal, and nothing saves without a path.
    platform::LogCapture log;
    // The file saved above exists in the folder, so the failed open is a refusal and not a missing
    // file.
    FileExe reader;
    EXPECT_FALSE(reader.openWithFileName(QStringLiteral("temp.dat"), false));
    EXPECT_FALSE(reader.save());
    EXPECT_FALSE(reader.saveExportWithPath(file));
    // This is the whole log, so save() and saveExportWithPath() fail silently here, whereas a
    // result file without a path logs a warning. The file is described by extension and name
    // length only: temp.dat has 8 characters.
    EXPECT_EQ(log.messages(), QStringList{QStringLiteral("FileFramework:openWithFileName:a .dat file (name of 8 characters)")});
    EXPECT_EQ(reader.m_pHeader.getCount(), 0u);
}

TEST_F(HrfFileTest, ExecutableExportMatchesAnIndependentWriter)
{
    // The registry section is never filled in the code below, but its empty pair of tags must be
    // in the expected bytes.
    const QString text = fixture::withCrLf(QStringLiteral(
        "#INFOMATION_START\nRegistry Count : 0\tEXE File Count : 2\tCreate Date : 2024-01-02 03:04:05\n#INFOMATION_END\n"
        "#REGI_START\n#REGI_END\n"
        "#EXE_START\n"
        "1\t한글과컴퓨터\t한컴오피스\t12.0\tHwp.app\t1048576\tda39a3ee5e6b4b0d3255bfef95601890afd80709\t/Applications/Hwp.app\n"
        "2\t-\t-\t-\tTool\t0\t-\t/Users/kim/Tool\n"
        "#EXE_END\n"));
    const QByteArray golden = datafile::pythonGolden(text);
    ASSERT_FALSE(golden.isEmpty());

    FileExe exe;
    exe.m_pHeader.add(QStringList{QStringLiteral("Registry Count : 0"), QStringLiteral("EXE File Count : 2"),
                                  QStringLiteral("Create Date : 2024-01-02 03:04:05")});
    ASSERT_EQ(exe.m_pExeInfo.add(QStringList{"1", QStringLiteral("한글과컴퓨터"), QStringLiteral("한컴오피스"), "12.0",
                                             "Hwp.app", "1048576", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
                                             "/Applications/Hwp.app"}),
              0);
    // The second record gives 0 just like the first, so the result is a status and not the index
    // of the new record.
    ASSERT_EQ(exe.m_pExeInfo.add(QStringList{"2", "-", "-", "-", "Tool", "0", "-", "/Users/kim/Tool"}), 0);
    const QString file = path(QStringLiteral("temp.dat"));
    ASSERT_TRUE(exe.saveAsFileName(file, true));
    EXPECT_EQ(*fixture::readFile(file), golden);
}

TEST_F(HrfFileTest, RelativeNamesLiveInTheResultFolder)
{
    const QString folder = PXUserDefaults::standardUserDefaults()->HRFFolderPath();
    ASSERT_TRUE(QDir().mkpath(folder));
    FileHRF hrf;
    hrf.m_pHeader.add(kHeader.split('\t'));
    // Only the header is filled. The other two sections are saved with tags and no records, and
    // the open below accepts that.
    ASSERT_TRUE(hrf.saveAsFileName(QStringLiteral("a_b_c_mac.hrf"), false));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/a_b_c_mac.hrf")));
    FileHRF back;
    ASSERT_TRUE(back.openWithFileName(QStringLiteral("a_b_c_mac.hrf"), false));
    // After opening by a relative name the object holds the full path, so a later save() goes to
    // the same file.
    EXPECT_EQ(back.getFileName(), folder + QStringLiteral("/a_b_c_mac.hrf"));
    EXPECT_EQ(back.m_pHeader.getAt(0), kHeader.split('\t'));
}

// A write that fails half-way (here the file-size limit, as a full disk would) keeps
// the old file and logs the result-file message with the error code.
TEST_F(HrfFileTest, FailedWriteKeepsTheOldFileAndSaysSo)
{
    struct Kind {
        const char* name;
        std::function<std::unique_ptr<FileFramework>()> make;
        QString bigTag;
        // This must equal the width of the table behind bigTag, because a record of another width
        // would be refused and the file would stay too small to hit the limit.
        int columns;
    };
    const Kind kinds[] = {
        {"FileHRF", [] { return std::make_unique<FileHRF>(); }, QStringLiteral("#SWLIST"), 22},
        {"FileExe", [] { return std::make_unique<FileExe>(); }, QStringLiteral("#EXE"), 8},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const QString file = path(QStringLiteral("%1.out").arg(QLatin1String(k.name)));
        std::unique_ptr<FileFramework> small = k.make();
        // The small file is written before the limit is set, so there is an intact old version
        // that the failed write could damage.
        ASSERT_TRUE(small->saveAsFileName(file, true));
        const QByteArray before = *fixture::readFile(file);

        std::unique_ptr<FileFramework> big = k.make();
        // 500 records are far more than the limit allows. Even the narrower executable table gives
        // over 35,000 characters of text against 4096 bytes.
        for (int i = 0; i < 500; ++i)
            big->getTableByTag(k.bigTag)->add(QStringList(k.columns, QStringLiteral("value%1").arg(i)));

        struct rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default this signal ends the process when a write passes the limit. When it is
        // ignored, the write fails with an error code instead, which is what the writer has to
        // handle.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards without special rights.
        limited.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        platform::LogCapture log;
        const bool ok = big->saveAsFileName(file, true);
        // The limit holds for every file the process writes, so it is lifted before any check can
        // report. Nothing between setting and lifting it may leave the test early.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(ok);
        EXPECT_EQ(*fixture::readFile(file), before);
        // The class name is put into the pattern for each kind, and the code must start with a
        // digit from 1 to 9, so a failure reported with error 0 does not pass.
        EXPECT_TRUE(onlyWarning(log, QStringLiteral(R"(^%1::saveAsFileName \(\d+\) // error code\? [1-9]\d*$)")
                                         .arg(QLatin1String(k.name))));
    }
}

TEST(EuckrEncoding, SpelledOutCases)
{
    struct Case {
        QString text;
        QString expected;
    };
    // A space becomes "+", so a real plus sign has to be escaped as %2B to stay distinct. Each
    // Korean syllable gives two EUC-KR bytes, and each byte its own escape: "한 글" is C7 D1, a
    // plus, then B1 DB. The emoji takes two UTF-16 units but must give a single "?", which is then
    // escaped itself as %3F.
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("a b"), QStringLiteral("a+b")},
        {QStringLiteral("Az09-._"), QStringLiteral("Az09-._")},
        {QStringLiteral("&"), QStringLiteral("%26")},
        {QStringLiteral("가"), QStringLiteral("%B0%A1")},
        {QStringLiteral("한 글"), QStringLiteral("%C7%D1+%B1%DB")},
        {QStringLiteral("~/+%"), QStringLiteral("%7E%2F%2B%25")},
        {QStringLiteral("\t\n"), QStringLiteral("%09%0A")},
        {QStringLiteral("😀"), QStringLiteral("%3F")}, // EUC-KR cannot: a "?"
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileHRF::euckrEncoding(c.text), c.expected) << c.text.toStdString();
}

TEST(EuckrEncoding, MatchesPythonsCodecAndFormQuoting)
{
    // No results are spelled out here; Python's answer decides, also for the decomposed syllable
    // and the characters EUC-KR lacks.
    const QStringList texts = {
        QStringLiteral("Microsoft Office 2019"),
        QStringLiteral("홍길동 님의 맥북"),
        QStringLiteral("a&b=c?d/e+f%g~h!i*j'k(l)m"),
        QStringLiteral("漢字 ㄱ① ·"),
        QString::fromUtf16(u"\u1112\u1161\u11AB"), // decomposed "한"
        QStringLiteral("é😀©"),                     // none in EUC-KR
        QStringLiteral("가나다라마바사아자차카타파하 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
        QStringLiteral("\"<>[]{}|\\^`#;:,@$"),
    };
    // JSON carries the texts to the script and back, so quotes, backslashes and Korean text need
    // no escaping of their own here.
    QJsonArray input;
    for (const QString& t : texts)
        input.append(t);
    const QByteArray answer =
        pyoracle::run(QStringLiteral("euckr_oracle.py"), {}, QJsonDocument(input).toJson(QJsonDocument::Compact));
    const QJsonArray expected = QJsonDocument::fromJson(answer).array();
    // Output that is not valid JSON parses to an empty array. Stopping on the size reports that as
    // one clear failure and keeps the index below within range.
    ASSERT_EQ(expected.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(FileHRF::euckrEncoding(texts[i]), expected[i].toString()) << texts[i].toStdString();
}
