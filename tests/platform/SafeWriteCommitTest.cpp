// What the writer leaves on disk when it is killed, what it removes beside a file it
// writes, how it meets another process's write, when the file system lacks hard links,
// when the disk fills under a streamed write and when a file carries set-user or
// set-group bits. A killed writer runs in a child process killed from the step hook;
// a file system without unnamed files or hard links is the writer's test limits.
#include "platform/SafeWrite.h"
#include "support/ChildProcess.h"
#include "support/FileSizeLimit.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/file.h>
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

// Where the file system has no unnamed files, or neither those nor hard links nor
// exclusive renames (exFAT), a killed save leaves the old file whole and at most its own
// temporary file, which the next write of that file removes.
TEST_F(SafeWriteCommit, ASaveKilledWithoutUnnamedFilesLeavesWhatItsNextWriteRemoves)
{
    const SafeWriteLimits roads[] = {
        {.noUnnamedFiles = true},
        {.noUnnamedFiles = true, .noHardLinks = true, .noExclusiveRename = true},
        {.noHardLinks = true, .noExclusiveRename = true},
    };
    int n = 0;
    for (std::size_t r = 0; r < std::size(roads); ++r) {
        const SafeWriteLimits& road = roads[r];
        for (SafeWriteStep step : {SafeWriteStep::TempCreated, SafeWriteStep::BeforeRename}) {
            SCOPED_TRACE(testing::Message() << "road " << r << ", step " << int(step));
            const QString where = folder(QStringLiteral("killed%1").arg(++n));
            const QString path = where + QStringLiteral("/big.rst");
            ASSERT_TRUE(fixtures::putFile(path, "old"));
            ScopedLimits limits(road);
            ASSERT_TRUE(writeKilledAt(path, QByteArray(1 << 20, 'x'), step));
            EXPECT_EQ(fixtures::bytesOf(path), QByteArray("old"));
            EXPECT_LE(entriesOf(where).size(), 2);
            ASSERT_TRUE(platform::writeFileSafely(path, "next", "next"));
            EXPECT_EQ(entriesOf(where), QStringList{QStringLiteral("big.rst")});
            EXPECT_EQ(fixtures::bytesOf(path), QByteArray("next"));
        }
    }
}

