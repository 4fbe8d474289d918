#pragma once
// Fake mounted volumes with their file-system information, installed for the life of
// the object, so the volume lists of the agent's forms are built from them.
#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"

#include <memory>

namespace inspecttest {

class FakeVolumes {
public:
    struct Flags {
        bool removable, writable, unmountable;
    };

    // A volume at `rootPath` of the Linux type `linuxType`, described as the platform
    // layer describes it. Its name is `name`, else "Macintosh HD" for "/" and the last
    // part of the path otherwise.
    void add(const QString& rootPath, const QString& linuxType, Flags f, const QString& name = {})
    {
        QString shown = name;
        if (shown.isEmpty())
            shown = rootPath == QLatin1String("/") ? QStringLiteral("Macintosh HD") : rootPath.section(QLatin1Char('/'), -1);
        mounts->mount({rootPath, shown, linuxType, "/dev/fake"});
        platform::VolumeInfo info;
        info.found = true;
        info.mountPoint = rootPath;
        info.fileSystemType = platform::describeFileSystem(linuxType);
        info.removable = f.removable;
        info.writable = f.writable;
        info.unmountable = f.unmountable;
        infos->add(info);
    }

    const std::shared_ptr<platform::FakeMountedVolumeSource> mounts = std::make_shared<platform::FakeMountedVolumeSource>();
    const std::shared_ptr<platform::FakeVolumeInfoSource> infos = std::make_shared<platform::FakeVolumeInfoSource>();

private:
    platform::ScopedMountedVolumeSource m_scopedMounts{mounts};
    platform::ScopedVolumeInfoSource m_scopedInfos{infos};
};

} // namespace inspecttest
