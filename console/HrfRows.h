#pragma once
// The records the per-PC result form adds: a software row from a checklist entry, a
// software row typed by hand, and the user record of a new or corrected PC. Every value
// passes the field cleaner, so no typed or dropped text shifts a column.
#include "console/ChecklistRecord.h"

#include <QString>
#include <QStringList>

namespace hrfrows {

// The 22 "#SWLIST" values of a dropped or copied checklist entry: its keys, COMPANY and
// PRODUCT also as the display names, RAW_PRICE as the price, ETC empty and "-" in PATH,
// CREATE_DATE, SERIAL_NO, INSTALL_DATE, REG, WEB and LIC.
QStringList fromEntry(const ChecklistRecord& entry);

// The 22 values of a row typed by hand (kind "3"): the names in the display columns,
// "-" for COMPANY and PRODUCT, "0" for DB_ID and PRICE, the app file as original and
// executable file and the version ("-" when empty), "-" everywhere else.
QStringList typedRow(const QString& company, const QString& product, const QString& appFile, const QString& version);
// The same with a price and a path ("0" and "-" when empty).
QStringList typedRow(const QString& company, const QString& product, const QString& price, const QString& appFile,
                     const QString& filePath);

// The seven "#USERINFO" values of a new per-PC document: GROUP_NAME, PC_NAME, USER_NAME,
// CPU_KINDS "-", OS_KINDS "-", PC_KINDS, PC_IP "-" (the table adds PC_CPU "-").
QStringList newUser(const QString& computerName, const QString& companyName, const QString& userName,
                    const QString& pcType);
// The seven values of a corrected PC: the new names and kind, the current CPU_KINDS,
// OS_KINDS and PC_IP.
QStringList correctedUser(const QStringList& fields, const QStringList& current, const QString& computerName,
                          const QString& companyName, const QString& userName, const QString& pcType);

// What the form's SW_TYPE column shows: "상용" for "0" or "상용", "폰트" for "폰트", "-"
// for anything else.
QString swTypeText(const QString& swType);

} // namespace hrfrows