// What a write may remove beside its target: only a temporary file that a writer of that
// very target left when it was killed (where the file system has no unnamed files).
// A person's files of any name, age or owner, another target's leftover, a file of the
// writer's own name that is linked twice, a link, a FIFO, a folder, another user's, and
// one a live writer holds (its lock, here taken by another process) all stay.
TEST_F(SafeWriteCommit, AWriteRemovesOnlyADeadWritersOwnTemporaryOfItsTarget)
{
    const bool root = ::geteuid() == 0;
    for (const bool unnamedNow : {true, false}) {
        SCOPED_TRACE(unnamedNow ? "next write unnamed" : "next write named too");
        const QString where = folder(unnamedNow ? QStringLiteral("sweep-unnamed") : QStringLiteral("sweep-named"));
        const QString path = where + QStringLiteral("/big.rst");
        ASSERT_TRUE(fixtures::putFile(path, "old"));
        const auto leftBy = [&](const QString& target) {
            const QStringList before = entriesOf(where);
            ScopedLimits noUnnamed({.noUnnamedFiles = true});
            EXPECT_TRUE(writeKilledAt(target, QByteArray(1 << 16, 'x'), SafeWriteStep::BeforeRename));
            QStringList added = entriesOf(where);
            for (const QString& e : before)
                added.removeOne(e);
            return added.size() == 1 ? added.first() : QString();
        };
        const QString dead = leftBy(path);
        const QString othersDead = leftBy(where + QStringLiteral("/other.rst"));
        ASSERT_FALSE(dead.isEmpty()) << "the named road was taken";
        ASSERT_FALSE(othersDead.isEmpty());
        // Names the writer itself would give this target's temporary files.
        const QString ownPrefix = dead.left(dead.size() - 17);
        const auto own = [&](int n) { return ownPrefix + QStringLiteral("%1.tmp").arg(n, 13, 10, QLatin1Char('0')); };
        const auto file = [&](const QString& name) {
            ASSERT_TRUE(fixtures::putFile(where + u'/' + name, "someone's"));
            ageFile(where + u'/' + name);
        };
        const auto othersFile = [&](const QString& name) {
            file(name);
            ASSERT_EQ(::chown(native(where + u'/' + name).constData(), 65534, 65534), 0);
        };
        struct Row {
            QString name;
            std::function<void(const QString&)> make;
            bool rootOnly = false;
        };
        const Row rows[] = {
            {QStringLiteral(".notes.old.tmp"), file},
            {QStringLiteral(".report.draft.tmp"), file},
            {QStringLiteral(".settings.v2.tmp"), file},
            {QStringLiteral(".budget.xlsx.1.tmp"), file},
            {QStringLiteral(".big.rst.k3j9x2.tmp"), file}, // the writer's earlier pattern for this target
            {othersDead, [](const QString&) {}},            // a dead writer's, of another target
            {QStringLiteral(".their-draft.k3j9.tmp"), othersFile, true},
            {own(1), othersFile, true},                     // this target's, another user's
            {own(2),
             [&](const QString& name) {
                 file(name);
                 ASSERT_EQ(::link(native(where + u'/' + name).constData(), native(where + QStringLiteral("/hard")).constData()), 0);
             }},
            {QStringLiteral("hard"), [](const QString&) {}},
            {own(3), [&](const QString& name) { ASSERT_EQ(::symlink("big.rst", native(where + u'/' + name).constData()), 0); }},
            {own(4), [&](const QString& name) { ASSERT_EQ(::mkfifo(native(where + u'/' + name).constData(), 0600), 0); }},
            {own(5), [&](const QString& name) { ASSERT_TRUE(QDir(where).mkdir(name)); }},
            {own(6), file}, // held by a live writer: locked below
        };
        QStringList expected = {QStringLiteral("big.rst")};
        for (const Row& row : rows) {
            if (row.rootOnly && !root)
                continue; // only root can give a file to another user
            row.make(row.name);
            expected << row.name;
        }
        // A live writer in another process holds its file's lock.
        testsupport::PipeSignal locked;
        testsupport::PipeSignal release;
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            const int fd = ::open(native(where + u'/' + own(6)).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(1);
            locked.send();
            ::_exit(release.wait() ? 0 : 2);
        }
        ASSERT_TRUE(locked.wait());

        ScopedLimits roads({.noUnnamedFiles = !unnamedNow});
        // A write of another target into the folder removes nothing.
        ASSERT_TRUE(platform::writeFileSafely(where + QStringLiteral("/notes.txt"), "next", "next"));
        EXPECT_TRUE(entriesOf(where).contains(dead)) << "only a write of its own target removes it";
        ASSERT_TRUE(platform::writeFileSafely(path, "new", "next"));
        release.send();
        EXPECT_EQ(testsupport::exitCodeOf(holder), 0);
        expected << QStringLiteral("notes.txt");
        expected.sort();
        EXPECT_EQ(entriesOf(where).join(u' ').toStdString(), expected.join(u' ').toStdString());
        EXPECT_EQ(fixtures::bytesOf(path), QByteArray("new"));
        EXPECT_EQ(fixtures::bytesOf(where + u'/' + own(6)), QByteArray("someone's"));
    }
}

