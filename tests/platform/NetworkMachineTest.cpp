/*
 * Covers how network interfaces are named and listed and where the machine's serial number comes
 * from. Port names and serial numbers are checked against small trees and files in temporary
 * folders, whose paths are passed to the functions. The calls that ask the running system are held
 * only to rules that fit any machine, such as the form of an address or a result that is not
 * empty.
 */
#include "platform/MachineIdentity.h"
#include "platform/NetworkInterfaces.h"

#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

using fixtures::writeText;

// Service names from a sysfs tree laid out as the kernel does: bridges have a "bridge"
// folder, wireless devices a "wireless" or "phy80211" entry, and "device" links into
// the bus the adapter sits on.
TEST(NetworkInterfaces, HardwarePortNamesFromSysfs)
{
    QTemporaryDir sys;
    ASSERT_TRUE(sys.isValid());
    const QString net = sys.path() + "/class/net";
    const QString devices = sys.path() + "/devices";
    // Only the two paths with a usb1 folder describe USB adapters; the other two sit directly on
    // the PCI bus.
    QDir().mkpath(devices + "/pci0000:00/0000:00:1f.6");
    QDir().mkpath(devices + "/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0");
    QDir().mkpath(devices + "/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0");
    QDir().mkpath(devices + "/pci0000:00/0000:02:00.0");
    QDir().mkpath(net + "/br0/bridge");
    QDir().mkpath(net + "/docker0/bridge");
    QDir().mkpath(net + "/eno1");
    QDir().mkpath(net + "/enx001122");
    QDir().mkpath(net + "/wlan0/wireless");
    QDir().mkpath(net + "/wlx0011/phy80211");
    // This interface has a folder but neither a device link nor a bridge or wireless entry, as is
    // usual for a virtual one.
    QDir().mkpath(net + "/veth12");
    // The bus shows only in the link's target: the folders of eno1 and enx001122 are otherwise
    // alike, yet one must give "Ethernet" and the other "USB Ethernet".
    ASSERT_TRUE(QFile::link(devices + "/pci0000:00/0000:00:1f.6", net + "/eno1/device"));
    ASSERT_TRUE(QFile::link(devices + "/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0", net + "/enx001122/device"));
    ASSERT_TRUE(QFile::link(devices + "/pci0000:00/0000:02:00.0", net + "/wlan0/device"));
    ASSERT_TRUE(QFile::link(devices + "/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0", net + "/wlx0011/device"));

    struct Case { const char* name; const char* fallback; const char* port; };
    // What sysfs shows outranks the fallback: wlan0 is passed "Ethernet" and still becomes
    // "Wi-Fi". For missing0 there is no folder at all, so the fallback comes back unchanged.
    const Case cases[] = {
        {"br0", "Ethernet", "Bridge"},
        {"docker0", "Ethernet", "Bridge"},
        {"eno1", "Ethernet", "Ethernet"},
        {"enx001122", "Ethernet", "USB Ethernet"},
        {"wlan0", "Ethernet", "Wi-Fi"},
        {"wlx0011", "Ethernet", "USB Wi-Fi"},
        {"veth12", "Ethernet", "Ethernet"},
        {"missing0", "Wi-Fi", "Wi-Fi"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hardwarePortName(c.name, c.fallback, net), QString::fromLatin1(c.port)) << c.name;
}

TEST(NetworkInterfaces, SystemListHasLoopbackAndWellFormedEntries)
{
    const SystemNetworkInterfaceSource system;
    const QList<NetworkInterfaceInfo> list = system.interfaces();
    bool sawLoopback = false;
    for (const NetworkInterfaceInfo& i : list) {
        EXPECT_FALSE(i.name.isEmpty());
        sawLoopback |= i.loopback;
        // An interface may have no hardware address. One that is given has six pairs of digits and
        // five separators, 6 * 2 + 5 = 17 characters.
        if (!i.hardwareAddress.isEmpty()) {
            EXPECT_EQ(i.hardwareAddress.size(), 17) << i.hardwareAddress.toStdString();
        }
        for (const QString& a : i.ipv4Addresses)
            EXPECT_EQ(a.split('.').size(), 4) << a.toStdString();
    }
    EXPECT_TRUE(sawLoopback);
    // scan() returns the same interfaces together with a reason for failure, so an empty list can
    // be told from one that could not be read.
    const InterfaceScan scan = system.scan();
    EXPECT_EQ(scan.failure, InterfaceScanFailure::None);
    EXPECT_EQ(scan.interfaces.size(), list.size());
    EXPECT_TRUE(system.hostAddresses().contains("127.0.0.1"));
    // The listing never names the loopback interface.
    EXPECT_FALSE(system.serviceOrderListing().contains("Device: lo)"));
}

TEST(MachineIdentity, SerialNumberSources)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dmi = dir.path() + "/product_serial";
    const QString machineId = dir.path() + "/machine-id";
    // An absent value means that the file does not exist, while an empty one means that it exists
    // without content; both must lead on to the next source.
    struct Case { const char* name; std::optional<QByteArray> dmi, machineId; QString serial; };
    // White space is trimmed before the test for emptiness, so a DMI serial of three blanks and a
    // newline counts as none and the machine id is used.
    const Case cases[] = {
        {"DMI serial", QByteArray("C02XK1ABCD12\n"), QByteArray("0123456789abcdef0123456789abcdef\n"), "C02XK1ABCD12"},
        {"blank DMI serial", QByteArray("   \n"), QByteArray("0123456789abcdef0123456789abcdef\n"), "0123456789abcdef0123456789abcdef"},
        {"no DMI serial", std::nullopt, QByteArray("fedcba9876543210fedcba9876543210"), "fedcba9876543210fedcba9876543210"},
        {"neither", std::nullopt, std::nullopt, kUnknownSerialNumber},
        {"empty machine id", std::nullopt, QByteArray(""), kUnknownSerialNumber},
    };
    for (const Case& c : cases) {
        // Both files are removed before each case; otherwise "neither" would still find the
        // machine id written for the case before it.
        QFile::remove(dmi);
        QFile::remove(machineId);
        if (c.dmi)
            writeText(dmi, *c.dmi);
        if (c.machineId)
            writeText(machineId, *c.machineId);
        EXPECT_EQ(machineSerialNumberFrom(dmi, machineId), c.serial) << c.name;
    }
    // The real value differs from machine to machine, so only its presence can be checked.
    EXPECT_FALSE(machineSerialNumber().isEmpty());
}
