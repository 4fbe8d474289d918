#pragma once
// The mounted volumes ("/" first) and a watcher that reports mounts and unmounts. The
// watcher polls with a timer on the thread it lives on, so its reports arrive on that
// thread (the GUI thread) and no watcher thread is left behind.
#include "platform/SourceSlot.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace platform {

struct MountedVolume {
    QString rootPath;       // the mount point; "/" for the start-up volume
    QString name;           // the file system's label, else the last part of the mount point ("/" for "/")
    QString fileSystemType; // the Linux type name
    QByteArray device;

    bool operator==(const MountedVolume&) const = default;
};

// Kernel and memory file systems that hold no user's files (proc, sysfs, tmpfs, cgroup, ...).
bool isPseudoFileSystem(const QString& linuxType);

class MountedVolumeSource {
public:
    virtual ~MountedVolumeSource() = default;
    // The start-up volume first, then the others in mount order.
    virtual QList<MountedVolume> mountedVolumes() const = 0;
};

// QStorageInfo's volumes without pseudo file systems and file bind mounts. The list is
// built again only when the kernel's mount table changed since the last call.
class SystemMountedVolumeSource : public MountedVolumeSource {
public:
    QList<MountedVolume> mountedVolumes() const override;

private:
    mutable QMutex m_mutex;
    mutable QByteArray m_table;
    mutable QList<MountedVolume> m_volumes;
};

// A list that tests mount into and unmount from. Safe from any thread.
class FakeMountedVolumeSource : public MountedVolumeSource {
public:
    void mount(const MountedVolume& volume);
    void unmount(const QString& rootPath);
    QList<MountedVolume> mountedVolumes() const override;

private:
    mutable QMutex m_mutex;
    QList<MountedVolume> m_volumes;
};

// The source every caller uses; the system one unless a test installed another.
std::shared_ptr<const MountedVolumeSource> mountedVolumeSource();
void setMountedVolumeSource(std::shared_ptr<const MountedVolumeSource> source); // nullptr: the system one

using ScopedMountedVolumeSource =
    ScopedSource<MountedVolumeSource, mountedVolumeSource, setMountedVolumeSource>;

// Compares the mounted volumes with those of its last look, on every tick of its timer,
// and reports what came and went (by mount point), in mount order.
class VolumeWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 1000;

    // Takes the first look at once; the timer starts with start().
    explicit VolumeWatcher(QObject* parent = nullptr);

    void start(int intervalMs = kDefaultIntervalMs);
    void stop();
    bool isActive() const { return m_timer.isActive(); }
    // One look now: what the timer does on each tick.
    void poll();
    // The volumes of the last look.
    const QList<MountedVolume>& volumes() const { return m_volumes; }

signals:
    void volumeMounted(const platform::MountedVolume& volume);
    void volumeUnmounted(const platform::MountedVolume& volume);

private:
    QTimer m_timer;
    QList<MountedVolume> m_volumes;
};

} // namespace platform
