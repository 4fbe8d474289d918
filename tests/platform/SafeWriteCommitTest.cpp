// What the writer leaves on disk when it is killed, when the file system lacks hard
// links, when the disk fills under a streamed write and when a file carries set-user
// or set-group bits. A killed writer runs in a child process killed from the step hook;
// a file system without unnamed files or hard links is the writer's test limits.
#include "platform/SafeWrite.h"
#include "support/FileSizeLimit.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::SafeWrite;
using platform::SafeWriteLimits;
using platform::SafeWriteStep;

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Sets the file's times a day back: left by a process older than this one.
void ageFile(const QString& path)
{
    struct timespec times[2] = {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 86400;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, native(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class ScopedLimits {
public:
    explicit ScopedLimits(const SafeWriteLimits& limits) { platform::setSafeWriteLimitsForTesting(limits); }
    ~ScopedLimits() { platform::setSafeWriteLimitsForTesting({}); }
};

// Writes `bytes` to `path` in a child process that kills itself with SIGKILL at `step`.
// Answers whether the child died there.
bool writeKilledAt(const QString& path, const QByteArray& bytes, SafeWriteStep step)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        platform::setSafeWriteHook([step](SafeWriteStep now) {
            if (now == step)
                ::kill(::getpid(), SIGKILL);
        });
        (void)platform::writeFileSafely(path, bytes, "killed");
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class SafeWriteCommit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        platform::setSafeWriteHook({});
        platform::setSafeWriteLimitsForTesting({});
    }
    QString folder(const QString& name) const
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(SafeWriteCommit, ASaveKilledBeforeItsCommitLeavesOnlyTheOldFile)
{
    const QByteArray big(4 << 20, 'x');
    int n = 0;
    for (SafeWriteStep step : {SafeWriteStep::TempCreated, SafeWriteStep::BeforeRename}) {
        SCOPED_TRACE(int(step));
        const QString where = folder(QStringLiteral("kill%1").arg(++n));
        const QString path = where + QStringLiteral("/big.rst");
        ASSERT_TRUE(fixtures::putFile(path, "old"));
        ASSERT_TRUE(writeKilledAt(path, big, step));
        EXPECT_EQ(entriesOf(where), QStringList{QStringLiteral("big.rst")}) << "nothing lasting beside the old file";
        EXPECT_EQ(fixtures::bytesOf(path), QByteArray("old"));
    }
}

// Where the file system has no unnamed files, a killed writer leaves its named file;
// the next write into that folder by a later process removes it, and only that.
TEST_F(SafeWriteCommit, AKilledWritersNamedLeftoverGoesWithTheNextWriteIntoItsFolder)
{
    for (const bool unnamedNow : {true, false}) {
        SCOPED_TRACE(unnamedNow ? "next write unnamed" : "next write named too");
        const QString where = folder(unnamedNow ? QStringLiteral("sweep-unnamed") : QStringLiteral("sweep-named"));
        const QString path = where + QStringLiteral("/big.rst");
        ASSERT_TRUE(fixtures::putFile(path, "old"));
        {
            ScopedLimits noUnnamed({.noUnnamedFiles = true});
            ASSERT_TRUE(writeKilledAt(path, QByteArray(1 << 20, 'x'), SafeWriteStep::BeforeRename));
        }
        QStringList leftovers = entriesOf(where);
        leftovers.removeOne(QStringLiteral("big.rst"));
        ASSERT_EQ(leftovers.size(), 1) << "the named road was taken";
        const QString leftover = where + u'/' + leftovers.first();
        ageFile(leftover);
        // Beside it: what is not the writer's own, or not from an earlier process.
        const QStringList kept = {
            QStringLiteral(".big.rst.fresh1.tmp"),  // the pattern, but newer than this process
            QStringLiteral(".notes.tmp"),           // no random part
            QStringLiteral(".big.rst.Upper.tmp"),   // not base 36
            QStringLiteral("big.rst.abc.tmp"),      // no leading dot
            QStringLiteral(".linked.abc.tmp"),      // the pattern with a second link
            QStringLiteral(".link.abc.tmp"),        // a link of the pattern
            QStringLiteral("hardlink-of-linked"),
        };
        ASSERT_TRUE(fixtures::putFile(where + QStringLiteral("/.big.rst.fresh1.tmp"), "live"));
        for (const char* name : {".notes.tmp", ".big.rst.Upper.tmp", "big.rst.abc.tmp", ".linked.abc.tmp"}) {
            ASSERT_TRUE(fixtures::putFile(where + u'/' + QLatin1String(name), "mine"));
            ageFile(where + u'/' + QLatin1String(name));
        }
        ASSERT_EQ(::link(native(where + QStringLiteral("/.linked.abc.tmp")).constData(),
                         native(where + QStringLiteral("/hardlink-of-linked")).constData()),
                  0);
        ASSERT_EQ(::symlink("big.rst", native(where + QStringLiteral("/.link.abc.tmp")).constData()), 0);
        ageFile(where + QStringLiteral("/.link.abc.tmp"));

        ScopedLimits roads({.noUnnamedFiles = !unnamedNow});
        ASSERT_TRUE(platform::writeFileSafely(where + QStringLiteral("/other.txt"), "next", "next"));
        QStringList expected = kept;
        expected << QStringLiteral("big.rst") << QStringLiteral("other.txt");
        expected.sort();
        EXPECT_EQ(entriesOf(where), expected);
        EXPECT_EQ(fixtures::bytesOf(path), QByteArray("old"));
    }
}

// On FAT or exFAT linkat answers EPERM: the exclusive commit still makes a new entry
// only, never replacing one, by an exclusive rename or an exclusive create.
TEST_F(SafeWriteCommit, AnExclusiveCommitWithoutHardLinksNeverReplacesAnEntry)
{
    struct Case {
        const char* name;
        SafeWriteLimits limits;
    };
    const Case cases[] = {
        {"no hard links", {.noHardLinks = true}},
        {"no hard links, named file", {.noUnnamedFiles = true, .noHardLinks = true}},
        {"no hard links nor exclusive rename", {.noHardLinks = true, .noExclusiveRename = true}},
        {"no hard links nor exclusive rename, named file",
         {.noUnnamedFiles = true, .noHardLinks = true, .noExclusiveRename = true}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString where = folder(QStringLiteral("fat%1").arg(++n));
        const QString taken = where + QStringLiteral("/doc.rst.orig");
        const QString free = where + QStringLiteral("/doc.rst.orig2");
        const QString dangling = where + QStringLiteral("/doc.rst.orig3");
        ScopedLimits limits(c.limits);
        // Taken after the last look, right before the commit: the commit itself refuses.
        for (const QString& name : {taken, dangling}) {
            platform::setSafeWriteHook([&](SafeWriteStep step) {
                if (step != SafeWriteStep::BeforeRename)
                    return;
                if (name == taken)
                    EXPECT_TRUE(fixtures::putFile(taken, "kept before"));
                else
                    EXPECT_EQ(::symlink("nowhere", native(dangling).constData()), 0);
            });
            SafeWrite out(name, "copy");
            out.setExclusive(true);
            ASSERT_TRUE(out.open());
            ASSERT_TRUE(out.write(QByteArray("new")));
            EXPECT_FALSE(out.commit());
            EXPECT_EQ(out.outcome(), SafeWrite::Outcome::NameTaken) << out.errorString().toStdString();
            platform::setSafeWriteHook({});
        }
        EXPECT_EQ(fixtures::bytesOf(taken), QByteArray("kept before"));
        EXPECT_FALSE(QFileInfo::exists(where + QStringLiteral("/nowhere")));
        SafeWrite out(free, "copy");
        out.setExclusive(true);
        out.setMode(0640);
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(out.write(QByteArray("the file as read")));
        ASSERT_TRUE(out.commit()) << out.errorString().toStdString();
        EXPECT_EQ(fixtures::bytesOf(free), QByteArray("the file as read"));
        struct stat st {};
        ASSERT_EQ(::stat(native(free).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(entriesOf(where), (QStringList{QStringLiteral("doc.rst.orig"), QStringLiteral("doc.rst.orig2"),
                                                 QStringLiteral("doc.rst.orig3")}));
    }
}

// A streamed writer that does not look at each write's answer (as a text stream does
// not) still gets no file cut short: the commit refuses.
TEST_F(SafeWriteCommit, AStreamedWriteCutShortOnAFullDiskIsNeverCommitted)
{
    const QString path = folder(QStringLiteral("full")) + QStringLiteral("/export.xls");
    ASSERT_TRUE(fixtures::putFile(path, "old"));
    SafeWrite out(path, "streamed");
    ASSERT_TRUE(out.open());
    {
        testsupport::ScopedFileSizeLimit disk(100000);
        QIODevice* device = out.device();
        ASSERT_NE(device, nullptr);
        for (int i = 0; i < 20; ++i)
            (void)device->write(QByteArray(16384, char('a' + i)));
        EXPECT_FALSE(out.commit());
    }
    EXPECT_EQ(out.outcome(), SafeWrite::Outcome::Failed);
    EXPECT_EQ(fixtures::bytesOf(path), QByteArray("old"));
    EXPECT_EQ(entriesOf(QFileInfo(path).absolutePath()), QStringList{QStringLiteral("export.xls")});
}

// A write by anyone but root clears the set-user and set-group bits of the file written;
// the new file gets them back. Root writes as another user in a child process.
TEST_F(SafeWriteCommit, SetUserAndSetGroupBitsSurviveAWriteByTheirOwner)
{
    const QString where = folder(QStringLiteral("setid"));
    const QString path = where + QStringLiteral("/tool");
    ASSERT_TRUE(fixtures::putFile(path, "#!/bin/sh\n"));
    const bool root = ::geteuid() == 0;
    const uid_t user = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    if (root) {
        ASSERT_EQ(::chmod(native(dir.path()).constData(), 0755), 0);
        ASSERT_EQ(::chown(native(where).constData(), user, group), 0);
        ASSERT_EQ(::chown(native(path).constData(), user, group), 0);
    }
    ASSERT_EQ(::chmod(native(path).constData(), 06750), 0);
    const QByteArray body(70000, 'z');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0))
            ::_exit(3);
        ::_exit(platform::writeFileSafely(path, body, "setid") ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fixtures::bytesOf(path), body);
    struct stat st {};
    ASSERT_EQ(::stat(native(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 06750u);
    EXPECT_EQ(st.st_uid, user);
}
