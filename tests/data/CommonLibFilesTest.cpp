// Dates under a fixed clock, file dates of real files against coreutils stat, the
// date parser, existence tests and folder creation.
#include "data/CommonLib.h"
#include "data/CommonLibDates.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "PyOracle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A QDateTime built from a date and a time alone is in local time, so expected texts are
// wall-clock values of whatever zone the tests run in.
QDateTime local(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

bool touch(const QString& path)
{
    // f is closed and its buffer flushed on return, so a caller that sets or reads the file's
    // times afterwards is not overtaken by a late write.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

TEST(CommonLibDates, TodayUsesTheClock)
{
    struct Case { QDateTime when; const char* text; };
    const Case cases[] = {
        {local(2024, 3, 5, 9, 7, 2), "20240305090702"},
        {local(1999, 12, 31, 23, 59, 59), "19991231235959"},
        {local(2000, 1, 1, 0, 0, 0), "20000101000000"},
    };
    for (const Case& c : cases) {
        // The clock has to be alive while getToday runs, so each case builds its own inside the
        // loop. 2024-03-05 09:07:02 must come out as 14 digits with its single-digit fields
        // zero-padded.
        platform::FixedClock clock(c.when);
        EXPECT_EQ(CommonLib::getToday().toStdString(), c.text);
    }
}

// The file-date texts for chosen moments (a real file's creation time is always now):
// the padded form pads month and day with a space and reads back as the same moment.
TEST(CommonLibDates, FileDateTexts)
{
    struct Case { QDateTime when; const char* plain; const char* padded; };
    // The last two cases pad one field each: 2021-10-1 gets a space before the day only, 1999-1-20
    // before the month only. The time keeps its zeros in both forms.
    const Case cases[] = {
        {local(2024, 3, 5, 9, 7, 2), "20240305_090702", "2024- 3- 5 09:07:02"},
        {local(2023, 12, 31, 23, 59, 59), "20231231_235959", "2023-12-31 23:59:59"},
        {local(2021, 10, 1, 0, 0, 0), "20211001_000000", "2021-10- 1 00:00:00"},
        {local(1999, 1, 20, 12, 30, 45), "19990120_123045", "1999- 1-20 12:30:45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.padded);
        EXPECT_EQ(commonlib::fileDateText(c.when).toStdString(), c.plain);
        EXPECT_EQ(commonlib::paddedFileDateText(c.when).toStdString(), c.padded);
        // The parser returns an optional, and an empty one is unequal to a date, so a refused text
        // fails here without being dereferenced.
        EXPECT_EQ(CommonLib::getDateFromString(commonlib::paddedFileDateText(c.when)), c.when);
    }
}

TEST(CommonLibDates, FileDatesMatchCoreutils)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("글꼴 파일.ttf"));
    ASSERT_TRUE(touch(path));
    // A fixed access time checks the zero padding of every field.
    const QDateTime accessed = local(2021, 3, 5, 9, 7, 2);
    // The first entry is the access time, the second the modification time, which UTIME_OMIT
    // leaves as it was.
    const struct timespec times[2] = {{accessed.toSecsSinceEpoch(), 0}, {UTIME_OMIT, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);

    // The script must run after the access time is set, since its third line is that time; the
    // first two are the plain and padded creation texts. A final newline would add an empty item,
    // so the size is checked as at least three before at() is used.
    const QList<QByteArray> expected = pyoracle::run(QStringLiteral("file_times.py"), {path}).split('\n');
    ASSERT_GE(expected.size(), 3);
    EXPECT_EQ(CommonLib::getFileCreateDate(path).toUtf8(), expected.at(0));
    EXPECT_EQ(CommonLib::getFileCreateDate2(path).toUtf8(), expected.at(1));
    EXPECT_EQ(CommonLib::getFileAccessDate(path).toUtf8(), expected.at(2));
    // A literal text beside the script's answer would show both sides agreeing on a wrong one.
    EXPECT_EQ(CommonLib::getFileAccessDate(path), QStringLiteral("20210305_090702"));

    // The padded creation text reads back as the same moment.
    const auto back = CommonLib::getDateFromString(CommonLib::getFileCreateDate2(path));
    ASSERT_TRUE(back.has_value());
    // Compared as text to the second, because a creation time can carry a fraction that the padded
    // text has no room for.
    EXPECT_EQ(back->toString(QStringLiteral("yyyyMMdd_HHmmss")), CommonLib::getFileCreateDate(path));
}

TEST(CommonLibDates, PathThatCannotBeExaminedGivesEmptyText)
{
    // The process number makes it unlikely that the folder exists by chance.
    const QString missing = QDir::tempPath() + QStringLiteral("/no-such-dir-%1/x").arg(getpid());
    for (const QString& p : {missing, QString()}) {
        EXPECT_TRUE(CommonLib::getFileCreateDate(p).isEmpty());
        EXPECT_TRUE(CommonLib::getFileCreateDate2(p).isEmpty());
        EXPECT_TRUE(CommonLib::getFileAccessDate(p).isEmpty());
    }
}

TEST(CommonLibDates, DateFromString)
{
    struct Case { const char* text; std::optional<QDateTime> when; };
    // Month and day may be padded with a space or a zero. 29 February passes in 2024 and is
    // refused in 2023, which is no leap year. Refused as well are hour 24, a T between date and
    // time, missing seconds, a two-digit year, a trailing space and a letter O in place of a zero.
    const Case cases[] = {
        {"2024- 3- 5 09:07:02", local(2024, 3, 5, 9, 7, 2)},
        {"2024-03-05 09:07:02", local(2024, 3, 5, 9, 7, 2)},
        {"2023-12-31 23:59:59", local(2023, 12, 31, 23, 59, 59)},
        {"2024- 2-29 00:00:00", local(2024, 2, 29, 0, 0, 0)},
        {"", std::nullopt},
        {"2023- 2-29 00:00:00", std::nullopt},
        {"2024-13-01 00:00:00", std::nullopt},
        {"2024-03-05 24:00:00", std::nullopt},
        {"2024-03-05T09:07:02", std::nullopt},
        {"2024-03-05 09:07", std::nullopt},
        {"24-03-05 09:07:02", std::nullopt},
        {"2024-03-05 09:07:02 ", std::nullopt},
        {"2024-O3-05 09:07:02", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = CommonLib::getDateFromString(QString::fromUtf8(c.text));
        // Once both sides agree on having a value, a filled got means c.when is filled too, so
        // both can be dereferenced below.
        ASSERT_EQ(got.has_value(), c.when.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.when);
            // QDateTime equality compares moments, so the same instant held in UTC would pass the
            // line above; the time spec needs its own test.
            EXPECT_EQ(got->timeSpec(), Qt::LocalTime);
        }
    }
}

TEST(CommonLibFiles, ExistsAndIsDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("file"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(touch(file));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::link(folder, dir.filePath(QStringLiteral("link-to-folder"))));
    // The target "gone" is not created, so this link has an entry in the folder but leads nowhere.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("dangling"))));
    // Opening a fifo for reading waits for a writer, so an existence test that opened the path
    // would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);

    struct Case { const char* name; bool exists; bool directory; };
    const Case cases[] = {
        {"file", true, false},
        {"folder", true, true},
        {"link-to-folder", true, true},   // a directory through its link
        {"dangling", true, false},        // an entry all the same
        {"fifo", true, false},
        {"missing", false, false},
        {"dangling/below", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = dir.filePath(QString::fromUtf8(c.name));
        EXPECT_EQ(CommonLib::isExists(p), c.exists);
        EXPECT_EQ(CommonLib::isDirectory(p), c.directory);
    }
    EXPECT_FALSE(CommonLib::isExists(QString()));
}

TEST(CommonLibFiles, Mkdirs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    const QString longName = QString(200, QLatin1Char('d'));
    QString deep = root;
    // Eight levels of a slash and 200 letters add 1608 bytes to the root, while each single name
    // stays below the usual limit of 255.
    for (int i = 0; i < 8; ++i) // well beyond 1024 bytes
        deep += QLatin1Char('/') + longName;

    struct Case {
        const char* what;
        QString path;
        bool makeLast;
        QStringList folders;   // must exist afterwards
        QStringList notThere;  // must not exist afterwards
    };
    // The order matters: the second case needs the folders made by the first. With makeLast false
    // the part after the last slash is taken as a file name and not made; after a trailing slash
    // that part is empty, so "t" is still created.
    const Case cases[] = {
        {"three missing levels", root + "/a/b/c", true, {root + "/a", root + "/a/b", root + "/a/b/c"}, {}},
        {"existing path", root + "/a/b/c", true, {root + "/a/b/c"}, {}},
        {"last part is a file name", root + "/p/q/report.txt", false, {root + "/p/q"}, {root + "/p/q/report.txt"}},
        {"trailing slash", root + "/s/t/", false, {root + "/s", root + "/s/t"}, {}},
        {"long path is not cut", deep, true, {deep}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::LogCapture log;
        CommonLib::mkdirs(c.path, c.makeLast);
        for (const QString& f : c.folders)
            EXPECT_TRUE(QFileInfo(f).isDir()) << f.size();
        for (const QString& f : c.notThere)
            EXPECT_FALSE(QFileInfo::exists(f));
        EXPECT_TRUE(log.messages().isEmpty());
    }

    // An existing path is left exactly as it is, its own mode included.
    const QByteArray existing = QFile::encodeName(root + "/a/b/c");
    // 0700 differs from the 0755 that new folders get, so a mkdirs that reset the mode would be
    // noticed.
    ASSERT_EQ(::chmod(existing.constData(), 0700), 0);
    CommonLib::mkdirs(root + "/a/b/c");
    struct stat kept {};
    ASSERT_EQ(::stat(existing.constData(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 0777, 0700u);

    // The one-argument form makes the last part too, with mode 0755 under the umask.
    const mode_t mask = umask(022);
    CommonLib::mkdirs(root + "/m/n");
    umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(root + "/m/n").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST(CommonLibFiles, MkdirsLogsAFolderItCannotMake)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(touch(dir.filePath(QStringLiteral("blocker"))));
    platform::LogCapture log;
    // A regular file stands where a folder is needed, so "inner" cannot be made. One message is
    // expected, not another for "deeper" below it.
    CommonLib::mkdirs(dir.filePath(QStringLiteral("blocker/inner/deeper")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("blocker/inner"))));
    ASSERT_EQ(log.messages().size(), 1) << log.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\"inner\"")));
    // The folder's name is enough; the whole path (which may name the user) is not logged.
    EXPECT_FALSE(log.contains(dir.path()));
}

} // namespace
