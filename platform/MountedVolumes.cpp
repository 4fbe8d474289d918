/*
 * Lists the mounted file systems with "/" at the front and turns the difference between two such
 * lists into signals. The system source keeps its last list together with the mount table it was
 * built for, so repeated looks cost one file read while nothing changes. VolumeWatcher fetches the
 * current source anew for each look and compares the answer with the list it holds. The sources
 * guard their state with a mutex; the watcher has none and must be used on its own thread.
 */
#include "platform/MountedVolumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>

namespace platform {

namespace {

SourceSlot<MountedVolumeSource, SystemMountedVolumeSource> g_volumeSource;

QByteArray readMountTable()
{
    // /proc files report no size: read to the end.
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    // A table that can't be opened comes back empty, which the caller takes as "unknown" and not
    // as "unchanged".
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString volumeName(const QString& rootPath, const QString& label)
{
    if (!label.isEmpty())
        return label;
    // QFileInfo gives an empty file name for "/", so the root needs its own case; "/media/stick"
    // without a label becomes "stick".
    if (rootPath == QLatin1String("/"))
        return rootPath;
    return QFileInfo(rootPath).fileName();
}

} // namespace

bool isPseudoFileSystem(const QString& linuxType)
{
    // Types match whole and by case: "fuse.portal" is left out, while another FUSE type such as
    // "fuse.sshfs" counts as a volume.
    static const QSet<QString> pseudo = {
        QStringLiteral("proc"),       QStringLiteral("sysfs"),     QStringLiteral("tmpfs"),
        QStringLiteral("devtmpfs"),   QStringLiteral("devpts"),    QStringLiteral("ramfs"),
        QStringLiteral("cgroup"),     QStringLiteral("cgroup2"),   QStringLiteral("securityfs"),
        QStringLiteral("debugfs"),    QStringLiteral("tracefs"),   QStringLiteral("configfs"),
        QStringLiteral("fusectl"),    QStringLiteral("mqueue"),    QStringLiteral("hugetlbfs"),
        QStringLiteral("pstore"),     QStringLiteral("bpf"),       QStringLiteral("autofs"),
        QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"), QStringLiteral("nsfs"),
        QStringLiteral("rpc_pipefs"), QStringLiteral("nfsd"),      QStringLiteral("selinuxfs"),
        QStringLiteral("squashfs"),   QStringLiteral("fuse.gvfsd-fuse"), QStringLiteral("fuse.portal"),
        QStringLiteral("rootfs")};
    return pseudo.contains(linuxType);
}

QList<MountedVolume> SystemMountedVolumeSource::mountedVolumes() const
{
    // Held during a rebuild too, so a second caller waits and then finds the fresh list instead of
    // querying every file system again.
    QMutexLocker lock(&m_mutex);
    // The mount table itself never blocks; QStorageInfo asks every file system for its
    // sizes, so only do that when something was mounted or unmounted.
    const QByteArray table = readMountTable();
    if (!table.isEmpty() && table == m_table)
        return m_volumes;
    // The table was read before the volumes are queried. A mount that happens in between makes the
    // next table differ and forces a rebuild; read afterwards, it could hide that mount behind a
    // matching table.
    m_table = table;

    QList<MountedVolume> volumes;
    // The root is added by hand so that it comes first whatever order QStorageInfo uses; the loop
    // then skips it.
    const QStorageInfo root = QStorageInfo::root();
    volumes.append({QStringLiteral("/"), volumeName(QStringLiteral("/"), root.name()),
                    QString::fromLatin1(root.fileSystemType()), root.device()});
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        const QString path = QDir::cleanPath(s.rootPath());
        const QString type = QString::fromLatin1(s.fileSystemType());
        if (path == QLatin1String("/") || !s.isValid() || isPseudoFileSystem(type))
            continue;
        // A bind mount of one file (containers mount /etc/hosts so) is no volume.
        if (!QFileInfo(path).isDir())
            continue;
        MountedVolume v{path, volumeName(path, s.name()), type, s.device()};
        // Of two mounts on one folder only the later is visible.
        volumes.removeIf([&](const MountedVolume& o) { return o.rootPath == path; });
        // The survivor moves to the later position: mounts on /a, /b and again /a give "/", /b,
        // /a.
        volumes.append(v);
    }
    m_volumes = volumes;
    return volumes;
}

void FakeMountedVolumeSource::mount(const MountedVolume& volume)
{
    QMutexLocker lock(&m_mutex);
    m_volumes.append(volume);
}

void FakeMountedVolumeSource::unmount(const QString& rootPath)
{
    QMutexLocker lock(&m_mutex);
    // mount() accepts the same mount point twice, and this removes every entry that has it.
    m_volumes.removeIf([&](const MountedVolume& v) { return v.rootPath == rootPath; });
}

QList<MountedVolume> FakeMountedVolumeSource::mountedVolumes() const
{
    QMutexLocker lock(&m_mutex);
    return m_volumes;
}

std::shared_ptr<const MountedVolumeSource> mountedVolumeSource()
{
    return g_volumeSource.get();
}

void setMountedVolumeSource(std::shared_ptr<const MountedVolumeSource> source)
{
    g_volumeSource.set(std::move(source));
}

VolumeWatcher::VolumeWatcher(QObject* parent) : QObject(parent)
{
    // Volumes already present now form the baseline, so the first poll() doesn't report them as
    // new.
    m_volumes = mountedVolumeSource()->mountedVolumes();
    connect(&m_timer, &QTimer::timeout, this, &VolumeWatcher::poll);
}

void VolumeWatcher::start(int intervalMs)
{
    m_timer.start(intervalMs);
}

void VolumeWatcher::stop()
{
    m_timer.stop();
}

void VolumeWatcher::poll()
{
    const QList<MountedVolume> now = mountedVolumeSource()->mountedVolumes();
    // Only mount points are compared: another device mounted at the same path between two looks
    // updates volumes() but emits nothing.
    const auto has = [](const QList<MountedVolume>& list, const QString& rootPath) {
        return std::any_of(list.begin(), list.end(), [&](const MountedVolume& v) { return v.rootPath == rootPath; });
    };
    // With "/" and /a before and "/" and /b now, gone holds /a and came holds /b. Both are local
    // copies, so a receiver that calls poll() again can't disturb the loops that emit.
    QList<MountedVolume> gone, came;
    for (const MountedVolume& v : m_volumes) {
        if (!has(now, v.rootPath))
            gone.append(v);
    }
    for (const MountedVolume& v : now) {
        if (!has(m_volumes, v.rootPath))
            came.append(v);
    }
    // The new state first: a receiver may look at volumes() or even delete the watcher.
    m_volumes = now;
    QPointer<VolumeWatcher> alive(this);
    for (const MountedVolume& v : gone) {
        emit volumeUnmounted(v);
        if (!alive)
            return;
    }
    for (const MountedVolume& v : came) {
        emit volumeMounted(v);
        if (!alive)
            return;
    }
}

} // namespace platform
