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
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include <cstdio>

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

namespace {

// The environment a start runs in; a null value leaves the variable unset.
struct Env {
    const char* name;
    std::optional<QByteArray> runtime; // XDG_RUNTIME_DIR
    std::optional<QByteArray> dataHome; // XDG_DATA_HOME
};

void setOrUnset(const char* name, const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

// Puts the environment of a case in place for this process and back afterwards.
class ScopedEnv {
public:
    explicit ScopedEnv(const Env& env)
        : m_runtime(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional(qgetenv("XDG_RUNTIME_DIR")) : std::nullopt),
          m_dataHome(qEnvironmentVariableIsSet("XDG_DATA_HOME") ? std::optional(qgetenv("XDG_DATA_HOME")) : std::nullopt)
    {
        setOrUnset("XDG_RUNTIME_DIR", env.runtime);
        setOrUnset("XDG_DATA_HOME", env.dataHome);
    }
    ~ScopedEnv()
    {
        setOrUnset("XDG_RUNTIME_DIR", m_runtime);
        setOrUnset("XDG_DATA_HOME", m_dataHome);
    }

private:
    std::optional<QByteArray> m_runtime, m_dataHome;
};

QString launchText(platform::LaunchCheck check)
{
    switch (check) {
    case platform::LaunchCheck::Go:
        return QStringLiteral("go");
    case platform::LaunchCheck::AlreadyRunning:
        return QStringLiteral("running");
    case platform::LaunchCheck::NoLock:
        break;
    }
    return QStringLiteral("nolock");
}

// Another start of the agent in a process of its own, with this test's home and the
// given environment: it runs the launch check as the agent does, tells its answer,
// and holds its lock (when it got one) until it is let go.
class Start {
public:
    Start(const QString& id, const Env& env)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("SCRUTOR_LOCK_START_ID"), id);
        e.insert(QStringLiteral("SCRUTOR_LOCK_START_HOME"), QDir::homePath());
        const auto pass = [&](const char* key, const std::optional<QByteArray>& value) {
            e.insert(QLatin1String(key), value ? QString::fromLocal8Bit(*value) : QStringLiteral("<unset>"));
        };
        pass("SCRUTOR_LOCK_START_RUNTIME", env.runtime);
        pass("SCRUTOR_LOCK_START_DATA", env.dataHome);
        m_process.setProcessEnvironment(e);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_also_run_disabled_tests"),
                         QStringLiteral("--gtest_filter=InstanceLockStart.DISABLED_RunsTheLaunchCheck")});
        QByteArray out;
        testtime::spinUntil([&] {
            m_process.waitForReadyRead(50);
            out += m_process.readAllStandardOutput();
            return (out.contains("launch: ") && out.indexOf('\n', out.indexOf("launch: ")) > 0)
                   || m_process.state() == QProcess::NotRunning;
        }, 60000);
        const qsizetype at = out.indexOf("launch: ");
        if (at >= 0)
            m_answer = QString::fromLatin1(out.mid(at + 8, out.indexOf('\n', at) - at - 8));
    }
    ~Start() { end(); }
    // "go", "running" or "nolock"; empty when it never answered.
    const QString& answer() const { return m_answer; }
    void end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel(); // it ends, and its lock with it
        if (!m_process.waitForFinished(testtime::guardMs(60000)))
            m_process.kill();
        m_process.waitForFinished(testtime::guardMs(60000));
    }

private:
    QProcess m_process;
    QString m_answer;
};

const Env kWithRuntime{"with a private runtime folder", QByteArray(), std::nullopt}; // runtime filled in per test
const Env kWithoutRuntime{"without XDG_RUNTIME_DIR", std::nullopt, std::nullopt};

} // namespace

// The other start's side: not a test of its own (a start of this program runs it).
TEST(InstanceLockStart, DISABLED_RunsTheLaunchCheck)
{
    const QByteArray id = qgetenv("SCRUTOR_LOCK_START_ID");
    ASSERT_FALSE(id.isEmpty());
    qputenv("HOME", qgetenv("SCRUTOR_LOCK_START_HOME"));
    const auto take = [](const char* from, const char* name) {
        const QByteArray v = qgetenv(from);
        if (v == "<unset>")
            qunsetenv(name);
        else
            qputenv(name, v);
    };
    take("SCRUTOR_LOCK_START_RUNTIME", "XDG_RUNTIME_DIR");
    take("SCRUTOR_LOCK_START_DATA", "XDG_DATA_HOME");
    InstanceLock own(QString::fromUtf8(id));
    const platform::LaunchCheck check = platform::checkLaunch(own, {QString::fromUtf8(id)});
    std::printf("launch: %s\n", launchText(check).toLatin1().constData());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
}

