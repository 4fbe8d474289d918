/*
 * Checks a settings store kept in a JSON file: the encode/decode pair in memory, a single store
 * against its file, and several stores or processes sharing one file. The two-process tests start
 * this same test binary again with a filter that names one child test, and hand it the folder and
 * key names through environment variables; without those the child tests skip themselves. Stores
 * built from kDomain alone share one file between tests, so each test that uses it deletes or
 * overwrites that file first. The others pass a temporary folder as the second argument.
 */
#include "platform/Log.h"
#include "platform/SettingsDomain.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <utility>

#include <sys/stat.h>

using platform::SettingsDomain;

namespace {

// The file name follows from this: the damaged-file test expects the log to mention
// test.settings.domain.json, so change both together.
const QString kDomain = QStringLiteral("test.settings.domain");

// Text for failure messages that shows the type beside the value, since 600 as a double and 600 as
// an integer would otherwise print alike. Both parts go into one arg() call, so a "%1" inside the
// value is not substituted again.
QString describe(const QVariant& v)
{
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(v.typeName()), v.toString());
}

} // namespace

// Every kind the settings object stores must come back as the same kind from another
// process, or the typed getters there answer absent or 0.
TEST(SettingsDomain, ValuesKeepTheirKindThroughTheFile)
{
    QVariantMap nested{{QStringLiteral("$data"), QStringLiteral("not a tag")}, {QStringLiteral("n"), 3}};
    struct Case { const char* name; QVariant value; QMetaType::Type kind; };
    // Values that plain JSON would blur: the text "1" against a number, 600.0 against the integer
    // 600, and bytes, URL and date, for which JSON has no type. The integer is given as qint64
    // because whole numbers are expected back as LongLong. The byte array needs its explicit
    // length, as its first byte is a NUL.
    const Case cases[] = {
        {"text", QStringLiteral("한글 text"), QMetaType::QString},
        {"empty text", QString(""), QMetaType::QString},
        {"text one", QStringLiteral("1"), QMetaType::QString},
        {"bool", true, QMetaType::Bool},
        {"integer", QVariant::fromValue(qint64(-42)), QMetaType::LongLong},
        {"whole double", 600.0, QMetaType::Double},
        {"double", 2.75, QMetaType::Double},
        {"data", QByteArray("\x00\xff\x01", 3), QMetaType::QByteArray},
        {"url", QUrl(QStringLiteral("http://127.0.0.1:8080/a b")), QMetaType::QUrl},
        {"date", QDateTime(QDate(2024, 3, 1), QTime(12, 30, 5, 250), Qt::UTC), QMetaType::QDateTime},
    };
    QVariantMap all;
    for (const Case& c : cases)
        all.insert(QString::fromLatin1(c.name), c.value);
    all.insert(QStringLiteral("list"), QStringList{QStringLiteral("/a"), QStringLiteral("/b")});
    all.insert(QStringLiteral("empty list"), QStringList{});
    all.insert(QStringLiteral("mixed list"), QVariantList{QStringLiteral("a"), 1, true});
    all.insert(QStringLiteral("dict"), nested);
    // A key with a dollar sign is tried at the top level as well as inside the nested dictionary.
    all.insert(QStringLiteral("$key"), QStringLiteral("dollar"));

    const auto back = SettingsDomain::decode(SettingsDomain::encode(all));
    // Has to stop the test here: the lines below dereference the optional.
    ASSERT_TRUE(back.has_value());
    for (const Case& c : cases) {
        const QVariant v = back->value(QString::fromLatin1(c.name));
        // The kind is checked apart from the value because QVariant equality converts between
        // numeric types, so an integer 600 would pass for the double 600.0.
        EXPECT_EQ(v.typeId(), int(c.kind)) << c.name << " " << describe(v).toStdString();
        EXPECT_EQ(v, c.value) << c.name << " " << describe(v).toStdString();
    }
    EXPECT_EQ(back->value(QStringLiteral("list")).toStringList(), (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
    // A string list goes in and a general list comes out, so readers convert with toStringList()
    // instead of testing for a QStringList.
    EXPECT_EQ(back->value(QStringLiteral("list")).typeId(), int(QMetaType::QVariantList));
    EXPECT_EQ(back->value(QStringLiteral("empty list")).typeId(), int(QMetaType::QVariantList));
    EXPECT_TRUE(back->value(QStringLiteral("empty list")).toList().isEmpty());
    const QVariantList mixed = back->value(QStringLiteral("mixed list")).toList();
    // Guards the indexing below against a shorter list.
    ASSERT_EQ(mixed.size(), 3);
    // The value went in as an int and comes back widened to 64 bits.
    EXPECT_EQ(mixed[1].typeId(), int(QMetaType::LongLong));
    EXPECT_EQ(mixed[2].typeId(), int(QMetaType::Bool));
    // A dictionary key that looks like a tag stays a key.
    const QVariantMap dict = back->value(QStringLiteral("dict")).toMap();
    EXPECT_EQ(dict.value(QStringLiteral("$data")).toString(), QStringLiteral("not a tag"));
    EXPECT_EQ(back->value(QStringLiteral("$key")).toString(), QStringLiteral("dollar"));
}

// The file is plain JSON: an independent reader sees each key and its value.
TEST(SettingsDomain, FileIsReadableByAnIndependentJsonReader)
{
    SettingsDomain d(kDomain);
    // Starts without a file, so that what Python reads was written by the update below.
    QFile::remove(d.filePath());
    ASSERT_TRUE(d.update({{QStringLiteral("userName"), QStringLiteral("홍길동")},
                          {QStringLiteral("searchFont"), true},
                          {QStringLiteral("selectedVolumes"), QStringList{QStringLiteral("/")}}}));
    QProcess py;
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8'));"
                             "print(d['userName'], d['searchFont'], d['selectedVolumes'])"),
              d.filePath()});
    // Also false when python3 could not be started, so the test needs it on the PATH.
    ASSERT_TRUE(py.waitForFinished(testtime::guardMs(20000)));
    // Python prints True only for a JSON true (a stored 1 would print as 1), and the brackets show
    // that the list is a real JSON array. A script error leaves the output empty and fails here.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("홍길동 True ['/']"));
}

