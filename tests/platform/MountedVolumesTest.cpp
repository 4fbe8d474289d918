/*
 * Tests the list of mounted volumes and the watcher that reports changes to it. Apart from two
 * checks on file system names and the real system list, the tests install a fake source, build a
 * watcher on it and then change the fake. The watcher takes the volumes present at its creation as
 * its starting point, so the source has to be installed first. Each look, made by poll() or by the
 * timer, compares the source with the last known list and emits one signal for each difference.
 */
#include "platform/MountedVolumes.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

using platform::MountedVolume;

namespace {

// The name defaults to the last part of the path, so "/mnt/a" is called "a". Type and device are
// the same for each volume, so mounting a path again gives an equal value.
MountedVolume volume(const QString& rootPath, const QString& name = QString())
{
    return {rootPath, name.isEmpty() ? rootPath.section(QLatin1Char('/'), -1) : name, QStringLiteral("ext4"), "/dev/sdz1"};
}

struct Reports {
    QStringList events; // "+/mnt/a", "-/mnt/b"
    bool allOnMainThread = true;

    // With the watcher as context object the slots run on the watcher's thread and are
    // disconnected when it is destroyed. They capture this, so no signal may arrive once the
    // Reports object is gone.
    void watch(platform::VolumeWatcher& w)
    {
        QObject::connect(&w, &platform::VolumeWatcher::volumeMounted, &w, [this](const MountedVolume& v) {
            note(QStringLiteral("+") + v.rootPath);
        });
        QObject::connect(&w, &platform::VolumeWatcher::volumeUnmounted, &w, [this](const MountedVolume& v) {
            note(QStringLiteral("-") + v.rootPath);
        });
    }
    void note(const QString& e)
    {
        events << e;
        // Once false, the flag stays false, so a single report on a wrong thread is enough to fail
        // the test.
        allOnMainThread = allOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
};

} // namespace

TEST(MountedVolumes, PseudoFileSystemsByTypeName)
{
    for (const char* t : {"proc", "sysfs", "tmpfs", "devtmpfs", "cgroup2", "autofs", "squashfs"})
        EXPECT_TRUE(platform::isPseudoFileSystem(QString::fromLatin1(t))) << t;
    // An overlay has no disk of its own but still counts as a real file system.
    for (const char* t : {"ext4", "xfs", "btrfs", "hfsplus", "vfat", "exfat", "cifs", "nfs4", "overlay"})
        EXPECT_FALSE(platform::isPseudoFileSystem(QString::fromLatin1(t))) << t;
}

TEST(MountedVolumes, SystemListStartsWithTheStartupVolumeAndHoldsNoPseudoFileSystem)
{
    platform::SystemMountedVolumeSource source;
    const QList<MountedVolume> volumes = source.mountedVolumes();
    ASSERT_FALSE(volumes.isEmpty());
    EXPECT_EQ(volumes.first().rootPath, QStringLiteral("/"));
    // Several mounts can be stacked on one folder, and the system's table then has a line for
    // each; the list must still name each mount point once.
    QStringList seen;
    for (const MountedVolume& v : volumes) {
        EXPECT_FALSE(platform::isPseudoFileSystem(v.fileSystemType)) << v.rootPath.toStdString();
        EXPECT_FALSE(v.name.isEmpty()) << v.rootPath.toStdString();
        EXPECT_FALSE(seen.contains(v.rootPath)) << "twice: " << v.rootPath.toStdString();
        seen << v.rootPath;
    }
    // Unchanged mount table: the same answer again.
    EXPECT_EQ(source.mountedVolumes(), volumes);
}

TEST(VolumeWatcher, ReportsMountsAndUnmountsByMountPointInOrder)
{
    auto fake = std::make_shared<platform::FakeMountedVolumeSource>();
    fake->mount(volume(QStringLiteral("/")));
    fake->mount(volume(QStringLiteral("/mnt/a")));
    fake->mount(volume(QStringLiteral("/mnt/b")));
    platform::ScopedMountedVolumeSource scoped(fake);

    platform::VolumeWatcher watcher;
    Reports reports;
    reports.watch(watcher);
    // The three volumes are known before any poll, which is why the first poll has nothing to
    // report.
    EXPECT_EQ(watcher.volumes().size(), 3);

    watcher.poll();
    EXPECT_TRUE(reports.events.isEmpty()) << "nothing changed";

    fake->unmount(QStringLiteral("/mnt/a"));
    fake->mount(volume(QStringLiteral("/media/usb")));
    fake->mount(volume(QStringLiteral("/media/cam")));
    watcher.poll();
    // The unmount is reported first and the mounts follow in the order they were made.
    EXPECT_EQ(reports.events,
              (QStringList{QStringLiteral("-/mnt/a"), QStringLiteral("+/media/usb"), QStringLiteral("+/media/cam")}));
    // Three volumes less one plus two; the watcher's own list must move along with its signals.
    ASSERT_EQ(watcher.volumes().size(), 4);
    EXPECT_EQ(watcher.volumes().last().rootPath, QStringLiteral("/media/cam"));

    // Unmounted and mounted again between two looks: nothing to report.
    reports.events.clear();
    fake->unmount(QStringLiteral("/mnt/b"));
    fake->mount(volume(QStringLiteral("/mnt/b")));
    // This look finds the same four mount points as the last one, and changes between two looks
    // leave no trace.
    watcher.poll();
    EXPECT_TRUE(reports.events.isEmpty());
}

TEST(VolumeWatcher, TimerReportsOnTheThreadTheWatcherLivesOn)
{
    auto fake = std::make_shared<platform::FakeMountedVolumeSource>();
    fake->mount(volume(QStringLiteral("/")));
    platform::ScopedMountedVolumeSource scoped(fake);

    platform::VolumeWatcher watcher;
    Reports reports;
    reports.watch(watcher);
    // The timer fires only while events are being processed, so nothing is reported before the
    // loop below runs.
    watcher.start(20);

    // The mount happens on another thread, as the kernel's would.
    std::thread other([&] { fake->mount(volume(QStringLiteral("/media/usb"))); });
    other.join();
    QElapsedTimer timer;
    timer.start();
    // Ends at the first report; the time limit matters only when none arrives.
    while (reports.events.isEmpty() && timer.elapsed() < testtime::guardMs(20000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(reports.events, QStringList{QStringLiteral("+/media/usb")});
    EXPECT_TRUE(reports.allOnMainThread);

    watcher.stop();
    fake->unmount(QStringLiteral("/media/usb"));
    timer.restart();
    // 100 ms would hold about five periods of the 20 ms timer, enough for a timer still running to
    // report the unmount.
    while (timer.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(reports.events.size(), 1) << "a stopped watcher reports nothing";
}

// Two mounts are waiting when the receiver deletes the watcher at the first. poll() must notice
// this after the signal and return without touching its members or reporting the second mount.
TEST(VolumeWatcher, AReceiverMayDeleteTheWatcher)
{
    auto fake = std::make_shared<platform::FakeMountedVolumeSource>();
    fake->mount(volume(QStringLiteral("/")));
    platform::ScopedMountedVolumeSource scoped(fake);

    auto* watcher = new platform::VolumeWatcher;
    int reports = 0;
    QObject::connect(watcher, &platform::VolumeWatcher::volumeMounted, [&](const MountedVolume&) {
        ++reports;
        delete watcher;
    });
    fake->mount(volume(QStringLiteral("/mnt/a")));
    fake->mount(volume(QStringLiteral("/mnt/b")));
    watcher->poll();
    EXPECT_EQ(reports, 1);
}
