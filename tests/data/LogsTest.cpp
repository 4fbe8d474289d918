// The inspection log read back by an independent python3 reader, and the history
// log's lines and file.
#include "data/HistoryLogger.h"
#include "data/Logger.h"
#include "data/PXUserDefaults.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MachineIdentity.h"
#include "PyOracle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QDateTime local(int y, int mo, int d, int h, int mi, int s)
{
    // The QDateTime carries no explicit time zone, so it is in local time. The header and line
    // texts can therefore be compared digit for digit with the arguments passed here.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Dates must not follow the user's locale: one with other digits shows it.
struct ArabicLocale {
    // A default-constructed QLocale copies the current default, and members are initialised before
    // the constructor body runs. So this holds the locale from before the switch, and the
    // destructor can put it back even when a failed ASSERT leaves the test early.
    QLocale previous;
    ArabicLocale() { QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt)); }
    ~ArabicLocale() { QLocale::setDefault(previous); }
};

QJsonObject readLog(const QString& path)
{
    // Output that is not JSON parses to a null document and so to an empty object. Callers check
    // isEmpty() to tell a failed read from a log with wrong contents.
    return QJsonDocument::fromJson(pyoracle::run(QStringLiteral("inspection_log.py"), {path})).object();
}

QStringList pathsOf(const QJsonObject& log)
{
    // A log object without "paths" gives an empty list, so a comparison with the expected paths
    // fails instead of stopping the test.
    QStringList out;
    for (const auto& v : log.value(QStringLiteral("paths")).toArray())
        out.append(v.toString());
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that can't be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct LogFixture : ::testing::Test {
    void SetUp() override { logs = PXUserDefaults::standardUserDefaults()->LOGSFolderPath(); }
    QString logs;

    // A writer of the given day with the four values a run sets.
    static void prepare(Logger& log, const QDateTime& day, const QString& user)
    {
        // The fixed clock lives only until this function returns. setupInstance() must run inside
        // it because the log's folder is named after the day, as in 20240305. Later calls in a
        // test see the current time unless the test sets a clock of its own.
        platform::FixedClock clock(day);
        log.setupInstance();
        log.setUserName(user);
        log.setCompany(QStringLiteral("감사팀/2층"));
        // The quotes have to be escaped in the JSON header, and the slash in the company name must
        // come back as plain text and not act as a path separator.
        log.setPcName(QStringLiteral("MacBook \"Pro\""));
        log.setHRFFileName(QStringLiteral("감사팀_%1_MacBook_mac.hrf").arg(user));
    }
};

