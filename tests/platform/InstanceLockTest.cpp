// Single-instance rule: quit when the own identifier has another running instance, or
// when two or more of the three fixed agent identifiers are running.
#include "platform/InstanceLock.h"
#include "support/Fixtures.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>

using platform::InstanceLock;

namespace {

// Locks held by "other instances" for the life of a case.
std::vector<std::unique_ptr<InstanceLock>> hold(const QStringList& identifiers)
{
    std::vector<std::unique_ptr<InstanceLock>> held;
    for (const QString& id : identifiers) {
        held.push_back(std::make_unique<InstanceLock>(id));
        EXPECT_TRUE(held.back()->tryLock()) << id.toStdString();
    }
    return held;
}

} // namespace

TEST(InstanceLock, BuildIdentifiersAreThreeDistinctOnesAndTheOwnOne)
{
    const QStringList fixed = platform::agentEditionIdentifiers();
    ASSERT_EQ(fixed.size(), 3);
    EXPECT_EQ(QSet<QString>(fixed.begin(), fixed.end()).size(), 3);
    EXPECT_FALSE(platform::agentIdentifier().isEmpty());
    EXPECT_TRUE(InstanceLock::lockFilePath(fixed.first()).endsWith(fixed.first() + QStringLiteral(".lock")));
}

TEST(InstanceLock, LaunchMatrix)
{
    const QStringList fixed = platform::agentEditionIdentifiers();
    const QString full = fixed.at(0), kivo = fixed.at(1), client = fixed.at(2);
    const QString outsider = QStringLiteral("test.instance.outsider");
    struct Case {
        QString own;
        QStringList heldByOthers;
        bool mustQuit;
    };
    const Case cases[] = {
        // The build's own identifier: is it one of the fixed ones?
        {platform::agentIdentifier(), {}, false},
        // Own identifier among the fixed ones: it counts itself.
        {kivo, {}, false},
        {kivo, {kivo}, true},            // a second instance of itself
        {kivo, {full}, true},            // itself and one other edition
        {kivo, {client}, true},
        {kivo, {full, client}, true},
        {kivo, {outsider}, false},       // unrelated identifiers do not count
        // Own identifier outside the fixed ones: only the others count.
        {outsider, {}, false},
        {outsider, {outsider}, true},
        {outsider, {full}, false},
        {outsider, {full, kivo}, true},
        {outsider, {full, kivo, client}, true},
    };
    for (const Case& c : cases) {
        auto others = hold(c.heldByOthers);
        InstanceLock own(c.own);
        EXPECT_EQ(platform::launchMustQuit(own, fixed), c.mustQuit)
            << c.own.toStdString() << " with " << c.heldByOthers.join(u',').toStdString();
        // A launch that goes on holds its own lock; one that must quit because of
        // itself does not.
        if (!c.heldByOthers.contains(c.own))
            EXPECT_TRUE(own.isLocked());
        else
            EXPECT_FALSE(own.isLocked());
    }
    // Every lock went with its holder.
    for (const QString& id : fixed + QStringList{outsider})
        EXPECT_FALSE(InstanceLock::isHeldElsewhere(id)) << id.toStdString();
}

namespace {

// A separate process that holds the lock file of `path` (flock, as the agent does) until
// it is killed; started when it has the lock.
class Holder {
public:
    explicit Holder(const QString& path)
    {
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral("import fcntl, os, sys, time\n"
                                        "fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)\n"
                                        "fcntl.flock(fd, fcntl.LOCK_EX)\n"
                                        "print('held', flush=True)\n"
                                        "time.sleep(600)\n"),
                         path});
        m_started = m_process.waitForReadyRead(testtime::guardMs(30000)) && m_process.readAll().startsWith("held");
    }
    ~Holder() { kill(); }
    bool started() const { return m_started; }
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill(); // SIGKILL: no clean-up of its own runs
            m_process.waitForFinished(testtime::guardMs(30000));
        }
    }

private:
    QProcess m_process;
    bool m_started = false;
};

} // namespace

// Whatever a crash, a power loss or another program left at the lock's name, only a
// live holder makes a launch quit.
TEST(InstanceLock, OnlyALiveHolderCounts)
{
    const QString id = QStringLiteral("test.instance.leftovers");
    const QString path = InstanceLock::lockFilePath(id);
    ASSERT_FALSE(path.isEmpty());
    const QString elsewhere = QDir::homePath() + QStringLiteral("/not-a-lock");
    enum class Setup { Nothing, Empty, Garbage, DeadPidNote, Symlink, Dangling, LiveHolder, KilledHolder };
    struct Case {
        const char* name;
        Setup setup;
        bool mustQuit;
    };
    const Case cases[] = {
        {"no file", Setup::Nothing, false},
        {"empty file (crash between create and write)", Setup::Empty, false},
        {"garbage", Setup::Garbage, false},
        {"note of a dead process", Setup::DeadPidNote, false},
        {"link to a file elsewhere", Setup::Symlink, false},
        {"dangling link", Setup::Dangling, false},
        {"live holder", Setup::LiveHolder, true},
        {"holder killed", Setup::KilledHolder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QFile::remove(elsewhere);
        std::unique_ptr<Holder> holder;
        switch (c.setup) {
        case Setup::Nothing:
            break;
        case Setup::Empty:
            fixtures::writeText(path, "");
            break;
        case Setup::Garbage:
            fixtures::writeText(path, QByteArray("\xff\x00\x13garbage\n\n", 12));
            break;
        case Setup::DeadPidNote:
            fixtures::writeText(path, "999999\nScrutorAgent_Kivo\nhost\n");
            break;
        case Setup::Symlink:
            fixtures::writeText(elsewhere, "keep");
            fixtures::makeSymlink(elsewhere, path);
            break;
        case Setup::Dangling:
            fixtures::makeSymlink(elsewhere, path);
            break;
        case Setup::LiveHolder:
        case Setup::KilledHolder:
            holder = std::make_unique<Holder>(path);
            ASSERT_TRUE(holder->started());
            if (c.setup == Setup::KilledHolder)
                holder->kill();
            break;
        }
        EXPECT_EQ(InstanceLock::isHeldElsewhere(id), c.mustQuit);
        InstanceLock own(id);
        EXPECT_EQ(platform::launchMustQuit(own, {id, QStringLiteral("a"), QStringLiteral("b")}), c.mustQuit);
        EXPECT_EQ(own.isLocked(), !c.mustQuit);
        if (own.isLocked()) {
            // A regular file of its own took the link's place; the link's target is untouched.
            EXPECT_FALSE(QFileInfo(path).isSymLink());
            EXPECT_TRUE(InstanceLock::isHeldElsewhere(id));
        }
        if (c.setup == Setup::Symlink) {
            QFile kept(elsewhere);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("keep"));
        }
        if (c.setup == Setup::Dangling) {
            EXPECT_FALSE(QFileInfo::exists(elsewhere));
        }
    }
    QFile::remove(elsewhere);
}

