#pragma once
// What the user-information form decides, without widgets: which alert a confirmation
// meets first, the result file name built from the typed fields, the overwrite
// question, and what is stored in the settings and the inspection log.
#include "agent/PXInputUserInfoController.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Logger;

namespace userinfo {

// The typed values of one confirmation.
struct Entry {
    QString companyName;
    QString userName;
    QString computerName;
    QString fileNamePart;
    int pcType = 0; // selected column of the PC-type buttons: 0 brand PC, 1 assembled PC
};

inline const QString kNoCompanyAlert = QStringLiteral("회사(부서)명을 입력하세요");
inline const QString kNoUserAlert = QStringLiteral("사용자명을 입력하세요");
inline const QString kNoVolumeAlert = QStringLiteral("점검 디스크를 선택하세요");

// Each value trimmed of white space and line ends at both ends, then passed through
// the field cleaner, so a record never shifts or splits.
Entry cleaned(const Entry& typed);

// The alert of the first missing entry, tested in the order company, user name,
// ticked volume; absent when the entry may be confirmed.
std::optional<QString> missingEntryAlert(const Entry& entry, bool anyVolumeTicked);

// "<company>_<user>_<part>_mac.hrf", made safe exactly as the engine makes the stored
// name safe before it saves; absent when nothing usable is left.
std::optional<QString> resultFileName(const Entry& entry);

// The overwrite question for that name.
QString overwriteQuestion(const QString& fileName);

// The "selectedVolumes" value: ["/"] when every volume of the list is ticked,
// otherwise the path strings of the ticked volumes in list order.
QStringList selectedVolumesSetting(const QList<PXVolumeInfoController>& volumes);
QStringList selectedVolumesSetting(const PXInputUserInfoController& info);

// Stores "userName", "companyName", "computerName", "pcType" and "fileName" as texts
// and "selectedVolumes", then synchronises the settings.
void storeRunSettings(const Entry& entry, const QString& fileName, const QStringList& selectedVolumes);

// Gives the inspection log the user name, company, computer name and file name.
void storeLogFields(Logger& log, const Entry& entry, const QString& fileName);

} // namespace userinfo