TEST_F(LogFixture, RunWithTwoPaths)
{
    // Set before the logger is used, so the folder name 20240305 and both header times are
    // formatted while the default locale has other digits.
    ArabicLocale locale;
    Logger log;
    prepare(log, local(2024, 3, 5, 9, 0, 0), QStringLiteral("홍길동"));
    const QString expectedPath =
        logs + QStringLiteral("/20240305/") + platform::machineSerialNumber() + QStringLiteral(".log");
    EXPECT_EQ(log.filePath(), expectedPath);
    EXPECT_TRUE(QFileInfo(logs + QStringLiteral("/20240305")).isDir());

    {
        platform::FixedClock clock(local(2024, 3, 5, 9, 7, 2));
        log.startInspect();
    }
    log.appendFilePath(QStringLiteral("/Applications/한컴오피스 한글.app"));
    log.appendFilePath(QStringLiteral("/Library/Fonts/Noto Sans CJK.ttc"));

    // Read between start and finish: a log must already be complete and readable while the
    // inspection is still running.
    const QJsonObject before = readLog(expectedPath);
    ASSERT_FALSE(before.isEmpty());
    const QJsonObject header = before.value(QStringLiteral("header")).toObject();
    // Until the run is finished END_TIME holds zeros in the shape of a real time. The placeholder
    // has 19 characters, as many as "2024-03-05 10:11:12", so the later end time fits in its
    // place.
    const QJsonObject expected{
        {QStringLiteral("USER_NAME"), QStringLiteral("홍길동")},
        {QStringLiteral("GROUP_NAME"), QStringLiteral("감사팀/2층")},
        {QStringLiteral("PC_NAME"), QStringLiteral("MacBook \"Pro\"")},
        {QStringLiteral("PC_IP"), PXUserDefaults::standardUserDefaults()->IPAddress()},
        {QStringLiteral("START_TIME"), QStringLiteral("2024-03-05 09:07:02")},
        {QStringLiteral("END_TIME"), QStringLiteral("0000-00-00 00:00:00")},
        {QStringLiteral("MEMO"), QString()},
        {QStringLiteral("HRF_FILE"), QStringLiteral("감사팀_홍길동_MacBook_mac.hrf")},
    };
    EXPECT_EQ(header, expected);
    EXPECT_EQ(pathsOf(before),
              (QStringList{QStringLiteral("/Applications/한컴오피스 한글.app"),
                           QStringLiteral("/Library/Fonts/Noto Sans CJK.ttc")}));
    // The byte length of the header as stored in the file, counting its 2-byte BOM but not the
    // 4-byte length word before it.
    const int length = before.value(QStringLiteral("length")).toInt();

    // Pretty-printed, and every path line is BOM + text + BOM + line feed.
    const QByteArray raw = fileBytes(expectedPath);
    // The text starts at byte 6, after the 4-byte length word and the 2-byte BOM. Taking the BOM
    // off the length and halving the rest gives the number of UTF-16 units.
    const QString headerText = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 6),
                                                  (length - 2) / 2);
    EXPECT_TRUE(headerText.contains(QLatin1Char('\n')));
    // The last path, "/Library/Fonts/Noto Sans CJK.ttc", has 32 characters. Its line is thus 2
    // bytes of BOM, 64 of text, 2 of BOM and 2 of line feed, 70 in all.
    const QByteArray lastLine = raw.right(2 + 2 * 32 + 4);
    // The explicit size is needed because the literal contains a zero byte, at which a plain C
    // string would end. The five bytes are the BOM, "/" as two bytes and the low byte of "L".
    EXPECT_TRUE(lastLine.startsWith(QByteArray("\xFF\xFE/\0L", 5)));
    EXPECT_TRUE(lastLine.endsWith(QByteArray("\xFF\xFE\n\0", 4)));

    {
        platform::FixedClock clock(local(2024, 3, 5, 10, 11, 12));
        log.finishInspect();
    }
    const QJsonObject after = readLog(expectedPath);
    // The end time replaces a placeholder of equal length, so neither the file size nor the header
    // length may move, and the path lines behind the header stay where they were.
    EXPECT_EQ(after.value(QStringLiteral("size")), before.value(QStringLiteral("size")));
    EXPECT_EQ(after.value(QStringLiteral("length")).toInt(), length);
    QJsonObject finished = expected;
    // insert() on a key that exists replaces its value, so END_TIME is the one field allowed to
    // differ from the header read before.
    finished.insert(QStringLiteral("END_TIME"), QStringLiteral("2024-03-05 10:11:12"));
    EXPECT_EQ(after.value(QStringLiteral("header")).toObject(), finished);
    EXPECT_EQ(pathsOf(after), pathsOf(before));

    // A writer made from the file reads the header back.
    const Logger back(expectedPath);
    EXPECT_EQ(back.filePath(), expectedPath);
    EXPECT_EQ(back.userName(), QStringLiteral("홍길동"));
    EXPECT_EQ(back.company(), QStringLiteral("감사팀/2층"));
    EXPECT_EQ(back.pcName(), QStringLiteral("MacBook \"Pro\""));
    EXPECT_EQ(back.HRFFileName(), QStringLiteral("감사팀_홍길동_MacBook_mac.hrf"));
    EXPECT_EQ(back.IPAddress(), expected.value(QStringLiteral("PC_IP")).toString());
    EXPECT_EQ(back.startTime(), QStringLiteral("2024-03-05 09:07:02"));
    EXPECT_EQ(back.endTime(), QStringLiteral("2024-03-05 10:11:12"));
    EXPECT_EQ(back.memo(), QString());
}