// Two stores of one domain (as two processes would hold) change different keys: both
// changes survive, and a removal takes only its own key.
TEST(SettingsDomain, TwoStoresChangingDifferentKeysKeepBoth)
{
    // Both objects live through all the writes, so whatever one has read goes out of date when the
    // other writes. The third write, by a, must keep the area that b stored just before it.
    SettingsDomain a(kDomain), b(kDomain);
    QFile::remove(a.filePath());
    ASSERT_TRUE(a.setValue(QStringLiteral("searchFont"), true));
    ASSERT_TRUE(b.setValue(QStringLiteral("area"), QStringLiteral("서울")));
    ASSERT_TRUE(a.setValue(QStringLiteral("userName"), QStringLiteral("kim")));
    ASSERT_TRUE(b.remove(QStringLiteral("searchFont")));
    ASSERT_TRUE(a.setValue(QStringLiteral("gone"), QVariant())); // absent value: removal of an absent key

    // A fresh store reads the result, so nothing held in a or b can answer in place of the file.
    const QVariantMap m = SettingsDomain(kDomain).readAll();
    // QMap hands out its keys sorted, hence this order. Comparing the full list also shows that
    // searchFont is gone and that "gone" was never stored.
    EXPECT_EQ(m.keys(), (QStringList{QStringLiteral("area"), QStringLiteral("userName")}));
    EXPECT_EQ(m.value(QStringLiteral("area")).toString(), QStringLiteral("서울"));
    EXPECT_EQ(m.value(QStringLiteral("userName")).toString(), QStringLiteral("kim"));
}

// Run as a child by the next test: writes its keys one cycle each.
TEST(SettingsDomainChild, WritesItsKeys)
{
    const QString folder = qEnvironmentVariable("SCRUTOR_SETTINGS_CHILD_FOLDER");
    const QString prefix = qEnvironmentVariable("SCRUTOR_SETTINGS_CHILD_PREFIX");
    // An ordinary run of the whole binary reaches this test too, and must not write anything then.
    if (folder.isEmpty() || prefix.isEmpty())
        GTEST_SKIP() << "runs only as a child of TwoProcessesKeepEveryChange";
    SettingsDomain d(kDomain, folder);
    // Forty separate writes give the two processes many chances to overlap, where a single update
    // would give one. A failed assert makes the child exit with a nonzero code, which the parent
    // checks.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(d.setValue(prefix + QString::number(i), i));
}

// Two copies of this binary write 40 keys each into the same file at the same time. A write built
// on an outdated read would drop keys of the other process.
TEST(SettingsDomain, TwoProcessesKeepEveryChange)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    QList<QProcess*> children;
    for (const QString prefix : {QStringLiteral("agent"), QStringLiteral("console")}) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SCRUTOR_SETTINGS_CHILD_FOLDER"), shared.path());
        env.insert(QStringLiteral("SCRUTOR_SETTINGS_CHILD_PREFIX"), prefix);
        p->setProcessEnvironment(env);
        // The filter must match the child test's name exactly. With no match the child runs
        // nothing and can still exit with 0, and only the key count below would show it.
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SettingsDomainChild.WritesItsKeys")});
        children.append(p);
    }
    // Waiting starts only after both children were launched, so that they run side by side.
    for (QProcess* p : children) {
        ASSERT_TRUE(p->waitForFinished(testtime::guardMs(120000)));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
        delete p;
    }
    const QVariantMap m = SettingsDomain(kDomain, shared.path()).readAll();
    // The count is needed beside the values: a lost agent0 would read as 0 and so match i = 0.
    EXPECT_EQ(m.size(), 80);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(m.value(QStringLiteral("agent%1").arg(i)).toInt(), i);
        EXPECT_EQ(m.value(QStringLiteral("console%1").arg(i)).toInt(), i);
    }
}

