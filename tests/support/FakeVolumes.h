#pragma once
// Fixture folders standing as mounted local disks, as the volume lists and the walks
// over them see them (tests and benchmarks).
#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace fixtures {

// The fake mount list and volume information, installed for the life of the object.
struct FakeVolumes {
    // `root` shows as a writable local disk named `name`, described "apfs" as a native
    // Linux file system is.
    void addLocalDisk(const QString& root, const QString& name, const QByteArray& device = "/dev/fake")
    {
        mounts->mount({root, name, QStringLiteral("ext4"), device});
        platform::VolumeInfo info;
        info.found = true;
        info.mountPoint = root;
        info.fileSystemType = QStringLiteral("apfs");
        info.writable = true;
        infos->add(info);
    }

    std::shared_ptr<platform::FakeMountedVolumeSource> mounts = std::make_shared<platform::FakeMountedVolumeSource>();
    std::shared_ptr<platform::FakeVolumeInfoSource> infos = std::make_shared<platform::FakeVolumeInfoSource>();
    platform::ScopedMountedVolumeSource scopedMounts{mounts};
    platform::ScopedVolumeInfoSource scopedInfos{infos};
};

} // namespace fixtures