// Every start of one user with one home meets the same lock, whichever of the XDG
// variables it was started with: a second start quits while the first runs, and runs
// once the first has ended.
TEST(InstanceLock, EveryEnvironmentMeetsTheSameLock)
{
    const QString id = QStringLiteral("test.instance.environment");
    const QString runtime = QDir::homePath() + QStringLiteral("/run-env");
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    Env withRuntime = kWithRuntime;
    withRuntime.runtime = QFile::encodeName(runtime);
    const Env sharedRuntime{"runtime folder /tmp", QByteArray("/tmp"), std::nullopt};
    const Env otherDataHome{"another data home", QFile::encodeName(runtime), QFile::encodeName(runtime + "/data")};
    struct Case {
        Env first, second;
    };
    const Case cases[] = {
        {withRuntime, kWithoutRuntime},
        {kWithoutRuntime, withRuntime},
        {sharedRuntime, withRuntime},
        {withRuntime, otherDataHome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first.name) + ", then " + c.second.name);
        auto first = std::make_unique<Start>(id, c.first);
        ASSERT_EQ(first->answer(), QStringLiteral("go"));
        {
            Start second(id, c.second);
            EXPECT_EQ(second.answer(), QStringLiteral("running"));
        }
        {
            // This process, in the second environment, sees the same.
            ScopedEnv env(c.second);
            EXPECT_TRUE(InstanceLock::isHeldElsewhere(id));
            InstanceLock own(id);
            EXPECT_EQ(platform::checkLaunch(own, {id}), platform::LaunchCheck::AlreadyRunning);
        }
        first.reset();
        Start third(id, c.second);
        EXPECT_EQ(third.answer(), QStringLiteral("go"));
    }
}

