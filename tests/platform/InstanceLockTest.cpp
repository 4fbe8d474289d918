// Single-instance rule: quit when the own identifier has another running instance, or
// when two or more of the three fixed agent identifiers are running.
#include "platform/InstanceLock.h"
#include "support/Fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

TEST(InstanceLock, ALockLeftByADeadProcessDoesNotCount)
{
    const QString id = QStringLiteral("test.instance.crashed");
    // A process that has ended: its number is free.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForFinished(30000));
    const qint64 deadPid = gone.processId() > 0 ? gone.processId() : 999999;
    fixtures::writeText(InstanceLock::lockFilePath(id),
                        QByteArray::number(deadPid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
                            + QSysInfo::machineHostName().toUtf8() + '\n');
    EXPECT_FALSE(InstanceLock::isHeldElsewhere(id));
    InstanceLock own(id);
    EXPECT_FALSE(platform::launchMustQuit(own, {id, QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(own.isLocked());
}

TEST(InstanceLock, RelaunchReleasesTheLockBeforeTheNewInstanceStarts)
{
    const QString id = QStringLiteral("test.instance.relaunch");
    InstanceLock own(id);
    ASSERT_TRUE(own.tryLock());
    const QString lockPath = InstanceLock::lockFilePath(id);
    const QString report = QDir::homePath() + QStringLiteral("/relaunch-report");
    QFile::remove(report);
    // The "new instance" notes whether the lock was free when it started.
    ASSERT_TRUE(platform::relaunch(own, QStringLiteral("python3"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import os, sys\n"
                                                   "open(sys.argv[2] + '.tmp', 'w').write('held' if os.path.exists(sys.argv[1]) else 'free')\n"
                                                   "os.rename(sys.argv[2] + '.tmp', sys.argv[2])\n"),
                                    lockPath, report}));
    EXPECT_FALSE(own.isLocked());
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(report) && timer.elapsed() < 30000)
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