// Another process rewrites the file within the same tick of the file-time clock and
// leaves its size as it was: this store must still see that change and keep it.
TEST(SettingsDomain, ChangeWithinOneClockTickIsSeenAndKept)
{
    SettingsDomain mine(kDomain);
    QFile::remove(mine.filePath());
    // Both values have four digits, so going from 1000 to 1001 leaves the length of the JSON as it
    // was.
    ASSERT_TRUE(mine.update({{QStringLiteral("mine"), 1000}, {QStringLiteral("other"), 1000}}));
    // Reads before the outside change, so a store that remembers the content now holds the old
    // 1000.
    ASSERT_EQ(mine.readAll().value(QStringLiteral("other")).toInt(), 1000);
    const QFileInfo was(mine.filePath());
    // Size and time are fetched before the rewrite because QFileInfo looks them up only when
    // asked.
    const qint64 size = was.size();
    const QDateTime time = was.lastModified();
    {
        // Stands for the other process: it replaces the file by a rename, without the store taking
        // part.
        QSaveFile f(mine.filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(SettingsDomain::encode({{QStringLiteral("mine"), 1000}, {QStringLiteral("other"), 1001}}));
        ASSERT_TRUE(f.commit());
        // The time is put back after the commit, since the rename brought in a new file with its
        // own time. ReadWrite opens the file without emptying it, as WriteOnly would.
        QFile same(mine.filePath());
        ASSERT_TRUE(same.open(QIODevice::ReadWrite));
        ASSERT_TRUE(same.setFileTime(time, QFileDevice::FileModificationTime));
    }
    const QFileInfo after(mine.filePath());
    // Preconditions of the test: with a different size or time, a store that compares only those
    // two would pass as well.
    ASSERT_EQ(after.size(), size);
    ASSERT_EQ(after.lastModified(), time);

    EXPECT_EQ(mine.readAll().value(QStringLiteral("other")).toInt(), 1001);
    // Writing the other key is the critical step: from an outdated copy it would store other =
    // 1000 again.
    ASSERT_TRUE(mine.setValue(QStringLiteral("mine"), 1001));
    QFile f(mine.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto stored = SettingsDomain::decode(f.readAll());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value(QStringLiteral("mine")).toInt(), 1001);
    EXPECT_EQ(stored->value(QStringLiteral("other")).toInt(), 1001) << "the other process's change was undone";
}

// Run as a child by the next test: raises its own key through values of one width, so
// the file keeps its size, and watches the other child's key in the file never go back.
TEST(SettingsDomainChild, RaisesItsKeyAndWatchesTheOther)
{
    const QString folder = qEnvironmentVariable("SCRUTOR_SETTINGS_CHILD_FOLDER");
    const QString own = qEnvironmentVariable("SCRUTOR_SETTINGS_CHILD_PREFIX");
    const QString other = qEnvironmentVariable("SCRUTOR_SETTINGS_CHILD_OTHER");
    if (folder.isEmpty() || own.isEmpty() || other.isEmpty())
        GTEST_SKIP() << "runs only as a child of TwoProcessesNeverUndoEachOther";
    SettingsDomain d(kDomain, folder);
    // Highest value of the other key met so far. An absent key reads as 0, so the time before the
    // partner's first write does not count as going back.
    qint64 seen = 0;
    int wentBack = 0;
    for (int i = 1000; i < 1600; ++i) {
        ASSERT_TRUE(d.setValue(own, i));
        // A random pause of up to 1499 microseconds shifts the two children against each other, so
        // their writes meet at varying points.
        QThread::usleep(QRandomGenerator::global()->bounded(1500));
        // Reads the file itself rather than asking d, whose answer could hide what is really
        // stored.
        QFile f(d.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto now = SettingsDomain::decode(f.readAll());
        ASSERT_TRUE(now.has_value());
        const qint64 v = now->value(other).toLongLong();
        // If the partner has stored 1005 and this child writes back an outdated 1004, the next
        // look finds 1004 < 1005 and counts it. A key that vanished reads as 0 and counts too.
        if (v < seen)
            ++wentBack;
        else
            seen = v;
    }
    EXPECT_EQ(wentBack, 0);
}

// A whole write cycle on a memory file system fits within one tick of the file-time
// clock; with the file size unchanged, a store that trusted size and time to notice
// another process's change would write its stale copy of the other key back.
TEST(SettingsDomain, TwoProcessesNeverUndoEachOther)
{
    const QString memory = QStringLiteral("/dev/shm");
    // Without a writable /dev/shm the test still runs in the ordinary temporary folder.
    // QTemporaryDir replaces the XXXXXX with a unique suffix.
    QTemporaryDir shared(QFileInfo(memory).isDir() && QFileInfo(memory).isWritable()
                             ? memory + QStringLiteral("/scrutor-settings-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/scrutor-settings-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    QList<QProcess*> children;
    // The two children get the same pair of keys with the roles swapped, so each watches the key
    // that the other raises.
    for (const auto& [own, other] : {std::pair{QStringLiteral("agent"), QStringLiteral("console")},
                                     std::pair{QStringLiteral("console"), QStringLiteral("agent")}}) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SCRUTOR_SETTINGS_CHILD_FOLDER"), shared.path());
        env.insert(QStringLiteral("SCRUTOR_SETTINGS_CHILD_PREFIX"), own);
        env.insert(QStringLiteral("SCRUTOR_SETTINGS_CHILD_OTHER"), other);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=SettingsDomainChild.RaisesItsKeyAndWatchesTheOther")});
        children.append(p);
    }
    for (QProcess* p : children) {
        ASSERT_TRUE(p->waitForFinished(testtime::guardMs(120000)));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        delete p;
    }
    const QVariantMap m = SettingsDomain(kDomain, shared.path()).readAll();
    // 1599 is the last value of the child's loop; a lower one means that a late write by the
    // partner undid the final one.
    EXPECT_EQ(m.value(QStringLiteral("agent")).toInt(), 1599);
    EXPECT_EQ(m.value(QStringLiteral("console")).toInt(), 1599);
}

// Content that cannot be parsed counts as no settings at all, and the next write replaces it whole
// instead of failing.
TEST(SettingsDomain, DamagedFileReadsEmptyAndIsReplacedOnWrite)
{
    SettingsDomain d(kDomain);
    {
        QFile f(d.filePath());
        // open() does not create folders, and the settings folder may not exist when this test
        // runs first or alone.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(d.filePath()).absolutePath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ \"a\": [1, 2");
    }
    // Has to exist before readAll(), the call that is expected to log the damage.
    platform::LogCapture log;
    EXPECT_TRUE(d.readAll().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("test.settings.domain.json is damaged")));
    ASSERT_TRUE(d.setValue(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(d.readAll(), (QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}));
}

// A write that cannot be completed must answer false, leave one log line and not disturb what
// stands at the path.
TEST(SettingsDomain, FailedWriteIsLoggedAndAnswersNo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder where the file should be: the atomic replace cannot happen.
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/blocked.json")));
    SettingsDomain d(QStringLiteral("blocked"), dir.path());
    platform::LogCapture log;
    EXPECT_FALSE(d.setValue(QStringLiteral("k"), 1));
    EXPECT_EQ(log.count(QStringLiteral("settings file blocked.json not written")), 1) << log.messages().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/blocked.json")).isDir());
    // The folder names the user; only the file name may appear.
    for (const QString& line : log.messages())
        EXPECT_FALSE(line.contains(dir.path())) << line.toStdString();
}

// Settings hold names and addresses: every write leaves the file readable by the user
// alone, a file made earlier with a wider mode too.
TEST(SettingsDomain, EveryWriteLeavesTheFileForTheUserAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Permission bits including set-uid, set-gid and sticky. A failed stat answers 07777, which
    // can never equal 0600, so a missing file fails the check.
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 07777u;
    };
    SettingsDomain fresh(QStringLiteral("fresh"), dir.path());
    ASSERT_TRUE(fresh.setValue(QStringLiteral("userName"), QStringLiteral("홍길동")));
    EXPECT_EQ(modeOf(fresh.filePath()), 0600u);

    SettingsDomain older(QStringLiteral("older"), dir.path());
    {
        QFile f(older.filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
    }
    // The mode is set explicitly because the one given by open() depends on the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(older.filePath()).constData(), 0644), 0);
    ASSERT_TRUE(older.update({{QStringLiteral("companyName"), QStringLiteral("개발팀")}}, {QStringLiteral("x")}));
    EXPECT_EQ(modeOf(older.filePath()), 0600u);
    ASSERT_TRUE(older.remove(QStringLiteral("companyName")));
    EXPECT_EQ(modeOf(older.filePath()), 0600u);
}
