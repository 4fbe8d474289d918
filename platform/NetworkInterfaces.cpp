/*
 * Describes the machine's network interfaces from QNetworkInterface and a few sysfs entries, and
 * formats them as a numbered service listing. interfaces() fills one record per interface and lets
 * hardwarePortName() settle its label; scan() adds a failure reason to the same list. The listing
 * is computed from those records alone, so it works for any source.
 */
#include "platform/NetworkInterfaces.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

namespace platform {

namespace {
SourceSlot<NetworkInterfaceSource, SystemNetworkInterfaceSource> g_interfaceSource;
} // namespace

QString NetworkInterfaceSource::serviceOrderListing() const
{
    // The qualified name is needed: a plain call would find this member, which hides the free
    // function and takes no argument.
    return platform::serviceOrderListing(interfaces());
}

QString serviceOrderListing(const QList<NetworkInterfaceInfo>& interfaces)
{
    QString out = QStringLiteral("An asterisk (*) denotes that a network service is disabled.\n");
    int n = 0;
    for (const NetworkInterfaceInfo& i : interfaces) {
        if (i.loopback || i.hardwareAddress.isEmpty())
            continue;
        // Counts only the interfaces listed, so the numbers have no gaps: lo, eth0, wlan0 gives
        // eth0 number 1 and wlan0 number 2.
        ++n;
        // The last two values go in with one arg() call, so a "%3" inside a port name isn't taken
        // for a placeholder.
        out += QStringLiteral("(%1) %2\n(Hardware Port: %2, Device: %3)\n\n").arg(n).arg(i.hardwarePort, i.name);
    }
    return out;
}

QString hardwarePortName(const QString& interfaceName, const QString& fallback, const QString& sysClassNet)
{
    const QString dir = sysClassNet + QLatin1Char('/') + interfaceName;
    // Tested first and returned at once, so a bridge gets neither the Wi-Fi name nor the "USB "
    // prefix.
    if (QFileInfo::exists(dir + QStringLiteral("/bridge")))
        return QStringLiteral("Bridge");
    QString kind = fallback;
    if (QFileInfo::exists(dir + QStringLiteral("/wireless")) || QFileInfo::exists(dir + QStringLiteral("/phy80211")))
        kind = QStringLiteral("Wi-Fi");
    // "device" is a link into the device tree; a resolved path with a part like "/usb1" marks a
    // USB adapter. Without that link the path is empty and the kind stays as it is.
    const QString device = QFileInfo(dir + QStringLiteral("/device")).canonicalFilePath();
    if (device.contains(QLatin1String("/usb")))
        return QStringLiteral("USB ") + kind;
    return kind;
}

QList<NetworkInterfaceInfo> SystemNetworkInterfaceSource::interfaces() const
{
    QList<NetworkInterfaceInfo> out;
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
        NetworkInterfaceInfo info;
        info.name = ni.name();
        info.loopback = ni.type() == QNetworkInterface::Loopback || ni.flags().testFlag(QNetworkInterface::IsLoopBack);
        const QString hw = ni.hardwareAddress();
        // Six-byte addresses only; all-zero ones (tunnels, loopback) mean none.
        if (hw.count(QLatin1Char(':')) == 5 && hw != QLatin1String("00:00:00:00:00:00"))
            info.hardwareAddress = hw.toUpper();
        for (const QNetworkAddressEntry& e : ni.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                info.ipv4Addresses << e.ip().toString();
        // Unknown types stay "Ethernet" and other kinds take Qt's readable name; sysfs may still
        // override either.
        QString fallback = QStringLiteral("Ethernet");
        if (ni.type() == QNetworkInterface::Wifi)
            fallback = QStringLiteral("Wi-Fi");
        else if (ni.type() != QNetworkInterface::Ethernet && ni.type() != QNetworkInterface::Unknown)
            fallback = ni.humanReadableName();
        info.hardwarePort = hardwarePortName(info.name, fallback);
        out.append(info);
    }
    return out;
}

InterfaceScan SystemNetworkInterfaceSource::scan() const
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // This socket only probes whether IPv4 sockets can be opened, which tells a Socket failure
    // from a Query failure; it is closed unused.
    if (fd < 0)
        return {{}, InterfaceScanFailure::Socket};
    ::close(fd);
    InterfaceScan result{interfaces(), InterfaceScanFailure::None};
    if (result.interfaces.isEmpty())
        result.failure = InterfaceScanFailure::Query;
    return result;
}

QStringList SystemNetworkInterfaceSource::hostAddresses() const
{
    QStringList out;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        out << a.toString();
    return out;
}

std::shared_ptr<const NetworkInterfaceSource> networkInterfaceSource()
{
    return g_interfaceSource.get();
}

void setNetworkInterfaceSource(std::shared_ptr<const NetworkInterfaceSource> source)
{
    g_interfaceSource.set(std::move(source));
}

} // namespace platform