TEST_F(LogFixture, SecondRunOfTheDayReplacesTheFirst)
{
    Logger log;
    prepare(log, local(2024, 7, 1, 8, 0, 0), QStringLiteral("첫째"));
    // No fixed clock is set here, so the first run gets the current time. The file is still the
    // one in the 20240701 folder, because prepare() settled the path.
    log.startInspect();
    log.appendFilePath(QStringLiteral("/Applications/One.app"));
    log.appendFilePath(QStringLiteral("/Applications/Two.app"));
    log.finishInspect();

    // The name is changed between the runs on the same writer. The second startInspect() has to
    // write the header from the current values and set END_TIME back to zeros.
    log.setUserName(QStringLiteral("둘째"));
    {
        platform::FixedClock clock(local(2024, 7, 1, 13, 30, 0));
        log.startInspect();
    }
    log.appendFilePath(QStringLiteral("/Applications/Three.app"));

    const QJsonObject read = readLog(log.filePath());
    const QJsonObject header = read.value(QStringLiteral("header")).toObject();
    EXPECT_EQ(header.value(QStringLiteral("USER_NAME")).toString(), QStringLiteral("둘째"));
    EXPECT_EQ(header.value(QStringLiteral("START_TIME")).toString(), QStringLiteral("2024-07-01 13:30:00"));
    EXPECT_EQ(header.value(QStringLiteral("END_TIME")).toString(), QStringLiteral("0000-00-00 00:00:00"));
    // The first run's two paths must be gone: starting again empties the file and does not just
    // put a new header before the old lines.
    EXPECT_EQ(pathsOf(read), QStringList{QStringLiteral("/Applications/Three.app")});
}

TEST_F(LogFixture, EndTimeOfAnotherLengthRewritesTheWholeFile)
{
    Logger log;
    prepare(log, local(2024, 8, 2, 8, 0, 0), QStringLiteral("긴해"));
    log.startInspect();
    log.appendFilePath(QStringLiteral("/Applications/Kept.app"));
    const QJsonObject before = readLog(log.filePath());
    {
        // "10000-01-01 00:00:00" has 20 characters where the placeholder has 19, so the end time
        // can't be written in place without running into the text after it.
        platform::FixedClock clock(local(10000, 1, 1, 0, 0, 0)); // a five-digit year
        log.finishInspect();
    }
    const QJsonObject after = readLog(log.filePath());
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.value(QStringLiteral("header")).toObject().value(QStringLiteral("END_TIME")).toString(),
              QStringLiteral("10000-01-01 00:00:00"));
    EXPECT_EQ(after.value(QStringLiteral("length")).toInt(), before.value(QStringLiteral("length")).toInt() + 2);
    EXPECT_EQ(pathsOf(after), QStringList{QStringLiteral("/Applications/Kept.app")});
}

