#pragma once
// Building blocks of the host identity summary: the network-service listing parser,
// the choice of usable services and the HTML fragment. Pure functions, shared by the
// settings object and the agent's result window.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace hostid {

// One network service of the service-order listing: device name -> hardware-port name.
struct NetworkService {
    QString device;
    QString hardwarePort;
    bool operator==(const NetworkService&) const = default;
};

// Interface table: interface name -> address family text ("2" IPv4, "18" link level)
// -> { "address": address text }.
using InterfaceTable = QMap<QString, QMap<QString, QMap<QString, QString>>>;

// One usable service: "ADAPTER", "2" (IPv4 or empty) and "18" (hardware address, absent
// when the interface has none).
struct AdapterAddress {
    QString adapter;
    QString ipv4;
    std::optional<QString> hardwareAddress;
    bool operator==(const AdapterAddress&) const = default;
};

inline const QString kFamilyIPv4 = QStringLiteral("2");
inline const QString kFamilyLink = QStringLiteral("18");
inline const QString kAddressKey = QStringLiteral("address");

// Parses the network-service order listing: every line holding "Port" of the form
// "(Hardware Port: <port>, Device: <device>)".
QList<NetworkService> parseServiceOrder(const QString& listing);

// Services in order whose device is a scanned interface and whose port name is not
// empty and contains neither "USB" nor "Bridge".
QList<AdapterAddress> usableAdapters(const QList<NetworkService>& services, const QStringList& adapterNames,
                                     const InterfaceTable& table, const QString& addressKey = kAddressKey);

// The summary fragment: internal and external lines when a usable service has an IPv4
// address, then one line per hardware address, the first behind `firstMarker`.
QString composeSummary(const QList<AdapterAddress>& adapters, const QString& externalAddress,
                       const QString& firstMarker = QStringLiteral("(*)"));

// Canonical dotted IPv4 text: four decimal parts 0-255 without leading zeros.
bool isDottedIPv4(const QString& text);

// The first address that does not begin with "127" and has exactly four "."-parts;
// "IPv4 address not available" when none qualifies; absent for an empty list.
std::optional<QString> firstPlainIPv4(const QStringList& addresses);

// "AA:BB:CC:DD:EE:FF" for a six-byte hardware address in any common spelling;
// empty when the text is not one.
QString formatHardwareAddress(const QString& text);

} // namespace hostid