// The lock files live in the runtime folder only when it is private; otherwise in a
// 0700 folder of the user's own under the data home, never in a shared folder.
TEST(InstanceLock, LockFolderIsAlwaysPrivate)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const QString runtime = QDir::homePath() + QStringLiteral("/run-test");
    QDir().mkpath(runtime);
    const QString own = QDir::homePath() + QStringLiteral("/.local/share/scrutor-locks");
    struct Case {
        const char* name;
        std::optional<QByteArray> env;
        mode_t mode;
        QString folder;
    };
    const Case cases[] = {
        {"private runtime folder", QFile::encodeName(runtime), 0700, runtime},
        {"runtime folder others can enter", QFile::encodeName(runtime), 0755, own},
        {"runtime folder others can write", QFile::encodeName(runtime), 0777, own},
        {"no runtime folder", std::nullopt, 0700, own},
        {"relative runtime folder", QByteArray("run-test"), 0700, own},
        {"shared temporary folder", QByteArray("/tmp"), 0700, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(QFile::encodeName(runtime).constData(), c.mode);
        if (c.env)
            qputenv("XDG_RUNTIME_DIR", *c.env);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(InstanceLock::lockFolder(), c.folder);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(InstanceLock::lockFolder()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        InstanceLock lock(QStringLiteral("test.instance.folder"));
        EXPECT_TRUE(lock.tryLock());
        EXPECT_TRUE(QFileInfo::exists(c.folder + QStringLiteral("/test.instance.folder.lock")));
    }
    // A fallback folder left with a wider mode is put back to 0700; a link there is refused.
    qunsetenv("XDG_RUNTIME_DIR");
    ::chmod(QFile::encodeName(own).constData(), 0777);
    EXPECT_EQ(InstanceLock::lockFolder(), own);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    QDir(own).removeRecursively();
    fixtures::makeSymlink(QStringLiteral("/tmp"), own);
    EXPECT_EQ(InstanceLock::lockFolder(), QString());
    InstanceLock refused(QStringLiteral("test.instance.folder"));
    EXPECT_FALSE(refused.tryLock());
    QFile::remove(own);
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(InstanceLock, RelaunchReleasesTheLockBeforeTheNewInstanceStarts)
{
    const QString id = QStringLiteral("test.instance.relaunch");
    InstanceLock own(id);
    ASSERT_TRUE(own.tryLock());
    const QString lockPath = InstanceLock::lockFilePath(id);
    const QString report = QDir::homePath() + QStringLiteral("/relaunch-report");
    QFile::remove(report);
    // The "new instance" takes the lock as the agent would and notes whether it could;
    // it also notes whether it inherited any descriptor of the lock file.
    ASSERT_TRUE(platform::relaunch(own, QStringLiteral("python3"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import fcntl, os, sys\n"
                                                   "inherited = any(os.path.realpath('/proc/self/fd/' + f) == os.path.realpath(sys.argv[1])\n"
                                                   "                for f in os.listdir('/proc/self/fd') if os.path.exists('/proc/self/fd/' + f))\n"
                                                   "fd = os.open(sys.argv[1], os.O_RDWR)\n"
                                                   "try:\n"
                                                   "    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                                                   "    state = 'free'\n"
                                                   "except OSError:\n"
                                                   "    state = 'held'\n"
                                                   "if inherited: state += ' inherited'\n"
                                                   "open(sys.argv[2] + '.tmp', 'w').write(state)\n"
                                                   "os.rename(sys.argv[2] + '.tmp', sys.argv[2])\n"),
                                    lockPath, report}));
    EXPECT_FALSE(own.isLocked());
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(report) && timer.elapsed() < testtime::guardMs(30000))
        QThread::msleep(20);
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("free"));
}

TEST(InstanceLock, AFailedRelaunchKeepsTheLock)
{
    InstanceLock own(QStringLiteral("test.instance.norelaunch"));
    ASSERT_TRUE(own.tryLock());
    EXPECT_FALSE(platform::relaunch(own, QStringLiteral("/nonexistent/ScrutorAgent_Kivo")));
    EXPECT_TRUE(own.isLocked());
}