TEST_F(LogFixture, ReadingBackABrokenLogLeavesTheHeaderAbsent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray bom = "\xFF\xFE";
    // A valid UTF-16 JSON array, ["x"], in 10 bytes. The size is given because each second byte is
    // zero.
    const QByteArray arrayText = QByteArray("[\0\"\0x\0\"\0]\0", 10);
    struct Case { const char* what; QByteArray bytes; };
    // The first four bytes are the header length, low byte first. 0x40 promises 64 bytes where 6
    // follow, and four 0xFF bytes are -1 as a signed number. 0x0C is 12, the BOM plus the 10-byte
    // array, and 0x06 is 6, the BOM plus 4 bytes, so in these two the length is right and only the
    // content is wrong.
    const Case cases[] = {
        {"length beyond the file", QByteArray("\x40\0\0\0", 4) + bom + QByteArray("{\0}\0", 4)},
        {"negative length", QByteArray("\xFF\xFF\xFF\xFF", 4) + bom},
        {"header is no object", QByteArray("\x0C\0\0\0", 4) + bom + arrayText},
        {"header is no JSON", QByteArray("\x06\0\0\0", 4) + bom + QByteArray("{\0x\0", 4)},
        {"shorter than the length word", QByteArray("\x02\0", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("broken.log"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        // Closing flushes QFile's buffer. Without it the Logger below could read a file that is
        // still empty.
        f.close();
        Logger back(path);
        // A file that exists keeps its path even when its header can't be read. A file that does
        // not exist leaves the path empty, as the last check of this test shows.
        EXPECT_EQ(back.filePath(), path);
        EXPECT_TRUE(back.userName().isEmpty());
        EXPECT_TRUE(back.startTime().isEmpty());
        EXPECT_TRUE(back.endTime().isEmpty());
        // Nothing to finish: the file stays as it was.
        back.finishInspect();
        EXPECT_EQ(fileBytes(path), c.bytes);
    }
    Logger missing(dir.filePath(QStringLiteral("missing.log")));
    EXPECT_TRUE(missing.filePath().isEmpty());
}

TEST_F(LogFixture, UnwritableLogIsSkippedAndLoggedWithoutItsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file stands where the log path needs a folder, so creating anything below it fails
    // whatever rights the user running the tests has.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Logger log;
    log.setFilePath(dir.filePath(QStringLiteral("blocker/20240101/serial.log")));
    platform::LogCapture capture;
    log.startInspect();
    log.appendFilePath(QStringLiteral("/Applications/Secret Project.app"));
    log.finishInspect();
    EXPECT_FALSE(QFileInfo::exists(log.filePath()));
    // The failure must leave at least one message, or the loop below would pass without having
    // checked a line.
    EXPECT_GE(capture.messages().size(), 1);
    // Both the log's own folder and the inspected path are private to the user, so neither the
    // temporary folder nor "Secret" from the appended path may turn up in a message.
    for (const QString& line : capture.messages()) {
        EXPECT_FALSE(line.contains(dir.path())) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("Secret"))) << line.toStdString();
    }
}

TEST_F(LogFixture, SharedWriterIsMadeOnceForToday)
{
    // Unlike the other tests this one sets no clock and no path: the shared writer has to set
    // itself up, with the folder of the current day.
    Logger* shared = Logger::sharedInstance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(Logger::sharedInstance(), shared);
    EXPECT_EQ(shared->filePath(), logs + QLatin1Char('/') + platform::Clock::now().toString(QStringLiteral("yyyyMMdd"))
                                      + QLatin1Char('/') + platform::machineSerialNumber() + QStringLiteral(".log"));
}

TEST(HistoryLog, Lines)
{
    ArabicLocale locale;
    platform::FixedClock clock(local(2024, 3, 5, 9, 7, 2));
    struct Case { QString line; const char* utf8; };
    // An empty option text becomes "기본", and 1234 is written without a group separator. The last
    // row passes "%1 %2" as the elapsed time: it must come out unchanged, which fails if the count
    // is filled in by a second arg() call that finds the "%1" just inserted.
    const Case cases[] = {
        {HistoryLogger::startLine(QStringLiteral("정밀/폰트포함")),
         "2024-03-05 09:07:02\t옵션 (정밀/폰트포함), 점검 시작"},
        {HistoryLogger::startLine(QStringLiteral("폰트만")), "2024-03-05 09:07:02\t옵션 (폰트만), 점검 시작"},
        {HistoryLogger::startLine(QString()), "2024-03-05 09:07:02\t옵션 (기본), 점검 시작"},
        {HistoryLogger::finishLine(QStringLiteral("00:01:05.3"), 1234),
         "2024-03-05 09:07:02\t경과 시간 : 00:01:05.3, 총 1234, 점검 종료"},
        {HistoryLogger::finishLine(QStringLiteral("%1 %2"), 0), "2024-03-05 09:07:02\t경과 시간 : %1 %2, 총 0, 점검 종료"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line.toUtf8(), QByteArray(c.utf8));
}

TEST(HistoryLog, FileIsCreatedEmptyThenOnlyGrows)
{
    const QString path = PXUserDefaults::standardUserDefaults()->LOGSFolderPath() + QStringLiteral("/history.log");
    // The path is the real one under the log folder, so a file left by an earlier run has to go
    // before creation can be tested.
    QFile::remove(path);
    HistoryLogger first;
    first.setupInstance();
    EXPECT_EQ(first.filePath(), path);
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);

    platform::FixedClock clock(local(2024, 3, 5, 9, 7, 2));
    first.append(HistoryLogger::startLine(QStringLiteral("정밀")));
    HistoryLogger second; // an existing log is kept and appended to
    second.setupInstance();
    second.append(HistoryLogger::finishLine(QStringLiteral("00:00:09.8"), 7));
    // The texts from startLine() and finishLine() carry no line end, so each "\n" here was added
    // by append(). The first line is still there after the second logger's setup, which shows that
    // setup does not empty the file.
    EXPECT_EQ(fileBytes(path), QByteArray("2024-03-05 09:07:02\t옵션 (정밀), 점검 시작\n"
                                          "2024-03-05 09:07:02\t경과 시간 : 00:00:09.8, 총 7, 점검 종료\n"));
    EXPECT_EQ(HistoryLogger::sharedInstance(), HistoryLogger::sharedInstance());
    EXPECT_EQ(HistoryLogger::sharedInstance()->filePath(), path);
}

} // namespace
