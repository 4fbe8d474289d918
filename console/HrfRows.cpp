/*
 * Builds rows as plain string lists whose meaning lies in position alone, so the order of values
 * here must stay that of the record's columns. Empty optional text becomes "-" first, and the
 * finished list then goes through the field cleaner.
 */
#include "console/HrfRows.h"

#include "data/FieldText.h"

namespace hrfrows {

namespace {

const QString kDash = QStringLiteral("-");

QString orDash(const QString& value)
{
    return value.isEmpty() ? kDash : value;
}

} // namespace

QStringList fromEntry(const ChecklistRecord& entry)
{
    // COMPANY and PRODUCT are each read twice, at positions 2 and 3 as keys and at 7 and 8 as
    // display names.
    const auto v = [&](const char* key) { return entry.value(QLatin1String(key)); };
    return cleanFields({v("GUBUN"), v("DB_ID"), v("COMPANY"), v("PRODUCT"), v("VERSION"), v("ORIGINAL_FILE"),
                        v("EXE_FILE"), v("COMPANY"), v("PRODUCT"), v("RAW_PRICE"), kDash, kDash, kDash, v("SW_TYPE"),
                        v("GRP_ID"), v("GRP_NAME"), v("GRP_SEQ"), QString(), kDash, kDash, kDash, kDash});
}

QStringList typedRow(const QString& company, const QString& product, const QString& appFile, const QString& version)
{
    const QString app = orDash(appFile);
    return cleanFields({QStringLiteral("3"), QStringLiteral("0"), kDash, kDash, orDash(version), app, app, company,
                        product, QStringLiteral("0"), kDash, kDash, kDash, kDash, kDash, kDash, kDash, kDash, kDash,
                        kDash, kDash, kDash});
}

QStringList typedRow(const QString& company, const QString& product, const QString& price, const QString& appFile,
                     const QString& filePath)
{
    // The shorter overload fixes the layout; only price (position 9) and path (position 10) are
    // replaced. That row is already cleaned, so the two new values need cleaning of their own.
    QStringList row = typedRow(company, product, appFile, QString());
    row[9] = cleanField(price.isEmpty() ? QStringLiteral("0") : price);
    row[10] = cleanField(orDash(filePath));
    return row;
}

QStringList newUser(const QString& computerName, const QString& companyName, const QString& userName,
                    const QString& pcType)
{
    return cleanFields({companyName, computerName, userName, kDash, kDash, pcType, kDash});
}

QStringList correctedUser(const QStringList& fields, const QStringList& current, const QString& computerName,
                          const QString& companyName, const QString& userName, const QString& pcType)
{
    // Looks a value up by its field's position in the parallel list `fields`. An unknown field, or
    // a record too short to reach it, gives "-": with PC_IP at position 6 and five current values,
    // the result is "-".
    const auto now = [&](const char* field) {
        const qsizetype at = fields.indexOf(QLatin1String(field));
        return at >= 0 && at < current.size() ? current.at(at) : kDash;
    };
    return cleanFields({companyName, computerName, userName, now("CPU_KINDS"), now("OS_KINDS"), pcType, now("PC_IP")});
}

QString swTypeText(const QString& swType)
{
    if (swType == QLatin1String("0") || swType == QStringLiteral("상용"))
        return QStringLiteral("상용");
    if (swType == QStringLiteral("폰트"))
        return swType;
    // An empty type ends here too.
    return kDash;
}

} // namespace hrfrows
