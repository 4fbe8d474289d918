/*
 * Answers which volume holds a path and what kind of volume it is. The system source asks
 * QStorageInfo for the mount point, device and Linux type, then derives the reported type, the
 * unmountable flag from type and mount point, and the removable flag from sysfs. The fake source
 * picks among volumes added to it beforehand. Both are reached through one process-wide slot, so
 * replacing the source changes the answer of later lookups made through it.
 */
#include "platform/VolumeInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace platform {

namespace {

SourceSlot<VolumeInfoSource, SystemVolumeInfoSource> g_volumeInfoSource;

bool isBelow(const QString& path, const QString& folder)
{
    // The added slash keeps the match on whole path components: "/media/usb" is below "/media",
    // "/mediafiles" is not.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

QString describeFileSystem(const QString& linuxType)
{
    static const QStringList nativeLocal = {
        QStringLiteral("ext2"), QStringLiteral("ext3"), QStringLiteral("ext4"),
        QStringLiteral("xfs"), QStringLiteral("btrfs"), QStringLiteral("f2fs"), QStringLiteral("apfs")};
    if (linuxType == QLatin1String("hfsplus"))
        return QStringLiteral("hfs");
    if (nativeLocal.contains(linuxType))
        return QStringLiteral("apfs");
    if (linuxType == QLatin1String("cifs") || linuxType == QLatin1String("smb3") || linuxType == QLatin1String("smbfs"))
        return QStringLiteral("smbfs");
    if (linuxType == QLatin1String("afpfs"))
        return QStringLiteral("afpfs");
    return linuxType;
}

bool isNetworkFileSystem(const QString& linuxType)
{
    static const QStringList network = {
        QStringLiteral("cifs"), QStringLiteral("smb3"), QStringLiteral("smbfs"),
        QStringLiteral("afpfs"), QStringLiteral("nfs"), QStringLiteral("nfs4")};
    return network.contains(linuxType);
}

bool isUnmountableMount(const QString& mountPoint, const QString& linuxType)
{
    const QString mp = QDir::cleanPath(mountPoint);
    if (mp.isEmpty() || mp == QLatin1String("/"))
        return false;
    if (isNetworkFileSystem(linuxType))
        return true;
    return isBelow(mp, QStringLiteral("/media")) || isBelow(mp, QStringLiteral("/run/media"))
        || isBelow(mp, QStringLiteral("/mnt"));
}

bool isRemovableBlockDevice(const QByteArray& device, const QString& sysRoot)
{
    if (!device.startsWith("/dev/"))
        return false;
    // /dev/disk/by-label/... and /dev/mapper/... are links to the kernel's node.
    QString node = QFileInfo(QString::fromLocal8Bit(device)).canonicalFilePath();
    // The canonical path is empty when the node does not exist; its last component may still name
    // a device in sysfs.
    if (node.isEmpty())
        node = QString::fromLocal8Bit(device);
    const QString name = QFileInfo(node).fileName();
    if (name.isEmpty())
        return false;
    // The entry under class/block is a link into the device tree. It has to be resolved first,
    // because only the real path has the disk as the parent folder of a partition.
    QString dir = QFileInfo(sysRoot + QStringLiteral("/class/block/") + name).canonicalFilePath();
    if (dir.isEmpty())
        return false;
    // A partition's folder lies inside its disk's, and the "removable" file belongs to the disk:
    // .../block/sdb/sdb1 becomes .../block/sdb.
    if (QFileInfo::exists(dir + QStringLiteral("/partition")))
        dir = QFileInfo(dir).absolutePath();
    QFile f(dir + QStringLiteral("/removable"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.readAll().trimmed() == "1";
}

VolumeInfo SystemVolumeInfoSource::infoForPath(const QString& path) const
{
    VolumeInfo info;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return info;
    const QStorageInfo storage(path);
    if (!storage.isValid())
        return info;
    const QString type = QString::fromLatin1(storage.fileSystemType());
    info.found = true;
    info.mountPoint = storage.rootPath();
    info.fileSystemType = describeFileSystem(type);
    info.writable = !storage.isReadOnly();
    info.unmountable = isUnmountableMount(info.mountPoint, type);
    info.removable = isRemovableBlockDevice(storage.device());
    return info;
}

void FakeVolumeInfoSource::add(const VolumeInfo& info)
{
    m_volumes.append(info);
}

VolumeInfo FakeVolumeInfoSource::infoForPath(const QString& path) const
{
    const QString clean = QDir::cleanPath(path);
    const VolumeInfo* best = nullptr;
    for (const VolumeInfo& v : m_volumes) {
        const QString mp = QDir::cleanPath(v.mountPoint);
        // The root needs its own test, since isBelow would look for paths starting with "//".
        const bool below = mp == QLatin1String("/") ? clean.startsWith(QLatin1Char('/')) : isBelow(clean, mp);
        // With "/" and "/media/usb" added, "/media/usb/a" takes the second, 10 characters against
        // 1. Between equal mount points the one added first stays.
        if (below && (!best || mp.size() > QDir::cleanPath(best->mountPoint).size()))
            best = &v;
    }
    if (!best)
        return {};
    VolumeInfo out = *best;
    out.found = true;
    return out;
}

std::shared_ptr<const VolumeInfoSource> volumeInfoSource()
{
    return g_volumeInfoSource.get();
}

void setVolumeInfoSource(std::shared_ptr<const VolumeInfoSource> source)
{
    g_volumeInfoSource.set(std::move(source));
}

} // namespace platform
