/*
 * Takes a confirmed form from typed text to stored values: the fields are cleaned, tested for the
 * first gap, joined into a result file name and written to the settings and the log. Nothing here
 * keeps state or enforces that order. The later steps do not clean for themselves, so they need
 * the entry that cleaned() returns; a company name of blanks alone would otherwise pass the empty
 * test.
 */
#include "agent/windows/UserInfoForm.h"

#include "agent/PXInspectController.h"
#include "data/FieldText.h"
#include "data/Logger.h"
#include "data/PXUserDefaults.h"
#include "platform/ui/DialogService.h"

namespace userinfo {

namespace {

// The second trim is for control characters at the edges that trimmed() does not count as white
// space: cleanField() turns them into spaces.
QString cleanedText(const QString& typed)
{
    // Line ends at the edges go with the trimming; any left inside become spaces.
    return cleanField(typed.trimmed()).trimmed();
}

} // namespace

Entry cleaned(const Entry& typed)
{
    Entry e = typed;
    e.companyName = cleanedText(typed.companyName);
    e.userName = cleanedText(typed.userName);
    e.computerName = cleanedText(typed.computerName);
    e.fileNamePart = cleanedText(typed.fileNamePart);
    return e;
}

// An empty computer name or file name part raises no alert.
std::optional<QString> missingEntryAlert(const Entry& entry, bool anyVolumeTicked)
{
    if (entry.companyName.isEmpty())
        return kNoCompanyAlert;
    if (entry.userName.isEmpty())
        return kNoUserAlert;
    if (!anyVolumeTicked)
        return kNoVolumeAlert;
    return std::nullopt;
}

// "A", "B" and "C" give "A_B_C_mac.hrf" before the name is made safe. One arg() call fills the
// three places in a single pass; chained calls would also replace a "%2" typed into the company
// name.
std::optional<QString> resultFileName(const Entry& entry)
{
    // The engine saves under the stored name made safe the same way, so the name asked
    // about here is the name written.
    return safeResultFileName(
        QStringLiteral("%1_%2_%3_mac.hrf").arg(entry.companyName, entry.userName, entry.fileNamePart));
}

QString overwriteQuestion(const QString& fileName)
{
    return platform::ui::replaceQuestion(fileName).message;
}

QStringList selectedVolumesSetting(const QList<PXVolumeInfoController>& volumes)
{
    QStringList ticked;
    for (const PXVolumeInfoController& v : volumes)
        if (v.isOn())
            ticked << v.volumePathString;
    // Without the empty test, no volumes at all would count as all ticked (0 == 0) and select "/".
    if (!volumes.isEmpty() && ticked.size() == volumes.size())
        return {QStringLiteral("/")};
    return ticked;
}

QStringList selectedVolumesSetting(const PXInputUserInfoController& info)
{
    // Copied into a list so that both overloads apply the same all-ticked rule.
    QList<PXVolumeInfoController> all;
    for (unsigned long i = 0; i < info.countOfVolumes(); ++i) {
        PXVolumeInfoController v;
        v.volumeName = info.volumeNameWithIndex(i);
        v.volumePathString = info.volumePathStringWithIndex(i);
        v.volumePathURL = info.volumePathURLWithIndex(i);
        v.On = info.volumeSelected(i);
        all << v;
    }
    return selectedVolumesSetting(all);
}

void storeRunSettings(const Entry& entry, const QString& fileName, const QStringList& selectedVolumes)
{
    PXUserDefaults* d = PXUserDefaults::standardUserDefaults();
    d->setObjects({{QStringLiteral("userName"), entry.userName},
                   {QStringLiteral("companyName"), entry.companyName},
                   {QStringLiteral("computerName"), entry.computerName},
                   {QStringLiteral("pcType"), QString::number(entry.pcType)},
                   {QStringLiteral("fileName"), fileName},
                   {QStringLiteral("selectedVolumes"), selectedVolumes}});
    d->synchronize();
}

void storeLogFields(Logger& log, const Entry& entry, const QString& fileName)
{
    log.setUserName(entry.userName);
    log.setCompany(entry.companyName);
    log.setPcName(entry.computerName);
    log.setHRFFileName(fileName);
}

} // namespace userinfo
