#pragma once
// The machine's serial number, in place of the Mac platform serial.
#include <QString>

namespace platform {

// Text the serial number falls back to when the machine tells none.
inline const QString kUnknownSerialNumber = QStringLiteral("UNKNOWN");

// The DMI product serial; else the systemd machine id; else kUnknownSerialNumber.
QString machineSerialNumber();
// The same rule over other files (tests).
QString machineSerialNumberFrom(const QString& dmiSerialPath, const QString& machineIdPath);

} // namespace platform
