/*
 * Turns raw network details into the text of a host summary and checks or normalises address
 * strings. parseServiceOrder yields the services in listing order, usableAdapters joins them with
 * the scanned interfaces and their addresses, and composeSummary renders the result as HTML lines.
 * That order is kept throughout, so it decides which address is shown and which one is marked. The
 * remaining functions stand alone, and no state is kept between calls.
 */
#include "data/HostIdentity.h"

#include <QRegularExpression>

namespace hostid {

QList<NetworkService> parseServiceOrder(const QString& listing)
{
    QString text = listing;
    // Only blanks and tabs are trimmed at the ends, as the listing is read.
    qsizetype b = 0, e = text.size();
    while (b < e && (text[b] == QLatin1Char(' ') || text[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (text[e - 1] == QLatin1Char(' ') || text[e - 1] == QLatin1Char('\t')))
        --e;
    text = text.mid(b, e - b);

    QList<NetworkService> out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("Port")))
            continue;
        // "(Hardware Port: Wi-Fi, Device: en0)" loses its parentheses, splits at the comma and
        // ends as device "en0" with port "Wi-Fi". The blank after the comma is removed as part of
        // " Device: "; left in place, it would keep the device from matching an interface name.
        line.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        const QStringList parts = line.split(QLatin1Char(','));
        if (parts.size() < 2)
            continue;
        QString port = parts[0];
        QString device = parts[1];
        port.remove(QStringLiteral("Hardware Port: "));
        device.remove(QStringLiteral(" Device: "));
        out.append({device, port});
    }
    return out;
}

QList<AdapterAddress> usableAdapters(const QList<NetworkService>& services, const QStringList& adapterNames,
                                     const InterfaceTable& table, const QString& addressKey)
{
    QList<AdapterAddress> out;
    for (const NetworkService& service : services) {
        for (const QString& name : adapterNames) {
            // A name that does not match leaves port empty, so the one test below drops both
            // mismatches and unnamed ports.
            const QString port = service.device == name ? service.hardwarePort : QString();
            if (port.isEmpty() || port.contains(QLatin1String("USB")) || port.contains(QLatin1String("Bridge")))
                continue;
            // An interface missing from the table gives empty maps, so the adapter is still
            // listed, with an empty IPv4 text and no hardware address.
            const auto families = table.value(name);
            AdapterAddress a;
            a.adapter = port;
            a.ipv4 = families.value(kFamilyIPv4).value(addressKey);
            if (families.contains(kFamilyLink) && families.value(kFamilyLink).contains(addressKey))
                a.hardwareAddress = families.value(kFamilyLink).value(addressKey);
            out.append(a);
        }
    }
    return out;
}

QString composeSummary(const QList<AdapterAddress>& adapters, const QString& externalAddress, const QString& firstMarker)
{
    QString out;
    for (const AdapterAddress& a : adapters) {
        if (!a.ipv4.isEmpty()) {
            out += QStringLiteral("내부 IP : %1<br>").arg(a.ipv4);
            out += QStringLiteral("외부 IP : %1<br>").arg(externalAddress.trimmed());
            // Only the first adapter with an IPv4 address produces the internal and external pair.
            // Without any such adapter the external address is not shown either.
            break;
        }
    }
    bool first = true;
    for (const AdapterAddress& a : adapters) {
        if (!a.hardwareAddress)
            continue;
        // The marker goes to the first adapter that has a hardware address, not necessarily the
        // first in the list. Addresses A and B with marker "(*)" give "(*)A<br>B<br>".
        out += (first ? firstMarker : QString()) + *a.hardwareAddress + QStringLiteral("<br>");
        first = false;
    }
    return out;
}

bool isDottedIPv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& p : parts) {
        // "0" passes but "01" does not. Limiting a part to three characters, and to digits below,
        // means toInt cannot fail or overflow, so "256" is rejected by range alone.
        if (p.isEmpty() || p.size() > 3 || (p.size() > 1 && p[0] == QLatin1Char('0')))
            return false;
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (p.toInt() > 255)
            return false;
    }
    return true;
}

std::optional<QString> firstPlainIPv4(const QStringList& addresses)
{
    if (addresses.isEmpty())
        return std::nullopt;
    // Only the number of dot-separated parts is tested, not their content; isDottedIPv4 is the
    // strict check.
    for (const QString& a : addresses)
        if (!a.startsWith(QLatin1String("127")) && a.split(QLatin1Char('.')).size() == 4)
            return a;
    return QStringLiteral("IPv4 address not available");
}

QString formatHardwareAddress(const QString& text)
{
    static const QRegularExpression sep(QStringLiteral("[:\\-.]"));
    QString hex = text;
    hex.remove(sep);
    // With separators gone, six bytes are exactly 12 characters, however they were grouped.
    if (hex.size() != 12)
        return {};
    QStringList bytes;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint v = hex.mid(i * 2, 2).toUInt(&ok, 16);
        if (!ok)
            return {};
        // Padding to two digits keeps a small byte full width: 10 becomes "0A", not "A".
        bytes << QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    }
    return bytes.join(QLatin1Char(':'));
}

} // namespace hostid
