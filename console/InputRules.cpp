/*
 * Stateless checks for the input dialogs: each returns a column number or the first alert that
 * applies, leaving the display to the caller.
 */
#include "console/InputRules.h"

#include "data/ResultRows.h"

namespace inputrules {

int pcTypeColumn(const QString& storedKind)
{
    return resultrows::intValue(storedKind) == 1 ? 1 : 0;
}

std::optional<QString> missingUserValue(const QString& computerName, const QString& companyName,
                                        const QString& userName)
{
    // Only empty text counts as missing; blanks pass. The first gap ends the check, so one alert
    // is returned at a time.
    if (computerName.isEmpty())
        return QStringLiteral("컴퓨터명을 입력해 주세요");
    if (companyName.isEmpty())
        return QStringLiteral("회사(부서)명을 입력해 주세요");
    if (userName.isEmpty())
        return QStringLiteral("사용자명을 입력해 주세요");
    return std::nullopt;
}

std::optional<QString> missingSoftwareValue(const QString& company, const QString& product)
{
    if (company.isEmpty())
        return QStringLiteral("저작권사명을 입력해 주세요");
    if (product.isEmpty())
        return QStringLiteral("프로그램명을 입력해 주세요");
    return std::nullopt;
}

} // namespace inputrules
