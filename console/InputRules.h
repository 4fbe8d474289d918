#pragma once
// The rules of the console's two input dialogs, apart from their windows.
#include <QString>

#include <optional>

namespace inputrules {

// The PC-kind column a stored kind chooses: 1 for a kind whose integer value is 1, else
// 0 (brand PC); a stored value other than 0 or 1 leaves column 0, never another column.
int pcTypeColumn(const QString& storedKind);

// The alert of the first missing value of the user-input dialog, tested in the order
// computer name, company, user; nothing when all three are filled.
std::optional<QString> missingUserValue(const QString& computerName, const QString& companyName,
                                        const QString& userName);
// The alert of the first missing value of the software-input dialog: company, product.
std::optional<QString> missingSoftwareValue(const QString& company, const QString& product);

// A value confirmed against the value the dialog was opened with: changed when it
// differs or when the dialog had none.
inline bool changed(const QString& confirmed, const std::optional<QString>& opened)
{
    return !opened || *opened != confirmed;
}

} // namespace inputrules
