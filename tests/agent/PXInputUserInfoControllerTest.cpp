// The volume list of the user-information form: which volumes join it, their first
// ticks, and mounts and unmounts while the form is open, from fake volume sources.
#include "agent/PXInputUserInfoController.h"
#include "data/PXUserDefaults.h"
#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"
#include "FakeVolumes.h"
#include "InspectFixture.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

using platform::MountedVolume;
using platform::VolumeInfo;

namespace {

class RecordingDelegate : public PXInputUserInfoControllerDelegate {
public:
    void didVolumeValueChanged() override
    {
        ++calls;
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    int calls = 0;
    bool onMainThread = true;
};

class VolumeListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = inspecttest::settings();
        settings->removeObjectForKey(QStringLiteral("selectedFolderInfo"));
        settings->removeObjectForKey(QStringLiteral("detailSearch"));
        // The start-up volume is always there.
        volumes.add(QStringLiteral("/"), QStringLiteral("ext4"), {false, true, false});
    }

    static QStringList paths(const PXInputUserInfoController& c)
    {
        QStringList out;
        for (unsigned long i = 0; i < c.countOfVolumes(); ++i)
            out << c.volumePathStringWithIndex(i);
        return out;
    }
    static QStringList ticked(const PXInputUserInfoController& c)
    {
        QStringList out;
        for (const PXVolumeInfoController& v : c.selectedVolumes())
            out << v.volumePathString;
        return out;
    }

    PXUserDefaults* settings = nullptr;
    inspecttest::FakeVolumes volumes;
};

} // namespace

TEST_F(VolumeListTest, WhichVolumesJoinTheList)
{
    struct Case {
        const char* mountPoint;
        const char* type;
        inspecttest::FakeVolumes::Flags flags;
        bool joins;
    };
    const Case cases[] = {
        {"/srv/data", "ext4", {false, true, false}, true},         // fixed native disk
        {"/srv/mac", "hfsplus", {false, true, false}, true},       // fixed Mac disk
        {"/srv/ro", "ext4", {false, false, false}, false},         // read-only
        {"/mnt/second", "ext4", {false, true, true}, false},       // unmountable, not removable
        {"/media/usb", "vfat", {true, true, true}, true},          // removable and writable
        {"/media/cdrom", "iso9660", {true, false, true}, false},   // removable, read-only
        {"/mnt/afp", "afpfs", {false, true, true}, true},          // network volume of the Mac's own protocol
        {"/mnt/smb", "cifs", {false, true, true}, false},          // other network volume
        {"/srv/fat", "vfat", {false, true, false}, false},         // fixed, foreign file system
    };
    QStringList expected{QStringLiteral("/")};
    for (const Case& c : cases) {
        volumes.add(QString::fromLatin1(c.mountPoint), QString::fromLatin1(c.type), c.flags);
        if (c.joins)
            expected << QString::fromLatin1(c.mountPoint);
    }
    // A volume whose information cannot be read is left out.
    volumes.mounts->mount({QStringLiteral("/srv/gone"), QStringLiteral("gone"), QStringLiteral("ext4"), "/dev/fake"});

    PXInputUserInfoController c(QStringLiteral("host"));
    EXPECT_EQ(paths(c), expected);
    EXPECT_EQ(c.computerName(), QStringLiteral("host"));
    EXPECT_EQ(c.volumeNameWithIndex(0), QStringLiteral("Macintosh HD"));
    EXPECT_EQ(c.volumePathURLWithIndex(1), QUrl::fromLocalFile(QStringLiteral("/srv/data")));
}

TEST_F(VolumeListTest, FirstTicksFollowTheStoredFoldersAndThePrecisionOption)
{
    volumes.add(QStringLiteral("/media/usb"), QStringLiteral("vfat"), {true, true, true});
    volumes.add(QStringLiteral("/media/cam"), QStringLiteral("vfat"), {true, true, true});

    struct Case {
        std::optional<QStringList> folders;
        std::optional<QString> detailSearch;
        QStringList ticked;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, {QStringLiteral("/")}},
        {QStringList{}, QStringLiteral("1"), {QStringLiteral("/")}},
        // Only folders on other volumes: the start-up volume stays unticked.
        {QStringList{QStringLiteral("/media/usb/docs")}, QStringLiteral("0"), {QStringLiteral("/media/usb")}},
        // Without any precision text, other volumes start unticked.
        {QStringList{QStringLiteral("/media/usb/docs")}, std::nullopt, {}},
        {QStringList{QStringLiteral("/home/u"), QStringLiteral("/media/cam")}, QStringLiteral("1"),
         {QStringLiteral("/"), QStringLiteral("/media/cam")}},
    };
    for (const Case& c : cases) {
        settings->removeObjectForKey(QStringLiteral("selectedFolderInfo"));
        settings->removeObjectForKey(QStringLiteral("detailSearch"));
        if (c.folders)
            settings->setObject(QVariant(*c.folders), QStringLiteral("selectedFolderInfo"));
        if (c.detailSearch)
            settings->setObject(*c.detailSearch, QStringLiteral("detailSearch"));
        PXInputUserInfoController controller{QString()};
        EXPECT_EQ(ticked(controller), c.ticked) << c.folders.value_or(QStringList{QStringLiteral("<none>")}).join(u',').toStdString();
    }
}

