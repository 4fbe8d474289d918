#pragma once
// The machine's network interfaces, from QNetworkInterface and sysfs (no shell commands).
#include "platform/SourceSlot.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace platform {

struct NetworkInterfaceInfo {
    QString name;              // kernel name, e.g. "eth0"
    QString hardwareAddress;   // "AA:BB:CC:DD:EE:FF", empty when it has none
    QStringList ipv4Addresses; // in the order the system reports them
    bool loopback = false;
    QString hardwarePort;      // service name: "Ethernet", "Wi-Fi", "USB Ethernet", "Bridge", ...
};

// Why an interface scan found nothing: no IPv4 socket could be opened, or the
// system's interface query failed.
enum class InterfaceScanFailure { None, Socket, Query };

struct InterfaceScan {
    QList<NetworkInterfaceInfo> interfaces;
    InterfaceScanFailure failure = InterfaceScanFailure::None;
};

class NetworkInterfaceSource {
public:
    virtual ~NetworkInterfaceSource() = default;
    // Every interface, in the kernel's order.
    virtual QList<NetworkInterfaceInfo> interfaces() const = 0;
    // The interfaces with the reason when there are none because the scan failed.
    virtual InterfaceScan scan() const { return {interfaces(), InterfaceScanFailure::None}; }
    // Every address of the host as text, IPv4 and IPv6.
    virtual QStringList hostAddresses() const = 0;
    // The network-service order listing: one hardware-port entry per non-loopback
    // interface with a hardware address, in interface order.
    virtual QString serviceOrderListing() const;
};

// The listing text for a list of interfaces, in the shape
// "(1) Wi-Fi\n(Hardware Port: Wi-Fi, Device: wlan0)\n\n".
QString serviceOrderListing(const QList<NetworkInterfaceInfo>& interfaces);

// The service name of an interface, from its sysfs entry under sysClassNet:
// "Bridge" for a bridge, "Wi-Fi" for a wireless one, else "Ethernet"; "USB " in front
// when the device sits on a USB bus. `fallback` names the kinds sysfs does not tell.
QString hardwarePortName(const QString& interfaceName, const QString& fallback,
                         const QString& sysClassNet = QStringLiteral("/sys/class/net"));

class SystemNetworkInterfaceSource : public NetworkInterfaceSource {
public:
    QList<NetworkInterfaceInfo> interfaces() const override;
    // The host always has its loopback interface: an empty list means the query failed.
    InterfaceScan scan() const override;
    QStringList hostAddresses() const override;
};

// Fixed answers for tests; the listing is derived from the interfaces unless set.
class FakeNetworkInterfaceSource : public NetworkInterfaceSource {
public:
    QList<NetworkInterfaceInfo> interfaceList;
    QStringList addresses;
    std::optional<QString> listing;
    InterfaceScanFailure failure = InterfaceScanFailure::None; // a failing scan answers no interfaces

    QList<NetworkInterfaceInfo> interfaces() const override
    {
        return failure == InterfaceScanFailure::None ? interfaceList : QList<NetworkInterfaceInfo>();
    }
    InterfaceScan scan() const override { return {interfaces(), failure}; }
    QStringList hostAddresses() const override { return addresses; }
    QString serviceOrderListing() const override
    {
        return listing ? *listing : NetworkInterfaceSource::serviceOrderListing();
    }
};

std::shared_ptr<const NetworkInterfaceSource> networkInterfaceSource();
void setNetworkInterfaceSource(std::shared_ptr<const NetworkInterfaceSource> source); // nullptr: the system one

using ScopedNetworkInterfaceSource =
    ScopedSource<NetworkInterfaceSource, networkInterfaceSource, setNetworkInterfaceSource>;

} // namespace platform
