/*
 * Builds a result file from the rows on display and saves it. The caller collects a UserInfo from
 * the settings and the host text, then write() lets fill() put the records into a new FileHRF and
 * saves that. Nothing is kept between calls: rows, user data and time all come in as arguments.
 */
#include "agent/windows/ResultResave.h"

#include "data/CommonLib.h"
#include "data/FieldText.h"
#include "data/FileHRF.h"
#include "data/PXUserDefaults.h"
#include "platform/Log.h"

namespace resave {

namespace {

const QString kTab = QStringLiteral("\t");
const QString kDash = QStringLiteral("-");

// The test for empty comes after the cleaning, so a value of which cleaning leaves nothing is also
// written as "-".
QString orDash(const QString& value)
{
    const QString v = cleanField(value);
    return v.isEmpty() ? kDash : v;
}

QString settingText(PXUserDefaults* defaults, const QString& key)
{
    return defaults->stringForKey(key).value_or(QString());
}

} // namespace

// hostText stays empty here. buildHostText() makes it in a separate call, which lets the caller
// choose the thread for the part that may wait.
UserInfo userInfoFromSettings()
{
    PXUserDefaults* d = PXUserDefaults::standardUserDefaults();
    UserInfo info;
    info.companyName = settingText(d, QStringLiteral("companyName"));
    info.computerName = settingText(d, QStringLiteral("computerName"));
    info.userName = settingText(d, QStringLiteral("userName"));
    info.pcType = settingText(d, QStringLiteral("pcType"));
    return info;
}

QString hostTextFromSummary(const QString& summary)
{
    QString text = summary;
    text.replace(QStringLiteral("내부 IP : "), QStringLiteral("내부 ip : "));
    text.replace(QStringLiteral("외부 IP : "), QStringLiteral("외부 ip : "));
    // Only the first marker is looked at. "(*)AA" becomes "(*) AA"; a text that already has the
    // space stays as it is, so a second pass changes nothing. A marker at the very end gets a
    // space too.
    const qsizetype marker = text.indexOf(QStringLiteral("(*)"));
    if (marker >= 0 && text.mid(marker + 3, 1) != QLatin1String(" "))
        text.insert(marker + 3, QLatin1Char(' '));
    return text;
}

QString buildHostText()
{
    const QString text = hostTextFromSummary(PXUserDefaults::standardUserDefaults()->getIpAddress());
    // Logs how many line breaks the text holds, not the text, which keeps the addresses out of the
    // log.
    qCInfo(lcAgent).noquote() << QStringLiteral("host identity for the result file: %1 lines")
                                     .arg(text.count(QStringLiteral("<br>")));
    return text;
}

// Adds to whatever `hrf` already holds, so it expects an empty one. The user record is positional:
// the two fixed dashes hold the fourth and fifth places, and pcType and hostText must stay behind
// them.
void fill(FileHRF& hrf, const QList<PXResultController>& records, const UserInfo& user, const QDateTime& when)
{
    hrf.m_pHeader.insertRecord(
        QStringList{QStringLiteral("0"), when.toString(QStringLiteral("yyyyMMdd_HHmmss")), kDash}.join(kTab), kTab);
    // Typed and stored values are never percent-decoded: a "%" stays a "%".
    hrf.m_pUserInfo.add(QStringList{orDash(user.companyName), orDash(user.computerName), orDash(user.userName), kDash,
                                    kDash, orDash(user.pcType), orDash(user.hostText)});
    // Each row is joined with tabs first and folded as one string; insertRecord() is then told the
    // same separator.
    for (const PXResultController& r : records)
        hrf.m_pSWList.insertRecord(CommonLib::incodingForSpecialCharacter(r.toHrfRecord().join(kTab)), kTab);
}

bool write(const QString& path, const QList<PXResultController>& records, const UserInfo& user,
           const QDateTime& when)
{
    // A new object for each save, so no rows of an earlier save can get into this one.
    FileHRF hrf;
    fill(hrf, records, user, when);
    const bool saved = hrf.saveAsFileName(path, true);
    if (saved)
        qCInfo(lcAgent).noquote() << QStringLiteral("result file saved again: %1 rows").arg(records.size());
    else
        qCWarning(lcAgent).noquote() << PX_WHERE(QStringLiteral("result file not saved (%1 rows)").arg(records.size()));
    return saved;
}

} // namespace resave