TEST_F(VolumeListTest, MountsAndUnmountsKeepTicksWithTheirVolumes)
{
    volumes.add(QStringLiteral("/media/usb"), QStringLiteral("vfat"), {true, true, true});
    volumes.add(QStringLiteral("/media/cam"), QStringLiteral("vfat"), {true, true, true});
    PXInputUserInfoController c{QString()};
    RecordingDelegate delegate;
    c.setDelegate(&delegate);
    ASSERT_EQ(paths(c), (QStringList{QStringLiteral("/"), QStringLiteral("/media/usb"),
                                     QStringLiteral("/media/cam")}));
    c.setSelectVolume(false, 0);
    c.setSelectVolume(true, 2); // /media/cam

    // A mounted volume joins unticked at the end, without the join filter.
    volumes.mounts->mount({QStringLiteral("/mnt/smb"), QStringLiteral("share"), QStringLiteral("cifs"), "//srv/share"});
    c.pollVolumes();
    EXPECT_EQ(paths(c), (QStringList{QStringLiteral("/"), QStringLiteral("/media/usb"), QStringLiteral("/media/cam"),
                                     QStringLiteral("/mnt/smb")}));
    EXPECT_EQ(c.volumeNameWithIndex(3), QStringLiteral("share"));
    EXPECT_FALSE(c.volumeSelected(3));
    EXPECT_EQ(delegate.calls, 1);

    // The volume before the ticked one goes: the tick stays with /media/cam.
    volumes.mounts->unmount(QStringLiteral("/media/usb"));
    c.pollVolumes();
    EXPECT_EQ(paths(c), (QStringList{QStringLiteral("/"), QStringLiteral("/media/cam"), QStringLiteral("/mnt/smb")}));
    EXPECT_EQ(ticked(c), QStringList{QStringLiteral("/media/cam")});
    EXPECT_EQ(delegate.calls, 2);

    // A volume that never joined the list goes: the list stays, the delegate is told.
    volumes.add(QStringLiteral("/srv/ro"), QStringLiteral("ext4"), {false, false, false});
    c.pollVolumes();
    EXPECT_EQ(delegate.calls, 3);
    volumes.mounts->unmount(QStringLiteral("/srv/ro"));
    volumes.mounts->unmount(QStringLiteral("/srv/ro-never"));
    c.pollVolumes();
    EXPECT_EQ(delegate.calls, 4);

    // After the observers are removed nothing changes any more.
    c.volumeMountRemoveObserver();
    volumes.mounts->unmount(QStringLiteral("/media/cam"));
    c.pollVolumes();
    EXPECT_EQ(paths(c).size(), 3);
    EXPECT_EQ(delegate.calls, 4);
    EXPECT_EQ(c.delegate(), nullptr);
}

TEST_F(VolumeListTest, TheTimerTellsTheDelegateOnTheGuiThread)
{
    auto c = std::make_unique<PXInputUserInfoController>(QString());
    RecordingDelegate delegate;
    c->setDelegate(&delegate);

    std::thread other([&] { volumes.add(QStringLiteral("/media/usb"), QStringLiteral("vfat"), {true, true, true}); });
    other.join();
    QElapsedTimer timer;
    timer.start();
    while (delegate.calls == 0 && timer.elapsed() < testtime::guardMs(30000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_TRUE(delegate.onMainThread);
    EXPECT_EQ(paths(*c), (QStringList{QStringLiteral("/"), QStringLiteral("/media/usb")}));

    // Gone with its controller: no timer left to call a dead delegate.
    c.reset();
    volumes.mounts->unmount(QStringLiteral("/media/usb"));
    inspecttest::spin(1500);
    EXPECT_EQ(delegate.calls, 1);
}
