/*
 * Reads the machine's serial number from the first of two files that yields text, treating an
 * unreadable file and a blank first line alike.
 */
#include "platform/MachineIdentity.h"

#include <QFile>

namespace platform {

namespace {

QString firstLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readLine(256)).trimmed();
}

} // namespace

QString machineSerialNumberFrom(const QString& dmiSerialPath, const QString& machineIdPath)
{
    if (const QString serial = firstLine(dmiSerialPath); !serial.isEmpty())
        return serial;
    if (const QString id = firstLine(machineIdPath); !id.isEmpty())
        return id;
    return kUnknownSerialNumber;
}

QString machineSerialNumber()
{
    // product_serial is normally readable by root only, so ordinary users usually get the machine
    // id.
    return machineSerialNumberFrom(QStringLiteral("/sys/class/dmi/id/product_serial"), QStringLiteral("/etc/machine-id"));
}

} // namespace platform
