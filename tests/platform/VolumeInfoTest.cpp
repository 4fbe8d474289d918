/*
 * Checks the volume helpers from the plainest to the most real: functions over type names and
 * mount paths, the removable check against a made-up sysfs tree, path lookup through a fake
 * source, and the system source on the running machine. The fake is installed by a scope object
 * and asked through volumeInfoForPath(), while the system source is called directly. The last test
 * names no particular file system type, as that depends on the machine.
 */
#include "platform/VolumeInfo.h"

#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

TEST(VolumeInfo, FileSystemDescriptions)
{
    // Several Linux disk types share the answer "apfs" and the SMB variants share "smbfs", while
    // names such as vfat, and the empty one, come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"hfsplus", "hfs"}, {"apfs", "apfs"}, {"ext4", "apfs"}, {"ext3", "apfs"}, {"ext2", "apfs"},
        {"xfs", "apfs"}, {"btrfs", "apfs"}, {"f2fs", "apfs"}, {"cifs", "smbfs"}, {"smb3", "smbfs"},
        {"smbfs", "smbfs"}, {"afpfs", "afpfs"}, {"nfs", "nfs"}, {"vfat", "vfat"}, {"exfat", "exfat"},
        {"iso9660", "iso9660"}, {"overlay", "overlay"}, {"", ""},
    };
    for (const auto& [lx, mac] : cases)
        EXPECT_EQ(describeFileSystem(QString::fromLatin1(lx)), QString::fromLatin1(mac)) << lx;
}

TEST(VolumeInfo, UnmountableMounts)
{
    struct Case { const char* mount; const char* type; bool unmountable; };
    // A mount point counts by its place (/media, /run/media, /mnt and below) or by its network
    // type, and "/" overrides both, so cifs on "/" stays false. /mnt itself counts, not just
    // folders under it.
    const Case cases[] = {
        {"/", "ext4", false},
        {"/", "cifs", false},            // the start-up volume never is
        {"/media/usb", "vfat", true},
        {"/run/media/kim/DISK", "hfsplus", true},
        {"/mnt", "ext4", true},
        {"/mnt/share", "ext4", true},
        {"/mediax", "ext4", false},       // a name that only starts like /media
        {"/home", "ext4", false},
        {"/srv/share", "cifs", true},     // network file systems anywhere
        {"/srv/share", "smb3", true},
        {"/srv/afp", "afpfs", true},
        {"/srv/nfs", "nfs", true},
        {"/srv/nfs4", "nfs4", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isUnmountableMount(QString::fromLatin1(c.mount), QString::fromLatin1(c.type)), c.unmountable)
            << c.mount << " " << c.type;
}

using fixtures::writeText;

// A sysfs tree the way the kernel lays it out: /sys/class/block/<name> links into
// /sys/devices, a partition's folder sits inside its disk's folder.
TEST(VolumeInfo, RemovableFromSysfsOfTheWholeDisk)
{
    QTemporaryDir sys;
    ASSERT_TRUE(sys.isValid());
    const QString root = sys.path();
    writeText(root + "/devices/usb1/block/sdb/removable", "1\n");
    // The partition gets no removable file of its own, so the answer for sdb1 has to come from the
    // folder above it, sdb.
    writeText(root + "/devices/usb1/block/sdb/sdb1/partition", "1\n");
    writeText(root + "/devices/pci0/block/sda/removable", "0\n");
    writeText(root + "/devices/pci0/block/sda/sda2/partition", "2\n");
    writeText(root + "/devices/virtual/block/dm-0/removable", "0\n");
    QDir().mkpath(root + "/class/block");
    // The link targets are relative to class/block, so "../../" leads back to the root of this
    // temporary tree wherever it lies.
    for (const auto& [name, target] : std::initializer_list<std::pair<const char*, const char*>>{
             {"sdb", "../../devices/usb1/block/sdb"}, {"sdb1", "../../devices/usb1/block/sdb/sdb1"},
             {"sda", "../../devices/pci0/block/sda"}, {"sda2", "../../devices/pci0/block/sda/sda2"},
             {"dm-0", "../../devices/virtual/block/dm-0"}})
        ASSERT_TRUE(QFile::link(QString::fromLatin1(target), root + "/class/block/" + name));

    struct Case { const char* device; bool removable; };
    // The last three have no entry under class/block and must answer false rather than fail.
    const Case cases[] = {
        {"/dev/sdb1", true}, {"/dev/sdb", true}, {"/dev/sda2", false}, {"/dev/sda", false},
        {"/dev/dm-0", false}, {"/dev/nosuch", false}, {"tmpfs", false}, {"//server/share", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isRemovableBlockDevice(QByteArray(c.device), root), c.removable) << c.device;
}

TEST(VolumeInfo, FakeAnswersTheLongestMountPoint)
{
    auto fake = std::make_shared<FakeVolumeInfoSource>();
    VolumeInfo root;
    root.mountPoint = "/";
    root.fileSystemType = "apfs";
    root.writable = true;
    VolumeInfo share;
    share.mountPoint = "/mnt/share";
    share.fileSystemType = "smbfs";
    share.writable = share.unmountable = true;
    fake->add(root);
    fake->add(share);
    ScopedVolumeInfoSource scope(fake);

    EXPECT_EQ(volumeInfoForPath("/mnt/share/Apps/agent").fileSystemType, "smbfs");
    EXPECT_EQ(volumeInfoForPath("/mnt/share").fileSystemType, "smbfs");
    // "/mnt/shared" begins with the text "/mnt/share" but is another folder, so only "/" matches
    // it.
    EXPECT_EQ(volumeInfoForPath("/mnt/shared/x").fileSystemType, "apfs");
    EXPECT_TRUE(volumeInfoForPath("/usr").found);
    // A relative path lies below no mount point, not even "/".
    EXPECT_FALSE(volumeInfoForPath("relative").found);
}

TEST(VolumeInfo, SystemSourceOnThisMachine)
{
    const SystemVolumeInfoSource system;
    const VolumeInfo rootInfo = system.infoForPath("/");
    EXPECT_TRUE(rootInfo.found);
    EXPECT_EQ(rootInfo.mountPoint, "/");
    EXPECT_FALSE(rootInfo.unmountable);
    EXPECT_FALSE(rootInfo.fileSystemType.isEmpty());

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    EXPECT_TRUE(system.infoForPath(home.path()).writable);

    const VolumeInfo missing = system.infoForPath("/no/such/path/here");
    EXPECT_FALSE(missing.found);
    // For a path that does not exist the flags must be false too, so a caller that skips the found
    // check is not told it can write there.
    EXPECT_FALSE(missing.writable || missing.removable || missing.unmountable);
}
