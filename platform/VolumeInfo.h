#pragma once
// File-system information of the volume that holds a path, in the terms the audit reports:
// a Mac-style type description and the removable, writable and unmountable flags.
#include "platform/SourceSlot.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace platform {

struct VolumeInfo {
    bool found = false;       // false: the path lies on no known volume; all flags NO
    QString mountPoint;
    QString fileSystemType;   // description: "hfs", "apfs", "smbfs", "afpfs", or the Linux name
    bool removable = false;
    bool writable = false;
    bool unmountable = false;
};

// "hfs" for hfsplus, "apfs" for apfs and the native local Linux file systems,
// "smbfs" for the SMB clients, "afpfs" for afpfs, otherwise the Linux type name.
QString describeFileSystem(const QString& linuxType);
// Network file systems (SMB, AFP, NFS), by Linux type name.
bool isNetworkFileSystem(const QString& linuxType);
// Not "/", and mounted under /media, /run/media or /mnt, or a network file system.
bool isUnmountableMount(const QString& mountPoint, const QString& linuxType);
// Whether the block device behind a device node has removable media (sysfs "removable"
// of the whole disk; a partition answers for its disk).
bool isRemovableBlockDevice(const QByteArray& device, const QString& sysRoot = QStringLiteral("/sys"));

class VolumeInfoSource {
public:
    virtual ~VolumeInfoSource() = default;
    virtual VolumeInfo infoForPath(const QString& path) const = 0;
};

// The mounted file systems as QStorageInfo and sysfs see them.
class SystemVolumeInfoSource : public VolumeInfoSource {
public:
    VolumeInfo infoForPath(const QString& path) const override;
};

// Answers fixed information for every path below a mount point (longest match wins),
// and "not found" elsewhere.
class FakeVolumeInfoSource : public VolumeInfoSource {
public:
    void add(const VolumeInfo& info);
    VolumeInfo infoForPath(const QString& path) const override;

private:
    QList<VolumeInfo> m_volumes;
};

// The source every caller uses; the system one unless a test installed another.
std::shared_ptr<const VolumeInfoSource> volumeInfoSource();
void setVolumeInfoSource(std::shared_ptr<const VolumeInfoSource> source); // nullptr: the system one

inline VolumeInfo volumeInfoForPath(const QString& path)
{
    return volumeInfoSource()->infoForPath(path);
}

// Installs a source for the life of a scope (tests).
using ScopedVolumeInfoSource = ScopedSource<VolumeInfoSource, volumeInfoSource, setVolumeInfoSource>;

} // namespace platform