// The lock folder is private whatever the environment says; a folder left with a wider
// mode is put back to 0700.
TEST(InstanceLock, LockFolderIsAlwaysPrivate)
{
    const QString runtime = QDir::homePath() + QStringLiteral("/run-test");
    QDir().mkpath(runtime);
    const QString own = QDir::homePath() + QStringLiteral("/.local/share/scrutor-locks");
    struct Case {
        const char* name;
        std::optional<QByteArray> env;
        mode_t mode;
    };
    const Case cases[] = {
        {"private runtime folder", QFile::encodeName(runtime), 0700},
        {"runtime folder others can enter", QFile::encodeName(runtime), 0755},
        {"no runtime folder", std::nullopt, 0700},
        {"relative runtime folder", QByteArray("run-test"), 0700},
        {"shared temporary folder", QByteArray("/tmp"), 0700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(QFile::encodeName(runtime).constData(), c.mode);
        ScopedEnv env({c.name, c.env, std::nullopt});
        EXPECT_EQ(InstanceLock::lockFolder(), own);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(InstanceLock::lockFolder()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        InstanceLock lock(QStringLiteral("test.instance.folder"));
        EXPECT_TRUE(lock.tryLock());
        EXPECT_TRUE(QFileInfo::exists(own + QStringLiteral("/test.instance.folder.lock")));
        EXPECT_FALSE(QFileInfo::exists(runtime + QStringLiteral("/test.instance.folder.lock")));
    }
    ::chmod(QFile::encodeName(own).constData(), 0777);
    EXPECT_EQ(InstanceLock::lockFolder(), own);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Whatever is planted where the lock belongs, a start never runs unlocked: it takes the
// lock in its own fallback folder, which every other start then meets too, and where no
// lock can be taken anywhere it says so.
TEST(InstanceLock, PlantedObjectsNeverLeaveAStartUnlocked)
{
    const QString id = QStringLiteral("test.instance.planted");
    const QStringList folders = InstanceLock::lockFolders();
    ASSERT_EQ(folders.size(), 2);
    const QString primary = folders.at(0), fallback = folders.at(1);
    const QString name = id + QStringLiteral(".lock");
    const QString elsewhere = QDir::homePath() + QStringLiteral("/planted-target");
    enum class Plant { Nothing, NameIsFolder, NameIsFifo, FolderIsLinkToOwnFolder, FolderIsLinkToTmp, FolderIsFile,
                       NothingUsable, HolderInFallback, HolderInFallbackAndPrimaryFree };
    struct Case {
        const char* name;
        Plant plant;
        QString answer;    // of this start
        QString lockedAt;  // folder of the lock it holds
    };
    const Case cases[] = {
        {"nothing planted", Plant::Nothing, QStringLiteral("go"), primary},
        {"lock name is a folder", Plant::NameIsFolder, QStringLiteral("go"), fallback},
        {"lock name is a FIFO", Plant::NameIsFifo, QStringLiteral("go"), fallback},
        {"lock folder is a link to a folder of ours", Plant::FolderIsLinkToOwnFolder, QStringLiteral("go"), fallback},
        {"lock folder is a link to /tmp", Plant::FolderIsLinkToTmp, QStringLiteral("go"), fallback},
        {"lock folder is a file", Plant::FolderIsFile, QStringLiteral("go"), fallback},
        {"both folders unusable", Plant::NothingUsable, QStringLiteral("nolock"), QString()},
        {"a live holder in the fallback", Plant::HolderInFallback, QStringLiteral("running"), QString()},
        {"a holder in the fallback from before the plant went", Plant::HolderInFallbackAndPrimaryFree,
         QStringLiteral("running"), QString()},
    };
    const auto clear = [&] {
        for (const QString& f : {primary, fallback, elsewhere}) {
            if (QFileInfo(f).isSymLink() || QFileInfo(f).isFile())
                QFile::remove(f);
            else
                QDir(f).removeRecursively();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        QDir().mkpath(QFileInfo(primary).path());
        std::unique_ptr<Holder> holder;
        switch (c.plant) {
        case Plant::Nothing:
            break;
        case Plant::NameIsFolder:
            QDir().mkpath(primary + QLatin1Char('/') + name + QStringLiteral("/inside"));
            break;
        case Plant::NameIsFifo:
            QDir().mkpath(primary);
            ASSERT_EQ(::mkfifo(QFile::encodeName(primary + QLatin1Char('/') + name).constData(), 0600), 0);
            break;
        case Plant::FolderIsLinkToOwnFolder:
            QDir().mkpath(elsewhere);
            fixtures::makeSymlink(elsewhere, primary);
            break;
        case Plant::FolderIsLinkToTmp:
            fixtures::makeSymlink(QStringLiteral("/tmp"), primary);
            break;
        case Plant::FolderIsFile:
            fixtures::writeText(primary, "not a folder");
            break;
        case Plant::NothingUsable:
            QDir().mkpath(primary + QLatin1Char('/') + name);
            fixtures::writeText(elsewhere, "not a folder");
            fixtures::makeSymlink(elsewhere, fallback);
            break;
        case Plant::HolderInFallback:
        case Plant::HolderInFallbackAndPrimaryFree:
            QDir().mkpath(primary + QLatin1Char('/') + name);
            ASSERT_TRUE(InstanceLock::lockFilePath(id).startsWith(fallback));
            holder = std::make_unique<Holder>(fallback + QLatin1Char('/') + name);
            ASSERT_TRUE(holder->started());
            if (c.plant == Plant::HolderInFallbackAndPrimaryFree)
                QDir(primary + QLatin1Char('/') + name).removeRecursively();
            break;
        }
        InstanceLock own(id);
        EXPECT_EQ(launchText(platform::checkLaunch(own, {id})), c.answer);
        EXPECT_EQ(own.isLocked(), c.answer == QStringLiteral("go"));
        if (own.isLocked()) {
            EXPECT_EQ(InstanceLock::lockFilePath(id), c.lockedAt + QLatin1Char('/') + name);
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(c.lockedAt).constData(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            // Another start, in its own process and with or without the runtime folder,
            // meets this lock.
            for (const Env& env : {kWithoutRuntime, Env{"with runtime", QFile::encodeName(QDir::homePath()), std::nullopt}}) {
                Start other(id, env);
                EXPECT_EQ(other.answer(), QStringLiteral("running")) << env.name;
            }
        }
        // Nothing was made through a link, and what was planted is left as it was.
        EXPECT_FALSE(QFileInfo::exists(elsewhere + QLatin1Char('/') + name));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/") + name));
        if (c.plant == Plant::NameIsFolder)
            EXPECT_TRUE(QFileInfo(primary + QLatin1Char('/') + name + QStringLiteral("/inside")).isDir());
        if (c.plant == Plant::NothingUsable) {
            // A second start in its own process is stopped the same way.
            Start other(id, kWithoutRuntime);
            EXPECT_EQ(other.answer(), QStringLiteral("nolock"));
        }
    }
    clear();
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