// A name too long to carry whole in a temporary file's name is cut: two long names alike
// in their first bytes still never take each other's leftovers.
TEST_F(SafeWriteCommit, ALongNamesLeftoverIsNeverTakenForAnotherLongNames)
{
    const QString where = folder(QStringLiteral("long"));
    const QString stem = QString(78, QChar(0xAC00)); // 234 bytes in UTF-8
    const QString one = where + u'/' + stem + QStringLiteral("-one.rst");
    const QString two = where + u'/' + stem + QStringLiteral("-two.rst");
    QStringList left;
    for (const QString& path : {one, two}) {
        ASSERT_TRUE(fixtures::putFile(path, "old"));
        ScopedLimits named({.noUnnamedFiles = true});
        ASSERT_TRUE(writeKilledAt(path, QByteArray(4096, 'x'), SafeWriteStep::BeforeRename));
    }
    const QStringList hidden = QDir(where).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(hidden.size(), 2);
    for (const QString& name : hidden)
        EXPECT_LE(native(name).size(), 255);
    ASSERT_TRUE(platform::writeFileSafely(one, "new", "next"));
    QStringList remaining = QDir(where).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(remaining.size(), 1) << "only the leftover of the name written goes";
    ASSERT_TRUE(platform::writeFileSafely(two, "new", "next"));
    EXPECT_TRUE(QDir(where).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(fixtures::bytesOf(one), QByteArray("new"));
    EXPECT_EQ(fixtures::bytesOf(two), QByteArray("new"));
}

// Where the file system has no unnamed files, another process writing the same target
// while a first writer is at work never takes the first one's file for a leftover,
// however long ago its last byte was written.
TEST_F(SafeWriteCommit, ALiveWritersNamedFileOutlivesAnotherProcesssWriteOfItsTarget)
{
    const QString where = folder(QStringLiteral("live"));
    const QString path = where + QStringLiteral("/big.rst");
    ASSERT_TRUE(fixtures::putFile(path, "old"));
    ScopedLimits named({.noUnnamedFiles = true});
    for (const SafeWriteStep held : {SafeWriteStep::TempCreated, SafeWriteStep::BeforeRename}) {
        SCOPED_TRACE(int(held));
        testsupport::PipeSignal at;
        testsupport::PipeSignal go;
        const pid_t first = ::fork();
        ASSERT_GE(first, 0);
        if (first == 0) {
            platform::setSafeWriteHook([&](SafeWriteStep step) {
                if (step == held) {
                    at.send();
                    (void)go.wait();
                }
            });
            ::_exit(platform::writeFileSafely(path, "first", "first") ? 0 : 1);
        }
        ASSERT_TRUE(at.wait());
        // Its last byte written long before the second writer started (a slow stick).
        const QStringList hidden = QDir(where).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(hidden.size(), 1);
        ageFile(where + u'/' + hidden.first());
        // At TempCreated the first writer holds no commit lock: the second one writes. At
        // BeforeRename it holds it: the second one waits for it, so let it go on then.
        platform::setSafeWriteHook([&](SafeWriteStep step) {
            if (step == SafeWriteStep::CommitWaits)
                go.send();
        });
        const bool second = platform::writeFileSafely(path, "second", "second");
        platform::setSafeWriteHook({});
        go.send();
        EXPECT_EQ(testsupport::exitCodeOf(first), 0) << "the first writer's file was taken away";
        EXPECT_TRUE(second);
        EXPECT_EQ(fixtures::bytesOf(path), held == SafeWriteStep::TempCreated ? QByteArray("first") : QByteArray("second"));
        EXPECT_EQ(entriesOf(where), QStringList{QStringLiteral("big.rst")});
    }
}

// A commit waits for another writer's commit, never for ever: a folder locked by a
// process that does not let go fails the write, and the old file stays.
TEST_F(SafeWriteCommit, ACommitWaitsForAnotherWritersLockOnlySoLong)
{
    const QString where = folder(QStringLiteral("locked"));
    const QString path = where + QStringLiteral("/export.xls");
    ASSERT_TRUE(fixtures::putFile(path, "old"));
    const int held = ::open(native(where).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    int waits = 0;
    platform::setSafeWriteHook([&](SafeWriteStep step) { waits += step == SafeWriteStep::CommitWaits; });
    ScopedLimits shortWait({.commitWaitMs = 50});
    SafeWrite out(path, "export");
    ASSERT_TRUE(out.open());
    ASSERT_TRUE(out.write(QByteArray("new")));
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(out.outcome(), SafeWrite::Outcome::Failed);
    EXPECT_EQ(waits, 1);
    ::close(held);
    EXPECT_EQ(fixtures::bytesOf(path), QByteArray("old"));
    EXPECT_EQ(entriesOf(where), QStringList{QStringLiteral("export.xls")});
    // Let go: the next write goes through.
    EXPECT_TRUE(platform::writeFileSafely(path, "new", "export"));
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
